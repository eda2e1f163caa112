#include "modbus/tache.hpp"

#include <algorithm>
#include <cmath>

namespace sirvane {

std::optional<double> valeur_lue(const DescripteurLecture& descripteur, const TableMots& mots_lus,
                                 const TableBitsLus& bits_lus, bool mots_poids_fort_en_premier) {
    if (descripteur.type_adresse == TypeAdresse::BitM) {
        const auto trouve = bits_lus.find(descripteur.adresse);
        if (trouve == bits_lus.end()) {
            return std::nullopt;
        }
        return trouve->second ? 1.0 : 0.0;
    }
    FormatMot format = descripteur.format;
    if (format.est_bit()) {
        format = FormatMot::bit(descripteur.bit);
    }
    return valeur_mot(format, descripteur.adresse, mots_lus, mots_poids_fort_en_premier);
}

bool automate_en_marche(SuiviWatchdog& suivi, const std::vector<DescripteurLecture>& descripteurs,
                        const TableMots& mots_lus, const TableBitsLus& bits_lus, bool mots_poids_fort_en_premier,
                        Monotone maintenant) {
    bool vu = false;
    for (const DescripteurLecture& d : descripteurs) {
        if (!d.est_watchdog) {
            continue;
        }
        const auto v = valeur_lue(d, mots_lus, bits_lus, mots_poids_fort_en_premier);
        if (!v) {
            continue;
        }
        vu = true;
        const std::uint8_t etat = *v != 0.0 ? 1 : 0;  // un NaN compte comme non nul
        if (suivi.valeur_watchdog != etat) {
            suivi.valeur_watchdog = etat;
            suivi.dernier_changement_watchdog = maintenant;
        }
    }
    return !vu || maintenant - suivi.dernier_changement_watchdog <= delai_watchdog;
}

namespace {

// Image sur un mot d'une valeur lue, selon le format du composant.
std::uint16_t image_brute(const DescripteurLecture& d, double v) {
    if (d.type_adresse == TypeAdresse::MotMW && !std::isnan(v)) {
        if (d.format.variante == FormatMot::EntierNonSigne) {
            return static_cast<std::uint16_t>(std::trunc(std::clamp(v, 0.0, 65535.0)));
        }
        if (d.format.variante == FormatMot::EntierSigne) {
            const auto signe = static_cast<std::int16_t>(std::trunc(std::clamp(v, -32768.0, 32767.0)));
            return static_cast<std::uint16_t>(signe);
        }
    }
    return v != 0.0 ? 1 : 0;
}

}  // namespace

void ecrire_valeurs_vivantes(Machine& machine, const std::vector<DescripteurLecture>& descripteurs,
                             const TableMots& mots_lus, const TableBitsLus& bits_lus, bool mots_poids_fort_en_premier,
                             bool en_marche) {
    for (const DescripteurLecture& d : descripteurs) {
        if (d.ignore || d.index >= machine.widgets.size()) {
            continue;
        }
        WidgetSupervision& w = machine.widgets[d.index];
        if (!en_marche) {
            w.valeur_courante = 0.0;
            w.valeur_brute = 0;
        } else if (d.est_run) {
            w.valeur_courante = 1.0;
            w.valeur_brute = 1;
        } else if (const auto v = valeur_lue(d, mots_lus, bits_lus, mots_poids_fort_en_premier)) {
            w.valeur_courante = *v;
            w.valeur_brute = image_brute(d, *v);
        } else {
            w.valeur_courante.reset();
            w.valeur_brute = 0;
        }
    }
}

void signaler_alarme_comm(const PartagePtr<JournalAlarmes>& journal_alarmes, const std::string& nom,
                          const std::optional<AlarmeCommunication>& alarme, const Horloge& horloge) {
    std::vector<AlarmeActive> liste;
    if (alarme) {
        liste.emplace_back("comm:" + alarme->first, alarme->second);
    }
    const DateLocale maintenant = horloge.locale();
    journal_alarmes->avec([&](JournalAlarmes& journal) { fusionner_alarmes(journal, nom, "comm:", liste, maintenant); });
}

}  // namespace sirvane

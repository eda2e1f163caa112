// Automate simulé pour les essais : un serveur Modbus TCP bâti sur libmodbus,
// sur 127.0.0.1, servi par son propre fil d'exécution. Les essais règlent ses
// bits et ses mots, et lui font répondre en retard, refuser une plage, couper
// la liaison ou envoyer une réponse courte ou fautive.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <mutex>
#include <thread>
#include <vector>

struct _modbus;
struct _modbus_mapping_t;

namespace sirvane::pair {

// Une réponse imposée à la prochaine requête : la trame complète (en-tête
// MBAP compris), envoyée telle quelle.
struct ReponseImposee {
    std::vector<std::uint8_t> trame;
    bool recopier_transaction = true;  // les deux premiers octets pris de la requête
    bool fermer_ensuite = false;       // la liaison est fermée après l'envoi
};

class ServeurModbus {
public:
    // Écoute sur 127.0.0.1 ; port 0 : un port libre choisi par le système.
    // Lance std::runtime_error (texte en français) quand l'écoute échoue.
    explicit ServeurModbus(std::uint16_t port = 0);
    ~ServeurModbus();
    ServeurModbus(const ServeurModbus&) = delete;
    ServeurModbus& operator=(const ServeurModbus&) = delete;

    std::uint16_t port() const { return port_; }

    // Arrête le fil et ferme toutes les liaisons (au plus quelques dizaines de ms).
    void arreter();

    // Mémoire de l'automate : 65536 bits %M et 65536 mots %MW.
    void regler_mot(std::uint16_t adresse, std::uint16_t valeur);
    std::uint16_t mot(std::uint16_t adresse) const;
    void regler_bit(std::uint16_t adresse, bool valeur);
    bool bit(std::uint16_t adresse) const;

    // Les `nombre` prochaines réponses partent après `delai`.
    void retarder_reponses(std::chrono::milliseconds delai, std::size_t nombre = 1);

    // Toute requête de cette fonction qui touche [debut, debut + nombre) reçoit
    // l'exception `code` (n'importe quel octet, même hors de la norme).
    void refuser(std::uint8_t fonction, std::uint16_t debut, std::uint16_t nombre, std::uint8_t code);
    void ne_plus_refuser();

    // La prochaine requête reçoit cette trame au lieu de la réponse normale.
    void imposer_reponse(ReponseImposee reponse);

    // La prochaine requête est lue, puis la liaison fermée sans réponse.
    void fermer_a_la_prochaine_requete();

    // Ferme tout de suite toutes les liaisons ouvertes ; rend la main quand
    // c'est fait (au plus 1 s).
    void fermer_liaisons();

    std::size_t requetes_recues() const { return requetes_recues_.load(); }
    std::size_t reponses_envoyees() const { return reponses_envoyees_.load(); }
    std::size_t connexions_acceptees() const { return connexions_acceptees_.load(); }
    std::size_t liaisons_ouvertes() const { return liaisons_ouvertes_.load(); }
    // Les PDU (sans en-tête MBAP) des dernières requêtes reçues, dans l'ordre :
    // au plus `garder_pdus` (les plus anciennes partent d'abord), pour qu'un
    // automate qui tourne des heures ne grossisse pas sans fin.
    std::vector<std::vector<std::uint8_t>> pdus_recus() const;
    // 0 : aucun PDU gardé (l'automate de démonstration n'en lit aucun).
    void garder_pdus(std::size_t nombre);
    static constexpr std::size_t pdus_gardes_par_defaut = 256;

    // Attend (au plus `limite`) que `n` réponses soient parties ou abandonnées.
    bool attendre_traitees(std::size_t n, std::chrono::milliseconds limite) const;

private:
    struct Refus {
        std::uint8_t fonction;
        std::uint32_t debut;
        std::uint32_t fin;  // exclue
        std::uint8_t code;
    };

    void boucle();
    void traiter(int descripteur, const std::uint8_t* requete, int longueur, std::vector<int>& a_fermer);
    void patienter(std::chrono::milliseconds delai) const;

    _modbus* contexte_ = nullptr;
    _modbus_mapping_t* memoire_ = nullptr;
    int ecoute_ = -1;
    std::uint16_t port_ = 0;

    mutable std::mutex mutex_;
    mutable std::condition_variable changement_;
    std::vector<Refus> refus_;
    std::deque<ReponseImposee> imposees_;
    std::chrono::milliseconds delai_{0};
    std::size_t retards_restants_ = 0;
    bool fermer_prochaine_ = false;
    bool fermer_toutes_ = false;
    std::deque<std::vector<std::uint8_t>> pdus_;
    std::size_t pdus_max_ = pdus_gardes_par_defaut;
    std::size_t traitees_ = 0;

    std::atomic<bool> arret_{false};
    std::atomic<std::size_t> requetes_recues_{0};
    std::atomic<std::size_t> reponses_envoyees_{0};
    std::atomic<std::size_t> connexions_acceptees_{0};
    std::atomic<std::size_t> liaisons_ouvertes_{0};
    std::thread fil_;
};

}  // namespace sirvane::pair

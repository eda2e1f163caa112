// Journal des alarmes : alarmes des composants et de la communication de
// chaque système interrogé, avec leurs heures d'apparition, d'acquittement et
// de disparition, et leur texte CSV.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "modele/horloge.hpp"
#include "modele/modele.hpp"

namespace sirvane {

struct EntreeJournal {
    std::string systeme;  // nom du système
    std::string cle;      // clé de l'alarme dans son système
    std::string message;  // fixé à la création
    DateLocale apparue;
    std::optional<DateLocale> acquittee;  // rien : en attente d'acquittement
    std::optional<DateLocale> disparue;   // rien : l'alarme est active
    bool operator==(const EntreeJournal&) const = default;
};

// Les entrées dans l'ordre de création, la plus ancienne en tête.
struct JournalAlarmes {
    std::vector<EntreeJournal> entrees;
    // Entrées terminées mais jamais acquittées que la limite du journal a dû
    // retirer (voir `limite_journal`) ; remis à zéro par « Acquitter tout ».
    std::size_t retirees_non_acquittees = 0;
};

// Une alarme active : (clé, message).
using AlarmeActive = std::pair<std::string, std::string>;

// Au-delà de ce nombre d'entrées, les plus anciennes acquittées et terminées
// partent.
inline constexpr std::size_t plafond_journal = 1000;

// Au-delà de ce nombre-ci, les plus anciennes terminées partent même sans
// acquittement : sans cela, une alarme qui va et vient quand personne
// n'acquitte (le programme resté ouvert le soir) ajouterait une entrée à
// chaque retour, et le journal grossirait sans fin, comme le temps de chaque
// fusion. Une entrée active ne part jamais.
inline constexpr std::size_t limite_journal = 5000;

// Les alarmes de composants actives de la machine, dans l'ordre de ses
// composants, au plus une par composant.
std::vector<AlarmeActive> alarmes_actives(const Machine& machine);

// Ce que la tâche garde d'un passage au suivant pour ne former le texte d'une
// alarme que quand ce qu'il dit change : par composant, l'alarme trouvée et
// ce dont son texte est fait ; et la liste du dernier passage.
struct MemoireAlarmes {
    struct Composant {
        std::string nom;
        double valeur = 0, gain = 0, offset = 0, seuil = 0;
        std::uint32_t decimales = 0;
        std::string unite;
        AlarmeActive alarme;
    };
    std::vector<std::uint8_t> genres;  // par composant : 0 aucune, 1 voyant, 2 haute, 3 basse
    std::vector<Composant> composants;  // lu seulement pour un composant en alarme
    std::vector<AlarmeActive> liste;
};

// Les mêmes alarmes, formées seulement quand elles changent ; la liste rendue
// est celle de la mémoire, valable jusqu'au prochain appel.
const std::vector<AlarmeActive>& alarmes_actives(const Machine& machine, MemoireAlarmes& memoire);

// Fusionne la liste des alarmes actives d'un système et d'une famille de clés
// (préfixe "w:" ou "comm:") dans le journal.
void fusionner_alarmes(JournalAlarmes& journal, const std::string& systeme, const std::string& prefixe,
                       const std::vector<AlarmeActive>& alarmes, const DateLocale& maintenant);

// Un système a changé de nom : ses entrées actives (composants et
// communication) passent au nouveau nom, avec leurs heures d'apparition et
// d'acquittement ; l'alarme n'a pas cessé, seul le nom du système a changé.
// Une entrée dont la clé est déjà active sous le nouveau nom prend fin à
// `maintenant` : une alarme active n'est jamais inscrite deux fois. Les entrées
// terminées gardent le nom qu'avait le système.
void renommer_alarmes(JournalAlarmes& journal, const std::string& ancien, const std::string& nouveau,
                      const DateLocale& maintenant);

// Un système que plus rien ne nomme (supprimé, ou projet remplacé) : ses
// entrées actives prennent fin à `maintenant`, aucune fusion ne viendrait plus
// les terminer.
void terminer_alarmes(JournalAlarmes& journal, const std::string& systeme, const DateLocale& maintenant);

// Retire, depuis la plus ancienne, au plus `exces` entrées acquittées et disparues.
void plafonner_journal(JournalAlarmes& journal, std::size_t exces);

// Retire, depuis la plus ancienne, au plus `exces` entrées disparues,
// acquittées ou non ; compte dans `retirees_non_acquittees` celles qui ne
// l'étaient pas.
void limiter_journal(JournalAlarmes& journal, std::size_t exces);

// Retire toutes les entrées acquittées et disparues.
void effacer_terminees(JournalAlarmes& journal);

std::size_t compter_actives(const JournalAlarmes& journal);
std::size_t compter_a_acquitter(const JournalAlarmes& journal);

// Acquitte une entrée qui ne l'est pas encore ; une entrée acquittée garde son heure.
void acquitter(EntreeJournal& entree, const DateLocale& maintenant);
// Acquitte toutes les entrées, et avec elles celles que la limite a retirées.
void acquitter_tout(JournalAlarmes& journal, const DateLocale& maintenant);

// Texte CSV du journal entier.
std::string journal_csv(const JournalAlarmes& journal);

}  // namespace sirvane

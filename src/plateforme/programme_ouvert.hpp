// La marque « le programme est ouvert », lue par l'installateur et le
// désinstallateur Windows : tant qu'elle vit, ils refusent de remplacer ou
// d'effacer le programme et demandent de le fermer d'abord.
//
// Sous Windows, c'est un mutex nommé de la session de l'utilisateur
// (nom_marque_programme_ouvert) ; l'installateur (outils/windows/
// installateur.nsi) porte le même nom. Sous Linux, la marque ne fait rien :
// aucun installateur ne la lit.
#pragma once

namespace sirvane {

// Le nom du mutex, celui qu'ouvre l'installateur.
inline constexpr const wchar_t* nom_marque_programme_ouvert = L"Local\\SirvaneModbus.ProgrammeOuvert";

class MarqueProgrammeOuvert {
public:
    // Pose la marque. Un échec ne gêne pas le programme (il tourne sans elle)
    // et n'est pas signalé : l'installateur ne le verrait simplement pas.
    MarqueProgrammeOuvert();
    ~MarqueProgrammeOuvert();
    MarqueProgrammeOuvert(const MarqueProgrammeOuvert&) = delete;
    MarqueProgrammeOuvert& operator=(const MarqueProgrammeOuvert&) = delete;

private:
    void* poignee_ = nullptr;
};

}  // namespace sirvane

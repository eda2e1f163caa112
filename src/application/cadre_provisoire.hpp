// Cadre provisoire de la fenêtre : une surface vide qui couvre toute la
// fenêtre, en attendant l'application de supervision.
#pragma once

#include <memory>

#include "plateforme/fenetre.hpp"

namespace sirvane {

class CadreProvisoire final : public ApplicationFenetre {
public:
    void mettre_a_jour(ContexteFenetre& contexte) override;
};

std::unique_ptr<ApplicationFenetre> fabrique_cadre_provisoire(ContexteFenetre& contexte);

}  // namespace sirvane

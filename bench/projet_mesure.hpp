// Le projet des mesures de l'interface : un système de `nombre` composants
// des cinq sortes, répartis sur la toile, valeurs vivantes en place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "modele/modele.hpp"

namespace sirvane::mesures {

// Builds a one-machine project in memory whose content depends only on `nombre`, so two runs with
// the same count measure the same scene. The index alone picks each component's kind, position,
// value and variant.
inline Projet projet_mesure(std::size_t nombre) {
    Machine m;
    m.nom = "Mesure";
    m.ip = "127.0.0.1";
    m.image_fond = "images/m221.png";
    const Forme formes[] = {Forme::Moteur, Forme::Pompe, Forme::Ventilateur,
                            Forme::Verin,  Forme::Vanne, Forme::Convoyeur};
    for (std::size_t i = 0; i < nombre; ++i) {
        WidgetSupervision w;
        w.nom = "Composant " + std::to_string(i);
        w.adresse_mw = static_cast<std::uint16_t>(i);
        // 37 and 53 share no factor with 960, so the first 960 components get distinct positions,
        // each coordinate between 20 and 979; i = 26 gives 962 % 960 = 2, hence x = 22.
        w.pos_x = 20.0f + static_cast<float>((i * 37) % 960);
        w.pos_y = 20.0f + static_cast<float>((i * 53) % 960);
        w.valeur_brute = 1;
        w.valeur_courante = static_cast<double>(i);
        switch (i % 5) {
            case 0: {
                VoyantTor v;
                v.alarme = i % 10 == 0;
                w.type_adresse = TypeAdresse::BitM;
                w.type_widget = v;
                break;
            }
            case 1: {
                CadreTexte c;
                c.unite = "°C";
                // The value equals the index, so only larger projects exceed this threshold:
                // component 96 stays below it, 101 is above.
                c.alarme_haute = 100.0;
                w.type_widget = c;
                break;
            }
            case 2: {
                Consigne c;
                c.unite = "%";
                w.type_widget = c;
                break;
            }
            case 3: {
                SymboleAnime s;
                s.forme = formes[(i / 5) % 6];
                // The shape changes every 5 components and the rotation every 30: i = 33 gives
                // shape 6 % 6 = 0 (Moteur) at 90 degrees.
                s.rotation = static_cast<std::uint16_t>(((i / 30) % 4) * 90);
                w.type_widget = s;
                break;
            }
            default: {
                BoutonCapteur b;
                b.aspect = (i / 5) % 2 == 0 ? Aspect::Bouton : Aspect::Capteur;
                b.comportement = Comportement::Bistable;
                w.type_widget = b;
                break;
            }
        }
        m.widgets.push_back(std::move(w));
    }
    return Projet{std::move(m)};
}

}  // namespace sirvane::mesures

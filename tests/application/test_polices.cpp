// Les polices embarquées dessinent chaque caractère des textes de l'interface.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdio>

#include <string>
#include <vector>

#include "application/imgui_sans_fenetre.hpp"
#include "plateforme/polices.hpp"

namespace sirvane {
namespace {

// Les textes de l'interface qui sortent de l'ASCII (menus, fenêtres, messages
// d'erreur montrés dans la barre d'état ou les fenêtres).
const char* const textes_interface[] = {
    "📁 Veuillez ouvrir ou créer un projet pour commencer.",
    "🔒 Lecture seule : projet déjà ouvert sur le poste « {} »",
    "Système Principal",
    "❌",
    "⚠️ Image manquante",
    "Animé quand la donnée est non nulle (marche, sortie, ouverture).",
    "Capteur (Carré)",
    "Vérin",
    "➕ Ajouter Système",
    "La valeur doit être au moins {}",
    "La valeur doit être au plus {}",
    "Gain nul : impossible de calculer la valeur à écrire",
    "Hors de la plage d'un %MW signé (valeur brute {})",
    "Hors de la plage d'un %MW (valeur brute {}, attendu 0 à 65535)",
    "Aucun symbole %M ou %MW trouvé dans ce fichier",
    "pas de réponse de {}",
    "Requête refusée : {}",
    "Connexion fermée : {}",
    "Automate à l'arrêt (watchdog figé)",
    "résolution de {} trop longue",
    "adresse « {} » invalide",
    "connexion à {} impossible : {}",
    "Connexion TCP établie (Unit ID {})",
    "{} refusée : {}",
    "pas de réponse ({})",
    "réponse incomplète ({})",
    "écriture %M{}",
    "écriture %MW{}",
    "valeur illégale",
    "défaut de l'automate",
    "automate occupé",
    "Commande inopérante",
    "{} : alarme haute ({}{} ≥ {})",
    "{} : alarme basse ({}{} ≤ {})",
    "°C",
    "Apparue;Acquittée;Disparue;Système;Message",
    "… (+{})",
    "—",
    "Heure;Automate;Fonction;Adresses;Valeurs;Requête (PDU);Réponse (PDU);Durée (ms);Résultat",
    "Valeur figée (capteur bloqué)",
    "Valeur forcée",
    "Bit inversé (NO/NF)",
    "🗑 Effacer",
    "Heure;Système;Composant;Valeur;Unité",
    "❌ Quitter",
    "✏ {}",
    "📥 Choisir le système à importer",
    "⚠️ Confirmation de suppression",
    "📈 Courbes de tendance",
    "🔍 Inspecteur Modbus",
    "🔔 Journal des alarmes",
    "🎓 Espace enseignant : pannes simulées",
    "❌ Impossible d'ouvrir le fichier : {}",
    "❌ JSON invalide ou obsolète : {}",
    "📄 Nouveau projet...",
    "📁 Fichier",
    "🖥 {}",
    "❓ Aide",
    "📈 Courbes",
    "Évolution des valeurs dans le temps",
    "Voir les échanges avec l'automate : fonctions, adresses, valeurs, trames",
    "🔔 Alarmes ({})",
    "🎓",
    "Espace enseignant (pannes simulées)",
    "⚠️ Veuillez ouvrir ou créer un projet pour commencer.",
    "🛠 Mode Édition",
    "📂 Ouvrir un projet...",
    "✔ {}",
    "📖 Prise en main",
    "Aucun composant à lire",
    "Connexion à {}…",
    "✔ Connecté à {}",
    "⚠ {} : automate à l'arrêt (watchdog figé)",
    "⚠ {} : {}",
    "🔴 Communication perdue : {}",
    "({} requête(s), lu il y a {:.1} s)",
    "⚠ Écriture échouée : {}",
    "🔔 {} alarme(s) à acquitter",
    "Connexion à ",
    "Créez un système dans le panneau de gauche pour commencer.",
    "{} — {} (lu via %M{})",
    "✏",
    "Valeurs permises : {} à {} {}",
    "✔ Envoyer à l'automate",
    "⏸ Pause",
    "Durée :",
    "▶ Reprendre",
    "💾 Exporter CSV…",
    "Valeurs tracées",
    "Aucun composant à tracer dans ce système.",
    "État",
    "● Active",
    "● Active, acquittée",
    "○ Disparue, à acquitter",
    "○ Terminée",
    "✔ Acquitter tout",
    "🗑 Effacer les alarmes terminées",
    "{} active(s) · {} à acquitter · {} au total",
    "Sources : seuils d'alarme des cadres de valeur, voyants marqués « voyant d'alarme », perte de communication et automate à l'arrêt (watchdog).",
    "Système",
    "Acquittée",
    "Requête (PDU)",
    "Réponse (PDU)",
    "Durée",
    "Résultat",
    "Écritures",
    "{} affichés · {} échanges depuis le lancement",
    "PDU : trame Modbus sans l'en-tête TCP (MBAP, 7 octets), en hexadécimal. Requête = fonction, adresse, quantité (ou valeur) ; réponse = fonction, nombre d'octets, données. Une exception renvoie la fonction + 80 et un code d'erreur.",
    "échanges depuis le lancement",
    "📥 Importer depuis un projet...",
    "🗑 Supprimer Système",
    "Ce projet contient plusieurs systèmes. Lequel importer ?",
    "➕",
    "Supprimer ce système et ses composants du projet ?",
    "🔒 Verrouiller",
    "Choisissez le mot de passe enseignant (il protège les pannes simulées) :",
    "🔓 Déverrouiller",
    "Les deux saisies sont différentes",
    "Aucun système.",
    "🔧 Tout rétablir",
    "Les pannes s'appliquent aux données reçues de l'automate : l'affichage, les alarmes et l'inspecteur Modbus les voient comme si l'automate les envoyait. Rien ne les signale aux élèves.",
    "Système : {}  ({})",
    "✂ Couper la communication",
    "{} panne(s) active(s) sur ce système",
    "Valeur affichée",
    "Valeur imposée",
    "Valeur brute du mot %MW, avant mise à l'échelle (ex. 2475 pour 247,5 °C avec un gain de 0,1)",
    "figée à {}",
    "Le mot de passe doit comporter au moins 4 caractères",
    "📋 Copier",
    "📋",
    "📌",
    "⚙️ Propriétés Système",
    "Nom du système :",
    "Décoché pour le M221 : %MWi contient le poids faible, %MWi+1 le poids fort.",
    "Le M221 ne transmet pas ses %I/%Q en Modbus : le programme les recopie dans des %M. Indiquez où, pour choisir ensuite les composants par leur E/S (%I0.3…). Les commentaires « %I0.x » de la table des symboles sont aussi utilisés.",
    "%I0.x → %M",
    "%Q0.x → %M",
    "📥 Importer (.smbp / .csv)…",
    "✖",
    "+ n° de voie",
    "📁 Importer une image...",
    "🟢 Voyant TOR",
    "🔤 Texte / Cadre",
    "✏ Consigne (saisie)",
    "⚙ Symbole animé",
    "🟦 Bouton",
    "🟧 Capteur",
    "💡 Cliquez sur un voyant ou un texte pour le configurer.",
    "✏️ Propriétés Composant",
    "Libellé :",
    "Type d'adresse & Numéro :",
    "🔔 Voyant d'alarme",
    "Allumé, il est inscrit dans le journal des alarmes (à acquitter).",
    "Afficher le libellé",
    "Couleur libellé :",
    "Couleur éteint :",
    "Couleur allumé :",
    "Valeur affichée = brute × gain + offset",
    "Décimales :",
    "Afficher l'unité",
    "Texte unité :",
    "Unité :",
    "{}°",
    "Couleur état inactif :",
    "Couleur état actif :",
    "Ctrl+C, puis Ctrl+V pour coller (même dans un autre système)",
    "⧉ Dupliquer",
    "🗑 Supprimer",
    "%MW entier non signé",
    "%MW entier signé",
    "%MD entier 32 bits non signé",
    "%MD entier 32 bits signé",
    "Numéro du bit :",
    "— %I / %Q —",
    "{}  → %M{}",
    "D'après le décalage réglé dans le système",
    "D'après la table des symboles",
    "— choisir —",
    "🔍 rechercher…",
    "Mode édition",
    "📌 Coller le composant",
    "Ctrl+V — aussi dans un autre système ou un autre projet",
    "↶ Annuler",
    "↷ Rétablir",
    "Nouveau Système {}",
    "⧉ Dupliquer Système",
    "Moteur, pompe, ventilateur, vérin, vanne ou convoyeur animé par un bit",
    "Champ qui affiche un %MW et permet d'y écrire une valeur",
    "🟦/🟧 Bouton ou Capteur",
    // Quelques textes de plus que l'interface affiche : remplacement et points de suspension d'ImGui.
    "\xEF\xBF\xBD",
    "…",
};

// Décode un texte UTF-8 (valide) en points de code.
std::vector<unsigned int> points_de_code(const char* texte) {
    std::vector<unsigned int> points;
    // The end is passed to the decoder so that it does not read past the text.
    const char* fin = texte + std::char_traits<char>::length(texte);
    while (texte < fin) {
        unsigned int c = 0;
        // Returns the number of bytes consumed, which moves the cursor. « é » takes two bytes and
        // gives U+00E9; « ⚠️ » takes six and gives two code points, U+26A0 then U+FE0F.
        const int n = ImTextCharFromUtf8(&c, texte, fin);
        // Without this exit, a decoder that consumed nothing would leave the cursor in place and
        // the loop would not end.
        if (n <= 0) break;
        points.push_back(c);
        texte += n;
    }
    return points;
}

// Pads to at least four hexadecimal digits, as Unicode notation does: 0xE9 gives U+00E9, while
// 0x1F4C1 keeps its five digits as U+1F4C1.
std::string nom_point(unsigned int c) {
    // Large enough for any 32-bit value: two characters of prefix, eight digits at most and the
    // final zero make 11 bytes.
    char tampon[16];
    std::snprintf(tampon, sizeof tampon, "U+%04X", c);
    return tampon;
}

// The name only serves the failure messages. The font is not owned here: it belongs to the ImGui
// atlas that loaded it.
struct PoliceNommee {
    const char* nom;
    ImFont* police;
};

// A font added to `Polices` has to be added here as well, otherwise the tests that go through this
// list will not check it.
std::vector<PoliceNommee> toutes_les_polices() {
    const Polices& p = essais::polices_communes();
    return {{"normale", p.normale}, {"petite", p.petite}, {"moyenne", p.moyenne},
            {"titre", p.titre},     {"mono", p.mono}};
}

TEST(Polices, ChaqueCaractereDesTextesDeLInterfaceAUnGlyphe) {
    for (const auto& [nom, police] : toutes_les_polices()) {
        // Stops the test before the pointer is used below.
        ASSERT_NE(police, nullptr) << nom;
        // The texts are taken as they stand: the braces of a format are checked like any other
        // character, but the values put in their place at run time are not.
        for (const char* texte : textes_interface) {
            for (unsigned int c : points_de_code(texte)) {
                // The lookup without fallback returns null for a missing character, whereas
                // `FindGlyph` would return the replacement glyph and hide the gap. The conversion
                // needs a 32-bit ImWchar: with 16 bits, U+1F4C1 would be cut to U+F4C1.
                const ImFontGlyph* g = police->FindGlyphNoFallback(static_cast<ImWchar>(c));
                // A plain expectation, not a stop, so one run lists all the missing characters of
                // all the fonts.
                EXPECT_NE(g, nullptr) << "police " << nom << " : pas de glyphe pour " << nom_point(c)
                                      << " dans « " << texte << " »";
            }
        }
    }
}

TEST(Polices, LeSelecteurDeVarianteNeDessineRienEtNAjouteAucunEspace) {
    for (const auto& [nom, police] : toutes_les_polices()) {
        // The sixteen variation selectors of this Unicode block. They choose between the text and
        // emoji forms of the character before them and have no drawing of their own.
        for (unsigned int c = 0xFE00; c <= 0xFE0F; ++c) {
            const ImFontGlyph* g = police->FindGlyphNoFallback(static_cast<ImWchar>(c));
            // The glyph has to exist although it shows nothing: if it were missing, ImGui would
            // draw the replacement glyph instead.
            ASSERT_NE(g, nullptr) << nom << " " << nom_point(c);
            EXPECT_EQ(g->Visible, 0u) << nom << " " << nom_point(c) << " dessinerait un carré";
            // A glyph may be invisible and still move the pen, as a space does, so the advance is
            // checked separately.
            EXPECT_EQ(g->AdvanceX, 0.0f) << nom << " " << nom_point(c);
        }
        // « ⚠️ » (avec U+FE0F) prend exactement la place de « ⚠ ».
        const float avec = police->CalcTextSizeA(police->FontSize, 1e9f, 0.0f, "\xE2\x9A\xA0\xEF\xB8\x8F").x;
        // Measured at the font's own size, with a huge maximum width and no wrapping, so the
        // result is the plain sum of the advances.
        const float sans = police->CalcTextSizeA(police->FontSize, 1e9f, 0.0f, "\xE2\x9A\xA0").x;
        // Exact equality of floats is right here: the selector adds zero to the same sum.
        EXPECT_EQ(avec, sans) << nom;
        // Rules out the case where both widths would be equal because both are zero.
        EXPECT_GT(sans, 0.0f) << nom;
    }
}

TEST(Polices, LesSymbolesSontDeVraisGlyphesVisiblesEtNonLeGlypheDeRemplacement) {
    const ImFont* police = essais::polices_communes().normale;
    // Un émoji (Symbola), un carré de couleur (Noto Sans Symbols 2), une lettre accentuée (DejaVu).
    for (unsigned int c : {0x1F4C1u, 0x1F7E2u, 0x1F7E6u, 0x1F7E7u, 0x00E9u, 0x23F8u, 0x29C9u}) {
        // The list reaches beyond U+FFFF, so this conversion too relies on a 32-bit ImWchar.
        const ImFontGlyph* g = police->FindGlyphNoFallback(static_cast<ImWchar>(c));
        ASSERT_NE(g, nullptr) << nom_point(c);
        // Compares addresses: a character whose entry is the replacement glyph itself would pass
        // the null check but show the wrong drawing.
        EXPECT_NE(g, police->FallbackGlyph) << nom_point(c);
        EXPECT_EQ(g->Visible, 1u) << nom_point(c);
        EXPECT_GT(g->AdvanceX, 0.0f) << nom_point(c);
    }
}

TEST(Polices, LaPoliceMonoAUneChasseFixe) {
    const ImFont* mono = essais::polices_communes().mono;
    // « i » and « M » are among the narrowest and widest letters of a proportional font, so equal
    // widths for six of each show a fixed advance.
    const float i = mono->CalcTextSizeA(mono->FontSize, 1e9f, 0.0f, "iiiiii").x;
    const float m = mono->CalcTextSizeA(mono->FontSize, 1e9f, 0.0f, "MMMMMM").x;
    EXPECT_EQ(i, m);
    // Counter-check with a proportional font: the same measurement does tell the two letters
    // apart, so the equality above means something.
    const ImFont* normale = essais::polices_communes().normale;
    EXPECT_LT(normale->CalcTextSizeA(normale->FontSize, 1e9f, 0.0f, "iiiiii").x,
              normale->CalcTextSizeA(normale->FontSize, 1e9f, 0.0f, "MMMMMM").x);
}

TEST(Polices, LaPoliceProportionnelleLaPlusProcheDUneTaille) {
    const Polices& p = essais::polices_communes();
    struct Cas {
        float taille;
        ImFont* attendue;
    };
    // Besides the sizes that match a font, three cases test the choice: 15.2 is 0.8 away from 16
    // but 1.2 away from 14, so the medium font wins; 40 and 1 lie outside the range and get the
    // nearest end. The mono font is not expected for any size.
    const Cas cas[] = {
        {14.0f, p.normale}, {16.0f, p.moyenne}, {20.0f, p.titre}, {11.0f, p.petite},
        {40.0f, p.titre},   {1.0f, p.petite},   {15.2f, p.moyenne},
    };
    for (const Cas& c : cas) EXPECT_EQ(p.proportionnelle(c.taille), c.attendue) << c.taille;
}

TEST(Polices, RechargerLesPolicesRemplaceLAtlasSansLeDoubler) {
    // A local atlas, because reloading destroys the fonts already loaded: doing this on the shared
    // atlas would leave the other tests with dangling pointers.
    ImFontAtlas atlas;
    auto premier = charger_polices(atlas);
    // Stops with the loader's message, since the fonts cannot be used after a failure.
    ASSERT_TRUE(premier.ok()) << premier.erreur();
    const int polices = atlas.Fonts.Size;
    // From here on the font pointers held by `premier` are no longer valid; only the number of
    // fonts noted above is compared.
    auto second = charger_polices(atlas, 2.0f);
    ASSERT_TRUE(second.ok()) << second.erreur();
    // The same count after two loads shows that the old fonts were removed and not kept next to
    // the new ones.
    EXPECT_EQ(atlas.Fonts.Size, polices);
    EXPECT_FLOAT_EQ(second->normale->FontSize, 2.0f * taille_police_normale);
    // The bell 🔔 checks that the symbols are loaded again too, and not only the letters of the
    // base font.
    EXPECT_NE(second->normale->FindGlyphNoFallback(0x1F514), nullptr);
}

// À 144 dpi, le texte est pixellisé 1,5 fois plus grand mais garde sa taille
// en points : chaque taille demandée trouve la police de cette taille, pas
// une plus petite agrandie au rendu (texte flou).
TEST(Polices, AUneEchelleDUnEtDemiLesTaillesEnPointsChoisissentLaBonnePolice) {
    // Separate from the shared atlas, whose fonts must keep their own scale for the other tests.
    ImFontAtlas atlas;
    auto p = charger_polices(atlas, 1.5f);
    ASSERT_TRUE(p.ok()) << p.erreur();
    struct Cas {
        ImFont* police;
        float points;
    };
    // Pairs each font with its size in points, the unit the interface works in; the pixel size
    // follows from the scale.
    const Cas cas[] = {{p->normale, taille_police_normale}, {p->petite, taille_police_petite},
                       {p->moyenne, taille_police_moyenne}, {p->titre, taille_police_titre},
                       {p->mono, taille_police_mono}};
    for (const Cas& c : cas) {
        // 16,5 et 19,5 pixels s'arrondissent au pixel.
        EXPECT_FLOAT_EQ(c.police->FontSize, std::round(1.5f * c.points));
        // The scale has to make up for the rounding too. For 11 points, 16.5 rounds to 17 pixels,
        // so `Scale` must be 11/17; a plain 1/1.5 would give about 11.33 points.
        EXPECT_FLOAT_EQ(c.police->FontSize * c.police->Scale, c.points);
    }
    // The choice has to compare sizes in points. At this scale a font of 11 points measures 17
    // pixels and one of 16 points measures 24, so comparing 16 with the pixels would pick the
    // small font.
    EXPECT_EQ(p->proportionnelle(16.0f), p->moyenne);
    EXPECT_EQ(p->proportionnelle(14.0f), p->normale);
    // The same trap at the other end: a font of 14 points measures 21 pixels here, closer to 20
    // than the 30 pixels of the title font.
    EXPECT_EQ(p->proportionnelle(20.0f), p->titre);
}

}  // namespace
}  // namespace sirvane

// Outil de construction : recopie un fichier dans un source C++, pour
// l'embarquer dans le programme.
//   sirvane_embarquer <fichier> <sortie.cpp> <symbole> [--tableau]
// Le source produit définit, dans l'espace de noms sirvane::embarque :
//   extern const unsigned char <symbole>[];
//   extern const std::size_t <symbole>_taille;
// Par défaut les octets sont écrits en une suite de chaînes littérales, que g++
// compile en une fraction de seconde même pour plusieurs mégaoctets ;
// --tableau écrit une liste de nombres (pour les compilateurs qui limitent la
// longueur des chaînes littérales, comme MSVC).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const bool tableau = argc == 5 && std::strcmp(argv[4], "--tableau") == 0;
    if (argc != 4 && !tableau) {
        std::cerr << "usage : sirvane_embarquer <fichier> <sortie.cpp> <symbole> [--tableau]\n";
        return 2;
    }
    std::ifstream entree(argv[1], std::ios::binary);
    if (!entree) {
        std::cerr << "Impossible de lire " << argv[1] << "\n";
        return 1;
    }
    const std::vector<unsigned char> octets((std::istreambuf_iterator<char>(entree)),
                                            std::istreambuf_iterator<char>());
    const std::string symbole = argv[3];
    std::string texte;
    texte.reserve(octets.size() * 5 + 512);
    texte += "// Produit à la construction par sirvane_embarquer : ne pas modifier.\n";
    texte += "#include <cstddef>\nnamespace sirvane::embarque {\n";
    texte += "extern const unsigned char " + symbole + "[];\n";
    texte += "extern const std::size_t " + symbole + "_taille;\n";
    // alignas : FreeType et stb_image lisent ces octets directement.
    texte += "alignas(16) const unsigned char " + symbole + "[] =";
    char tampon[8];
    if (tableau) {
        texte += " {\n";
        for (std::size_t i = 0; i < octets.size(); ++i) {
            std::snprintf(tampon, sizeof tampon, "%u,", static_cast<unsigned>(octets[i]));
            texte += tampon;
            if (i % 32 == 31) texte += '\n';
        }
        // Un octet nul final, comme pour la chaîne : le tableau n'est jamais vide.
        texte += "0};\n";
    } else {
        texte += "\n";
        if (octets.empty()) texte += "\"\"";
        for (std::size_t i = 0; i < octets.size(); ++i) {
            if (i % 64 == 0) texte += '"';
            std::snprintf(tampon, sizeof tampon, "\\x%02x", static_cast<unsigned>(octets[i]));
            texte += tampon;
            if (i % 64 == 63 || i + 1 == octets.size()) texte += "\"\n";
        }
        texte += ";\n";
    }
    texte += "const std::size_t " + symbole + "_taille = " + std::to_string(octets.size()) + ";\n";
    texte += "}\n";

    // Écrit à côté puis renomme : une construction interrompue ne laisse pas
    // un source à moitié écrit.
    const std::string provisoire = std::string(argv[2]) + ".tmp";
    {
        std::ofstream sortie(provisoire, std::ios::binary | std::ios::trunc);
        sortie << texte;
        if (!sortie) {
            std::cerr << "Impossible d'écrire " << provisoire << "\n";
            return 1;
        }
    }
    std::remove(argv[2]);
    if (std::rename(provisoire.c_str(), argv[2]) != 0) {
        std::cerr << "Impossible de renommer " << provisoire << "\n";
        return 1;
    }
    return 0;
}

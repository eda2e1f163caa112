// Un dossier temporaire propre à chaque test, effacé à la fin.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace sirvane::essais {

class DossierTemporaire {
public:
    DossierTemporaire() {
        static std::atomic<int> compteur{0};
        chemin_ = std::filesystem::temp_directory_path() /
                  ("sirvane-plateforme-" + std::to_string(::getpid()) + "-" + std::to_string(compteur++));
        std::filesystem::remove_all(chemin_);
        std::filesystem::create_directories(chemin_);
    }
    ~DossierTemporaire() {
        std::error_code ec;
        std::filesystem::remove_all(chemin_, ec);
    }
    DossierTemporaire(const DossierTemporaire&) = delete;
    DossierTemporaire& operator=(const DossierTemporaire&) = delete;

    const std::filesystem::path& chemin() const { return chemin_; }
    std::filesystem::path operator/(const std::string& nom) const { return chemin_ / nom; }

private:
    std::filesystem::path chemin_;
};

inline std::string lire_tout(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

inline void ecrire_tout(const std::filesystem::path& p, const std::string& contenu) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << contenu;
}

}  // namespace sirvane::essais

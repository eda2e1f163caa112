// Un dossier temporaire propre à chaque test, effacé à la fin.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>

namespace sirvane::essais {

// Gives a test a directory of its own under the system's temporary path and deletes it with its
// content on destruction. The process number and a shared atomic counter keep names apart between
// processes and between objects. ecrire creates a file and its parent directories, while operator/
// only builds a path. Copying is forbidden because two objects would delete the same directory.
class DossierTemporaire {
public:
    DossierTemporaire() {
        static std::atomic<int> compteur{0};
        chemin_ = std::filesystem::temp_directory_path() /
                  ("sirvane-essai-" + std::to_string(::getpid()) + "-" + std::to_string(compteur++));
        // Clears what an earlier process with the same number may have left.
        std::filesystem::remove_all(chemin_);
        std::filesystem::create_directories(chemin_);
    }
    ~DossierTemporaire() {
        std::error_code ec;
        // The error_code form reports a failed deletion without throwing, which a destructor must
        // not do.
        std::filesystem::remove_all(chemin_, ec);
    }
    DossierTemporaire(const DossierTemporaire&) = delete;
    DossierTemporaire& operator=(const DossierTemporaire&) = delete;

    const std::filesystem::path& chemin() const { return chemin_; }
    std::filesystem::path operator/(const std::string& nom) const { return chemin_ / nom; }

    // Écrit un fichier binaire (dossiers intermédiaires compris) et rend son chemin.
    std::filesystem::path ecrire(const std::filesystem::path& relatif, std::span<const std::uint8_t> octets) const {
        const auto chemin = chemin_ / relatif;
        std::filesystem::create_directories(chemin.parent_path());
        std::ofstream f(chemin, std::ios::binary);
        f.write(reinterpret_cast<const char*>(octets.data()), static_cast<std::streamsize>(octets.size()));
        return chemin;
    }

private:
    std::filesystem::path chemin_;
};

// A file that can't be opened gives an empty string, just like an empty file.
inline std::string lire_tout(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Replaces any previous content; the parent directory must already exist, since ofstream doesn't
// create it.
inline void ecrire_tout(const std::filesystem::path& p, const std::string& contenu) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << contenu;
}

}  // namespace sirvane::essais

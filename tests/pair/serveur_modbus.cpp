// Automate simulé : boucle select bornée (10 ms) pour s'arrêter vite, une
// requête servie à la fois, toutes liaisons confondues.
#include "pair/serveur_modbus.hpp"

#include <errno.h>
#include <modbus.h>

#include "pair/prises.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace sirvane::pair {

namespace {

// Serves Modbus TCP requests on a thread of its own while the tests change its memory and planned
// faults from outside. The constructor opens the listening socket and starts boucle, which accepts
// connections, receives requests and hands them to traiter; that method picks one outcome, from a
// plain closure to a planned frame, an exception or a normal libmodbus reply. mutex_ guards the
// memory, the plans and the kept PDUs. The list of connections is local to the thread, so other
// threads request closures through flags, and changement_ signals finished work.
constexpr int taille_entete = 7;  // en-tête MBAP

std::uint16_t lire_u16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

}  // namespace

ServeurModbus::ServeurModbus(std::uint16_t port) {
    contexte_ = modbus_new_tcp("127.0.0.1", port);
    if (contexte_ == nullptr) {
        throw std::runtime_error(std::string("création du serveur Modbus impossible : ") + modbus_strerror(errno));
    }
    // 65536 entries cover every std::uint16_t address, so the accessors index without a bounds
    // check. The zeros leave out discrete inputs and input registers: modbus_reply answers
    // functions 0x02 and 0x04 with an illegal address exception.
    memoire_ = modbus_mapping_new(65536, 0, 65536, 0);
    // A destructor doesn't run when its constructor throws, so each failure branch frees by hand
    // what already exists.
    if (memoire_ == nullptr) {
        modbus_free(contexte_);
        throw std::runtime_error("mémoire de l'automate simulé impossible à créer");
    }
    ecoute_ = modbus_tcp_listen(contexte_, 8);
    if (ecoute_ < 0) {
        // The text is taken before the cleanup calls, which may change errno.
        std::string texte = modbus_strerror(errno);
        modbus_mapping_free(memoire_);
        modbus_free(contexte_);
        throw std::runtime_error("écoute sur 127.0.0.1:" + std::to_string(port) + " impossible : " + texte);
    }
    sockaddr_in adresse{};
    socklen_t taille = static_cast<socklen_t>(sizeof adresse);
    // With port 0 the system picks the number, so it has to be read back from the socket.
    if (::getsockname(ecoute_, reinterpret_cast<sockaddr*>(&adresse), &taille) != 0) {
        std::string texte = std::strerror(errno);
        fermer_prise(ecoute_);
        modbus_mapping_free(memoire_);
        modbus_free(contexte_);
        throw std::runtime_error("port d'écoute introuvable : " + texte);
    }
    port_ = ntohs(adresse.sin_port);
    // Started last, because boucle uses the context, the memory and the listening socket straight
    // away.
    fil_ = std::thread([this] { boucle(); });
}

ServeurModbus::~ServeurModbus() {
    // The join must come before the frees: boucle uses all three resources until it returns.
    arreter();
    fermer_prise(ecoute_);
    modbus_mapping_free(memoire_);
    modbus_free(contexte_);
}

void ServeurModbus::arreter() {
    arret_ = true;
    changement_.notify_all();
    // After a first join the thread is no longer joinable, so the destructor can call arreter
    // again after an explicit stop.
    if (fil_.joinable()) fil_.join();
}

void ServeurModbus::regler_mot(std::uint16_t adresse, std::uint16_t valeur) {
    std::lock_guard verrou(mutex_);
    memoire_->tab_registers[adresse] = valeur;
}

std::uint16_t ServeurModbus::mot(std::uint16_t adresse) const {
    std::lock_guard verrou(mutex_);
    return memoire_->tab_registers[adresse];
}

void ServeurModbus::regler_bit(std::uint16_t adresse, bool valeur) {
    std::lock_guard verrou(mutex_);
    memoire_->tab_bits[adresse] = valeur ? 1 : 0;
}

bool ServeurModbus::bit(std::uint16_t adresse) const {
    std::lock_guard verrou(mutex_);
    return memoire_->tab_bits[adresse] != 0;
}

void ServeurModbus::retarder_reponses(std::chrono::milliseconds delai, std::size_t nombre) {
    std::lock_guard verrou(mutex_);
    delai_ = delai;
    retards_restants_ = nombre;
}

void ServeurModbus::refuser(std::uint8_t fonction, std::uint16_t debut, std::uint16_t nombre, std::uint8_t code) {
    std::lock_guard verrou(mutex_);
    // The sum is made on 32 bits so that a range ending at the last address doesn't wrap: 65535 +
    // 1 gives an exclusive end of 65536, not 0.
    refus_.push_back(Refus{fonction, debut, std::uint32_t{debut} + nombre, code});
}

void ServeurModbus::ne_plus_refuser() {
    std::lock_guard verrou(mutex_);
    refus_.clear();
}

void ServeurModbus::imposer_reponse(ReponseImposee reponse) {
    std::lock_guard verrou(mutex_);
    imposees_.push_back(std::move(reponse));
}

void ServeurModbus::fermer_a_la_prochaine_requete() {
    std::lock_guard verrou(mutex_);
    fermer_prochaine_ = true;
}

void ServeurModbus::fermer_liaisons() {
    std::unique_lock verrou(mutex_);
    fermer_toutes_ = true;
    // boucle clears the flag once the sockets are closed. The predicate also accepts arret_, since
    // a stopped loop no longer clears anything.
    changement_.wait_for(verrou, std::chrono::seconds(1), [this] { return !fermer_toutes_ || arret_.load(); });
}

std::vector<std::vector<std::uint8_t>> ServeurModbus::pdus_recus() const {
    std::lock_guard verrou(mutex_);
    return {pdus_.begin(), pdus_.end()};
}

void ServeurModbus::garder_pdus(std::size_t nombre) {
    std::lock_guard verrou(mutex_);
    // Trimming here lets traiter drop a single PDU per request and still respect the limit.
    pdus_max_ = nombre;
    while (pdus_.size() > pdus_max_) pdus_.pop_front();
}

bool ServeurModbus::attendre_traitees(std::size_t n, std::chrono::milliseconds limite) const {
    std::unique_lock verrou(mutex_);
    // traitees_ counts from construction and is never reset, so n is a running total: after 4
    // requests, waiting for the next one means n = 5.
    return changement_.wait_for(verrou, limite, [&] { return traitees_ >= n; });
}

void ServeurModbus::patienter(std::chrono::milliseconds delai) const {
    auto fin = std::chrono::steady_clock::now() + delai;
    std::unique_lock verrou(mutex_);
    // The wait releases mutex_, so tests can still use the accessors during a delay. The fixed
    // deadline keeps other notifications from lengthening it.
    changement_.wait_until(verrou, fin, [this] { return arret_.load(); });
}

void ServeurModbus::boucle() {
    std::vector<int> liaisons;
    std::uint8_t requete[MODBUS_TCP_MAX_ADU_LENGTH];
    auto tout_fermer = [&] {
        for (int d : liaisons) fermer_prise(d);
        liaisons.clear();
        liaisons_ouvertes_ = 0;
    };
    while (!arret_) {
        {
            std::lock_guard verrou(mutex_);
            if (fermer_toutes_) {
                // Done under mutex_, so tout_fermer must not lock it itself.
                tout_fermer();
                fermer_toutes_ = false;
                changement_.notify_all();
            }
        }
        fd_set lecture;
        FD_ZERO(&lecture);
        FD_SET(ecoute_, &lecture);
        int plus_grand = ecoute_;
        for (int d : liaisons) {
            FD_SET(d, &lecture);
            plus_grand = std::max(plus_grand, d);
        }
        // Rebuilt on each pass because select may modify it under Linux.
        timeval attente{0, 10'000};
        int prets = ::select(plus_grand + 1, &lecture, nullptr, nullptr, &attente);
        // Covers both the timeout and an error, after which the set says nothing usable.
        if (prets <= 0) continue;
        if (FD_ISSET(ecoute_, &lecture)) {
            int d = ::accept(ecoute_, nullptr, nullptr);
            if (d >= 0) {
                sans_delai_nagle(d);
                liaisons.push_back(d);
                liaisons_ouvertes_ = liaisons.size();
                ++connexions_acceptees_;
            }
        }
        std::vector<int> a_fermer;
        // A connection accepted just above isn't in lecture, so its first request waits for the
        // next pass.
        for (int d : std::vector<int>(liaisons)) {
            if (!FD_ISSET(d, &lecture) || arret_) continue;
            modbus_set_socket(contexte_, d);
            int longueur = modbus_receive(contexte_, requete);
            if (longueur < 0) {
                a_fermer.push_back(d);
            } else if (longueur >= taille_entete + 1) {
                traiter(d, requete, longueur, a_fermer);
            }
        }
        for (int d : a_fermer) {
            fermer_prise(d);
            liaisons.erase(std::remove(liaisons.begin(), liaisons.end(), d), liaisons.end());
        }
        liaisons_ouvertes_ = liaisons.size();
    }
    tout_fermer();
}

void ServeurModbus::traiter(int descripteur, const std::uint8_t* requete, int longueur, std::vector<int>& a_fermer) {
    // Counted before any reply leaves, so a client holding its answer already sees its request in
    // the total.
    ++requetes_recues_;
    const std::uint8_t fonction = requete[taille_entete];
    std::uint32_t debut = 0;
    std::uint32_t nombre = 1;
    if (longueur >= taille_entete + 5) {
        debut = lire_u16(requete + taille_entete + 1);
        // For these reads the second field is a count; for 0x05 and 0x06 it is the value written,
        // so nombre stays at 1.
        if (fonction == 0x01 || fonction == 0x02 || fonction == 0x03 || fonction == 0x04) {
            nombre = lire_u16(requete + taille_entete + 3);
        }
    }

    bool fermer = false;
    std::chrono::milliseconds delai{0};
    std::optional<ReponseImposee> imposee;
    std::optional<std::uint8_t> code_refus;
    {
        std::lock_guard verrou(mutex_);
        if (pdus_max_ > 0) {
            if (pdus_.size() >= pdus_max_) pdus_.pop_front();
            pdus_.emplace_back(requete + taille_entete, requete + longueur);
        }
        // A closure comes first and uses up neither a delay nor a planned frame. A delay combines
        // with whichever reply follows, and a planned frame wins over a refusal.
        if (fermer_prochaine_) {
            fermer_prochaine_ = false;
            fermer = true;
        } else {
            if (retards_restants_ > 0) {
                --retards_restants_;
                delai = delai_;
            }
            if (!imposees_.empty()) {
                imposee = std::move(imposees_.front());
                imposees_.pop_front();
            } else {
                for (const Refus& r : refus_) {
                    // Overlap of two half-open ranges. With a refusal on [100, 105), a read of 1
                    // word at 104 matches (104 < 105 and 105 > 100), while one at 105 doesn't.
                    if (r.fonction == fonction && debut < r.fin && debut + nombre > r.debut) {
                        code_refus = r.code;
                        break;
                    }
                }
            }
        }
    }

    // Takes mutex_, which isn't recursive, so call it only once the other locks are released.
    auto fin_traitement = [this] {
        std::lock_guard verrou(mutex_);
        ++traitees_;
        changement_.notify_all();
    };
    if (fermer) {
        // boucle closes the socket after this method returns, so attendre_traitees may wake
        // slightly before the closure.
        a_fermer.push_back(descripteur);
        fin_traitement();
        return;
    }
    if (delai.count() > 0) patienter(delai);
    if (arret_) {
        fin_traitement();
        return;
    }

    if (imposee) {
        std::vector<std::uint8_t> trame = std::move(imposee->trame);
        if (imposee->recopier_transaction && trame.size() >= 2) {
            trame[0] = requete[0];
            trame[1] = requete[1];
        }
        envoyer_tout(descripteur, trame.data(), trame.size());
        if (imposee->fermer_ensuite) a_fermer.push_back(descripteur);
    } else if (code_refus) {
        // Trame d'exception faite ici : libmodbus refuse les codes hors de la norme.
        std::uint8_t trame[9] = {requete[0], requete[1], 0, 0, 0, 3, requete[6],
                                 static_cast<std::uint8_t>(fonction | 0x80), *code_refus};
        // The length field, 3, covers the unit identifier, the function and the code. A refused
        // 0x03 goes back as 0x83.
        envoyer_tout(descripteur, trame, sizeof trame);
    } else {
        // modbus_reply reads or writes memoire_, which the tests reach from their own threads.
        std::lock_guard verrou(mutex_);
        modbus_set_socket(contexte_, descripteur);
        modbus_reply(contexte_, requete, longueur, memoire_);
    }
    ++reponses_envoyees_;
    fin_traitement();
}

}  // namespace sirvane::pair

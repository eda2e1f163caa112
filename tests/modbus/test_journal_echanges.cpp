// Journal de l'inspecteur Modbus : PDU, textes des valeurs, enregistrements,
// plafond de 2000 et texte CSV.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "modbus/journal_echanges.hpp"

namespace sirvane {
namespace {

using namespace std::chrono_literals;

// 2026-03-07 13:05:09.123 UTC, vue d'un fuseau à UTC+1.
DateLocale date_essai() {
    using namespace std::chrono;
    // The instant is built in UTC as midnight plus 13h05min09.123s; the 3600s beside it is the
    // offset of the local zone. That is why the CSV test expects 14:05:09.123, one hour later than
    // the sum written here.
    const auto jour = sys_days{year{2026} / 3 / 7};
    return DateLocale{time_point_cast<system_clock::duration>(jour + 13h + 5min + 9s + 123ms), 3600s};
}

// The first character becomes element 0, hence the lowest address, so the text reads in address
// order and not as a binary number. Only '1' gives true; every other character counts as false.
std::vector<bool> bits(const std::string& chiffres) {
    std::vector<bool> b;
    for (const char c : chiffres) {
        b.push_back(c == '1');
    }
    return b;
}

// Blanks stand between bytes only, with none at the end, so n bytes give 3n - 1 characters and an
// empty list gives an empty text. The full-journal test relies on this length.
TEST(OctetsHex, DeuxChiffresMajusculesSeparesDUnBlanc) {
    EXPECT_EQ(octets_hex({}), "");
    EXPECT_EQ(octets_hex({0x00}), "00");
    EXPECT_EQ(octets_hex({0x03, 0x00, 0x0A, 0x00, 0x05}), "03 00 0A 00 05");
    EXPECT_EQ(octets_hex({0xab, 0xFF, 0x10}), "AB FF 10");
}

// The cut falls after 16 values: 16 are shown whole, and 17 is the first size that gets the
// suffix. The number in brackets counts the values left out, so 20 values give 20 - 16 = 4. Words
// and bits follow the same limit.
TEST(ResumeValeurs, SeizePremieresPuisLeReste) {
    std::vector<std::uint16_t> vingt;
    for (std::uint16_t i = 0; i < 20; ++i) {
        vingt.push_back(i);
    }
    const std::vector<std::uint16_t> seize(vingt.begin(), vingt.begin() + 16);
    const std::vector<std::uint16_t> dix_sept(vingt.begin(), vingt.begin() + 17);
    const std::string seize_texte = "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15";
    EXPECT_EQ(resume_mots({}), "");
    EXPECT_EQ(resume_mots({5, 258, 65535}), "5 258 65535");
    EXPECT_EQ(resume_mots(seize), seize_texte);
    EXPECT_EQ(resume_mots(dix_sept), seize_texte + " … (+1)");
    EXPECT_EQ(resume_mots(vingt), seize_texte + " … (+4)");
    EXPECT_EQ(resume_bits(bits("1011")), "1 0 1 1");
    EXPECT_EQ(resume_bits(bits("11111111111111110000")), "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 … (+4)");
}

TEST(Pdu, OctetsDeChaqueEchange) {
    // Addresses and quantities go high byte first: 10 becomes 00 0A, 0x1234 becomes 12 34 and 2000
    // (0x07D0) becomes 07 D0.
    EXPECT_EQ(octets_hex(pdu_requete_lecture(3, 10, 2)), "03 00 0A 00 02");
    EXPECT_EQ(octets_hex(pdu_requete_lecture(1, 0x1234, 2000)), "01 12 34 07 D0");
    // The byte after the function code counts data bytes, not words: two words give 04, and 258 is
    // 0x0102, hence 01 02. With no words the count is still written, as 00.
    EXPECT_EQ(octets_hex(pdu_reponse_mots({5, 258})), "03 04 00 05 01 02");
    EXPECT_EQ(octets_hex(pdu_reponse_mots({})), "03 00");
    // Bits fill each byte from the lowest weight up. Of the ten given, the first eight (10110000)
    // set weights 1, 4 and 8, hence 0D; the last two (11) open a second byte, 03. The count before
    // them is therefore 02.
    EXPECT_EQ(octets_hex(pdu_reponse_bits(bits("1011000011"))), "01 02 0D 03");
    EXPECT_EQ(octets_hex(pdu_reponse_bits(bits("00000001"))), "01 01 80");
    // Modbus writes a coil with a 16-bit value, FF00 for on and 0000 for off, and not with a
    // packed bit as in read replies.
    EXPECT_EQ(octets_hex(pdu_ecriture_bit(3, true)), "05 00 03 FF 00");
    EXPECT_EQ(octets_hex(pdu_ecriture_bit(3, false)), "05 00 03 00 00");
    EXPECT_EQ(octets_hex(pdu_ecriture_mot(0x0102, 0xBEEF)), "06 01 02 BE EF");
    // An exception reply carries the function code with its top bit set, then the exception code:
    // 3 + 0x80 = 83, followed by 02.
    EXPECT_EQ(octets_hex(pdu_exception(3, 2)), "83 02");
    EXPECT_EQ(octets_hex(pdu_exception(5, 4)), "85 04");
    EXPECT_EQ(empaqueter_bits({}), Octets{});
    // The ninth bit spills into a new byte whose seven other bits stay at zero.
    EXPECT_EQ(empaqueter_bits(bits("111111111")), (Octets{0xFF, 0x01}));
}

TEST(NomFonctionModbus, TableEtCodesInconnus) {
    // Four function codes get a name after their number. Other codes show the number alone, padded
    // to at least two digits (2 gives 02, 200 stays 200), and a record without a function code
    // shows a dash.
    const std::vector<std::pair<std::optional<std::uint8_t>, std::string>> cas{
        {1, "01 Read Coils"},
        {3, "03 Read Holding Registers"},
        {5, "05 Write Single Coil"},
        {6, "06 Write Single Register"},
        {15, "15"},
        {2, "02"},
        {200, "200"},
        {std::nullopt, "—"},
    };
    for (const auto& [fonction, nom] : cas) {
        EchangeModbus e;
        e.fonction = fonction;
        EXPECT_EQ(nom_fonction_modbus(e), nom);
    }
}

// GoogleTest builds a new fixture for each test, so each one starts with its own journal and with
// the clock back at date_essai().
class JournalEchangesTest : public ::testing::Test {
protected:
    PartagePtr<JournalEchanges> journal = partager<JournalEchanges>();
    // This clock moves only when a test calls avancer, which lets the tests compare recorded times
    // exactly.
    HorlogeManuelle horloge{date_essai()};

    // Returns a copy of the newest record, taken from a snapshot of the journal. At least one
    // record must have been added before, since back() on an empty container is undefined.
    EchangeModbus dernier() { return journal->copie().echanges.back(); }
};

TEST_F(JournalEchangesTest, LectureDeMots) {
    // The seventh argument is the outcome of the read and decides how the record is filled: a list
    // of words is a success, RefusModbus an exception reply and EchecModbus a failure without a
    // reply. The three calls of this test go through them in that order.
    consigner_lecture_mots(journal, "127.0.0.1:502", "%MW10..11", 10, 2, std::vector<std::uint16_t>{5, 258}, 4ms,
                           horloge);
    const EchangeModbus e = dernier();
    EXPECT_EQ(e.heure, date_essai());
    EXPECT_EQ(e.automate, "127.0.0.1:502");
    EXPECT_EQ(e.fonction, 3);
    EXPECT_EQ(e.adresses, "%MW10..11");
    EXPECT_EQ(e.valeurs, "5 258");
    EXPECT_EQ(e.requete_pdu, "03 00 0A 00 02");
    EXPECT_EQ(e.reponse_pdu, "03 04 00 05 01 02");
    EXPECT_EQ(e.duree, Duree(4ms));
    EXPECT_EQ(e.resultat, ResultatEchange::ok());
    EXPECT_EQ(e.sens, SensEchange::Lecture);

    const std::string refus = "lecture %MW100..102 refusée : adresse hors limites (code 2)";
    // The refusal carries only a text and a code, so the reply PDU is rebuilt from them: function
    // 3 gives 83 and code 2 gives 02. No value was read, so valeurs must be empty, and the text
    // goes into the result unchanged.
    consigner_lecture_mots(journal, "127.0.0.1:502", "%MW100..102", 100, 3, RefusModbus{refus, 2}, 1ms, horloge);
    EXPECT_EQ(dernier().reponse_pdu, "83 02");
    EXPECT_EQ(dernier().valeurs, "");
    EXPECT_EQ(dernier().resultat, ResultatEchange::exception(refus));

    // Without an answer the request is still recorded, while the reply and the values stay empty.
    // An empty reponse_pdu is what sets this case apart from a refusal, besides the kind of
    // result.
    consigner_lecture_mots(journal, "127.0.0.1:502", "%MW10", 10, 1, EchecModbus{"pas de réponse (lecture %MW10)"},
                           500ms, horloge);
    EXPECT_EQ(dernier().requete_pdu, "03 00 0A 00 01");
    EXPECT_EQ(dernier().reponse_pdu, "");
    EXPECT_EQ(dernier().valeurs, "");
    EXPECT_EQ(dernier().resultat, ResultatEchange::erreur("pas de réponse (lecture %MW10)"));
}

TEST_F(JournalEchangesTest, LectureDeBitsLimiteeAuNombreDemande) {
    consigner_lecture_bits(journal, "127.0.0.1:502", "%M0..9", 0, 10, bits("1011000011"), 2ms, horloge);
    EXPECT_EQ(dernier().fonction, 1);
    EXPECT_EQ(dernier().requete_pdu, "01 00 00 00 0A");
    EXPECT_EQ(dernier().reponse_pdu, "01 02 0D 03");
    EXPECT_EQ(dernier().valeurs, "1 0 1 1 0 0 0 0 1 1");

    // 3 bits demandés, un octet complet reçu : seuls les 3 premiers comptent.
    consigner_lecture_bits(journal, "127.0.0.1:502", "%M0..2", 0, 3, bits("10111111"), 2ms, horloge);
    // The reply PDU is encoded again from the bits that were kept: 1 0 1 gives 1 + 4 = 05. The set
    // bits received after the third one appear neither in the values nor in the PDU.
    EXPECT_EQ(dernier().valeurs, "1 0 1");
    EXPECT_EQ(dernier().reponse_pdu, "01 01 05");

    consigner_lecture_bits(journal, "127.0.0.1:502", "%M0..2", 0, 3, RefusModbus{"refus", 1}, 2ms, horloge);
    EXPECT_EQ(dernier().reponse_pdu, "81 01");
}

TEST_F(JournalEchangesTest, Ecritures) {
    const Octets requete = pdu_ecriture_bit(3, true);
    // The caller supplies the request PDU, the function code and the value text. An acknowledged
    // write shows the request again as its reply, which is how Modbus answers functions 05 and 06.
    consigner_ecriture(journal, "127.0.0.1:502", "%M3", 5, "1", requete, EcritureAcquittee{}, 3ms, horloge);
    EXPECT_EQ(dernier().requete_pdu, "05 00 03 FF 00");
    EXPECT_EQ(dernier().reponse_pdu, "05 00 03 FF 00");
    EXPECT_EQ(dernier().valeurs, "1");
    EXPECT_EQ(dernier().fonction, 5);
    EXPECT_EQ(dernier().sens, SensEchange::Ecriture);
    EXPECT_EQ(dernier().resultat, ResultatEchange::ok());

    const Octets mot = pdu_ecriture_mot(10, 300);
    // Unlike a refused read, a refused write keeps its value text, because it is the value that
    // was sent. The function code passed as 6 gives the 86 of the exception reply.
    consigner_ecriture(journal, "127.0.0.1:502", "%MW10", 6, "300", mot, RefusModbus{"écriture refusée", 3}, 3ms,
                       horloge);
    EXPECT_EQ(dernier().reponse_pdu, "86 03");
    EXPECT_EQ(dernier().valeurs, "300");
    EXPECT_EQ(dernier().resultat, ResultatEchange::exception("écriture refusée"));

    consigner_ecriture(journal, "127.0.0.1:502", "%MW10", 6, "300", mot, EchecModbus{"liaison perdue"}, 3ms, horloge);
    EXPECT_EQ(dernier().requete_pdu, "06 00 0A 01 2C");
    EXPECT_EQ(dernier().reponse_pdu, "");
    EXPECT_EQ(dernier().resultat, ResultatEchange::erreur("liaison perdue"));
}

TEST_F(JournalEchangesTest, PlafondDe2000PlusAncienRetire) {
    // One record more than the cap is added. The address text serves as a serial number: "0" must
    // be gone, "1" becomes the oldest and "2000" the newest.
    for (std::uint16_t i = 0; i < 2001; ++i) {
        EchangeModbus e;
        e.adresses = std::to_string(i);
        ajouter_echange(journal, std::move(e));
    }
    JournalEchanges j = journal->copie();
    ASSERT_EQ(j.echanges.size(), 2000u);
    // This counter follows the records added, not those kept, so it already exceeds the size by
    // one here.
    EXPECT_EQ(j.total_echanges, 2001u);
    EXPECT_EQ(j.echanges.front().adresses, "1");
    EXPECT_EQ(j.echanges.back().adresses, "2000");

    // Le total ne revient pas en arrière quand on vide le journal.
    journal->verrouiller()->echanges.clear();
    ajouter_echange(journal, EchangeModbus{});
    j = journal->copie();
    EXPECT_EQ(j.echanges.size(), 1u);
    EXPECT_EQ(j.total_echanges, 2002u);
}

TEST_F(JournalEchangesTest, TexteCsv) {
    // 0.012345678 s is 12.345678 ms, which the export must round to one decimal: 12.3.
    consigner_lecture_mots(journal, "127.0.0.1:502", "%MW10..11", 10, 2, std::vector<std::uint16_t>{5, 258},
                           std::chrono::duration_cast<Duree>(std::chrono::duration<double>(0.012345678)), horloge);
    // Moves the local time from 14:05:09.123 to 14:05:10.623, the time shared by the three rows
    // that follow.
    horloge.avancer(1500ms);
    consigner_lecture_mots(journal, "127.0.0.1:502", "%MW100..102", 100, 3,
                           RefusModbus{"lecture %MW100..102 refusée : adresse hors limites (code 2)", 2}, 260us,
                           horloge);
    consigner_lecture_bits(journal, "127.0.0.1:502", "%M0..7", 0, 8, EchecModbus{"pas de réponse (lecture %M0..7)"},
                           500ms, horloge);
    // A connection record has no Modbus exchange behind it. The function, addresses, PDUs and
    // duration keep their defaults, and the row must show a dash for the function and empty fields
    // for the others.
    EchangeModbus connexion;
    connexion.heure = horloge.locale();
    // The semicolon is the column separator, so this field must come out between quotes. The texts
    // below contain quotes themselves, which are doubled inside a quoted field.
    connexion.automate = "plc;1:502";
    connexion.valeurs = "connexion à \"plc\" impossible";
    connexion.resultat = ResultatEchange::erreur("connexion à \"plc\" impossible");
    connexion.sens = SensEchange::Connexion;
    ajouter_echange(journal, connexion);

    // The snapshot is held in a variable because begin() and end() must come from the same
    // container; two calls to copie() would give two unrelated ones.
    const auto copie = journal->copie().echanges;
    const std::string attendu =
        "Heure;Automate;Fonction;Adresses;Valeurs;Requête (PDU);Réponse (PDU);Durée (ms);Résultat\n"
        "2026-03-07 14:05:09.123;127.0.0.1:502;03 Read Holding Registers;%MW10..11;5 258;03 00 0A 00 02;"
        "03 04 00 05 01 02;12.3;OK\n"
        "2026-03-07 14:05:10.623;127.0.0.1:502;03 Read Holding Registers;%MW100..102;;03 00 64 00 03;83 02;0.3;"
        "Exception : lecture %MW100..102 refusée : adresse hors limites (code 2)\n"
        "2026-03-07 14:05:10.623;127.0.0.1:502;01 Read Coils;%M0..7;;01 00 00 00 08;;500.0;"
        "Erreur : pas de réponse (lecture %M0..7)\n"
        "2026-03-07 14:05:10.623;\"plc;1:502\";—;;\"connexion à \"\"plc\"\" impossible\";;;;"
        "\"Erreur : connexion à \"\"plc\"\" impossible\"\n";
    EXPECT_EQ(exporter_echanges_csv({copie.begin(), copie.end()}), attendu);
    EXPECT_EQ(exporter_echanges_csv({}),
              "Heure;Automate;Fonction;Adresses;Valeurs;Requête (PDU);Réponse (PDU);Durée (ms);Résultat\n");
}

// Journal plein, enregistrements de lecture : chaque nouveau remplace le plus
// ancien et n'en garde rien (l'ancien sert de tampon au suivant).
TEST_F(JournalEchangesTest, JournalPleinLecturesSansResteDuPrecedent) {
    // 125 words make 250 data bytes, or FA in the count byte, so each record starts out with a
    // long reply text that would reveal any leftover.
    std::vector<std::uint16_t> mots(125);
    for (std::size_t i = 0; i < mots.size(); ++i) mots[i] = static_cast<std::uint16_t>(i);
    // Three additions past the cap, so the journal is already replacing its oldest records before
    // the shorter ones below arrive. With those three, the total reaches 2003 + 3 = 2006.
    for (int i = 0; i < 2003; ++i) {
        consigner_lecture_mots(journal, "127.0.0.1:502", "%MW0..124", 0, 125, mots, 1ms, horloge);
    }
    // The automate, function, addresses and duration all differ from the preceding records, so a
    // field that was not rewritten would show up in the checks on refus.
    consigner_lecture_bits(journal, "10.0.0.1:5020", "%M0..2", 0, 3, RefusModbus{"refus", 1}, 2ms, horloge);
    consigner_lecture_mots(journal, "127.0.0.1:502", "%MW7", 7, 1, EchecModbus{"échec"}, 3ms, horloge);
    consigner_lecture_bits(journal, "127.0.0.1:502", "%M0..2", 0, 3, bits("10111111"), 4ms, horloge);

    const JournalEchanges j = journal->copie();
    ASSERT_EQ(j.echanges.size(), 2000u);
    EXPECT_EQ(j.total_echanges, 2006u);
    // Counted from the end: 4 is the last long read, 3 the refusal, 2 the failure and 1 the bits.
    const EchangeModbus& lecture = j.echanges[j.echanges.size() - 4];
    EXPECT_EQ(lecture.valeurs, "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 … (+109)");
    // 252 bytes are the function code, the count byte and 250 data bytes; at 3n - 1 characters the
    // text is 755 long. The summary above leaves out 125 - 16 = 109 values.
    EXPECT_EQ(lecture.reponse_pdu.size(), 3u * 252 - 1);
    EXPECT_EQ(lecture.reponse_pdu.substr(0, 14), "03 FA 00 00 00");

    const EchangeModbus& refus = j.echanges[j.echanges.size() - 3];
    EXPECT_EQ(refus.automate, "10.0.0.1:5020");
    EXPECT_EQ(refus.fonction, 1);
    EXPECT_EQ(refus.adresses, "%M0..2");
    EXPECT_EQ(refus.valeurs, "");
    EXPECT_EQ(refus.requete_pdu, "01 00 00 00 03");
    EXPECT_EQ(refus.reponse_pdu, "81 01");
    EXPECT_EQ(refus.duree, Duree(2ms));
    EXPECT_EQ(refus.resultat, ResultatEchange::exception("refus"));

    const EchangeModbus& echec = j.echanges[j.echanges.size() - 2];
    EXPECT_EQ(echec.valeurs, "");
    EXPECT_EQ(echec.reponse_pdu, "");
    EXPECT_EQ(echec.resultat, ResultatEchange::erreur("échec"));

    const EchangeModbus& bits_lus = j.echanges.back();
    EXPECT_EQ(bits_lus.valeurs, "1 0 1");
    EXPECT_EQ(bits_lus.reponse_pdu, "01 01 05");
    EXPECT_EQ(bits_lus.resultat, ResultatEchange::ok());
    EXPECT_EQ(bits_lus.sens, SensEchange::Lecture);
}

}  // namespace
}  // namespace sirvane

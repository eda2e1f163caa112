#include "plateforme/sha256.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sirvane {
namespace {

TEST(Sha256, VecteursFips180) {
    struct Cas {
        std::string message;
        const char* empreinte;
    };
    const std::vector<Cas> cas = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        // Le message de 448 bits : le remplissage déborde sur un second bloc.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(sha256_hex(c.message), c.empreinte) << c.message.size() << " octets";
    }
}

TEST(Sha256, OctetsNulsEtUtf8PrisTelsQuels) {
    // Un octet nul ne coupe pas le message ; l'UTF-8 est haché octet par octet.
    EXPECT_EQ(sha256_hex(std::string("a\0b", 3)), "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138");
    EXPECT_EQ(sha256_hex("Mot-Secret:élève"), "abe32c59ead91dbeb5f3cdcfaedeabe4482630b0680bc2e227566530bcb5fb22");
}

}  // namespace
}  // namespace sirvane

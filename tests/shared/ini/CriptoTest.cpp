#include "shared/ini/Cripto.h"

#include "fixtures/TestEnv.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>

using namespace tn;

namespace {
// Leaves the passphrase at its default whatever a test did.
struct FraseSalva {
    ~FraseSalva() { DefinirFrasePasse(QByteArray()); }
};
} // namespace

TEST(Cripto, ReadsWhatExistingInstallationsStored) {
    EXPECT_EQ(FrasePasse(), QByteArray::fromHex("2F05263F1B04"));
    EXPECT_EQ(Criptografar("plumtrove"), QByteArray("I4c2FD6A/xEU"));
    EXPECT_EQ(Descriptografar("I4c2FD6A/xEU"), QByteArray("plumtrove"));
}

TEST(Cripto, StoredLengthFollowsBase64Padding) {
    struct Caso {
        QByteArray texto;
        int tamanho;
        int iguais;
    };
    const Caso casos[] = {
        {"", 0, 0}, {"a", 4, 2}, {"ab", 4, 1}, {"abc", 4, 0}, {"abcd", 8, 2},
    };
    for (const auto& c : casos) {
        const QByteArray s = Criptografar(c.texto);
        EXPECT_EQ(s.size(), c.tamanho) << c.texto.constData();
        EXPECT_EQ(s.count('='), c.iguais) << c.texto.constData();
        EXPECT_EQ(Descriptografar(s), c.texto);
    }
}

TEST(Cripto, RoundTripsEveryByteAndIsDeterministic) {
    std::mt19937 gerador(12345);
    for (int n = 0; n < 300; ++n) {
        QByteArray texto(n, '\0');
        for (auto& b : texto) {
            b = static_cast<char>(gerador() & 0xFF);
        }
        const QByteArray s = Criptografar(texto);
        ASSERT_EQ(Descriptografar(s), texto) << n;
        EXPECT_EQ(Criptografar(texto), s);
        for (const char c : s) {
            ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' ||
                        c == '=');
        }
    }
    // Feedback runs through the whole text: a change in the first byte
    // changes what follows, not only that byte.
    const QByteArray a = QByteArray::fromBase64(Criptografar("xbcdefghijkl"));
    const QByteArray b = QByteArray::fromBase64(Criptografar("ybcdefghijkl"));
    EXPECT_NE(a[0], b[0]);
    EXPECT_NE(a.mid(1), b.mid(1));
}

TEST(Cripto, InvalidBase64DecodesWholeGroupsOnly) {
    struct Caso {
        QByteArray armazenado;
        QByteArray esperado;
    };
    const Caso casos[] = {
        {"", ""},
        {"abc", ""},                     // shorter than one group
        {"I4c2FD6A/xEU!!", "plumtrove"}, // a broken rest is ignored
        {"I4c2FD6A/xE", "plumtr"},       // only the whole groups
        {"I4c2", "plu"},
        {"I4==", "p"}, // "=" drops what it does not carry
        {"I4c=", "pl"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(Descriptografar(c.armazenado), c.esperado) << c.armazenado.constData();
    }
    // Characters outside the alphabet count as zero bits and never stop the
    // decoding: the length is that of the whole groups.
    for (const QByteArray& lixo :
         {QByteArray("****????####"), QByteArray("\x01\x02\xFF\x80 \t\r\n"),
          QByteArray(4000, '\xC3'), QByteArray("====")}) {
        const QByteArray r = Descriptografar(lixo);
        EXPECT_LE(r.size(), lixo.size() / 4 * 3) << lixo.toHex().constData();
    }
    EXPECT_EQ(Descriptografar("****????####").size(), 9);
    EXPECT_EQ(Descriptografar("====").size(), 1);
}

TEST(Cripto, PassphraseIsASetting) {
    FraseSalva restaurar;
    const QByteArray padrao = Criptografar("segredo");
    DefinirFrasePasse("outra frase");
    EXPECT_EQ(FrasePasse(), QByteArray("outra frase"));
    const QByteArray outra = Criptografar("segredo");
    EXPECT_NE(outra, padrao);
    EXPECT_EQ(Descriptografar(outra), QByteArray("segredo"));
    EXPECT_NE(Descriptografar(padrao), QByteArray("segredo"));
    DefinirFrasePasse(QByteArray());
    EXPECT_EQ(FrasePasse(), FrasePassePadrao());
    EXPECT_EQ(Criptografar("segredo"), padrao);
}

// Pieces compressed apart must join into one valid Deflate stream: that is
// what lets a large entry be compressed in parallel blocks.

#include "zip/PercursoDeflate.h"

#include "zip/TnCompressorBloco.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Fills n bytes that depend only on tipo and semente, so a failing case can be repeated exactly. A
// tipo matching none of the three named kinds falls through to the mixed pattern.
std::vector<uint8_t> Dados(const std::string& tipo, size_t n, uint32_t semente) {
    std::mt19937 r(semente);
    std::vector<uint8_t> d(n);
    for (size_t i = 0; i < n; ++i) {
        if (tipo == "zeros") {
            d[i] = 0;
        } else if (tipo == "aleatorio") {
            d[i] = static_cast<uint8_t>(r());
        } else if (tipo == "texto") {
            static const char* kPalavras = "fatura cliente pedido estoque valor total 2024-05-01 ";
            // The remainder keeps the index in 0 to 51, inside the 53-character literal. The
            // random 0 to 2 stops the text from being strictly periodic.
            d[i] = static_cast<uint8_t>(kPalavras[(i * 7 + r() % 3) % 52]);
        } else { // misto: runs of text and noise
            // Bytes 0 to 4095 are noise, 4096 to 12287 cycle through 13 letters, then noise
            // returns at 12288. Inputs under 4097 bytes are therefore pure noise.
            d[i] = (i / 4096) % 3 == 0 ? static_cast<uint8_t>(r())
                                       : static_cast<uint8_t>('a' + i % 13);
        }
    }
    return d;
}

// Inflates z in a single call and returns an empty vector on failure. The spare output byte lets a
// stream that yields one byte too many show up as a size mismatch.
std::vector<uint8_t> Inflar(const std::vector<uint8_t>& z, size_t esperado) {
    std::vector<uint8_t> saida(esperado + 1);
    z_stream s{};
    // Negative window bits select raw Deflate, with no zlib header or checksum.
    inflateInit2(&s, -15);
    s.next_in = const_cast<Bytef*>(z.data());
    s.avail_in = static_cast<uInt>(z.size());
    s.next_out = saida.data();
    s.avail_out = static_cast<uInt>(saida.size());
    const int r = inflate(&s, Z_FINISH);
    // Requiring all input to be consumed rejects a stream that ends early, such as when a piece
    // before the last is marked final.
    const bool ok = r == Z_STREAM_END && s.avail_in == 0;
    saida.resize(ok ? s.total_out : 0);
    inflateEnd(&s);
    return saida;
}

struct Caso {
    const char* tipo;
    std::vector<size_t> pecas;
};

class DeflateJoin : public ::testing::TestWithParam<Caso> {};

TEST_P(DeflateJoin, JoinedPiecesInflateToTheOriginal) {
    tn::zip::TnCompressorBloco c;
    std::vector<uint8_t> original, junto, z;
    uint32_t semente = 1;
    for (size_t i = 0; i < GetParam().pecas.size(); ++i) {
        const auto d = Dados(GetParam().tipo, GetParam().pecas[i], semente++);
        // The flag is true for the last piece alone: three pieces pass false, false, true. The
        // whole of z is appended below, so each call must leave only its own piece there.
        c.Compactar(d.data(), d.size(), i + 1 == GetParam().pecas.size(), z);
        original.insert(original.end(), d.begin(), d.end());
        junto.insert(junto.end(), z.begin(), z.end());
    }
    EXPECT_EQ(Inflar(junto, original.size()), original);
}

// The sizes include empty pieces first and in the middle, single bytes, and lengths that are not
// powers of two.
INSTANTIATE_TEST_SUITE_P(Kinds, DeflateJoin,
                         ::testing::Values(Caso{"zeros", {1 << 20, 1 << 20, 5}},
                                           Caso{"aleatorio", {300000, 1 << 20, 7}},
                                           Caso{"texto", {1 << 20, 1 << 20, 1 << 20}},
                                           Caso{"misto", {1 << 20, 123457, 1 << 20}},
                                           Caso{"texto", {0, 1, 0, 2, 1000}},
                                           Caso{"misto", {1, 1, 1}}),
                         [](const ::testing::TestParamInfo<Caso>& i) {
                             // The index keeps names unique where a kind repeats, as in texto2 and
                             // texto4.
                             return std::string(i.param.tipo) + std::to_string(i.index);
                         });

TEST(PercursoDeflate, RefusesInvalidStreamsWithoutCrashing) {
    tn::zip::TnCompressorBloco c;
    const auto d = Dados("misto", 200000, 9);
    std::vector<uint8_t> z;
    c.Compactar(d.data(), d.size(), true, z);
    tn::zip::TnBlocoFinalDeflate b;
    // The intact stream must be accepted first, or the refusals below would prove nothing.
    ASSERT_TRUE(tn::zip::LocalizarBlocoFinal(z.data(), z.size(), b));
    // Cut short, with bytes after the end, or random noise: always refused.
    EXPECT_FALSE(tn::zip::LocalizarBlocoFinal(z.data(), z.size() / 2, b));
    auto longo = z;
    longo.push_back(0);
    EXPECT_FALSE(tn::zip::LocalizarBlocoFinal(longo.data(), longo.size(), b));
    std::mt19937 r(3);
    for (int i = 0; i < 200; ++i) {
        std::vector<uint8_t> ruido(1 + r() % 2000);
        for (auto& x : ruido) {
            x = static_cast<uint8_t>(r());
        }
        // The result is deliberately not asserted; the fixed seed replays the same 200 buffers of
        // 1 to 2000 bytes.
        tn::zip::LocalizarBlocoFinal(ruido.data(), ruido.size(), b); // must not crash
    }
}

} // namespace

/*
 * Encrypts and decrypts bytes in place with a keystream that depends on all the plain bytes before
 * it. The constructor runs the password through Atualizar, and Cifrar and Decifrar continue from
 * the keys left by the previous call. An entry therefore needs its own object, with
 * CabecalhoCifrado called before its data and the bytes processed in order.
 */
#include "zip/TnCifraZip.h"

#include <array>
#include <random>

namespace tn::zip {

namespace {

constexpr std::array<uint32_t, 256> kTabelaCrc = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        t[i] = c;
    }
    return t;
}();

inline uint32_t PassoCrc(uint32_t crc, uint8_t b) {
    return kTabelaCrc[(crc ^ b) & 0xFF] ^ (crc >> 8);
}

// Uses only the low 16 bits of the key: 0x34567890 gives t = 0x7892, and bits 8 to 15 of 0x7892 *
// 0x7893 are 0xAB.
inline uint8_t Fluxo(uint32_t k2) {
    const uint32_t t = (k2 | 2) & 0xFFFF;
    return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
}

// The keys after one plain byte.
inline void Atualizar(uint32_t& k0, uint32_t& k1, uint32_t& k2, uint8_t claro) {
    // The order matters: k1 takes the new k0, and k2 the new k1.
    k0 = PassoCrc(k0, claro);
    k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
    k2 = PassoCrc(k2, static_cast<uint8_t>(k1 >> 24));
}

} // namespace

TnCifraZip::TnCifraZip(const std::string& senha) {
    for (const char c : senha) {
        Atualizar(FChave0, FChave1, FChave2, static_cast<uint8_t>(c));
    }
}

void TnCifraZip::Cifrar(uint8_t* dados, size_t n) {
    uint32_t k0 = FChave0, k1 = FChave1, k2 = FChave2;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t claro = dados[i];
        dados[i] = claro ^ Fluxo(k2);
        Atualizar(k0, k1, k2, claro);
    }
    FChave0 = k0;
    FChave1 = k1;
    FChave2 = k2;
}

void TnCifraZip::Decifrar(uint8_t* dados, size_t n) {
    uint32_t k0 = FChave0, k1 = FChave1, k2 = FChave2;
    for (size_t i = 0; i < n; ++i) {
        // The plain byte must be recovered first, because it is what advances the keys.
        const uint8_t claro = dados[i] ^ Fluxo(k2);
        dados[i] = claro;
        Atualizar(k0, k1, k2, claro);
    }
    FChave0 = k0;
    FChave1 = k1;
    FChave2 = k2;
}

void TnCifraZip::CabecalhoCifrado(uint8_t cabecalho[12], uint8_t byteVerificacao) {
    // The header hides the keystream start; it needs unpredictability, not
    // a cryptographic generator (the cipher itself is the weak part).
    thread_local std::mt19937_64 gerador{std::random_device{}()};
    for (int i = 0; i < 11; ++i) {
        cabecalho[i] = static_cast<uint8_t>(gerador());
    }
    cabecalho[11] = byteVerificacao;
    Cifrar(cabecalho, 12);
}

} // namespace tn::zip

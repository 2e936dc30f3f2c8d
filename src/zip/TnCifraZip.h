#pragma once
// The traditional PKWARE stream cipher (three 32-bit keys updated by every
// plain byte). Weak by today's standards, but it is what the archives must
// carry so that every reader opens them with the password.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tn::zip {

class TnCifraZip {
public:
    // Keys after the password's bytes have been fed in.
    explicit TnCifraZip(const std::string& senha);
    // Encrypts in place; the state carries on to the next call.
    void Cifrar(uint8_t* dados, size_t n);
    // Decrypts in place, the reverse of Cifrar from the same state.
    void Decifrar(uint8_t* dados, size_t n);
    // The 12-byte header that starts an encrypted entry: 11 random bytes and
    // the check byte readers compare after decrypting, already encrypted.
    void CabecalhoCifrado(uint8_t cabecalho[12], uint8_t byteVerificacao);

private:
    uint32_t FChave0 = 0x12345678u;
    uint32_t FChave1 = 0x23456789u;
    uint32_t FChave2 = 0x34567890u;
};

} // namespace tn::zip

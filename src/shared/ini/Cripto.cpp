#include "shared/ini/Cripto.h"

#include "shared/programa/TnErro.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <memory>
#include <mutex>

namespace tn {

namespace {

std::mutex gTrava;
QByteArray gFrase("\x2F\x05\x26\x3F\x1B\x04", 6);

using Bloco = std::array<unsigned char, 8>;

// An empty or wrong stored password must never come out of a broken
// cipher library as if it were the real one.
const QString kSemCifra =
    QStringLiteral("Triple DES indisponível no OpenSSL: senhas não podem ser lidas nem gravadas.");

// Triple DES on single blocks, keyed from the passphrase. The key material is
// wiped when the object goes, so no copy outlives the call.
class TnCifraBloco {
public:
    explicit TnCifraBloco(const QByteArray& frase) : FCtx(EVP_CIPHER_CTX_new()) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int tamanho = 0;
        unsigned char chave[24] = {};
        const bool ok = EVP_Digest(frase.constData(), static_cast<size_t>(frase.size()), digest,
                                   &tamanho, EVP_sha1(), nullptr) == 1 &&
                        tamanho == 20;
        // 160 bits of digest for a 192-bit key: the third key is the last four
        // digest bytes followed by four zero bytes.
        if (ok) {
            std::memcpy(chave, digest, 20);
        }
        FOk = ok && FCtx != nullptr &&
              EVP_EncryptInit_ex(FCtx, EVP_des_ede3_ecb(), nullptr, chave, nullptr) == 1 &&
              EVP_CIPHER_CTX_set_padding(FCtx, 0) == 1;
        OPENSSL_cleanse(digest, sizeof digest);
        OPENSSL_cleanse(chave, sizeof chave);
    }
    ~TnCifraBloco() { EVP_CIPHER_CTX_free(FCtx); }
    TnCifraBloco(const TnCifraBloco&) = delete;
    TnCifraBloco& operator=(const TnCifraBloco&) = delete;

    bool Ok() const { return FOk; }

    Bloco Cifrar(const Bloco& entrada) {
        Bloco saida{};
        int n = 0;
        if (EVP_EncryptUpdate(FCtx, saida.data(), &n, entrada.data(), 8) != 1 || n != 8) {
            FOk = false;
        }
        return saida;
    }

private:
    EVP_CIPHER_CTX* FCtx;
    bool FOk = false;
};

// 8-bit cipher feedback; the register starts as the cipher of a zero block.
QByteArray cfb8(const QByteArray& entrada, bool cifrando) {
    TnCifraBloco cifra(FrasePasse());
    QByteArray saida(entrada.size(), '\0');
    if (!cifra.Ok()) {
        throw TnErro(kSemCifra);
    }
    Bloco registro = cifra.Cifrar(Bloco{});
    for (qsizetype i = 0; i < entrada.size(); ++i) {
        const Bloco chave = cifra.Cifrar(registro);
        const auto in = static_cast<unsigned char>(entrada[i]);
        const auto out = static_cast<unsigned char>(in ^ chave[0]);
        saida[i] = static_cast<char>(out);
        std::memmove(registro.data(), registro.data() + 1, 7);
        registro[7] = cifrando ? out : in;
    }
    OPENSSL_cleanse(registro.data(), registro.size());
    if (!cifra.Ok()) {
        throw TnErro(kSemCifra);
    }
    return saida;
}

int ValorBase64(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return 0; // outside the alphabet: counted as zero bits, never an error
}

// Whole groups of four only; "=" in the third or fourth place drops the bytes
// that place would carry. Each group stands alone, so a "=" inside the text
// does not end it.
QByteArray DecodificarBase64(const QByteArray& texto) {
    QByteArray saida;
    saida.reserve(texto.size() / 4 * 3);
    for (qsizetype i = 0; i + 4 <= texto.size(); i += 4) {
        const int a = ValorBase64(texto[i]);
        const int b = ValorBase64(texto[i + 1]);
        const int c = ValorBase64(texto[i + 2]);
        const int d = ValorBase64(texto[i + 3]);
        saida.append(static_cast<char>((a << 2) | (b >> 4)));
        if (texto[i + 2] == '=') {
            continue;
        }
        saida.append(static_cast<char>(((b & 0x0F) << 4) | (c >> 2)));
        if (texto[i + 3] == '=') {
            continue;
        }
        saida.append(static_cast<char>(((c & 0x03) << 6) | d));
    }
    return saida;
}

} // namespace

QByteArray FrasePassePadrao() {
    return QByteArray("\x2F\x05\x26\x3F\x1B\x04", 6);
}

void DefinirFrasePasse(const QByteArray& frase) {
    std::lock_guard<std::mutex> l(gTrava);
    gFrase = frase.isEmpty() ? FrasePassePadrao() : frase;
}

QByteArray FrasePasse() {
    std::lock_guard<std::mutex> l(gTrava);
    return gFrase;
}

QByteArray Criptografar(const QByteArray& texto) {
    return cfb8(texto, true).toBase64();
}

QByteArray Descriptografar(const QByteArray& armazenado) {
    return cfb8(DecodificarBase64(armazenado), false);
}

} // namespace tn

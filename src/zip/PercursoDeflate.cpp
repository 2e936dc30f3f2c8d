/*
 * Walks raw Deflate data symbol by symbol, only to learn how many bits each part takes, then edits
 * the tail so that another stream can follow. LocalizarBlocoFinal moves one TnLeitorBits through
 * the buffer; for each block it skips stored bytes, or has PercorrerSimbolos decode with the fixed
 * tables or with those LerTabelasDinamicas has just built. A false from a helper ends the walk.
 * TornarNaoFinal writes only after the walk has succeeded, so a failed call leaves the buffer as
 * it was.
 */
#include "zip/PercursoDeflate.h"

#include <array>
#include <cstring>
#include <vector>

namespace tn::zip {

namespace {

// Indexed by length symbol minus 257. The last one, 285, has no extra bits although 284 has 5.
constexpr uint8_t kExtraComprimento[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint8_t kExtraDistancia[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kOrdemComprimentos[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                            11, 4,  12, 3, 13, 2, 14, 1, 15};

class TnLeitorBits {
public:
    TnLeitorBits(const uint8_t* d, size_t n) : FDados(d), FTotal(static_cast<uint64_t>(n) * 8) {}

    // The next k bits (k <= 32), zeros past the end; Consumir checks bounds.
    uint32_t Espiar(unsigned k) const {
        const uint64_t byte = FPos >> 3;
        const uint64_t bytes = FTotal >> 3;
        uint64_t v = 0;
        // Eight bytes still hold 32 wanted bits after a shift of up to 7. Nearer the end the bytes
        // are gathered one by one, so nothing past the buffer is read.
        if (byte + 8 <= bytes) {
            std::memcpy(&v, FDados + byte, 8); // little-endian machines only
        } else {
            for (uint64_t i = byte; i < bytes; ++i) {
                v |= static_cast<uint64_t>(FDados[i]) << (8 * (i - byte));
            }
        }
        v >>= (FPos & 7);
        return static_cast<uint32_t>(v & ((uint64_t{1} << k) - 1));
    }
    // The position advances even when this returns false and is not restored, so callers must stop
    // at the first failure.
    bool Consumir(unsigned k) {
        FPos += k;
        return FPos <= FTotal;
    }
    bool Ler(unsigned k, uint32_t& v) {
        v = Espiar(k);
        return Consumir(k);
    }
    void AlinharByte() { FPos = (FPos + 7) & ~uint64_t{7}; }
    uint64_t Posicao() const { return FPos; }
    uint64_t Total() const { return FTotal; }
    const uint8_t* Dados() const { return FDados; }

private:
    const uint8_t* FDados;
    uint64_t FTotal;
    uint64_t FPos = 0;
};

// Canonical Huffman decoding through one flat table indexed by the next
// maxBits bits: entry = symbol << 4 | code length (0 marks an unused code).
class TnTabelaHuffman {
public:
    // Lengths must be at most 15, as they index contagem. An incomplete set of codes is accepted:
    // its unassigned entries stay 0 and Decodificar refuses them.
    bool Construir(const uint8_t* comprimentos, unsigned n) {
        unsigned contagem[16] = {};
        unsigned maximo = 0;
        for (unsigned i = 0; i < n; ++i) {
            ++contagem[comprimentos[i]];
            if (comprimentos[i] > maximo) {
                maximo = comprimentos[i];
            }
        }
        contagem[0] = 0;
        if (maximo == 0) {
            FBits = 0;
            return true; // no codes: any use fails at decoding
        }
        // Code space left at each length. Lengths 1, 2, 2 leave 1 and then 0, a full set; three
        // codes of length 1 give 2 - 3 = -1.
        int sobra = 1;
        for (unsigned l = 1; l <= 15; ++l) {
            sobra = (sobra << 1) - static_cast<int>(contagem[l]);
            if (sobra < 0) {
                return false; // over-subscribed
            }
        }
        unsigned proximo[16] = {};
        unsigned codigo = 0;
        for (unsigned l = 1; l <= 15; ++l) {
            codigo = (codigo + contagem[l - 1]) << 1;
            proximo[l] = codigo;
        }
        FBits = maximo;
        FEntradas.assign(size_t{1} << maximo, 0);
        for (unsigned s = 0; s < n; ++s) {
            const unsigned l = comprimentos[s];
            if (l == 0) {
                continue;
            }
            unsigned c = proximo[l]++;
            // Deflate sends a code's top bit first while the reader takes low bits first, so the
            // index is the code mirrored. With lengths 1, 2, 2 the second symbol has code 10 and
            // lands at index 01.
            unsigned invertido = 0;
            for (unsigned b = 0; b < l; ++b) {
                invertido = (invertido << 1) | (c & 1);
                c >>= 1;
            }
            const auto entrada = static_cast<uint16_t>((s << 4) | l);
            // A short code leaves the upper index bits free, so its entry repeats every 2^l slots:
            // in a 2-bit table the 1-bit code 0 fills slots 0 and 2.
            for (size_t j = invertido; j < FEntradas.size(); j += size_t{1} << l) {
                FEntradas[j] = entrada;
            }
        }
        return true;
    }
    // Near the end Espiar pads with zeros and may match a code that is not fully there; Consumir
    // catches this by counting the code's real length.
    bool Decodificar(TnLeitorBits& leitor, unsigned& simbolo) const {
        if (FBits == 0) {
            return false;
        }
        const uint16_t e = FEntradas[leitor.Espiar(FBits)];
        if ((e & 15) == 0) {
            return false;
        }
        simbolo = e >> 4;
        return leitor.Consumir(e & 15);
    }

private:
    unsigned FBits = 0;
    std::vector<uint16_t> FEntradas;
};

bool LerTabelasDinamicas(TnLeitorBits& leitor, TnTabelaHuffman& literais,
                         TnTabelaHuffman& distancias) {
    uint32_t hlit = 0, hdist = 0, hclen = 0;
    if (!leitor.Ler(5, hlit) || !leitor.Ler(5, hdist) || !leitor.Ler(4, hclen)) {
        return false;
    }
    hlit += 257;
    hdist += 1;
    hclen += 4;
    // Keeps both sets within the 316 lengths reserved below; five bits alone would let hlit reach
    // 31 + 257 = 288.
    if (hlit > 286 || hdist > 30) {
        return false;
    }
    uint8_t cl[19] = {};
    for (uint32_t i = 0; i < hclen; ++i) {
        uint32_t v = 0;
        if (!leitor.Ler(3, v)) {
            return false;
        }
        cl[kOrdemComprimentos[i]] = static_cast<uint8_t>(v);
    }
    TnTabelaHuffman tabelaCl;
    if (!tabelaCl.Construir(cl, 19)) {
        return false;
    }
    // Literal and distance lengths form one sequence, so a repeat may run from the first set into
    // the second. They are split at hlit only when the tables are built.
    std::array<uint8_t, 286 + 30> comprimentos{};
    uint32_t i = 0;
    while (i < hlit + hdist) {
        unsigned s = 0;
        if (!tabelaCl.Decodificar(leitor, s)) {
            return false;
        }
        if (s < 16) {
            comprimentos[i++] = static_cast<uint8_t>(s);
            continue;
        }
        uint32_t repeticoes = 0;
        uint8_t valor = 0;
        if (s == 16) {
            if (i == 0 || !leitor.Ler(2, repeticoes)) {
                return false;
            }
            valor = comprimentos[i - 1];
            repeticoes += 3;
        } else if (s == 17) {
            if (!leitor.Ler(3, repeticoes)) {
                return false;
            }
            repeticoes += 3;
        } else {
            if (!leitor.Ler(7, repeticoes)) {
                return false;
            }
            repeticoes += 11;
        }
        if (i + repeticoes > hlit + hdist) {
            return false;
        }
        while (repeticoes-- > 0) {
            comprimentos[i++] = valor;
        }
    }
    if (comprimentos[256] == 0) {
        return false; // a block needs its end-of-block code
    }
    return literais.Construir(comprimentos.data(), hlit) &&
           distancias.Construir(comprimentos.data() + hlit, hdist);
}

bool PercorrerSimbolos(TnLeitorBits& leitor, const TnTabelaHuffman& literais,
                       const TnTabelaHuffman& distancias) {
    for (;;) {
        unsigned s = 0;
        if (!literais.Decodificar(leitor, s)) {
            return false;
        }
        if (s < 256) {
            continue;
        }
        if (s == 256) {
            return true;
        }
        s -= 257;
        // The fixed tables also assign codes to length symbols 286 and 287 and to distances 30 and
        // 31. These range checks keep them from indexing past the extra-bit arrays.
        if (s >= 29 || !leitor.Consumir(kExtraComprimento[s])) {
            return false;
        }
        unsigned d = 0;
        if (!distancias.Decodificar(leitor, d) || d >= 30 || !leitor.Consumir(kExtraDistancia[d])) {
            return false;
        }
    }
}

// The tables are built once, on the first call, even if several threads arrive together. Both
// length sets fill the code space exactly, so Construir cannot refuse them.
const TnTabelaHuffman& TabelaFixa(bool distancias) {
    static const auto tabelas = [] {
        std::array<uint8_t, 288> l{};
        for (unsigned i = 0; i < 288; ++i) {
            l[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
        }
        std::array<uint8_t, 32> d{};
        d.fill(5);
        std::array<TnTabelaHuffman, 2> t;
        t[0].Construir(l.data(), 288);
        t[1].Construir(d.data(), 32);
        return t;
    }();
    return tabelas[distancias ? 1 : 0];
}

} // namespace

bool LocalizarBlocoFinal(const uint8_t* dados, size_t n, TnBlocoFinalDeflate& bloco) {
    TnLeitorBits leitor(dados, n);
    TnTabelaHuffman literais, distancias;
    for (;;) {
        const uint64_t inicio = leitor.Posicao();
        uint32_t final = 0, tipo = 0;
        if (!leitor.Ler(1, final) || !leitor.Ler(2, tipo)) {
            return false;
        }
        if (tipo == 0) {
            // The lengths of a stored block start on a byte boundary, and nlen must be the
            // complement of len: 5 goes with 0xFFFA.
            leitor.AlinharByte();
            uint32_t len = 0, nlen = 0;
            if (!leitor.Ler(16, len) || !leitor.Ler(16, nlen) || (len ^ 0xFFFFu) != nlen ||
                !leitor.Consumir(len * 8)) {
                return false;
            }
        } else if (tipo == 1) {
            if (!PercorrerSimbolos(leitor, TabelaFixa(false), TabelaFixa(true))) {
                return false;
            }
        } else if (tipo == 2) {
            if (!LerTabelasDinamicas(leitor, literais, distancias) ||
                !PercorrerSimbolos(leitor, literais, distancias)) {
                return false;
            }
        } else {
            return false;
        }
        if (final) {
            bloco.inicioBits = inicio;
            bloco.fimBits = leitor.Posicao();
            // The stream must end in its last byte: anything after it would
            // mean the walk and the compressor disagree.
            return (bloco.fimBits + 7) / 8 == n;
        }
    }
}

size_t TornarNaoFinal(uint8_t* dados, size_t n) {
    TnBlocoFinalDeflate bloco;
    if (!LocalizarBlocoFinal(dados, n, bloco)) {
        return 0;
    }
    // The final flag is the header's first bit and may fall anywhere in a byte: inicioBits 21
    // clears bit 5 of byte 2.
    dados[bloco.inicioBits / 8] &= static_cast<uint8_t>(~(1u << (bloco.inicioBits % 8)));
    // Clear the padding after the end-of-block code; the 3 header bits of the
    // empty stored block (not final, type 0) are zeros written there.
    const uint64_t fim = bloco.fimBits;
    if (fim % 8) {
        dados[fim / 8] &= static_cast<uint8_t>((1u << (fim % 8)) - 1);
    }
    // Adds the 3 header bits and rounds up to bytes. For n = 10, fim 77 still fits in 10 bytes,
    // while fim 78 needs an 11th, which lies past the old data and must be zeroed.
    size_t tamanho = static_cast<size_t>((fim + 3 + 7) / 8);
    if (tamanho > n) {
        dados[n] = 0;
    }
    // Length 0 and its complement. With the possible extra header byte this makes the 5 bytes the
    // caller has to leave free.
    dados[tamanho++] = 0x00;
    dados[tamanho++] = 0x00;
    dados[tamanho++] = 0xFF;
    dados[tamanho++] = 0xFF;
    return tamanho;
}

} // namespace tn::zip

/*
 * Decodes bytes as UTF-8, falling back to Windows-1252 one byte at a time. Sequencia judges the
 * bytes at a position and DecodificarEm walks the buffer by its answer. The class keeps an
 * unfinished tail in FPendente and puts it before the next bytes, so Finalizar has to follow the
 * last block; DecodificarSaida sees the whole buffer and needs no such state.
 */
#include "shared/processo/TnDecodificadorSaida.h"

namespace tn {

namespace {

// Length of the UTF-8 sequence starting at p (1..4), 0 when the bytes there
// can never form one, -1 when they may but the buffer ends too early.
int Sequencia(const unsigned char* p, qsizetype resta) {
    const unsigned char c = p[0];
    int n;
    char32_t minimo;
    if (c < 0x80) {
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        n = 2;
        minimo = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        minimo = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        minimo = 0x10000;
    } else {
        return 0;
    }
    // The mask keeps the payload bits of the first byte. For C3 A9, n is 2: C3 & 1F gives 3, and
    // (3 << 6) | 29 gives E9, the letter é.
    char32_t cp = c & (0x7F >> n);
    for (int i = 1; i < n; ++i) {
        if (i >= resta) {
            return -1;
        }
        if ((p[i] & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Refuses overlong forms (C0 80 would give 0, below the minimum 0x80), values past the Unicode
    // range and surrogates.
    if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return n;
}

void AnexarCodigo(QString& texto, char32_t cp) {
    if (cp >= 0x10000) {
        texto += QChar(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
        texto += QChar(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
        texto += QChar(char16_t(cp));
    }
}

// Decodes bytes; with final false, an incomplete sequence at the end is
// left for the next call and its length returned.
qsizetype DecodificarEm(const QByteArray& bytes, QString& texto, bool final) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    texto.reserve(texto.size() + n);
    qsizetype i = 0;
    while (i < n) {
        const int len = Sequencia(p + i, n - i);
        if (len == -1 && !final) {
            return n - i;
        }
        // Only one byte is consumed, so a valid sequence right after a stray byte is still found.
        // With final set, a cut sequence ends up here too.
        if (len <= 0) {
            texto += QChar(CaractereWindows1252(p[i]));
            ++i;
            continue;
        }
        if (len == 1) {
            texto += QChar(char16_t(p[i]));
        } else {
            char32_t cp = p[i] & (0x7F >> len);
            for (int k = 1; k < len; ++k) {
                cp = (cp << 6) | (p[i + k] & 0x3F);
            }
            AnexarCodigo(texto, cp);
        }
        i += len;
    }
    return 0;
}

} // namespace

QString TnDecodificadorSaida::Decodificar(const QByteArray& bytes) {
    QByteArray dados = FPendente.isEmpty() ? bytes : FPendente + bytes;
    QString texto;
    const qsizetype resto = DecodificarEm(dados, texto, false);
    // When E2 82 AC is cut after 82, resto is 2 and E2 82 waits here for AC.
    FPendente = resto > 0 ? dados.right(resto) : QByteArray();
    return texto;
}

QString TnDecodificadorSaida::Finalizar() {
    QString texto;
    DecodificarEm(FPendente, texto, true);
    FPendente.clear();
    return texto;
}

QString DecodificarSaida(const QByteArray& bytes) {
    QString texto;
    DecodificarEm(bytes, texto, true);
    return texto;
}

} // namespace tn

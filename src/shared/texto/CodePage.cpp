/*
 * Converts between bytes and text for UTF-8 and Windows-1252. DeAnsi chooses the encoding: bytes
 * that form valid UTF-8 throughout are read as such, and otherwise the whole text is read as
 * Windows-1252, where each byte has a character. Both directions of the code page share the table
 * kAlto, indexed by byte and searched by character.
 */
#include "shared/texto/CodePage.h"

namespace tn {

namespace {

// Bytes 80..9F of Windows-1252; the rest of the code page is Latin-1.
constexpr char16_t kAlto[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The byte for a UTF-16 unit, or -1 when the code page has none.
int Byte1252(char16_t c) {
    // Here unit and byte are equal. Units 80 to 9F go through the table: 0081 is found there,
    // while 0080 is not, because byte 80 is the euro sign.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return c;
    }
    for (int i = 0; i < 32; ++i) {
        if (kAlto[i] == c) {
            return 0x80 + i;
        }
    }
    return -1;
}

} // namespace

bool EhUtf8Valido(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        unsigned char min2 = 0x80, max2 = 0xBF; // limits of the second byte
        // C0 and C1 could only start overlong forms, so two-byte sequences begin at C2.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0) {
                min2 = 0xA0; // overlong
            } else if (c == 0xED) {
                max2 = 0x9F; // surrogates
            }
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0) {
                min2 = 0x90; // overlong
            } else if (c == 0xF4) {
                max2 = 0x8F; // above U+10FFFF
            }
        } else {
            return false;
        }
        // The sequence needs extra + 1 bytes: E2 82 at the end leaves 2 with extra 2 and is
        // refused, which also keeps the reads below in bounds.
        if (n - i <= extra) {
            return false;
        }
        if (p[i + 1] < min2 || p[i + 1] > max2) {
            return false;
        }
        for (int k = 2; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) {
                return false;
            }
        }
        i += extra + 1;
    }
    return true;
}

char16_t CaractereWindows1252(unsigned char byte) {
    return (byte >= 0x80 && byte <= 0x9F) ? kAlto[byte - 0x80] : char16_t(byte);
}

QString DeWindows1252(const QByteArray& bytes) {
    QString texto(bytes.size(), Qt::Uninitialized);
    // The text starts uninitialised; the loop fills it completely, one unit for each byte.
    char16_t* d = reinterpret_cast<char16_t*>(texto.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        d[i] = CaractereWindows1252(static_cast<unsigned char>(bytes[i]));
    }
    return texto;
}

QByteArray ParaWindows1252(const QString& texto) {
    QByteArray bytes;
    bytes.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t c = texto[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < texto.size() &&
            QChar::isLowSurrogate(texto[i + 1].unicode())) {
            ++i; // one character outside the code page, one '?'
            bytes.append('?');
            continue;
        }
        const int b = Byte1252(c);
        // A surrogate without its partner also ends up here as '?'.
        bytes.append(b < 0 ? '?' : static_cast<char>(b));
    }
    return bytes;
}

bool CabeEmWindows1252(const QString& texto) {
    for (const QChar c : texto) {
        // Surrogates are not in the table, so a character above U+FFFF makes the answer false.
        if (Byte1252(c.unicode()) < 0) {
            return false;
        }
    }
    return true;
}

QString DeAnsi(const QByteArray& bytes) {
    // C3 A9 is valid UTF-8 and reads as "é"; a lone E9 is not, and reads as "é" through
    // Windows-1252.
    return EhUtf8Valido(bytes) ? QString::fromUtf8(bytes) : DeWindows1252(bytes);
}

QByteArray ParaAnsi(const QString& texto) {
    // Writes UTF-8 whatever the name suggests, so no character is replaced for lying outside
    // Windows-1252.
    return texto.toUtf8();
}

} // namespace tn

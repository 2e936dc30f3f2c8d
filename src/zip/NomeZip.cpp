/*
 * Prepares an entry's name and time for the fields of a zip archive. NomeGuardado reduces a path
 * to a relative one with forward slashes, NomeUtf8 makes sure that a name with non-ASCII bytes is
 * UTF-8 and reports whether it has any, and DataHoraDos packs a time into the two 16-bit DOS
 * words. The functions share no state and can be called independently.
 */
#include "zip/NomeZip.h"

#include "zip/SistemaZip.h"

namespace tn::zip {

// Splits at both kinds of slash and joins the parts with "/", dropping empty, "." and ".." parts.
// A ".." is removed, not resolved: "/a/../b\c" becomes "a/b/c". A path made only of such parts
// gives an empty name.
std::string NomeGuardado(const std::string& caminho) {
    std::string nome;
    size_t i = 0;
    while (i <= caminho.size()) {
        size_t fim = i;
        while (fim < caminho.size() && caminho[fim] != '/' && caminho[fim] != '\\') {
            ++fim;
        }
        const std::string parte = caminho.substr(i, fim - i);
        if (!parte.empty() && parte != "." && parte != "..") {
            if (!nome.empty()) {
                nome += '/';
            }
            nome += parte;
        }
        i = fim + 1;
    }
    return nome;
}

namespace {

// Strict check: truncated sequences, stray continuation bytes, overlong forms, surrogates and
// values above 0x10FFFF all fail.
bool Utf8Valido(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (size_t k = 1; k <= n; ++k) {
            if (i + k >= s.size()) {
                return false;
            }
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (d & 0x3F);
        }
        // The smallest value that needs this many bytes. The pair C0 AF decodes to 0x2F, below
        // 0x80, and is refused as overlong.
        const uint32_t minimo = n == 1 ? 0x80 : n == 2 ? 0x800 : 0x10000;
        if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += n + 1;
    }
    return true;
}

// Writes at most three bytes, so cp must not exceed 0xFFFF. The caller passes single bytes or
// 16-bit table entries, which fit.
void AdicionarUtf8(std::string& s, uint32_t cp) {
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Windows-1252 0x80..0x9F; the rest of the upper half is Latin-1.
constexpr uint16_t kCp1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

// The flag is true whenever the name has a byte from 0x80 up, whether it was already UTF-8 or is
// converted here. A pure ASCII name is returned as it is, with the flag false.
std::string NomeUtf8(const std::string& nome, bool& utf8) {
    utf8 = false;
    for (const char c : nome) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            utf8 = true;
            break;
        }
    }
    if (!utf8 || Utf8Valido(nome)) {
        return nome;
    }
    std::string s;
    s.reserve(nome.size() * 2);
    for (const char c : nome) {
        const auto b = static_cast<unsigned char>(c);
        // Reached only when the name is not valid UTF-8, so each byte counts as one character: E7
        // becomes C3 A7.
        AdicionarUtf8(s, b >= 0x80 && b < 0xA0 ? kCp1252[b - 0x80] : b);
    }
    return s;
}

void DataHoraDos(int64_t segundos, uint16_t& hora, uint16_t& data) {
    int ano = 0, mes = 0, dia = 0, h = 0, m = 0, s = 0;
    sistema::HoraLocal(segundos, ano, mes, dia, h, m, s);
    // The year has seven bits counted from 1980, so it ends at 2107. Times outside that range move
    // to its nearest end instead of spilling into other bits.
    if (ano < 1980) {
        ano = 1980, mes = 1, dia = 1, h = 0, m = 0, s = 0;
    } else if (ano > 2107) {
        ano = 2107, mes = 12, dia = 31, h = 23, m = 59, s = 58;
    }
    // Seconds are stored halved, so an odd second is lost. For 15 March 2024, 12:10:31, the time
    // word is 0x614F and the date word 0x586F.
    hora = static_cast<uint16_t>((h << 11) | (m << 5) | (s / 2));
    data = static_cast<uint16_t>(((ano - 1980) << 9) | (mes << 5) | dia);
}

} // namespace tn::zip

/*
 * Turns entries and archive totals into the byte strings of ZIP records. Fields are appended in
 * file order through P16, P32 and P64, low byte first, so moving a line changes the format. The
 * local header goes before an entry's data and the descriptor after it; the central header needs
 * the final sizes and CRC, and the end records need the totals of the whole directory. No state is
 * kept between calls, so flags and zip64Local must not change between an entry's records, which
 * take their layout from them.
 */
#include "zip/RegistrosZip.h"

namespace tn::zip::registros {

namespace {

constexpr uint32_t k32 = 0xFFFFFFFFu;
constexpr uint16_t kVersaoFeitaPor = (3u << 8) | 45u; // Unix, APPNOTE 4.5

void P16(std::string& s, uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void P32(std::string& s, uint32_t v) {
    P16(s, v & 0xFFFF);
    P16(s, v >> 16);
}
void P64(std::string& s, uint64_t v) {
    P32(s, static_cast<uint32_t>(v));
    P32(s, static_cast<uint32_t>(v >> 32));
}

// The time field is a signed 32-bit number, which runs out in January 2038. Times outside it get
// no extra field, leaving just the MS-DOS ones.
bool TempoUnixCabe(int64_t t) {
    return t >= INT32_MIN && t <= INT32_MAX;
}

// "UT" extra field with the modification time, exact and in UTC, which the
// MS-DOS fields (local time, two-second steps) cannot carry.
void ExtraTempo(std::string& s, const TnEntradaZip& e) {
    if (!TempoUnixCabe(e.modificado)) {
        return;
    }
    P16(s, 0x5455);
    // Five bytes follow: a flag byte whose bit 0 announces the modification time, and the 4-byte
    // time.
    P16(s, 5);
    s.push_back(1);
    P32(s, static_cast<uint32_t>(static_cast<int32_t>(e.modificado)));
}

uint16_t VersaoNecessaria(const TnEntradaZip& e, bool zip64) {
    if (zip64) {
        return 45;
    }
    return (e.metodo == 8 || (e.flags & kFlagCifrado)) ? 20 : 10;
}

} // namespace

std::string CabecalhoLocal(const TnEntradaZip& e) {
    std::string extra;
    if (e.zip64Local) {
        P16(extra, 0x0001);
        P16(extra, 16);
        // The original size comes first here, the reverse of the fixed fields below.
        P64(extra, (e.flags & kFlagDescritor) ? 0 : e.original);
        P64(extra, (e.flags & kFlagDescritor) ? 0 : e.compactado);
    }
    ExtraTempo(extra, e);
    std::string s;
    s.reserve(30 + e.nome.size() + extra.size());
    P32(s, 0x04034b50u);
    P16(s, VersaoNecessaria(e, e.zip64Local));
    P16(s, e.flags);
    P16(s, e.metodo);
    P16(s, e.horaDos);
    P16(s, e.dataDos);
    const bool depois = (e.flags & kFlagDescritor) != 0;
    P32(s, depois ? 0 : e.crc);
    // All ones in both fields sends the reader to the Zip64 extra field. Otherwise sizes are cut
    // to 32 bits, so zip64Local has to be set beforehand for an entry that may reach 4 GiB.
    if (e.zip64Local) {
        P32(s, k32);
        P32(s, k32);
    } else {
        P32(s, depois ? 0 : static_cast<uint32_t>(e.compactado));
        P32(s, depois ? 0 : static_cast<uint32_t>(e.original));
    }
    P16(s, static_cast<uint32_t>(e.nome.size()));
    P16(s, static_cast<uint32_t>(extra.size()));
    s += e.nome;
    s += extra;
    return s;
}

std::string TnDescritor(const TnEntradaZip& e) {
    std::string s;
    P32(s, kAssinaturaDivisao);
    P32(s, e.crc);
    // Nothing in the descriptor says whether its sizes take 4 or 8 bytes, so the choice must match
    // the local header.
    if (e.zip64Local) {
        P64(s, e.compactado);
        P64(s, e.original);
    } else {
        P32(s, static_cast<uint32_t>(e.compactado));
        P32(s, static_cast<uint32_t>(e.original));
    }
    return s;
}

std::string CabecalhoCentral(const TnEntradaZip& e, uint64_t posicao) {
    // An entry announced as Zip64 in its local header keeps both sizes in
    // Zip64 form here too, so the two headers agree.
    const bool originalGrande = e.zip64Local || e.original >= k32;
    const bool compactadoGrande = e.zip64Local || e.compactado >= k32;
    const bool posicaoGrande = posicao >= k32;
    const bool discoGrande = e.disco >= 0xFFFF;
    std::string z64;
    // Holds only the values whose fixed field carries the marker, in this order, as readers match
    // them by position. A small entry without zip64Local at offset 5 GiB stores just its 8-byte
    // offset, and its needed version becomes 45.
    if (originalGrande) {
        P64(z64, e.original);
    }
    if (compactadoGrande) {
        P64(z64, e.compactado);
    }
    if (posicaoGrande) {
        P64(z64, posicao);
    }
    if (discoGrande) {
        P32(z64, e.disco);
    }
    std::string extra;
    if (!z64.empty()) {
        P16(extra, 0x0001);
        P16(extra, static_cast<uint32_t>(z64.size()));
        extra += z64;
    }
    ExtraTempo(extra, e);

    std::string s;
    s.reserve(46 + e.nome.size() + extra.size());
    P32(s, 0x02014b50u);
    P16(s, kVersaoFeitaPor);
    P16(s, VersaoNecessaria(e, !z64.empty()));
    P16(s, e.flags);
    P16(s, e.metodo);
    P16(s, e.horaDos);
    P16(s, e.dataDos);
    P32(s, e.crc);
    P32(s, compactadoGrande ? k32 : static_cast<uint32_t>(e.compactado));
    P32(s, originalGrande ? k32 : static_cast<uint32_t>(e.original));
    P16(s, static_cast<uint32_t>(e.nome.size()));
    P16(s, static_cast<uint32_t>(extra.size()));
    P16(s, 0);                              // comment
    P16(s, discoGrande ? 0xFFFF : e.disco); // disk number start
    P16(s, 0);                              // internal attributes
    P32(s, (e.modo & 0xFFFFu) << 16);       // Unix mode in the high half
    P32(s, posicaoGrande ? k32 : static_cast<uint32_t>(posicao));
    s += e.nome;
    s += extra;
    return s;
}

std::string RegistrosFim(const TnFimDiretorio& f) {
    const bool zip64 = f.discoAtual >= 0xFFFF || f.discoInicioCentral >= 0xFFFF ||
                       f.entradasNoDisco >= 0xFFFF || f.entradas >= 0xFFFF ||
                       f.tamanhoCentral >= k32 || f.posicaoCentral >= k32;
    std::string s;
    if (zip64) {
        P32(s, 0x06064b50u);
        // Length of the rest of this record, without the signature and this field: 2 + 2 + 4 + 4 +
        // 4 * 8 = 44.
        P64(s, 44);
        P16(s, kVersaoFeitaPor);
        P16(s, 45);
        P32(s, f.discoAtual);
        P32(s, f.discoInicioCentral);
        P64(s, f.entradasNoDisco);
        P64(s, f.entradas);
        P64(s, f.tamanhoCentral);
        P64(s, f.posicaoCentral);
        P32(s, 0x07064b50u);
        P32(s, f.discoAtual);
        P64(s, f.posicaoFim);
        // Number of segments; discoAtual counts from 0, so 2 here means 3.
        P32(s, f.discoAtual + 1);
    }
    // Each field saturates on its own: 70000 entries are written as 0xFFFF while a small directory
    // size stays exact.
    auto c16 = [](uint64_t v) { return v >= 0xFFFF ? 0xFFFFu : static_cast<uint32_t>(v); };
    auto c32 = [](uint64_t v) { return v >= k32 ? k32 : static_cast<uint32_t>(v); };
    P32(s, 0x06054b50u);
    P16(s, c16(f.discoAtual));
    P16(s, c16(f.discoInicioCentral));
    P16(s, c16(f.entradasNoDisco));
    P16(s, c16(f.entradas));
    P32(s, c32(f.tamanhoCentral));
    P32(s, c32(f.posicaoCentral));
    P16(s, 0);
    return s;
}

} // namespace tn::zip::registros

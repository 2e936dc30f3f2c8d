#pragma once
// The records a reader needs to find every entry of a ZIP set: the end
// records (Zip64 where they say so) and the central directory.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace tn::tornivo {

class TnSegmentosZip;

inline uint16_t LerU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t LerU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t LerU64(const uint8_t* p) {
    return static_cast<uint64_t>(LerU32(p)) | (static_cast<uint64_t>(LerU32(p + 4)) << 32);
}

// One entry as the central directory tells it.
struct TnEntradaCentral {
    QByteArray Nome;
    uint16_t Flags = 0;
    uint16_t Metodo = 0;
    uint32_t Crc = 0;
    uint64_t Comprimido = 0; // encryption header included
    uint64_t Tamanho = 0;
    uint32_t Disco = 0;
    uint64_t Posicao = 0; // of the local header, within its segment
};

struct TnFimCentral {
    uint32_t Disco = 0; // the last segment's number: segments before it are .z01 ...
    uint32_t DiscoCentral = 0;
    uint64_t Entradas = 0;
    uint64_t TamanhoCentral = 0;
    uint64_t PosicaoCentral = 0;
};

// Throws TnFalhaLeitura when the archive has no readable end records.
TnFimCentral LerFim(const QString& arquivo);
// The set's files in order for an archive whose last segment is number
// ultimoDisco: name.z01 ... then the archive itself.
QStringList SegmentosDe(const QString& arquivo, uint32_t ultimoDisco);
// Every entry; throws TnFalhaLeitura when fewer are readable than the end
// records count.
std::vector<TnEntradaCentral> LerCentral(const TnSegmentosZip& seg, const TnFimCentral& fim);

} // namespace tn::tornivo

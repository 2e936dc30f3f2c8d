#pragma once
// The byte layout of ZIP records (PKWARE APPNOTE): local headers, data
// descriptors, central directory headers and the end records, Zip64 where a
// field would not fit.

#include "zip/TnEntradaZip.h"

#include <cstdint>
#include <string>

namespace tn::zip::registros {

constexpr uint32_t kAssinaturaDivisao = 0x08074b50u; // spanning marker = descriptor signature
constexpr uint16_t kFlagCifrado = 1u << 0;
constexpr uint16_t kFlagDescritor = 1u << 3;
constexpr uint16_t kFlagUtf8 = 1u << 11;

// Local header. With the descriptor flag the CRC and sizes come after the
// data; zip64Local then announces 8-byte sizes there.
std::string CabecalhoLocal(const TnEntradaZip& e);
std::string TnDescritor(const TnEntradaZip& e);
// Central directory header; posicao is the final offset within its segment.
std::string CabecalhoCentral(const TnEntradaZip& e, uint64_t posicao);

struct TnFimDiretorio {
    uint32_t discoAtual = 0; // the last segment
    uint32_t discoInicioCentral = 0;
    uint64_t entradasNoDisco = 0; // central records on the last segment
    uint64_t entradas = 0;
    uint64_t tamanhoCentral = 0;
    uint64_t posicaoCentral = 0; // within discoInicioCentral
    uint64_t posicaoFim = 0;     // where these records start, within discoAtual
};
// The end records: Zip64 end record and locator when needed, then the end of
// central directory record. Written together so they share one segment.
std::string RegistrosFim(const TnFimDiretorio& f);

} // namespace tn::zip::registros

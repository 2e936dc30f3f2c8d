#pragma once
// What the writer keeps of one entry: what the caller gave, and after
// writing, what the central directory must say about it.

#include "zip/TnFonteZip.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tn::zip {

struct TnEntradaZip {
    std::string nome;  // stored name, UTF-8, "/" separators
    bool utf8 = false; // not plain ASCII: language-encoding flag
    std::shared_ptr<TnFonteZip> fonte;
    uint64_t tamanho = 0;    // declared size
    int64_t modificado = 0;  // seconds since 1970, UTC
    uint32_t modo = 0100644; // Unix type and permission bits
    uint16_t horaDos = 0;
    uint16_t dataDos = 0;

    // Filled while writing.
    uint16_t flags = 0;
    uint16_t metodo = 0; // 0 stored, 8 deflate
    uint32_t crc = 0;
    uint64_t compactado = 0; // bytes of data, encryption header included
    uint64_t original = 0;
    uint32_t disco = 0;
    uint64_t posicao = 0; // of the local header, within its segment's content
    bool zip64Local = false;
};

} // namespace tn::zip

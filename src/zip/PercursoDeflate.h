#pragma once
// Walks the blocks of a raw Deflate stream without producing its output, to
// find where the final block starts. The block compressor uses it to turn a
// whole stream into a non-final piece that another piece can follow (the
// compressor it uses only writes complete streams).

#include <cstddef>
#include <cstdint>

namespace tn::zip {

struct TnBlocoFinalDeflate {
    uint64_t inicioBits = 0; // bit position of the final block's header
    uint64_t fimBits = 0;    // bit position just after its end-of-block code
};

// False when the bytes are not one complete, valid Deflate stream that ends
// in its last byte; the caller then falls back to a safe path.
bool LocalizarBlocoFinal(const uint8_t* dados, size_t n, TnBlocoFinalDeflate& bloco);

// Rewrites a complete stream of n bytes in place so that it is not final and
// ends on a byte boundary (an empty stored block, as a sync flush makes).
// The buffer must have room for 5 more bytes. Returns the new length, or 0
// when the stream could not be walked.
size_t TornarNaoFinal(uint8_t* dados, size_t n);

} // namespace tn::zip

/*
 * Compresses one buffer per call with libdeflate and falls back to zlib when that yields nothing
 * usable. Compactar sizes the output by Limite, compresses, and for a piece that is not final has
 * TornarNaoFinal rewrite the ending. Both paths give raw Deflate at the same level number, and the
 * vector is cut to the real length at the end.
 */
#include "zip/TnCompressorBloco.h"

#include "zip/PercursoDeflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <new>
#include <stdexcept>

namespace tn::zip {

namespace {
constexpr int kNivelNormal = 6;
}

TnCompressorBloco::TnCompressorBloco() : FCompressor(libdeflate_alloc_compressor(kNivelNormal)) {
    if (!FCompressor) {
        throw std::bad_alloc();
    }
}

TnCompressorBloco::~TnCompressorBloco() {
    libdeflate_free_compressor(FCompressor);
}

size_t TnCompressorBloco::Limite(size_t n) const {
    // Room for the non-final tail and for zlib's worst case in the fallback.
    const size_t libdeflate = libdeflate_deflate_compress_bound(FCompressor, n);
    // For 1,000,000 bytes this is 1,000,000 + 1000 + 244 + 61 + 0 + 64 = 1,001,369. The 16 added
    // below cover the 5 bytes TornarNaoFinal may append.
    const size_t zlib = n + n / 1000 + (n >> 12) + (n >> 14) + (n >> 25) + 64;
    return (libdeflate > zlib ? libdeflate : zlib) + 16;
}

void TnCompressorBloco::Compactar(const uint8_t* dados, size_t n, bool final,
                                  std::vector<uint8_t>& saida) {
    saida.resize(Limite(n));
    size_t tamanho = libdeflate_deflate_compress(FCompressor, dados, n, saida.data(), saida.size());
    if (tamanho == 0) {
        CompactarZlib(dados, n, final, saida);
        return;
    }
    if (!final) {
        tamanho = TornarNaoFinal(saida.data(), tamanho);
        if (tamanho == 0) {
            // The walk should never disagree with the compressor; if it does,
            // the slower path still gives a correct piece.
            CompactarZlib(dados, n, final, saida);
            return;
        }
    }
    saida.resize(tamanho);
}

void TnCompressorBloco::CompactarZlib(const uint8_t* dados, size_t n, bool final,
                                      std::vector<uint8_t>& saida) {
    z_stream z{};
    // Negative window bits select raw Deflate, without zlib's header and checksum.
    if (deflateInit2(&z, kNivelNormal, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::bad_alloc();
    }
    saida.resize(Limite(n));
    z.next_in = const_cast<Bytef*>(dados);
    z.avail_in = static_cast<uInt>(n);
    z.next_out = saida.data();
    z.avail_out = static_cast<uInt>(saida.size());
    // One call must take all the input, so n has to fit in uInt. Z_SYNC_FLUSH ends with the same
    // empty stored block that TornarNaoFinal writes.
    const int r = deflate(&z, final ? Z_FINISH : Z_SYNC_FLUSH);
    const bool ok = final ? r == Z_STREAM_END : (r == Z_OK && z.avail_in == 0);
    const size_t tamanho = z.total_out;
    deflateEnd(&z);
    if (!ok) {
        throw std::runtime_error("deflate failed");
    }
    saida.resize(tamanho);
}

} // namespace tn::zip

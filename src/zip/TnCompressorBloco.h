#pragma once
// One worker's Deflate compressor at the normal level. Whole entries and the
// pieces of a large entry are compressed independently, so pieces can run in
// parallel; a piece that is not the last is made non-final and byte-aligned
// so the next piece's stream simply follows it.

#include <cstddef>
#include <cstdint>
#include <vector>

struct libdeflate_compressor;

namespace tn::zip {

class TnCompressorBloco {
public:
    TnCompressorBloco();
    ~TnCompressorBloco();
    TnCompressorBloco(const TnCompressorBloco&) = delete;
    TnCompressorBloco& operator=(const TnCompressorBloco&) = delete;

    // Raw Deflate of n bytes into saida (resized to the result). With final
    // false the result ends with an empty stored block and no final flag.
    void Compactar(const uint8_t* dados, size_t n, bool final, std::vector<uint8_t>& saida);
    // Largest output Compactar may produce for n bytes.
    size_t Limite(size_t n) const;

private:
    void CompactarZlib(const uint8_t* dados, size_t n, bool final, std::vector<uint8_t>& saida);
    libdeflate_compressor* FCompressor;
};

} // namespace tn::zip

#pragma once
// Where the independently compressed pieces of each large entry lie, as the
// writer made them: a reader that has it can inflate the pieces of one entry
// on several processors. It describes one archive only, and a reader must
// treat a piece that does not fit the bytes as damage of that archive.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tn::zip {

struct TnPecaIndiceZip {
    uint64_t compactado = 0; // bytes of the piece's Deflate data, in order from the entry's data
    uint32_t original = 0;   // bytes it inflates to
    uint32_t crc = 0;        // CRC-32 of those bytes
};

// By stored name; entries written whole are not listed.
using TnIndiceZip = std::unordered_map<std::string, std::vector<TnPecaIndiceZip>>;

} // namespace tn::zip

#pragma once
// The files of a ZIP set (the segments in order, the ".zip" last) read as
// one stream of bytes: an offset counts from the start of the first
// segment through the ends of all before it. Reads by position, safe from
// several threads at once.

#include <QStringList>

#include <cstdint>
#include <vector>

namespace tn::tornivo {

class TnSegmentosZip {
public:
    // Throws TnFalhaLeitura when a segment cannot be opened.
    explicit TnSegmentosZip(const QStringList& caminhos);
    ~TnSegmentosZip();
    TnSegmentosZip(const TnSegmentosZip&) = delete;
    TnSegmentosZip& operator=(const TnSegmentosZip&) = delete;

    int Quantos() const { return static_cast<int>(FArquivos.size()); }
    // The offset of segment s's first byte, s from 0; Quantos() gives the end.
    uint64_t Inicio(int s) const;

    // n bytes from offset pos on, going on into the next segments. Throws
    // TnFalhaLeitura when the set ends first or the system refuses.
    void Ler(uint64_t pos, uint8_t* destino, size_t n) const;

private:
    QStringList FCaminhos;
    std::vector<intptr_t> FArquivos;
    std::vector<uint64_t> FInicios; // one more than the segments: the end
};

} // namespace tn::tornivo

#pragma once
// Where the bytes of one entry come from. The writer opens a source once,
// then reads it by position, possibly from several threads at once (a large
// entry is compressed in parallel blocks), and closes it when the entry is
// written. Only the declared size is read: a source that grew meanwhile is
// stored as it was when it was added, one that shrank as far as it goes.

#include <cstddef>
#include <cstdint>

namespace tn::zip {

class TnFonteZip {
public:
    virtual ~TnFonteZip() = default;
    // Size in bytes, fixed when the entry is added.
    virtual uint64_t Tamanho() const = 0;
    // Prepares reading; throws TnErroZip with a message when it cannot.
    virtual void Abrir() {}
    // Up to n bytes from posicao; fewer only at the end. Thread-safe between
    // Abrir and Fechar; throws TnErroZip on a read failure.
    virtual size_t Ler(uint64_t posicao, void* destino, size_t n) = 0;
    virtual void Fechar() {}
};

} // namespace tn::zip

/*
 * Keeps a path, the size declared when the entry was added, and a handle held from Abrir to
 * Fechar.
 */
#pragma once
// A file on disk as the source of an entry.

#include "zip/TnFonteZip.h"

#include <cstdint>
#include <string>
#include <utility>

namespace tn::zip {

class TnFonteArquivo : public TnFonteZip {
public:
    TnFonteArquivo(std::string caminho, uint64_t tamanho)
        : FCaminho(std::move(caminho)), FTamanho(tamanho) {}
    ~TnFonteArquivo() override;
    // Gives the declared size without touching the disk, so it works before Abrir.
    uint64_t Tamanho() const override { return FTamanho; }
    void Abrir() override;
    size_t Ler(uint64_t posicao, void* destino, size_t n) override;
    void Fechar() override;
    const std::string& Caminho() const { return FCaminho; }

private:
    std::string FCaminho;
    uint64_t FTamanho;
    intptr_t FArquivo = -1;
};

} // namespace tn::zip

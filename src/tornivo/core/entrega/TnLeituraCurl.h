#pragma once
// What the upload clients do with the bytes a transfer brings back: drop
// them, or keep them (a listing).

#include <QByteArray>
#include <QString>

#include <curl/curl.h>

namespace tn::tornivo {

struct TnLeituraCurl {
    static size_t Descartar(char*, size_t tamanho, size_t quantos, void*) {
        return tamanho * quantos;
    }

    // Appends to the QByteArray given as the write data.
    static size_t Juntar(char* dados, size_t tamanho, size_t quantos, void* destino) {
        static_cast<QByteArray*>(destino)->append(dados, static_cast<qsizetype>(tamanho * quantos));
        return tamanho * quantos;
    }
};

} // namespace tn::tornivo

#pragma once
// The transfer library's callbacks the upload clients share: the read of the
// local file being sent (its failure kept for the message), and what they
// do with the bytes a transfer brings back.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <curl/curl.h>

namespace tn::tornivo {

struct TnLeituraCurl {
    QFile* Arquivo = nullptr;
    bool Falhou = false;
    QString Motivo;

    static size_t Ler(char* destino, size_t tamanho, size_t quantos, void* dados) {
        auto* leitura = static_cast<TnLeituraCurl*>(dados);
        const qint64 n = leitura->Arquivo->read(destino, static_cast<qint64>(tamanho * quantos));
        if (n < 0) {
            leitura->Falhou = true;
            leitura->Motivo = leitura->Arquivo->errorString();
            return CURL_READFUNC_ABORT;
        }
        return static_cast<size_t>(n);
    }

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

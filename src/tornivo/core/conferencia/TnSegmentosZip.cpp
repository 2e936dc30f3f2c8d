/*
 * Maps a position in the joined set to one file by a table of running sums, built once when the
 * files are opened and only read afterwards. The constructor measures and opens each path in turn;
 * Ler then searches the table and splits a request wherever it crosses a segment's end. Failures
 * surface as TnFalhaLeitura.
 */
#include "tornivo/core/conferencia/TnSegmentosZip.h"

#include "tornivo/core/conferencia/TnFalhaLeitura.h"
#include "zip/SistemaZip.h"

#include <QFile>

#include <algorithm>

namespace tn::tornivo {

namespace sistema = zip::sistema;

TnSegmentosZip::TnSegmentosZip(const QStringList& caminhos) : FCaminhos(caminhos) {
    FInicios.push_back(0);
    try {
        for (const QString& c : FCaminhos) {
            const std::string nome = QFile::encodeName(c).toStdString();
            sistema::TnInfoArquivo info;
            int codigo = sistema::Examinar(nome, info);
            intptr_t arquivo = -1;
            if (codigo == 0) {
                codigo = sistema::AbrirLeitura(nome, arquivo);
            }
            if (codigo != 0) {
                throw TnFalhaLeitura(c + QStringLiteral(": ") +
                                     QString::fromStdString(sistema::TextoErro(codigo)));
            }
            FArquivos.push_back(arquivo);
            // Sizes 100 and 50 give FInicios {0, 100, 150}; the last value is the end of the set.
            FInicios.push_back(FInicios.back() + info.tamanho);
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the handles
        // opened so far are closed here.
        for (const intptr_t a : FArquivos) {
            sistema::FecharArquivo(a);
        }
        throw;
    }
}

TnSegmentosZip::~TnSegmentosZip() {
    for (const intptr_t a : FArquivos) {
        sistema::FecharArquivo(a);
    }
}

uint64_t TnSegmentosZip::Inicio(int s) const {
    return FInicios.at(static_cast<size_t>(s));
}

void TnSegmentosZip::Ler(uint64_t pos, uint8_t* destino, size_t n) const {
    while (n > 0) {
        // The segment that holds pos: the last one starting at or before it.
        const auto fim = std::upper_bound(FInicios.begin(), FInicios.end(), pos);
        // With sizes 100 and 50, 20 bytes from 90 take 10 from segment 0, then 10 from offset 0 of
        // segment 1. An empty segment is passed over, since the next one starts at the same
        // offset.
        const size_t s = static_cast<size_t>(fim - FInicios.begin()) - 1;
        if (fim == FInicios.end() || s >= FArquivos.size()) {
            throw TnFalhaLeitura(QStringLiteral("o arquivo termina antes dos dados que o "
                                                "diretório indica"));
        }
        const size_t aqui = static_cast<size_t>(std::min<uint64_t>(n, FInicios[s + 1] - pos));
        int codigo = 0;
        const long long lidos =
            sistema::LerEm(FArquivos[s], pos - FInicios[s], destino, aqui, &codigo);
        // A short count is a failure too; only a negative one comes with a system error text.
        if (lidos != static_cast<long long>(aqui)) {
            throw TnFalhaLeitura(
                FCaminhos.at(static_cast<qsizetype>(s)) + QStringLiteral(": leitura falhou") +
                (lidos < 0
                     ? QStringLiteral(" (") + QString::fromStdString(sistema::TextoErro(codigo)) +
                           QLatin1Char(')')
                     : QString()));
        }
        destino += aqui;
        n -= aqui;
        pos += aqui;
    }
}

} // namespace tn::tornivo

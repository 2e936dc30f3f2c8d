#include "shared/processo/TnDivisorLinhas.h"

namespace tn {

QString SemFimDeLinha(QString linha) {
    qsizetype n = linha.size();
    while (n > 0 && (linha[n - 1] == QLatin1Char('\r') || linha[n - 1] == QLatin1Char('\n'))) {
        --n;
    }
    linha.truncate(n);
    return linha;
}

void TnDivisorLinhas::Adicionar(const QString& texto, const TnEntrega& entregar) {
    // A run of backspaces redraws a counter in place, as a bare carriage
    // return does (7-Zip's percentage into a pipe).
    if (texto.contains(QLatin1Char('\b'))) {
        for (qsizetype i = 0; i < texto.size(); ++i) {
            if (texto[i] != QLatin1Char('\b')) {
                FTexto += texto[i];
            } else if (i == 0 || texto[i - 1] != QLatin1Char('\b')) {
                FTexto += QLatin1Char('\r');
            }
        }
    } else {
        FTexto += texto;
    }
    // The next CR and LF are remembered so that a long burst of lines is
    // cut in one pass instead of one search of the whole rest per line.
    qsizetype lf = FTexto.indexOf(QLatin1Char('\n'), FInicio);
    qsizetype cr = FTexto.indexOf(QLatin1Char('\r'), FInicio);
    const qsizetype tamanho = FTexto.size();
    for (;;) {
        qsizetype fim;
        if (lf >= 0 && (cr < 0 || cr >= lf - 1)) {
            fim = lf;
        } else if (cr >= 0 && cr < tamanho - 1) {
            fim = cr;
        } else {
            break;
        }
        const QString linha = SemFimDeLinha(FTexto.mid(FInicio, fim + 1 - FInicio));
        FInicio = fim + 1;
        if (lf >= 0 && lf < FInicio) {
            lf = FTexto.indexOf(QLatin1Char('\n'), FInicio);
        }
        if (cr >= 0 && cr < FInicio) {
            cr = FTexto.indexOf(QLatin1Char('\r'), FInicio);
        }
        entregar(linha);
    }
    if (FInicio > 0 && FInicio * 2 >= FTexto.size()) {
        FTexto.remove(0, FInicio);
        FInicio = 0;
    }
}

void TnDivisorLinhas::Finalizar(const TnEntrega& entregar) {
    const QString resto = FTexto.mid(FInicio);
    FTexto.clear();
    FInicio = 0;
    if (!resto.isEmpty()) {
        entregar(SemFimDeLinha(resto));
    }
}

} // namespace tn

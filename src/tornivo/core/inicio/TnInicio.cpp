#include "tornivo/core/inicio/TnInicio.h"

#include "tornivo/core/inicio/LogInicio.h"

#include <algorithm>

namespace tn::tornivo {

QString PalavraChave(const QString& argumento) {
    qsizetype ultimo = -1;
    for (QLatin1Char sep : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')}) {
        ultimo = std::max(ultimo, argumento.lastIndexOf(sep));
    }
    QString nome = argumento.mid(ultimo + 1);
    const qsizetype ponto = nome.lastIndexOf(QLatin1Char('.'));
    if (ponto >= 0) {
        nome.truncate(ponto);
    }
    return nome;
}

bool EhChave(const QString& argumento, const QString& palavra) {
    return PalavraChave(argumento).endsWith(palavra, Qt::CaseInsensitive);
}

QString ArquivoConfiguracaoPadrao(const QString& programa) {
    const qsizetype barra = programa.lastIndexOf(QLatin1Char('/'));
    const qsizetype ponto = programa.lastIndexOf(QLatin1Char('.'));
    if (ponto > barra) {
        return programa.left(ponto) + QStringLiteral(".tnv");
    }
    return programa + QStringLiteral(".tnv");
}

TnInicio InterpretarArgumentos(const QStringList& argumentos, const QString& programa) {
    const auto arg = [&](qsizetype i) {
        return i < argumentos.size() ? argumentos.at(i) : QString();
    };
    const auto chave = [&](qsizetype i, const char* palavra) {
        return i < argumentos.size() && EhChave(argumentos.at(i), QLatin1String(palavra));
    };
    TnInicio inicio;
    inicio.NomeArquivo = arg(1).isEmpty() ? ArquivoConfiguracaoPadrao(programa) : arg(1);
    inicio.Automatico = chave(1, "auto") || chave(2, "auto");
    inicio.Restore = inicio.Automatico && (chave(2, "restore") || chave(3, "restore"));
    qCDebug(LogInicio).noquote() << "argumentos:" << argumentos.mid(1).join(QLatin1Char(' '))
                                 << "- trabalho:" << inicio.NomeArquivo
                                 << "automático:" << inicio.Automatico
                                 << "restore:" << inicio.Restore;
    return inicio;
}

} // namespace tn::tornivo

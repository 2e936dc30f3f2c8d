#include "tornivo/core/execucao/LinhaComando.h"

#include "shared/processo/ExecutarComando.h"

#include <QDir>
#include <QFileInfo>

namespace tn::tornivo {

namespace {

bool EhBranco(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Where the arguments begin: just after the program text (and its closing
// quote), as the program name is cut before the rest is parsed.
qsizetype FimDoPrograma(const QString& linha) {
    if (linha.startsWith(QLatin1Char('"'))) {
        const qsizetype fecha = linha.indexOf(QLatin1Char('"'), 1);
        return fecha < 0 ? linha.size() : fecha + 1;
    }
    const qsizetype branco = linha.indexOf(QLatin1Char(' '));
    return branco < 0 ? linha.size() : branco;
}

// The argument rules of the Windows C runtime: 2n backslashes before a quote
// give n and the quote opens or closes a quoted part; 2n+1 give n and a
// literal quote; "" inside a quoted part is a literal quote; other
// backslashes stand as they are.
QStringList DividirArgumentos(const QString& texto) {
    QStringList partes;
    qsizetype i = 0;
    const qsizetype n = texto.size();
    while (true) {
        while (i < n && EhBranco(texto.at(i))) {
            ++i;
        }
        if (i >= n) {
            break;
        }
        QString atual;
        bool entreAspas = false;
        while (i < n && (entreAspas || !EhBranco(texto.at(i)))) {
            const QChar c = texto.at(i);
            if (c == QLatin1Char('\\')) {
                qsizetype barras = 0;
                while (i < n && texto.at(i) == QLatin1Char('\\')) {
                    ++barras;
                    ++i;
                }
                if (i < n && texto.at(i) == QLatin1Char('"')) {
                    atual += QString(barras / 2, QLatin1Char('\\'));
                    if (barras % 2 == 1) {
                        atual += QLatin1Char('"');
                        ++i;
                    }
                } else {
                    atual += QString(barras, QLatin1Char('\\'));
                }
                continue;
            }
            if (c == QLatin1Char('"')) {
                if (entreAspas && i + 1 < n && texto.at(i + 1) == QLatin1Char('"')) {
                    atual += QLatin1Char('"');
                    i += 2;
                    continue;
                }
                entreAspas = !entreAspas;
                ++i;
                continue;
            }
            atual += c;
            ++i;
        }
        partes.append(atual);
    }
    return partes;
}

bool EhScript(const QString& programa) {
    return programa.endsWith(QLatin1String(".sh"), Qt::CaseInsensitive);
}

} // namespace

QString ProgramaDaLinha(const QString& linha) {
    if (linha.startsWith(QLatin1Char('"'))) {
        const qsizetype fecha = linha.indexOf(QLatin1Char('"'), 1);
        return fecha < 0 ? linha.mid(1) : linha.mid(1, fecha - 1);
    }
    return linha.left(FimDoPrograma(linha));
}

QStringList DividirLinhaComando(const QString& linha) {
    QStringList partes{ProgramaDaLinha(linha)};
    partes += DividirArgumentos(linha.mid(FimDoPrograma(linha)));
    return partes;
}

TnComando ComandoDaLinha(const QString& linha) {
    const QStringList partes = DividirLinhaComando(linha);
    const QString programa = partes.constFirst();
    TnComando comando;
    // By path only: a bare name means a file of that name in the current
    // folder, never one found on PATH.
    const QString caminho =
        programa.isEmpty() ? QString() : QDir::current().absoluteFilePath(programa);
    comando.programa = caminho;
    comando.argumentos = partes.mid(1);
    const qsizetype barra = programa.lastIndexOf(QLatin1Char('/'));
    if (barra >= 0) {
        comando.pasta = QDir::current().absoluteFilePath(programa.left(barra + 1));
    }
    if (EhScript(programa) && !caminho.isEmpty()) {
        const QFileInfo info(caminho);
        if (info.isFile() && !info.isExecutable()) {
            comando.argumentos.prepend(caminho);
            comando.programa = QStringLiteral("/bin/sh");
        }
    }
    // The job's author sees the line as written.
    comando.exibicao = linha;
    return comando;
}

void ExecutarLinha(const QString& linha, const std::atomic<bool>* cancelar) {
    const TnComando comando = ComandoDaLinha(linha);
    if (comando.programa.isEmpty()) {
        return;
    }
    // Neither the output nor the exit code is looked at; a program that
    // cannot be started is passed over.
    ExecutarComando(comando, {}, cancelar);
}

void ExecutarLinhasComando(const QStringList& linhas, const std::atomic<bool>* cancelar,
                           const std::function<void(int feitas, int total)>& progresso) {
    const int total = static_cast<int>(linhas.size());
    for (int i = 0; i < total; ++i) {
        if (cancelar != nullptr && cancelar->load()) {
            return;
        }
        if (progresso) {
            progresso(i, total);
        }
        if (!linhas.at(i).isEmpty()) {
            ExecutarLinha(linhas.at(i), cancelar);
        }
    }
    if (progresso) {
        progresso(total, total);
    }
}

} // namespace tn::tornivo

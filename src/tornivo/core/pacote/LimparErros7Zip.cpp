#include "tornivo/core/pacote/LimparErros7Zip.h"

#include "tornivo/core/etapa/TnRelatorioErros.h"

#include <QStringList>

namespace tn::tornivo {

namespace {

// Blanks and control characters, as the text's producers pad their lines.
bool EhVazio(QChar c) {
    return c.unicode() <= 0x20;
}

QString Aparar(const QString& texto) {
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && EhVazio(texto.at(inicio))) {
        ++inicio;
    }
    while (fim > inicio && EhVazio(texto.at(fim - 1))) {
        --fim;
    }
    return texto.mid(inicio, fim - inicio);
}

// CR LF, a lone CR and a lone LF each end one line.
QStringList Linhas(const QString& texto) {
    QStringList linhas;
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            linhas.append(texto.mid(inicio, i - inicio));
            if (c == QLatin1Char('\r') && i + 1 < texto.size() &&
                texto.at(i + 1) == QLatin1Char('\n')) {
                ++i;
            }
            inicio = i + 1;
        }
    }
    if (inicio < texto.size()) {
        linhas.append(texto.mid(inicio));
    }
    return linhas;
}

bool Igual(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool ComecaCom(const QString& linha, const QString& inicio) {
    return Igual(linha.left(inicio.size()), inicio);
}

// What older 7-Zip consoles print for every file and at the start of an
// archive; it tells nothing about what went wrong.
bool EhProgresso(const QString& t) {
    static const QString compressing = QStringLiteral("Compressing");
    return ComecaCom(t, compressing) ||
           (t.size() <= compressing.size() && Igual(t, compressing.left(t.size()))) ||
           Igual(t, QStringLiteral("Scanning")) || ComecaCom(t, QStringLiteral("Creating archive"));
}

// The whole report of a run whose only complaint was the unreadable
// "System Volume Information" folder of a drive root.
bool EhAvisoInofensivo(const QStringList& l) {
    return l.size() > 10 && ComecaCom(l.at(0), QStringLiteral("Erro 1 executando:")) &&
           ComecaCom(l.at(1), QStringLiteral("7-Zip")) &&
           Igual(l.at(3),
                 QStringLiteral("System Volume Information\\:  WARNING: Acesso negado.")) &&
           Igual(l.at(5), QStringLiteral("WARNINGS for files:")) &&
           Igual(l.at(7), QStringLiteral("System Volume Information\\ : Acesso negado.")) &&
           Igual(l.at(10), QStringLiteral("WARNING: Cannot find 1 file"));
}

} // namespace

QString LimparErros7Zip(const QString& texto) {
    const QString aparado = Aparar(texto);
    if (aparado.isEmpty()) {
        return {};
    }
    QStringList mantidas;
    bool anteriorEmBranco = false;
    for (const QString& linha : Linhas(aparado)) {
        const QString t = Aparar(linha);
        if (t.isEmpty()) {
            if (!anteriorEmBranco) {
                mantidas.append(linha);
                anteriorEmBranco = true;
            }
        } else if (!EhProgresso(t)) {
            mantidas.append(linha);
            anteriorEmBranco = false;
        }
    }
    if (EhAvisoInofensivo(mantidas)) {
        mantidas.remove(0, 11);
    }
    QString resultado;
    for (const QString& linha : mantidas) {
        resultado += linha + TnRelatorioErros::Separador();
    }
    return Aparar(resultado);
}

} // namespace tn::tornivo

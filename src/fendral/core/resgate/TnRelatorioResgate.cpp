/*
 * Gathers the outcome of a repair in public fields that the caller fills, then renders it as one
 * Portuguese text and saves that beside the repaired database. Texto() works only from the fields
 * and the clock, so it can be called for display as well as by Gravar(), and each call stamps its
 * own time. Row counts use -1 for "unknown" throughout, and that value is printed as "?" and kept
 * out of the sum of losses.
 */
#include "fendral/core/resgate/TnRelatorioResgate.h"

#include "shared/arquivo/ArquivoExclusivo.h"
#include "shared/arquivo/OperacoesArquivo.h"
#include "shared/programa/TnErro.h"
#include "shared/tempo/TnRelogio.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace tn::fendral {

namespace {
QString Numero(qint64 n) {
    return n < 0 ? QStringLiteral("?") : QString::number(n);
}
} // namespace

void TnRelatorioResgate::Arquivo(const QString& caminho, const QString& papel, bool podeApagar) {
    // The first entry for a path wins: adding it again changes neither its papel nor its
    // podeApagar.
    for (const TnArquivoFeito& a : arquivos) {
        if (a.caminho == caminho) {
            return;
        }
    }
    arquivos << TnArquivoFeito{caminho, papel, podeApagar};
}

QString TnRelatorioResgate::Texto() const {
    QStringList t;
    t << QStringLiteral("Relatório da recuperação de ") + banco + QStringLiteral(" em ") +
             TnRelogio::Agora().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    t << QStringLiteral("O banco original não foi alterado.");
    t << (resultado.isEmpty() ? QStringLiteral("Nenhum banco utilizável resultou.")
                              : QStringLiteral("Banco recuperado: ") + resultado);
    t << QString();
    t << QStringLiteral("Tabela | no original | recuperadas | perdidas | observação");
    // The names of both maps are united, so a table known on one side only still gets its line.
    QSet<QString> nomes;
    for (auto it = linhasOriginal.begin(); it != linhasOriginal.end(); ++it) {
        nomes.insert(it.key());
    }
    for (auto it = linhasResgatadas.begin(); it != linhasResgatadas.end(); ++it) {
        nomes.insert(it.key());
    }
    QStringList ordem(nomes.begin(), nomes.end());
    ordem.sort();
    qint64 perdidasTotal = 0;
    for (const QString& n : ordem) {
        // A table missing from a map reads as -1, the same as one that could not be counted.
        const qint64 original = linhasOriginal.value(n, -1);
        const qint64 resgatadas = linhasResgatadas.value(n, -1);
        QString perdidas = QStringLiteral("?");
        if (original >= 0 && resgatadas >= 0) {
            // 100 rows before and 97 after give 3; 100 and 102 give 0, so a surplus in one table
            // never offsets a loss in another. If either count is -1 the line keeps "?" and the
            // total is left alone.
            perdidas = QString::number(qMax<qint64>(0, original - resgatadas));
            perdidasTotal += qMax<qint64>(0, original - resgatadas);
        }
        t << n + QStringLiteral(" | ") + Numero(original) + QStringLiteral(" | ") +
                 Numero(resgatadas) + QStringLiteral(" | ") + perdidas + QStringLiteral(" | ") +
                 observacoes.value(n);
    }
    t << QStringLiteral("Linhas perdidas (onde puderam ser contadas): ") +
             QString::number(perdidasTotal);
    t << QStringLiteral("(\"?\": a tabela danificada não pôde ser contada no original.)");
    if (!restricoesRetiradas.isEmpty()) {
        t << QString() << QStringLiteral("Restrições e índices deixados de fora:");
        t << restricoesRetiradas;
        t << QString() << QStringLiteral("Depois de corrigir as linhas acima, recrie-os com:");
        t << comandosRecriar;
    }
    if (!arquivos.isEmpty()) {
        t << QString() << QStringLiteral("Arquivos feitos:");
        for (const TnArquivoFeito& a : arquivos) {
            t << a.caminho + QStringLiteral(" - ") + a.papel +
                     (a.podeApagar ? QStringLiteral(" (pode ser apagado quando o banco "
                                                    "recuperado estiver em uso)")
                                   : QString());
        }
    }
    return t.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString TnRelatorioResgate::Gravar() const {
    const QFileInfo info(banco);
    // For "/d/loja.v2.fdb" the stem is "/d/loja.v2_RELATORIO_RECUPERACAO": completeBaseName() cuts
    // only the last extension.
    const QString caminho =
        NomeLivre(info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                      QStringLiteral("_RELATORIO_RECUPERACAO"),
                  QStringLiteral("txt"));
    QString erro;
    // The name was free a moment ago, but another process may take it meanwhile; exclusive
    // creation then fails here instead of overwriting that file.
    const int fd = CriarArquivoExclusivo(caminho, &erro);
    if (fd < 0) {
        throw TnErro(QStringLiteral("Impossível gravar o relatório: ") + erro);
    }
    QFile f;
    const QByteArray dados = Texto().toUtf8();
    // QFile takes over the descriptor and closes it. flush() is part of the test because write()
    // may only fill a buffer, and a full disk would show up no earlier than here.
    const bool ok = f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) &&
                    f.write(dados) == dados.size() && f.flush();
    // Copied before close(), which resets the error text.
    const QString motivo = f.errorString();
    f.close();
    if (!ok) {
        // A half-written report is removed, so that a file left on disk is a complete one.
        QFile::remove(caminho);
        throw TnErro(QStringLiteral("Impossível gravar o relatório ") + caminho +
                     QStringLiteral(": ") + motivo);
    }
    return caminho;
}

} // namespace tn::fendral

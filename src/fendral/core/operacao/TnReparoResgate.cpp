// The repair's rescue beyond gbak's tolerance: the tables whose data cannot
// be read are left out of the backup and their readable rows copied one by
// one; keys a restore cannot build are named with the rows that break them,
// and the database is rebuilt without them when the user agrees. Each step
// reads the mended working copy, never the original.
#include "fendral/core/banco/TnConexaoFirebird.h"
#include "fendral/core/operacao/ComandosFerramentas.h"
#include "fendral/core/operacao/NomesArquivos.h"
#include "fendral/core/operacao/TnReparo.h"
#include "fendral/core/resgate/CopiaLinhas.h"
#include "fendral/core/resgate/Restricoes.h"
#include "fendral/core/resgate/TabelasIlegiveis.h"
#include "shared/arquivo/OperacoesArquivo.h"
#include "shared/platform/DonoArquivo.h"
#include "shared/programa/TnErro.h"

#include <QFile>

namespace tn::fendral {

namespace {
// Caps the backup rounds below. A failed round can add one table to the list, so with five rounds
// at most four tables beyond the first set get tried; one named by the fifth failure is not.
constexpr int kTentativasSemDados = 5;

// A file that cannot be opened reads as an empty one, so a log gbak did not leave ends in the same
// empty text as a log with nothing in it.
QString LerTexto(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
} // namespace

// A count that fails is logged and comes back as an empty map, so it cannot stop the repair;
// Concluir puts whatever comes back straight into the report.
QMap<QString, qint64> TnReparo::Contar(const QString& banco) {
    try {
        return ContarLinhas({banco, FEntradas.usuario, FEntradas.senha});
    } catch (const TnErro& e) {
        Linha(QStringLiteral("Não foi possível contar as linhas de ") + banco +
              QStringLiteral(": ") + e.Mensagem());
        return {};
    }
}

// On success FIlegiveis keeps the tables whose data was left out, which is the list
// CopiarTabelasIlegiveis works from after the restore. False means that no backup came out of this
// step.
bool TnReparo::BackupSemTabelasIlegiveis() {
    LinhaAposVazia(QStringLiteral("Procurando as tabelas cujos dados não podem ser lidos. "
                                  "Aguarde..."));
    QMap<QString, QString> ilegiveis;
    try {
        ilegiveis = TabelasIlegiveis({FEstado.FGDBcp, FEntradas.usuario, FEntradas.senha});
    } catch (const TnErro& e) {
        Linha(QStringLiteral("Não foi possível ler as tabelas do banco: ") + e.Mensagem());
        return false;
    }
    // The same log path is read twice: here for the backup that ran before this step, and again
    // after each failed round for that round's own words.
    const QString log = FEstado.FGBK + QStringLiteral(".log");
    // gbak names the table it was writing, which is not always the one that
    // raised: its word counts only where reading every table found nothing.
    const QString interrompida = TabelaInterrompida(LerTexto(log));
    if (ilegiveis.isEmpty() && !interrompida.isEmpty()) {
        ilegiveis.insert(interrompida, QStringLiteral("o backup parou nela"));
    }
    // Each round leaves out all the tables known so far. Say reading finds A: round one skips A
    // and the log names B, round two skips A and B. With nothing to leave out the loop does not
    // run and the step fails.
    for (int i = 0; i < kTentativasSemDados && !ilegiveis.isEmpty(); ++i) {
        FIlegiveis = ilegiveis.keys();
        for (auto it = ilegiveis.begin(); it != ilegiveis.end(); ++it) {
            Linha(QStringLiteral("Tabela ") + it.key() +
                  QStringLiteral(" não pode ser lida por inteiro: ") + it.value());
        }
        Linha(QStringLiteral("Backup sem os dados delas; as linhas legíveis serão copiadas uma "
                             "a uma depois da restauração."));
        TentarBackup(QStringLiteral("-ignore -garbage"), FIlegiveis);
        if (FErroPasso.isEmpty()) {
            // Starts the report's note for each table; CopiarTabelasIlegiveis later appends its
            // counts to this same entry.
            for (auto it = ilegiveis.begin(); it != ilegiveis.end(); ++it) {
                FRelatorio.observacoes.insert(
                    it.key(), QStringLiteral("ilegível no backup (") + it.value() +
                                  QStringLiteral("); linhas legíveis copiadas uma a uma"));
            }
            return true;
        }
        const QString outra = TabelaInterrompida(LerTexto(log));
        // Without a new table the next round would repeat the same command with the same list, so
        // the search stops here.
        if (outra.isEmpty() || ilegiveis.contains(outra)) {
            break;
        }
        ilegiveis.insert(outra, QStringLiteral("o backup parou nela"));
    }
    // An empty list makes CopiarTabelasIlegiveis return at once, so no rows are copied on the
    // strength of a backup that failed.
    FIlegiveis.clear();
    return false;
}

// Needs destino already restored, since the rows go into its existing tables. The catch stands
// outside the loop: if the second of three tables throws, the third is not tried, the first keeps
// its rows, and the repair goes on with what was copied.
void TnReparo::CopiarTabelasIlegiveis(const QString& destino) {
    if (FIlegiveis.isEmpty()) {
        return;
    }
    try {
        TnConexaoFirebird origem({FEstado.FGDBcp, FEntradas.usuario, FEntradas.senha});
        TnConexaoFirebird alvo({destino, FEntradas.usuario, FEntradas.senha});
        for (const QString& tabela : FIlegiveis) {
            Linha(QStringLiteral("Copiando as linhas legíveis de ") + tabela +
                  QStringLiteral(". Aguarde..."));
            const TnCopiaTabela r = CopiarLinhas(origem, alvo, tabela);
            // The sixth placeholder is filled with nothing when reading got through the table, so
            // the sentence about stopping at the first error shows only when ateOFim is false.
            const QString resumo =
                QStringLiteral("%1: %2 linhas lidas, %3 gravadas, %4 recusadas, %5 trecho(s) "
                               "ilegível(is) pulado(s)%6")
                    .arg(tabela)
                    .arg(r.lidas)
                    .arg(r.gravadas)
                    .arg(r.recusadas)
                    .arg(r.trechosPerdidos)
                    .arg(r.ateOFim
                             ? QString()
                             : QStringLiteral(
                                   "; a leitura parou no primeiro erro (a tabela "
                                   "não tem chave primária que comece por uma coluna inteira)"));
            Linha(resumo);
            for (const QString& e : r.erros) {
                Linha(QStringLiteral("    ") + e);
            }
            FRelatorio.observacoes[tabela] += QStringLiteral("; ") + resumo;
        }
    } catch (const TnErro& e) {
        Linha(QStringLiteral("Falha ao copiar as linhas legíveis: ") + e.Mensagem());
    }
}

// Returns the path of the database to use, or an empty string when there is none, which is how
// Concluir tells success from failure. semIndices is the restored file whose indexes are still
// inactive; it is changed in place, first by activating them and then, if the user agrees, by
// dropping those that fail.
QString TnReparo::ResolverRestricoes(const QString& semIndices) {
    QList<TnFalhaRestricao> falhas;
    LinhaAposVazia(QStringLiteral("Refazendo os índices um a um para achar os que "
                                  "falham. Aguarde..."));
    try {
        TnConexaoFirebird db({semIndices, FEntradas.usuario, FEntradas.senha});
        // An index that fails to activate does not throw, it lands in falhas. The catch is for
        // what stops the whole pass, such as a connection that cannot be made or a catalogue that
        // cannot be read.
        falhas = AtivarIndices(db);
    } catch (const TnErro& e) {
        FRelatorio.Arquivo(semIndices, QStringLiteral("banco restaurado sem índices"), false);
        LinhaAposVazia(
            QStringLiteral("Banco de dados poderá ser restaurado manualmente pelo suporte."));
        Linha(QStringLiteral("O banco sem índices ficou em: ") + semIndices +
              QStringLiteral(" (não foi possível refazer os índices: ") + e.Mensagem() +
              QLatin1Char(')'));
        return {};
    }
    if (falhas.isEmpty()) {
        // Every key holds now (the rows copied afterwards completed them):
        // the database is whole and takes the new database's name.
        LiberarNome(FEstado.FGDBnw);
        // The connection ended with the try block above, so this code no longer holds the file
        // when it is moved. No second backup and restore is needed on this path.
        MoverArquivo(semIndices, FEstado.FGDBnw);
        Linha(QStringLiteral("Todos os índices foram refeitos."));
        return FEstado.FGDBnw;
    }
    QStringList lista;
    for (const TnFalhaRestricao& f : falhas) {
        // The engine's message may span lines; simplified() folds it into one, so each failure
        // keeps the same layout: description, indented error, indented rows.
        QString texto = f.Descricao() + QStringLiteral(":\r\n    ") + f.erro.simplified();
        if (!f.linhas.isEmpty()) {
            texto += QStringLiteral("\r\n    linhas que a quebram: ") +
                     f.linhas.join(QStringLiteral("; "));
        }
        lista << texto;
    }
    // Stored before the question is asked, so the report names the failing keys whichever way the
    // user answers.
    FRelatorio.restricoesRetiradas = lista;
    LinhaAposVazia(QStringLiteral("Restrições e índices que os dados recuperados quebram:\r\n") +
                   lista.join(QStringLiteral("\r\n")));
    const bool reconstruir = FHost.Perguntar(
        QStringLiteral("O banco foi recuperado, mas estas restrições não puderam ser "
                       "refeitas:\r\n\r\n") +
        lista.join(QStringLiteral("\r\n")) +
        QStringLiteral("\r\n\r\nReconstruir o banco sem elas? O sistema poderá abrir o banco "
                       "novo; a lista do que corrigir fica no relatório da recuperação."));
    if (!reconstruir) {
        // After a refusal the file stays as it is, with the failing indexes inactive and their
        // definitions still in the catalogue.
        FRelatorio.Arquivo(semIndices,
                           QStringLiteral("banco recuperado sem as restrições que falham, só "
                                          "para consulta pelo suporte"),
                           false);
        LinhaAposVazia(
            QStringLiteral("Banco de dados poderá ser restaurado manualmente pelo suporte."));
        Linha(QStringLiteral("O banco sem as restrições que falham ficou em: ") + semIndices);
        return {};
    }
    {
        // The braces end the connection before gbak opens the same file. The commands returned go
        // to the report, so that the keys can be put back once the data is corrected.
        TnConexaoFirebird db({semIndices, FEntradas.usuario, FEntradas.senha});
        FRelatorio.comandosRecriar = RetirarRestricoes(db, falhas);
    }
    FRelatorio.Arquivo(semIndices, QStringLiteral("banco intermediário sem as restrições"), true);
    // A name of its own keeps this second backup from taking the place of the first one at FGBK.
    const QString backup =
        SemExtensao(FEstado.FGBK) + QStringLiteral("SemRestricoes") + ExtensaoDe(FEstado.FGBK);
    LiberarNome(backup);
    // The final database is built by a fresh backup and restore of the file just stripped of its
    // failing keys. RodarGbak hands back the error text, and an empty one means the step went
    // through.
    const QString erroBackup = RodarGbak(
        QStringLiteral("Gbak backup sem as restrições. Aguarde..."),
        ComandoBackup(FEntradas, {}, semIndices, backup), backup + QStringLiteral(".log"));
    // Both files are registered before the error is looked at, so the report lists them even when
    // this backup failed.
    FRelatorio.Arquivo(backup, QStringLiteral("backup do banco sem as restrições"), true);
    FRelatorio.Arquivo(backup + QStringLiteral(".log"),
                       QStringLiteral("relatório do gbak (backup sem as restrições)"), true);
    if (!erroBackup.isEmpty()) {
        LinhaAposVazia(QStringLiteral("Impossível fazer backup:\r\n\r\n") + erroBackup);
        return {};
    }
    // The final name is freed only once the new backup exists; a failure above returns before
    // touching what stands there.
    LiberarNome(FEstado.FGDBnw);
    LiberarNome(FEstado.FGDBnw + QStringLiteral(".log"));
    const QString erro = RodarGbak(QStringLiteral("Gbak restaurar sem as restrições. Aguarde..."),
                                   ComandoRestauracao(FEntradas, backup, FEstado.FGDBnw, false),
                                   FEstado.FGDBnw + QStringLiteral(".log"));
    if (!erro.isEmpty()) {
        LinhaAposVazia(QStringLiteral("Impossível restaurar backup:\r\n\r\n") + erro);
        return {};
    }
    return FEstado.FGDBnw;
}

// Runs for a failed repair too: with an empty resultado the steps on the new database are skipped,
// but the report is still built, logged and saved.
void TnReparo::Concluir(const QString& resultado, bool local) {
    FRelatorio.resultado = resultado;
    if (!resultado.isEmpty()) {
        // The new database is to replace the old one: the server, running
        // as its own user, must be able to open it as it opened the old one.
        if (local) {
            CopiarDonoEModo(FEntradas.banco, resultado);
        }
        FRelatorio.Arquivo(resultado + QStringLiteral(".log"),
                           QStringLiteral("relatório do gbak (restauração)"), true);
        FRelatorio.Arquivo(
            resultado, QStringLiteral("banco recuperado, para usar no lugar do original"), false);
        // Must come before Texto(), which builds the report from the fields filled up to that
        // point.
        FRelatorio.linhasResgatadas = Contar(resultado);
    }
    const QString relatorio = FRelatorio.Texto();
    LinhaAposVazia(relatorio.trimmed());
    // Stays empty when Gravar throws, and the closing message then leaves out the line with the
    // report's path.
    QString caminho;
    try {
        caminho = FRelatorio.Gravar();
        Linha(QStringLiteral("Relatório da recuperação salvo em: ") + caminho);
    } catch (const TnErro& e) {
        // The report is a side step: its failure never undoes the repair.
        Linha(e.Mensagem());
    }
    // Without a database there is nothing to announce: the failure is told by the log and the
    // report, not by a message from here.
    if (resultado.isEmpty()) {
        return;
    }
    const QString texto = QStringLiteral("Banco de dados restaurado em: ") + resultado;
    LinhaAposVazia(texto);
    FHost.Informar(texto + (caminho.isEmpty()
                                ? QString()
                                : QStringLiteral("\r\n\r\nRelatório da recuperação: ") + caminho));
}

} // namespace tn::fendral

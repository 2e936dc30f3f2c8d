/*
 * Exercises the run history of a backup job on real files in a temporary folder, then the texts
 * worked out from it. Records built by the helpers at the top go through Acrescentar into a file
 * holding one JSON object per line, and Ler turns that file back into records, oldest first. The
 * tests cover the round trip, trimming at MaximoExecucoes, refusal of a symbolic link and a writer
 * killed in mid-work. The last two tests touch no file: they pass lists of records straight to
 * TextoUltimoBackup and AvisoAgendaAtrasada.
 */
#include "tornivo/core/historico/TnHistorico.h"

#include "fixtures/TestEnv.h"
#include "shared/programa/TnErro.h"
#include "tornivo/core/historico/ResumoHistorico.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace {

using tn::TnErro;
using tn::tornivo::TnArquivoHistorico;
using tn::tornivo::TnDumpHistorico;
using tn::tornivo::TnHistorico;
using tn::tornivo::TnRegistroExecucao;
using tn::tornivo::TnResultadoProva;

QDateTime Em(int dia, int hora, int minuto = 0) {
    return QDateTime(QDate(2026, 12, dia), QTime(hora, minuto));
}

// The exit code is what the summaries go by: 0 is a run without errors, 1 one that finished with
// errors, 2 one that stopped.
TnRegistroExecucao Registro(const QDateTime& inicio, int codigo) {
    TnRegistroExecucao r;
    r.Inicio = inicio;
    r.Fim = inicio.addSecs(90);
    r.CodigoSaida = codigo;
    return r;
}

// A record with values that are hard to carry through a line of text: accents, quotes, line
// breaks, -1 counts and both outcomes of the restore proof.
TnRegistroExecucao RegistroCompleto() {
    TnRegistroExecucao r = Registro(Em(20, 12, 10), 1);
    r.Automatico = true;
    r.Dumps.append({QStringLiteral("srv/3050:/dados/Mirvane ação.fdb -USER SYSDBA"),
                    QStringLiteral("/bk/Firebird/srv_3050__dados_Mirvane.FBK"), 4096, 10, 1234567,
                    TnResultadoProva::Conferido,
                    QStringLiteral("Backup testado: 10 tabelas, 1.234.567 registros")});
    // The message holds a CRLF and quotes. Written unescaped, they would split the record over two
    // lines and break the one-object-per-line format.
    r.Dumps.append({QStringLiteral("/dados/b.fdb"), QStringLiteral("/bk/Firebird/_dados_b.FBK"), -1,
                    -1, -1, TnResultadoProva::Falhou, QStringLiteral("linha 1\r\nlinha \"2\"")});
    // The values are positional, so adding or moving a field in TnArquivoHistorico shifts the
    // flags without a word from the compiler if the types still match.
    r.Arquivos.append({QStringLiteral("2612201210.zip"),
                       99,
                       QStringLiteral("ab12"),
                       {QStringLiteral("/bk/"), QStringLiteral("/usb/")},
                       true,
                       false,
                       true,
                       false,
                       true,
                       true});
    r.Erros = QStringList{QStringLiteral("Não Copiado: [1]/usb/x.zip"), QStringLiteral("FTP: x")};
    r.Notas = QStringList{QStringLiteral("Backup de srv/3050:/dados/Mirvane ação.fdb pelo "
                                         "gerenciador de serviços do Firebird não foi possível")};
    return r;
}

TEST(TnHistorico, ARunRoundTripsThroughItsLineAndTheFileIsPrivate) {
    tnt::PastaTemporaria pasta;
    // The job file itself is not created: its path is enough to name the history, with .tnv
    // replaced by .historico.jsonl.
    const TnHistorico h = TnHistorico::DoTrabalho(pasta.Arquivo(QStringLiteral("noite.tnv")));
    EXPECT_EQ(h.Caminho(), pasta.Arquivo(QStringLiteral("noite.historico.jsonl")));
    // A history that does not exist yet reads as an empty list, not as an error.
    EXPECT_TRUE(h.Ler().isEmpty());

    const TnRegistroExecucao r = RegistroCompleto();
    h.Acrescentar(r);
    h.Acrescentar(Registro(Em(21, 12, 10), 0));
    const QList<TnRegistroExecucao> lidos = h.Ler();
    ASSERT_EQ(lidos.size(), 2);
    EXPECT_EQ(lidos[0], r);
    EXPECT_EQ(lidos[1].CodigoSaida, 0);

    // One object per line, nothing else.
    const QList<QByteArray> linhas = tnt::LerArquivo(h.Caminho()).split('\n');
    // Two lines, each ended by its newline, split into three parts, the last one empty.
    ASSERT_EQ(linhas.size(), 3);
    EXPECT_TRUE(linhas[2].isEmpty());
    EXPECT_TRUE(linhas[0].startsWith('{') && linhas[0].endsWith('}'));

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(h.Caminho()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(TnHistorico, KeepsTheNewestThousandRunsAndSkipsLinesThatAreNotRuns) {
    tnt::PastaTemporaria pasta;
    const TnHistorico h(pasta.Arquivo(QStringLiteral("h.jsonl")));
    QByteArray antigo;
    // Records one minute apart from midnight, so record i can be recognised later by its start
    // time.
    for (int i = 0; i < TnHistorico::MaximoExecucoes; ++i) {
        TnRegistroExecucao r = Registro(Em(1, 0).addSecs(i * 60), 0);
        antigo += QJsonDocument(r.ParaJson()).toJson(QJsonDocument::Compact) + '\n';
        // Placed after record 10, the foreign lines are clear of the oldest three lines, which the
        // trim takes. One is not JSON at all, the other is a valid object that is no run.
        if (i == 10) {
            antigo += "não é json\n{\"outra\": 1}\n";
        }
    }
    pasta.Escrever(QStringLiteral("h.jsonl"), antigo);
    ASSERT_EQ(h.Ler().size(), TnHistorico::MaximoExecucoes);

    h.Acrescentar(Registro(Em(25, 8), 1));
    const QList<TnRegistroExecucao> lidos = h.Ler();
    // The two foreign lines count as lines: the oldest three went.
    ASSERT_EQ(lidos.size(), TnHistorico::MaximoExecucoes - 2);
    // The file had MaximoExecucoes + 2 lines and the new run makes it + 3, so records 0, 1 and 2
    // go and the first one left started at 00:03. Two of the remaining lines are foreign, hence
    // MaximoExecucoes - 2 runs.
    EXPECT_EQ(lidos.first().Inicio, Em(1, 0).addSecs(3 * 60));
    EXPECT_EQ(lidos.last().Inicio, Em(25, 8));
    // Rewriting the file carries over lines Ler cannot understand instead of dropping them.
    EXPECT_TRUE(tnt::LerArquivo(h.Caminho()).contains("não é json"));
}

TEST(TnHistorico, AHistoryThatIsALinkIsRefusedAndLeftAlone) {
    tnt::PastaTemporaria pasta;
    const QString alvo = pasta.Escrever(QStringLiteral("alheio"), "de outro\n");
    const QString link = pasta.Arquivo(QStringLiteral("h.jsonl"));
    ASSERT_TRUE(QFile::link(alvo, link));
    // Appending through the link would change a file that belongs to something else, so the call
    // must throw before the target is touched.
    EXPECT_THROW(TnHistorico(link).Acrescentar(Registro(Em(20, 12), 0)), TnErro);
    EXPECT_EQ(tnt::LerArquivo(alvo), QByteArray("de outro\n"));
}

// A writer killed at any moment leaves a history whose every line is a whole
// run: the file is only ever replaced by a complete one.
TEST(TnHistorico, AWriterKilledAtAnyMomentNeverLeavesABrokenFile) {
    tnt::PastaTemporaria pasta;
    const TnHistorico h(pasta.Arquivo(QStringLiteral("h.jsonl")));
    h.Acrescentar(RegistroCompleto());
    // Each round waits 1.7 ms longer before the kill, from 3 ms to 21.7 ms, so the signal lands at
    // different points of a write.
    for (int rodada = 0; rodada < 12; ++rodada) {
        const pid_t filho = ::fork();
        ASSERT_GE(filho, 0);
        if (filho == 0) {
            // The child appends until it is killed. If an append throws, it leaves through _exit,
            // so it does not go on to the parent's checks or delete the shared temporary folder.
            for (;;) {
                try {
                    h.Acrescentar(RegistroCompleto());
                } catch (...) {
                    ::_exit(3);
                }
            }
        }
        ::usleep(static_cast<useconds_t>(3000 + rodada * 1700));
        ::kill(filho, SIGKILL);
        int estado = 0;
        ::waitpid(filho, &estado, 0);
        // Tells a child that was still writing from one that left with code 3, whose round would
        // prove nothing.
        ASSERT_TRUE(WIFSIGNALED(estado)) << "the writer stopped on its own";
        const QByteArray dados = tnt::LerArquivo(h.Caminho());
        ASSERT_TRUE(dados.endsWith('\n'));
        const QList<QByteArray> linhas = dados.trimmed().split('\n');
        // Ler skips lines that are not runs, so equal counts mean that each line was read as one.
        EXPECT_EQ(h.Ler().size(), linhas.size()) << "round " << rodada;
        for (const QByteArray& l : linhas) {
            ASSERT_TRUE(QJsonDocument::fromJson(l).isObject()) << l.left(80).toStdString();
        }
    }
    // What a killed writer left half made goes with the next write; nothing
    // but the history itself is left in the folder.
    h.Acrescentar(RegistroCompleto());
    // Hidden files are listed too, so a leftover under a dot name would also be counted.
    EXPECT_EQ(QDir(pasta.Caminho()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(ResumoHistorico, TheStatusLineTellsTheLastRun) {
    EXPECT_EQ(tn::tornivo::TextoUltimoBackup({}), QString());
    TnRegistroExecucao r = Registro(Em(20, 12, 10), 0);
    r.Dumps.append({QStringLiteral("b"), QStringLiteral("d"), 1, 1, 1, TnResultadoProva::Conferido,
                    QString()});
    // The list runs from oldest to newest: the failed run of the 19th comes first and has no
    // effect on the text.
    EXPECT_EQ(tn::tornivo::TextoUltimoBackup({Registro(Em(19, 12, 10), 1), r}),
              QStringLiteral("Último backup: 20/12/2026 12:10 — concluído sem erros, testado"));
    // With a failed proof beside the good one and exit code 1, the line no longer says "testado".
    r.Dumps.append(
        {QStringLiteral("b"), QStringLiteral("d"), 1, 1, 1, TnResultadoProva::Falhou, QString()});
    r.CodigoSaida = 1;
    EXPECT_EQ(tn::tornivo::TextoUltimoBackup({r}),
              QStringLiteral("Último backup: 20/12/2026 12:10 — concluído com erros"));
    EXPECT_EQ(tn::tornivo::TextoUltimoBackup({Registro(Em(20, 12, 10), 2)}),
              QStringLiteral("Último backup: 20/12/2026 12:10 — parou com erro"));
}

// The allowance runs to the next scheduled time after the last success, plus two hours. Daily at
// 12:10, a success on the 19th lasts until 14:10 on the 20th: 14:09 is quiet, 14:11 warns. On
// weekdays, Friday's success lasts until Monday 14:10. Later failures do not move the date, and
// when no run succeeded the text gives the date of the failed one.
TEST(ResumoHistorico, AScheduleIsLateOnceItsLastSuccessIsOlderThanItAllows) {
    tn::TnTarefaAgendada diaria; // 12:10 every day
    tn::TnTarefaAgendada semana;
    // One bit per weekday, with Monday to Friday in bits 1 to 5.
    semana.Dias = 0x3E; // Monday to Friday
    struct Caso {
        const char* nome;
        const tn::TnTarefaAgendada* tarefa;
        QList<TnRegistroExecucao> registros;
        QDateTime agora;
        QString esperado;
    } casos[] = {
        {"no history", &diaria, {}, Em(20, 15), {}},
        {"daily, success yesterday, within a day and two hours",
         &diaria,
         {Registro(Em(19, 12, 10), 0)},
         Em(20, 14, 9),
         {}},
        {"daily, success yesterday, past a day and two hours",
         &diaria,
         {Registro(Em(19, 12, 10), 0)},
         Em(20, 14, 11),
         QStringLiteral("O backup agendado não é concluído desde 19/12/2026 12:10.")},
        {"daily, three days since the last success, failures since",
         &diaria,
         {Registro(Em(17, 12, 10), 0), Registro(Em(18, 12, 10), 1), Registro(Em(19, 12, 10), 2)},
         Em(20, 15),
         QStringLiteral("O backup agendado não é concluído desde 17/12/2026 12:10.")},
        {"daily, never a success",
         &diaria,
         {Registro(Em(18, 12, 10), 1)},
         Em(20, 15),
         QStringLiteral("O backup agendado não é concluído desde 18/12/2026 12:10.")},
        // 18/12/2026 is a Friday, 21/12 a Monday.
        {"weekdays, Friday's success on Monday morning",
         &semana,
         {Registro(Em(18, 12, 10), 0)},
         Em(21, 9),
         {}},
        {"weekdays, Friday's success on Monday evening",
         &semana,
         {Registro(Em(18, 12, 10), 0)},
         Em(21, 15),
         QStringLiteral("O backup agendado não é concluído desde 18/12/2026 12:10.")},
    };
    for (const Caso& c : casos) {
        // An empty expected text means no warning is due.
        EXPECT_EQ(tn::tornivo::AvisoAgendaAtrasada(*c.tarefa, c.registros, c.agora), c.esperado)
            << c.nome;
    }
}

} // namespace

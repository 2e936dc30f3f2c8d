// The log of a scheduled run: headed and closed only when the run writes into
// its job's log, and kept bounded by dropping the oldest runs.

#include "tornivo/core/inicio/TnRegistroAgendado.h"

#include "fixtures/TestEnv.h"
#include "fixtures/TnRelogioDeTeste.h"
#include "tornivo/core/inicio/SemTela.h"

#include <QFile>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace tn;
using namespace tn::tornivo;
using namespace std::chrono_literals;

namespace {

// The log opened the way the scheduled line's ">>" opens it.
struct TnDescritor {
    // O_APPEND makes the kernel put each write at the current end of the file, so a line written
    // through this descriptor lands after whatever the log holds at that moment, even if the file
    // was shortened meanwhile.
    explicit TnDescritor(const QString& caminho)
        : fd(::open(QFile::encodeName(caminho).constData(), O_WRONLY | O_APPEND | O_CREAT, 0644)) {}
    ~TnDescritor() { ::close(fd); }
    int fd;
};

} // namespace

// Inside the inner block the declaration order matters: the test clock comes first so the heading
// is stamped with its time, and the descriptor comes before the log object so it is closed only
// after that object is gone.
TEST(RegistroAgendado, RunIntoItsJobLogIsHeadedAndClosed) {
    tnt::PastaTemporaria pasta;
    const QString job = pasta.Escrever(QStringLiteral("diario.tnv"), "");
    const QString log = pasta.Escrever(QStringLiteral("diario.log"), "noite anterior\n");
    {
        tnt::TnRelogioDeTeste relogio;
        TnDescritor d(log);
        TnRegistroAgendado registro(job, true, d.fd);
        ASSERT_TRUE(registro.Ativo());
        ASSERT_EQ(::write(d.fd, "mensagem do backup\n", 19), 19);
        // The clock started at 15:30:10, so 2 h and 5 s more give the 17:30:15 expected in the
        // closing line.
        relogio.Avancar(2h + 5s);
        registro.Finalizar(SaidaComErros);
    }
    const QStringList linhas =
        QString::fromUtf8(tnt::LerArquivo(log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Old line, heading, message and closing make four. SkipEmptyParts drops the empty piece after
    // the last newline, so blank lines would not be counted here.
    ASSERT_EQ(linhas.size(), 4) << linhas.join('|').toStdString();
    EXPECT_EQ(linhas[0], QStringLiteral("noite anterior"));
    EXPECT_EQ(linhas[1], QStringLiteral("==== 31/12/2021 15:30:10 Tornivo: início do backup "
                                        "agendado de ") +
                             job + QStringLiteral(" (com restore ao finalizar)"));
    EXPECT_EQ(linhas[2], QStringLiteral("mensagem do backup"));
    EXPECT_EQ(linhas[3], QStringLiteral("==== 31/12/2021 17:30:15 Tornivo: fim, código 1 (backup "
                                        "concluído com erros)"));
}

TEST(RegistroAgendado, AnyOtherOutputIsLeftAlone) {
    tnt::PastaTemporaria pasta;
    const QString job = pasta.Escrever(QStringLiteral("diario.tnv"), "");
    // Another job's log in the same folder, and a terminal-like pipe.
    const QString outro = pasta.Escrever(QStringLiteral("semanal.log"), "x\n");
    {
        TnDescritor d(outro);
        // With a limit of 1 byte the 2-byte file is already too long, so this also proves that a
        // log belonging to another job is not trimmed.
        TnRegistroAgendado registro(job, false, d.fd, 1);
        EXPECT_FALSE(registro.Ativo());
        registro.Finalizar(SaidaErro);
    }
    EXPECT_EQ(tnt::LerArquivo(outro), "x\n");
    int canos[2];
    ASSERT_EQ(::pipe(canos), 0);
    EXPECT_FALSE(TnRegistroAgendado(job, false, canos[1]).Ativo());
    ::close(canos[0]);
    ::close(canos[1]);
}

TEST(RegistroAgendado, LogPastItsLimitKeepsItsNewestHalfInWholeLines) {
    tnt::PastaTemporaria pasta;
    const QString job = pasta.Escrever(QStringLiteral("diario.tnv"), "");
    QByteArray antigo;
    // Each line takes 27 bytes plus its digits: 10 × 28 + 90 × 29 + 100 × 30 = 5890 bytes, well
    // past the limit of 2000.
    for (int i = 0; i < 200; ++i) {
        antigo += "linha " + QByteArray::number(i) + " de uma noite antiga\n";
    }
    const QString log = pasta.Escrever(QStringLiteral("diario.log"), antigo);
    const qint64 limite = 2000;
    {
        TnDescritor d(log);
        TnRegistroAgendado registro(job, false, d.fd, limite);
        registro.Finalizar(SaidaSucesso);
    }
    const QByteArray agora = tnt::LerArquivo(log);
    // The measured size includes the removal notice, the new heading and the closing line, not
    // just the old lines that were kept.
    EXPECT_LT(agora.size(), limite);
    const QList<QByteArray> linhas = agora.split('\n');
    EXPECT_TRUE(linhas[0].startsWith("(execuções mais antigas removidas")) << linhas[0].data();
    // The first kept line is whole, and everything up to the newest old line
    // is there in order.
    EXPECT_TRUE(antigo.contains(linhas[1] + '\n')) << linhas[1].data();
    EXPECT_TRUE(linhas[1].startsWith("linha ")) << linhas[1].data();
    // Each old line has its own number right after "linha ", so indexOf finds the one true
    // position, and the whole tail from there must appear as one unbroken block.
    EXPECT_TRUE(agora.contains(antigo.mid(antigo.indexOf(linhas[1]))));
    EXPECT_TRUE(agora.contains("fim, código 0 (backup concluído sem erros)"));
}

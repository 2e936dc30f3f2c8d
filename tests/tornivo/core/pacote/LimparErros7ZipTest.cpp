/*
 * Checks the filter that strips noise from the error text of a 7-Zip run, comparing its output
 * with exact expected text. Handwritten cases cover single rules: progress lines, runs of blank
 * lines, line breaks and one harmless warning report. That report is then altered one line at a
 * time, or cut short, to show that a near match is kept. Finally, recorded 7zz output is given the
 * heading line of a failed run and passed through the same filter, checking first selected lines
 * and then one whole text.
 */
#include "tornivo/core/pacote/LimparErros7Zip.h"

#include "fixtures/TestEnv.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cctype>
#include <string>

using namespace tn;
using namespace tn::tornivo;

namespace {

// Joins with CR LF and adds none after the last line, which is also the form the filter returns.
// An empty last item therefore leaves a trailing break.
QString Juntar(const QStringList& linhas) {
    return linhas.join(QStringLiteral("\r\n"));
}

// One input and its exact result. The name becomes the test's suffix, so it must be unique and use
// only letters, digits and underscores.
struct TCasoLimpeza {
    const char* nome;
    QString entrada;
    QString esperado;
};

// The known report of a run whose only complaint was the unreadable
// "System Volume Information" folder, as it stands once the noise is gone.
QStringList AvisoInofensivo() {
    // Eleven lines, indices 0 to 10. The tests that replace a line address it by index, so adding
    // or moving a line here means renumbering them. It has no noise, no two blank lines in a row
    // and no blank at either end, so the filter either drops it as a whole or leaves it unchanged.
    return {QStringLiteral("Erro 1 executando: D:\\bk\\7zcomand.bat"),
            QStringLiteral("7-Zip 9.20  Copyright (c) 1999-2010 Igor Pavlov  2010-11-18"),
            QString(),
            QStringLiteral("System Volume Information\\:  WARNING: Acesso negado."),
            QString(),
            QStringLiteral("WARNINGS for files:"),
            QString(),
            QStringLiteral("System Volume Information\\ : Acesso negado."),
            QStringLiteral("----------------"),
            QString(),
            QStringLiteral("WARNING: Cannot find 1 file")};
}

// The list is taken by value, so the caller's report stays intact and only the returned copy has
// the new line. The index must exist already.
QStringList Trocar(QStringList linhas, int indice, const QString& texto) {
    linhas[indice] = texto;
    return linhas;
}

class SevenZipErrorCleanup : public ::testing::TestWithParam<TCasoLimpeza> {};

TEST_P(SevenZipErrorCleanup, GivesTheExpectedText) {
    EXPECT_EQ(LimparErros7Zip(GetParam().entrada), GetParam().esperado);
}

// An unrelated error placed after the report. It shows that dropping the harmless part does not
// take a real failure with it.
const QString kFtp = QStringLiteral("FTP: falha");

// Some results are easy to misread. In a run of blank lines the first survives as written, so
// three spaces followed by a tab leave the three spaces. "Compr", "c" and "Compressin" go because
// each is a beginning of "compressing", while "Compx" and "Comp ressing" stay. "Scanning" goes
// only as a whole line. In "d\n\re" the two characters are separate breaks, which yields a blank
// line between d and e. Blanks around the whole text are trimmed, but the indent of an inner line
// is kept.
INSTANTIATE_TEST_SUITE_P(
    Rules, SevenZipErrorCleanup,
    ::testing::Values(
        TCasoLimpeza{"empty", QString(), QString()},
        TCasoLimpeza{"only_blanks_and_controls", QStringLiteral(" \r\n\t\x01 \r\n"), QString()},
        TCasoLimpeza{
            "only_progress",
            Juntar({QStringLiteral("Compressing  dados\\a.txt"), QStringLiteral("Scanning"),
                    QString(), QStringLiteral("  COMPRESSING  dados\\b.txt"),
                    QStringLiteral("Creating archive D:\\bk\\x.7z"), QString()}),
            QString()},
        TCasoLimpeza{
            "three_blanks_become_one",
            Juntar({QStringLiteral("a"), QString(), QString(), QString(), QStringLiteral("b")}),
            QStringLiteral("a\r\n\r\nb")},
        TCasoLimpeza{"blank_of_spaces_counts_as_blank",
                     Juntar({QStringLiteral("a"), QStringLiteral("   "), QStringLiteral("\t"),
                             QStringLiteral("b")}),
                     QStringLiteral("a\r\n   \r\nb")},
        // Noise between two blank lines leaves the flag alone: one blank.
        TCasoLimpeza{"progress_between_blanks",
                     Juntar({QStringLiteral("a"), QString(), QStringLiteral("Compressing x"),
                             QString(), QStringLiteral("b")}),
                     QStringLiteral("a\r\n\r\nb")},
        TCasoLimpeza{"beginnings_of_compressing",
                     Juntar({QStringLiteral("a"), QStringLiteral("Compr"), QStringLiteral("c"),
                             QStringLiteral("Compressin"), QStringLiteral("Compx"),
                             QStringLiteral("Comp ressing")}),
                     QStringLiteral("a\r\nCompx\r\nComp ressing")},
        TCasoLimpeza{"scanning_only_whole",
                     Juntar({QStringLiteral("SCANNING"), QStringLiteral("Scanning the drive:"),
                             QStringLiteral("Scan")}),
                     QStringLiteral("Scanning the drive:\r\nScan")},
        TCasoLimpeza{"creating_archive_by_its_start",
                     Juntar({QStringLiteral("creating ARCHIVE: /bk/x.7z"),
                             QStringLiteral("Creating archiv"), QStringLiteral("ok")}),
                     QStringLiteral("Creating archiv\r\nok")},
        TCasoLimpeza{"cr_lf_and_mixed_breaks", QStringLiteral("a\rb\nx\r\nd\n\re"),
                     QStringLiteral("a\r\nb\r\nx\r\nd\r\n\r\ne")},
        TCasoLimpeza{"lines_keep_inner_spaces",
                     QStringLiteral("\r\n  Erro 2 executando: x  \r\n  detalhe  \r\n"),
                     QStringLiteral("Erro 2 executando: x  \r\n  detalhe")},
        TCasoLimpeza{"harmless_warning_alone", Juntar(AvisoInofensivo()), QString()},
        TCasoLimpeza{"harmless_warning_and_another_error", Juntar(AvisoInofensivo() << kFtp), kFtp},
        TCasoLimpeza{
            "harmless_warning_ignores_case",
            Juntar(Trocar(AvisoInofensivo(), 10, QStringLiteral("warning: cannot FIND 1 file"))
                   << kFtp),
            kFtp},
        TCasoLimpeza{"harmless_warning_with_progress_inside",
                     Juntar(QStringList(AvisoInofensivo()).mid(0, 3)
                            << QStringLiteral("Compressing  x")
                            << QStringList(AvisoInofensivo()).mid(3) << kFtp),
                     kFtp}),
    [](const auto& info) { return std::string(info.param.nome); });

// One failed test of the known report, and the report is kept whole.
class BrokenHarmlessWarning : public ::testing::TestWithParam<std::pair<int, const char*>> {};

// The unrelated error at the end guarantees there is something to keep in any case, so the
// comparison shows whether the report itself survived. Input and output must be identical, since
// the altered text gives the other rules nothing to remove.
TEST_P(BrokenHarmlessWarning, KeepsTheReport) {
    const QStringList linhas =
        Trocar(AvisoInofensivo(), GetParam().first, QString::fromUtf8(GetParam().second)) << kFtp;
    EXPECT_EQ(LimparErros7Zip(Juntar(linhas)), Juntar(linhas));
}

INSTANTIATE_TEST_SUITE_P(
    OneCheckFails, BrokenHarmlessWarning,
    ::testing::Values(std::pair{0, "Erro 2 executando: D:\\bk\\7zcomand.bat"},
                      std::pair{1, "7 Zip 9.20"},
                      std::pair{3, "System Volume Information\\: WARNING: Acesso negado."},
                      std::pair{5, "WARNINGS for file:"},
                      std::pair{7, "System Volume Information\\ : Acesso negado"},
                      std::pair{10, "WARNING: Cannot find 2 files"}),
    [](const auto& info) { return "line" + std::to_string(info.param.first); });

TEST(LimparErros7Zip, HarmlessWarningNeedsMoreThanTenLines) {
    // Ten lines cannot hold the whole report.
    const QStringList curto = QStringList(AvisoInofensivo()).mid(0, 10);
    // The cut removes index 10 and leaves the blank line at index 9 as the last, so the joined
    // text ends in a break. The filter trims that, hence trimmed() on the expected side.
    EXPECT_EQ(LimparErros7Zip(Juntar(curto)), Juntar(curto).trimmed());
}

// What the real 7zz printed, recorded in tests/tornivo/core/pacote/dados/<version>/,
// as the packer puts it into the run's error text.
QString ErroGravado(const QString& arquivo, int codigo) {
    // The path is built from the source folder fixed at compile time, so the recordings are found
    // whatever the working directory is.
    const QByteArray bruto = tnt::LerArquivo(
        QStringLiteral(TN_SOURCE_DIR "/tests/tornivo/core/pacote/dados/") + arquivo);
    QStringList linhas = QString::fromUtf8(bruto).split(QLatin1Char('\n'));
    // A file ending in a newline splits into one extra empty piece. Only that piece is removed;
    // real blank lines at the end of the recording stay for the filter to deal with.
    if (!linhas.isEmpty() && linhas.last().isEmpty()) {
        linhas.removeLast();
    }
    // The exit code comes from the test case, not from the recording, and the heading line goes
    // before the first recorded line.
    return QStringLiteral("Erro %1 executando: /tmp/tn7z/Backup/7zcomand.sh\r\n").arg(codigo) +
           Juntar(linhas);
}

// One recording, the exit code to put in its heading and the lines to look for. Those are compared
// as whole lines, so a fragment would not be found.
struct TCasoGravado {
    const char* arquivo;
    int codigo;
    // Lines the user must still see, in this order.
    std::vector<const char*> mantidas;
};

class Recorded7ZipReports : public ::testing::TestWithParam<TCasoGravado> {};

TEST_P(Recorded7ZipReports, KeepsTheReportWithoutNoise) {
    const QString erro = ErroGravado(QString::fromUtf8(GetParam().arquivo), GetParam().codigo);
    ASSERT_FALSE(erro.isEmpty());
    const QString limpo = LimparErros7Zip(erro);
    const QStringList linhas = limpo.split(QStringLiteral("\r\n"));
    EXPECT_TRUE(
        linhas.first().startsWith(QStringLiteral("Erro %1 executando:").arg(GetParam().codigo)));
    // The index from which the next expected line is searched, which enforces the order and stops
    // one output line from serving two expectations. A match at index 6 moves it to 7.
    qsizetype onde = 0;
    for (const char* m : GetParam().mantidas) {
        const qsizetype achou = linhas.indexOf(QString::fromUtf8(m), onde);
        // A line that is not found gives -1, which is below any start index and fails here. The
        // max below then leaves the position where it was, so the remaining lines are still
        // checked.
        EXPECT_GE(achou, onde) << m;
        onde = std::max(onde, achou + 1);
    }
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        EXPECT_FALSE(linhas[i].startsWith(QStringLiteral("Creating archive")))
            << linhas[i].toStdString();
        // The first line has no predecessor to compare with. Trimming both lines makes one that
        // holds only spaces count as blank too.
        if (i > 0) {
            EXPECT_FALSE(linhas[i].trimmed().isEmpty() && linhas[i - 1].trimmed().isEmpty())
                << "two blank lines at " << i;
        }
    }
    EXPECT_FALSE(limpo.endsWith(QLatin1Char('\n')));
}

INSTANTIATE_TEST_SUITE_P(
    Real7zz_26_02, Recorded7ZipReports,
    ::testing::Values(
        TCasoGravado{"7zz-26.02/fonte-ausente.txt",
                     1,
                     {"Scanning the drive:", "WARNING: errno=2 : No such file or directory",
                      "tmp/tn7z/Sumiu", "Scan WARNINGS for files and folders:",
                      "tmp/tn7z/Sumiu : errno=2 : No such file or directory", "Scan WARNINGS: 1"}},
        TCasoGravado{"7zz-26.02/senha-fonte-ausente.txt",
                     1,
                     {"WARNING: errno=2 : No such file or directory", "tmp/tn7z/Sumiu",
                      "Enter password (will not be echoed):", "Scan WARNINGS: 1"}},
        TCasoGravado{"7zz-26.02/lista-ausente.txt",
                     7,
                     {"Command Line Error:", "The file operation error for listfile",
                      "errno=2 : No such file or directory", "/tmp/tn7z/Backup/nada.txt"}},
        TCasoGravado{"7zz-26.02/arquivo-e-pasta.txt",
                     2,
                     {"Error:", "There is a folder with the name of archive",
                      "/tmp/tn7z/Backup/2112311536.7z",
                      "System ERROR:", "errno=21 : Is a directory"}}));

TEST(LimparErros7Zip, WholeRecordedReport) {
    // The whole text of one recorded report after the filter, line by line.
    const QString limpo =
        LimparErros7Zip(ErroGravado(QStringLiteral("7zz-26.02/fonte-ausente.txt"), 1));
    // The exact comparison also fixes what a search for single lines cannot: one blank between
    // blocks, the leading space of the locale line, and "Scanning the drive:" surviving because it
    // is more than the bare word "Scanning".
    const QStringList esperado = {
        QStringLiteral("Erro 1 executando: /tmp/tn7z/Backup/7zcomand.sh"),
        QString(),
        QStringLiteral("7-Zip (z) 26.02 (x64) : Copyright (c) 1999-2026 Igor Pavlov : 2026-06-25"),
        QStringLiteral(" 64-bit locale=C.UTF-8 Threads:15 OPEN_MAX:20000"),
        QString(),
        QStringLiteral("Scanning the drive:"),
        QString(),
        QStringLiteral("WARNING: errno=2 : No such file or directory"),
        QStringLiteral("tmp/tn7z/Sumiu"),
        QString(),
        QStringLiteral("2 folders, 2 files, 7 bytes (1 KiB)"),
        QString(),
        QStringLiteral("Add new data to archive: 2 folders, 2 files, 7 bytes (1 KiB)"),
        QString(),
        QStringLiteral("Files read from disk: 2"),
        QStringLiteral("Archive size: 239 bytes (1 KiB)"),
        QString(),
        QStringLiteral("Scan WARNINGS for files and folders:"),
        QString(),
        QStringLiteral("tmp/tn7z/Sumiu : errno=2 : No such file or directory"),
        QStringLiteral("----------------"),
        QStringLiteral("Scan WARNINGS: 1")};
    EXPECT_EQ(limpo, Juntar(esperado));
}

} // namespace

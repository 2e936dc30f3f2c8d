// The 7-Zip packer's own rules, with the outside program replaced: its
// command, where 7-Zip is looked for, the exit codes that are not 7-Zip's.
#include "fixtures/TestEnv.h"
#include "shared/arquivo/ArquivoExclusivo.h"
#include "shared/programa/TnErro.h"
#include "tornivo/core/HostTeste.h"
#include "tornivo/core/etapa/TnAbortoSilencioso.h"
#include "tornivo/core/pacote/Apoio7Zip.h"
#include "tornivo/core/pacote/TnCompactador7Zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tn;
using namespace tn::tornivo;
using tnt::Grupo;

namespace {

// One row of the command table. An empty exclusao means no "-xr@" argument is expected, and an
// empty stdbuf means 7-Zip is started directly instead of through that program.
struct TCasoComando {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must differ from row to row.
    const char* nome;
    QString exclusao;
    // Just a flag: the command says that a password will come with a bare "-p" and has no value
    // for it.
    bool senha;
    QString stdbuf;
    QString programa;
    QStringList argumentos;
};

class Comando7Zip : public ::testing::TestWithParam<TCasoComando> {};

// The archive path holds an apostrophe, a space and "$(x)", all of which a shell would treat
// specially. It must arrive as one argument, unchanged and unquoted, which shows that the command
// goes straight to the program.
TEST_P(Comando7Zip, ArgumentVectorWithoutAShell) {
    TnCompactador7Zip z;
    z.FFile7Zip = QStringLiteral("/usr/bin/7zz");
    const TnComando c =
        z.Comando7Zip(QStringLiteral("/d/it's $(x)/X.7z"), QStringLiteral("/p/fi.txt"),
                      GetParam().exclusao, GetParam().senha, GetParam().stdbuf);
    EXPECT_EQ(c.programa, GetParam().programa);
    EXPECT_EQ(c.argumentos, GetParam().argumentos);
    // The lists' paths are relative to the root.
    EXPECT_EQ(c.pasta, QStringLiteral("/"));
    // This holds for the row with senha true as well: the builder gets only the flag, so whoever
    // runs the command has to supply the password as its input.
    EXPECT_TRUE(c.entrada.isEmpty());
}

// The argument lists are compared whole, so their order counts too. In the third row stdbuf
// becomes the program, and "-oL" and the path of 7-Zip move in front of "a"; the rest stays as in
// the row without stdbuf.
INSTANTIATE_TEST_SUITE_P(
    Cases, Comando7Zip,
    ::testing::Values(TCasoComando{"exclusions_and_password",
                                   QStringLiteral("/p/fe.txt"),
                                   true,
                                   QString(),
                                   QStringLiteral("/usr/bin/7zz"),
                                   {QStringLiteral("a"), QStringLiteral("/d/it's $(x)/X.7z"),
                                    QStringLiteral("-snl"), QStringLiteral("-bsp1"),
                                    QStringLiteral("-bb1"), QStringLiteral("-ir0@/p/fi.txt"),
                                    QStringLiteral("-xr@/p/fe.txt"), QStringLiteral("-p")}},
                      TCasoComando{"no_exclusions_no_password",
                                   QString(),
                                   false,
                                   QString(),
                                   QStringLiteral("/usr/bin/7zz"),
                                   {QStringLiteral("a"), QStringLiteral("/d/it's $(x)/X.7z"),
                                    QStringLiteral("-snl"), QStringLiteral("-bsp1"),
                                    QStringLiteral("-bb1"), QStringLiteral("-ir0@/p/fi.txt")}},
                      TCasoComando{"line_by_line",
                                   QString(),
                                   false,
                                   QStringLiteral("/usr/bin/stdbuf"),
                                   QStringLiteral("/usr/bin/stdbuf"),
                                   {QStringLiteral("-oL"), QStringLiteral("/usr/bin/7zz"),
                                    QStringLiteral("a"), QStringLiteral("/d/it's $(x)/X.7z"),
                                    QStringLiteral("-snl"), QStringLiteral("-bsp1"),
                                    QStringLiteral("-bb1"), QStringLiteral("-ir0@/p/fi.txt")}}),
    [](const auto& info) { return std::string(info.param.nome); });

// Only the leading "/" goes: "/bk/Firebird/x.FBK" becomes "bk/Firebird/x.FBK", while
// "relativo/a.txt" has none and stays as it is. Masks, upper and lower case and a folder's closing
// "/" are kept, and every line ends in CR LF, the last one too.
TEST(ListaInclusao7Zip, CutsTheRootOfEachSource) {
    const QString texto = TnCompactador7Zip::TextoListaInclusao(
        Grupo({QStringLiteral("/bk/Firebird/x.FBK"), QStringLiteral("/Dados/"),
               QStringLiteral("/dados/*.fdb"), QStringLiteral("relativo/a.txt")},
              QStringLiteral("x.7z")));
    EXPECT_EQ(texto,
              QStringLiteral("bk/Firebird/x.FBK\r\nDados/\r\ndados/*.fdb\r\nrelativo/a.txt\r\n"));
}

// A folder on PATH holding fake programs of the given names.
class PathFalso {
public:
    // The old PATH is saved before the body replaces it. The new value is this folder alone, with
    // nothing appended, so a 7-Zip installed on the machine cannot be found and change the result.
    explicit PathFalso(const QStringList& nomes) : FAntigo(qgetenv("PATH")) {
        for (const QString& n : nomes) {
            const QString c = FPasta.Escrever(n, "#!/bin/sh\n");
            // Without the execute bit a search for programs could pass the file over.
            QFile::setPermissions(c, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", FPasta.Caminho().toLocal8Bit());
    }
    // Runs at the end of the scope even when a test leaves early. PATH is put back before FPasta
    // is destroyed, since members go after the destructor's body.
    ~PathFalso() { qputenv("PATH", FAntigo); }
    QString Em(const QString& nome) const { return FPasta.Arquivo(nome); }

private:
    tnt::PastaTemporaria FPasta;
    QByteArray FAntigo;
};

// Each block takes away the name that won the block before, which gives the order 7zz, 7z, 7za.
// The same packer is used throughout, so each search must also replace the path found by the last
// one.
TEST(Localizar7Zip, OrderOfTheNames) {
    TnCompactador7Zip z;
    {
        PathFalso p({QStringLiteral("7za"), QStringLiteral("7z"), QStringLiteral("7zz")});
        EXPECT_TRUE(z.Localizar7Zip());
        EXPECT_EQ(z.FFile7Zip, p.Em(QStringLiteral("7zz")));
    }
    {
        PathFalso p({QStringLiteral("7za"), QStringLiteral("7z")});
        EXPECT_TRUE(z.Localizar7Zip());
        EXPECT_EQ(z.FFile7Zip, p.Em(QStringLiteral("7z")));
    }
    {
        PathFalso p({QStringLiteral("7za")});
        EXPECT_TRUE(z.Localizar7Zip());
        EXPECT_EQ(z.FFile7Zip, p.Em(QStringLiteral("7za")));
    }
}

TEST(Localizar7Zip, MissingStopsBeforeWritingAnything) {
    tnt::PastaTemporaria destino;
    TnCompactador7Zip z;
    tnt::ContextoTeste ctx;
    ctx.contexto.FDirDestino = destino.Caminho() + QStringLiteral("/");
    {
        // The folder has a program in it, but under a name that is not one of those looked for.
        PathFalso p({QStringLiteral("7zip-nao")});
        EXPECT_FALSE(z.Localizar7Zip());
    }
    EXPECT_EQ(z.FFile7Zip, QString());
    try {
        // The real PATH is back by now, so even where 7-Zip is installed the empty FFile7Zip alone
        // decides that this call fails.
        z.Compactar7Zip({Grupo({QStringLiteral("/etc/hostname")}, QStringLiteral("x.7z"))},
                        ctx.contexto);
        FAIL() << "packed without 7-Zip";
    } catch (const TnAbortoSilencioso&) {
        FAIL() << "a missing 7-Zip must be shown";
    } catch (const TnErro& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("7-Zip\\7z.exe não encontrado."));
    }
    // The destination exists and could be written, yet neither a list nor an archive was begun
    // before the error.
    EXPECT_EQ(QDir(destino.Caminho()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList());
}

// Uses lstat, so a symbolic link would show its own mode and not its target's. The mask drops the
// file type but keeps the setuid, setgid and sticky bits, so a match with 0700 rules those out as
// well. If lstat fails, the zeroed struct gives 0.
mode_t Modo(const QString& caminho) {
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(caminho).constData(), &st), 0) << caminho.toStdString();
    return st.st_mode & 07777;
}

// The packer with a stand-in for the process runner, over real sources.
class SevenZipWithAStandInRunner : public ::testing::Test {
protected:
    void SetUp() override {
        // Nothing has to exist at this path, because the tests set Executor and the program is
        // never started.
        z.FFile7Zip = QStringLiteral("/usr/bin/7zz");
        ctx.contexto.FDirDestino = destino.Caminho() + QStringLiteral("/");
        // A line from an earlier step of the run: the packer must add to the report and not
        // replace it.
        ctx.erros.Adicionar(QStringLiteral("FTP: antes"));
        fontes.Escrever(QStringLiteral("a/x.txt"), "x");
        fontes.Escrever(QStringLiteral("b/c.txt"), "c");
        fontes.Escrever(QStringLiteral("d/y.txt"), "y");
        // The sources' folder as the include lists write it, without the first "/": "/tmp/x" gives
        // "tmp/x".
        rel = fontes.Caminho().mid(1);
    }
    QString Arquivo(const QString& nome) const { return ctx.contexto.FDirDestino + nome; }
    QString Fonte(const char* nome) const {
        return fontes.Caminho() + QLatin1Char('/') + QLatin1String(nome);
    }
    // Stores the report only when packing returns. A test that expects an exception must read
    // ctx.erros itself, as erro is then still empty.
    void Compactar(const TnPlanoBackup& plano) {
        z.Compactar7Zip(plano, ctx.contexto);
        erro = ctx.erros.Texto();
    }
    // Two groups, so that a test can see whether the second is still packed after the first one
    // fails.
    void Compactar() {
        Compactar({Grupo({Fonte("a/"), Fonte("b/c.txt")}, QStringLiteral("g1.7z")),
                   Grupo({Fonte("d/")}, QStringLiteral("g2.7z"))});
    }
    // The archive 7-Zip is told to write: its argument after "a".
    static QString Saida(const TnComando& c) {
        // The search compares whole arguments, so a path containing the letter does not match. It
        // also works behind stdbuf: in "-oL", "/usr/bin/7zz", "a", the index 2 leads to argument
        // 3.
        return c.argumentos.value(c.argumentos.indexOf(QStringLiteral("a")) + 1);
    }
    // Reports show the archive's final path, although 7-Zip itself is given a path in the private
    // folder.
    QString Exibido(const QString& nome) const {
        return QStringLiteral("/usr/bin/7zz a ") + Arquivo(nome);
    }

    tnt::PastaTemporaria destino;
    tnt::PastaTemporaria fontes;
    QString rel;
    TnCompactador7Zip z;
    tnt::ContextoTeste ctx;
    QString erro;
    // The text of the include list at each call of the runner, in order.
    QStringList chamadas;
};

TEST_F(SevenZipWithAStandInRunner, Runs7ZipWithPrivateListsAndRenamesTheFinishedArchive) {
    QStringList pastasPrivadas;
    z.Executor = [&](const TnComando& c, const TnManipuladorLinha& m,
                     const std::atomic<bool>* can) {
        EXPECT_TRUE(c.argumentos.contains(QStringLiteral("-snl")));
        EXPECT_TRUE(c.entrada.isEmpty());
        // The runner polls the run's own cancel token.
        EXPECT_EQ(can, ctx.cancelamento.Sinal());
        // Drops the five characters of "-ir0@": "-ir0@/p/fi.txt" gives "/p/fi.txt".
        const QString lista = c.argumentos.filter(QStringLiteral("-ir0@")).value(0).mid(5);
        const QString pastaLista = QFileInfo(lista).path();
        // The lists are in a folder of their own no one else may enter,
        // away from the destination that other users may write.
        EXPECT_EQ(Modo(pastaLista), 0700u);
        EXPECT_FALSE(pastaLista.startsWith(destino.Caminho()));
        chamadas << QString::fromUtf8(tnt::LerArquivo(lista));
        // 7-Zip writes into a private folder beside the archive, reached
        // through this process's descriptor of it; nothing exists under the
        // archive's name while it works.
        const QString saida = Saida(c);
        EXPECT_TRUE(saida.startsWith(QStringLiteral("/proc/self/fd/"))) << saida.toStdString();
        const QStringList aoLado =
            QDir(destino.Caminho()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        EXPECT_EQ(aoLado.size(), 1);
        EXPECT_TRUE(EhNomeTemporario(aoLado.value(0)));
        const QString pastaSaida = destino.Arquivo(aoLado.value(0));
        EXPECT_EQ(Modo(pastaSaida), 0700u);
        pastasPrivadas << pastaLista << pastaSaida;
        // The path given to 7-Zip ends in the archive's own name, so this looks for that same name
        // in the destination.
        EXPECT_FALSE(QFileInfo::exists(Arquivo(QFileInfo(saida).fileName())));
        // The handler gets this by reference and may set it to ask for a stop; without a cancel it
        // must stay false.
        bool abortar = false;
        m(QStringLiteral("linha 1"), abortar);
        m(QString(), abortar);
        m(QStringLiteral("linha 3"), abortar);
        EXPECT_FALSE(abortar);
        QFile f(saida);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Each archive gets its own name as content, so the check after the run can tell that
        // "g1.7z" was not swapped with "g2.7z".
        f.write(QFileInfo(saida).fileName().toUtf8());
        return 0;
    };
    // Both groups run and each prints three lines, yet FLogCmd is expected to hold three, not six:
    // it keeps the output of the last archive only.
    Compactar();
    EXPECT_EQ(erro, QStringLiteral("FTP: antes"));
    EXPECT_EQ(chamadas,
              QStringList({rel + QStringLiteral("/a/\r\n") + rel + QStringLiteral("/b/c.txt\r\n"),
                           rel + QStringLiteral("/d/\r\n")}));
    for (const char* nome : {"g1.7z", "g2.7z"}) {
        EXPECT_EQ(tnt::LerArquivo(Arquivo(QLatin1String(nome))), QByteArray(nome));
    }
    // An empty output line is kept as an empty line.
    EXPECT_EQ(z.FLogCmd, QStringLiteral("linha 1\r\n\r\nlinha 3"));
    // Each line, the empty one too, went to the status line.
    EXPECT_EQ(ctx.host.Estados,
              (QStringList{QStringLiteral("linha 1"), QString(), QStringLiteral("linha 3"),
                           QStringLiteral("linha 1"), QString(), QStringLiteral("linha 3")}));
    // The copy users look at holds the last archive's list, private; no
    // script and no exclusion list were written, the private folders are gone.
    EXPECT_EQ(tnt::LerArquivo(Arquivo(QStringLiteral("fi.txt"))),
              (rel + QStringLiteral("/d/\r\n")).toUtf8());
    EXPECT_EQ(Modo(Arquivo(QStringLiteral("fi.txt"))), 0600u);
    EXPECT_FALSE(QFileInfo::exists(Arquivo(QStringLiteral("7zcomand.sh"))));
    EXPECT_FALSE(QFileInfo::exists(Arquivo(QStringLiteral("fe.txt"))));
    for (const QString& p : pastasPrivadas) {
        EXPECT_FALSE(QFileInfo::exists(p)) << p.toStdString();
    }
    // Hidden entries are listed too, so a leftover under a temporary name would show up here.
    EXPECT_EQ(
        QDir(destino.Caminho()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
        QStringList({QStringLiteral("fi.txt"), QStringLiteral("g1.7z"), QStringLiteral("g2.7z")}));
}

TEST_F(SevenZipWithAStandInRunner, CancelThroughTheTokenTheRunnerIsGiven) {
    z.Executor = [&](const TnComando& c, const TnManipuladorLinha& m,
                     const std::atomic<bool>* can) {
        bool abortar = false;
        // One line comes before the cancel and one after it; both must reach the report, so output
        // is not cut off at the moment of the cancel.
        m(QStringLiteral("antes"), abortar);
        // The user cancels while 7-Zip works: a runner sees it on the token
        // it was given, ends the program and says so.
        ctx.cancelamento.Cancelar();
        EXPECT_TRUE(can->load());
        m(QStringLiteral("depois"), abortar);
        // What 7-Zip had written when it was stopped is no archive.
        QFile parcial(Saida(c));
        // The partial file is really written, so its absence later shows that the packer discarded
        // it and did not rename it.
        EXPECT_TRUE(parcial.open(QIODevice::WriteOnly));
        return TnCodigoCancelado;
    };
    Compactar({Grupo({Fonte("a/")}, QStringLiteral("g1.7z"))});
    // The order is fixed: the earlier report, the code with the command, the program's output,
    // then the archive that was not made.
    EXPECT_EQ(erro, QStringLiteral("FTP: antes\r\nErro 1223 executando: ") +
                        Exibido(QStringLiteral("g1.7z")) +
                        QStringLiteral("\r\nantes\r\ndepois\r\nArquivo não foi criado: ") +
                        Arquivo(QStringLiteral("g1.7z")));
    EXPECT_FALSE(QFileInfo::exists(Arquivo(QStringLiteral("g1.7z"))));
    // The copy of the include list stays even after a cancel; the private folder does not.
    EXPECT_EQ(
        QDir(destino.Caminho()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
        QStringList{QStringLiteral("fi.txt")});
    // The run, not the packer, closes the report with the cancel's line.
    EXPECT_FALSE(ctx.erros.CancelamentoRegistrado());
}

// This code ends the whole run: the exception leaves at the first archive, so the second group
// never reaches the runner, and no line is added to the report.
TEST_F(SevenZipWithAStandInRunner, Code259EndsSilently) {
    int vezes = 0;
    z.Executor = [&](const TnComando&, const TnManipuladorLinha&, const std::atomic<bool>*) {
        ++vezes;
        return 259;
    };
    EXPECT_THROW(Compactar(), TnAbortoSilencioso);
    EXPECT_EQ(vezes, 1);
    EXPECT_EQ(ctx.erros.Texto(), QStringLiteral("FTP: antes"));
    // Unlike after a cancel, not even "fi.txt" is left in the destination.
    EXPECT_EQ(
        QDir(destino.Caminho()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
        QStringList());
}

// A failed start does not end the run: the second group is tried as well and gets its own pair of
// lines.
TEST_F(SevenZipWithAStandInRunner, ProgramThatDoesNotStartBecomesAnErrorLine) {
    z.Executor = [&](const TnComando&, const TnManipuladorLinha&, const std::atomic<bool>*) {
        return TnCodigoNaoIniciou;
    };
    Compactar();
    // The program printed nothing, so its place in the report is an empty line, seen as two CR LF
    // in a row.
    EXPECT_EQ(
        erro,
        QStringLiteral("FTP: antes\r\nErro -2 executando: ") + Exibido(QStringLiteral("g1.7z")) +
            QStringLiteral("\r\n\r\nArquivo não foi criado: ") + Arquivo(QStringLiteral("g1.7z")) +
            QStringLiteral("\r\nErro -2 executando: ") + Exibido(QStringLiteral("g2.7z")) +
            QStringLiteral("\r\n\r\nArquivo não foi criado: ") + Arquivo(QStringLiteral("g2.7z")));
}

TEST(Compactar7Zip, TargetThatCannotBeCreatedEndsTheRun) {
    tnt::PastaTemporaria pasta;
    const QString arquivo = pasta.Escrever(QStringLiteral("ocupado"), "x");
    TnCompactador7Zip z;
    tnt::ContextoTeste ctx;
    z.FFile7Zip = QStringLiteral("/usr/bin/7zz");
    // The destination lies below a regular file, so no folder can be made there, whatever rights
    // the user has.
    ctx.contexto.FDirDestino = arquivo + QStringLiteral("/bk/");
    int vezes = 0;
    z.Executor = [&](const TnComando&, const TnManipuladorLinha&, const std::atomic<bool>*) {
        ++vezes;
        return 0;
    };
    EXPECT_THROW(
        z.Compactar7Zip({Grupo({pasta.Caminho() + QStringLiteral("/")}, QStringLiteral("x.7z"))},
                        ctx.contexto),
        TnErro);
    // The destination is prepared before 7-Zip is started, so the runner was never called.
    EXPECT_EQ(vezes, 0);
}

} // namespace

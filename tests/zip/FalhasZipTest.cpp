// A failed archive reports why and leaves nothing behind that could look
// like a backup: no archive, no temporary file, no segment.

#include "fixtures/LeitoresZip.h"
#include "fixtures/TestEnv.h"
#include "zip/TnErroZip.h"
#include "zip/TnEscritorZip.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <random>
#include <thread>

namespace {

// Each byte depends only on its position, so the source gives the same content in whatever order
// or however often it is read, without being held in memory. Since the bytes do not compress, the
// archive stays about as large as tamanho, and the size limits and volume counts in the tests
// below rely on that.
std::shared_ptr<tnt::FonteGerada> Ruido(uint64_t tamanho) {
    return std::make_shared<tnt::FonteGerada>(tamanho, [](uint64_t p) {
        uint64_t x = (p + 1) * 0x9E3779B97F4A7C15ull; // splitmix64: incompressible
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        return static_cast<uint8_t>(x ^ (x >> 31));
    });
}

// Runs Gravar and returns its error message ("" when it succeeded).
std::string Gravar(tn::zip::TnEscritorZip& zip) {
    // Only TnErroZip is turned into text; another exception type passes through to the caller. An
    // empty result means success, so the message checks in the tests fail on it.
    try {
        zip.Gravar();
        return {};
    } catch (const tn::zip::TnErroZip& e) {
        return e.what();
    }
}

// chmod sets the mode exactly, whereas a mode given at creation would be cut by the umask.
void Permitir(const QString& caminho, mode_t modo) {
    ::chmod(caminho.toUtf8().constData(), modo);
}

TEST(ZipFailures, FileThatVanishedBeforeWriting) {
    // Sources and target are separate folders, so anything listed in destino was left there by the
    // writer.
    tnt::PastaTemporaria fontes, destino;
    const QString a = fontes.Escrever(QStringLiteral("a.txt"), "a");
    const QString b = fontes.Escrever(QStringLiteral("b.txt"), "b");
    tn::zip::TnEscritorZip zip;
    zip.DefinirNomeArquivo(destino.Arquivo(QStringLiteral("f.zip")).toStdString());
    zip.AdicionarArquivo(a.toStdString());
    zip.AdicionarArquivo(b.toStdString());
    // Both files existed when they were added, so the failure can only surface inside Gravar, with
    // a.txt ahead of b.txt in the list.
    QFile::remove(b);
    const std::string erro = Gravar(zip);
    EXPECT_NE(erro.find("Não foi possível abrir o arquivo " + b.toStdString()), std::string::npos)
        << erro;
    EXPECT_TRUE(tnt::ArquivosEm(destino.Caminho()).isEmpty());
}

TEST(ZipFailures, PathsThatCannotBeExamined) {
    tnt::PastaTemporaria fontes;
    tn::zip::TnEscritorZip zip;
    zip.DefinirNomeArquivo(fontes.Arquivo(QStringLiteral("x.zip")).toStdString());
    // These three errors are thrown by the setting calls themselves, before Gravar is ever called.
    EXPECT_THROW(zip.AdicionarArquivo(fontes.Arquivo(QStringLiteral("nada.txt")).toStdString()),
                 tn::zip::TnErroZip);
    EXPECT_THROW(zip.DefinirPastaBase(fontes.Arquivo(QStringLiteral("nada")).toStdString()),
                 tn::zip::TnErroZip);
    EXPECT_THROW(zip.DefinirLimiteSegmento(1000), tn::zip::TnErroZip);
}

TEST(ZipFailures, UnreadableFile) {
    tnt::PastaTemporaria fontes, destino;
    // The child may run as another user: 0755 lets it reach the sources and 0777 lets it create
    // the archive, which leaves segredo.txt as the one thing it is refused.
    Permitir(fontes.Caminho(), 0755);
    Permitir(destino.Caminho(), 0777);
    const QString a = fontes.Escrever(QStringLiteral("a.txt"), "a");
    const QString b = fontes.Escrever(QStringLiteral("segredo.txt"), "b");
    // Mode 0 does not stop root from reading, which is why the writer runs in RodarSemPrivilegios.
    Permitir(b, 0);
    const std::string zip = destino.Arquivo(QStringLiteral("f.zip")).toStdString();
    // The child works on a copy of this process's memory and only the returned string comes back,
    // so the checks stand outside the lambda.
    const std::string erro = tnt::RodarSemPrivilegios([&] {
        tn::zip::TnEscritorZip z;
        z.DefinirNomeArquivo(zip);
        z.AdicionarArquivo(a.toStdString());
        z.AdicionarArquivo(b.toStdString());
        return Gravar(z);
    });
    EXPECT_NE(erro.find(b.toStdString()), std::string::npos) << erro;
    // 13 is EACCES on Linux.
    EXPECT_NE(erro.find("Erro 13"), std::string::npos) << erro;
    EXPECT_TRUE(tnt::ArquivosEm(destino.Caminho()).isEmpty());
}

TEST(ZipFailures, TargetWithoutPermissionOrMissing) {
    tnt::PastaTemporaria fontes, destino;
    Permitir(fontes.Caminho(), 0755);
    // 0555 lets the folder be entered and listed, but no file can be created in it.
    Permitir(destino.Caminho(), 0555);
    const QString a = fontes.Escrever(QStringLiteral("a.txt"), "a");
    Permitir(a, 0644);
    // The first target is refused by the folder's mode, the second because the folder nada does
    // not exist. Both must give the same message with the full target path.
    for (const QString& zip : {destino.Arquivo(QStringLiteral("f.zip")),
                               destino.Arquivo(QStringLiteral("nada/f.zip"))}) {
        const std::string erro = tnt::RodarSemPrivilegios([&] {
            tn::zip::TnEscritorZip z;
            z.DefinirNomeArquivo(zip.toStdString());
            z.AdicionarArquivo(a.toStdString());
            return Gravar(z);
        });
        EXPECT_NE(erro.find("Não foi possível criar o arquivo " + zip.toStdString()),
                  std::string::npos)
            << erro;
    }
    EXPECT_TRUE(tnt::ArquivosEm(destino.Caminho()).isEmpty());
}

// The parameter is the segment limit in bytes; 0 gives a single archive.
class FullDisk : public ::testing::TestWithParam<uint64_t> {};

TEST_P(FullDisk, IncompleteArchiveIsRemoved) {
    tnt::PastaTemporaria destino;
    const std::string zip = destino.Arquivo(QStringLiteral("f.zip")).toStdString();
    const uint64_t limite = GetParam();
    // The file size cap must be lower than the largest file the writer would make. The whole
    // archive of 2 MiB of noise passes 300 KiB, but segments of 128 KiB would never reach that, so
    // the split case uses 100 KiB.
    const std::string erro = tnt::RodarComLimiteArquivo(limite ? 100 * 1024 : 300 * 1024, [&] {
        tn::zip::TnEscritorZip z;
        z.DefinirLimiteSegmento(limite);
        z.DefinirNomeArquivo(zip);
        z.AdicionarFonte("ruido.bin", Ruido(2 << 20), 1700000000);
        return Gravar(z);
    });
    EXPECT_NE(erro.find("Erro ao gravar o arquivo"), std::string::npos) << erro;
    EXPECT_NE(erro.find("Erro 27"), std::string::npos) << erro; // EFBIG, as ENOSPC would be
    EXPECT_TRUE(tnt::ArquivosEm(destino.Caminho()).isEmpty())
        << tnt::ArquivosEm(destino.Caminho()).join(',').toStdString();
}

INSTANTIATE_TEST_SUITE_P(WholeAndSplit, FullDisk,
                         ::testing::Values(uint64_t{0}, uint64_t{128 * 1024}),
                         [](const auto& i) { return i.param ? "Split" : "Whole"; });

// NomeAbortar uses these values as indexes into kNomes, so both lists must keep the same order and
// length.
enum class ComoAbortar { Progresso, Item, Volume, OutraThread };

struct CasoAbortar {
    ComoAbortar como;
    uint64_t limite;
};

// The name joins the way of cancelling and the kind of archive: {Progresso, 1 << 20} becomes
// "ProgressSplit". GoogleTest needs these names to be unique within the suite.
std::string NomeAbortar(const ::testing::TestParamInfo<CasoAbortar>& i) {
    static const char* const kNomes[] = {"Progress", "Item", "Volume", "OtherThread"};
    return std::string(kNomes[static_cast<int>(i.param.como)]) +
           (i.param.limite ? "Split" : "Whole");
}

class Abortar : public ::testing::TestWithParam<CasoAbortar> {};

TEST_P(Abortar, NothingIsLeftBehind) {
    tnt::PastaTemporaria destino;
    tn::zip::TnEscritorZip zip;
    zip.DefinirLimiteSegmento(GetParam().limite);
    zip.DefinirTrabalhadores(2);
    zip.DefinirNomeArquivo(destino.Arquivo(QStringLiteral("a.zip")).toStdString());
    // Twenty incompressible sources of 1 MiB give enough items for the tenth-item case and, with a
    // 1 MiB limit, enough segments for the third-volume case.
    for (int i = 0; i < 20; ++i) {
        zip.AdicionarFonte("r" + std::to_string(i) + ".bin", Ruido(1 << 20), 1700000000);
    }
    // comecou is written by the progress callback and read by the thread outra, so it has to be
    // atomic.
    std::atomic<int> volumes{0}, itens{0};
    std::atomic<bool> comecou{false};
    const ComoAbortar como = GetParam().como;
    // All callbacks are installed in each case, but only the one that matches como can set
    // abortar. At 40 percent, part of the archive has already been produced.
    zip.DefinirProgresso([&](int p, bool& abortar) {
        comecou = p > 0;
        abortar = como == ComoAbortar::Progresso && p >= 40;
    });
    zip.DefinirItemProgresso([&](const std::string&, bool& abortar) {
        abortar = como == ComoAbortar::Item && ++itens == 10;
    });
    zip.DefinirNovoVolume([&](int, std::string&, bool& abortar) {
        abortar = como == ComoAbortar::Volume && ++volumes == 3;
    });
    std::thread outra;
    // Waiting for progress above 0 makes the call to Abortar arrive after the work has begun, not
    // before Gravar.
    if (como == ComoAbortar::OutraThread) {
        outra = std::thread([&] {
            while (!comecou) {
                std::this_thread::yield();
            }
            zip.Abortar();
        });
    }
    const std::string erro = Gravar(zip);
    // The thread holds references to zip and comecou, and destroying a joinable std::thread ends
    // the program, so it is joined before the checks.
    if (outra.joinable()) {
        outra.join();
    }
    // Each way of cancelling must give exactly this message, hence equality and not a search.
    EXPECT_EQ(erro, "Compactação cancelada.");
    EXPECT_TRUE(tnt::ArquivosEm(destino.Caminho()).isEmpty())
        << tnt::ArquivosEm(destino.Caminho()).join(',').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ways, Abortar,
                         ::testing::Values(CasoAbortar{ComoAbortar::Progresso, 0},
                                           CasoAbortar{ComoAbortar::Progresso, 1 << 20},
                                           CasoAbortar{ComoAbortar::Item, 1 << 20},
                                           CasoAbortar{ComoAbortar::Volume, 1 << 20},
                                           CasoAbortar{ComoAbortar::OutraThread, 0}),
                         NomeAbortar);

} // namespace

#include "shared/arquivo/OperacoesArquivo.h"

#include "fixtures/TestEnv.h"
#include "shared/programa/TnErro.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace tn;

namespace {

// A literal with its zero bytes, without the terminating one.
template <size_t N> QByteArray bytes(const char (&s)[N]) {
    return QByteArray(s, N - 1);
}

struct CasoLog {
    const char* nome;
    QByteArray conteudo;
    QString erros;
};

class LerErrosLogCasos : public ::testing::TestWithParam<CasoLog> {};

TEST_P(LerErrosLogCasos, SoAsLinhasComERROR) {
    tnt::PastaTemporaria t;
    EXPECT_EQ(LerErrosLog(t.escrever(QStringLiteral("gbak.log"), GetParam().conteudo)),
              GetParam().erros);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, LerErrosLogCasos,
    ::testing::Values(
        CasoLog{
            "SemErros",
            "gbak:readied database x for backup\ngbak:closing file, committing, and finishing\n",
            ""},
        CasoLog{
            "FimDeLinhaMisto",
            "gbak: ERROR:Unable to complete network request\r\ngbak:exiting before completion due "
            "to errors\r"
            "gbak: ERROR:I/O error during \"open\" operation\ngbak: error:minusculas nao contam\n",
            "gbak: ERROR:Unable to complete network request\r\ngbak: ERROR:I/O error during "
            "\"open\" operation"},
        CasoLog{"UltimaLinhaSemFim", "a\ngbak: ERROR:fim", "gbak: ERROR:fim"},
        CasoLog{"Windows1252", "gbak: ERROR:arquivo C:\\Relat\xf3rio.fdb\r\n",
                QStringLiteral("gbak: ERROR:arquivo C:\\Relatório.fdb")},
        CasoLog{"Utf8ComBom", "\xef\xbb\xbfgbak: ERROR:a\xc3\xa7\xc3\xa3o\n",
                QStringLiteral("gbak: ERROR:ação")},
        CasoLog{"Utf16ComBom", bytes("\xff\xfeg\0:\0 \0E\0R\0R\0O\0R\0:\0x\0\n\0"), "g: ERROR:x"},
        CasoLog{"Vazio", "", ""}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(LerErrosLog, ArquivoAusenteFalhaComOErroDoSistema) {
    tnt::PastaTemporaria t;
    try {
        LerErrosLog(t.arquivo(QStringLiteral("falta.log")));
        FAIL() << "no error";
    } catch (const TnErro& e) {
        EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Windows Erro 2 - ")))
            << e.mensagem().toStdString();
    }
}

TEST(ApagarComEspera, ApagaAusenteOuLiberadoDepois) {
    tnt::PastaTemporaria t;
    ApagarComEspera(t.arquivo(QStringLiteral("nao existe")));
    const QString f = t.escrever(QStringLiteral("x.fdb"), "x");
    ApagarComEspera(f);
    EXPECT_FALSE(QFileInfo::exists(f));

    // Something that cannot be deleted as a file (a folder) stands in for a
    // locked file until a thread frees it after about a second, putting a
    // plain file in its place.
    const QString preso = t.arquivo(QStringLiteral("preso"));
    t.escrever(QStringLiteral("preso/dentro"), "");
    const QString livre = t.escrever(QStringLiteral("livre"), "agora um arquivo");
    std::atomic<bool> liberado{false};
    std::thread liberar([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        liberado = true;
        QDir().rename(preso, t.arquivo(QStringLiteral("afastado")));
        QDir().rename(livre, preso);
    });
    EXPECT_NO_THROW(ApagarComEspera(preso));
    EXPECT_TRUE(liberado);
    liberar.join();
}

TEST(ApagarComEspera, QueNuncaSeLiberaFalhaComOErroDoSistema) {
    tnt::PastaTemporaria t;
    t.escrever(QStringLiteral("preso/dentro"), "");
    try {
        ApagarComEspera(t.arquivo(QStringLiteral("preso")));
        FAIL() << "no error";
    } catch (const TnErro& e) {
        EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Windows Erro 21 - ")))
            << e.mensagem().toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(t.arquivo(QStringLiteral("preso/dentro"))));
}

TEST(NomeLivre, PrimeiroNomeQueNaoExiste) {
    tnt::PastaTemporaria t;
    const QString base = t.arquivo(QStringLiteral("x"));
    EXPECT_EQ(NomeLivre(base, QStringLiteral("fbk")), base + QStringLiteral(".fbk"));
    t.escrever(QStringLiteral("x.fbk"), "");
    EXPECT_EQ(NomeLivre(base, QStringLiteral("fbk")), base + QStringLiteral("_1.fbk"));
    t.escrever(QStringLiteral("x_1.fbk"), "");
    EXPECT_EQ(NomeLivre(base, QStringLiteral("fbk")), base + QStringLiteral("_2.fbk"));
    // A folder or a dangling link takes the name just as a file does.
    QDir().mkpath(t.arquivo(QStringLiteral("x_2.fbk")));
    QFile::link(t.arquivo(QStringLiteral("nada")), t.arquivo(QStringLiteral("x_3.fbk")));
    EXPECT_EQ(NomeLivre(base, QStringLiteral("fbk")), base + QStringLiteral("_4.fbk"));
}

// The restore moves a live database aside: a move must never replace a file,
// and a failed one leaves both names as they were.
TEST(MoverArquivo, RenomeiaSemSubstituirNada) {
    tnt::PastaTemporaria t;
    const QString base = t.escrever(QStringLiteral("Meus Dados/BASE.FDB"), "base");
    const QString velho = t.arquivo(QStringLiteral("Meus Dados/BASEvelho.fdb"));
    EXPECT_NO_THROW(ConferirMoverArquivo(base, velho));
    MoverArquivo(base, velho);
    EXPECT_FALSE(QFileInfo::exists(base));
    EXPECT_EQ(tnt::lerArquivo(velho), QByteArray("base"));

    t.escrever(QStringLiteral("Meus Dados/BASE.FDB"), "nova");
    for (const auto& mover : {ConferirMoverArquivo, MoverArquivo}) {
        try {
            mover(base, velho);
            ADD_FAILURE() << "an existing target must fail the move";
        } catch (const TnErro& e) {
            EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Não foi possível mover \"") + base +
                                                QStringLiteral("\" para \"") + velho))
                << e.mensagem().toStdString();
            EXPECT_TRUE(e.mensagem().contains(QStringLiteral("Windows Erro 17 - ")));
        }
    }
    EXPECT_EQ(tnt::lerArquivo(base), QByteArray("nova"));
    EXPECT_EQ(tnt::lerArquivo(velho), QByteArray("base"));

    const QString ausente = t.arquivo(QStringLiteral("ausente.fdb"));
    EXPECT_THROW(ConferirMoverArquivo(ausente, t.arquivo(QStringLiteral("x"))), TnErro);
    EXPECT_THROW(MoverArquivo(ausente, t.arquivo(QStringLiteral("x"))), TnErro);
    EXPECT_FALSE(QFileInfo::exists(t.arquivo(QStringLiteral("x"))));
}

TEST(MoverArquivo, EntreSistemasDeArquivosCopiaEApaga) {
    QTemporaryDir memoria(QStringLiteral("/dev/shm/tnt-mover-XXXXXX"));
    tnt::PastaTemporaria t;
    if (!memoria.isValid()) {
        GTEST_SKIP() << "no memory file system here";
    }
    const QString origem = t.escrever(QStringLiteral("a.fdb"), QByteArray(3 << 20, 'x'));
    const QString destino = memoria.filePath(QStringLiteral("a.fdb"));
    MoverArquivo(origem, destino);
    EXPECT_FALSE(QFileInfo::exists(origem));
    EXPECT_EQ(tnt::lerArquivo(destino), QByteArray(3 << 20, 'x'));
}

} // namespace

#include "shared/firebird/ArquivoVersionado.h"

#include "fixtures/TestEnv.h"
#include "shared/programa/TnErro.h"
#include "shared/programa/Mensagem.h"
#include "shared/programa/Programa.h"
#include "shared/firebird/AlinharFerramentasFirebird.h"
#include "shared/firebird/InstalacaoFirebird.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tn;

namespace {

QByteArray binario(const QString& versao) {
    const QString serie = versao.section(QLatin1Char('.'), 0, 1);
    return QByteArray(64, '\0') + ("LI-V" + versao + " Firebird " + serie).toLatin1() + '\0';
}

QByteArray mensagens(unsigned char quinto) {
    QByteArray b("\x01\x01\x00\x00?\x4e\x02\x00", 8);
    b[4] = char(quinto);
    return b;
}

// Every message shown while the object lives, instead of stderr.
struct Mensagens {
    QStringList textos;
    Mensagens() {
        DefinirExibidor([this](const QString& t) { textos << t; });
    }
    ~Mensagens() { DefinirExibidor({}); }
};

TEST(ArquivoVersionado, ExtensaoENomesVersionados) {
    EXPECT_EQ(ExtensaoVersionada(QStringLiteral("/p/gbak")), QString());
    EXPECT_EQ(ExtensaoVersionada(QStringLiteral("/p/gbak.exe")), QStringLiteral(".exe"));
    EXPECT_EQ(ExtensaoVersionada(QStringLiteral("/p.d/firebird.msg")), QStringLiteral(".msg"));
    EXPECT_EQ(ExtensaoVersionada(QStringLiteral("/p.d/gfix")), QString());
    EXPECT_EQ(ExtensaoVersionada(QStringLiteral("/p/libfbclient.so.2")), QStringLiteral(".so.2"));
    EXPECT_EQ(InserirAntesDaExtensao(QStringLiteral("/p/libfbclient.so.2"), QStringLiteral("_3.0")),
              QStringLiteral("/p/libfbclient_3.0.so.2"));
    EXPECT_EQ(InserirAntesDaExtensao(QStringLiteral("/p/gbak"), QStringLiteral("_2.5.9.27139")),
              QStringLiteral("/p/gbak_2.5.9.27139"));
}

TEST(LocalizarArqVerAproximada, ParteMaisLongaDaVersaoQueExiste) {
    tnt::PastaTemporaria t;
    const QString gbak = t.arquivo(QStringLiteral("gbak"));
    EXPECT_EQ(LocalizarArqVerAproximada(QStringLiteral("2.5.9.27139"), gbak), QString());
    t.escrever(QStringLiteral("gbak_2"), "");
    EXPECT_EQ(LocalizarArqVerAproximada(QStringLiteral("2.5.9.27139"), gbak),
              t.arquivo(QStringLiteral("gbak_2")));
    t.escrever(QStringLiteral("gbak_2.5"), "");
    t.escrever(QStringLiteral("gbak_2.5.9"), "");
    EXPECT_EQ(LocalizarArqVerAproximada(QStringLiteral("2.5.9.27139"), gbak),
              t.arquivo(QStringLiteral("gbak_2.5.9")));
    t.escrever(QStringLiteral("gbak_2.5.9.27139"), "");
    EXPECT_EQ(LocalizarArqVerAproximada(QStringLiteral("2.5.9.27139"), gbak),
              t.arquivo(QStringLiteral("gbak_2.5.9.27139")));
    // Never more than the parts the version has; an empty version finds nothing.
    EXPECT_EQ(LocalizarArqVerAproximada(QStringLiteral("2.5"), gbak),
              t.arquivo(QStringLiteral("gbak_2.5")));
    EXPECT_EQ(LocalizarArqVerAproximada(QString(), gbak), QString());

    t.escrever(QStringLiteral("firebird_2.1.msg"), "");
    EXPECT_EQ(LocalizarArqVerAproximada(QStringLiteral("2.1.3.18185"),
                                        t.arquivo(QStringLiteral("firebird.msg"))),
              t.arquivo(QStringLiteral("firebird_2.1.msg")));

    // The recovery tool takes a bare name as being in its own folder.
    DefinirPastaPrograma(t.caminho());
    EXPECT_EQ(LocalizarArqVerAproximada(QStringLiteral("2.5.9.1"), QStringLiteral("gbak"),
                                        TnVariante::Recuperacao),
              t.arquivo(QStringLiteral("gbak_2.5.9")));
    DefinirPastaPrograma({});
}

TEST(RenomearArqVerAproximada, GuardaOAntigoComASuaVersao) {
    Mensagens m;
    tnt::PastaTemporaria t;
    const QString alvo = t.escrever(QStringLiteral("gbak"), binario(QStringLiteral("2.5.2.26540")));
    QFile::setPermissions(alvo, QFile::permissions(alvo) | QFile::ExeOwner);
    const QString origem =
        t.escrever(QStringLiteral("gbak_2.5.9"), binario(QStringLiteral("2.5.9.27139")));
    RenomearArqVerAproximada(alvo, origem);
    EXPECT_EQ(tnt::lerArquivo(alvo), binario(QStringLiteral("2.5.9.27139")));
    EXPECT_EQ(tnt::lerArquivo(t.arquivo(QStringLiteral("gbak_2.5.2.26540"))),
              binario(QStringLiteral("2.5.2.26540")));
    EXPECT_TRUE(QFileInfo::exists(origem));
    EXPECT_TRUE(m.textos.isEmpty());

    // Nothing given: nothing done.
    RenomearArqVerAproximada(QString(), origem);
    RenomearArqVerAproximada(alvo, QString());
    EXPECT_EQ(tnt::lerArquivo(alvo), binario(QStringLiteral("2.5.9.27139")));
}

TEST(RenomearArqVerAproximada, OrigemAusenteLevanta) {
    tnt::PastaTemporaria t;
    const QString alvo = t.escrever(QStringLiteral("gbak"), "x");
    try {
        RenomearArqVerAproximada(alvo, t.arquivo(QStringLiteral("gbak_9")));
        FAIL() << "no error";
    } catch (const TnErro& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("RenomearArqVerAproximada: Arquivo não existe: ") +
                                    t.arquivo(QStringLiteral("gbak_9")));
    }
    EXPECT_EQ(tnt::lerArquivo(alvo), QByteArray("x"));
}

TEST(RenomearArqVerAproximada, MensagemUsaAVersaoDoArquivoDeMensagens) {
    tnt::PastaTemporaria t;
    const QString alvo = t.escrever(QStringLiteral("firebird.msg"), mensagens(0x04));
    const QString origem = t.escrever(QStringLiteral("firebird_2.1.msg"), mensagens(0xC8));
    RenomearArqVerAproximada(alvo, origem);
    EXPECT_EQ(tnt::lerArquivo(alvo), mensagens(0xC8));
    EXPECT_EQ(tnt::lerArquivo(t.arquivo(QStringLiteral("firebird_2.5.2.msg"))), mensagens(0x04));
}

TEST(RenomearArqVerAproximada, AlvoQueNaoSeSubstituiEMovidoParaOLado) {
    // A folder in the target's place cannot be copied over, but it can be
    // moved; its keep name is taken by a folder that cannot be deleted, so
    // the "-1" name is used.
    Mensagens m;
    tnt::PastaTemporaria t;
    t.escrever(QStringLiteral("gbak/conteudo"), "velho");
    t.escrever(QStringLiteral("gbak_/ocupado"), "");
    const QString origem =
        t.escrever(QStringLiteral("gbak_3.0"), binario(QStringLiteral("3.0.11.33637")));
    RenomearArqVerAproximada(t.arquivo(QStringLiteral("gbak")), origem);
    EXPECT_EQ(tnt::lerArquivo(t.arquivo(QStringLiteral("gbak"))),
              binario(QStringLiteral("3.0.11.33637")));
    EXPECT_EQ(tnt::lerArquivo(t.arquivo(QStringLiteral("gbak_-1/conteudo"))), QByteArray("velho"));
    EXPECT_TRUE(QFileInfo::exists(t.arquivo(QStringLiteral("gbak_/ocupado"))));
    EXPECT_TRUE(m.textos.isEmpty()) << m.textos.join(QLatin1Char('\n')).toStdString();
}

TEST(RenomearArqVerAproximada, FalhaFinalEAvisadaSalvoMensagensNoBackup) {
    tnt::PastaTemporaria t;
    const QString origem =
        t.escrever(QStringLiteral("gbak_3.0"), binario(QStringLiteral("3.0.11.33637")));
    const QString alvo = t.arquivo(QStringLiteral("falta/gbak"));
    {
        Mensagens m;
        RenomearArqVerAproximada(alvo, origem);
        ASSERT_EQ(m.textos.size(), 1);
        EXPECT_TRUE(
            m.textos[0].startsWith(QStringLiteral("RenomearArqVerAproximada: Windows Erro 2 - ")))
            << m.textos[0].toStdString();
        EXPECT_TRUE(m.textos[0].endsWith(
            QStringLiteral("\r\n\r\nImpossível copiar o arquivo ") + origem +
            QStringLiteral(" para ") + alvo +
            QStringLiteral(".\r\nSolicite ao administrador copiar manualmente o arquivo "
                           "ou liberar permissão total na pasta para o sistema "
                           "funcionar corretamente.")))
            << m.textos[0].toStdString();
    }
    const QString msg = t.arquivo(QStringLiteral("falta/firebird.msg"));
    {
        Mensagens m;
        RenomearArqVerAproximada(msg, origem);
        EXPECT_TRUE(m.textos.isEmpty());
    }
    {
        // The recovery tool reports every file, with the short text.
        Mensagens m;
        RenomearArqVerAproximada(msg, origem, TnVariante::Recuperacao);
        ASSERT_EQ(m.textos.size(), 1);
        EXPECT_TRUE(
            m.textos[0].startsWith(QStringLiteral("RenomearArqVerAproximada: Windows Erro 2 - ")));
        EXPECT_FALSE(m.textos[0].contains(QStringLiteral("Impossível")));
    }
}

TEST(RenomearArqVerAproximada, RecuperacaoPoeNomeSemPastaNaPastaDoPrograma) {
    tnt::PastaTemporaria t;
    DefinirPastaPrograma(t.caminho());
    const QString origem =
        t.escrever(QStringLiteral("gfix_3.0"), binario(QStringLiteral("3.0.11.33637")));
    t.escrever(QStringLiteral("gfix"), binario(QStringLiteral("2.5.9.27139")));
    RenomearArqVerAproximada(QStringLiteral("gfix"), origem, TnVariante::Recuperacao);
    DefinirPastaPrograma({});
    EXPECT_EQ(tnt::lerArquivo(t.arquivo(QStringLiteral("gfix"))),
              binario(QStringLiteral("3.0.11.33637")));
    EXPECT_EQ(tnt::lerArquivo(t.arquivo(QStringLiteral("gfix_2.5.9.27139"))),
              binario(QStringLiteral("2.5.9.27139")));
}

// The program folder, the Firebird root and the client, all fabricated.
class Alinhar : public ::testing::Test {
protected:
    tnt::PastaTemporaria t;
    QString p;
    QString raiz;
    Mensagens m;

    void SetUp() override {
        p = t.arquivo(QStringLiteral("prog/"));
        raiz = t.arquivo(QStringLiteral("servidor/"));
        QDir().mkpath(p);
        QDir().mkpath(raiz);
        DefinirPastaPrograma(p);
        DefinirDiretorioFirebird(raiz);
    }
    void TearDown() override {
        DefinirPastaPrograma({});
        DefinirDiretorioFirebird({});
        DefinirClienteFirebird({});
    }
    void cliente(const QString& versao) {
        DefinirClienteFirebird(
            t.escrever(QStringLiteral("cliente/libfbclient.so.2"), binario(versao)));
    }
};

TEST_F(Alinhar, CopiaDaVersaoDoClienteEntraNoLugarEAntigaFicaGuardada) {
    cliente(QStringLiteral("2.5.9.27139"));
    t.escrever(QStringLiteral("prog/gbak"), binario(QStringLiteral("2.5.2.26540")));
    t.escrever(QStringLiteral("prog/gbak_2.5.9"), binario(QStringLiteral("2.5.9.27139")));
    t.escrever(QStringLiteral("prog/gbak_2.5"), binario(QStringLiteral("2.5.0.1")));
    t.escrever(QStringLiteral("prog/gfix"), binario(QStringLiteral("2.5.9.27139")));
    AlinharFerramentasFirebird();
    EXPECT_EQ(tnt::lerArquivo(p + QStringLiteral("gbak")), binario(QStringLiteral("2.5.9.27139")));
    EXPECT_EQ(tnt::lerArquivo(p + QStringLiteral("gbak_2.5.2.26540")),
              binario(QStringLiteral("2.5.2.26540")));
    // gfix already matched: untouched, no keep copy.
    EXPECT_FALSE(QFileInfo::exists(p + QStringLiteral("gfix_2.5.9.27139")));
    EXPECT_TRUE(m.textos.isEmpty());
}

TEST_F(Alinhar, SemCopiaNadaMudaENadaEAvisado) {
    cliente(QStringLiteral("2.5.9.27139"));
    t.escrever(QStringLiteral("prog/gbak"), binario(QStringLiteral("2.5.2.26540")));
    const QStringList antes = QDir(p).entryList(QDir::Files);
    AlinharFerramentasFirebird();
    EXPECT_EQ(QDir(p).entryList(QDir::Files), antes);
    EXPECT_EQ(tnt::lerArquivo(p + QStringLiteral("gbak")), binario(QStringLiteral("2.5.2.26540")));
    EXPECT_TRUE(m.textos.isEmpty());
}

TEST_F(Alinhar, FerramentaAusenteNaPastaDoProgramaRecebeACopia) {
    cliente(QStringLiteral("3.0.11.33637"));
    const QString copia = t.escrever(QStringLiteral("prog/gfix_3.0.11.33637"),
                                     binario(QStringLiteral("3.0.11.33637")));
    QFile::setPermissions(copia, QFile::permissions(copia) | QFile::ExeOwner);
    AlinharFerramentasFirebird();
    EXPECT_EQ(tnt::lerArquivo(p + QStringLiteral("gfix")), binario(QStringLiteral("3.0.11.33637")));
    EXPECT_TRUE(QFileInfo(p + QStringLiteral("gfix")).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(p + QStringLiteral("gbak")));
}

TEST_F(Alinhar, ArquivoDeMensagensDoServidor) {
    // 2.5.2 message file and a 2.5.2 client: nothing happens.
    cliente(QStringLiteral("2.5.2.26540"));
    t.escrever(QStringLiteral("servidor/firebird.msg"), mensagens(0x04));
    t.escrever(QStringLiteral("prog/firebird_2.1.msg"), mensagens(0xC8));
    AlinharFerramentasFirebird();
    EXPECT_EQ(tnt::lerArquivo(raiz + QStringLiteral("firebird.msg")), mensagens(0x04));

    // A 2.1.3 client: the shipped 2.1 copy replaces it, the old one is kept
    // beside it in the server's folder.
    cliente(QStringLiteral("2.1.3.18185"));
    AlinharFerramentasFirebird();
    EXPECT_EQ(tnt::lerArquivo(raiz + QStringLiteral("firebird.msg")), mensagens(0xC8));
    EXPECT_EQ(tnt::lerArquivo(raiz + QStringLiteral("firebird_2.5.2.msg")), mensagens(0x04));
}

TEST_F(Alinhar, MensagensNaoReconhecidasFicam) {
    cliente(QStringLiteral("3.0.11.33637"));
    t.escrever(QStringLiteral("servidor/firebird.msg"), mensagens(0xE0));
    t.escrever(QStringLiteral("prog/firebird_3.0.msg"), mensagens(0x01));
    AlinharFerramentasFirebird();
    EXPECT_EQ(tnt::lerArquivo(raiz + QStringLiteral("firebird.msg")), mensagens(0xE0));
}

} // namespace

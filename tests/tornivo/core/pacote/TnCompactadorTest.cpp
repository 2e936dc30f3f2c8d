// The packer interface (TnCompactador) on both packers, against the real
// 7zz and the real archive readers: one archive per group, a source that is
// missing, a source file that cannot be read, and the cancel token set
// before and while packing. Where the packers deliberately differ (the words
// of their lines, 7-Zip's own messages, whether an archive keeps what could
// be read, whether the run adds its own cancel line), the difference is a
// column of each packer's row of expectations (TnEsperado), not a story of
// its own.

#include "tornivo/core/pacote/TnCompactador.h"

#include "fixtures/LeitoresZip.h"
#include "fixtures/TestEnv.h"
#include "shared/processo/LocalizarPrograma.h"
#include "tornivo/core/DadosTeste.h"
#include "tornivo/core/HostTeste.h"
#include "tornivo/core/pacote/Apoio7Zip.h"
#include "tornivo/core/pacote/Pacotes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

using namespace tn::tornivo;
using tnt::Grupo;

namespace {

// The report a case expects. The texts hold placeholders the test fills:
// {nome1} {arquivo1} (first archive, name and path), {arquivo2} (second),
// {script} (7-Zip's command as the report shows it), {fonte} and {fonteRel} (the missing folder,
// and as 7-Zip names it from "/"), {ilegivel} and {ilegivelRel} (the
// unreadable file).
struct TnRelatorioEsperado {
    QString primeira;   // how the first line begins
    QStringList contem; // texts the report holds besides
    QString ultima;     // the last line, exactly; empty: any
};

// One packer's row of the table.
struct TnEsperado {
    // The host shows that packing works on the data: the moment to cancel
    // "while packing" (a status text, or a position of a maximum).
    std::function<bool(const QString& status, qint64 posicao, qint64 maximo)> EmAndamento;
    TnRelatorioEsperado FonteAusente;
    TnRelatorioEsperado Ilegivel;
    // The archive is kept, holding what could be read.
    bool IlegivelGuardaORestante;
    TnRelatorioEsperado Cancelado;
    // The packer wrote its own cancel line: the run adds none.
    bool CancelamentoRegistrado;
    // An independent reader that tests the whole archive with a password.
    std::function<tnt::SaidaLeitor(const QString& arquivo, const QString& senha)> Leitor;
};

struct PacoteZip : tnt::PacoteZipBase {
    static TnEsperado Esperado() {
        const QString cancelada = QStringLiteral("CompactarZip: {nome1} Compactação cancelada.");
        // The system's words for the error follow; they depend on its language.
        const QString ilegivel = QStringLiteral("CompactarZip: {nome1} Não foi possível abrir o "
                                                "arquivo {ilegivel}: Erro 13 - ");
        const QString ausente =
            QStringLiteral("CompactarZip: {nome1} Dir: {fonte} A pasta {fonte} não existe.");
        return {[](const QString&, qint64 posicao, qint64 maximo) {
                    return maximo == 100 && posicao > 0;
                },
                {ausente, {}, ausente},
                {ilegivel, {}, {}},
                false,
                {cancelada, {}, cancelada},
                true,
                [](const QString& arquivo, const QString& senha) {
                    return tnt::TestarUnzip(arquivo, senha);
                }};
    }
};

struct Pacote7Zip : tnt::Pacote7ZipBase {
    static TnEsperado Esperado() {
        return {[](const QString& status, qint64, qint64) {
                    return status.startsWith(QStringLiteral("Add new data to archive"));
                },
                // A missing source is checked before 7-Zip runs; what 7-Zip
                // cannot read is its own report, in its words.
                {QStringLiteral("Compactar7Zip: {nome1} A pasta {fonte} não existe."),
                 {},
                 QStringLiteral("Compactar7Zip: {nome1} A pasta {fonte} não existe.")},
                {QStringLiteral("Erro 1 executando: {script}"),
                 {QStringLiteral("{ilegivelRel}"), QStringLiteral("Permission denied")},
                 {}},
                true,
                // Each archive has its pair: the token stays set, so the
                // second 7-Zip is ended at once too.
                {QStringLiteral("Erro 1223 executando: {script}"),
                 {QStringLiteral("Arquivo não foi criado: {arquivo1}\r\nErro 1223 executando: "
                                 "{script}")},
                 QStringLiteral("Arquivo não foi criado: {arquivo2}")},
                false,
                [](const QString& arquivo, const QString& senha) {
                    return tnt::Testar7z(arquivo, senha);
                }};
    }
};

template <typename T> class PackerInterface : public ::testing::Test {
protected:
    void SetUp() override {
        TN_REQUIRE(tnt::Tem(QStringLiteral("7zz")), "7-Zip (7zz) is not installed");
        raiz = pasta.Caminho();
        rel = raiz.mid(1);
        destino = raiz + QStringLiteral("/Backup/");
        QDir().mkpath(destino);
        ctx.contexto.FDirDestino = destino;
        dump = pasta.Escrever(QStringLiteral("Backup/Firebird/BASE.FBK"), "dump da base");
        pasta.Escrever(QStringLiteral("Usuario/docs/a.txt"), "a");
        pasta.Escrever(QStringLiteral("Usuario/docs/b.tmp"), "b");
        pasta.Escrever(QStringLiteral("Usuario/docs/sub/c.txt"), "c");
        pasta.Escrever(QStringLiteral("Fotos/x.jpg"), "x");
        pasta.Escrever(QStringLiteral("Fotos/velhas/y.jpg"), "y");
        pasta.Escrever(QStringLiteral("Fotos/z.png"), "z");
        valores[QStringLiteral("{script}")] =
            tn::LocalizarNoPath(QStringLiteral("7zz")) + QStringLiteral(" a ");
    }

    QString Nome(const char* base) const {
        return QLatin1String(base) + QLatin1String(T::kExtensao);
    }
    QString Arquivo(const QString& nome) const { return destino + nome; }
    // The first archive is named g, the second p.
    void NomearArquivos() {
        valores[QStringLiteral("{nome1}")] = Nome("g");
        valores[QStringLiteral("{arquivo1}")] = Arquivo(Nome("g"));
        valores[QStringLiteral("{arquivo2}")] = Arquivo(Nome("p"));
    }

    void Compactar(TnPlanoBackup& plano, const QStringList& exclusoes = {}) {
        T::Criar(exclusoes)->Compactar(plano, ctx.contexto);
    }

    QString Preencher(QString texto) const {
        for (auto i = valores.cbegin(); i != valores.cend(); ++i) {
            texto.replace(i.key(), i.value());
        }
        return texto;
    }

    ::testing::AssertionResult Relatorio(const QString& texto,
                                         const TnRelatorioEsperado& esperado) const {
        const QStringList linhas = texto.split(TnRelatorioErros::Separador());
        const auto falha = [&](const char* o) {
            return ::testing::AssertionFailure() << o << " in:\n" << texto.toStdString();
        };
        if (texto.isEmpty() || !linhas.first().startsWith(Preencher(esperado.primeira))) {
            return falha("another first line");
        }
        for (const QString& c : esperado.contem) {
            if (!texto.contains(Preencher(c))) {
                return falha(qPrintable(Preencher(c) + QStringLiteral(" missing")));
            }
        }
        if (!esperado.ultima.isEmpty() && linhas.last() != Preencher(esperado.ultima)) {
            return falha("another last line");
        }
        return ::testing::AssertionSuccess();
    }

    tnt::PastaTemporaria pasta;
    QString raiz;
    QString rel; // the folder as both packers store it, without its "/"
    QString destino;
    QString dump;
    tnt::ContextoTeste ctx;
    QMap<QString, QString> valores;
    const TnEsperado esperado = T::Esperado();
};

using Pacotes = ::testing::Types<PacoteZip, Pacote7Zip>;
TYPED_TEST_SUITE(PackerInterface, Pacotes, tnt::NomesPacotes);

TYPED_TEST(PackerInterface, EveryGroupBecomesOneArchiveWithThePassword) {
    TnPlanoBackup plano{
        Grupo({this->dump, this->raiz + QStringLiteral("/Usuario/")}, this->Nome("g")),
        Grupo({this->raiz + QStringLiteral("/Fotos/*.jpg")}, this->Nome("p"))};
    this->ctx.contexto.FPassword = QStringLiteral("s3nha");
    this->Compactar(plano, {QStringLiteral("*.tmp")});

    EXPECT_EQ(this->ctx.erros.Texto(), QString());
    const QString& rel = this->rel;
    const QString g = this->Arquivo(this->Nome("g"));
    const QString p = this->Arquivo(this->Nome("p"));
    const QString seteZip = tn::LocalizarNoPath(QStringLiteral("7zz"));
    EXPECT_EQ(tnt::ArquivosGuardados(seteZip, g),
              QStringList({rel + QStringLiteral("/Backup/Firebird/BASE.FBK"),
                           rel + QStringLiteral("/Usuario/docs/a.txt"),
                           rel + QStringLiteral("/Usuario/docs/sub/c.txt")}));
    // A mask is searched in the subfolders too.
    EXPECT_EQ(tnt::ArquivosGuardados(seteZip, p),
              QStringList({rel + QStringLiteral("/Fotos/velhas/y.jpg"),
                           rel + QStringLiteral("/Fotos/x.jpg")}));
    for (const QString& a : {g, p}) {
        const tnt::SaidaLeitor certo = this->esperado.Leitor(a, QStringLiteral("s3nha"));
        EXPECT_EQ(certo.codigo, 0) << certo.texto.toStdString();
        EXPECT_NE(this->esperado.Leitor(a, QStringLiteral("errada")).codigo, 0);
        const tnt::SaidaLeitor sete = tnt::Testar7z(a, QStringLiteral("s3nha"));
        EXPECT_EQ(sete.codigo, 0) << sete.texto.toStdString();
    }
    // One name per group: nothing was split.
    EXPECT_EQ(plano[0].FileBackup, QStringList{this->Nome("g")});
    EXPECT_EQ(plano[1].FileBackup, QStringList{this->Nome("p")});
    // The user saw the packing on the host.
    EXPECT_FALSE(this->ctx.host.Estados.isEmpty());
    EXPECT_FALSE(this->ctx.erros.CancelamentoRegistrado());
}

TYPED_TEST(PackerInterface, AMissingSourceIsALineAndTheRestIsPacked) {
    const QString sumiu = this->raiz + QStringLiteral("/Sumiu");
    this->NomearArquivos();
    this->valores[QStringLiteral("{fonte}")] = sumiu;
    this->valores[QStringLiteral("{fonteRel}")] = sumiu.mid(1);
    TnPlanoBackup plano{Grupo({this->dump, sumiu + QLatin1Char('/')}, this->Nome("g"))};
    this->Compactar(plano);

    EXPECT_TRUE(this->Relatorio(this->ctx.erros.Texto(), this->esperado.FonteAusente));
    EXPECT_EQ(tnt::ArquivosGuardados(tn::LocalizarNoPath(QStringLiteral("7zz")),
                                     this->Arquivo(this->Nome("g"))),
              QStringList{this->rel + QStringLiteral("/Backup/Firebird/BASE.FBK")});
}

// A named file that is not there (the dump another run removed, say), a
// device and a FIFO are each a line naming them, never a silent gap; a
// folder named without its "/" is packed whole.
TYPED_TEST(PackerInterface, SourcesThatCannotBePackedAreLinesNamingThem) {
    const QString semArquivo = this->raiz + QStringLiteral("/Usuario/docs/nao-existe.txt");
    const QString fifo = this->raiz + QStringLiteral("/fila");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    TnPlanoBackup plano{Grupo({this->dump, semArquivo, QStringLiteral("/dev/zero"), fifo,
                               this->raiz + QStringLiteral("/Fotos")},
                              this->Nome("g"))};
    this->Compactar(plano);

    const QString antes = QLatin1String(TypeParam::kPrefixo) + this->Nome("g") + QLatin1Char(' ');
    const QString especial = QStringLiteral(
        " não é um arquivo comum (dispositivo, FIFO ou soquete) e não foi guardado.");
    EXPECT_EQ(
        this->ctx.erros.Texto().split(TnRelatorioErros::Separador()),
        QStringList({antes + QStringLiteral("Arquivo não encontrado: ") + semArquivo,
                     antes + QStringLiteral("/dev/zero") + especial, antes + fifo + especial}));
    EXPECT_EQ(tnt::ArquivosGuardados(tn::LocalizarNoPath(QStringLiteral("7zz")),
                                     this->Arquivo(this->Nome("g"))),
              QStringList({this->rel + QStringLiteral("/Backup/Firebird/BASE.FBK"),
                           this->rel + QStringLiteral("/Fotos/velhas/y.jpg"),
                           this->rel + QStringLiteral("/Fotos/x.jpg"),
                           this->rel + QStringLiteral("/Fotos/z.png")}));
}

// A pipe, a socket or a device inside a listed folder cannot be backed up:
// each one is a note naming it, not an error of the run (a program's
// socket in a home folder would fail every night), and the rest is packed.
TYPED_TEST(PackerInterface, SpecialFilesInsideAFolderAreANoteEachAndTheRestIsPacked) {
    const QString fifo = this->raiz + QStringLiteral("/Fotos/fila");
    const QString soquete = this->raiz + QStringLiteral("/Fotos/velhas/s");
    const QString excluido = this->raiz + QStringLiteral("/Fotos/fila.tmp");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(excluido).constData(), 0600), 0);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    const QByteArray nome = QFile::encodeName(soquete);
    ASSERT_LT(nome.size(), qsizetype(sizeof endereco.sun_path));
    std::memcpy(endereco.sun_path, nome.constData(), size_t(nome.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco), 0);
    TnPlanoBackup plano{
        Grupo({this->dump, this->raiz + QStringLiteral("/Fotos/")}, this->Nome("g"))};
    this->Compactar(plano, {QStringLiteral("*.tmp")});
    ::close(fd);

    EXPECT_EQ(this->ctx.erros.Texto(), QString());
    const QString especial = QStringLiteral(
        " não é um arquivo comum (dispositivo, FIFO ou soquete): seu conteúdo não foi guardado.");
    QStringList notas = this->ctx.host.Estados.filter(especial);
    notas.sort();
    EXPECT_EQ(notas, (QStringList{fifo + especial, soquete + especial}));
    const QStringList guardados = tnt::ArquivosGuardados(tn::LocalizarNoPath(QStringLiteral("7zz")),
                                                         this->Arquivo(this->Nome("g")));
    for (const QString& f : {QStringLiteral("/Fotos/velhas/y.jpg"), QStringLiteral("/Fotos/x.jpg"),
                             QStringLiteral("/Fotos/z.png")}) {
        EXPECT_TRUE(guardados.contains(this->rel + f)) << guardados.join(' ').toStdString();
    }
}

TYPED_TEST(PackerInterface, AnUnreadableSourceFileIsALine) {
    // Read by nobody but its owner; the packer runs as another user.
    const QString fontes = this->raiz + QStringLiteral("/Usuario/docs/");
    const QString segredo = this->pasta.Escrever(QStringLiteral("Usuario/docs/segredo.txt"), "s");
    QFile::setPermissions(segredo, {});
    const auto todos = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                       QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QFile::setPermissions(this->raiz, todos);
    QFile::setPermissions(this->destino, todos | QFile::WriteGroup | QFile::WriteOther);
    this->NomearArquivos();
    this->valores[QStringLiteral("{ilegivel}")] = segredo;
    this->valores[QStringLiteral("{ilegivelRel}")] = segredo.mid(1);

    const std::string relatorio = tnt::RodarSemPrivilegios([&] {
        TnPlanoBackup plano{Grupo({fontes}, this->Nome("g"))};
        tnt::ContextoTeste ctx;
        ctx.contexto.FDirDestino = this->destino;
        TypeParam::Criar({})->Compactar(plano, ctx.contexto);
        return ctx.erros.Texto().toStdString();
    });

    EXPECT_TRUE(this->Relatorio(QString::fromStdString(relatorio), this->esperado.Ilegivel));
    const QString g = this->Arquivo(this->Nome("g"));
    if (this->esperado.IlegivelGuardaORestante) {
        EXPECT_EQ(tnt::ArquivosGuardados(tn::LocalizarNoPath(QStringLiteral("7zz")), g),
                  QStringList({this->rel + QStringLiteral("/Usuario/docs/a.txt"),
                               this->rel + QStringLiteral("/Usuario/docs/b.tmp"),
                               this->rel + QStringLiteral("/Usuario/docs/sub/c.txt")}));
    } else {
        EXPECT_FALSE(QFileInfo::exists(g));
    }
}

TYPED_TEST(PackerInterface, ACancelBeforePackingMakesNoArchive) {
    this->NomearArquivos();
    TnPlanoBackup plano{Grupo({this->raiz + QStringLiteral("/Usuario/")}, this->Nome("g")),
                        Grupo({this->raiz + QStringLiteral("/Fotos/")}, this->Nome("p"))};
    this->ctx.cancelamento.Cancelar();
    this->Compactar(plano);

    EXPECT_TRUE(this->Relatorio(this->ctx.erros.Texto(), this->esperado.Cancelado));
    EXPECT_EQ(this->ctx.erros.CancelamentoRegistrado(), this->esperado.CancelamentoRegistrado);
    EXPECT_EQ(
        QDir(this->destino).entryList({QStringLiteral("g*"), QStringLiteral("p*")}, QDir::Files),
        QStringList());
}

TYPED_TEST(PackerInterface, ACancelWhilePackingRemovesTheArchiveAndMakesNoOther) {
    // Random bytes keep either packer busy for a while.
    this->pasta.Escrever(QStringLiteral("Grande/base.bin"), tnt::DadosAleatorios(48 << 20));
    this->NomearArquivos();
    TnPlanoBackup plano{Grupo({this->raiz + QStringLiteral("/Grande/")}, this->Nome("g")),
                        Grupo({this->raiz + QStringLiteral("/Fotos/")}, this->Nome("p"))};
    tnt::HostTeste& host = this->ctx.host;
    tn::tornivo::TnCancelamento& cancelamento = this->ctx.cancelamento;
    const auto& emAndamento = this->esperado.EmAndamento;
    host.AoStatus = [&](const QString& s) {
        if (emAndamento(s, 0, 0)) {
            cancelamento.Cancelar();
        }
    };
    host.AoProgresso = [&](qint64 posicao, qint64 maximo) {
        if (emAndamento(QString(), posicao, maximo)) {
            cancelamento.Cancelar();
        }
    };
    this->Compactar(plano);

    ASSERT_TRUE(cancelamento.Cancelado()) << "packing never showed it was under way";
    EXPECT_TRUE(this->Relatorio(this->ctx.erros.Texto(), this->esperado.Cancelado));
    EXPECT_EQ(this->ctx.erros.CancelamentoRegistrado(), this->esperado.CancelamentoRegistrado);
    // Neither the archive under way (nor a part of it) nor the next is left.
    EXPECT_EQ(
        QDir(this->destino).entryList({QStringLiteral("g*"), QStringLiteral("p*")}, QDir::Files),
        QStringList());
}

} // namespace

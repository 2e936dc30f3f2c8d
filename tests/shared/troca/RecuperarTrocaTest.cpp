// The journal of a database swap and what a start does with one a killed
// process left: every state a kill can leave, on real database files, ends
// with a whole database under its own name; a swap still in progress, or a
// journal another user could have planted, is never followed.

#include "shared/troca/RecuperarTroca.h"

#include "fixtures/BancoFirebird.h"
#include "fixtures/TestEnv.h"
#include "fixtures/UsuarioTeste.h"
#include "shared/programa/TnErro.h"
#include "shared/troca/TnDiarioTroca.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

using tn::TnEtapaTroca;

// lstat looks at the link itself, not at its target. A rename keeps the inode number, so comparing
// it before and after shows whether another file took the name. Zero stands for a failed call.
quint64 Inode(const QString& caminho) {
    struct stat st {};
    return ::lstat(QFile::encodeName(caminho).constData(), &st) == 0 ? st.st_ino : 0;
}

// Keeps the permission bits with setuid, setgid and sticky, so an exact comparison also catches
// those. A missing file gives 0, which equals none of the modes expected below.
unsigned Modo(const QString& caminho) {
    struct stat st {};
    return ::lstat(QFile::encodeName(caminho).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The user's index of pending swaps inside the test's folder.
class IndiceProprio {
public:
    // The old value is saved by the initialiser before the variable is replaced. The destructor
    // puts it back, so tests that run later in the same process do not see this folder.
    explicit IndiceProprio(const QString& pasta) : FAnterior(qgetenv("XDG_STATE_HOME")) {
        qputenv("XDG_STATE_HOME", QFile::encodeName(pasta));
    }
    ~IndiceProprio() { qputenv("XDG_STATE_HOME", FAnterior); }

private:
    QByteArray FAnterior;
};

// Gives each test its own folder, its own index of pending swaps and two model databases with
// different tables. The tests copy the models into place, so comparing bytes tells which database
// ended up under which name.
class Troca : public ::testing::Test {
protected:
    void SetUp() override {
        TN_REQUIRE(tnt::BancoFirebird::Disponivel(), "isql-fb and the embedded engine");
        QString erro;
        ASSERT_TRUE(tnt::BancoFirebird::Criar(
            FModeloVelho, QStringLiteral("CREATE TABLE VELHA (A INTEGER);"), &erro))
            << erro.toStdString();
        ASSERT_TRUE(tnt::BancoFirebird::Criar(
            FModeloNovo, QStringLiteral("CREATE TABLE NOVA (A INTEGER);"), &erro))
            << erro.toStdString();
    }

    // The fields are filled by position, so their order must follow TnDadosTroca.
    tn::TnDadosTroca Dados(bool apagarAntiga = false) const {
        return {QStringLiteral("Teste"),
                FBase,
                tn::TnDiarioTroca::CaminhoNovo(FBase),
                FAntiga,
                apagarAntiga,
                {},
                QStringLiteral("SYSDBA")};
    }

    // A negative bytes copies the whole model; otherwise the copy is cut to that length, as an
    // interrupted write would leave it. The target is removed first, so the copy is a new file. A
    // failed ASSERT_TRUE leaves only this function, not the calling test.
    void Copiar(const QString& modelo, const QString& para, qint64 bytes = -1) const {
        QFile::remove(para);
        QByteArray dados = tnt::LerArquivo(modelo);
        if (bytes >= 0) {
            dados.truncate(bytes);
        }
        QFile f(para);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dados);
    }

    // Members are built in this order and destroyed in reverse. FPasta comes first because the
    // paths and the index below are made from it, and it outlives them.
    tnt::PastaTemporaria FPasta;
    IndiceProprio FIndice{FPasta.Arquivo(QStringLiteral("estado"))};
    QString FModeloVelho = FPasta.Arquivo(QStringLiteral("modelo-velho.fdb"));
    QString FModeloNovo = FPasta.Arquivo(QStringLiteral("modelo-novo.fdb"));
    QString FBase = FPasta.Arquivo(QStringLiteral("x.fdb"));
    // Has to equal CaminhoNovo(FBase), which Dados puts in the journal; otherwise the tests would
    // place and look for the new file under another name.
    QString FNovo = FBase + QStringLiteral(".restaurando");
    QString FAntiga = FPasta.Arquivo(QStringLiteral("xVELHO.fdb"));
};

// Each state a kill can leave: which steps the journal holds and where the
// files are. A complete, checked new file finishes the swap; anything less
// is undone. The old database is never lost.
TEST_F(Troca, EveryStateAKillLeavesEndsWithAWholeDatabase) {
    enum class Arq { Nenhum, Velho, Novo, Parcial };
    // base, novo and antiga say what lies at each path when the process dies, the two "Depois"
    // fields what must lie there after recovery. dito is a piece of the message reported to the
    // user.
    struct Caso {
        const char* nome;
        QList<TnEtapaTroca> etapas;
        Arq base, novo, antiga;
        bool apagarAntiga;
        Arq baseDepois, antigaDepois;
        const char* dito;
    };
    // AntigaGuardada appears both with the old file already aside and with it still at the base:
    // the step is recorded before the move, so recovery has to look at the files as well. In the
    // last case the damaged new file is given up and the old one returns to its own name, leaving
    // nothing at antiga.
    const Caso casos[] = {
        {"killed while gbak wrote",
         {TnEtapaTroca::Gravando},
         Arq::Velho,
         Arq::Parcial,
         Arq::Nenhum,
         false,
         Arq::Velho,
         Arq::Nenhum,
         "a troca foi desfeita"},
        {"killed before gbak made a file",
         {TnEtapaTroca::Gravando},
         Arq::Velho,
         Arq::Nenhum,
         Arq::Nenhum,
         false,
         Arq::Velho,
         Arq::Nenhum,
         "a troca foi desfeita"},
        {"checked, not yet moved",
         {TnEtapaTroca::Gravando, TnEtapaTroca::Validada},
         Arq::Velho,
         Arq::Novo,
         Arq::Nenhum,
         false,
         Arq::Novo,
         Arq::Velho,
         "mantida em"},
        {"old moved aside",
         {TnEtapaTroca::Gravando, TnEtapaTroca::Validada, TnEtapaTroca::AntigaGuardada},
         Arq::Nenhum,
         Arq::Novo,
         Arq::Velho,
         false,
         Arq::Novo,
         Arq::Velho,
         "a troca foi concluída"},
        {"about to move the old one aside",
         {TnEtapaTroca::Gravando, TnEtapaTroca::Validada, TnEtapaTroca::AntigaGuardada},
         Arq::Velho,
         Arq::Novo,
         Arq::Nenhum,
         true,
         Arq::Novo,
         Arq::Nenhum,
         "foi apagada"},
        {"new in place, old still there",
         {TnEtapaTroca::Gravando, TnEtapaTroca::Validada, TnEtapaTroca::AntigaGuardada,
          TnEtapaTroca::Trocada},
         Arq::Novo,
         Arq::Nenhum,
         Arq::Velho,
         true,
         Arq::Novo,
         Arq::Nenhum,
         "foi apagada"},
        {"new file damaged after its check",
         {TnEtapaTroca::Gravando, TnEtapaTroca::Validada, TnEtapaTroca::AntigaGuardada},
         Arq::Nenhum,
         Arq::Parcial,
         Arq::Velho,
         false,
         Arq::Velho,
         Arq::Nenhum,
         "não passou na conferência"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Clears what the previous case left, since Por adds files but removes none for Nenhum.
        for (const QString& f : {FBase, FNovo, FAntiga}) {
            QFile::remove(f);
        }
        const auto Por = [&](Arq a, const QString& onde) {
            if (a == Arq::Velho) {
                Copiar(FModeloVelho, onde);
            } else if (a == Arq::Novo) {
                Copiar(FModeloNovo, onde);
            } else if (a == Arq::Parcial) {
                // 3 * 8192 + 100 is 24676 bytes, a cut that does not fall on a multiple of 8192.
                Copiar(FModeloNovo, onde, 3 * 8192 + 100);
            }
        };
        Por(c.base, FBase);
        Por(c.novo, FNovo);
        Por(c.antiga, FAntiga);
        const QByteArray conteudoVelho = tnt::LerArquivo(FModeloVelho);
        {
            tn::TnDiarioTroca diario(Dados(c.apagarAntiga));
            for (const TnEtapaTroca e : c.etapas) {
                diario.Registrar(e);
            }
            // The process dies here: the journal stays, its lock goes.
        }
        // No database is named, so the journal has to be found through the index the fixture
        // redirected.
        const tn::TnResultadoRecuperacao r = tn::RecuperarTrocasPendentes({});
        // Has to stop the test when nothing was done, because r.Feito[0] is read below.
        ASSERT_EQ(r.Feito.size(), 1) << r.Erros.join('\n').toStdString();
        EXPECT_TRUE(r.Erros.isEmpty()) << r.Erros.join('\n').toStdString();
        EXPECT_FALSE(r.Pendente);
        EXPECT_TRUE(r.Feito[0].contains(QString::fromUtf8(c.dito))) << r.Feito[0].toStdString();
        // baseDepois is either Novo or Velho in every case, so two outcomes cover it: there is
        // always a database at the base. The byte comparison also rules out a partial copy.
        EXPECT_EQ(tnt::LerArquivo(FBase),
                  tnt::LerArquivo(c.baseDepois == Arq::Novo ? FModeloNovo : FModeloVelho));
        EXPECT_EQ(QFileInfo::exists(FAntiga), c.antigaDepois == Arq::Velho);
        if (c.antigaDepois == Arq::Velho) {
            EXPECT_EQ(tnt::LerArquivo(FAntiga), conteudoVelho);
        }
        EXPECT_FALSE(QFileInfo::exists(FNovo));
        EXPECT_FALSE(QFileInfo::exists(tn::TnDiarioTroca::CaminhoDiario(FBase)));
        EXPECT_TRUE(QDir(tn::PastaTrocasPendentes()).isEmpty());
    }
}

// While the swapping process lives, nobody else undoes its swap or starts
// another one of the same database.
TEST_F(Troca, ASwapInProgressIsLeftAlone) {
    Copiar(FModeloVelho, FBase);
    tn::TnDiarioTroca diario(Dados());
    diario.Registrar(TnEtapaTroca::Gravando);
    // An unfinished new file, which recovery would remove if it took the swap for an abandoned
    // one. The journal object is still alive here, and that is what must hold it back.
    Copiar(FModeloNovo, FNovo, 8192);

    const tn::TnResultadoRecuperacao r = tn::RecuperarTroca(FBase, {});
    EXPECT_TRUE(r.Pendente);
    ASSERT_EQ(r.Erros.size(), 1);
    EXPECT_TRUE(r.Erros[0].contains(QStringLiteral("está sendo trocada agora")))
        << r.Erros[0].toStdString();
    EXPECT_TRUE(QFileInfo::exists(FNovo));
    try {
        // The constructor itself has to throw; no step needs to be recorded for the second swap to
        // be refused.
        tn::TnDiarioTroca segunda(Dados());
        ADD_FAILURE() << "a second swap of the same database was started";
    } catch (const tn::TnErro& e) {
        EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("em andamento ou interrompida")));
    }
    // Ends the swap normally and removes the journal. Recovery then finds nothing pending, where a
    // moment before it reported a swap in progress.
    diario.Encerrar();
    EXPECT_FALSE(QFileInfo::exists(tn::TnDiarioTroca::CaminhoDiario(FBase)));
    EXPECT_FALSE(tn::RecuperarTroca(FBase, {}).Pendente);
}

// A journal decides which files are renamed: one another user could have
// written is reported and never followed, and a link planted at a journal's
// name is never written through.
TEST_F(Troca, AJournalOfAnotherUserOrALinkIsNeverFollowed) {
    Copiar(FModeloVelho, FBase);
    // A whole new file and a journal that reaches Validada: followed, this would finish the swap
    // and put FNovo in place of FBase. The checks below can therefore tell a refusal from having
    // nothing to do.
    Copiar(FModeloNovo, FNovo);
    {
        tn::TnDiarioTroca diario(Dados());
        diario.Registrar(TnEtapaTroca::Gravando);
        diario.Registrar(TnEtapaTroca::Validada);
    }
    const QString caminho = tn::TnDiarioTroca::CaminhoDiario(FBase);
    EXPECT_EQ(Modo(caminho), 0600u);
    // Root can give the journal to another owner. Other users cannot, so they open it to writing
    // by group and others instead (0622); either way its content may come from someone else.
    if (::geteuid() == 0) {
        ASSERT_EQ(
            ::chown(QFile::encodeName(caminho).constData(), tnt::kUidNinguem, tnt::kUidNinguem), 0);
    } else {
        ASSERT_EQ(::chmod(QFile::encodeName(caminho).constData(), 0622), 0);
    }
    const quint64 antes = Inode(FBase);
    // The database is named here and its journal is also in the index, yet only one error may be
    // reported.
    const tn::TnResultadoRecuperacao r = tn::RecuperarTrocasPendentes({}, {FBase});
    EXPECT_TRUE(r.Pendente);
    ASSERT_EQ(r.Erros.size(), 1);
    EXPECT_TRUE(r.Erros[0].contains(QStringLiteral("não foi seguido"))) << r.Erros[0].toStdString();
    // Had the journal been followed, the file at FBase would be the renamed new one, with another
    // inode number.
    EXPECT_EQ(Inode(FBase), antes);
    EXPECT_TRUE(QFileInfo::exists(FNovo));

    // A link at the journal's name: the swap is refused, the target untouched.
    const QString outra = FPasta.Arquivo(QStringLiteral("y.fdb"));
    const QString alvo = FPasta.Escrever(QStringLiteral("alheio"), "de outro usuário");
    ASSERT_TRUE(QFile::link(alvo, tn::TnDiarioTroca::CaminhoDiario(outra)));
    // Only Base and Novo are pointed at the second database, as the journal's name is derived from
    // the base.
    tn::TnDadosTroca d = Dados();
    d.Base = outra;
    d.Novo = tn::TnDiarioTroca::CaminhoNovo(outra);
    // The braces matter: with parentheses the statement would declare a new variable d instead of
    // building a journal from this one.
    EXPECT_THROW(tn::TnDiarioTroca{d}, tn::TnErro);
    EXPECT_EQ(tnt::LerArquivo(alvo), "de outro usuário");
}

// Another user whose database lies in a folder it may not even search (a
// server's own, reached through that server) has no journal to follow
// there, and its dump goes on; a journal it can see but not read is still
// refused.
TEST_F(Troca, AJournalOutOfAnotherUsersReachIsNoneOfItsBusiness) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "another user is needed: only root may act as one";
    }
    const QString fechada = FPasta.Arquivo(QStringLiteral("do-servidor"));
    const QString aberta = FPasta.Arquivo(QStringLiteral("aberta"));
    ASSERT_TRUE(QDir().mkpath(fechada));
    ASSERT_TRUE(QDir().mkpath(aberta));
    // 0711 lets the other user pass through the test's folder to a known path without listing it.
    // Without this neither database could be reached, and the two cases below would look the same.
    ASSERT_EQ(::chmod(QFile::encodeName(FPasta.Caminho()).constData(), 0711), 0);
    // In the 0700 folder the other user cannot even find out whether a journal exists. In the 0755
    // one below it sees the journal but cannot read it, as the file is 0600.
    ASSERT_EQ(::chmod(QFile::encodeName(fechada).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(aberta).constData(), 0755), 0);
    for (const QString& pasta : {fechada, aberta}) {
        const QString base = pasta + QStringLiteral("/x.fdb");
        Copiar(FModeloVelho, base);
        // Each journal object dies at the end of its turn without Encerrar, so the file stays
        // behind with no process holding it. Antiga and the user name are left empty.
        tn::TnDiarioTroca diario({QStringLiteral("Teste"),
                                  base,
                                  tn::TnDiarioTroca::CaminhoNovo(base),
                                  {},
                                  false,
                                  {},
                                  {}});
        diario.Registrar(TnEtapaTroca::Gravando);
    }
    const auto senha = [](const QString&, const QString&) { return QString(); };
    // The checks are folded into one value, which comes back as 1 when all of them hold. The far
    // database must give no error at all, the near one exactly one.
    const int r = tnt::ComoNinguem([&] {
        const tn::TnResultadoRecuperacao longe =
            tn::RecuperarTroca(fechada + QStringLiteral("/x.fdb"), senha);
        const tn::TnResultadoRecuperacao perto =
            tn::RecuperarTroca(aberta + QStringLiteral("/x.fdb"), senha);
        return !longe.Pendente && longe.Erros.isEmpty() && perto.Pendente &&
               perto.Erros.size() == 1 &&
               perto.Erros[0].contains(QStringLiteral("não foi seguido"));
    });
    EXPECT_EQ(r, 1);
    // Nothing of root's was touched.
    for (const QString& pasta : {fechada, aberta}) {
        EXPECT_TRUE(
            QFileInfo::exists(tn::TnDiarioTroca::CaminhoDiario(pasta + QStringLiteral("/x.fdb"))));
    }
}

// Run as another user: what the journal makes is private to that user.
TEST_F(Troca, JournalAndIndexArePrivateToTheirUser) {
    const QString pasta = FPasta.Arquivo(QStringLiteral("comum"));
    ASSERT_TRUE(QDir().mkpath(pasta));
    // The other user has to create its files in this folder, hence 0777; the parent only needs to
    // let it through.
    ASSERT_EQ(::chmod(QFile::encodeName(pasta).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(FPasta.Caminho()).constData(), 0755), 0);
    const QString base = pasta + QStringLiteral("/z.fdb");
    const QString estado = pasta + QStringLiteral("/estado");
    const int r = tnt::ComoNinguem([&] {
        // Set inside the call so that the index lies where the other user may write. The umask is
        // then cleared, so no permission bit is removed for the journal: the private modes checked
        // below must come from the code that creates the files.
        qputenv("XDG_STATE_HOME", QFile::encodeName(estado));
        ::umask(0);
        tn::TnDiarioTroca diario({QStringLiteral("Teste"),
                                  base,
                                  tn::TnDiarioTroca::CaminhoNovo(base),
                                  {},
                                  false,
                                  {},
                                  {}});
        const QStringList entradas = QDir(tn::PastaTrocasPendentes()).entryList(QDir::Files);
        // The modes are read while the journal object still exists. The size is tested before
        // entradas[0] is used, so an empty index gives false instead of reading past the list. The
        // entry's name is appended directly, so PastaTrocasPendentes has to end with a separator.
        return Modo(tn::TnDiarioTroca::CaminhoDiario(base)) == 0600u &&
               Modo(tn::PastaTrocasPendentes()) == 0700u && entradas.size() == 1 &&
               Modo(tn::PastaTrocasPendentes() + entradas[0]) == 0600u;
    });
    EXPECT_EQ(r, 1);
}

// A line the disk did not get whole is not a step; paths with line ends and
// "=" come back as they were written.
TEST(DiarioTroca, ReadsBackWhatWasWrittenWhole) {
    // %0A stands for a line end and %3D for "=", the two characters that would break the key=value
    // lines. The last line has no line end, as if the write had been cut in the middle of the
    // step's name.
    const QByteArray texto = "troca de base de dados 1\nprograma=Tornivo\nbase=/d/a%0Ab%3Dc.fdb\n"
                             "novo=/d/a.fdb.restaurando\nantiga=\napagar-antiga=1\n"
                             "etapa=gravando\netapa=valid";
    const std::optional<tn::TnEstadoTroca> e = tn::TnDiarioTroca::Interpretar(texto);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->Dados.Base, QStringLiteral("/d/a\nb=c.fdb"));
    EXPECT_TRUE(e->Dados.ApagarAntiga);
    EXPECT_TRUE(e->Dados.Antiga.isEmpty());
    // The cut step is dropped without making the journal invalid, so recovery goes on from the
    // last whole one.
    EXPECT_EQ(e->Etapas, QList<TnEtapaTroca>{TnEtapaTroca::Gravando});
    // Text that does not begin with the expected first line is no journal at all, even if a known
    // key follows.
    EXPECT_FALSE(tn::TnDiarioTroca::Interpretar("outra coisa\nbase=/x\n").has_value());
}

} // namespace

// Whole runs on temporary folders: sources in groups with exclusions, a
// missing source, copies to a second destination that fails and is retried,
// the summary, the deletion of local archives, a second run in the same
// minute, the dumps around packing and the error path.

#include "tornivo/core/execucao/TnExecucao.h"

#include "fixtures/BancoFirebird.h"
#include "fixtures/TestEnv.h"
#include "shared/processo/LocalizarPrograma.h"
#include "shared/programa/TnErro.h"
#include "tornivo/core/DadosTeste.h"
#include "tornivo/core/DumpTeste.h"
#include "tornivo/core/ExecucaoTeste.h"
#include "tornivo/core/entrega/TnDestinos.h"
#include "tornivo/core/etapa/TnAbortoSilencioso.h"
#include "tornivo/core/execucao/Resumo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace tn;
using namespace tn::tornivo;
using tnt::HostTeste;

namespace {

const QString kNome = QStringLiteral("2112311530.zip");
const QString kNomeFotos = QStringLiteral("2112311530_fotos.zip");

struct Execucao : ::testing::Test {
    // Archives are named by this moment: 2021-12-31 15:30, 2112311530*.zip.
    tnt::TnDataHoraDeTeste relogio{tnt::MomentoFixo()};
    tnt::PastaTemporaria pasta;
    HostTeste host;
    int hibernacoes = 0;
    TnExecucao run{host, tnt::EtapasTeste(&hibernacoes)};
    QString origem;
    QString destino1;
    QString destino2;

    void SetUp() override {
        origem = pasta.Caminho() + QStringLiteral("/origem");
        destino1 = pasta.Caminho() + QStringLiteral("/destino1/");
        destino2 = pasta.Caminho() + QStringLiteral("/destino2/");
        for (const char* nome : {"dados/a.txt", "dados/b.dcu", "dados/sub/c.txt", "dados/sub/d.dcu",
                                 "dados/cache/x.txt", "dados/.oculto", "fotos/f1.jpg",
                                 "fotos/f2.tmp", "docs/r.pdf", "docs/r.txt", "docs/velho/s.pdf"}) {
            pasta.Escrever(QStringLiteral("origem/") + QLatin1String(nome),
                           QByteArray(nome) + QByteArray(3000, 'x'));
        }
    }

    // Groups: dados and fotos close with "_fotos"; docs/*.pdf and a folder
    // that does not exist make the second, unnamed group.
    TnTrabalho Trabalho(const QStringList& destinos) const {
        return tnt::TrabalhoTeste(
            {origem + QStringLiteral("/dados/"), origem + QStringLiteral("/fotos/"),
             QStringLiteral(""), QStringLiteral("_fotos;imagens do site"),
             origem + QStringLiteral("/docs/*.pdf"), origem + QStringLiteral("/nao_existe/")},
            destinos,
            {QStringLiteral("*.dcu"), QStringLiteral("*.tmp"), QStringLiteral("*cache*")});
    }

    QString G(const QString& relativo) const { return tnt::Guardado(origem + relativo); }
};

TEST_F(Execucao, GroupsExclusionsAndAFailedCopyThatTheRetryMakes) {
    // The second destination lies under a file: its folder cannot be made
    // until the file goes, which the user fixes before answering Yes.
    const QString bloqueio = pasta.Escrever(QStringLiteral("bloqueio"), "x");
    const QString destinoBloqueado = bloqueio + QStringLiteral("/copia");
    host.AntesDeResponder = [&](const QString&) { QFile::remove(bloqueio); };
    host.Respostas = {true};

    const TnResultadoExecucao r = run.Executar(Trabalho({destino1, destinoBloqueado}), false);
    EXPECT_EQ(r, TnResultadoExecucao::ComErros);

    ASSERT_TRUE(tnt::ZipIntegro(destino1 + kNomeFotos));
    EXPECT_EQ(tnt::NomesNoZip(destino1 + kNomeFotos),
              (QStringList{G("/dados/.oculto"), G("/dados/a.txt"), G("/dados/sub/c.txt"),
                           G("/fotos/f1.jpg")}));
    ASSERT_TRUE(tnt::ZipIntegro(destino1 + kNome));
    // "*.pdf" is searched in the subfolders too.
    EXPECT_EQ(tnt::NomesNoZip(destino1 + kNome),
              (QStringList{G("/docs/r.pdf"), G("/docs/velho/s.pdf")}));

    // One message with every line, then one question; the retry made the
    // copies and left nothing to ask again.
    ASSERT_EQ(host.Mensagens.size(), 1);
    const QStringList linhas = host.Mensagens.at(0).split(QStringLiteral("\r\n"));
    const QString alvo = destinoBloqueado + QLatin1Char('/');
    EXPECT_EQ(linhas,
              (QStringList{QStringLiteral("CompactarZip: ") + kNome + QStringLiteral(" Dir: ") +
                               origem + QStringLiteral("/nao_existe A pasta ") + origem +
                               QStringLiteral("/nao_existe não existe."),
                           QStringLiteral("Não Copiado: [1]") + alvo + kNomeFotos,
                           QStringLiteral("Não Copiado: [1]") + alvo + kNome}));
    EXPECT_EQ(host.Perguntas, QStringList{host.Mensagens.at(0)});
    EXPECT_TRUE(run.Erro().isEmpty());
    for (const QString& n : {kNomeFotos, kNome}) {
        EXPECT_TRUE(tnt::MesmoArquivo(destino1 + n, alvo + n)) << n.toStdString();
    }

    // The run's own edits of the job: the destination got its separator,
    // the empty source line went.
    EXPECT_EQ(host.Campos.value(QStringLiteral("EditDestino")),
              destino1 + QLatin1Char('\n') + alvo);
    EXPECT_FALSE(host.Campos.value(QStringLiteral("MemoBackup")).contains(QStringLiteral("\n\n")));
    EXPECT_FALSE(host.BarraVisivel);
    EXPECT_EQ(hibernacoes, 0);
    EXPECT_EQ(host.Contagens, 0);

    const double kb = static_cast<double>(QFileInfo(destino1 + kNomeFotos).size() / 1024 +
                                          QFileInfo(destino1 + kNome).size() / 1024);
    // The summary stays on the status line after the retry's copies.
    ASSERT_FALSE(host.Estados.isEmpty());
    const QString resumo = host.Estados.last();
    EXPECT_TRUE(resumo.startsWith(TextoResumo(kb, QString()))) << resumo.toStdString();
}

TEST_F(Execucao, AllWellIsSuccessWithoutMessagesAndHibernatesWhenAsked) {
    TnTrabalho t = tnt::TrabalhoTeste({origem + QStringLiteral("/docs/")}, {destino1, destino2});
    t.CheckBoxHibernar = true;
    host.RespostaContagem = true;
    EXPECT_EQ(run.Executar(t, true), TnResultadoExecucao::Sucesso);
    EXPECT_TRUE(host.Mensagens.isEmpty());
    EXPECT_TRUE(host.Perguntas.isEmpty());
    EXPECT_EQ(host.Contagens, 1);
    EXPECT_EQ(hibernacoes, 1);
    EXPECT_TRUE(tnt::ZipIntegro(destino2 + kNome));
    EXPECT_EQ(tnt::NomesNoZip(destino2 + kNome).size(), 3);
    EXPECT_FALSE(host.Campos.contains(QStringLiteral("EditDestino")));
}

TEST_F(Execucao, RetryAnsweredNoKeepsTheListAndAsksOnce) {
    const QString bloqueio = pasta.Escrever(QStringLiteral("bloqueio"), "x");
    const TnTrabalho t = tnt::TrabalhoTeste({origem + QStringLiteral("/docs/")},
                                            {destino1, destino2, bloqueio + QStringLiteral("/c/")});
    host.Respostas = {true, false}; // the first retry fails again
    EXPECT_EQ(run.Executar(t, false), TnResultadoExecucao::ComErros);
    ASSERT_EQ(host.Perguntas.size(), 2);
    // Only line 2 failed; a retry copies every archive there again.
    const QString falha =
        QStringLiteral("Não Copiado: [2]") + bloqueio + QStringLiteral("/c/") + kNome;
    EXPECT_EQ(host.Perguntas.at(0), falha);
    EXPECT_EQ(host.Perguntas.at(1), falha);
    EXPECT_EQ(run.Erro(), falha);
    EXPECT_TRUE(QFileInfo::exists(destino2 + kNome));
}

TEST_F(Execucao, RetryOfOtherKindsOfLinesOnlyClearsThem) {
    const TnTrabalho t = tnt::TrabalhoTeste(
        {origem + QStringLiteral("/nao_existe/"), origem + QStringLiteral("/docs/")}, {destino1});
    host.Respostas = {true};
    EXPECT_EQ(run.Executar(t, false), TnResultadoExecucao::ComErros);
    EXPECT_EQ(host.Perguntas.size(), 1);
    EXPECT_TRUE(run.Erro().isEmpty());
}

TEST_F(Execucao, LocalArchivesAreDeletedOnlyWhenEveryCopyWasMade) {
    TnTrabalho t = tnt::TrabalhoTeste({origem + QStringLiteral("/docs/")}, {destino1, destino2});
    t.CheckBoxDelLocal = true;
    EXPECT_EQ(run.Executar(t, false), TnResultadoExecucao::Sucesso);
    EXPECT_FALSE(QFileInfo::exists(destino1 + kNome));
    EXPECT_TRUE(tnt::ZipIntegro(destino2 + kNome));
    // The history tells where the archive is now, not where it was made.
    ASSERT_EQ(run.Registro().Arquivos.size(), 1);
    EXPECT_EQ(run.Registro().Arquivos.first().Destinos, QStringList{destino2});

    // A copy that failed, retry declined: the local archive is the only one
    // in the second place it should be, so it stays, and the run says so.
    const QString bloqueio = pasta.Escrever(QStringLiteral("bloqueio"), "x");
    t.EditDestino = destino1 + QLatin1Char('\n') + destino2 + QLatin1Char('\n') + bloqueio;
    host.Mensagens.clear();
    EXPECT_EQ(run.Executar(t, false), TnResultadoExecucao::ComErros);
    EXPECT_TRUE(tnt::ZipIntegro(destino1 + kNome));
    ASSERT_EQ(host.Mensagens.size(), 2);
    EXPECT_EQ(host.Mensagens.at(1), QStringLiteral("Não Deletado: ") + destino1 + kNome +
                                        QStringLiteral(" (nem todas as cópias e envios deste "
                                                       "arquivo foram feitos)"));
    EXPECT_TRUE(run.Erro().endsWith(host.Mensagens.at(1)));
    ASSERT_EQ(run.Registro().Arquivos.size(), 1);
    EXPECT_EQ(run.Registro().Arquivos.first().Destinos, (QStringList{destino1, destino2}));
}

TEST_F(Execucao, SecondRunInTheSameMinuteReplacesTheArchivesEverywhere) {
    const TnTrabalho t =
        tnt::TrabalhoTeste({origem + QStringLiteral("/docs/")}, {destino1, destino2});
    ASSERT_EQ(run.Executar(t, false), TnResultadoExecucao::Sucesso);
    ASSERT_EQ(tnt::NomesNoZip(destino2 + kNome).size(), 3);
    QFile::remove(origem + QStringLiteral("/docs/r.txt"));
    QFile::remove(origem + QStringLiteral("/docs/velho/s.pdf"));
    ASSERT_EQ(run.Executar(t, false), TnResultadoExecucao::Sucesso);
    for (const QString& d : {destino1, destino2}) {
        EXPECT_EQ(tnt::NomesNoZip(d + kNome), QStringList{G("/docs/r.pdf")}) << d.toStdString();
    }
}

// The second run of a minute replaces the first one's archive only with a
// complete one: failed or cancelled, it leaves the first archive as it was,
// keeps its own dump, and no other copy of the archive is left beside it.
TEST_F(Execucao, AFailedOrCancelledSecondRunInTheSameMinuteKeepsTheFirstArchive) {
    const bool com7Zip = !QStandardPaths::findExecutable(QStringLiteral("7zz")).isEmpty();
    TN_REQUIRE(com7Zip, "7zz not installed");
    struct Caso {
        const char* nome;
        bool usar7Zip;
        // Makes the second run fail or cancel; none means it succeeds.
        std::function<void(TnExecucao&, HostTeste&)> estragar;
        bool substitui;
    };
    // Packing shows on the host: the ZIP writer's percentage, 7-Zip's line
    // as it starts on the data.
    const auto cancelarAoGravar = [](TnExecucao& e, HostTeste& h) {
        h.AoProgresso = [&e](qint64 posicao, qint64 maximo) {
            if (maximo == 100 && posicao > 0 && !e.Cancelado()) {
                e.Cancelar();
            }
        };
        h.AoStatus = [&e](const QString& linha) {
            if (linha.startsWith(QStringLiteral("Add new data to archive")) && !e.Cancelado()) {
                e.Cancelar();
            }
        };
    };
    const auto semArquivo = [](TnExecucao& e, HostTeste&) {
        e.Etapas().Compactador7Zip = tnt::Compactador7ZipDe([](TnPlanoBackup&, TnContextoEtapa& x) {
            x.Erros().Adicionar(QStringLiteral("Erro 2 executando: 7zcomand.sh"));
        });
    };
    const Caso casos[] = {
        {"ZIP, cancelled while writing", false, cancelarAoGravar, false},
        {"7-Zip, cancelled while packing", true, cancelarAoGravar, false},
        {"7-Zip that made no archive", true, semArquivo, false},
        {"ZIP that succeeds", false, {}, true},
        {"7-Zip that succeeds: replaced, not added to", true, {}, true},
    };
    for (const Caso& c : casos) {
        tnt::PastaTemporaria local;
        HostTeste h;
        TnExecucao e{h, tnt::EtapasTeste()};
        const QString d1 = local.Caminho() + QStringLiteral("/d1/");
        const QString d2 = local.Caminho() + QStringLiteral("/d2/");
        local.Escrever(QStringLiteral("src/grande.bin"), tnt::DadosAleatorios(24 * 1024 * 1024));
        local.Escrever(QStringLiteral("src/velho.txt"), "so na primeira");
        QString dump;
        e.Etapas().BackupFirebird = [&](TnContextoEtapa&, const TnTrabalho&) {
            dump = local.Escrever(QStringLiteral("d1/Firebird/base.FBK"), "dump");
            return QStringList{dump};
        };
        TnTrabalho t = tnt::TrabalhoTeste({local.Caminho() + QStringLiteral("/src/")}, {d1, d2});
        t.CheckBoxUsar7Zip = c.usar7Zip;
        const QString nome = c.usar7Zip ? QStringLiteral("2112311530.7z") : kNome;
        ASSERT_EQ(e.Executar(t, false), TnResultadoExecucao::Sucesso) << c.nome;
        const QByteArray primeiro = tnt::LerArquivo(d1 + nome);
        ASSERT_FALSE(primeiro.isEmpty()) << c.nome;

        QFile::remove(local.Caminho() + QStringLiteral("/src/velho.txt"));
        local.Escrever(QStringLiteral("src/novo.txt"), "novo");
        if (c.estragar) {
            c.estragar(e, h);
        }
        const TnResultadoExecucao r = e.Executar(t, false);
        const QStringList dentro =
            tnt::RodarFerramenta(QStringLiteral("7zz"), {QStringLiteral("l"), d1 + nome})
                .texto.split(QLatin1Char('\n'));
        const qsizetype novos = std::count_if(dentro.begin(), dentro.end(), [](const QString& l) {
            return l.endsWith(QStringLiteral("novo.txt"));
        });
        if (c.substitui) {
            EXPECT_EQ(r, TnResultadoExecucao::Sucesso) << c.nome << e.Erro().toStdString();
            EXPECT_EQ(novos, 1) << c.nome;
            EXPECT_FALSE(std::any_of(dentro.begin(), dentro.end(), [](const QString& l) {
                return l.endsWith(QStringLiteral("velho.txt"));
            })) << c.nome;
            EXPECT_EQ(tnt::LerArquivo(d2 + nome), tnt::LerArquivo(d1 + nome)) << c.nome;
            EXPECT_FALSE(QFileInfo::exists(dump)) << c.nome;
        } else {
            EXPECT_EQ(r, TnResultadoExecucao::ComErros) << c.nome;
            EXPECT_EQ(tnt::LerArquivo(d1 + nome), primeiro) << c.nome << e.Erro().toStdString();
            EXPECT_EQ(tnt::LerArquivo(d2 + nome), primeiro) << c.nome;
            EXPECT_TRUE(QFileInfo::exists(dump)) << c.nome;
            // A stop by the user reads as one, not as a fault of the packer.
            EXPECT_EQ(e.Erro().contains(QStringLiteral("Backup cancelado pelo usuário.")) ||
                          e.Erro().contains(QStringLiteral("Compactação cancelada.")),
                      e.Cancelado())
                << c.nome << e.Erro().toStdString();
        }
        // The packer's own lists may stay; no other archive does.
        EXPECT_EQ(QDir(d1).entryList({QStringLiteral("2112311530*")}, QDir::Files),
                  QStringList{nome})
            << c.nome;
    }
}

TEST_F(Execucao, DumpsGoIntoTheFirstArchiveAndLeaveOnlyWhenItWasMade) {
    QString dump;
    run.Etapas().BackupFirebird = [&](TnContextoEtapa& c, const TnTrabalho&) {
        QDir().mkpath(c.FDirDestino + QStringLiteral("Firebird"));
        dump = c.FDirDestino + QStringLiteral("Firebird/srv_3050_base.FBK");
        QFile f(dump);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(5000, 'd'));
        return QStringList{dump};
    };
    TnTrabalho t = tnt::TrabalhoTeste({QStringLiteral("_base"), origem + QStringLiteral("/docs/")},
                                      {destino1});
    EXPECT_EQ(run.Executar(t, false), TnResultadoExecucao::Sucesso);
    EXPECT_FALSE(QFileInfo::exists(dump));
    EXPECT_EQ(tnt::NomesNoZip(destino1 + QStringLiteral("2112311530_base.zip")),
              QStringList{tnt::Guardado(dump)});

    // A folder where the archive should go: that archive cannot be made,
    // so the dump stays where it is.
    ASSERT_TRUE(QFile::remove(destino1 + QStringLiteral("2112311530_base.zip")));
    ASSERT_TRUE(QDir().mkpath(destino1 + QStringLiteral("2112311530_base.zip")));
    EXPECT_EQ(run.Executar(t, false), TnResultadoExecucao::ComErros);
    EXPECT_TRUE(QFileInfo::exists(dump));
    EXPECT_TRUE(run.Erro().contains(QStringLiteral("CompactarZip: 2112311530_base.zip ")))
        << run.Erro().toStdString();
    EXPECT_TRUE(run.Erro().contains(QStringLiteral("Backup do banco mantido em ") + dump))
        << run.Erro().toStdString();
}

// An archive that is there but does not read back may not give the dumps
// back either: they stay beside it, and the report says why.
TEST_F(Execucao, DumpsStayWhenTheirArchiveDoesNotReadBack) {
    const QString programa = LocalizarPrograma(QStringLiteral("7zz"));
    TN_REQUIRE(!programa.isEmpty(), "7zz not installed");
    QString dump;
    run.Etapas().BackupFirebird = [&](TnContextoEtapa&, const TnTrabalho&) {
        dump = pasta.Escrever(QStringLiteral("destino1/Firebird/srv_3050_base.FBK"),
                              QByteArray(5000, 'd'));
        return QStringList{dump};
    };
    run.Etapas().Localizar7Zip = [programa] { return programa; };
    // A packer that leaves every archive damaged, as a failing disk would.
    run.Etapas().Compactador7Zip =
        tnt::Compactador7ZipDe([](TnPlanoBackup& plano, TnContextoEtapa& c) {
            for (const TBackupFile& g : plano) {
                for (const QString& nome : g.FileBackup) {
                    QFile f(c.FDirDestino + nome);
                    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                    f.write("not an archive");
                }
            }
        });
    TnTrabalho t = tnt::TrabalhoTeste({QStringLiteral("_base"), origem + QStringLiteral("/docs/")},
                                      {destino1});
    t.CheckBoxUsar7Zip = true;
    EXPECT_EQ(run.Executar(t, false), TnResultadoExecucao::ComErros);
    EXPECT_TRUE(QFileInfo::exists(dump));
    EXPECT_TRUE(run.Erro().contains(QStringLiteral("Conferência: ") + destino1 +
                                    QStringLiteral("2112311530_base.7z")))
        << run.Erro().toStdString();
    EXPECT_TRUE(run.Erro().contains(QStringLiteral("Backup do banco mantido em ") + dump +
                                    QStringLiteral(", pois o arquivo compactado não passou")))
        << run.Erro().toStdString();
}

// Where the archives are made comes from the job alone: an empty first
// destination line is an error of the job (it would have named the root
// folder), and a group name holding "/" names an archive, never a folder,
// so it stays in the first destination whatever it says.
TEST_F(Execucao, OddDestinationAndGroupLinesNeverLeaveTheFolderTheUserGave) {
    QString dirDumps;
    run.Etapas().BackupFirebird = [&](TnContextoEtapa& c, const TnTrabalho&) {
        dirDumps = c.FDirDestino;
        if (c.FDirDestino == QStringLiteral("/")) {
            throw TnErro(QStringLiteral("the run went into the root folder"));
        }
        return QStringList();
    };
    for (const QString& vazia : {QString(), QStringLiteral("  ")}) {
        dirDumps = QStringLiteral("(not called)");
        const TnTrabalho t =
            tnt::TrabalhoTeste({origem + QStringLiteral("/docs/")}, {vazia, destino2});
        try {
            run.Executar(t, false);
            ADD_FAILURE() << "the run went on with an empty first destination";
        } catch (const TnErro& e) {
            EXPECT_TRUE(e.Mensagem().contains(
                QStringLiteral("A primeira linha de \"Pastas Destinos Backup\" está vazia")))
                << e.Mensagem().toStdString();
        }
        EXPECT_EQ(dirDumps, QStringLiteral("(not called)"));
        EXPECT_FALSE(QFileInfo::exists(destino2));
    }

    const TnTrabalho t =
        tnt::TrabalhoTeste({origem + QStringLiteral("/docs/"), QStringLiteral("_fotos/2021;do ano"),
                            origem + QStringLiteral("/fotos/"), QStringLiteral("_../../fora")},
                           {destino1});
    ASSERT_TRUE(QDir().mkpath(destino1));
    EXPECT_EQ(run.Executar(t, false), TnResultadoExecucao::Sucesso) << run.Erro().toStdString();
    EXPECT_EQ(QDir(destino1).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("2112311530_.._.._fora.zip"),
                           QStringLiteral("2112311530_fotos_2021.zip")}));
    EXPECT_EQ(QDir(pasta.Caminho()).entryList({QStringLiteral("*fora*")}, QDir::AllEntries),
              QStringList());
    EXPECT_FALSE(
        host.Estados.filter(QStringLiteral("O nome de grupo \"_fotos/2021\" tem \"/\"")).isEmpty())
        << host.Estados.join('\n').toStdString();
}

TEST_F(Execucao, AnErrorEndsTheWorkAndShowsNothingElse) {
    QString dump;
    run.Etapas().BackupFirebird = [&](TnContextoEtapa& c, const TnTrabalho&) {
        dump = pasta.Escrever(QStringLiteral("destino1/Firebird/x.FBK"), "dump");
        c.Host().Progresso(1, 2);
        return QStringList{dump};
    };
    TnTrabalho t = tnt::TrabalhoTeste({origem + QStringLiteral("/docs/")}, {destino1, destino2});
    t.CheckBoxUsar7Zip = true;
    t.CheckBoxDelLocal = true;
    run.Etapas().Localizar7Zip = [] { return QString(); };
    const QString pastaAntes = QDir::currentPath();
    try {
        run.Executar(t, false);
        ADD_FAILURE() << "no error";
    } catch (const TnErro& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("7-Zip\\7z.exe não encontrado."));
    }
    EXPECT_FALSE(host.BarraVisivel);
    EXPECT_EQ(QDir::currentPath(), pastaAntes);
    EXPECT_TRUE(host.Mensagens.isEmpty());
    EXPECT_TRUE(host.Perguntas.isEmpty());
    for (const QString& s : host.Estados) {
        EXPECT_FALSE(s.startsWith(QStringLiteral("Backup Finalizado"))) << s.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(dump));
    EXPECT_FALSE(run.PodeCancelar());

    // The 7-Zip step that ends the run without a message.
    run.Etapas().Localizar7Zip = [] { return QStringLiteral("/usr/bin/7zz"); };
    run.Etapas().Compactador7Zip = tnt::Compactador7ZipDe(
        [](TnPlanoBackup&, TnContextoEtapa&) { throw TnAbortoSilencioso(); });
    host.Estados.clear();
    EXPECT_EQ(run.Executar(t, false), TnResultadoExecucao::Interrompida);
    EXPECT_TRUE(host.Mensagens.isEmpty());
    EXPECT_FALSE(host.BarraVisivel);
    EXPECT_TRUE(QFileInfo::exists(dump));
}

TEST_F(Execucao, WithSevenZipTheSamePlanBecomes7zArchivesInEveryDestination) {
    TN_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("7zz")).isEmpty(),
               "7zz not installed");
    TnTrabalho t = Trabalho({destino1, destino2});
    t.CheckBoxUsar7Zip = true;
    t.EditSenhaZip = QStringLiteral("s3nha");
    EXPECT_EQ(run.Executar(t, false), TnResultadoExecucao::ComErros);
    for (const QString& d : {destino1, destino2}) {
        for (const char* n : {"2112311530_fotos.7z", "2112311530.7z"}) {
            const tnt::SaidaFerramenta s = tnt::RodarFerramenta(
                QStringLiteral("7zz"),
                {QStringLiteral("t"), QStringLiteral("-ps3nha"), d + QLatin1String(n)});
            EXPECT_EQ(s.codigo, 0) << d.toStdString() << n << s.texto.toStdString();
        }
    }
    // The missing source is the packer's line, checked before 7-Zip runs;
    // no progress line of 7-Zip is left.
    EXPECT_TRUE(run.Erro().startsWith(QStringLiteral("Compactar7Zip: 2112311530.7z A pasta ")))
        << run.Erro().toStdString();
    EXPECT_FALSE(run.Erro().contains(QStringLiteral("Compressing"))) << run.Erro().toStdString();
}

TEST_F(Execucao, ARealDatabaseIsDumpedPackedFirstAndRestorableFromTheArchive) {
    TN_REQUIRE(tnt::BancoFirebird::Disponivel() &&
                   !LocalizarPrograma(QStringLiteral("gbak")).isEmpty(),
               "isql-fb and gbak (Firebird 3) are not installed");
    tnt::PastaProgramaTeste programa;
    const QString banco = pasta.Arquivo(QStringLiteral("bases/mirvane.fdb"));
    QDir().mkpath(pasta.Arquivo(QStringLiteral("bases")));
    QString erro;
    ASSERT_TRUE(tnt::CriarBaseComDados(banco, 25, &erro)) << erro.toStdString();

    TnTrabalho t = tnt::TrabalhoTeste({QStringLiteral("_banco"), origem + QStringLiteral("/docs/")},
                                      {destino1, destino2});
    t.Bases.append(tnt::BaseLocal(banco));
    TnExecucao padrao(host);
    ASSERT_EQ(padrao.Executar(t, false), TnResultadoExecucao::Sucesso)
        << padrao.Erro().toStdString();

    // The dump left the destination; it lives on in the first archive, in
    // both destinations, beside its log.
    const QStringList zips = QDir(destino2).entryList({QStringLiteral("*_banco.zip")});
    ASSERT_EQ(zips.size(), 1);
    const QStringList nomes = tnt::NomesNoZip(destino2 + zips.at(0));
    ASSERT_EQ(nomes.size(), 1) << nomes.join(' ').toStdString();
    EXPECT_TRUE(nomes.at(0).endsWith(QStringLiteral(".FBK"))) << nomes.at(0).toStdString();
    const QString dump = QLatin1Char('/') + nomes.at(0);
    EXPECT_FALSE(QFileInfo::exists(dump));
    EXPECT_TRUE(QFileInfo::exists(dump + QStringLiteral(".log")));

    const QString extraido = pasta.Arquivo(QStringLiteral("extraido"));
    ASSERT_EQ(
        tnt::RodarFerramenta(QStringLiteral("unzip"), {QStringLiteral("-q"), destino2 + zips.at(0),
                                                       QStringLiteral("-d"), extraido})
            .codigo,
        0);
    const QString restaurado = pasta.Arquivo(QStringLiteral("restaurado.fdb"));
    const tnt::SaidaFerramenta r =
        tnt::RodarFerramenta(LocalizarPrograma(QStringLiteral("gbak")),
                             {QStringLiteral("-c"), extraido + dump, restaurado});
    ASSERT_EQ(r.codigo, 0) << r.texto.toStdString();
    EXPECT_EQ(tnt::ContarClientes(restaurado), 25);

    // A row whose database is not there stops an interactive run before
    // anything is packed.
    t.Bases.append(tnt::BaseLocal(pasta.Arquivo(QStringLiteral("bases/falta.fdb"))));
    for (const QString& d : {destino1, destino2}) {
        for (const QString& z : QDir(d).entryList({QStringLiteral("*.zip")})) {
            QFile::remove(d + z);
        }
    }
    EXPECT_THROW(padrao.Executar(t, false), TnErro);
    EXPECT_TRUE(QDir(destino1).entryList({QStringLiteral("*.zip")}).isEmpty());
    EXPECT_TRUE(QDir(destino2).entryList({QStringLiteral("*.zip")}).isEmpty());
}

TEST_F(Execucao, InvalidMaskIsMarkedInTheJobAndTheDefaultNamesTheArchives) {
    // The destinations sit two levels down, so an escape would land in the
    // test's own folder, where it can be seen.
    const QString fundo1 = pasta.Caminho() + QStringLiteral("/a/b/d1/");
    const QString fundo2 = pasta.Caminho() + QStringLiteral("/a/b/d2/");
    for (const char* mascara : {"'aberta", "'../../escape_'YYMMDDHHNNSS", "'../'YYMMDD"}) {
        TnTrabalho t = tnt::TrabalhoTeste({origem + QStringLiteral("/docs/")}, {fundo1, fundo2});
        t.EditMascara = QString::fromUtf8(mascara);
        host.Campos.clear();
        EXPECT_EQ(run.Executar(t, false), TnResultadoExecucao::Sucesso) << mascara;
        EXPECT_EQ(host.Campos.value(QStringLiteral("EditMascara")),
                  QStringLiteral("Mascara inválida: ") + QString::fromUtf8(mascara));
        for (const QString& d : {fundo1, fundo2}) {
            EXPECT_TRUE(tnt::ZipIntegro(d + kNome)) << mascara;
            EXPECT_EQ(QDir(d).entryList(QDir::Files | QDir::Hidden), QStringList{kNome});
        }
        for (const QString& fora : {pasta.Caminho(), pasta.Caminho() + QStringLiteral("/a"),
                                    pasta.Caminho() + QStringLiteral("/a/b")}) {
            EXPECT_TRUE(QDir(fora)
                            .entryList({QStringLiteral("*.zip"), QStringLiteral("escape*")},
                                       QDir::Files | QDir::Hidden)
                            .isEmpty())
                << mascara << " " << fora.toStdString();
        }
    }
}

} // namespace

// Archives read back: our reader against what our writer made (split,
// encrypted), 7-Zip's own test agreeing, and a copy altered on its target
// found, removed and reported by a real run.
#include "fixtures/LeitoresZip.h"
#include "fixtures/TestEnv.h"
#include "fixtures/TnCapturaLog.h"
#include "shared/processo/LocalizarPrograma.h"
#include "tornivo/core/ExecucaoTeste.h"
#include "tornivo/core/conferencia/LeitorZip.h"
#include "tornivo/core/conferencia/TnConferenciaArquivos.h"
#include "tornivo/core/execucao/TnExecucao.h"
#include "tornivo/core/pacote/TnZipBackup.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

using tn::tornivo::TnExecucao;
using tn::tornivo::TnResultadoExecucao;
using tn::tornivo::TnTrabalho;

QByteArray Aleatorio(qsizetype n, quint32 semente) {
    QRandomGenerator g(semente);
    QByteArray b(n, '\0');
    for (char& c : b) {
        c = static_cast<char>(g.bounded(256));
    }
    return b;
}

class Conferencia : public ::testing::Test {
protected:
    void SetUp() override {
        origem = pasta.Caminho() + QStringLiteral("/origem/");
        pasta.Escrever(QStringLiteral("origem/dados.bin"), Aleatorio(300 * 1024, 7));
        pasta.Escrever(QStringLiteral("origem/texto.txt"), QByteArray(200 * 1024, 'a'));
        // Large enough to be written in pieces, which the read-back of the
        // run inflates with the packer's index.
        QByteArray grande;
        for (int i = 0; grande.size() < 2'500'000; ++i) {
            grande += QByteArray::number(i * 7919) + ";linha de um dump\n";
        }
        pasta.Escrever(QStringLiteral("origem/grande.fbk"), grande);
        destino1 = pasta.Caminho() + QStringLiteral("/destino1/");
        destino2 = pasta.Caminho() + QStringLiteral("/destino2/");
        trabalho = tnt::TrabalhoTeste({origem}, {destino1, destino2});
        trabalho.EditSenhaZip = QStringLiteral("s3nha ção");
    }
    // A run of the job whose ZIP set is split every 100 KiB.
    TnResultadoExecucao Rodar() {
        run.Zip().DefinirLimiteSegmento(100 * 1024);
        return run.Executar(trabalho, false);
    }
    QString Zip(const QString& pasta) const {
        const QStringList l = QDir(pasta).entryList({QStringLiteral("*.zip")});
        return l.size() == 1 ? pasta + l.first() : QString();
    }

    tnt::TnDataHoraDeTeste relogio{tnt::MomentoFixo()};
    tnt::PastaTemporaria pasta;
    tnt::HostTeste host;
    TnExecucao run{host, tnt::EtapasTeste()};
    QString origem, destino1, destino2;
    TnTrabalho trabalho;
};

TEST_F(Conferencia, ASplitEncryptedSetReadsBackAndEachKindOfDamageIsFound) {
    ASSERT_EQ(Rodar(), TnResultadoExecucao::Sucesso) << run.Erro().toStdString();
    const QString zip = Zip(destino1);
    ASSERT_FALSE(zip.isEmpty());
    const tn::tornivo::TnLeituraZip lido = tn::tornivo::LerZip(zip, trabalho.EditSenhaZip);
    EXPECT_TRUE(lido.Erro.isEmpty()) << lido.Erro.toStdString();
    EXPECT_EQ(lido.Entradas, 3);
    ASSERT_GE(lido.Segmentos.size(), 4) << "the set was to be split";
    // 7-Zip reads the same set as sound.
    const tnt::SaidaLeitor s = tnt::Testar7z(zip, trabalho.EditSenhaZip);
    EXPECT_EQ(s.codigo, 0) << s.texto.toStdString();

    struct Caso {
        const char* nome;
        std::function<void(const QString& pasta)> estragar;
        const char* motivo;
    } casos[] = {
        {"one byte of a middle segment changed",
         [&](const QString&) {
             QFile f(lido.Segmentos[1]);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.seek(5000);
             char c = 0;
             f.getChar(&c);
             f.seek(5000);
             f.putChar(static_cast<char>(c ^ 0x55));
         },
         ""},
        {"a segment missing", [&](const QString&) { QFile::remove(lido.Segmentos[2]); }, ""},
        {"the last segment cut short",
         [&](const QString&) {
             QFile f(zip);
             ASSERT_TRUE(f.resize(f.size() - 30));
         },
         "fim do diretório central"},
        {"a wrong password", {}, ""},
    };
    for (const Caso& c : casos) {
        // Each case on a fresh copy of the sound set.
        const QString copia = pasta.Caminho() + QStringLiteral("/caso/");
        QDir(copia).removeRecursively();
        QDir().mkpath(copia);
        for (const QString& seg : lido.Segmentos) {
            ASSERT_TRUE(QFile::copy(seg, copia + QFileInfo(seg).fileName()));
        }
        const QString alvo = copia + QFileInfo(zip).fileName();
        tn::tornivo::TnLeituraZip r;
        if (c.estragar) {
            // The lambdas work on the first destination's set: swap it in.
            c.estragar(copia);
            r = tn::tornivo::LerZip(zip, trabalho.EditSenhaZip);
            for (const QString& seg : lido.Segmentos) {
                QFile::remove(seg);
                QFile::copy(copia + QFileInfo(seg).fileName(), seg);
            }
        } else {
            r = tn::tornivo::LerZip(alvo, QStringLiteral("outra"));
        }
        EXPECT_FALSE(r.Erro.isEmpty()) << c.nome;
        EXPECT_TRUE(r.Erro.contains(QString::fromUtf8(c.motivo)))
            << c.nome << ": " << r.Erro.toStdString();
    }
}

TEST_F(Conferencia, AZipSegmentAlteredOnTheCopyTargetIsFoundAndTheCopyRemoved) {
    const tnt::TnCapturaLog log(QStringLiteral("tornivo.conferencia.debug=true"));
    // The moment the copy in the second destination is read back, one of
    // its segments is changed there, as a failing disk would.
    QStringList alterados;
    host.AoStatus = [&](const QString& texto) {
        if (!texto.startsWith(QStringLiteral("Conferindo: ") + destino2)) {
            return;
        }
        const QStringList segs = QDir(destino2).entryList({QStringLiteral("*.z01")});
        ASSERT_EQ(segs.size(), 1);
        QFile f(destino2 + segs.first());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(f.size() / 2);
        f.putChar('\x7f');
        f.putChar('\x00');
        alterados << segs.first();
    };
    EXPECT_EQ(Rodar(), TnResultadoExecucao::ComErros);
    ASSERT_EQ(alterados.size(), 1);
    const QString zip = Zip(destino1);
    ASSERT_FALSE(zip.isEmpty());
    const QString alvo = destino2 + QFileInfo(zip).fileName();
    EXPECT_TRUE(run.Erro().startsWith(QStringLiteral("Não Copiado: [1]") + alvo +
                                      QStringLiteral(" (a cópia lida de volta difere do "
                                                     "original e foi removida: ")))
        << run.Erro().toStdString();
    // Nothing of the set is left in the second destination; the first
    // destination's set is whole.
    EXPECT_TRUE(QDir(destino2).entryList(QDir::Files).isEmpty())
        << QDir(destino2).entryList(QDir::Files).join(' ').toStdString();
    EXPECT_TRUE(tn::tornivo::LerZip(zip, trabalho.EditSenhaZip).Erro.isEmpty());
    // Both the archive and its copy were read with the packer's index.
    const QStringList lidos = log.Linhas(QStringLiteral("tornivo.conferencia"));
    EXPECT_EQ(lidos.filter(QStringLiteral("com índice das partes")).size(), 2)
        << lidos.join('\n').toStdString();
    // The retry was offered for it.
    ASSERT_FALSE(host.Perguntas.isEmpty());
    EXPECT_TRUE(host.Perguntas.first().contains(QStringLiteral("Não Copiado: [1]")));
}

TEST_F(Conferencia, A7zArchiveIsTestedBy7ZipWithItsPassword) {
    TN_REQUIRE(tnt::Tem(QStringLiteral("7zz")), "7zz not installed");
    const QString arquivo = pasta.Arquivo(QStringLiteral("a.7z"));
    const tnt::SaidaFerramenta s = tnt::RodarFerramenta(
        QStringLiteral("7zz"), {QStringLiteral("a"), QStringLiteral("-psegredo"), arquivo,
                                origem + QStringLiteral("dados.bin")});
    ASSERT_EQ(s.codigo, 0) << s.texto.toStdString();
    const tn::tornivo::TnConferenciaArquivos c(tn::LocalizarPrograma(QStringLiteral("7zz")));
    EXPECT_EQ(c.Conferir(arquivo, QStringLiteral("segredo")), QString());
    EXPECT_FALSE(c.Conferir(arquivo, QStringLiteral("outra")).isEmpty());
    QFile f(arquivo);
    ASSERT_TRUE(f.resize(f.size() / 2));
    EXPECT_TRUE(c.Conferir(arquivo, QStringLiteral("segredo"))
                    .startsWith(QStringLiteral("7zz t terminou com o código ")));
}

} // namespace

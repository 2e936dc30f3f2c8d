// EnviarS3 against a second real S3-compatible server, OpenStack Swift's S3
// API: it stores a multipart object as a manifest of its parts and answers
// with the multipart ETag, so the branch of the check that s3rver never takes
// runs here, and its signature check and error codes are its own.

#include "fixtures/ServidorSwiftS3.h"
#include "fixtures/TestEnv.h"
#include "tornivo/core/ConfigS3Teste.h"
#include "tornivo/core/DadosTeste.h"
#include "tornivo/core/HostTeste.h"
#include "tornivo/core/entrega/EnviarS3.h"
#include "tornivo/core/entrega/TnClienteS3.h"

#include <QCryptographicHash>
#include <QFile>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using ::testing::HasSubstr;
using tn::tornivo::TnConfigS3;

constexpr qint64 MiB = 1024 * 1024;

// MD5 of the whole file (hex) and, for parts of tamanhoParte, the form
// stores give a multipart object: MD5 of the parts' raw MD5s, "-", count.
struct TnResumo {
    QByteArray Md5;
    QByteArray Partes;
};

TnResumo Resumir(const QString& caminho, qint64 tamanhoParte) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash inteiro(QCryptographicHash::Md5);
    QByteArray md5s;
    int n = 0;
    while (!f.atEnd()) {
        const QByteArray parte = f.read(tamanhoParte);
        inteiro.addData(parte);
        md5s += QCryptographicHash::hash(parte, QCryptographicHash::Md5);
        ++n;
    }
    return {inteiro.result().toHex(),
            QCryptographicHash::hash(md5s, QCryptographicHash::Md5).toHex() + '-' +
                QByteArray::number(n)};
}

QByteArray SemAspas(QByteArray etag) {
    if (etag.size() >= 2 && etag.startsWith('"') && etag.endsWith('"')) {
        etag = etag.mid(1, etag.size() - 2);
    }
    return etag;
}

class EnviarS3Swift : public ::testing::Test {
protected:
    void SetUp() override {
        TN_REQUIRE(tnt::TServidorSwiftS3::Disponivel(),
                   "OpenStack Swift not installed (scripts/setup.sh installs it)");
        TN_REQUIRE(servidor.Iniciar(), servidor.Motivo().toStdString());
        c.contexto.FDirDestino = local.Caminho() + QLatin1Char('/');
    }

    TnConfigS3 Config() const { return tnt::ConfigS3(servidor, QStringLiteral("loja1")); }

    // MD5 of the object as the server gives it back, read in ranges (a
    // reply body is held in memory).
    QByteArray Md5Remoto(const QString& nome, qint64 tamanho) {
        tn::tornivo::TnClienteS3 cliente(Config().Conexao());
        QCryptographicHash h(QCryptographicHash::Md5);
        for (qint64 pos = 0; pos < tamanho; pos += 8 * MiB) {
            const QByteArray faixa = "bytes=" + QByteArray::number(pos) + '-' +
                                     QByteArray::number(std::min(pos + 8 * MiB, tamanho) - 1);
            h.addData(cliente
                          .Pedir(cliente.Sessao(), "GET", QStringLiteral("loja1/") + nome, {},
                                 nullptr, {{"range", faixa}})
                          .Corpo);
        }
        return h.result().toHex();
    }

    tn::tornivo::TnClienteS3::TnCabeca Cabeca(const QString& nome) {
        tn::tornivo::TnClienteS3 cliente(Config().Conexao());
        return cliente.Cabeca(QStringLiteral("loja1/") + nome);
    }

    tnt::TServidorSwiftS3 servidor;
    tnt::PastaTemporaria local;
    tnt::ContextoTeste c;
};

// One PUT and parts of 5 MiB (the least the server takes but for the last),
// a name with "+", accents and blanks, under the prefix however written.
TEST_F(EnviarS3Swift, OnePutAndPartsAreStoredWholeAndCheckedByTheirETag) {
    const QString nome = QStringLiteral("2612210930 ação+cópia~(1).zip");
    const QString a = local.Escrever(nome, tnt::DadosAleatorios(11 * MiB + 3, 5));
    struct Caso {
        const char* nome;
        QString prefixo;
        bool partes;
        QByteArray etag;
        const char* estado;
    };
    const TnResumo resumo = Resumir(a, 5 * MiB);
    ASSERT_TRUE(resumo.Partes.endsWith("-3"));
    const QList<Caso> casos{
        {"one PUT", QStringLiteral("loja1"), false, resumo.Md5, "conferido (tamanho e MD5)"},
        {"parts", QStringLiteral("/loja1//"), true, resumo.Partes,
         "conferido (tamanho e MD5 das partes)"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        tnt::ContextoTeste k;
        k.contexto.FDirDestino = c.contexto.FDirDestino;
        TnConfigS3 config = Config();
        config.Prefixo = caso.prefixo;
        if (caso.partes) {
            config.Opcoes.LimiteUnico = 5 * MiB;
            config.Opcoes.TamanhoParte = 5 * MiB;
            config.Opcoes.Paralelas = 2;
        }
        tn::tornivo::EnviarS3({nome}, config, k.contexto);
        EXPECT_TRUE(k.erros.Vazio()) << k.erros.Texto().toStdString();
        EXPECT_THAT(k.host.Estados.join('\n').toStdString(), HasSubstr(caso.estado));
        const auto cabeca = Cabeca(nome);
        EXPECT_EQ(cabeca.Tamanho, 11 * MiB + 3);
        EXPECT_EQ(SemAspas(cabeca.ETag), caso.etag);
        EXPECT_EQ(Md5Remoto(nome, 11 * MiB + 3), resumo.Md5);
    }
    tn::tornivo::TnClienteS3 cliente(Config().Conexao());
    EXPECT_TRUE(cliente.PartesPendentes(QString()).isEmpty());
}

TEST_F(EnviarS3Swift, ASparseArchiveOfHundredsOfMiBGoesInPartsOf64MiB) {
    // Sparse, with a few written blocks so that the parts differ.
    const QString caminho = local.Arquivo(QStringLiteral("grande.7z"));
    constexpr qint64 tamanho = 200 * MiB + 12345;
    {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(tamanho));
        for (qint64 pos = 0; pos < tamanho; pos += 50 * MiB) {
            ASSERT_TRUE(f.seek(pos));
            f.write(tnt::DadosAleatorios(4096, static_cast<quint32>(pos / MiB + 1)));
        }
    }
    tn::tornivo::EnviarS3({QStringLiteral("grande.7z")}, Config(), c.contexto);
    EXPECT_TRUE(c.erros.Vazio()) << c.erros.Texto().toStdString();
    EXPECT_THAT(c.host.Estados.join('\n').toStdString(),
                HasSubstr("grande.7z conferido (tamanho e MD5 das partes)"));
    const TnResumo resumo = Resumir(caminho, 64 * MiB);
    ASSERT_TRUE(resumo.Partes.endsWith("-4"));
    const auto cabeca = Cabeca(QStringLiteral("grande.7z"));
    EXPECT_EQ(cabeca.Tamanho, tamanho);
    EXPECT_EQ(SemAspas(cabeca.ETag), resumo.Partes);
    EXPECT_EQ(Md5Remoto(QStringLiteral("grande.7z"), tamanho), resumo.Md5);
    QFile::remove(caminho);
}

TEST_F(EnviarS3Swift, AWrongSecretOrKeyOrAMissingBucketIsOneLineAndLeavesNothing) {
    local.Escrever(QStringLiteral("a.zip"), tnt::DadosAleatorios(1000, 1));
    struct Caso {
        const char* nome;
        std::function<void(TnConfigS3&)> mudar;
        const char* linha;
    };
    const QList<Caso> casos{
        {"wrong secret", [](TnConfigS3& k) { k.Segredo = QStringLiteral("outro-segredo"); },
         "S3: A chave secreta não confere: o servidor recusou a assinatura (HTTP 403 "
         "SignatureDoesNotMatch"},
        // This server cannot tell an unknown key from a wrong secret: both
        // are SignatureDoesNotMatch.
        {"wrong key", [](TnConfigS3& k) { k.Chave = QStringLiteral("teste:ninguem"); },
         "S3: A chave secreta não confere: o servidor recusou a assinatura (HTTP 403 "
         "SignatureDoesNotMatch"},
        {"missing bucket", [](TnConfigS3& k) { k.Bucket = QStringLiteral("nao-existe"); },
         "S3: O bucket \"nao-existe\" não existe no servidor (HTTP 404)"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        tnt::ContextoTeste k;
        k.contexto.FDirDestino = c.contexto.FDirDestino;
        TnConfigS3 config = Config();
        caso.mudar(config);
        tn::tornivo::EnviarS3({QStringLiteral("a.zip")}, config, k.contexto);
        EXPECT_THAT(k.erros.Texto().toStdString(), HasSubstr(caso.linha));
        EXPECT_EQ(k.erros.Texto().count(QStringLiteral("S3: ")), 1);
        EXPECT_FALSE(k.erros.Texto().contains(servidor.Segredo()));
        EXPECT_EQ(Cabeca(QStringLiteral("a.zip")).Tamanho, -1);
    }
}

} // namespace

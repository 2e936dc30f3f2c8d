// The writer run by root in a folder other users may write, over sources
// they may have planted links in: nothing it opens for writing is a link, and
// no link makes it read a file from elsewhere.

#include "fixtures/LeitoresZip.h"
#include "fixtures/TestEnv.h"
#include "fixtures/UsuarioTeste.h"
#include "zip/TnEscritorZip.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// System calls and the writer take paths as bytes in the file system's encoding, not as QString.
QByteArray Nativo(const QString& caminho) {
    return QFile::encodeName(caminho);
}

// Every entry's name, Unix mode and content, read by Python's zipfile.
QJsonArray Entradas(const QString& arquivo) {
    // The Unix mode sits in the upper 16 bits of external_attr. Decoding with 'replace' keeps
    // content that is not UTF-8 from stopping the script.
    const tnt::SaidaLeitor s = tnt::Rodar(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import json,sys,zipfile\n"
                        "z=zipfile.ZipFile(sys.argv[1])\n"
                        "print(json.dumps([{'nome':i.filename,'modo':i.external_attr>>16,"
                        "'conteudo':z.read(i).decode('utf-8','replace')} for i in z.infolist()]))"),
         arquivo});
    // EXPECT does not stop here; if the script fails, its output does not parse and the caller
    // gets an empty array.
    EXPECT_EQ(s.codigo, 0) << s.texto.toStdString();
    return QJsonDocument::fromJson(s.texto.toUtf8()).array();
}

// The parameter chooses the shared folder: true for a setgid one whose group is the other user's,
// false for a plain one with mode 0777.
class ZipAmongOtherUsers : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // Two identities are needed: root owns segredo and runs the writer, while another user
        // plants the links.
        TN_REQUIRE(::geteuid() == 0, "only root can try what another user does to root's run");
        compartilhada = base.Arquivo(QStringLiteral("compartilhada"));
        // base itself gets 0755, so the other user can pass through it to the shared folder but
        // cannot create anything beside it.
        ASSERT_TRUE(QDir().mkpath(compartilhada));
        ::chmod(Nativo(base.Caminho()).constData(), 0755);
        if (GetParam()) {
            ASSERT_EQ(::chown(Nativo(compartilhada).constData(), 0, tnt::kUidNinguem), 0);
            // Files created in a setgid folder take the folder's group, which the first test
            // checks on the finished segments.
            ASSERT_EQ(::chmod(Nativo(compartilhada).constData(), 02777), 0);
        } else {
            ASSERT_EQ(::chmod(Nativo(compartilhada).constData(), 0777), 0);
        }
        // The text works as a marker: it changes if the writer writes through a link, and it shows
        // up in an entry if the writer reads through one.
        segredo = base.Escrever(QStringLiteral("segredo"), "somente de root");
        ::chmod(Nativo(segredo).constData(), 0600);
    }

    tnt::PastaTemporaria base;
    QString compartilhada;
    QString segredo;
};

TEST_P(ZipAmongOtherUsers, LinksPlantedAtNamesThatFollowFromTheArchiveAreReplaced) {
    const QString arquivo = compartilhada + QStringLiteral("/2412210300.zip");
    // The names another user can tell in advance from the mask: the
    // archive, its segments, and the fixed temporary of earlier versions.
    const QStringList planta = {QStringLiteral("2412210300.zip"), QStringLiteral("2412210300.z01"),
                                QStringLiteral("2412210300.z02"),
                                QStringLiteral("2412210300.zip.parcial")};
    ASSERT_EQ(tnt::ComoNinguem([&] {
                  for (const QString& n : planta) {
                      if (::symlink(Nativo(segredo).constData(),
                                    Nativo(compartilhada + QLatin1Char('/') + n).constData()) !=
                          0) {
                          return false;
                      }
                  }
                  return true;
              }),
              1);

    tn::zip::TnEscritorZip zip;
    // The smallest limit allowed lets 200 KiB of noise fill at least three files, so the planted
    // .z01 and .z02 names are really needed.
    zip.DefinirLimiteSegmento(tn::zip::TnEscritorZip::kLimiteMinimo);
    zip.DefinirNomeArquivo(Nativo(arquivo).toStdString());
    // Incompressible bytes, so the archive takes several segments.
    const auto ruido = [](uint64_t p) {
        uint64_t x = (p + 1) * 0x9E3779B97F4A7C15ull;
        x = (x ^ (x >> 29)) * 0xBF58476D1CE4E5B9ull;
        return static_cast<uint8_t>(x >> 32);
    };
    zip.AdicionarFonte("dados/ruido.bin", std::make_shared<tnt::FonteGerada>(200 * 1024, ruido),
                       1700000000);
    ASSERT_NO_THROW(zip.Gravar());

    // An unchanged secret shows that no planted link was written through.
    EXPECT_EQ(tnt::LerArquivo(segredo), QByteArray("somente de root"));
    const std::vector<std::string>& feitos = zip.ArquivosGravados();
    ASSERT_GE(feitos.size(), 3u);
    for (const std::string& f : feitos) {
        // Lstat must describe the name itself: following a link would report segredo, which is
        // also a regular file of root's.
        const struct stat st = tnt::Lstat(QString::fromStdString(f));
        EXPECT_TRUE(S_ISREG(st.st_mode)) << f;
        EXPECT_EQ(st.st_uid, 0u) << f;
        // The mask 07777 drops the file type but keeps the setuid, setgid and sticky bits, so a
        // stray one would fail too. The group may read only in the setgid folder: 0640 there, 0600
        // in the plain one.
        EXPECT_EQ(st.st_mode & 07777, GetParam() ? 0640u : 0600u) << f;
        if (GetParam()) {
            EXPECT_EQ(st.st_gid, tnt::kUidNinguem) << f;
        }
    }
    const tnt::SaidaLeitor teste = tnt::Testar7z(arquivo);
    EXPECT_EQ(teste.codigo, 0) << teste.texto.toStdString();
    // Only the old fixed temporary name remains a link: it was never used.
    EXPECT_TRUE(S_ISLNK(tnt::Lstat(arquivo + QStringLiteral(".parcial")).st_mode));
    // Any other name ending in .parcial would be a temporary file left by this run; the planted
    // one is exempt.
    for (const QString& n : tnt::ArquivosEm(compartilhada)) {
        EXPECT_FALSE(n.endsWith(QStringLiteral(".parcial")) &&
                     n != QStringLiteral("2412210300.zip.parcial"))
            << n.toStdString();
    }
}

TEST_P(ZipAmongOtherUsers, LinksInAFolderAreStoredAsLinksNeverFollowed) {
    const QString fontes = compartilhada + QStringLiteral("/home");
    ASSERT_TRUE(QDir().mkpath(fontes + QStringLiteral("/docs")));
    QFile a(fontes + QStringLiteral("/docs/a.txt"));
    ASSERT_TRUE(a.open(QIODevice::WriteOnly));
    a.write("a");
    a.close();
    ::chmod(Nativo(fontes).constData(), 0777);
    // notes.txt leads to a file and tudo to a folder. That folder is base, which contains fontes,
    // so following tudo would lead back to the same link.
    ASSERT_EQ(tnt::ComoNinguem([&] {
                  return ::symlink(Nativo(segredo).constData(),
                                   Nativo(fontes + QStringLiteral("/notes.txt")).constData()) ==
                             0 &&
                         ::symlink(Nativo(base.Caminho()).constData(),
                                   Nativo(fontes + QStringLiteral("/tudo")).constData()) == 0;
              }),
              1);

    // The archive lies in base, outside fontes, so the folder being added does not contain it.
    const QString arquivo = base.Arquivo(QStringLiteral("links.zip"));
    tn::zip::TnEscritorZip zip;
    zip.DefinirNomeArquivo(Nativo(arquivo).toStdString());
    zip.AdicionarPasta(Nativo(fontes).toStdString());
    ASSERT_NO_THROW(zip.Gravar());

    // Stored names have no leading slash, so the first character of the absolute path is dropped.
    const QString rel = fontes.mid(1);
    QMap<QString, QJsonObject> vistos;
    for (const QJsonValue& v : Entradas(arquivo)) {
        vistos[v[QStringLiteral("nome")].toString()] = v.toObject();
    }
    // QMap sorts its keys, so the order of entries in the archive does not matter. The exact list
    // also shows that nothing below tudo was added.
    ASSERT_EQ(vistos.keys(),
              QStringList({rel + QStringLiteral("/docs/a.txt"), rel + QStringLiteral("/notes.txt"),
                           rel + QStringLiteral("/tudo")}));
    for (const QString& link : {QStringLiteral("/notes.txt"), QStringLiteral("/tudo")}) {
        const QJsonObject e = vistos[rel + link];
        // The stored mode must carry the link type, not that of the target.
        EXPECT_TRUE(S_ISLNK(static_cast<mode_t>(e[QStringLiteral("modo")].toInt())))
            << link.toStdString();
        EXPECT_FALSE(e[QStringLiteral("conteudo")].toString().contains(QStringLiteral("root")));
    }
    // A link's entry holds the path it points to: here the path of segredo, not its text.
    EXPECT_EQ(vistos[rel + QStringLiteral("/notes.txt")][QStringLiteral("conteudo")].toString(),
              segredo);
    EXPECT_EQ(vistos[rel + QStringLiteral("/docs/a.txt")][QStringLiteral("conteudo")].toString(),
              QStringLiteral("a"));
}

INSTANTIATE_TEST_SUITE_P(PlainAndSetgidFolder, ZipAmongOtherUsers, ::testing::Bool(),
                         [](const auto& info) {
                             return info.param ? std::string("Setgid") : std::string("Plain");
                         });

} // namespace

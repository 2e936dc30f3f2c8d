// Archives made by the writer, checked by independent readers: 7-Zip (also
// for split sets), Info-ZIP unzip and Python's zipfile for whole archives.

#include "fixtures/LeitoresZip.h"
#include "fixtures/TestEnv.h"
#include "zip/TnErroZip.h"
#include "zip/TnEscritorZip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <future>
#include <map>
#include <random>

namespace {

// Builds archives with TnEscritorZip from a real folder, single files and generated sources, then
// compares what outside programs report or extract with what went in. The writer is given a file
// name and, where needed, a segment limit, a password and callbacks; sources are added, Gravar
// writes, and ArquivosGravados then lists the files made. Test data is repeatable: seeded noise
// that Deflate cannot shrink, and text that it can. The larger tests run as parameter sets with
// and without a password, whole and split, and those that need an outside reader check for it with
// TN_REQUIRE.
QByteArray Aleatorio(int n, uint32_t semente) {
    std::mt19937 r(semente);
    QByteArray b(n, Qt::Uninitialized);
    for (auto& c : b) {
        c = static_cast<char>(r());
    }
    return b;
}

// Builds lines from a counter until n bytes are reached: i = 13 gives 13 * 7919 = 102947, cut to
// 2947, so the line is "2947;cliente;fatura;13". The repeated words make it compress well.
QByteArray Texto(int n) {
    QByteArray b;
    int i = 0;
    while (b.size() < n) {
        b += QByteArray::number(i * 7919 % 100000) + ";cliente;fatura;" +
             QByteArray::number(i % 97) + "\n";
        ++i;
    }
    // The last line usually runs past n and is cut here, so the result has exactly n bytes.
    b.resize(n);
    return b;
}

// A source folder with the kinds of files a backup meets.
class ArvoreFontes {
public:
    ArvoreFontes() {
        raiz = pasta.Arquivo(QStringLiteral("fontes"));
        // The map is both the list of files to write and the content expected after extraction, so
        // a file added here is checked without further work.
        esperado[QStringLiteral("texto.txt")] = Texto(50000);
        esperado[QStringLiteral("aleatorio.bin")] = Aleatorio(100000, 1);
        esperado[QStringLiteral("vazio.txt")] = QByteArray();
        esperado[QStringLiteral(".oculto")] = "ponto";
        QByteArray grande; // several blocks, text and noise mixed
        // Four text parts of 400000 bytes and three noise parts of 300000 take turns, 2500000
        // bytes in all. The noise seeds differ (11, 13, 15), so no part repeats another.
        for (int i = 0; i < 7; ++i) {
            grande += i % 2 ? Aleatorio(300000, 10 + i) : Texto(400000);
        }
        esperado[QStringLiteral("sub/grande.dat")] = grande;
        esperado[QStringLiteral("ação/relatório ñ.txt")] = "acentos";
        for (auto it = esperado.begin(); it != esperado.end(); ++it) {
            pasta.Escrever(QStringLiteral("fontes/") + it.key(), it.value());
        }
        // Links of every kind are stored as links, never followed; the
        // rest below are not files and are skipped.
        links[QStringLiteral("sub/link.txt")] = raiz + "/texto.txt";
        // If this link were followed, sub/grande.dat would be found a second time under another
        // name.
        links[QStringLiteral("linkpasta")] = raiz + "/sub";
        links[QStringLiteral("quebrado")] = raiz + "/nada";
        for (auto it = links.begin(); it != links.end(); ++it) {
            ::symlink(it.value().toUtf8().constData(),
                      (raiz + "/" + it.key()).toUtf8().constData());
        }
        ::mkfifo((raiz + "/fifo").toUtf8().constData(), 0644);
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray caminhoSocket = (raiz + "/socket").toUtf8();
        // The structure was zeroed above, so copying at most one byte less than the array leaves a
        // terminating zero in place.
        std::strncpy(a.sun_path, caminhoSocket.constData(), sizeof a.sun_path - 1);
        // bind creates the socket's entry in the folder, and the entry stays after the descriptor
        // is closed. The result is kept in a member for the test to check, as a gtest ASSERT
        // cannot be used in a constructor.
        socketOk = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(s);
    }
    // The stored name of a file below the tree: its full path without "/".
    QString Guardado(const QString& relativo) const { return (raiz + "/" + relativo).mid(1); }

    tnt::PastaTemporaria pasta;
    QString raiz;
    QMap<QString, QByteArray> esperado;
    QMap<QString, QString> links; // name below the tree: what the link holds
    bool socketOk = false;
};

struct Caso {
    // Empty means an archive without a password.
    const char* senha;
    // Largest segment size in bytes; 0 stands for one whole file.
    uint64_t limite;
};

// Names each case by its two traits, so {"", 262144} becomes NoPasswordSplit. The password itself
// could not be used: gtest allows letters, digits and underscores in these names. They must also
// be unique within a suite, which holds while no two cases share both traits.
std::string NomeCaso(const ::testing::TestParamInfo<Caso>& i) {
    return std::string(*i.param.senha ? "WithPassword" : "NoPassword") +
           (i.param.limite ? "Split" : "Whole");
}

class CompleteArchive : public ::testing::TestWithParam<Caso> {};

TEST_P(CompleteArchive, IndependentReadersAcceptAndExtractEverything) {
    TN_REQUIRE(tnt::Tem(QStringLiteral("7zz")), "7zz not installed");
    const QString senha = QString::fromUtf8(GetParam().senha);
    const bool dividir = GetParam().limite != 0;
    ArvoreFontes fontes;
    EXPECT_TRUE(fontes.socketOk);
    tnt::PastaTemporaria destino;
    const QString arquivo = destino.Arquivo(QStringLiteral("backup.zip"));

    tn::zip::TnEscritorZip zip;
    // Number and name from each call of the volume callback, compared below with the files on
    // disk.
    std::vector<std::pair<int, std::string>> volumes;
    zip.DefinirNovoVolume(
        [&](int numero, std::string& nome, bool&) { volumes.emplace_back(numero, nome); });
    // Whole archives keep the product's 1 GiB threshold: below it nothing
    // of a split set may show (no signature, no segment).
    if (dividir) {
        zip.DefinirLimiteSegmento(GetParam().limite);
    }
    zip.DefinirNomeArquivo(arquivo.toStdString());
    zip.DefinirSenha(senha.toStdString());
    zip.AdicionarPasta(fontes.raiz.toStdString());
    // Six files and three links make 9 entries. Folders get no entry of their own, and the fifo
    // and the socket are not counted.
    EXPECT_EQ(zip.Entradas(), static_cast<size_t>(fontes.esperado.size() + fontes.links.size()));
    zip.Gravar();

    QStringList segmentos;
    for (const auto& f : zip.ArquivosGravados()) {
        segmentos << QString::fromStdString(f);
    }
    ASSERT_FALSE(segmentos.isEmpty());
    EXPECT_EQ(segmentos.last(), arquivo);
    if (dividir) {
        // The tree holds 1000000 bytes of noise that does not compress. At 256 KiB a segment that
        // alone takes four files, so three is a cautious lower bound.
        ASSERT_GE(segmentos.size(), 3);
        // Stops before the last file, which is the .zip itself and is bound neither to the .zNN
        // name nor to the minimum size.
        for (int i = 0; i + 1 < segmentos.size(); ++i) {
            // The number is padded to two digits, so i = 0 gives backup.z01.
            EXPECT_EQ(
                segmentos[i],
                destino.Arquivo(QStringLiteral("backup.z%1").arg(i + 1, 2, 10, QLatin1Char('0'))));
            EXPECT_EQ(volumes.at(static_cast<size_t>(i)).first, i + 1);
            EXPECT_EQ(QString::fromStdString(volumes.at(static_cast<size_t>(i)).second),
                      segmentos[i]);
            const qint64 tamanho = QFileInfo(segmentos[i]).size();
            EXPECT_GE(tamanho, 64 * 1024);
            EXPECT_LE(static_cast<uint64_t>(tamanho), GetParam().limite);
        }
        // The callback runs once for each numbered segment and not for the closing .zip.
        EXPECT_EQ(volumes.size(), static_cast<size_t>(segmentos.size() - 1));
        EXPECT_EQ(tnt::VerificarSegmentos(segmentos), QString());
    } else {
        EXPECT_EQ(segmentos.size(), 1);
        EXPECT_TRUE(volumes.empty());
        // A whole archive starts directly with the header of its first entry, where a split set
        // has a signature in front.
        EXPECT_EQ(tnt::LerArquivo(arquivo).left(4), QByteArray("PK\x03\x04", 4));
        EXPECT_EQ(tnt::VerificarSegmentos(segmentos), QString());
    }
    // Listed before anything is extracted into the same folder, so a temporary file left behind by
    // the writer would show up in the count.
    QStringList restantes = tnt::ArquivosEm(destino.Caminho());
    EXPECT_EQ(restantes.size(), segmentos.size()) << restantes.join(',').toStdString();

    // Just the .zip is named, also for a split set; 7-Zip finds the other segments beside it.
    const auto t = tnt::Testar7z(arquivo, senha);
    EXPECT_EQ(t.codigo, 0) << t.texto.toStdString();
    const QString saida = destino.Arquivo(QStringLiteral("extraido"));
    const auto x = tnt::Extrair7z(arquivo, saida, senha);
    ASSERT_EQ(x.codigo, 0) << x.texto.toStdString();
    for (auto it = fontes.esperado.begin(); it != fontes.esperado.end(); ++it) {
        EXPECT_EQ(tnt::LerArquivo(saida + "/" + fontes.Guardado(it.key())), it.value())
            << it.key().toStdString();
    }
    for (auto it = fontes.links.begin(); it != fontes.links.end(); ++it) {
        // Stored names keep the full path, so a source at /tmp/x/fontes/texto.txt comes out as
        // extraido/tmp/x/fontes/texto.txt.
        const QString extraido = saida + "/" + fontes.Guardado(it.key());
        EXPECT_TRUE(QFileInfo(extraido).isSymLink()) << it.key().toStdString();
        char alvo[4096] = {};
        // readlink adds no terminating zero and returns the length, or -1 on failure. A failure is
        // turned into an empty text below, which then fails the comparison.
        const ssize_t n =
            ::readlink(QFile::encodeName(extraido).constData(), alvo, sizeof alvo - 1);
        // 7-Zip puts an absolute link's target below the folder it extracts to.
        EXPECT_TRUE(QString::fromUtf8(alvo, n < 0 ? 0 : n).endsWith(it.value()))
            << it.key().toStdString();
    }
    if (dividir) {
        return; // the other readers cannot open split sets
    }
    const auto u = tnt::TestarUnzip(arquivo, senha);
    TN_REQUIRE(u.iniciou, "unzip not installed");
    EXPECT_EQ(u.codigo, 0) << u.texto.toStdString();
    QJsonArray entradas;
    const auto p = tnt::TestarPython(arquivo, senha, &entradas);
    TN_REQUIRE(p.iniciou, "python3 not installed");
    ASSERT_EQ(p.codigo, 0) << p.texto.toStdString();
    ASSERT_EQ(entradas.size(), fontes.esperado.size() + fontes.links.size());
    for (const auto& v : entradas) {
        const QJsonObject e = v.toObject();
        const QString nome = e[QStringLiteral("n")].toString();
        const int flags = e[QStringLiteral("f")].toInt();
        // Bit 0 of the flags marks an encrypted entry, so it must be set exactly when a password
        // was given.
        EXPECT_EQ((flags & 1) != 0, !senha.isEmpty()) << nome.toStdString();
        bool ascii = true;
        for (const QChar c : nome) {
            ascii = ascii && c.unicode() < 128;
        }
        // Bit 11 says that the name is UTF-8. It is expected for names with a character beyond
        // ASCII, such as the one under "ação", and must be clear for plain ones.
        EXPECT_EQ((flags & 0x800) != 0, !ascii) << nome.toStdString();
        if (nome.endsWith(QStringLiteral("aleatorio.bin"))) {
            EXPECT_EQ(e[QStringLiteral("m")].toInt(), 0); // Stored: Deflate would be larger
        }
        if (nome.endsWith(QStringLiteral("texto.txt"))) {
            // Method 8 is Deflate, which pays off for this repetitive text.
            EXPECT_EQ(e[QStringLiteral("m")].toInt(), 8);
        }
    }
}

// The second password has a space and a letter outside ASCII, so it also checks that writer and
// readers turn it into the same bytes.
INSTANTIATE_TEST_SUITE_P(PasswordAndSplit, CompleteArchive,
                         ::testing::Values(Caso{"", 0}, Caso{"s3nh@ Ç", 0}, Caso{"", 256 * 1024},
                                           Caso{"s3nh@ Ç", 128 * 1024}),
                         NomeCaso);

// Many entries need the Zip64 end records (the 16-bit count is full).
class ManyEntries : public ::testing::TestWithParam<Caso> {};

TEST_P(ManyEntries, MoreThan65535Entries) {
    TN_REQUIRE(tnt::Tem(QStringLiteral("7zz")), "7zz not installed");
    const QString senha = QString::fromUtf8(GetParam().senha);
    tnt::PastaTemporaria destino;
    const QString arquivo = destino.Arquivo(QStringLiteral("muitos.zip"));
    tn::zip::TnEscritorZip zip;
    zip.DefinirLimiteSegmento(GetParam().limite);
    zip.DefinirNomeArquivo(arquivo.toStdString());
    zip.DefinirSenha(senha.toStdString());
    // Above 65535, the largest count that the 16-bit field of the ordinary end record can hold.
    constexpr int kEntradas = 70000;
    for (int i = 0; i < kEntradas; ++i) {
        // Sizes run from 0 to 8, so every ninth entry is empty: i = 27 has no bytes and i = 28 has
        // one, the letter c. The lambda copies i because it is called later, when the loop
        // variable has moved on.
        auto fonte =
            std::make_shared<tnt::FonteGerada>(static_cast<uint64_t>(i % 9), [i](uint64_t) {
                return static_cast<uint8_t>('a' + i % 26);
            });
        // A thousand entries share a folder, so i = 69999 becomes muitos/69/e69999.txt. The number
        // keeps names unique; a repeated one would not be stored twice and the total would fall
        // short.
        zip.AdicionarFonte("muitos/" + std::to_string(i / 1000) + "/e" + std::to_string(i) + ".txt",
                           fonte, 1700000000);
    }
    zip.Gravar();
    QStringList segmentos;
    for (const auto& f : zip.ArquivosGravados()) {
        segmentos << QString::fromStdString(f);
    }
    // With the 1 MiB limit there must be several files: the fixed 30 bytes of 70000 local headers
    // already come to 2100000.
    EXPECT_EQ(segmentos.size() > 1, GetParam().limite != 0);
    EXPECT_EQ(tnt::VerificarSegmentos(segmentos), QString());
    const auto t = tnt::Testar7z(arquivo, senha);
    EXPECT_EQ(t.codigo, 0) << t.texto.toStdString();
    EXPECT_TRUE(t.texto.contains(QStringLiteral("Files: 70000"))) << t.texto.toStdString();
    if (GetParam().limite != 0) {
        return;
    }
    const auto u = tnt::TestarUnzip(arquivo, senha);
    // The output can have a line for each entry, so a failure shows just its end, where the
    // summary stands.
    EXPECT_EQ(u.codigo, 0) << u.texto.right(2000).toStdString();
    QJsonArray entradas;
    const auto p = tnt::TestarPython(arquivo, senha, &entradas);
    ASSERT_EQ(p.codigo, 0) << p.texto.right(2000).toStdString();
    EXPECT_EQ(entradas.size(), kEntradas);
}

INSTANTIATE_TEST_SUITE_P(PasswordAndSplit, ManyEntries,
                         ::testing::Values(Caso{"", 0}, Caso{"x", 1024 * 1024}), NomeCaso);

// An entry past 4 GiB needs Zip64 sizes; generated bytes keep it quick.
class GiantEntry : public ::testing::TestWithParam<Caso> {};

TEST_P(GiantEntry, EntryLargerThan4GiB) {
    TN_REQUIRE(tnt::Tem(QStringLiteral("7zz")), "7zz not installed");
    const QString senha = QString::fromUtf8(GetParam().senha);
    tnt::PastaTemporaria destino;
    const QString arquivo = destino.Arquivo(QStringLiteral("gigante.zip"));
    tn::zip::TnEscritorZip zip;
    zip.DefinirLimiteSegmento(GetParam().limite);
    zip.DefinirNomeArquivo(arquivo.toStdString());
    zip.DefinirSenha(senha.toStdString());
    // 4294967296 + 100663296 = 4395630592 bytes, past the 4294967295 that a 32-bit size field can
    // hold. The first operand is 64 bits wide because 4 << 30 does not fit an int.
    constexpr uint64_t kTamanho = (uint64_t{4} << 30) + (96 << 20);
    // The byte value changes every 65536 bytes: block 0 is 0, block 1 is 131, block 2 is 262 cut
    // to 6. Long equal runs compress fast, while neighbouring blocks still differ.
    zip.AdicionarFonte(
        "dump/gigante.fbk",
        std::make_shared<tnt::FonteGerada>(
            kTamanho, [](uint64_t p) { return static_cast<uint8_t>((p >> 16) * 131); }, 65536),
        1700000000);
    // A small entry behind the giant one shows that the writer carries on correctly after it.
    zip.AdicionarFonte("depois.txt",
                       std::make_shared<tnt::FonteGerada>(
                           1000, [](uint64_t p) { return static_cast<uint8_t>('a' + p % 26); }),
                       1700000000);
    zip.Gravar();
    QStringList segmentos;
    for (const auto& f : zip.ArquivosGravados()) {
        segmentos << QString::fromStdString(f);
    }
    EXPECT_EQ(tnt::VerificarSegmentos(segmentos), QString());
    // Runs in the background while the other readers start. In the split case it is the only
    // reader, so its result is fetched at once.
    auto p7 = std::async(std::launch::async, [&] { return tnt::Testar7z(arquivo, senha); });
    if (GetParam().limite != 0) {
        const auto t = p7.get();
        EXPECT_EQ(t.codigo, 0) << t.texto.toStdString();
        return;
    }
    // Each reader inflates 4 GiB: run them side by side.
    QJsonArray entradas;
    // The lambdas refer to locals of this test. entradas is filled by the Python one and must not
    // be read until pp.get() has returned.
    auto pu = std::async(std::launch::async, [&] { return tnt::TestarUnzip(arquivo, senha); });
    auto pp = std::async(std::launch::async,
                         [&] { return tnt::TestarPython(arquivo, senha, &entradas); });
    const auto u = pu.get();
    const auto p = pp.get();
    EXPECT_EQ(u.codigo, 0) << u.texto.toStdString();
    // Leaving the test here is no problem for the 7-Zip run still going on: a future from
    // std::async waits for its task when it is destroyed.
    ASSERT_EQ(p.codigo, 0) << p.texto.toStdString();
    const auto t = p7.get();
    EXPECT_EQ(t.codigo, 0) << t.texto.toStdString();
    ASSERT_EQ(entradas.size(), 2);
    // JSON numbers arrive as double, which holds whole numbers exactly up to 2^53, so this size
    // compares without rounding.
    EXPECT_EQ(static_cast<uint64_t>(entradas[0].toObject()[QStringLiteral("s")].toDouble()),
              kTamanho);
}

// Deflate shrinks by about 1032 to 1 at best, so the giant entry still takes over 4 million bytes
// and crosses several 1 MiB segments.
INSTANTIATE_TEST_SUITE_P(PasswordAndSplit, GiantEntry,
                         ::testing::Values(Caso{"", 0}, Caso{"senha", 1024 * 1024}), NomeCaso);

TEST(TnEscritorZip, DirectoryLargerThanTheDataSpansWholeSegments) {
    TN_REQUIRE(tnt::Tem(QStringLiteral("7zz")), "7zz not installed");
    tnt::PastaTemporaria destino;
    const QString arquivo = destino.Arquivo(QStringLiteral("d.zip"));
    tn::zip::TnEscritorZip zip;
    zip.DefinirLimiteSegmento(tn::zip::TnEscritorZip::kLimiteMinimo);
    zip.DefinirNomeArquivo(arquivo.toStdString());
    // One byte of data goes with a name of 46 to 49 bytes. A directory record adds 46 fixed bytes
    // to the name, so the directory alone passes 460000 bytes and has to run over several
    // segments.
    for (int i = 0; i < 5000; ++i) {
        zip.AdicionarFonte(
            "pasta com nome comprido/subpasta/arquivo " + std::to_string(i) + ".txt",
            std::make_shared<tnt::FonteGerada>(1, [](uint64_t) { return uint8_t{'x'}; }),
            1700000000);
    }
    zip.Gravar();
    QStringList segmentos;
    for (const auto& f : zip.ArquivosGravados()) {
        segmentos << QString::fromStdString(f);
    }
    // Fewer segments would mean that the directory did not cover whole ones, and the test would
    // not reach its subject.
    ASSERT_GE(segmentos.size(), 5);
    for (int i = 0; i + 1 < segmentos.size(); ++i) {
        EXPECT_GE(QFileInfo(segmentos[i]).size(), 64 * 1024) << i;
        EXPECT_LE(static_cast<uint64_t>(QFileInfo(segmentos[i]).size()),
                  tn::zip::TnEscritorZip::kLimiteMinimo);
    }
    EXPECT_EQ(tnt::VerificarSegmentos(segmentos), QString());
    const auto t = tnt::Testar7z(arquivo);
    EXPECT_EQ(t.codigo, 0) << t.texto.toStdString();
    EXPECT_TRUE(t.texto.contains(QStringLiteral("Files: 5000"))) << t.texto.toStdString();
    // A name one byte over the limit is refused when it is added, by an exception, and not later
    // while writing.
    EXPECT_THROW(zip.AdicionarFonte(
                     std::string(tn::zip::TnEscritorZip::kNomeMaximo + 1, 'n'),
                     std::make_shared<tnt::FonteGerada>(1, [](uint64_t) { return uint8_t{0}; }), 0),
                 tn::zip::TnErroZip);
}

TEST(TnEscritorZip, RepeatedNamesStoredOnce) {
    tnt::PastaTemporaria fontes, destino;
    const QString a = fontes.Escrever(QStringLiteral("d/a.txt"), "um");
    // Its content differs from d/a.txt, so the second refusal below rests on the stored name and
    // not on equal data.
    fontes.Escrever(QStringLiteral("a.txt"), "dois");
    tn::zip::TnEscritorZip zip;
    zip.DefinirNomeArquivo(destino.Arquivo(QStringLiteral("r.zip")).toStdString());
    EXPECT_EQ(zip.AdicionarArquivo(a.toStdString()), tn::zip::TnEscritorZip::Resultado::Adicionado);
    EXPECT_EQ(zip.AdicionarArquivo(a.toStdString()), tn::zip::TnEscritorZip::Resultado::Repetido);
    // "d/../a.txt" is another file, but its stored name drops the ".." part.
    EXPECT_EQ(zip.AdicionarArquivo((fontes.Caminho() + "/d/../a.txt").toStdString()),
              tn::zip::TnEscritorZip::Resultado::Repetido);
    zip.Gravar();
    QJsonArray entradas;
    const auto p = tnt::TestarPython(destino.Arquivo(QStringLiteral("r.zip")), {}, &entradas);
    TN_REQUIRE(p.iniciou, "python3 not installed");
    // Both refused additions must leave no trace in the archive either.
    ASSERT_EQ(entradas.size(), 1);
}

TEST(TnEscritorZip, SecondArchiveWithoutPasswordIsNotEncrypted) {
    tnt::PastaTemporaria fontes, destino;
    const QString a = fontes.Escrever(QStringLiteral("a.txt"), Texto(5000));
    tn::zip::TnEscritorZip zip;
    // The same writer makes both archives, the one with the password first, so a password that
    // outlived its archive would show in the second.
    for (const char* senha : {"segredo", ""}) {
        zip.DefinirNomeArquivo(
            destino.Arquivo(QStringLiteral("%1.zip").arg(*senha ? 1 : 2)).toStdString());
        zip.DefinirSenha(senha);
        // The same file goes in twice. Names from the first archive must not count as repeated in
        // the second, or 2.zip would have no entry to look at below.
        zip.AdicionarArquivo(a.toStdString());
        zip.Gravar();
    }
    QJsonArray e1, e2;
    const auto p1 =
        tnt::TestarPython(destino.Arquivo(QStringLiteral("1.zip")), QStringLiteral("segredo"), &e1);
    TN_REQUIRE(p1.iniciou, "python3 not installed");
    const auto p2 = tnt::TestarPython(destino.Arquivo(QStringLiteral("2.zip")), {}, &e2);
    ASSERT_EQ(p1.codigo, 0);
    ASSERT_EQ(p2.codigo, 0);
    // Bit 0 of the flags again: set in the first archive, clear in the second.
    EXPECT_EQ(e1[0].toObject()[QStringLiteral("f")].toInt() & 1, 1);
    EXPECT_EQ(e2[0].toObject()[QStringLiteral("f")].toInt() & 1, 0);
}

TEST(TnEscritorZip, ProgressAndItemsInOrder) {
    tnt::PastaTemporaria fontes, destino;
    std::vector<std::string> nomes;
    tn::zip::TnEscritorZip zip;
    zip.DefinirNomeArquivo(destino.Arquivo(QStringLiteral("p.zip")).toStdString());
    // From f00.txt with 0 bytes to f49.txt with 49000, so the run also starts with an empty file.
    for (int i = 0; i < 50; ++i) {
        const QString f = fontes.Escrever(QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0')),
                                          Texto(1000 * i));
        zip.AdicionarArquivo(f.toStdString());
        // The item callback reports stored names, which lack the leading slash, so it is dropped
        // here as well.
        nomes.push_back(f.mid(1).toStdString());
    }
    // 5242880 bytes of noise against 1225000 in the fifty text files, so about four fifths of the
    // data sits in this last entry.
    zip.AdicionarArquivo(
        fontes.Escrever(QStringLiteral("grande.bin"), Aleatorio(5 << 20, 4)).toStdString());
    nomes.push_back(fontes.Arquivo(QStringLiteral("grande.bin")).mid(1).toStdString());
    std::vector<int> percentuais;
    std::vector<std::string> itens;
    // The callbacks are set after the files are added and before Gravar, the call during which
    // they are expected to run.
    zip.DefinirProgresso([&](int p, bool&) { percentuais.push_back(p); });
    zip.DefinirItemProgresso([&](const std::string& n, bool&) { itens.push_back(n); });
    zip.Gravar();
    // Compares the whole list, so each item must be reported once and in the order in which it was
    // added.
    EXPECT_EQ(itens, nomes);
    ASSERT_FALSE(percentuais.empty());
    EXPECT_EQ(percentuais.front(), 0);
    EXPECT_EQ(percentuais.back(), 100);
    // Equal neighbours pass this check, so a percentage may be reported twice, but it may never go
    // back.
    EXPECT_TRUE(std::is_sorted(percentuais.begin(), percentuais.end()));
}

} // namespace

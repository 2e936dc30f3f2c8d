// Retention in one place, on real folders: which sets stay by each rule,
// that a set goes whole, and that nothing which is not plainly this job's
// regular file is ever touched.
#include "tornivo/core/retencao/TnRetencao.h"

#include "fixtures/TestEnv.h"
#include "fixtures/UsuarioTeste.h"
#include "shared/platform/linux/TnLinhaCrontab.h"
#include "tornivo/core/retencao/RetencaoTeste.h"
#include "tornivo/core/retencao/TnLugaresRetencao.h"
#include "tornivo/core/retencao/TnOutrosTrabalhos.h"
#include "tornivo/core/retencao/TnPastaLocal.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace tn::tornivo;
using tnt::L;
using tnt::ManterUltimo;

// A fixed moment, 31 December 2021 at 15:30, stands in for the clock, so the cases by days give
// the same result whenever the tests run.
const QDateTime kAgora = tnt::kAgoraRetencao;

// Sets a file's modification time. QFile needs the file open for setFileTime, and ReadWrite,
// unlike WriteOnly, does not empty it. A failed ASSERT leaves just this function: the calling test
// is marked failed but goes on.
void Datar(const QString& caminho, const QDateTime& quando) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(quando, QFileDevice::FileModificationTime));
}

// One file to create before the rule is applied. Left at 0 days, its modification time is exactly
// kAgora, so files of the same case tie on it and the stamps in their names alone can order them.
struct Arquivo {
    const char* nome;
    int diasAtras = 0; // modification time: kAgora minus these days
};

// One row of the table: the rule, the files there before, and the files that must be left. A count
// or a number of days of 0 switches that half of the rule off.
struct CasoRetencao {
    const char* descricao;
    const char* mascara;
    int ultimos;
    int dias;
    std::vector<Arquivo> arquivos;
    // Names of archives proven good, handed to TnRetencao; the newest of them must stay even when
    // the rule itself would let it go.
    QStringList comprovados;
    const char* outraMascara; // another job sharing the folder; nullptr: none
    QStringList ficam;        // sorted
};

class RegrasDeRetencao : public ::testing::TestWithParam<CasoRetencao> {};

// Builds the folder a row describes, applies the rule to it once and compares what is left on
// disk. A file stays if the count, the days, the proof or another job's claim keeps it; it goes
// when none does.
TEST_P(RegrasDeRetencao, KeepWhatAnyRuleKeeps) {
    const CasoRetencao& c = GetParam();
    tnt::PastaTemporaria pasta;
    for (const Arquivo& a : c.arquivos) {
        Datar(pasta.Escrever(QString::fromUtf8(a.nome), "x"), kAgora.addDays(-a.diasAtras));
    }
    // Two groups: archives with no suffix and those ending in _fotos. Each is a series of its own,
    // so a count of 1 keeps one set of each: 2112301530_fotos.zip stays beside the newer
    // 2112311530.zip. A suffix missing here, such as _outro, makes a name that is not the job's.
    const QStringList prefixos{QString(), QStringLiteral("_fotos")};
    const TnRetencao retencao(
        {c.ultimos, c.dias},
        TnPadraoBackup(QString::fromUtf8(c.mascara), prefixos, {QStringLiteral(".zip")}),
        c.comprovados, kAgora);
    // Stays empty unless the row names a second mask. That job has the empty prefix alone, so its
    // claim covers plain names and not the _fotos ones.
    QList<TnOutroPadrao> outros;
    if (c.outraMascara) {
        outros.append({QStringLiteral("/jobs/outro.tnv"),
                       TnPadraoBackup(QString::fromUtf8(c.outraMascara), {QString()},
                                      {QStringLiteral(".zip")})});
    }
    TnPastaLocal lugar(pasta.Caminho());
    const TnResultadoRetencao r = retencao.Aplicar(lugar, outros);
    EXPECT_TRUE(r.Erros.isEmpty()) << r.Erros.join(QLatin1Char('\n')).toStdString();
    // QDir::Name gives the same order as the sorted lists that L makes, so the two can be compared
    // as they are.
    QStringList ficam = QDir(pasta.Caminho()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(ficam, c.ficam) << c.descricao;
    // One line is reported for each file, not for each set. In the split case six files leave
    // three: a single set went, but its .z01, .z02 and .zip give three lines.
    EXPECT_EQ(r.Removidos.size(), static_cast<qsizetype>(c.arquivos.size()) - ficam.size());
    for (const QString& linha : r.Removidos) {
        EXPECT_TRUE(linha.startsWith(QStringLiteral("Retenção: removido ")));
        EXPECT_TRUE(linha.endsWith(QStringLiteral(" de ") + pasta.Caminho()));
    }
    // When another job's mask keeps files, the user is told whose it is: the first note must name
    // that job's settings file.
    if (c.outraMascara) {
        ASSERT_FALSE(r.Notas.isEmpty());
        EXPECT_TRUE(r.Notas.first().contains(QStringLiteral("/jobs/outro.tnv")));
    }
}

// Some rows rest on exact limits. Two days before kAgora is 29 December 15:30: 2112291530 stays,
// 2112291529 goes. Four days reach back to 2112271530, which stays along with all newer ones. With
// a count of 1, 2112311530 stays by count and 2112281530 as the newest proven, while the older
// proven 2112271530 goes. Weekday names hold no date, so the two files changed one and two days
// ago stay. YYMMDD'1530' writes 211229 and then a literal 1530, the very name 2112291530.zip, so
// nothing goes.
INSTANTIATE_TEST_SUITE_P(
    Tabela, RegrasDeRetencao,
    ::testing::Values(
        CasoRetencao{
            "temporaries, kept copies and other extensions are not backups",
            "YYMMDDHHNN",
            1,
            0,
            {{"2112291530.zip"},
             {"2112301530.zip"},
             {"2112311530.zip"},
             {"2112281530.zip.tn0123456789abp4242rabc123.parcial"},
             {"2112281530.zip.4242-0badf00d.parcial"},
             {"2112281530.zip.anterior"},
             {"2112281530.zip.anterior2"},
             {"2112281530.7z"},
             {"2112281530.ZIP"},
             {"2112281530.zip.bak"},
             {"x2112281530.zip"},
             {"21122815300.zip"}},
            {},
            nullptr,
            L({"2112281530.zip.tn0123456789abp4242rabc123.parcial",
               "2112281530.zip.4242-0badf00d.parcial", "2112281530.zip.anterior",
               "2112281530.zip.anterior2", "2112281530.7z", "2112281530.ZIP", "2112281530.zip.bak",
               "x2112281530.zip", "21122815300.zip", "2112311530.zip"})},
        CasoRetencao{"the newest three by stamp",
                     "YYMMDDHHNN",
                     3,
                     0,
                     {{"2112271530.zip"},
                      {"2112281530.zip"},
                      {"2112291530.zip"},
                      {"2112301530.zip"},
                      {"2112311530.zip"}},
                     {},
                     nullptr,
                     L({"2112291530.zip", "2112301530.zip", "2112311530.zip"})},
        // The stamp rules, not the modification times a copy may have reset.
        CasoRetencao{"stamp before modification time",
                     "YYMMDDHHNN",
                     1,
                     0,
                     {{"2112301530.zip", 0}, {"2112311530.zip", 9}},
                     {},
                     nullptr,
                     L({"2112311530.zip"})},
        CasoRetencao{"split sets count once and go whole",
                     "YYMMDDHHNN",
                     2,
                     0,
                     {{"2112291530.z01"},
                      {"2112291530.z02"},
                      {"2112291530.zip"},
                      {"2112301530.z01"},
                      {"2112301530.zip"},
                      {"2112311530.zip"}},
                     {},
                     nullptr,
                     L({"2112301530.z01", "2112301530.zip", "2112311530.zip"})},
        CasoRetencao{"each group counts on its own",
                     "YYMMDDHHNN",
                     1,
                     0,
                     {{"2112301530.zip"}, {"2112301530_fotos.zip"}, {"2112311530.zip"}},
                     {},
                     nullptr,
                     L({"2112301530_fotos.zip", "2112311530.zip"})},
        CasoRetencao{"names not the job's stay",
                     "YYMMDDHHNN",
                     1,
                     0,
                     {{"2112301530.zip"},
                      {"2112311530.zip"},
                      {"leia-me.txt"},
                      {"2112301530.zip.anterior"},
                      {"2112301530_outro.zip"}},
                     {},
                     nullptr,
                     L({"2112311530.zip", "leia-me.txt", "2112301530.zip.anterior",
                        "2112301530_outro.zip"})},
        CasoRetencao{
            "days by stamp",
            "YYMMDDHHNN",
            0,
            2,
            {{"2112281530.zip"}, {"2112291529.zip"}, {"2112291530.zip"}, {"2112311530.zip"}},
            {},
            nullptr,
            L({"2112291530.zip", "2112311530.zip"})},
        CasoRetencao{"either rule keeps",
                     "YYMMDDHHNN",
                     1,
                     4,
                     {{"2112251530.zip"},
                      {"2112261530.zip"},
                      {"2112271530.zip"},
                      {"2112281530.zip"},
                      {"2112311100.zip"}},
                     {},
                     nullptr,
                     L({"2112271530.zip", "2112281530.zip", "2112311100.zip"})},
        CasoRetencao{"a weekday mask goes by modification time",
                     "dddd",
                     2,
                     0,
                     {{"segunda-feira.zip", 4},
                      {"terça-feira.zip", 3},
                      {"quarta-feira.zip", 2},
                      {"quinta-feira.zip", 1}},
                     {},
                     nullptr,
                     L({"quarta-feira.zip", "quinta-feira.zip"})},
        CasoRetencao{"the newest proven stays beyond the count",
                     "YYMMDDHHNN",
                     1,
                     0,
                     {{"2112271530.zip"},
                      {"2112281530.zip"},
                      {"2112291530.zip"},
                      {"2112301530.zip"},
                      {"2112311530.zip"}},
                     {QStringLiteral("2112281530.zip"), QStringLiteral("2112271530.zip")},
                     nullptr,
                     L({"2112281530.zip", "2112311530.zip"})},
        CasoRetencao{"a name another job's mask makes too stays",
                     "YYMMDDHHNN",
                     1,
                     0,
                     {{"2112291530.zip"}, {"2112301530.zip"}, {"2112311530.zip"}},
                     {},
                     "YYMMDD'1530'",
                     L({"2112291530.zip", "2112301530.zip", "2112311530.zip"})}));

// The link and the folder bear stamps older than the three real files, so by name alone a count of
// 1 would have them removed first.
TEST(RetencaoPastaLocal, LinksAndFoldersUnderTheJobsNamesAreNeverTouched) {
    tnt::PastaTemporaria pasta;
    // The link's target lies in a folder of its own, outside the place being pruned, so losing it
    // could come only from following the link.
    tnt::PastaTemporaria fora;
    const QString alvo = fora.Escrever(QStringLiteral("precioso.zip"), "não é do backup");
    for (const char* n : {"2112291530.zip", "2112301530.zip", "2112311530.zip"}) {
        pasta.Escrever(QString::fromUtf8(n), "x");
    }
    ASSERT_EQ(::symlink(alvo.toUtf8().constData(),
                        pasta.Arquivo(QStringLiteral("2112281530.zip")).toUtf8().constData()),
              0);
    ASSERT_TRUE(QDir(pasta.Caminho()).mkdir(QStringLiteral("2112271530.zip")));
    const TnRetencao retencao = ManterUltimo();
    // The closing slash checks that a destination written that way works like one without it.
    TnPastaLocal lugar(pasta.Caminho() + QLatin1Char('/'));
    const TnResultadoRetencao r = retencao.Aplicar(lugar, {});
    EXPECT_TRUE(r.Erros.isEmpty()) << r.Erros.join(QLatin1Char('\n')).toStdString();
    // Of the three regular files the newest stays, so 2112291530 and 2112301530 go; the link and
    // the folder add nothing to the count.
    EXPECT_EQ(r.Removidos.size(), 2);
    // QDir::System also lists a link whose target is gone, so the link would still show up here
    // had its target been deleted; the target is checked on its own next.
    EXPECT_EQ(QDir(pasta.Caminho())
                  .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("2112271530.zip"), QStringLiteral("2112281530.zip"),
                           QStringLiteral("2112311530.zip")}));
    EXPECT_EQ(tnt::LerArquivo(alvo), QByteArray("não é do backup"));

    // A name that is a link now (swapped after the listing) is refused.
    QString erro;
    EXPECT_FALSE(lugar.Remover(QStringLiteral("2112281530.zip"), erro));
    EXPECT_TRUE(erro.contains(QStringLiteral("não é um arquivo comum"))) << erro.toStdString();
    // A removal takes a bare file name; one that leads to another folder is refused.
    EXPECT_FALSE(lugar.Remover(QStringLiteral("../precioso.zip"), erro));
    EXPECT_TRUE(QFileInfo::exists(alvo));
}

TEST(RetencaoPastaLocal, ADestinationReachedThroughALinkIsPrunedAndAMissingOneIsAnError) {
    // A destination linked to another disk is the user's own choice, which
    // the packers follow too; a missing one is one line and nothing goes.
    tnt::PastaTemporaria pasta;
    for (const char* n : {"2112301530.zip", "2112311530.zip"}) {
        pasta.Escrever(QStringLiteral("real/") + QString::fromUtf8(n), "x");
    }
    const QString link = pasta.Arquivo(QStringLiteral("atalho"));
    ASSERT_EQ(::symlink(pasta.Arquivo(QStringLiteral("real")).toUtf8().constData(),
                        link.toUtf8().constData()),
              0);
    const TnRetencao retencao = ManterUltimo();
    {
        // The same rule object serves this place and the next: what a place lacks ends up in the
        // result of its own Aplicar and does not spoil a later one.
        TnPastaLocal lugar(pasta.Arquivo(QStringLiteral("nenhuma")));
        const TnResultadoRetencao r = retencao.Aplicar(lugar, {});
        // A folder that cannot be listed gives exactly one error and no removals, so a disk that
        // is not mounted is reported rather than taken for an empty place.
        ASSERT_EQ(r.Erros.size(), 1);
        EXPECT_TRUE(r.Erros.first().startsWith(QStringLiteral("Retenção: ")));
        EXPECT_TRUE(r.Removidos.isEmpty());
    }
    TnPastaLocal lugar(link + QStringLiteral("/"));
    const TnResultadoRetencao r = retencao.Aplicar(lugar, {});
    EXPECT_TRUE(r.Erros.isEmpty()) << r.Erros.join(QLatin1Char('\n')).toStdString();
    // The older archive must be gone from the real folder, not merely from the view through the
    // link, and the link itself must survive the pruning.
    EXPECT_EQ(QDir(pasta.Arquivo(QStringLiteral("real"))).entryList(QDir::Files),
              QStringList{QStringLiteral("2112311530.zip")});
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// Walks one job through three states, changing its fields between calls: untouched, both numbers
// valid, and one of them not a number.
TEST(RetencaoRegra, TheJobsFieldsGiveTheRuleOrAClearMessage) {
    TnTrabalho t;
    QString erro;
    // Fields never filled in mean no retention, which is no error: the rule is inactive and erro
    // stays empty.
    EXPECT_FALSE(TnRegraRetencao::DoTrabalho(t, erro).Ativa());
    EXPECT_TRUE(erro.isEmpty());
    // Blanks around a number are accepted: this one must be read as 7.
    t.EditManterUltimos = QStringLiteral(" 7 ");
    t.EditManterDias = QStringLiteral("30");
    const TnRegraRetencao r = TnRegraRetencao::DoTrabalho(t, erro);
    EXPECT_EQ(r.Ultimos, 7);
    EXPECT_EQ(r.Dias, 30);
    // The count still says 7, yet the whole rule must come back inactive. Keeping by the count
    // alone would delete backups that the unreadable number of days was meant to protect.
    t.EditManterDias = QStringLiteral("trinta");
    EXPECT_FALSE(TnRegraRetencao::DoTrabalho(t, erro).Ativa());
    // The message must name the field as the user sees it and quote the text typed there, so that
    // it can be found and corrected.
    EXPECT_TRUE(erro.contains(QStringLiteral("Manter backups dos últimos N dias")))
        << erro.toStdString();
    EXPECT_TRUE(erro.contains(QStringLiteral("trinta")));
}

// In a folder other users may write to, a file one of them put there under
// an old backup's name is theirs, not this job's.
TEST(RetencaoPastaLocal, AnotherUsersFileUnderTheJobsNameStays) {
    TN_REQUIRE(::geteuid() == 0, "giving a file to uid 65534 needs root");
    tnt::PastaTemporaria pasta;
    for (const char* n : {"2112291530.zip", "2112301530.zip", "2112311530.zip"}) {
        pasta.Escrever(QString::fromUtf8(n), "x");
    }
    // By the count this file would go, since 2112311530 is newer. Only its owner differs from that
    // of 2112291530, which does go, so the owner is what keeps it.
    const QString alheio = pasta.Arquivo(QStringLiteral("2112301530.zip"));
    ASSERT_EQ(::chown(alheio.toUtf8().constData(), tnt::kUidNinguem, tnt::kUidNinguem), 0);
    TnPastaLocal lugar(pasta.Caminho());
    const TnResultadoRetencao r = ManterUltimo().Aplicar(lugar, {});
    EXPECT_TRUE(r.Erros.isEmpty()) << r.Erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(QDir(pasta.Caminho()).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("2112301530.zip"), QStringLiteral("2112311530.zip")}));
    // The whole list is compared: one note for the one kept file, naming the file, the folder and
    // the owner's uid. Changing the wording in the program means changing it here.
    EXPECT_EQ(r.Notas,
              QStringList{QStringLiteral("Retenção: mantido 2112301530.zip em ") + pasta.Caminho() +
                          QStringLiteral(": o arquivo pertence a outro usuário (65534), "
                                         "não a quem faz este backup.")});
    QString erro;
    // Called directly, without Aplicar and its choice of files, the place must still refuse: the
    // owner is checked again at the removal itself.
    EXPECT_FALSE(lugar.Remover(QStringLiteral("2112301530.zip"), erro));
    EXPECT_TRUE(erro.contains(QStringLiteral("pertence a outro usuário"))) << erro.toStdString();
}

// The settings file of a scheduled job, read back from the command the
// scheduler holds: quoted with blanks, or bare.
// Two jobs that deliver to one S3 prefix must see it as one place however
// each wrote the endpoint, or neither keeps the other's backups there.
TEST(RetencaoLugares, OneS3PrefixIsOnePlaceHoweverTheEndpointIsWritten) {
    // Gives the key that identifies a job's S3 place, taken from the last of the places its fields
    // yield. It is empty when there are none; if that happened for every job, the first loop below
    // would still pass, but the second would fail because all keys would be equal.
    auto chave = [](const char* endpoint, const char* bucket, const char* prefixo) {
        TnTrabalho t;
        t.CheckBoxCopiarS3 = true;
        t.EditS3Endpoint = QString::fromUtf8(endpoint);
        t.EditS3Bucket = QString::fromUtf8(bucket);
        t.EditS3Prefixo = QString::fromUtf8(prefixo);
        const QList<TnLugarRetencao> lugares = LugaresRetencao(t);
        return lugares.isEmpty() ? QString() : lugares.last().Chave;
    };
    const QString base = chave("https://s3.exemplo.com.br", "backups", "loja1");
    // Each row spells the base place another way: closing slashes; no scheme, with blanks,
    // capitals and a leading slash on the prefix; and the scheme in capitals with 443, the default
    // port of https. No scheme must therefore count as https.
    for (const auto& [endpoint, prefixo] : std::vector<std::pair<const char*, const char*>>{
             {"https://s3.exemplo.com.br/", "loja1/"},
             {" S3.Exemplo.com.br ", "/loja1"},
             {"HTTPS://s3.exemplo.com.br:443", "loja1"}}) {
        EXPECT_EQ(chave(endpoint, "backups", prefixo), base) << endpoint << " " << prefixo;
    }
    // Each row changes a single part of the base, in turn the scheme, the port, the host, the
    // bucket and the prefix. Any one of them makes another place, so the key must hold them all.
    for (const auto& [endpoint, bucket, prefixo] :
         std::vector<std::tuple<const char*, const char*, const char*>>{
             {"http://s3.exemplo.com.br", "backups", "loja1"},
             {"https://s3.exemplo.com.br:9000", "backups", "loja1"},
             {"https://outro.exemplo.com.br", "backups", "loja1"},
             {"https://s3.exemplo.com.br", "outro", "loja1"},
             {"https://s3.exemplo.com.br", "backups", "loja2"}}) {
        EXPECT_NE(chave(endpoint, bucket, prefixo), base) << endpoint << " " << bucket;
    }
}

// Three forms of command must lead to a settings file: one with a quoted path, a bare one, and one
// with a relative path.
TEST(RetencaoOutrosTrabalhos, TheSchedulersCommandsNameTheirSettingsFiles) {
    tn::TnTarefaAgendada t;
    t.Nome = QStringLiteral("noite");
    t.Pasta = QStringLiteral("/srv/tarefas de backup");
    t.Aplicativo = QStringLiteral("/opt/tornivo/tornivo");
    t.Argumentos = {QStringLiteral("/srv/tarefas de backup/noite.tnv"), QStringLiteral("/auto")};
    tn::TnTarefaAgendada lida;
    // Just the command is copied from t. With Pasta left empty, the path and its blanks have to be
    // recovered from the quoting that ComandoShell wrote.
    lida.Comando = tn::ComandoShell(t);
    tn::TnTarefaAgendada simples;
    // The extension in capitals must be recognised too and its spelling kept. The path is
    // absolute, so Pasta is not put in front of it.
    simples.Comando = QStringLiteral("/opt/tornivo/tornivo /srv/a.TNV /auto");
    simples.Pasta = QStringLiteral("/srv");
    tn::TnTarefaAgendada relativa;
    relativa.Comando = QStringLiteral("tornivo b.tnv /auto");
    // A relative name is resolved against the task's folder: b.tnv in /srv/jobs becomes
    // /srv/jobs/b.tnv.
    relativa.Pasta = QStringLiteral("/srv/jobs");
    // The files come back in the order of the tasks, one for each; neither the program's path nor
    // /auto may be taken for a settings file.
    EXPECT_EQ(ArquivosDasTarefas({lida, simples, relativa}),
              (QStringList{QStringLiteral("/srv/tarefas de backup/noite.tnv"),
                           QStringLiteral("/srv/a.TNV"), QStringLiteral("/srv/jobs/b.tnv")}));
}

} // namespace

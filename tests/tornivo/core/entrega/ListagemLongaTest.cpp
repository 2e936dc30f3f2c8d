// The long listing form servers give (SFTP's ls, FTP's LIST), read into
// names, sizes, dates and owners.
#include "tornivo/core/entrega/ListagemLonga.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

TEST(ListagemLonga, ReadsTheLongFormOfServers) {
    // A fixed present, because entries with a time carry no year and it has to be worked out from
    // this date.
    const QDateTime agora(QDate(2026, 12, 21), QTime(10, 0));
    const QByteArray listagem =
        "drwx------    2 nobody   nogroup      4096 Dec 21 09:01 .\n"
        "drwxr-xr-x    3 root     root         4096 Dec 20 08:00 ..\n"
        "-rw-------    1 nobody   nogroup   3145728 Dec 21 09:01 2612210901.zip\n"
        "-rw-r--r--    1 nobody   nogroup        12 Jan  5  2025 com  brancos.7z\r\n"
        "-rw-r--r--    1 nobody   nogroup        99 Dec 24 23:59 do ano passado.zip\n"
        "drwxr-xr-x    2 nobody   nogroup      4096 Dec  1 07:00 sub\n"
        "lrwxrwxrwx    1 nobody   nogroup         5 Dec  1 07:00 atalho -> alvo\n"
        "-rw-------    1 1000     1000            7 Dec 20 23:00 de outra conta.zip\n"
        "qualquer outra coisa\n";
    const QList<tn::tornivo::TnItemListagem> itens = tn::tornivo::LerListagemLonga(listagem, agora);
    // Nine lines go in: the two dot folders and the line that is no listing entry are dropped,
    // which leaves six.
    ASSERT_EQ(itens.size(), 6);
    EXPECT_EQ(itens[0].Nome, QStringLiteral("2612210901.zip"));
    EXPECT_EQ(itens[0].Dono, QStringLiteral("nobody"));
    EXPECT_EQ(itens[5].Nome, QStringLiteral("de outra conta.zip"));
    EXPECT_EQ(itens[5].Dono, QStringLiteral("1000"));
    EXPECT_EQ(itens[0].Tamanho, 3145728);
    EXPECT_TRUE(itens[0].Arquivo);
    EXPECT_EQ(itens[0].Modificado, QDateTime(QDate(2026, 12, 21), QTime(9, 1)));
    // Both spaces inside the name are kept, and the carriage return at the end of that line is not
    // part of it.
    EXPECT_EQ(itens[1].Nome, QStringLiteral("com  brancos.7z"));
    // An entry with a year has no time, so it counts as midnight.
    EXPECT_EQ(itens[1].Modificado, QDateTime(QDate(2025, 1, 5), QTime(0, 0)));
    // Dec 24 23:59 would be three days after Dec 21 2026, so it becomes 2025, while Dec 21 09:01
    // stays in 2026.
    EXPECT_EQ(itens[2].Modificado, QDateTime(QDate(2025, 12, 24), QTime(23, 59)))
        << "a date that would lie ahead is of the year before";
    EXPECT_FALSE(itens[3].Arquivo);
    // The name of a link ends before the arrow, and a link does not count as a file.
    EXPECT_EQ(itens[4].Nome, QStringLiteral("atalho"));
    EXPECT_FALSE(itens[4].Arquivo);
}

} // namespace

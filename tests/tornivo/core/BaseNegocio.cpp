/*
 * Creates the notice and user group tables of a test database and reads the notices back out of
 * it. The readers run a SELECT through isql in list mode and hand its output to Linhas, which
 * turns the text into one hash per row, keyed by column alias. LerAvisos also has the query wrap
 * texts in brackets and mark their line breaks, then undoes both on the way back. Query and
 * parsing therefore have to change together.
 */
#include "tornivo/core/BaseNegocio.h"

#include "fixtures/BancoFirebird.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tnt {

QString EsquemaNegocio(bool comAdministradores) {
    // The inserts name no columns, so their values depend on the column order above them. The
    // composite keys let a user join several groups, but each group once, and a notice list a
    // recipient once.
    QString sql = QStringLiteral(
        "CREATE TABLE GRUPOUSUARIO (CODIGOGRUPOUSUARIO INTEGER NOT NULL PRIMARY KEY,"
        " DESCRGRUPOUSUARIO VARCHAR(60));\n"
        "CREATE TABLE USUARIOGRUPOUSU (CODIGOUSUARIO INTEGER NOT NULL,"
        " CODIGOGRUPOUSUARIO INTEGER NOT NULL, PRIMARY KEY (CODIGOUSUARIO, CODIGOGRUPOUSUARIO));\n"
        "CREATE TABLE KVTAVISO (TIPOKVTAVISO CHAR(1) NOT NULL, NUMEROKVTAVISO INTEGER NOT NULL,"
        " DATAHORA TIMESTAMP, ASSUNTO VARCHAR(100), TEXTOAVISO BLOB SUB_TYPE TEXT,"
        " CODIGOUSUARIO INTEGER, NUMEROATENDIMENTO INTEGER,"
        " PRIMARY KEY (TIPOKVTAVISO, NUMEROKVTAVISO));\n"
        "CREATE TABLE KVTAVISODESTIN (TIPOKVTAVISO CHAR(1) NOT NULL,"
        " NUMEROKVTAVISO INTEGER NOT NULL, CODIGOUSUARIO INTEGER NOT NULL,"
        " DATAHORALEITURA TIMESTAMP,"
        " PRIMARY KEY (TIPOKVTAVISO, NUMEROKVTAVISO, CODIGOUSUARIO));\n"
        "INSERT INTO GRUPOUSUARIO VALUES (20, 'Vendas');\n"
        "INSERT INTO USUARIOGRUPOUSU VALUES (3, 20);\n");
    if (comAdministradores) {
        sql += QStringLiteral("INSERT INTO GRUPOUSUARIO VALUES (10, 'Administrador');\n"
                              "INSERT INTO USUARIOGRUPOUSU VALUES (1, 10);\n"
                              "INSERT INTO USUARIOGRUPOUSU VALUES (2, 10);\n");
    }
    return sql;
}

namespace {
// isql's list mode: "NAME   value" lines, a blank line between rows.
QList<QHash<QString, QString>> Linhas(const QString& saida) {
    QList<QHash<QString, QString>> r;
    QHash<QString, QString> atual;
    // Aliases must be capitals and underscores: a digit in one would hide the column. "ASSUNTO   [
    // Olá ]" gives "ASSUNTO" and "[ Olá ]".
    static const QRegularExpression campo(QStringLiteral("^([A-Z_]+) +(.*)$"));
    for (const QString& l : saida.split(QLatin1Char('\n'))) {
        const auto m = campo.match(l);
        if (m.hasMatch()) {
            atual.insert(m.captured(1), m.captured(2).trimmed());
        } else if (l.trimmed().isEmpty() && !atual.isEmpty()) {
            // Only a row with values is closed, so leading or repeated blank lines add no empty
            // rows.
            r.append(atual);
            atual.clear();
        }
    }
    // The last row may end with the output instead of a blank line.
    if (!atual.isEmpty()) {
        r.append(atual);
    }
    return r;
}
// Texts travel between brackets so that their own blanks at the ends stay.
QString SemColchetes(const QString& v) {
    // "[]" becomes an empty text. A value without both brackets passes unchanged, as with a NULL
    // column, since joining brackets to NULL gives NULL.
    return v.size() >= 2 && v.startsWith(QLatin1Char('[')) && v.endsWith(QLatin1Char(']'))
               ? v.mid(1, v.size() - 2)
               : v;
}
} // namespace

QList<AvisoLido> LerAvisos(const QString& conexao, const QString& senha) {
    // A text "a\r\nb" travels as "[a<CR><LF>b]", which keeps it on the single line that Linhas can
    // match. LEFT keeps 19 characters, dropping the fraction of a second.
    const ResultadoIsql r = BancoFirebird::Executar(
        conexao,
        QStringLiteral(
            "SET LIST ON;\n"
            "SELECT TIPOKVTAVISO AS TIPO, NUMEROKVTAVISO AS NUMERO, '[' || ASSUNTO || ']' AS "
            "ASSUNTO,"
            " '[' || REPLACE(REPLACE(CAST(TEXTOAVISO AS VARCHAR(8000)), ASCII_CHAR(13), '<CR>'),"
            " ASCII_CHAR(10), '<LF>') || ']' AS TEXTO, CODIGOUSUARIO AS USUARIO,"
            " IIF(NUMEROATENDIMENTO IS NULL, 'S', 'N') AS ATENDIMENTO_NULO,"
            " LEFT(CAST(DATAHORA AS VARCHAR(24)), 19) AS DATAHORA"
            " FROM KVTAVISO WHERE TIPOKVTAVISO = 'I' ORDER BY NUMEROKVTAVISO;\n"),
        QStringLiteral("SYSDBA"), senha);
    QList<AvisoLido> avisos;
    // The failure is recorded without stopping the test, and the caller gets an empty list.
    if (!r.Ok()) {
        ADD_FAILURE() << "isql-fb: " << r.saida.toStdString();
        return avisos;
    }
    for (const auto& l : Linhas(r.saida)) {
        AvisoLido a;
        a.tipo = l.value(QStringLiteral("TIPO"));
        a.numero = l.value(QStringLiteral("NUMERO")).toInt();
        a.assunto = SemColchetes(l.value(QStringLiteral("ASSUNTO")));
        a.texto = SemColchetes(l.value(QStringLiteral("TEXTO")));
        // The markers are undone after the brackets are gone; a literal "<CR>" in a notice would
        // also become a line break.
        a.texto.replace(QStringLiteral("<CR>"), QStringLiteral("\r"));
        a.texto.replace(QStringLiteral("<LF>"), QStringLiteral("\n"));
        a.usuario = l.value(QStringLiteral("USUARIO")).toInt();
        a.atendimentoNulo = l.value(QStringLiteral("ATENDIMENTO_NULO")) == QLatin1String("S");
        a.dataHora = l.value(QStringLiteral("DATAHORA"));
        avisos.append(a);
    }
    return avisos;
}

QStringList LerDestinatarios(const QString& conexao, const QString& senha) {
    // Notice 7 read by user 3 gives "7:3:2024-05-01 10:20:30".
    const ResultadoIsql r = BancoFirebird::Executar(
        conexao,
        QStringLiteral("SET LIST ON;\n"
                       "SELECT NUMEROKVTAVISO || ':' || CODIGOUSUARIO || ':' ||"
                       " LEFT(CAST(DATAHORALEITURA AS VARCHAR(24)), 19) AS D FROM KVTAVISODESTIN"
                       " WHERE TIPOKVTAVISO = 'I' ORDER BY NUMEROKVTAVISO, CODIGOUSUARIO;\n"),
        QStringLiteral("SYSDBA"), senha);
    QStringList d;
    for (const auto& l : Linhas(r.saida)) {
        d.append(l.value(QStringLiteral("D")));
    }
    return d;
}

} // namespace tnt

/*
 * Probes a damaged database table by table and turns the findings into text and maps that a backup
 * can use. The list of user tables comes from a connection that is closed before the probing
 * starts; an error there reaches the caller, while a TnErro in one table becomes that table's
 * entry in the result and the loop goes on. The two text helpers open no database: one picks a
 * table out of a gbak report, the other joins table names into one pattern.
 */
#include "fendral/core/resgate/TabelasIlegiveis.h"

#include "fendral/core/resgate/Catalogo.h"
#include "fendral/core/resgate/LogResgate.h"
#include "shared/programa/TnErro.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace tn::fendral {

namespace {
QStringList Tabelas(const TnParametrosConexao& p) {
    TnConexaoFirebird db(p);
    return TabelasUsuario(db);
}

// The engine's text when reading the whole table raised, else empty.
QString LerTudo(const TnParametrosConexao& p, const QString& tabela) {
    try {
        TnConexaoFirebird db(p);
        QSqlQuery q(db.Db());
        q.setForwardOnly(true);
        bool ok = q.exec(QStringLiteral("SELECT * FROM ") + Citar(tabela));
        const int colunas = q.record().count();
        while (ok && q.next()) {
            for (int i = 0; i < colunas; ++i) {
                // Reading the value is what fetches a blob's pages.
                (void)q.value(i);
            }
        }
        // next() gives false both at the end of the rows and on a failed fetch, so only
        // lastError() tells a whole table from a broken one. It also covers an exec() that failed
        // and skipped the loop.
        return q.lastError().isValid() ? TnConexaoFirebird::TextoErro(q.lastError()) : QString();
    } catch (const TnErro& e) {
        return e.Mensagem();
    }
}
} // namespace

QMap<QString, QString> TabelasIlegiveis(const TnParametrosConexao& p) {
    QMap<QString, QString> ilegiveis;
    for (const QString& tabela : Tabelas(p)) {
        const QString erro = LerTudo(p, tabela);
        if (!erro.isEmpty()) {
            ilegiveis.insert(tabela, erro);
            qCDebug(LogResgate).noquote() << "tabela ilegível:" << tabela << erro;
        }
    }
    return ilegiveis;
}

QString TabelaInterrompida(const QString& relatorio) {
    static const QRegularExpression tabela(QStringLiteral("writing data for table (\\S+)"));
    QString ultima;
    for (const QString& linha : relatorio.split(QRegularExpression(QStringLiteral("[\r\n]+")))) {
        // With lines for tables A and B and then an "ERROR:" line, the answer is B. An error
        // before any table line gives empty, and so does a report without errors, however many
        // tables it names.
        if (linha.contains(QStringLiteral("ERROR:"))) {
            return ultima;
        }
        const QRegularExpressionMatch m = tabela.match(linha);
        if (m.hasMatch()) {
            ultima = m.captured(1);
        }
    }
    return {};
}

QString PadraoSkipData(const QStringList& tabelas) {
    QStringList partes;
    for (const QString& t : tabelas) {
        QString p;
        for (const QChar c : t) {
            if (c.isLetterOrNumber()) {
                p += c;
            } else if (c == QLatin1Char('^') || c == QLatin1Char(']')) {
                // No bracket holds these two alone; any one character will do.
                p += QLatin1Char('_');
            } else {
                // "A_B" becomes "A[_]B", since a bare "_" would match any character; with "C$D"
                // the whole pattern is "A[_]B|C[$]D".
                p += QLatin1Char('[') + c + QLatin1Char(']');
            }
        }
        partes << p;
    }
    return partes.join(QLatin1Char('|'));
}

QMap<QString, qint64> ContarLinhas(const TnParametrosConexao& p) {
    QMap<QString, qint64> contagem;
    for (const QString& tabela : Tabelas(p)) {
        try {
            TnConexaoFirebird db(p);
            contagem.insert(
                tabela,
                db.Valor(QStringLiteral("SELECT COUNT(*) FROM ") + Citar(tabela)).toLongLong());
        } catch (const TnErro& e) {
            qCDebug(LogResgate).noquote() << "sem contagem de" << tabela << ":" << e.Mensagem();
            // The table stays in the map with -1, so a reader can tell "not countable" from zero
            // rows.
            contagem.insert(tabela, -1);
        }
    }
    return contagem;
}

} // namespace tn::fendral

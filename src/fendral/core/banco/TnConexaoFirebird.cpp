#include "fendral/core/banco/TnConexaoFirebird.h"

#include "shared/platform/SinaisEncerramento.h"
#include "shared/programa/TnErro.h"

#include <QAtomicInteger>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace tn::fendral {

namespace {
QString NomeConexao() {
    static QAtomicInteger<quint64> contador;
    return QStringLiteral("tn-conexao-firebird-%1").arg(contador.fetchAndAddRelaxed(1));
}
} // namespace

QString TnConexaoFirebird::TextoErro(const QSqlError& e) {
    const QString banco = e.databaseText().trimmed();
    return banco.isEmpty() ? e.text().trimmed() : banco;
}

TnConexaoFirebird::TnConexaoFirebird(const TnParametrosConexao& p) : FNome(NomeConexao()) {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE"))) {
        throw TnErro(QStringLiteral("O driver Firebird do Qt (QIBASE) não está instalado."));
    }
    FDb = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), FNome);
    FDb.setDatabaseName(p.conexao);
    FDb.setUserName(p.usuario);
    FDb.setPassword(p.senha);
    const bool aberto = FDb.open();
    // The client has just put its own signal handlers in place of ours.
    RestaurarSinaisEncerramento();
    if (!aberto) {
        const QString erro = TextoErro(FDb.lastError());
        FDb = QSqlDatabase();
        QSqlDatabase::removeDatabase(FNome);
        throw TnErro(erro);
    }
}

TnConexaoFirebird::~TnConexaoFirebird() {
    FDb.close();
    FDb = QSqlDatabase();
    QSqlDatabase::removeDatabase(FNome);
}

void TnConexaoFirebird::Executar(const QString& sql) {
    // Firebird carries out DDL at commit, and a commit the driver sees fail
    // leaves behind a transaction it has forgotten, locks and all. In an
    // autonomous transaction of its own the commit happens inside the
    // statement, so its failure is the statement's, and ours rolls back.
    QString literal = sql;
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    if (!FDb.transaction()) {
        throw TnErro(TextoErro(FDb.lastError()));
    }
    QSqlQuery q(FDb);
    if (!q.exec(QStringLiteral("EXECUTE BLOCK AS BEGIN IN AUTONOMOUS TRANSACTION DO EXECUTE "
                               "STATEMENT '") +
                literal + QStringLiteral("'; END"))) {
        // The block's own position says nothing to the user.
        static const QRegularExpression posicao(
            QStringLiteral("[\\s-]*At block line: \\d+, col: \\d+\\s*$"));
        const QString erro = TextoErro(q.lastError()).remove(posicao);
        q.finish();
        FDb.rollback();
        throw TnErro(erro);
    }
    q.finish();
    if (!FDb.commit()) {
        throw TnErro(TextoErro(FDb.lastError()));
    }
}

QList<QVariantList> TnConexaoFirebird::Linhas(const QString& sql, const QVariantList& parametros) {
    QSqlQuery q(FDb);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        throw TnErro(TextoErro(q.lastError()));
    }
    for (const QVariant& v : parametros) {
        q.addBindValue(v);
    }
    if (!q.exec()) {
        throw TnErro(TextoErro(q.lastError()));
    }
    QList<QVariantList> linhas;
    const int colunas = q.record().count();
    while (q.next()) {
        QVariantList linha;
        linha.reserve(colunas);
        for (int i = 0; i < colunas; ++i) {
            linha << q.value(i);
        }
        linhas << linha;
    }
    if (q.lastError().isValid()) {
        throw TnErro(TextoErro(q.lastError()));
    }
    return linhas;
}

QVariant TnConexaoFirebird::Valor(const QString& sql) {
    const QList<QVariantList> linhas = Linhas(sql);
    if (linhas.isEmpty() || linhas.first().isEmpty()) {
        throw TnErro(QStringLiteral("Consulta sem resultado: ") + sql);
    }
    return linhas.first().first();
}

} // namespace tn::fendral

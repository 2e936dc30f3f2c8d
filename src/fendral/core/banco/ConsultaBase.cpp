#include "fendral/core/banco/ConsultaBase.h"

#include "fendral/core/banco/LogBanco.h"
#include "shared/programa/TnErro.h"
#include "shared/texto/Texto.h"

#include <QAtomicInteger>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace tn::fendral {

namespace {

QString TextoErro(const QSqlError& e) {
    const QString banco = e.databaseText().trimmed();
    return banco.isEmpty() ? e.text().trimmed() : banco;
}

QVariant Valor(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        throw TnErro(TextoErro(q.lastError()));
    }
    if (!q.next()) {
        throw TnErro(QStringLiteral("Consulta sem resultado: ") + sql);
    }
    return q.value(0);
}

// Each call has a connection name of its own, so calls from several threads
// never share one.
QString NomeConexao() {
    static QAtomicInteger<quint64> contador;
    return QStringLiteral("tn-consulta-base-%1").arg(contador.fetchAndAddRelaxed(1));
}

TnInfoBase Consultar(QSqlDatabase& db, const TnParametrosConexao& p) {
    db.setDatabaseName(p.conexao);
    db.setUserName(p.usuario);
    db.setPassword(p.senha);
    if (!db.open()) {
        throw TnErro(TextoErro(db.lastError()));
    }
    TnInfoBase info;
    info.tamanhoPagina =
        Valor(db, QStringLiteral("SELECT MON$PAGE_SIZE FROM MON$DATABASE")).toLongLong();
    try {
        // The garbage collector and the cache writer are attachments too.
        info.usuarios = Valor(db, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS "
                                                 "WHERE MON$SYSTEM_FLAG = 0"))
                            .toLongLong();
    } catch (const TnErro& e) {
        // Servers before 3.0 list no system attachments and have no flag.
        qCDebug(LogBanco).noquote()
            << "MON$SYSTEM_FLAG não existe; contando todas as conexões:" << e.Mensagem();
        info.usuarios =
            Valor(db, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS")).toLongLong();
    }
    info.versao = Valor(db, QStringLiteral("SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') "
                                           "FROM RDB$DATABASE"))
                      .toString()
                      .trimmed();
    db.close();
    return info;
}

} // namespace

QString MontarConexao(const QString& servidor, const QString& porta, const QString& arquivo) {
    const QString comPorta = servidor + Envolver(QStringLiteral("/"), porta, QString());
    return Envolver(QString(), comPorta, QStringLiteral(":")) + arquivo;
}

TnInfoBase ConsultarBaseFirebird(const TnParametrosConexao& p) {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE"))) {
        throw TnErro(QStringLiteral("O driver Firebird do Qt (QIBASE) não está instalado."));
    }
    const QString nome = NomeConexao();
    TnInfoBase info;
    QString erro;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), nome);
        try {
            info = Consultar(db, p);
        } catch (const TnErro& e) {
            erro = e.Mensagem();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    if (!erro.isEmpty()) {
        throw TnErro(erro);
    }
    return info;
}

} // namespace tn::fendral

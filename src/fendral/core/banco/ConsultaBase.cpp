#include "fendral/core/banco/ConsultaBase.h"

#include "fendral/core/banco/LogBanco.h"
#include "shared/programa/TnErro.h"
#include "shared/texto/Texto.h"

#include <QAtomicInteger>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <utility>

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

void Abrir(QSqlDatabase& db, const TnParametrosConexao& p) {
    db.setDatabaseName(p.conexao);
    db.setUserName(p.usuario);
    db.setPassword(p.senha);
    if (!db.open()) {
        throw TnErro(TextoErro(db.lastError()));
    }
}

TnInfoBase Consultar(QSqlDatabase& db) {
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
    return info;
}

QStringList Conexoes(QSqlDatabase& db) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral(
            "SELECT MON$ATTACHMENT_ID, MON$USER, MON$REMOTE_ADDRESS, MON$REMOTE_PROCESS "
            "FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 "
            "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION ORDER BY MON$ATTACHMENT_ID"))) {
        throw TnErro(TextoErro(q.lastError()));
    }
    QStringList linhas;
    while (q.next()) {
        const QString estacao = q.value(2).toString().trimmed();
        const QString programa = q.value(3).toString().trimmed();
        linhas << QStringLiteral("conexão %1: usuário %2, estação %3, programa %4")
                      .arg(q.value(0).toString(), q.value(1).toString().trimmed(),
                           estacao.isEmpty() ? QStringLiteral("esta máquina") : estacao,
                           programa.isEmpty() ? QStringLiteral("desconhecido") : programa);
    }
    return linhas;
}

// Opens one connection of its own, gives what f made of it and closes it
// again, whatever happens; the server's message becomes the error.
template <typename F>
auto ComConexao(const TnParametrosConexao& p, F f) -> decltype(f(std::declval<QSqlDatabase&>())) {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE"))) {
        throw TnErro(QStringLiteral("O driver Firebird do Qt (QIBASE) não está instalado."));
    }
    const QString nome = NomeConexao();
    decltype(f(std::declval<QSqlDatabase&>())) resultado{};
    QString erro;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), nome);
        try {
            Abrir(db, p);
            resultado = f(db);
        } catch (const TnErro& e) {
            erro = e.Mensagem();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    if (!erro.isEmpty()) {
        throw TnErro(erro);
    }
    return resultado;
}

} // namespace

QString MontarConexao(const QString& servidor, const QString& porta, const QString& arquivo) {
    const QString comPorta = servidor + Envolver(QStringLiteral("/"), porta, QString());
    return Envolver(QString(), comPorta, QStringLiteral(":")) + arquivo;
}

TnInfoBase ConsultarBaseFirebird(const TnParametrosConexao& p) {
    return ComConexao(p, Consultar);
}

QStringList ListarConexoesFirebird(const TnParametrosConexao& p) {
    return ComConexao(p, Conexoes);
}

} // namespace tn::fendral

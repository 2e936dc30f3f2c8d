/*
 * Asks a Firebird server for its page size, attachments and engine version through the monitoring
 * tables. Each public query opens its own TnConexaoFirebird, hands it to a local helper and closes
 * it on return or throw, so calls share no connection. Errors reach the caller as TnErro, except
 * in the user count, where a first failure leads to a simpler query.
 */
#include "fendral/core/banco/ConsultaBase.h"

#include "fendral/core/banco/LogBanco.h"
#include "fendral/core/banco/TnConexaoFirebird.h"
#include "shared/programa/TnErro.h"
#include "shared/texto/Texto.h"

#include <QVariant>

namespace tn::fendral {

namespace {

TnInfoBase Consultar(TnConexaoFirebird& db) {
    TnInfoBase info;
    // Outside the try block, so a failure here goes straight to the caller.
    info.tamanhoPagina =
        db.Valor(QStringLiteral("SELECT MON$PAGE_SIZE FROM MON$DATABASE")).toLongLong();
    // Any TnErro leads to the second count, not just a missing column. If the connection itself is
    // broken, that query throws as well and the caller still learns of it.
    try {
        // The garbage collector and the cache writer are attachments too.
        info.usuarios = db.Valor(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS "
                                                "WHERE MON$SYSTEM_FLAG = 0"))
                            .toLongLong();
    } catch (const TnErro& e) {
        // Servers before 3.0 list no system attachments and have no flag.
        qCDebug(LogBanco).noquote()
            << "MON$SYSTEM_FLAG não existe; contando todas as conexões:" << e.Mensagem();
        info.usuarios =
            db.Valor(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS")).toLongLong();
    }
    info.versao = db.Valor(QStringLiteral("SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') "
                                          "FROM RDB$DATABASE"))
                      .toString()
                      .trimmed();
    return info;
}

QStringList Conexoes(TnConexaoFirebird& c) {
    QStringList linhas;
    for (const QVariantList& l : c.Linhas(QStringLiteral(
             "SELECT MON$ATTACHMENT_ID, MON$USER, MON$REMOTE_ADDRESS, MON$REMOTE_PROCESS "
             "FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 "
             "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION ORDER BY MON$ATTACHMENT_ID"))) {
        // A null column becomes an empty string, which is shown below as this machine for the
        // station and as unknown for the program.
        const QString estacao = l.at(2).toString().trimmed();
        const QString programa = l.at(3).toString().trimmed();
        // The four texts are filled in by one arg call, so a percent sign inside a program name is
        // not taken for a placeholder.
        linhas << QStringLiteral("conexão %1: usuário %2, estação %3, programa %4")
                      .arg(l.at(0).toString(), l.at(1).toString().trimmed(),
                           estacao.isEmpty() ? QStringLiteral("esta máquina") : estacao,
                           programa.isEmpty() ? QStringLiteral("desconhecido") : programa);
    }
    return linhas;
}

} // namespace

QString MontarConexao(const QString& servidor, const QString& porta, const QString& arquivo) {
    // Joined in two steps because the colon depends on server and port together: with both empty,
    // the result is the bare path.
    const QString comPorta = servidor + Envolver(QStringLiteral("/"), porta, QString());
    return Envolver(QString(), comPorta, QStringLiteral(":")) + arquivo;
}

TnInfoBase ConsultarBaseFirebird(const TnParametrosConexao& p) {
    TnConexaoFirebird c(p);
    return Consultar(c);
}

QStringList ListarConexoesFirebird(const TnParametrosConexao& p) {
    TnConexaoFirebird c(p);
    return Conexoes(c);
}

} // namespace tn::fendral

/*
 * Builds the gbak command lines and runs none of them. The direct pair names the database by its
 * full connection text and sends gbak's report to a log file. The service pair splits that up:
 * GerenciadorServicos supplies the server, and the database goes as the bare EditBase.
 */
#include "tornivo/core/dump/ComandosGbak.h"

#include "shared/firebird/TnFerramentaFirebird.h"

namespace tn::tornivo {

TnComando ComandoBackup(const TnDadosBase& base, const TnArquivosDump& arquivos,
                        const TnLoginFirebird& login) {
    // BackupFirebird passes a temporary Dump but the row's final Log, and removes an old log
    // beforehand, as gbak refuses a "-y" file that already exists.
    return TnFerramentaFirebird(QStringLiteral("gbak"))
        .comando({QStringLiteral("-Backup"), QStringLiteral("-z"), EspecificacaoBase(base),
                  arquivos.Dump, QStringLiteral("-v"), QStringLiteral("-y"), arquivos.Log},
                 login.Usuario, login.Senha);
}

TnComando ComandoRestore(const TnDadosBase& base, const QString& dump, const QString& log,
                         const TnLoginFirebird& login) {
    // One "-v": gbak refuses a switch given twice ("option -VERBOSE was
    // already specified") and would never restore.
    return TnFerramentaFirebird(QStringLiteral("gbak"))
        .comando({QStringLiteral("-c"), QStringLiteral("-v"), dump, EspecificacaoBase(base),
                  QStringLiteral("-y"), log},
                 login.Usuario, login.Senha);
}

QString GerenciadorServicos(const TnDadosBase& base) {
    // Server "srv" with port "3051" gives "srv/3051:service_mgr"; with an empty port the slash
    // goes too, giving "srv:service_mgr".
    return base.EditServidor +
           (base.EditPorta.isEmpty() ? QString() : QLatin1Char('/') + base.EditPorta) +
           QStringLiteral(":service_mgr");
}

TnComando ComandoBackupServico(const TnDadosBase& base, const QString& arquivo,
                               const TnLoginFirebird& login) {
    return TnFerramentaFirebird(QStringLiteral("gbak"))
        .comando({QStringLiteral("-Backup"), QStringLiteral("-z"), QStringLiteral("-se"),
                  GerenciadorServicos(base), base.EditBase, arquivo, QStringLiteral("-v")},
                 login.Usuario, login.Senha);
}

TnComando ComandoRestoreServico(const TnDadosBase& base, const QString& arquivo,
                                const TnLoginFirebird& login) {
    // "-c" only creates: gbak refuses when a database already stands at the target. The source
    // comes first here, the reverse of the backup's order.
    return TnFerramentaFirebird(QStringLiteral("gbak"))
        .comando({QStringLiteral("-c"), QStringLiteral("-v"), QStringLiteral("-se"),
                  GerenciadorServicos(base), arquivo, base.EditBase},
                 login.Usuario, login.Senha);
}

} // namespace tn::tornivo

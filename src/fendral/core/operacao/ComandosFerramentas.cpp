/*
 * Builds the gfix, gbak and fbsvcmgr command lines as TnComando values; nothing is run here. Each
 * builder works in two halves: the argument vector goes through Base together with the login, and
 * exibicao is then overwritten with a text composed for the screen, where MascaraSenha() stands in
 * for the password. Neither half is derived from the other, so a switch added to one must be added
 * to the other as well, or the memo shows a command that was not the one run.
 */
#include "fendral/core/operacao/ComandosFerramentas.h"

#include "shared/firebird/TnFerramentaFirebird.h"

#include <QDir>
#include <QFileInfo>

namespace tn::fendral {

// The blanks on both sides let the text follow the login directly: "4096" gives " -PAGE_SIZE 4096
// ". It serves the shown line; the argument vector of a restore takes the switch and the size as
// two separate arguments.
QString ParametroPageSize(const QString& pageSize) {
    if (pageSize.isEmpty()) {
        return {};
    }
    return QStringLiteral(" -PAGE_SIZE ") + pageSize + QLatin1Char(' ');
}

namespace {
TnComando Base(const QString& programa, const TnEntradas& e, const QStringList& args) {
    return TnFerramentaFirebird(programa).comando(args, e.usuario, e.senha);
}

// The database goes last, after the switches: for x.fdb a validation runs with -v, -full, -n,
// x.fdb. The switches are copied into a new list, so chaves is still free of the database when the
// shown text is joined from it.
TnComando Gfix(const TnEntradas& e, const QStringList& chaves, const QString& banco) {
    TnComando c = Base(e.gfix, e, QStringList(chaves) << banco);
    c.exibicao = e.gfix + QLatin1Char(' ') + chaves.join(QLatin1Char(' ')) + QLatin1Char(' ') +
                 banco + QStringLiteral(" -user ") + e.usuario + QStringLiteral(" -password ") +
                 MascaraSenha();
    return c;
}

QString Login(const TnEntradas& e) {
    return QStringLiteral(" -USER ") + e.usuario + QStringLiteral(" -PAS ") + MascaraSenha();
}
} // namespace

TnComando ComandoValidacao(const TnEntradas& e, const QString& banco) {
    // -n: the validation reports and changes nothing.
    return Gfix(e, {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-n")}, banco);
}

TnComando ComandoValidacaoOnline(const TnEntradas& e, const QString& gerenciador,
                                 const QString& banco) {
    // The tools of one installation lie together: the fbsvcmgr of the gfix
    // the user chose, else the system's.
    const QString aoLado = QFileInfo(e.gfix).dir().filePath(QStringLiteral("fbsvcmgr"));
    // With gfix at /opt/fb/bin/gfix this tries /opt/fb/bin/fbsvcmgr. The bare name is used when no
    // executable lies there, which leaves the search to the system.
    const QString programa = QFileInfo(aoLado).isExecutable() ? aoLado : QStringLiteral("fbsvcmgr");
    // A table another attachment is changing is waited for a few seconds,
    // then skipped with a line that says so.
    TnComando c = Base(programa, e,
                       {gerenciador, QStringLiteral("action_validate"), QStringLiteral("dbname"),
                        banco, QStringLiteral("val_lock_timeout"), QStringLiteral("10")});
    c.exibicao = c.programa + QLatin1Char(' ') + gerenciador +
                 QStringLiteral(" action_validate dbname ") + banco +
                 QStringLiteral(" val_lock_timeout 10 user ") + e.usuario +
                 QStringLiteral(" password ") + MascaraSenha();
    return c;
}

// Unlike the validation, this writes into banco, so it belongs on the working copy and not on the
// original.
TnComando ComandoMend(const TnEntradas& e, const QString& banco) {
    return Gfix(e, {QStringLiteral("-mend"), QStringLiteral("-full"), QStringLiteral("-ignore")},
                banco);
}

TnComando ComandoBackup(const TnEntradas& e, const QString& chaves, const QString& banco,
                        const QString& backup) {
    const QString log = backup + QStringLiteral(".log");
    QStringList args{QStringLiteral("-backup")};
    // "-ignore -garbage" becomes two arguments. An empty chaves must add none, because an empty
    // argument would be taken for a file name; skipping empty parts sees to that.
    args << chaves.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The backup must stay directly before -v: TnOperacao::RodarGbak finds the file to make
    // private by taking the argument in front of that switch.
    args << banco << backup << QStringLiteral("-v") << QStringLiteral("-y") << log;
    TnComando c = Base(e.gbak, e, args);
    c.exibicao = e.gbak + QStringLiteral(" -backup ") +
                 (chaves.isEmpty() ? QString() : chaves + QLatin1Char(' ')) + banco +
                 QLatin1Char(' ') + backup + Login(e) + QStringLiteral(" -v -y ") + log;
    return c;
}

TnComando ComandoBackupServico(const TnEntradas& e, const QString& gerenciador,
                               const QString& banco, const QString& fila, const QString& backup) {
    // What runs names fila as the backup file, while the shown line names backup, where the
    // content ends up.
    TnComando c = Base(e.gbak, e,
                       {QStringLiteral("-backup"), QStringLiteral("-se"), gerenciador, banco, fila,
                        QStringLiteral("-v")});
    c.exibicao = e.gbak + QStringLiteral(" -backup -se ") + gerenciador + QLatin1Char(' ') + banco +
                 QLatin1Char(' ') + backup + Login(e) + QStringLiteral(" -v");
    return c;
}

TnComando ComandoRestauracao(const TnEntradas& e, const QString& backup, const QString& novo,
                             bool semIndices, const QString& relatorio) {
    // A restore to x.fdb without a relatorio reports into x.fdb.log. A caller that restores under
    // a temporary name passes its own path, so that the report carries the final name.
    const QString log = relatorio.isEmpty() ? novo + QStringLiteral(".log") : relatorio;
    QStringList args{QStringLiteral("-c")};
    if (semIndices) {
        args << QStringLiteral("-I");
    }
    args << backup << novo;
    // Without the switch gbak keeps the page size recorded in the backup.
    if (!e.pageSize.isEmpty()) {
        args << QStringLiteral("-PAGE_SIZE") << e.pageSize;
    }
    args << QStringLiteral("-v") << QStringLiteral("-y") << log;
    TnComando c = Base(e.gbak, e, args);
    c.exibicao = e.gbak + (semIndices ? QStringLiteral(" -c -I ") : QStringLiteral(" -c ")) +
                 backup + QLatin1Char(' ') + novo + Login(e) + ParametroPageSize(e.pageSize) +
                 QStringLiteral(" -v -y ") + log;
    return c;
}

} // namespace tn::fendral

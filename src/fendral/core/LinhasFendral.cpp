/*
 * Builds each gfix and gbak command twice, side by side: the argument vector that runs and the
 * line the user sees. A switch changed in one has to be changed in the other, or the display no
 * longer matches the run. The login is kept in its own fields and stays out of the argument
 * vector.
 */
#include "fendral/core/LinhasFendral.h"

namespace tn {

QString MascaraSenhaFendral() { return QStringLiteral("********"); }

// Serves only the shown line. "4096" gives " -PAGE_SIZE 4096 " with its own blanks, and an empty
// size adds nothing.
QString ParametroPageSize(const QString& pageSize) {
    if (pageSize.isEmpty()) {
        return {};
    }
    return QStringLiteral(" -PAGE_SIZE ") + pageSize + QLatin1Char(' ');
}

namespace {
TnComandoFerramenta Base(const QString& programa, const TnEntradasFendral& e) {
    TnComandoFerramenta c;
    c.programa = programa;
    c.usuario = e.usuario;
    c.senha = e.senha;
    return c;
}

// Each switch and the path are separate arguments, so a path with blanks needs no quoting when it
// runs. The shown line joins them unquoted.
TnComandoFerramenta Gfix(const TnEntradasFendral& e, const QStringList& chaves,
                         const QString& banco) {
    TnComandoFerramenta c = Base(e.gfix, e);
    c.argumentos = chaves;
    c.argumentos << banco;
    c.exibicao = e.gfix + QLatin1Char(' ') + chaves.join(QLatin1Char(' ')) + QLatin1Char(' ') +
                 banco + QStringLiteral(" -user ") + e.usuario + QStringLiteral(" -password ") +
                 MascaraSenhaFendral();
    return c;
}

QString Login(const TnEntradasFendral& e) {
    return QStringLiteral(" -USER ") + e.usuario + QStringLiteral(" -PAS ") +
           MascaraSenhaFendral();
}
} // namespace

TnComandoFerramenta ComandoValidacao(const TnEntradasFendral& e, const QString& banco) {
    return Gfix(e, {QStringLiteral("-v"), QStringLiteral("-full")}, banco);
}

TnComandoFerramenta ComandoMend(const TnEntradasFendral& e, const QString& banco) {
    return Gfix(e, {QStringLiteral("-mend"), QStringLiteral("-full"), QStringLiteral("-ignore")},
                banco);
}

TnComandoFerramenta ComandoBackup(const TnEntradasFendral& e, const QString& chaves,
                                  const QString& banco, const QString& backup) {
    TnComandoFerramenta c = Base(e.gbak, e);
    // The log sits beside the backup under its full name: b.fbk gives b.fbk.log.
    const QString log = backup + QStringLiteral(".log");
    c.argumentos << QStringLiteral("-backup");
    // "-ignore -garbage" becomes two arguments. Skipping empty parts matters for a plain backup,
    // where gbak would otherwise receive one empty argument.
    c.argumentos << chaves.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    c.argumentos << banco << backup << QStringLiteral("-v") << QStringLiteral("-y") << log;
    c.exibicao = e.gbak + QStringLiteral(" -backup ") +
                 (chaves.isEmpty() ? QString() : chaves + QLatin1Char(' ')) + banco +
                 QLatin1Char(' ') + backup + Login(e) + QStringLiteral(" -v -y ") + log;
    return c;
}

TnComandoFerramenta ComandoRestauracao(const TnEntradasFendral& e, const QString& backup,
                                       const QString& novo, bool semIndices) {
    TnComandoFerramenta c = Base(e.gbak, e);
    const QString log = novo + QStringLiteral(".log");
    // This switch creates a database, so gbak refuses a target that already exists.
    c.argumentos << QStringLiteral("-c");
    if (semIndices) {
        c.argumentos << QStringLiteral("-I");
    }
    c.argumentos << backup << novo;
    // Without the switch gbak keeps the page size recorded in the backup.
    if (!e.pageSize.isEmpty()) {
        c.argumentos << QStringLiteral("-PAGE_SIZE") << e.pageSize;
    }
    c.argumentos << QStringLiteral("-v") << QStringLiteral("-y") << log;
    c.exibicao = e.gbak + (semIndices ? QStringLiteral(" -c -I ") : QStringLiteral(" -c ")) +
                 backup + QLatin1Char(' ') + novo + Login(e) + ParametroPageSize(e.pageSize) +
                 QStringLiteral(" -v -y ") + log;
    return c;
}

} // namespace tn

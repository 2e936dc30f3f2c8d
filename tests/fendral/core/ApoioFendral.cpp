#include "fendral/core/ApoioFendral.h"

#include "fixtures/BancoDanificado.h"
#include "fixtures/BancoFirebird.h"
#include "shared/firebird/TnFerramentaFirebird.h"
#include "shared/firebird/VersaoArquivo.h"
#include "shared/processo/ExecutarCapturando.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace tnt {

namespace {
// What a restore makes must look like a database before it may take a
// database's place: a header page (type 1, 1 KiB pages, on-disk structure
// 12 of Firebird's own) and whole pages.
QByteArray BaseMinima() {
    // Four whole pages of 1024 bytes. Read with the low byte first, bytes 16 and 17 give 0x0400,
    // which is 1024, and bytes 18 and 19 give 0x800C, structure 12 with the high bit set.
    QByteArray base(4 * 1024, '\0');
    base[0] = 1;
    base[17] = 0x04;
    base[18] = 0x0c;
    base[19] = static_cast<char>(0x80);
    return base;
}
} // namespace

tn::fendral::TnSaidaFerramenta ExecutorRoteiro::Executar(const tn::TnComando& c) {
    if (antes) {
        antes(c);
    }
    comandos << c;
    // Past the end of the script a default step applies: exit code 0, no output, a report without
    // errors.
    const PassoRoteiro passo = FRoteiro.isEmpty() ? PassoRoteiro{} : FRoteiro.takeFirst();
    // The command is already recorded in comandos, so a test still sees the attempt.
    if (passo.naoIniciou) {
        return {-1, QString()};
    }
    const qsizetype y = c.argumentos.indexOf(QStringLiteral("-y"));
    if (passo.semRelatorio) {
        return {passo.codigo, passo.impresso};
    }
    if (y >= 0 && y + 1 < c.argumentos.size()) {
        QFile log(c.argumentos.at(y + 1));
        if (log.open(QIODevice::WriteOnly)) {
            log.write("gbak:readied database for backup\n");
            if (!passo.errosLog.isEmpty()) {
                log.write(passo.errosLog.toUtf8() + '\n');
            }
        }
        // gbak -backup/-c <source> <target> ...: the target is the 2nd path.
        const QStringList caminhos =
            c.argumentos.mid(0, y).filter(QRegularExpression(QStringLiteral("^[^-]")));
        // For "-backup a.fdb b.fbk -v -y log" the two paths are a.fdb and b.fbk. A backup step
        // with errors or output writes no target, but a restore (-c) writes one regardless, so a
        // failed restore leaves a file behind. The exit code plays no part here.
        if (caminhos.size() >= 2 && ((passo.errosLog.isEmpty() && passo.impresso.isEmpty()) ||
                                     c.argumentos.contains(QStringLiteral("-c")))) {
            QFile saida(caminhos.at(1));
            if (saida.open(QIODevice::WriteOnly)) {
                saida.write(c.argumentos.contains(QStringLiteral("-c")) ? BaseMinima()
                                                                        : "produzido pelo roteiro");
            }
        }
    }
    return {passo.codigo, passo.impresso};
}

QString Gbak() {
    return QStandardPaths::findExecutable(QStringLiteral("gbak"));
}
QString Gfix() {
    return QStandardPaths::findExecutable(QStringLiteral("gfix"));
}

bool FirebirdDisponivel() {
    return !Gbak().isEmpty() && !Gfix().isEmpty() && BancoFirebird::Disponivel();
}

QString GbakLimitado(const QString& pasta, int kib) {
    const QString versao = tn::VersaoArquivo(Gbak());
    const QString caminho = pasta + QStringLiteral("/gbak-limitado");
    QFile f(caminho);
    // An empty path tells the caller that gbak has no readable version or the script could not be
    // written.
    if (versao.isEmpty() || !f.open(QIODevice::WriteOnly)) {
        return {};
    }
    // Bash counts ulimit -f in KiB, and the limit survives exec. Because exec replaces the shell,
    // the signal hits gbak itself. The comment line carries the version: for 3.0.7 it reads
    // "LI-V3.0.7 Firebird 3.0".
    f.write(QStringLiteral("#!/bin/bash\n# LI-V%1 Firebird %2\nulimit -f %3\nexec '%4' \"$@\"\n")
                .arg(versao, versao.section(QLatin1Char('.'), 0, 1))
                .arg(kib)
                .arg(Gbak())
                .toUtf8());
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return caminho;
}

tn::fendral::TnEntradas Entradas(const QString& banco, const QString& pageSize) {
    tn::fendral::TnEntradas e;
    e.banco = banco;
    e.gbak = Gbak();
    e.gfix = Gfix();
    e.usuario = QStringLiteral("SYSDBA");
    e.senha = QStringLiteral("segredo-de-teste");
    e.pageSize = pageSize;
    return e;
}

namespace {
QString Rodar(const QString& programa, const QStringList& args) {
    return tn::ExecutarCapturando(
               tn::TnFerramentaFirebird(programa).comando(args, QStringLiteral("SYSDBA")))
        .texto;
}
} // namespace

bool BancoSadio(const QString& banco) {
    // Validation prints nothing when it finds nothing, so any captured text counts as unsound.
    return Rodar(Gfix(), {QStringLiteral("-v"), QStringLiteral("-full"), banco}).isEmpty();
}

bool BackupSimplesFunciona(const QString& banco, const QString& pasta) {
    const QString bk = pasta + QStringLiteral("/simples.fbk");
    const QString log = bk + QStringLiteral(".log");
    // Leftovers go first, so that the verdict cannot come from an earlier run's log.
    QFile::remove(bk);
    QFile::remove(log);
    Rodar(Gbak(),
          {QStringLiteral("-backup"), banco, bk, QStringLiteral("-v"), QStringLiteral("-y"), log});
    QFile f(log);
    // A log that cannot be opened counts as a failed backup, not as one without errors.
    const bool ok = f.open(QIODevice::ReadOnly) && !f.readAll().contains("ERROR:");
    QFile::remove(bk);
    QFile::remove(log);
    return ok;
}

int ContarClientes(const QString& banco) {
    return ContarLinhasTabela(banco, QStringLiteral("clientes"));
}

int ContarLinhasTabela(const QString& banco, const QString& tabela) {
    const ResultadoIsql r = BancoFirebird::Executar(
        banco, QStringLiteral("set list on; select count(*) as n from %1;\n").arg(tabela));
    // List mode prints each column as its name and value, such as "N 42", which gives 42. The
    // table name goes into the SQL as it is.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("N\\s+(\\d+)")).match(r.saida);
    return r.Ok() && m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace tnt

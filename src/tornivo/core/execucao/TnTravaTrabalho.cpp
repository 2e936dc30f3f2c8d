/*
 * Takes the job's lock in the constructor, so an object that exists is one that holds it; each
 * other outcome raises an error. The path beside the job file is tried first and the runtime
 * folder second, both derived from the same resolved job path.
 */
#include "tornivo/core/execucao/TnTravaTrabalho.h"

#include "shared/programa/TnErro.h"
#include "tornivo/core/execucao/LogExecucao.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tn::tornivo {

namespace {

// The same job reached by another name (a link, a relative path) is the same
// job.
QString CaminhoDoTrabalho(const QString& arquivoTrabalho) {
    const QFileInfo info(arquivoTrabalho);
    // Qt gives an empty canonical path for a file that does not exist, so the absolute path stands
    // in for it.
    const QString canonico = info.canonicalFilePath();
    return canonico.isEmpty() ? info.absoluteFilePath() : canonico;
}

QString CaminhoReserva(const QString& arquivoTrabalho) {
    const QString pasta = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (pasta.isEmpty()) {
        return {};
    }
    // The hash turns a path of any length, slashes included, into a fixed file name: 32 of the 64
    // hexadecimal digits. Runs that resolve to the same job path arrive at the same name and so
    // meet at one lock.
    const QByteArray resumo = QCryptographicHash::hash(CaminhoDoTrabalho(arquivoTrabalho).toUtf8(),
                                                       QCryptographicHash::Sha256);
    return pasta + QStringLiteral("/tornivo-") + QString::fromLatin1(resumo.toHex().left(32)) +
           QStringLiteral(".trava");
}

} // namespace

QString TnTravaTrabalho::CaminhoTrava(const QString& arquivoTrabalho) {
    return CaminhoDoTrabalho(arquivoTrabalho) + QStringLiteral(".trava");
}

TnTravaTrabalho::TnTravaTrabalho(const QString& arquivoTrabalho)
    : FCaminho(CaminhoTrava(arquivoTrabalho)) {
    TnTravaArquivo::TnSituacao s = FTrava.Tomar(FCaminho);
    // Only an inaccessible folder leads to the second place. A busy lock must not, or the second
    // run would take a lock of its own and work beside the first.
    if (s == TnTravaArquivo::TnSituacao::Falhou && FTrava.PastaInacessivel()) {
        const QString reserva = CaminhoReserva(arquivoTrabalho);
        if (!reserva.isEmpty()) {
            qCDebug(LogExecucao) << "trava fora da pasta do trabalho:" << reserva;
            // Set before the second attempt, so that Caminho() names the lock really taken.
            FCaminho = reserva;
            s = FTrava.Tomar(FCaminho);
        }
    }
    switch (s) {
    case TnTravaArquivo::TnSituacao::Tomada:
        return;
    case TnTravaArquivo::TnSituacao::Ocupada:
        throw TnErro(QStringLiteral("Já existe um backup deste trabalho em andamento (processo ") +
                     QString::number(FTrava.Dono()) + QStringLiteral(")."));
    case TnTravaArquivo::TnSituacao::Falhou:
        break;
    }
    throw TnErro(FTrava.Erro() + QStringLiteral(" Nenhum backup foi feito."));
}

} // namespace tn::tornivo

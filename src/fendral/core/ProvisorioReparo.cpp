/*
 * Gathers the file and process helpers of the repair: reading errors from logs, deleting with
 * retries, choosing unused names, finding and swapping tool versions, locating Firebird and
 * running its tools. The version functions build on each other: VersaoArquivo reads a version out
 * of a binary, LocalizarArqVerAproximada finds a copy named after one, and
 * RenomearArqVerAproximada installs that copy. The folder lookups return a path ending in a slash,
 * or empty when nothing is found.
 */
#include "fendral/core/ProvisorioReparo.h"

#include "shared/ErroSistema.h"
#include "shared/Erro.h"
#include "shared/Programa.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <unistd.h>

namespace tn::prov {

// Returns the lines containing "ERROR:", joined by CRLF, or empty when the log has none. A log
// that cannot be opened throws, so it is not mistaken for one without errors.
QString LerErrosLog(const QString& log) {
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly)) {
        throw Erro(TextoErroWindows(ENOENT));
    }
    const QString texto = QString::fromUtf8(f.readAll());
    QString r;
    // CRLF comes first in the pattern so that it counts as one break and not two.
    for (const QString& l : texto.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        if (l.contains(QLatin1String("ERROR:"))) {
            if (!r.isEmpty()) {
                r += QStringLiteral("\r\n");
            }
            r += l;
        }
    }
    return r;
}

void ApagarComEspera(const QString& caminho) {
    if (!QFileInfo::exists(caminho)) {
        return;
    }
    const QByteArray c = QFile::encodeName(caminho);
    // Waits 100 ms before each of 31 attempts, so a file that stays undeletable throws after about
    // 3.1 seconds.
    for (int i = 0; i < 31; ++i) {
        QThread::msleep(100);
        if (::unlink(c.constData()) == 0) {
            return;
        }
    }
    throw Erro(TextoUltimoErroWindows());
}

// Tries base.ext, then base_1.ext, base_2.ext and so on. The name is only checked; no file is
// created.
QString NomeLivre(const QString& base, const QString& extensao) {
    QString c = base + QLatin1Char('.') + extensao;
    for (int n = 1; QFileInfo::exists(c); ++n) {
        c = base + QLatin1Char('_') + QString::number(n) + QLatin1Char('.') + extensao;
    }
    return c;
}

QString VersaoArquivo(const QString& arquivo) {
    QString a = arquivo;
    // A bare name is looked up in the program folder first and then among the system libraries.
    if (!a.contains(QLatin1Char('/'))) {
        a = QFileInfo::exists(PastaPrograma() + a) ? PastaPrograma() + a
                                                   : QStringLiteral("/usr/lib/x86_64-linux-gnu/") + a;
    }
    QFile f(a);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    static const QRegularExpression re(QStringLiteral("[A-Z]{2}-[VT](\\d+\\.\\d+\\.\\d+\\.\\d+) Firebird"));
    // Latin-1 maps each byte to one character, so binary content can be searched as text.
    // "LI-V3.0.11.33703 Firebird" yields 3.0.11.33703, and the last match in the file wins.
    const QString t = QString::fromLatin1(f.readAll());
    QRegularExpressionMatchIterator it = re.globalMatch(t);
    QString ultimo;
    while (it.hasNext()) {
        ultimo = it.next().captured(1);
    }
    return ultimo;
}

QString LocalizarArqVerAproximada(const QString& versao, const QString& caminho) {
    if (versao.isEmpty()) {
        return {};
    }
    QString p = caminho.contains(QLatin1Char('/')) ? caminho : PastaPrograma() + caminho;
    const QFileInfo fi(p);
    const QString nome = fi.fileName();
    const qsizetype ponto = nome.lastIndexOf(QLatin1Char('.'));
    const QString semExt = ponto < 0 ? nome : nome.left(ponto);
    const QString ext = ponto < 0 ? QString() : nome.mid(ponto);
    const QStringList partes = versao.split(QLatin1Char('.'));
    // Goes from the most exact name to the loosest. For gfix and 3.0.11.33703 it tries
    // gfix_3.0.11.33703, gfix_3.0.11, gfix_3.0 and gfix_3.
    for (qsizetype k = qMin<qsizetype>(4, partes.size()); k >= 1; --k) {
        const QString c = fi.path() + QLatin1Char('/') + semExt + QLatin1Char('_') +
                          partes.mid(0, k).join(QLatin1Char('.')) + ext;
        if (QFileInfo::exists(c)) {
            return c;
        }
    }
    return {};
}

void RenomearArqVerAproximada(const QString& alvo, const QString& origem) {
    if (alvo.isEmpty() || origem.isEmpty()) {
        return;
    }
    // Checked before anything is touched, so a missing source leaves the target as it was.
    if (!QFileInfo::exists(origem)) {
        throw Erro(QStringLiteral("RenomearArqVerAproximada: Arquivo não existe: ") + origem);
    }
    const QFileInfo fi(alvo);
    const QString nome = fi.fileName();
    const qsizetype ponto = nome.lastIndexOf(QLatin1Char('.'));
    const QString semExt = ponto < 0 ? nome : nome.left(ponto);
    const QString ext = ponto < 0 ? QString() : nome.mid(ponto);
    // The backup name contains the target's own version, so it has to be built while the target
    // still exists.
    const QString guarda =
        fi.path() + QLatin1Char('/') + semExt + QLatin1Char('_') + VersaoArquivo(alvo) + ext;
    QFile::remove(guarda);
    QFile::copy(alvo, guarda);
    // QFile::copy does not overwrite, so the target must be out of the way first. The source is
    // copied and keeps its place.
    QFile::remove(alvo);
    if (!QFile::copy(origem, alvo)) {
        throw Erro(QStringLiteral("RenomearArqVerAproximada: ") + TextoUltimoErroWindows());
    }
    QFile::setPermissions(alvo, QFileInfo(origem).permissions());
}

QString DiretorioFirebird() {
    const QString env = qEnvironmentVariable("FIREBIRD");
    if (!env.isEmpty()) {
        return env.endsWith(QLatin1Char('/')) ? env : env + QLatin1Char('/');
    }
    if (QFileInfo::exists(QStringLiteral("/opt/firebird/"))) {
        return QStringLiteral("/opt/firebird/");
    }
    if (QFileInfo::exists(QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0/firebird.conf"))) {
        return QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0/");
    }
    return {};
}

QString PastaBinFirebird() {
    const QString raiz = DiretorioFirebird();
    if (raiz.isEmpty()) {
        return {};
    }
    // An installation without a bin folder falls back to wherever gbak is found on the PATH.
    if (QFileInfo::exists(raiz + QStringLiteral("bin"))) {
        return raiz + QStringLiteral("bin/");
    }
    const QString gbak = QStandardPaths::findExecutable(QStringLiteral("gbak"));
    return gbak.isEmpty() ? QString() : QFileInfo(gbak).path() + QLatin1Char('/');
}

TnSaidaFerramenta ExecutarCapturando(const TnComandoFerramenta& c) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), c.usuario);
    env.insert(QStringLiteral("ISC_PASSWORD"), c.senha);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // With the null device as input, a tool that asks a question reads end of file instead of
    // waiting forever.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(c.programa, c.argumentos);
    if (!p.waitForStarted(-1)) {
        return {-1, {}};
    }
    p.waitForFinished(-1);
    QString t = QString::fromLatin1(p.readAll());
    // Existing CRLF is reduced to LF first; otherwise the next step would turn it into CR CR LF.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // A crash gives -1, the same code as a tool that did not start.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, t};
}

} // namespace tn::prov

/*
 * Keeps a job's runs as lines of JSON in one file. Reading turns the lines into records; adding
 * works on the raw lines, appends the new one, trims the oldest and replaces the file as a whole.
 * Both share the same reading helpers, so a missing file counts as an empty history while an
 * unreadable one raises an error.
 */
#include "tornivo/core/historico/TnHistorico.h"

#include "shared/arquivo/ArquivoAtomico.h"
#include "shared/programa/TnErro.h"
#include "tornivo/core/historico/LogHistorico.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

namespace tn::tornivo {

namespace {

QString Falha(const QString& caminho, const QString& motivo) {
    return QStringLiteral("Histórico %1: %2").arg(caminho, motivo);
}

QList<QByteArray> LinhasDe(const QByteArray& dados) {
    // The final line break leaves an empty piece after the split, dropped here along with blank
    // lines: "a\n\nb\n" gives a and b.
    QList<QByteArray> linhas = dados.split('\n');
    linhas.removeIf([](const QByteArray& l) { return l.trimmed().isEmpty(); });
    return linhas;
}

QByteArray LerBruto(const QString& caminho) {
    QFile f(caminho);
    if (!f.exists()) {
        return {};
    }
    // This must raise and not return empty, or Acrescentar would take an unreadable history for an
    // empty one and replace it with a single run.
    if (!f.open(QIODevice::ReadOnly)) {
        throw TnErro(Falha(caminho, f.errorString()));
    }
    return f.readAll();
}

// A writer killed between making its new file and renaming it leaves that
// file behind under the atomic writer's temporary name; it holds nothing
// the history does not, so the next write removes it (only regular files of
// the history's own owner).
void RemoverTemporariosInterrompidos(const QFileInfo& historico) {
    const QDir pasta = historico.absoluteDir();
    const QString prefixo = QLatin1Char('.') + historico.fileName() + QStringLiteral(".tmp-");
    // The name starts with a dot, so QDir::Hidden is needed to list it at all. The six question
    // marks each stand for one character, so a longer or shorter ending is left alone.
    for (const QFileInfo& f : pasta.entryInfoList({prefixo + QStringLiteral("??????")},
                                                  QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (f.ownerId() == historico.ownerId() && QFile::remove(f.absoluteFilePath())) {
            qCWarning(LogHistorico).noquote()
                << "removido o arquivo de uma gravação interrompida do histórico:"
                << f.absoluteFilePath();
        }
    }
}

void CriarPrivado(const QString& caminho) {
    QFile f(caminho);
    // NewOnly: made here and now, never an existing file or a link's target.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        throw TnErro(Falha(caminho, f.errorString()));
    }
}

} // namespace

TnHistorico TnHistorico::DoTrabalho(const QString& arquivoTrabalho) {
    const QFileInfo info(arquivoTrabalho);
    // Only the last extension is dropped: "loja.norte.ini" gives "loja.norte.historico.jsonl".
    return TnHistorico(info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                       QStringLiteral(".historico.jsonl"));
}

QList<TnRegistroExecucao> TnHistorico::Ler() const {
    QList<TnRegistroExecucao> registros;
    int ignoradas = 0;
    for (const QByteArray& linha : LinhasDe(LerBruto(FCaminho))) {
        QJsonParseError erro{};
        const QJsonDocument doc = QJsonDocument::fromJson(linha, &erro);
        // Text that does not parse gives a document that is no object, so broken lines and objects
        // that are not runs end in the same count, reported once for the whole file.
        const std::optional<TnRegistroExecucao> r =
            doc.isObject() ? TnRegistroExecucao::DoJson(doc.object()) : std::nullopt;
        if (r) {
            registros.append(*r);
        } else {
            ++ignoradas;
        }
    }
    if (ignoradas > 0) {
        qCWarning(LogHistorico).noquote()
            << ignoradas << "linha(s) de" << FCaminho << "não são execuções e foram ignoradas";
    }
    return registros;
}

void TnHistorico::Acrescentar(const TnRegistroExecucao& registro) const {
    const QFileInfo info(FCaminho);
    // Tested before exists(), which follows links: a link to a missing target would otherwise pass
    // for a file yet to be made.
    if (info.isSymLink()) {
        throw TnErro(Falha(FCaminho, QStringLiteral("é um link simbólico; nada foi gravado.")));
    }
    if (!info.exists()) {
        CriarPrivado(FCaminho);
    }
    // A new QFileInfo, since info may still remember the file as missing, and the cleanup compares
    // owners with the file as it is now.
    RemoverTemporariosInterrompidos(QFileInfo(FCaminho));
    // The raw lines are taken, not the records of Ler(), so lines that are not runs survive the
    // rewrite. They also count towards the limit.
    QList<QByteArray> linhas = LinhasDe(LerBruto(FCaminho));
    linhas.append(QJsonDocument(registro.ParaJson()).toJson(QJsonDocument::Compact));
    // With 1000 lines on file the new one makes 1001, and the range from the start to 1000 before
    // the end covers just the oldest.
    if (linhas.size() > MaximoExecucoes) {
        linhas.erase(linhas.begin(), linhas.end() - MaximoExecucoes);
    }
    QString erro;
    // join() puts breaks only between lines, so the last one gets its own here.
    if (!GravarArquivoAtomico(FCaminho, linhas.join('\n') + '\n', &erro)) {
        throw TnErro(erro);
    }
    qCDebug(LogHistorico).noquote() << "execução registrada em" << FCaminho;
}

} // namespace tn::tornivo

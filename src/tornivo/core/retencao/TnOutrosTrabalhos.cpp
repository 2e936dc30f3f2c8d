/*
 * Finds the settings files of other jobs and turns each into the places it delivers to and a
 * pattern for its archive names. Paths taken out of scheduler commands suit the agendados list,
 * which is merged with the files of the job's own folder and the recent ones; the merged list is
 * then loaded file by file. The functions do not call one another, so the caller carries the lists
 * from step to step.
 */
#include "tornivo/core/retencao/TnOutrosTrabalhos.h"

#include "shared/programa/TnErro.h"
#include "tornivo/core/retencao/TnLugaresRetencao.h"
#include "tornivo/core/trabalho/TnConfiguracao.h"
#include "tornivo/core/trabalho/TnRecentes.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace tn::tornivo {

namespace {

// Links are resolved so that two paths to one file compare equal. canonicalFilePath is empty for a
// file that does not exist, and the absolute path stands in then.
QString Real(const QString& arquivo) {
    const QString real = QFileInfo(arquivo).canonicalFilePath();
    return real.isEmpty() ? QFileInfo(arquivo).absoluteFilePath() : real;
}

} // namespace

QStringList ArquivosDeOutrosTrabalhos(const QString& arquivoTrabalho,
                                      const QStringList& agendados) {
    QStringList candidatos;
    if (!arquivoTrabalho.isEmpty()) {
        const QDir pasta = QFileInfo(arquivoTrabalho).absoluteDir();
        for (const QString& nome : pasta.entryList({QStringLiteral("*.tnv")}, QDir::Files)) {
            candidatos << pasta.filePath(nome);
        }
    }
    candidatos << ArquivosRecentes() << agendados;
    // Left empty for a job not saved yet; the real path of an existing file is not empty, so
    // nothing is then left out as the job itself.
    const QString proprio = arquivoTrabalho.isEmpty() ? QString() : Real(arquivoTrabalho);
    QStringList vistos;
    QStringList arquivos;
    for (const QString& c : candidatos) {
        if (!QFileInfo(c).isFile()) {
            continue;
        }
        const QString real = Real(c);
        if (real == proprio || vistos.contains(real)) {
            continue;
        }
        vistos << real;
        // The path is kept as first found, not resolved, so the folder's own entries win over
        // recent and scheduled ones.
        arquivos << c;
    }
    return arquivos;
}

QStringList ArquivosDasTarefas(const QList<TnTarefaAgendada>& tarefas) {
    // The command is a shell line: a quoted path, or one without blanks.
    static const QRegularExpression caminho(
        QStringLiteral("'([^']+\\.tnv)'|\"([^\"]+\\.tnv)\"|([^\\s'\"]+\\.tnv)"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList arquivos;
    for (const TnTarefaAgendada& t : tarefas) {
        QStringList textos = t.Argumentos;
        textos << t.Comando;
        for (const QString& texto : textos) {
            auto it = caminho.globalMatch(texto);
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                // Only one of the three groups takes part in a match, so joining them gives the
                // path without its quotes. With Pasta "/srv", the text "'a b.tnv'" becomes "/srv/a
                // b.tnv".
                const QString a = m.captured(1) + m.captured(2) + m.captured(3);
                arquivos << (QFileInfo(a).isRelative() && !t.Pasta.isEmpty()
                                 ? QDir(t.Pasta).filePath(a)
                                 : a);
            }
        }
    }
    return arquivos;
}

QList<TnOutroTrabalho> LerOutrosTrabalhos(const QStringList& arquivos, QStringList& erros) {
    QList<TnOutroTrabalho> outros;
    for (const QString& arquivo : arquivos) {
        // Set up anew for each file, so no setting carries over from the job read before.
        TnTrabalho t = TnTrabalho::Padrao();
        try {
            if (!CarregarConfiguracao(arquivo, t).TemJanela) {
                continue;
            }
        } catch (const TnErro& e) {
            erros << e.Mensagem();
            continue;
        }
        QStringList origem = LinhasDoTexto(t.MemoBackup);
        origem.removeIf([](const QString& l) { return l.isEmpty(); });
        QStringList lugares;
        for (const TnLugarRetencao& l : LugaresRetencao(t)) {
            lugares << l.Chave;
        }
        outros.append({QDir::toNativeSeparators(arquivo), lugares,
                       TnPadraoBackup(t.EditMascara, TnPadraoBackup::PrefixosDasLinhas(origem),
                                      {QStringLiteral(".zip"), QStringLiteral(".7z")})});
    }
    return outros;
}

} // namespace tn::tornivo

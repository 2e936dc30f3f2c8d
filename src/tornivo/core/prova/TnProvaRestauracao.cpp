/*
 * Proves a dump by restoring it and comparing counts. Provar reads the expected counts from the
 * backup report, makes a scratch folder, then restores, validates and recounts in that order,
 * since each step needs the result of the one before. The first step that fails fills the outcome
 * line and returns, and a cancel returns without a line. The scratch folder belongs to a
 * QTemporaryDir, whose destructor removes it on every way out.
 */
#include "tornivo/core/prova/TnProvaRestauracao.h"

#include "shared/firebird/TnFerramentaFirebird.h"
#include "shared/processo/ExecutarComando.h"
#include "shared/programa/TnErro.h"
#include "shared/tempo/TnRelogio.h"
#include "shared/texto/Texto.h"
#include "tornivo/core/prova/ContagemBanco.h"
#include "tornivo/core/prova/LogProva.h"
#include "tornivo/core/prova/RelatorioGbak.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <QTemporaryDir>
#include <QTime>

namespace tn::tornivo {

namespace {

const char* const kPrefixoPasta = ".tornivo-prova-";
const char* const kBanco = "prova.fdb";
const char* const kRelatorio = "prova.log";
// Of a tool's console, what an error line shows; the whole text is in the
// tool's report.
constexpr qsizetype kLinhasSaida = 20;

QString Sep() {
    return QStringLiteral("\r\n");
}

QString Falha(const TnDumpProva& d, const QString& motivo) {
    return QStringLiteral("Teste de restauração: ") + d.Base + Sep() + motivo;
}

// The end of the output is kept, as a tool's final messages come last: of 50 lines the first 30
// are dropped. Texts of up to 20 lines come back whole.
QString UltimasLinhas(const QString& texto) {
    QStringList linhas = texto.split(Sep());
    if (linhas.size() > kLinhasSaida) {
        linhas = linhas.mid(linhas.size() - kLinhasSaida);
    }
    return linhas.join(Sep());
}

struct TnSaida {
    int Codigo = 0;
    QString Texto;
};

// Runs a tool to its end and gathers its output, blank lines left out, joined with the same
// separator that UltimasLinhas splits on. The context's cancel signal goes along, so callers must
// ask Cancelado() before they judge the exit code.
TnSaida Rodar(const TnComando& comando, const TnContextoEtapa& contexto) {
    TnSaida s;
    qCDebug(LogProva).noquote() << "executando:" << comando.TextoExibicao();
    s.Codigo = ExecutarComando(
        comando,
        [&s](const QString& linha, bool&) {
            if (!linha.isEmpty()) {
                AdicionarTexto(s.Texto, linha, Sep());
            }
        },
        contexto.Cancelamento().Sinal());
    return s;
}

// Scratch folders of proofs that a killed run could not remove: only
// folders of this owner with the proof's name, and only the proof's own
// files in them; anything else found there stays.
void RemoverSobras(const QString& destino, const QString& atual, uint dono) {
    const QDir pasta(destino);
    // Hidden is needed because the folder names start with a dot. Symbolic links are left out, so
    // nothing is deleted through one.
    const QStringList sobras =
        pasta.entryList({QString::fromLatin1(kPrefixoPasta) + QLatin1Char('*')},
                        QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& nome : sobras) {
        const QString caminho = pasta.filePath(nome);
        // The running proof's own folder matches the pattern too and must be skipped. Canonical
        // paths are compared, so a different spelling of the same folder still counts as equal.
        if (QFileInfo(caminho).canonicalFilePath() == QFileInfo(atual).canonicalFilePath() ||
            QFileInfo(caminho).ownerId() != dono) {
            continue;
        }
        QDir sobra(caminho);
        sobra.remove(QString::fromLatin1(kBanco));
        sobra.remove(QString::fromLatin1(kRelatorio));
        // rmdir removes a folder only when it is empty, which is what keeps one with unknown files
        // in it.
        if (pasta.rmdir(nome)) {
            qCDebug(LogProva).noquote() << "removida a pasta de um teste interrompido:" << caminho;
        } else {
            qCWarning(LogProva).noquote()
                << "a pasta de um teste interrompido" << caminho << "não está vazia e fica";
        }
    }
}

// Compares in two passes, as neither map need hold all the names of the other: the first finds
// tables that are missing or differ after the restore, the second those the report never named. A
// table with 0 records on one side and absent on the other is a difference too. An empty text
// means that both maps are equal.
QString Diferencas(const TnContagemTabelas& backup, const TnContagemTabelas& restaurada) {
    QStringList linhas;
    for (auto it = backup.cbegin(); it != backup.cend(); ++it) {
        if (!restaurada.contains(it.key())) {
            linhas << QStringLiteral("%1: %2 registros no backup, tabela ausente na restauração")
                          .arg(it.key())
                          .arg(it.value());
        } else if (restaurada.value(it.key()) != it.value()) {
            linhas << QStringLiteral("%1: %2 registros no backup, %3 na restauração")
                          .arg(it.key())
                          .arg(it.value())
                          .arg(restaurada.value(it.key()));
        }
    }
    for (auto it = restaurada.cbegin(); it != restaurada.cend(); ++it) {
        if (!backup.contains(it.key())) {
            linhas << QStringLiteral("%1: ausente no relatório do backup, %2 registros na "
                                     "restauração")
                          .arg(it.key())
                          .arg(it.value());
        }
    }
    return linhas.join(Sep());
}

} // namespace

QString TnProvaRestauracao::LinhaConferida(qint64 tabelas, qint64 registros, qint64 ms) {
    // The locale is fixed, so the digit grouping doesn't change with the system's settings.
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    return QStringLiteral("Backup testado: %1 tabelas, %2 registros, restauração conferida em %3")
        .arg(br.toString(tabelas), br.toString(registros),
             QTime(0, 0).addMSecs(static_cast<int>(ms)).toString(QStringLiteral("HH:mm:ss")));
}

TnProvaDump TnProvaRestauracao::Provar(const TnDumpProva& d, TnContextoEtapa& contexto) const {
    TnProvaDump r;
    if (!QFileInfo::exists(d.Dump) || contexto.Cancelado()) {
        // The dump's own failure is already told; there is nothing to prove.
        return r;
    }
    const qint64 inicio = TnRelogio::Ms();
    contexto.Host().Status(QStringLiteral("Testando restauração: ") + d.Base);
    // Stays true for every failure below, so Testado without Conferido means a proof that failed.
    // A cancel sets it back to false.
    r.Testado = true;

    QFile relatorio(d.Relatorio);
    if (!relatorio.open(QIODevice::ReadOnly)) {
        r.Linha = Falha(d, QStringLiteral("o relatório do backup (") + d.Relatorio +
                               QStringLiteral(") não pôde ser lido: ") + relatorio.errorString());
        return r;
    }
    // Read before the restore, so an unreadable report ends the proof before the long work begins.
    const TnContagemTabelas backup = ContagensDoRelatorio(QString::fromUtf8(relatorio.readAll()));
    relatorio.close();
    // From here the totals replace the -1 that stands for unknown, and they stay in the result
    // even when a later step fails.
    r.Tabelas = backup.size();
    r.Registros = 0;
    for (const qint64 n : backup) {
        r.Registros += n;
    }

    // QTemporaryDir replaces the XXXXXX with random characters, so proofs don't share a folder.
    // The prefix is appended directly to FDirDestino, which must therefore end with a separator
    // for the folder to lie inside it.
    QTemporaryDir pasta(contexto.FDirDestino + QString::fromLatin1(kPrefixoPasta) +
                        QStringLiteral("XXXXXX"));
    if (!pasta.isValid()) {
        r.Linha = Falha(d, QStringLiteral("não foi possível criar a pasta temporária em ") +
                               contexto.FDirDestino + QStringLiteral(": ") + pasta.errorString());
        return r;
    }
    // Runs once the new folder exists: its path tells which one to spare, and its owner is the one
    // leftovers must have to be removed.
    RemoverSobras(contexto.FDirDestino, pasta.path(), QFileInfo(pasta.path()).ownerId());
    const QString banco = pasta.filePath(QString::fromLatin1(kBanco));

    const TnSaida restore =
        Rodar(FComandoRestauracao(d.Dump, banco, pasta.filePath(QString::fromLatin1(kRelatorio))),
              contexto);
    // Asked before the exit code, as a tool stopped by the cancel may also end with an error code,
    // which would be reported as a bad backup.
    if (contexto.Cancelado()) {
        r.Testado = false;
        return r;
    }
    if (restore.Codigo != 0) {
        r.Linha = Falha(d, QStringLiteral("o backup não pôde ser restaurado (gbak Error cod: ") +
                               QString::number(restore.Codigo) + QStringLiteral(")") + Sep() +
                               UltimasLinhas(restore.Texto));
        return r;
    }
    // gfix checks the restored file with -full, which covers record structures as well as pages,
    // and -n, which reports problems without repairing them, so damage is not mended before the
    // count.
    const TnSaida validacao = Rodar(
        TnFerramentaFirebird(QStringLiteral("gfix"))
            .comando({QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-n"), banco},
                     QStringLiteral("SYSDBA")),
        contexto);
    if (contexto.Cancelado()) {
        r.Testado = false;
        return r;
    }
    // The exit code alone doesn't decide: a run that ends with 0 but prints "error" in any case
    // also fails the proof.
    if (validacao.Codigo != 0 ||
        validacao.Texto.contains(QLatin1String("error"), Qt::CaseInsensitive)) {
        r.Linha = Falha(d, QStringLiteral("a base restaurada não passou na validação (gfix -v "
                                          "-full -n, código ") +
                               QString::number(validacao.Codigo) + QStringLiteral(")") + Sep() +
                               UltimasLinhas(validacao.Texto));
        return r;
    }
    // Counting comes last because it needs a restored and valid file. A TnErro from it becomes the
    // failure line of this proof instead of leaving Provar; other exceptions pass through.
    try {
        const QString diferencas = Diferencas(backup, ContarTabelas(banco));
        if (!diferencas.isEmpty()) {
            r.Linha =
                Falha(d, QStringLiteral("tabelas com registros diferentes:") + Sep() + diferencas);
            return r;
        }
    } catch (const TnErro& e) {
        r.Linha = Falha(d, e.Mensagem());
        return r;
    }
    // Reached only when the restore and the validation succeeded and no table differed.
    r.Conferido = true;
    r.Linha = LinhaConferida(r.Tabelas, r.Registros, TnRelogio::Ms() - inicio);
    contexto.Host().Status(r.Linha);
    qCDebug(LogProva).noquote() << d.Base << r.Linha;
    return r;
}

} // namespace tn::tornivo

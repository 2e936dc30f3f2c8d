/*
 * Decides whether the archives of a plan read back, one set at a time. Conferir handles a single
 * archive, by LerZip or by running 7-Zip according to its extension, and answers with a text that
 * is empty on success. ConferirPacote applies it to the first destination and only reports;
 * ConferirCopias applies it to the other lines and also deletes what fails.
 */
#include "tornivo/core/conferencia/TnConferenciaArquivos.h"

#include "shared/processo/ExecutarComando.h"
#include "shared/texto/Texto.h"
#include "tornivo/core/conferencia/LeitorZip.h"
#include "tornivo/core/conferencia/LogConferencia.h"

#include <QFile>
#include <QFileInfo>

namespace tn::tornivo {

namespace {

bool Eh7Zip(const QString& nome) {
    return nome.endsWith(QStringLiteral(".7z"), Qt::CaseInsensitive);
}

// The name a set is read by: its archive name (the group's first name; its
// further names are the segments).
QString NomeDoConjunto(const TBackupFile& g) {
    // A group without names gives an empty string, which both callers skip.
    return g.FileBackup.isEmpty() ? QString() : g.FileBackup.first();
}

} // namespace

QString TnConferenciaArquivos::Conferir(const QString& arquivo, const QString& senha,
                                        const std::atomic<bool>* cancelar) const {
    if (!Eh7Zip(arquivo)) {
        // The index is asked for by file name without the directory, so a copy in another
        // destination is checked against the same pieces as the first archive. The local pointer
        // keeps the index alive while LerZip uses it.
        const auto indice = FIndice ? FIndice(QFileInfo(arquivo).fileName()) : nullptr;
        const TnLeituraZip r = LerZip(arquivo, senha, cancelar, indice.get());
        qCDebug(LogConferencia).noquote()
            << arquivo << r.Entradas << "entradas," << r.Segmentos.size() << "segmentos,"
            << (indice ? "com" : "sem") << "índice das partes"
            << (r.Erro.isEmpty() ? QStringLiteral("conferido") : r.Erro);
        return r.Erro;
    }
    // A .7z that cannot be tested counts as failed, not as good.
    if (FPrograma7Zip.isEmpty()) {
        return QStringLiteral("7-Zip não encontrado para testar o arquivo");
    }
    TnComando comando;
    comando.programa = FPrograma7Zip;
    comando.argumentos = {QStringLiteral("t"), arquivo};
    if (!senha.isEmpty()) {
        // 7-Zip asks for the password of an encrypted archive and reads it
        // from its standard input ("-p" alone would mean an empty one).
        comando.entrada = (senha + QLatin1Char('\n')).toUtf8();
        comando.segredos = {senha};
    }
    QString saida;
    const int codigo = ExecutarComando(
        comando,
        [&saida](const QString& linha, bool&) {
            if (linha.contains(QLatin1String("ERROR"), Qt::CaseInsensitive) ||
                linha.contains(QLatin1String("Error"))) {
                AdicionarTexto(saida, linha.trimmed(), QStringLiteral(" "));
            }
        },
        cancelar);
    qCDebug(LogConferencia).noquote() << "7zz t" << arquivo << "terminou com" << codigo;
    // The exit code alone decides. The lines gathered from the output only explain a failure, so
    // an "error" line beside code 0 does not fail the archive.
    if (codigo == 0) {
        return {};
    }
    return QStringLiteral("7zz t terminou com o código ") + QString::number(codigo) +
           (saida.isEmpty() ? QString() : QStringLiteral(": ") + saida);
}

QStringList TnConferenciaArquivos::ConferirPacote(const TnPlanoBackup& plano,
                                                  TnContextoEtapa& contexto) const {
    QStringList ruins;
    for (const TBackupFile& g : plano) {
        const QString nome = NomeDoConjunto(g);
        // Joined without a separator, so FDirDestino has to end with one; the same holds for the
        // lines in ConferirCopias.
        const QString caminho = contexto.FDirDestino + nome;
        // An archive that is not there gets no line here. After a cancel the loop runs on but
        // skips every remaining set.
        if (nome.isEmpty() || !QFileInfo(caminho).isFile() || contexto.Cancelado()) {
            continue;
        }
        contexto.Host().Status(QStringLiteral("Conferindo: ") + caminho);
        const QString erro = Conferir(caminho, contexto.FPassword, contexto.Cancelamento().Sinal());
        // A cancelled read also comes back as an error text. Without the second test an archive
        // merely left half read would be listed as bad.
        if (!erro.isEmpty() && !contexto.Cancelado()) {
            contexto.Erros().Adicionar(QStringLiteral("Conferência: ") + caminho +
                                       QStringLiteral(": ") + erro);
            ruins << nome;
        }
    }
    return ruins;
}

QList<TnConferenciaArquivos::TnCopiaRuim>
TnConferenciaArquivos::ConferirCopias(const TnPlanoBackup& plano, const QStringList& linhas,
                                      const std::function<bool(int, const QString&)>& copiado,
                                      TnContextoEtapa& contexto) const {
    QList<TnCopiaRuim> ruins;
    for (int i = 1; i < linhas.size(); ++i) {
        for (const TBackupFile& g : plano) {
            const QString nome = NomeDoConjunto(g);
            bool todos = !nome.isEmpty();
            for (const QString& n : g.FileBackup) {
                // One file of the set not copied by this run leaves the whole set out: with
                // name.zip copied but name.z01 not, nothing is read and nothing is deleted.
                todos = todos && copiado(i, n);
            }
            if (!todos) {
                continue;
            }
            const QString alvo = linhas.at(i) + nome;
            contexto.Host().Status(QStringLiteral("Conferindo: ") + alvo);
            // A copy checked after a cancel is still checked: it stays only
            // when it reads back.
            const QString erro = Conferir(alvo, contexto.FPassword);
            if (erro.isEmpty()) {
                continue;
            }
            // Only this run's copies of this set, which it made itself.
            for (const QString& n : g.FileBackup) {
                // Conferir answers for the set as a whole and does not tell which segment is bad,
                // so all its files go.
                QFile::remove(linhas.at(i) + n);
            }
            contexto.Erros().Adicionar(QStringLiteral("Não Copiado: [") + QString::number(i) +
                                       QLatin1Char(']') + alvo +
                                       QStringLiteral(" (a cópia lida de volta difere do "
                                                      "original e foi removida: ") +
                                       erro + QLatin1Char(')'));
            // Carries every name of the set, as the caller's record of copies is by file and not
            // by set.
            ruins.append({i, g.FileBackup});
        }
    }
    return ruins;
}

} // namespace tn::tornivo

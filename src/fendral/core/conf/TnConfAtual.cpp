/*
 * Reads the tuned keys of firebird.conf for display and writes new values back after making a
 * dated copy. Everything goes through TnArquivoConf, but failures end differently: LerConfAtual()
 * puts the message in erro, ServidorClassic() logs it and returns nothing, and
 * SalvarConfiguracoes() lets the exception reach its caller.
 */
#include "fendral/core/conf/TnConfAtual.h"

#include "fendral/core/conf/LogConf.h"
#include "shared/arquivo/ArquivoAtomico.h"
#include "shared/arquivo/Arquivos.h"
#include "shared/programa/ErroSistema.h"
#include "shared/programa/TnErro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace tn::fendral {

namespace {

QString Padrao(qint64 n) {
    return QString::number(n);
}

} // namespace

TnConfAtual LerConfAtual(const QString& caminho, bool classic) {
    TnConfAtual c;
    c.existe = !caminho.isEmpty() && QFileInfo(caminho).isFile();
    if (!c.existe) {
        return c;
    }
    TnArquivoConf arq;
    try {
        arq = TnArquivoConf::Ler(caminho);
    } catch (const TnErro& e) {
        // After a failed read arq is still empty, so the lookups below yield the defaults with
        // index -1. A filled erro also keeps linhas empty, so those defaults are not listed as the
        // file's own values.
        c.erro = e.Mensagem();
    }
    c.DefaultDbCachePages = arq.LerValorConf(QStringLiteral("DefaultDbCachePages"),
                                             classic ? QStringLiteral("75") : Padrao(2048));
    c.SortMemBlockSize = arq.LerValorConf(ChaveTempBlockSize(), Padrao(1048576));
    c.SortMemUpperLimit = arq.LerValorConf(ChaveTempCacheLimit(), Padrao(67108864));
    c.LockMemSize = arq.LerValorConf(QStringLiteral("LockMemSize"), Padrao(1048576));
    c.RemoteServicePort =
        arq.LerValorConf(QStringLiteral("RemoteServicePort"), QStringLiteral("3050"));
    if (c.erro.isEmpty()) {
        c.linhas = {c.DefaultDbCachePages.texto, c.SortMemBlockSize.texto,
                    c.SortMemUpperLimit.texto, c.LockMemSize.texto};
    }
    return c;
}

QString ArquivoConfDaRaiz(const QString& raiz) {
    const QString nome = QStringLiteral("firebird.conf");
    // The names are compared without regard to case because a case-sensitive file system would not
    // find "Firebird.conf" under the lower-case name. The path returned after the loop may not
    // exist.
    for (const QString& f : QDir(raiz).entryList(QDir::Files | QDir::Hidden)) {
        if (f.compare(nome, Qt::CaseInsensitive) == 0) {
            return raiz + f;
        }
    }
    return raiz + nome;
}

std::optional<bool> ServidorClassic(const QString& caminho) {
    if (!QFileInfo(caminho).isFile()) {
        return std::nullopt;
    }
    try {
        const auto modo = TnArquivoConf::Ler(caminho).TextoValor(QStringLiteral("ServerMode"));
        // A missing ServerMode is an answer, not a failure: the result is false, and nothing is
        // returned only when the file is absent or unreadable.
        if (!modo) {
            return false;
        }
        return modo->compare(QLatin1String("Classic"), Qt::CaseInsensitive) == 0 ||
               modo->compare(QLatin1String("MultiProcess"), Qt::CaseInsensitive) == 0;
    } catch (const TnErro& e) {
        qCWarning(LogConf).noquote() << "ServerMode desconhecido:" << e.Mensagem();
        return std::nullopt;
    }
}

QString NomeCopiaDatada(const QString& caminho, const QDateTime& quando) {
    const QFileInfo info(caminho);
    const QString nome = info.fileName();
    // Only the last dot counts: "firebird.conf.old" gets its mark before ".old", and a name
    // without a dot gets it at the end.
    const qsizetype ponto = nome.lastIndexOf(QLatin1Char('.'));
    const QString base = ponto >= 0 ? nome.left(ponto) : nome;
    const QString extensao = ponto >= 0 ? nome.mid(ponto) : QString();
    const QString marca = quando.toString(QStringLiteral("yyMMddhhmmsszzz"));
    const QString pasta = caminho.left(caminho.size() - nome.size());
    return pasta + base + QLatin1String("bk") + marca + extensao;
}

QString SalvarConfiguracoes(const QString& caminho, const TnValoresConf& v,
                            const QDateTime& quando) {
    // The copy lies beside the real file: with Debian's link from the
    // Firebird root into /etc, that is where the administrator looks.
    const QFileInfo info(caminho);
    // canonicalFilePath() is empty for a link whose target does not exist; the copy's name is then
    // built from the link's own path.
    const QString real = info.isSymLink() ? info.canonicalFilePath() : caminho;
    const QString copia = NomeCopiaDatada(real.isEmpty() ? caminho : real, quando);
    // Cleared so that a code left by an earlier call is not reported as the reason for this
    // failure; if the copy sets none, EIO stands in.
    errno = 0;
    if (!CopiarArquivo(caminho, copia, true)) {
        const int codigo = errno != 0 ? errno : EIO;
        throw TnErro(TextoErroWindows(codigo) + QStringLiteral("\r\nDe: ") + caminho +
                     QStringLiteral("\r\nPara: ") + copia);
    }
    TnArquivoConf arq = TnArquivoConf::Ler(caminho);
    const auto gravar = [&arq](const QString& chave, qint64 valor) {
        // Only the index of the lookup is used, so the empty default does no harm. Each lookup
        // runs on arq as the previous call left it, so lines already appended are taken into
        // account.
        arq.GravarValorConf(chave, arq.LerValorConf(chave, QString()).indice, valor);
    };
    gravar(QStringLiteral("DefaultDbCachePages"), v.DefaultDbCachePages);
    gravar(ChaveTempBlockSize(), v.SortMemBlockSize);
    gravar(ChaveTempCacheLimit(), v.SortMemUpperLimit);
    gravar(QStringLiteral("LockMemSize"), v.LockMemSize);
    QString erro;
    // The four changes exist only in memory until this single write, so the file never holds just
    // some of them.
    if (!GravarArquivoAtomico(caminho, arq.Bytes(), &erro)) {
        throw TnErro(erro);
    }
    return copia;
}

} // namespace tn::fendral

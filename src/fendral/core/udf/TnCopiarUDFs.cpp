/*
 * Finds the Firebird root, lists the libraries in the program's folder and in the server's, drops
 * those already present and copies the rest. Executar() runs these steps in order, because the
 * folder paths depend on the root it stores and the filter compares the two lists. A failed copy
 * is shown to the user and the loop continues. After at least one success, the server's UdfAccess
 * setting is examined and a single notice is shown if it would keep the copied libraries from
 * loading.
 */
#include "fendral/core/udf/TnCopiarUDFs.h"

#include "fendral/core/conf/TnArquivoConf.h"
#include "fendral/core/conf/TnConfAtual.h"
#include "fendral/core/udf/LogUdf.h"
#include "shared/arquivo/Arquivos.h"
#include "shared/firebird/InstalacaoFirebird.h"
#include "shared/platform/InfoMaquina.h"
#include "shared/programa/ErroSistema.h"
#include "shared/programa/Mensagem.h"
#include "shared/programa/Programa.h"
#include "shared/programa/TnErro.h"
#include "shared/texto/Texto.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>

namespace tn::fendral {

namespace {

// A child of pasta named nome in any case of letters, else pasta + nome.
QString FilhoSemCaixa(const QString& pasta, const QString& nome, QDir::Filters filtro) {
    // File names on Linux are case-sensitive, so the folder is searched and the spelling found on
    // disk is returned. Without a match the path is built from nome as given and may not exist.
    const QStringList filhos = QDir(pasta).entryList(filtro | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& f : filhos) {
        if (f.compare(nome, Qt::CaseInsensitive) == 0) {
            return pasta + f;
        }
    }
    return pasta + nome;
}

QStringList NomesNaPasta(const QString& pasta) {
    QStringList caminhos;
    ListarArquivos(pasta, QString(), QString(), false, caminhos);
    QStringList nomes;
    for (const QString& caminho : caminhos) {
        nomes.append(NomeDoArquivo(caminho));
    }
    return nomes;
}

// Firebird 4 moved to engine 13 and stopped loading UDFs by default.
bool Firebird4OuMais(const QString& dirFirebird) {
    // "libEngine13.so" captures 13 and counts as Firebird 4 or later; "engine12.dll" does not. A
    // missing plugins folder lists nothing and so gives false.
    static const QRegularExpression motor(QStringLiteral("^(lib)?engine(\\d+)\\.(so|dll)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QStringList plugins = QDir(dirFirebird + QLatin1String("plugins")).entryList(QDir::Files);
    for (const QString& p : plugins) {
        const auto m = motor.match(p);
        if (m.hasMatch() && m.captured(2).toInt() >= 13) {
            return true;
        }
    }
    return false;
}

QString SemBarraFinal(QString p) {
    // Stopping at one character keeps the root folder "/" from becoming an empty path.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) {
        p.chop(1);
    }
    return p;
}

} // namespace

TnCopiarUDFs::TnCopiarUDFs(std::function<QString()> diretorioFirebird)
    : FLocalizar(std::move(diretorioFirebird)) {}

QString TnCopiarUDFs::Plataforma(bool maquina64, const QString& dirFirebird) {
    // "/usr/lib/i386-linux-gnu/firebird/" matches and gives linux32 even on a 64-bit machine;
    // "/opt/firebird/" does not match. The pattern wants a slash on both sides of the folder name.
    static const QRegularExpression multiarch32(
        QStringLiteral("/(i[3-6]86|arm)-linux-gnu(eabi|eabihf)?/"));
    if (maquina64 && !multiarch32.match(dirFirebird).hasMatch()) {
        return QStringLiteral("linux64");
    }
    return QStringLiteral("linux32");
}

QString TnCopiarUDFs::Plataforma() const {
    return Plataforma(Maquina64Bits(), FDirFirebird);
}

QString TnCopiarUDFs::PastaOrigemUDF() const {
    return PastaPrograma() + QLatin1String("udf_") + Plataforma() + QLatin1Char('/');
}

QString TnCopiarUDFs::PastaDestinoUDF() const {
    // FDirFirebird is set only by Executar(); before that it is empty and the root would come out
    // as "/".
    QString raiz = FDirFirebird;
    if (!raiz.endsWith(QLatin1Char('/'))) {
        raiz += QLatin1Char('/');
    }
    return FilhoSemCaixa(raiz, QStringLiteral("UDF"), QDir::Dirs) + QLatin1Char('/');
}

void TnCopiarUDFs::ListarOrigem() {
    FArquivos = NomesNaPasta(PastaOrigemUDF());
}

void TnCopiarUDFs::ListarDestino() {
    FArquivosDestino = NomesNaPasta(PastaDestinoUDF());
}

void TnCopiarUDFs::FiltrarJaInstalados() {
    // Walks backwards so that removeAt() does not shift entries still to be visited.
    for (qsizetype i = FArquivos.size() - 1; i >= 0; --i) {
        if (FArquivosDestino.contains(FArquivos[i], Qt::CaseInsensitive)) {
            FArquivos.removeAt(i);
        }
    }
    // FreeAdHocUDF already declares what trelmix would, whatever the
    // platform's library extension (.dll, .so).
    auto radical = [](const QString& nome) { return nome.section(QLatin1Char('.'), 0, 0); };
    // Names are compared up to their first dot, so "FreeAdHocUDF.so" and "freeadhocudf.dll" both
    // count as FreeAdHocUDF.
    const auto temRadical = [&](const QStringList& nomes, const QString& r) {
        return std::find_if(nomes.begin(), nomes.end(), [&](const QString& n) {
                   return radical(n).compare(r, Qt::CaseInsensitive) == 0;
               }) != nomes.end();
    };
    // Only the server's list is asked: a FreeAdHocUDF still waiting to be copied does not remove
    // trelmix.
    if (temRadical(FArquivosDestino, QStringLiteral("FreeAdHocUDF"))) {
        FArquivos.removeIf([&](const QString& n) {
            return radical(n).compare(QStringLiteral("trelmix"), Qt::CaseInsensitive) == 0;
        });
    }
}

void TnCopiarUDFs::Copiar() {
    FiltrarJaInstalados();
    const QString origem = PastaOrigemUDF();
    const QString destino = PastaDestinoUDF();
    bool copiou = false;
    for (const QString& nome : FArquivos) {
        // Cleared for each file, so that an error left by an earlier call is not reported as this
        // one's.
        errno = 0;
        if (CopiarArquivo(origem + nome, destino + nome, false)) {
            copiou = true;
            continue;
        }
        // A copy can fail without setting errno; EIO then stands in, as code 0 would describe a
        // success.
        const int codigo = errno != 0 ? errno : EIO;
        ExibirMensagem(QStringLiteral("TnCopiarUDFs: ") + TextoErroWindows(codigo) +
                       QStringLiteral("\r\nDe: ") + origem + nome + QStringLiteral("\r\nPara: ") +
                       destino + nome);
    }
    if (copiou) {
        const QString aviso = AvisoUdfAccess(FDirFirebird, destino);
        if (!aviso.isEmpty()) {
            ExibirMensagem(aviso);
        }
    }
}

void TnCopiarUDFs::Executar() {
    // Calling an empty std::function would throw, so one is treated like an installation that was
    // not found.
    FDirFirebird = FLocalizar ? FLocalizar() : QString();
    if (FDirFirebird.isEmpty()) {
        return;
    }
    ListarOrigem();
    ListarDestino();
    Copiar();
}

QString TnCopiarUDFs::AvisoUdfAccess(const QString& dirFirebird, const QString& pastaDestino) {
    QString raiz = dirFirebird;
    if (!raiz.endsWith(QLatin1Char('/'))) {
        raiz += QLatin1Char('/');
    }
    const QString conf = ArquivoConfDaRaiz(raiz);
    // Stays without a value both when the key is absent and when the file could not be read, so
    // the two cases share the test of the version's default below.
    std::optional<QString> valor;
    try {
        valor = TnArquivoConf::Ler(conf).TextoValor(QStringLiteral("UdfAccess"));
    } catch (const TnErro& e) {
        // No readable file: the server runs on its defaults.
        qCWarning(LogUdf).noquote() << "UdfAccess não foi lido de" << conf << '-' << e.Mensagem();
    }
    const QString depois =
        QStringLiteral("\r\nPara usá-las, coloque no arquivo a linha "
                       "\"UdfAccess = Restrict UDF\" e reinicie o servidor Firebird.");
    const QString inicio = QStringLiteral("As UDFs foram copiadas para ") + pastaDestino +
                           QStringLiteral(", mas o servidor Firebird não vai carregá-las: em ") +
                           conf;
    if (!valor) {
        if (!Firebird4OuMais(raiz)) {
            return QString(); // Firebird 3 and older default to Restrict UDF
        }
        return inicio +
               QStringLiteral(" não há a chave UdfAccess, e a partir do Firebird 4 "
                              "o padrão dela é None.") +
               depois;
    }
    const QString v = valor->trimmed();
    if (v.startsWith(QLatin1String("Full"), Qt::CaseInsensitive)) {
        return QString();
    }
    if (v.startsWith(QLatin1String("Restrict"), Qt::CaseInsensitive)) {
        const QString alvo = SemBarraFinal(QFileInfo(pastaDestino).absoluteFilePath());
        // mid(8) skips the word "Restrict". With root "/opt/firebird/", the value "Restrict
        // UDF;/srv/udf" yields "/opt/firebird/UDF" and "/srv/udf"; a bare "Restrict" yields no
        // folder and ends in the notice.
        const QStringList pastas = v.mid(8).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString p : pastas) {
            p = p.trimmed();
            const QString absoluta = QDir::isAbsolutePath(p) ? p : raiz + p;
            const QString canonica = QFileInfo(absoluta).canonicalFilePath();
            // The cleaned paths settle differences such as "a/../UDF", the canonical ones follow
            // symbolic links. canonicalFilePath() is empty for a path that does not exist, so
            // without the isEmpty() test two missing folders would count as the same.
            if (SemBarraFinal(QDir::cleanPath(absoluta)) == SemBarraFinal(QDir::cleanPath(alvo)) ||
                (!canonica.isEmpty() && canonica == QFileInfo(alvo).canonicalFilePath())) {
                return QString();
            }
        }
        return inicio + QStringLiteral(" a chave UdfAccess (\"") + v +
               QStringLiteral("\") não inclui essa pasta.") + depois;
    }
    // Reached by any value that starts with neither Full nor Restrict, None among them.
    return inicio + QStringLiteral(" a chave UdfAccess está como \"") + v + QStringLiteral("\".") +
           depois;
}

} // namespace tn::fendral

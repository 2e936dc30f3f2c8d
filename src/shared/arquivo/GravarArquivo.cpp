#include "shared/arquivo/GravarArquivo.h"

#include "shared/arquivo/ArquivoAtomico.h"
#include "shared/arquivo/Arquivos.h"
#include "shared/programa/Programa.h"
#include "shared/programa/TnErro.h"
#include "shared/tempo/TnRelogio.h"
#include "shared/texto/CodePage.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace tn {

namespace {

// A name that no file has yet: each try is at least 1 ms later than the one
// before, so two calls in the same millisecond still get different names,
// even on a clock that a test has stopped.
QString NomeLivre() {
    QString nome;
    qint64 tentativa = 0;
    do {
        const QDateTime quando = TnRelogio::Agora().addMSecs(tentativa++);
        nome = PastaTemp() + QStringLiteral("GravarArquivo") +
               quando.toString(QStringLiteral("yyMMddHHmmsszzz")) + QStringLiteral(".txt");
        QThread::msleep(1);
    } while (QFileInfo::exists(nome));
    return nome;
}

} // namespace

void GravarArquivo(const QString& texto, const QString& nome, bool sobrescrever) {
    const QString arquivo = nome.isEmpty() ? NomeLivre() : nome;
    const QFileInfo info(arquivo);
    const QString pasta = info.path();
    if (arquivo.contains(QLatin1Char('/')) && !QDir().mkpath(pasta)) {
        throw TnErro(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(pasta));
    }
    if (info.exists() && (!sobrescrever || ArquivoSomenteLeitura(arquivo))) {
        return;
    }
    QString erro;
    if (!GravarArquivoAtomico(arquivo, ParaAnsi(texto), &erro)) {
        throw TnErro(erro);
    }
}

} // namespace tn

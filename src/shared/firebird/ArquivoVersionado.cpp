/*
 * Swaps a tool or message file for the copy whose name carries a wanted version.
 * LocalizarArqVerAproximada picks the copy and RenomearArqVerAproximada puts it in place; both
 * build names through InserirAntesDaExtensao, so a kept file has the form a later search looks
 * for. The swap tries a plain copy first, and only when that fails does it move the target aside
 * and copy again.
 */
#include "shared/firebird/ArquivoVersionado.h"

#include "shared/arquivo/Arquivos.h"
#include "shared/firebird/VersaoArquivo.h"
#include "shared/programa/ErroSistema.h"
#include "shared/programa/Mensagem.h"
#include "shared/programa/Programa.h"
#include "shared/programa/TnErro.h"
#include "shared/texto/Texto.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace tn {

namespace {

// lstat looks at the name itself, so a link whose target is gone still counts as existing.
bool Existe(const QString& caminho) {
    struct stat st {};
    return ::lstat(QFile::encodeName(caminho).constData(), &st) == 0;
}

QString NaPastaDoPrograma(const QString& caminho) {
    return caminho.contains(QLatin1Char('/')) ? caminho : PastaPrograma() + caminho;
}

} // namespace

QString ExtensaoVersionada(const QString& caminho) {
    const qsizetype barra = caminho.lastIndexOf(QLatin1Char('/'));
    const QString nome = caminho.mid(barra + 1);
    static const QRegularExpression kBiblioteca(QStringLiteral("\\.so(\\.\\d+)*$"));
    const QRegularExpressionMatch m = kBiblioteca.match(nome);
    // The match must leave a base name before it: in libfbclient.so.2 it starts at 11 and gives
    // .so.2.
    if (m.hasMatch() && m.capturedStart() > 0) {
        return m.captured();
    }
    const qsizetype ponto = nome.lastIndexOf(QLatin1Char('.'));
    return ponto > 0 ? nome.mid(ponto) : QString();
}

QString InserirAntesDaExtensao(const QString& caminho, const QString& sufixo) {
    const QString ext = ExtensaoVersionada(caminho);
    // firebird.msg with _2.5 becomes firebird_2.5.msg; gbak has no extension, so the suffix lands
    // at its end.
    return caminho.left(caminho.size() - ext.size()) + sufixo + ext;
}

QString LocalizarArqVerAproximada(const QString& versao, const QString& caminho,
                                  TnVariante variante) {
    if (versao.isEmpty() || caminho.isEmpty()) {
        return {};
    }
    const QString base = variante == TnVariante::Recuperacao ? NaPastaDoPrograma(caminho) : caminho;
    const TnStringArray partes = DividirTexto(versao, QStringLiteral("."));
    // For gbak and 2.5.9.27139 the names tried are gbak_2.5.9.27139, gbak_2.5.9, gbak_2.5 and
    // gbak_2, so the closest version wins. Parts past the fourth are ignored.
    for (qsizetype k = std::min<qsizetype>(4, partes.size()); k >= 1; --k) {
        const QString candidato = InserirAntesDaExtensao(
            base, QLatin1Char('_') + partes.mid(0, k).join(QLatin1Char('.')));
        if (QFileInfo(candidato).isFile()) {
            return candidato;
        }
    }
    return {};
}

void RenomearArqVerAproximada(const QString& alvoDado, const QString& origem, TnVariante variante) {
    if (alvoDado.isEmpty() || origem.isEmpty()) {
        return;
    }
    const bool recuperacao = variante == TnVariante::Recuperacao;
    const QString alvo = recuperacao ? NaPastaDoPrograma(alvoDado) : alvoDado;
    if (!QFileInfo(origem).isFile()) {
        throw TnErro(QStringLiteral("RenomearArqVerAproximada: Arquivo não existe: ") + origem);
    }
    const bool mensagem =
        ExtensaoVersionada(alvo).compare(QLatin1String(".msg"), Qt::CaseInsensitive) == 0;
    // Read while alvo still has its old content, because the copy below overwrites it and the kept
    // name needs this version. Only the Backup variant reads a .msg file by its header byte.
    const QString versaoAntiga =
        (!recuperacao && mensagem) ? VersaoFirebirdMsg(alvo) : VersaoArquivo(alvo);
    const QString guardaInicial = InserirAntesDaExtensao(alvo, QLatin1Char('_') + versaoAntiga);
    QString guarda = guardaInicial;

    // The old file is kept first; with no old file there is nothing to keep.
    if (Existe(alvo)) {
        CopiarArquivo(alvo, guarda, false);
    }
    if (CopiarArquivo(origem, alvo, false)) {
        return;
    }

    // The target could not be replaced: it may still be moved aside.
    ::unlink(QFile::encodeName(guarda).constData());
    int contador = 0;
    // When each refusal ends in the pause of 100 ms, the 31 attempts wait about three seconds for
    // the target to come free.
    for (int tentativa = 0; tentativa < 31; ++tentativa) {
        if (::rename(QFile::encodeName(alvo).constData(), QFile::encodeName(guarda).constData()) ==
            0) {
            break;
        }
        // Saved at once, since the calls that follow may change errno.
        const int e = errno;
        // The Backup variant takes a permission refusal as final; Recuperacao goes on trying.
        if (!recuperacao && (e == EACCES || e == EPERM)) {
            break;
        }
        // Nothing left to move: waiting would not bring it back.
        if (e == ENOENT) {
            break;
        }
        if (Existe(guarda)) {
            ++contador;
            // The number is put into guardaInicial, not into the last name tried, so
            // firebird_2.5.0.msg leads to firebird_2.5.0-1.msg and then firebird_2.5.0-2.msg.
            guarda =
                InserirAntesDaExtensao(guardaInicial, QLatin1Char('-') + QString::number(contador));
            ::unlink(QFile::encodeName(guarda).constData());
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    // Tried however the loop ended; after a successful rename the name alvo is free for a new
    // file.
    if (CopiarArquivo(origem, alvo, false)) {
        return;
    }
    const QString erro = TextoUltimoErroWindows();
    if (recuperacao) {
        ExibirMensagem(QStringLiteral("RenomearArqVerAproximada: ") + erro);
        return;
    }
    // A message file that could not be replaced is passed over without a message in the Backup
    // variant; a tool is reported.
    if (QFileInfo(alvo).fileName().compare(QLatin1String("firebird.msg"), Qt::CaseInsensitive) ==
        0) {
        return;
    }
    ExibirMensagem(
        QStringLiteral("RenomearArqVerAproximada: ") + erro + QStringLiteral("\r\n\r\n") +
        QStringLiteral("Impossível copiar o arquivo ") + origem + QStringLiteral(" para ") + alvo +
        QStringLiteral(".\r\n") +
        QStringLiteral("Solicite ao administrador copiar manualmente o arquivo ou liberar "
                       "permissão total na pasta para o sistema funcionar corretamente."));
}

} // namespace tn

// File association on Linux, per user, the freedesktop way: a MIME type
// "application/x-<identificador>" for the extension, a desktop entry that
// runs the program on the file, and that entry made the user's default for
// the type (the counterpart of removing a per-user override on Windows).
// Every file is replaced atomically, so a failure leaves the old one intact.

#include "shared/arquivo/ArquivoAtomico.h"
#include "shared/platform/AssociacaoArquivo.h"
#include "shared/processo/ProcessoDesacoplado.h"
#include "shared/programa/TnErro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>

namespace tn {

namespace {

void Gravar(const QString& caminho, const QByteArray& dados) {
    const QString pasta = QFileInfo(caminho).path();
    if (!QDir().mkpath(pasta)) {
        throw TnErro(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(pasta));
    }
    QString erro;
    if (!GravarArquivoAtomico(caminho, dados, &erro)) {
        throw TnErro(erro);
    }
}

QString EscaparXml(QString t) {
    return t.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"))
        .replace(QLatin1Char('"'), QLatin1String("&quot;"));
}

// The program path as one argument of an Exec line. A path without
// reserved characters stays bare: xdg-open's generic mode (a
// machine without a desktop environment) takes the line's first word as
// the program and cannot read quotes. Otherwise it is quoted: the quoting
// rule escapes " ` $ \ inside the quotes, the string rule then doubles
// every backslash, and "%" must not start a field code.
QString ArgumentoExec(const QString& caminho) {
    // The characters freedesktop.org reserves in an Exec line, and "%".
    const bool simples = std::none_of(caminho.begin(), caminho.end(), [](QChar c) {
        return c.isSpace() || QStringView(u"\"'\\><~|&;$*?#()`%").contains(c);
    });
    if (simples) {
        return caminho;
    }
    QString r;
    for (const QChar c : caminho) {
        if (QStringView(u"\"`$\\").contains(c)) {
            r += QLatin1Char('\\');
        }
        r += c;
    }
    r.replace(QLatin1String("\\"), QLatin1String("\\\\"))
        .replace(QLatin1String("%"), QLatin1String("%%"));
    return QLatin1Char('"') + r + QLatin1Char('"');
}

// Names that go into file names, XML and key lines: nothing that could
// change what those files say.
void ValidarNome(const QString& texto) {
    const bool valido = !texto.isEmpty() && std::all_of(texto.begin(), texto.end(), [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') ||
               c == QLatin1Char('.');
    });
    if (!valido || texto.startsWith(QLatin1Char('.'))) {
        throw TnErro(QStringLiteral("nome inválido: ") + texto);
    }
}

// Sets tipo=entrada in the [Default Applications] group of mimeapps.list,
// keeping every other line of the file as it was.
QByteArray ComPadrao(const QByteArray& atual, const QString& tipo, const QString& entrada) {
    const QString grupo = QStringLiteral("[Default Applications]");
    const QString linhaNova = tipo + QLatin1Char('=') + entrada;
    QStringList linhas = QString::fromUtf8(atual).split(QLatin1Char('\n'));
    if (!linhas.isEmpty() && linhas.last().isEmpty()) {
        linhas.removeLast();
    }
    qsizetype inicio = -1;
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        if (linhas[i].trimmed() == grupo) {
            inicio = i;
            break;
        }
    }
    if (inicio < 0) {
        linhas.append(grupo);
        linhas.append(linhaNova);
    } else {
        qsizetype fim = inicio + 1;
        bool trocada = false;
        for (; fim < linhas.size() && !linhas[fim].trimmed().startsWith(QLatin1Char('[')); ++fim) {
            if (linhas[fim].section(QLatin1Char('='), 0, 0).trimmed() == tipo) {
                linhas[fim] = linhaNova;
                trocada = true;
            }
        }
        if (!trocada) {
            linhas.insert(inicio + 1, linhaNova);
        }
    }
    return (linhas.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

QString Local(QStandardPaths::StandardLocation onde) {
    const QString pasta = QStandardPaths::writableLocation(onde);
    if (pasta.isEmpty()) {
        throw TnErro(QStringLiteral("pasta do usuário desconhecida"));
    }
    return pasta + QLatin1Char('/');
}

void Atualizar(const QString& ferramenta, const QString& pasta) {
    const QString caminho = QStandardPaths::findExecutable(ferramenta);
    if (!caminho.isEmpty()) {
        IniciarDesacoplado(caminho, {pasta});
    }
}

} // namespace

void RegistrarExtensaoSistema(const QString& identificador, const QString& executavel,
                              const QString& extensao) {
    ValidarNome(identificador);
    ValidarNome(extensao);
    if (executavel.isEmpty() || std::any_of(executavel.begin(), executavel.end(),
                                            [](QChar c) { return c.unicode() < 0x20; })) {
        throw TnErro(QStringLiteral("programa inválido: ") + executavel);
    }
    const QString nome = identificador.toLower();
    const QString tipo = QStringLiteral("application/x-") + nome;
    const QString entrada = nome + QStringLiteral(".desktop");
    const QString dados = Local(QStandardPaths::GenericDataLocation);
    const QString config = Local(QStandardPaths::GenericConfigLocation);

    const QString xml =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
            "  <mime-type type=\"%1\">\n"
            "    <comment>%2</comment>\n"
            "    <glob pattern=\"*.%3\"/>\n"
            "  </mime-type>\n"
            "</mime-info>\n")
            .arg(EscaparXml(tipo), EscaparXml(identificador), EscaparXml(extensao));
    Gravar(dados + QStringLiteral("mime/packages/") + nome + QStringLiteral(".xml"), xml.toUtf8());

    const QString desktop = QStringLiteral("[Desktop Entry]\n"
                                           "Type=Application\n"
                                           "Name=%1\n"
                                           "Exec=%2 %f\n"
                                           "MimeType=%3;\n"
                                           "Terminal=false\n")
                                .arg(identificador, ArgumentoExec(executavel), tipo);
    Gravar(dados + QStringLiteral("applications/") + entrada, desktop.toUtf8());

    const QString lista = config + QStringLiteral("mimeapps.list");
    QFile atual(lista);
    QByteArray conteudo;
    if (atual.exists()) {
        if (!atual.open(QIODevice::ReadOnly)) {
            throw TnErro(lista + QStringLiteral(": ") + atual.errorString());
        }
        conteudo = atual.readAll();
    }
    Gravar(lista, ComPadrao(conteudo, tipo, entrada));

    Atualizar(QStringLiteral("update-mime-database"), dados + QStringLiteral("mime"));
    Atualizar(QStringLiteral("update-desktop-database"), dados + QStringLiteral("applications"));
}

} // namespace tn

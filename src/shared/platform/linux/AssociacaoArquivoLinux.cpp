// File association on Linux, per user, the freedesktop way: a MIME type
// "application/x-<identificador>" for the extension, a desktop entry that
// runs the program on the file, and that entry made the user's default for
// the type (the counterpart of removing a per-user override on Windows).
// Every file is replaced atomically, so a failure leaves the old one intact.
//
// An installed package brings its own entry and type for the same program;
// then nothing is written at all, since a user entry would shadow the
// package's (its icon, its menu category). Only a build installed by hand
// gets the user's entry, under a name of its own ("<nome>-local.desktop").

#include "shared/arquivo/ArquivoAtomico.h"
#include "shared/platform/AssociacaoArquivo.h"
#include "shared/processo/ProcessoDesacoplado.h"
#include "shared/programa/TnErro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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

// The program an Exec line starts: its first word, unquoted.
QString ProgramaDoExec(const QString& exec) {
    const QString t = exec.trimmed();
    if (t.startsWith(QLatin1Char('"'))) {
        const qsizetype fim = t.indexOf(QLatin1Char('"'), 1);
        return fim < 0 ? QString()
                       : t.mid(1, fim - 1).replace(QLatin1String("\\\\"), QLatin1String("\\"));
    }
    return t.section(QLatin1Char(' '), 0, 0);
}

// A desktop entry of the system's data folders (the package's) that starts
// this same program, whatever link leads to it (/usr/bin/tornivo).
bool HaEntradaDoSistema(const QString& entrada, const QString& executavel) {
    const QString usuario = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    const QString alvo = QFileInfo(executavel).canonicalFilePath();
    for (const QString& pasta :
         QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        if (pasta == usuario) {
            continue;
        }
        QFile f(pasta + QLatin1Char('/') + entrada);
        if (!f.open(QIODevice::ReadOnly)) {
            continue;
        }
        for (const QByteArray& linha : f.readAll().split('\n')) {
            if (linha.startsWith("Exec=")) {
                QString programa = ProgramaDoExec(QString::fromUtf8(linha.mid(5)));
                if (!programa.contains(QLatin1Char('/'))) {
                    programa = QStandardPaths::findExecutable(programa);
                }
                const QString real = QFileInfo(programa).canonicalFilePath();
                if (!real.isEmpty() && (real == alvo || alvo.isEmpty())) {
                    return true;
                }
            }
        }
    }
    return false;
}

// The entry earlier versions wrote under the package's own name, with no
// icon or category: it shadows the package's entry in the menu, so it goes.
// Only that exact form is removed; an entry the user edited stays.
void RemoverEntradaAntiga(const QString& caminho, const QString& identificador,
                          const QString& executavel, const QString& tipo) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        return;
    }
    const QString antiga = QStringLiteral("[Desktop Entry]\n"
                                          "Type=Application\n"
                                          "Name=%1\n"
                                          "Exec=%2 %f\n"
                                          "MimeType=%3;\n"
                                          "Terminal=false\n")
                               .arg(identificador, ArgumentoExec(executavel), tipo);
    const bool nossa = QString::fromUtf8(f.readAll()) == antiga;
    f.close();
    if (nossa) {
        QFile::remove(caminho);
    }
}

// The desktop's own tool sets the default, as every other program does;
// without it (a machine with no xdg-utils) the list is edited here.
bool DefinirPadraoComXdgMime(const QString& tipo, const QString& entrada) {
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty()) {
        return false;
    }
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(xdgMime, {QStringLiteral("default"), entrada, tipo});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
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
    const QString dados = Local(QStandardPaths::GenericDataLocation);
    const QString config = Local(QStandardPaths::GenericConfigLocation);
    RemoverEntradaAntiga(dados + QStringLiteral("applications/") + nome +
                             QStringLiteral(".desktop"),
                         identificador, executavel, tipo);
    if (HaEntradaDoSistema(nome + QStringLiteral(".desktop"), executavel)) {
        return;
    }
    const QString entrada = nome + QStringLiteral("-local.desktop");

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

    // A whole entry, as the package's: the menu shows it with its icon (the
    // program's own picture beside it, when there is one) and category.
    const QString icone =
        QFileInfo(QFileInfo(executavel).path() + QLatin1Char('/') + nome + QStringLiteral(".svg"))
                .isFile()
            ? QFileInfo(executavel).path() + QLatin1Char('/') + nome + QStringLiteral(".svg")
            : nome;
    const QString desktop = QStringLiteral("[Desktop Entry]\n"
                                           "Type=Application\n"
                                           "Name=%1\n"
                                           "Comment=%1 (instalado à mão em %4)\n"
                                           "Exec=%2 %f\n"
                                           "Icon=%5\n"
                                           "Terminal=false\n"
                                           "Categories=Utility;Archiving;\n"
                                           "MimeType=%3;\n")
                                .arg(identificador, ArgumentoExec(executavel), tipo,
                                     QFileInfo(executavel).path(), icone);
    Gravar(dados + QStringLiteral("applications/") + entrada, desktop.toUtf8());

    if (DefinirPadraoComXdgMime(tipo, entrada)) {
        Atualizar(QStringLiteral("update-mime-database"), dados + QStringLiteral("mime"));
        Atualizar(QStringLiteral("update-desktop-database"),
                  dados + QStringLiteral("applications"));
        return;
    }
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

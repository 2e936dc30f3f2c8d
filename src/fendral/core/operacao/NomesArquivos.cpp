/*
 * Derives backup, target and free names from a path, and decides whether the database field means
 * a local or a remote file. The extension functions rest on PosicaoDoPonto, so they agree on where
 * a name ends and its extension begins. The names of a repair are pure text work, whereas
 * DecidirLocal and NomeLivreDe look at the disk, so their answers hold for the moment of the call.
 */
#include "fendral/core/operacao/NomesArquivos.h"

namespace tn::fendral {

namespace {
// Scans backwards, so the last dot wins and a separator met first means there is none: /d.old/x
// gives -1, /d/x.tar.fbk gives the dot before fbk.
qsizetype PosicaoDoPonto(const QString& caminho) {
    for (qsizetype i = caminho.size() - 1; i >= 0; --i) {
        const QChar c = caminho.at(i);
        if (c == QLatin1Char('.')) {
            return i;
        }
        // Remote databases may carry a Windows path; its separators count too.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':')) {
            return -1;
        }
    }
    return -1;
}
} // namespace

QString ExtensaoDe(const QString& caminho) {
    const qsizetype p = PosicaoDoPonto(caminho);
    return p < 0 ? QString() : caminho.mid(p);
}

QString SemExtensao(const QString& caminho) {
    const qsizetype p = PosicaoDoPonto(caminho);
    return p < 0 ? caminho : caminho.left(p);
}

QString TrocarExtensao(const QString& caminho, const QString& novaExtensao) {
    return SemExtensao(caminho) + novaExtensao;
}

bool TemExtensao(const QString& caminho, const QString& extensao) {
    return ExtensaoDe(caminho).compare(extensao, Qt::CaseInsensitive) == 0;
}

bool EhBackup(const QString& caminho) {
    return TemExtensao(caminho, QStringLiteral(".gbk")) ||
           TemExtensao(caminho, QStringLiteral(".fbk"));
}

// Whatever is not .fdb falls into the gdb family, a name without extension included: X.FDB gives
// X.fbk, x.gdb and x both give x.gbk.
QString NomeBackupReparo(const QString& banco) {
    return TrocarExtensao(banco, TemExtensao(banco, QStringLiteral(".fdb"))
                                     ? QStringLiteral(".fbk")
                                     : QStringLiteral(".gbk"));
}

QString NomeNovoReparo(const QString& banco) {
    return TrocarExtensao(banco, TemExtensao(banco, QStringLiteral(".fdb"))
                                     ? QStringLiteral("NOVO.fdb")
                                     : QStringLiteral("NOVO.gdb"));
}

QString NomeSemIndicesReparo(const QString& novo) {
    return TrocarExtensao(novo, TemExtensao(novo, QStringLiteral(".fdb"))
                                    ? QStringLiteral("SemIndices_nao_utilizar.fdb")
                                    : QStringLiteral("SemIndices_nao_utilizar.gdb"));
}

} // namespace tn::fendral

#include "shared/arquivo/OperacoesArquivo.h"
#include "shared/programa/Programa.h"
#include "shared/texto/Texto.h"

#include <QFileInfo>

namespace tn::fendral {

TnLocal DecidirLocal(const QString& campo, QString* prefixo) {
    // An existing file wins over the server form, even with a colon in its path. prefixo is left
    // unwritten on this way out.
    if (!campo.isEmpty() && QFileInfo(campo).isFile()) {
        return TnLocal::Local;
    }
    QString resto = campo;
    const QString p = CortarToken(resto, QStringLiteral(":"));
    if (prefixo != nullptr) {
        *prefixo = p;
    }
    // Two characters are the least for a server name, so the C of C:\x.fdb is a drive and the
    // field counts as missing, not remote.
    const bool temServidor = campo.contains(QLatin1Char(':')) && p.size() >= 2 &&
                             !p.startsWith(QLatin1Char('/')) && !p.startsWith(QLatin1Char('.'));
    return temServidor ? TnLocal::Remoto : TnLocal::Ausente;
}

QString NaPastaPrograma(const QString& remoto, const QString& prefixo) {
    QString nome = remoto;
    if (prefixo.contains(QLatin1Char('/'))) {
        // For srv/3050:/d/x.fbk the prefix has 8 characters, so the cut at 9 drops the colon too
        // and leaves /d/x.fbk.
        nome = nome.mid(prefixo.size() + 1);
    }
    return PastaPrograma() + NomeDoArquivo(nome);
}

QString NomeLivreDe(const QString& caminho) {
    const QString ext = ExtensaoDe(caminho);
    if (ext.isEmpty()) {
        QString c = caminho;
        // Without an extension the number goes at the end: x, then x_1, then x_2.
        for (int n = 1; QFileInfo::exists(c); ++n) {
            c = caminho + QLatin1Char('_') + QString::number(n);
        }
        return c;
    }
    return NomeLivre(SemExtensao(caminho), ext.mid(1));
}

} // namespace tn::fendral

/*
 * Turns the lines of a source list into groups, each with its sources and the name of its archive.
 * NomePelaMascara gives the stamp and ExtensaoBackup the ending; MontarArquivosBackup joins them
 * around each group's prefix. RemoverGruposVazios belongs after it, since the planning can leave
 * groups without sources.
 */
#include "tornivo/core/etapa/TBackupFile.h"

#include "shared/programa/TnErro.h"
#include "shared/tempo/DataHora.h"

namespace tn::tornivo {

namespace {
const QString kMascaraPadrao = QStringLiteral("YYMMDDHHNN");
}

TBackupItem TBackupItem::DoTexto(const QString& texto) {
    TBackupItem item;
    item.FileName = texto;
    const qsizetype ultima = texto.lastIndexOf(QLatin1Char('/'));
    if (ultima == 0) {
        item.Dir = QStringLiteral("/");
    } else if (ultima > 0) {
        item.Dir = texto.left(ultima);
    }
    return item;
}

namespace {

// The stamp becomes part of a file name in every destination; a separator or
// a parent reference would put the archive (and its copies) somewhere else.
bool NomeSeguro(const QString& carimbo) {
    return !carimbo.contains(QLatin1Char('/')) && !carimbo.contains(QStringLiteral(".."));
}

} // namespace

QString NomePelaMascara(QString& mascara, const QDateTime& agora) {
    // A TnErro from the formatting and a stamp that NomeSeguro refuses both go on to the default
    // mask below.
    try {
        const QString carimbo = FormatarDataHora(mascara, agora);
        if (NomeSeguro(carimbo)) {
            return carimbo;
        }
    } catch (const TnErro&) {
    }
    mascara = QStringLiteral("Mascara inválida: ") + mascara;
    return FormatarDataHora(kMascaraPadrao, agora);
}

QString ExtensaoBackup(bool usar7Zip) {
    return usar7Zip ? QStringLiteral(".7z") : QStringLiteral(".zip");
}

// "_loja/sul;resto" gives "_loja_sul"; the leading "_" stays.
QString PrefixoDoGrupo(const QString& linha) {
    const qsizetype pontoVirgula = linha.indexOf(QLatin1Char(';'));
    QString prefixo = pontoVirgula < 0 ? linha : linha.left(pontoVirgula);
    return prefixo.replace(QLatin1Char('/'), QLatin1Char('_'));
}

void MontarArquivosBackup(TnPlanoBackup& grupos, const QStringList& linhas, const QString& carimbo,
                          const QString& extensao) {
    if (grupos.isEmpty()) {
        grupos.append(TBackupFile());
    }
    // An index, not a reference: appending a group may move the list's elements.
    qsizetype atual = 0;
    qsizetype i = 0;
    // The body runs once even without lines, so the first group, which may already hold dumps,
    // still gets its archive name.
    do {
        QString prefixo;
        bool fechado = false;
        while (i < linhas.size()) {
            const QString& linha = linhas.at(i++);
            if (linha.startsWith(QLatin1Char('_'))) {
                prefixo = PrefixoDoGrupo(linha);
                grupos[atual].Prefix = prefixo;
                fechado = true;
                break;
            }
            grupos[atual].BackupItems.append(TBackupItem::DoTexto(linha));
        }
        const QString nome = carimbo + prefixo + extensao;
        grupos[atual].FileBackup.append(nome);
        // The lines "/a", "_x", "/b" with stamp S and ".zip" give S_x.zip for "/a" and S.zip for
        // "/b". After a final "_" line the new group stays without name or sources.
        if (fechado) {
            grupos.append(TBackupFile());
            atual = grupos.size() - 1;
        }
    } while (i < linhas.size());
}

void RemoverGruposVazios(TnPlanoBackup& grupos) {
    grupos.removeIf([](const TBackupFile& g) { return g.BackupItems.isEmpty(); });
}

} // namespace tn::tornivo

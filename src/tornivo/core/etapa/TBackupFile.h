#pragma once
// The plan of a run: which sources go into which archive. The source list
// holds one source per line; a line that begins with "_" closes the group
// above it and names its archive (stamp + that text + extension). The first
// group also holds the database dumps, which the run puts there first.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace tn::tornivo {

// One source to pack.
struct TBackupItem {
    // The folder of the source, without its trailing separator except for
    // the root itself.
    QString Dir;
    // The source as written: folder and name part (a file name, a wildcard
    // mask, or nothing for a whole folder).
    QString FileName;

    static TBackupItem DoTexto(const QString& texto);
    bool operator==(const TBackupItem&) const = default;
};

// One group of sources and the archive made from it.
struct TBackupFile {
    QList<TBackupItem> BackupItems;
    // Archive names without folder, in the first destination folder. One
    // after planning; a split ZIP archive appends its further volumes.
    QStringList FileBackup;
    // The "_" text that closed the group; empty when no "_" line closed it.
    QString Prefix;
};

using TnPlanoBackup = QList<TBackupFile>;

// The stamp of a run: agora formatted with the name mask. A mask that cannot
// be formatted, or whose stamp holds "/" or "..", is replaced by
// "Mascara inválida: " + the mask, so that the user sees it in the field,
// and the default mask is used for this run.
QString NomePelaMascara(QString& mascara, const QDateTime& agora);

// ".7z" for 7-Zip, else ".zip".
QString ExtensaoBackup(bool usar7Zip);

// The prefix a "_" line gives its group: up to its first ";", with "/"
// made "_" (see MontarArquivosBackup).
QString PrefixoDoGrupo(const QString& linha);

// Fills the plan from the source lines (without empty lines). On entry the
// plan holds one group with the dumps (an empty plan gets that group). Each
// group is named carimbo + prefix + extensao (an archive already there under
// that name is TnArquivosAnteriores' business). A "/" in a prefix becomes
// "_" (in Prefix too): the "_" line names an archive of the first
// destination, never a folder, so "_../x" cannot place it elsewhere.
// Groups left empty are not removed here.
void MontarArquivosBackup(TnPlanoBackup& grupos, const QStringList& linhas, const QString& carimbo,
                          const QString& extensao);

// Drops every group with no sources, such as the one after a final "_" line.
void RemoverGruposVazios(TnPlanoBackup& grupos);

} // namespace tn::tornivo

#pragma once
// A place holding a job's backups that retention may list and prune: a
// destination folder, the FTP or SFTP folder, the S3 prefix. Implementations
// never throw: a failure returns false with a message in the system's
// language, and retention then removes nothing more from that place.

#include <QDateTime>
#include <QList>
#include <QString>

namespace tn::tornivo {

struct TnItemRetencao {
    QString Nome;         // a name directly in the place, no folder part
    qint64 Tamanho = -1;  // -1 when the place does not tell
    QDateTime Modificado; // invalid when the place does not tell
    // The account owning the file as the place tells it (a name or a
    // number); empty when it does not tell.
    QString Dono;
    // The place itself knows the file is another account's (a local folder
    // knows who runs the job).
    bool Alheio = false;
};

class TnPastaRetencao {
public:
    virtual ~TnPastaRetencao() = default;
    // How a report line names the place ("/srv/backup", "FTP host/pasta",
    // "SFTP host/pasta", "S3 bucket/prefixo").
    virtual QString Descricao() const = 0;
    // The files directly in the place; subfolders are left out.
    virtual bool Listar(QList<TnItemRetencao>& itens, QString& erro) = 0;
    // Removes one file the listing gave.
    virtual bool Remover(const QString& nome, QString& erro) = 0;
    // A folder on a server that several accounts may write to: whose files
    // are the job's is told by the owner the listing gives this run's own
    // archives there. False where the place already tells (Alheio) or where
    // only the job's own keys reach it.
    virtual bool DonosPelaListagem() const { return false; }
};

} // namespace tn::tornivo

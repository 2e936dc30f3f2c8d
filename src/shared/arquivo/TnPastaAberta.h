#pragma once
// A folder opened once, whose files are listed and removed by name relative
// to it, so that a folder swapped for a link between the listing and the
// removal cannot send the removal elsewhere. The folder itself may be reached
// through a link the user made; only regular files are listed and only a regular file of
// the user running the program is ever removed (a link under a listed name
// is left as it is, never followed; a file another user put there is
// theirs); a name is one component, never a path.
//
// Messages are Portuguese and name the folder or the file with the system's
// reason.

#include <QDateTime>
#include <QList>
#include <QString>

namespace tn {

class TnPastaAberta {
public:
    struct TnArquivo {
        QString Nome;
        qint64 Tamanho = -1;
        QDateTime Modificado;
        bool Proprio = false; // owned by the user running the program
        QString Dono;         // the owner's number, for messages
    };

    explicit TnPastaAberta(QString caminho);
    ~TnPastaAberta();
    TnPastaAberta(const TnPastaAberta&) = delete;
    TnPastaAberta& operator=(const TnPastaAberta&) = delete;

    const QString& Caminho() const { return FCaminho; }

    // The regular files directly in the folder (links, folders and the rest
    // are left out). False with a message when the folder cannot be opened
    // or read.
    bool Listar(QList<TnArquivo>& arquivos, QString& erro);
    // Removes the regular file nome; false with a message for anything else
    // under that name, another user's file, a name with a separator, or a
    // refusal.
    bool Remover(const QString& nome, QString& erro);

private:
    bool Abrir(QString& erro);

    QString FCaminho;
    int FDescritor = -1;
};

} // namespace tn

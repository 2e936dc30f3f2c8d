#pragma once
// The long form of a folder's listing that Unix servers give, over SFTP and
// to FTP's LIST alike ("-rw-r--r-- 1 u g 123 Dec 21 10:01 name").

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace tn::tornivo {

struct TnItemListagem {
    QString Nome;
    qint64 Tamanho = -1;
    QDateTime Modificado; // to the minute; invalid when the listing did not tell
    bool Arquivo = false; // a regular file (not a folder or a link)
    QString Dono;         // the owner column: a user's name or number
};

// The entries of such a listing, "." and ".." left out; lines of another
// form are skipped. agora fixes the year of dates given without one.
QList<TnItemListagem> LerListagemLonga(const QByteArray& listagem, const QDateTime& agora);

} // namespace tn::tornivo

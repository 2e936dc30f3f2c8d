#pragma once
// What a repair saved and lost, per table, and which files it left behind:
// shown at the end and kept as a text file beside the database.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace tn::fendral {

struct TnArquivoFeito {
    QString caminho;
    QString papel;
    bool podeApagar = false; // once the new database is in use
};

class TnRelatorioResgate {
public:
    QString banco;                          // the database repaired (left as it was)
    QString resultado;                      // the database the business software may open, or empty
    QMap<QString, qint64> linhasOriginal;   // per table; -1 when it could not be counted
    QMap<QString, qint64> linhasResgatadas; // per table in the result; -1 likewise
    QMap<QString, QString> observacoes;     // per table: how its rows were saved
    QStringList restricoesRetiradas;        // one line each, with the rows that break it
    QStringList comandosRecriar;            // the statements that put them back
    QList<TnArquivoFeito> arquivos;

    void Arquivo(const QString& caminho, const QString& papel, bool podeApagar);
    QString Texto() const;
    // Writes the text beside the database under a new name (never over a
    // file, never through a link, private to this user) and gives its path;
    // raises tn::TnErro when it cannot.
    QString Gravar() const;
};

} // namespace tn::fendral

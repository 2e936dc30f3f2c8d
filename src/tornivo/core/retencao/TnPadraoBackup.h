#pragma once
// The names a job's archives can have: its name mask turned into a pattern
// (a number field matches digits, a name field the month or day names the
// formatter writes, everything else itself), followed by one of its groups'
// prefixes and one of its extensions. The segments of a split set belong to
// the set: "x.z01", "x.z02" beside "x.zip", and "x.zip.001" or "x.7z.001"
// for pieces numbered from 001. Where the mask gives a whole date (year,
// month and day), the stamp in a name tells when the backup was made.

#include "shared/tempo/DataHora.h"

#include <QDateTime>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

namespace tn::tornivo {

struct TnNomeBackup {
    QString Conjunto; // the set's archive name: stamp + prefix + extension
    QString Serie;    // prefix + extension: backups are counted per series
    bool Segmento = false;
    QDateTime Data; // from the stamp; invalid when the mask gives no whole date
};

class TnPadraoBackup {
public:
    // mascara: as a run uses it (an invalid one is the default mask, as it
    // is for the run). An empty prefix stands for a group not closed by a
    // "_" line.
    TnPadraoBackup(const QString& mascara, const QStringList& prefixos,
                   const QStringList& extensoes);

    // The set and series a name belongs to; nullopt for a name this job
    // cannot have made.
    std::optional<TnNomeBackup> Reconhecer(const QString& nome) const;

    // The mask as it is used.
    const QString& Mascara() const { return FMascara; }

    // The mask a run really formats with: the default when this one cannot
    // give a name.
    static QString MascaraUsada(const QString& mascara);
    // The prefixes of every group the source lines make, the empty ones too.
    static QStringList PrefixosDasLinhas(const QStringList& linhasOrigem);

private:
    QDateTime DataDoCarimbo(const QRegularExpressionMatch& m) const;

    QString FMascara;
    QRegularExpression FExpressao;
    // What each capture of the stamp holds, from capture 1 on.
    struct TnCaptura {
        TnPecaMascara::TnTipo Tipo;
        TnPecaMascara Peca;
        QStringList Nomes; // name fields and markers: what each index means
    };
    QList<TnCaptura> FCapturas;
    int FPrefixo = 0; // capture numbers after the stamp's
};

} // namespace tn::tornivo

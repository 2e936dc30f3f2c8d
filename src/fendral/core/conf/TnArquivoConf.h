#pragma once
// firebird.conf as lines: reads a key's value the way the tuning window shows
// it and replaces or appends key lines, keeping every other byte of the file
// (its encoding, its byte-order mark, each line's own line end).

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tn::fendral {

// What the file says of one key: the number, the index of its line (-1 when
// no usable line holds it) and the text shown to the user.
struct TnValorConf {
    qint64 valor = -1;
    qint64 indice = -1;
    QString texto;
};

class TnArquivoConf {
public:
    // Reads the file; throws tn::TnErro with the system's text when it cannot.
    static TnArquivoConf Ler(const QString& caminho);
    static TnArquivoConf DeBytes(const QByteArray& bytes);

    // The first line that, trimmed and upper-cased, begins with the key (a
    // commented line never does). With "=" the value is the number after
    // it (-1 when it is not one); without such a line, the default.
    TnValorConf LerValorConf(const QString& chave, const QString& padrao) const;

    // The text after "=" on the key's line, without an end-of-line comment;
    // nothing when no line holds the key.
    std::optional<QString> TextoValor(const QString& chave) const;

    // key + " = " + value at that line, or appended when indice is negative.
    void GravarValorConf(const QString& chave, qint64 indice, qint64 valor);

    qsizetype QuantidadeLinhas() const { return FLinhas.size(); }
    QString Linha(qsizetype i) const { return FLinhas.at(i).texto; }

    // The file's bytes as they are to be written back.
    QByteArray Bytes() const;

private:
    struct Linha_ {
        QString texto;
        QString fim; // "\r\n", "\n", "\r" or empty for a last line without one
    };
    qsizetype IndiceDaChave(const QString& chave) const;
    QString FimPredominante() const;

    QByteArray FBom;
    QByteArray FResto; // an odd last byte of a UTF-16 file, kept as it was
    bool FUtf16 = false;
    bool FBigEndian = false;
    QList<Linha_> FLinhas;
};

// A number as firebird.conf writes one: decimal digits with an optional sign
// and an optional K, M or G multiplier, an end-of-line "#" comment allowed.
std::optional<qint64> NumeroConf(const QString& texto);

} // namespace tn::fendral

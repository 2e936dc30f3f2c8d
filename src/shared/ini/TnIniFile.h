#pragma once
// The INI store of the settings files. Sections and keys are compared ignoring
// case and keep the case they were first written with; the order of the file,
// blank lines, comments and every section or key this program does not know
// survive a load and save unchanged. A value is always one line: line breaks
// are stored as the marker "{#13#10}" and turned back on reading.
//
// Lookups go through indexes by lower-cased name, so loading and editing a
// file with thousands of sections stays linear.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace tn {

class TnIniFile {
public:
    // The encoding a file was read in, used again when it is written.
    enum class Codificacao { Utf8, Utf8ComBom, Utf16LE, Utf16BE, Windows1252 };

    TnIniFile();

    // Reads the file. A missing file is an empty store (true). A file that
    // exists but cannot be read gives false with *erro set and an empty store,
    // so that a caller does not save defaults over a file it never saw.
    bool Carregar(const QString& caminho, QString* erro = nullptr);

    // Writes the whole store atomically, CR LF line ends, in the encoding the
    // file was read in (a new store: UTF-8 without byte-order mark). A
    // Windows-1252 store holding characters that code page lacks is written
    // as UTF-8 instead, so nothing typed by the user is lost.
    bool Salvar(const QString& caminho, QString* erro = nullptr) const;

    // The same on bytes: the encoding is detected from the byte-order mark,
    // else UTF-8 when valid, else Windows-1252. Never fails: whatever cannot be
    // understood as a section or key is kept as an opaque line.
    void FromBytes(const QByteArray& bytes);
    QByteArray ToBytes() const;

    Codificacao CodificacaoLida() const { return FCodificacao; }
    void definirCodificacao(Codificacao c) { FCodificacao = c; }

    // Empties the store (the encoding returns to UTF-8 without BOM).
    void Limpar();

    bool TemSecao(const QString& secao) const;
    bool TemChave(const QString& secao, const QString& chave) const;
    // Section names in file order, with the case they were written in.
    QStringList Secoes() const;
    // Key names of a section in file order; empty for an unknown section.
    QStringList Chaves(const QString& secao) const;

    // Lines of a section that are neither a key, a comment nor blank (a
    // "key" without "=" typed by hand), as they stand in the file.
    QStringList LinhasSemChave(const QString& secao) const;

    // The value with "{#13#10}" turned into CR LF; padrao when absent.
    QString Ler(const QString& secao, const QString& chave, const QString& padrao = {}) const;
    // Stores valor with every line break (CR LF, LF or CR alone) as "{#13#10}";
    // a new section is added at the end, a new key at the end of its section.
    void Gravar(const QString& secao, const QString& chave, const QString& valor);

    // The stored text exactly as it stands in the file, without conversion.
    QString lerBruto(const QString& secao, const QString& chave, const QString& padrao = {}) const;

    void ApagarSecao(const QString& secao);
    void ApagarChave(const QString& secao, const QString& chave);

private:
    struct Linha {
        QString chave;    // empty for an opaque line (comment, blank, anything else)
        QString valor;    // the value, or the whole text of an opaque line
        QString original; // the line as read when rebuilding it would differ; null once changed
        bool apagada = false;
    };
    struct Secao {
        QString nome;
        QString cabecalho; // the header line as read; null for a new section
        std::vector<Linha> linhas;
        QHash<QString, qsizetype> indice; // lower-cased key -> first line with that key
        int vaziasNoFim = 0;    // blank lines after the last entry, kept before the next section
        bool preambulo = false; // the lines before the first section header
        bool apagada = false;
    };

    Secao* Achar(const QString& secao);
    const Secao* Achar(const QString& secao) const;
    Secao& ObterOuCriar(const QString& secao);
    void LerLinha(QStringView texto, qsizetype& atual, int& vaziasPendentes);

    std::vector<Secao> FSecoes;        // [0] holds the lines before the first section
    QHash<QString, qsizetype> FIndice; // lower-cased section name -> position in FSecoes
    Codificacao FCodificacao = Codificacao::Utf8;
};

} // namespace tn

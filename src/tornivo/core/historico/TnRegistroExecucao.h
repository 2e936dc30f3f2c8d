#pragma once
// One run of a job as its history keeps it: when it ran, how it was started,
// how it ended, what each dump and each archive became, its error lines and
// its notes.
// One such record is one line of the history file (a JSON object); a line
// written by a later version with more keys still reads, the keys it does
// not know are left out.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tn::tornivo {

// What the proof of restore made of one dump.
enum class TnResultadoProva {
    NaoTestado, // the job does not test, or the dump failed before
    Conferido,  // restored, validated and every table's count matched
    Falhou      // the dump does not restore whole: the archive is unproven
};

struct TnDumpHistorico {
    QString Base;    // the row's connection text, without its password
    QString Arquivo; // the dump file
    qint64 Tamanho = -1;
    qint64 Tabelas = -1;
    qint64 Registros = -1; // the records gbak wrote, -1 when not known
    TnResultadoProva Prova = TnResultadoProva::NaoTestado;
    QString Detalhe; // the proof's line: its outcome or what differed
    bool operator==(const TnDumpHistorico&) const = default;
};

struct TnArquivoHistorico {
    QString Nome; // in the first destination folder
    qint64 Tamanho = -1;
    QString Sha256;
    // Every destination folder that holds a checked copy, the first one
    // included.
    QStringList Destinos;
    bool Ftp = false;   // uploaded
    bool Email = false; // mailed
    // Holds the dumps and one of them failed its proof.
    bool NaoComprovado = false;
    // Holds the dumps and every one passed its proof.
    bool Comprovado = false;
    bool Sftp = false; // uploaded to the SFTP server
    bool S3 = false;   // uploaded to the S3 bucket
    bool operator==(const TnArquivoHistorico&) const = default;
};

struct TnRegistroExecucao {
    QDateTime Inicio;
    QDateTime Fim;
    bool Automatico = false; // started unattended (the schedule), else from the window
    int CodigoSaida = 0;     // 0 all went well, 1 with error lines, 2 stopped on an error
    QList<TnDumpHistorico> Dumps;
    QList<TnArquivoHistorico> Arquivos;
    QStringList Erros;
    // Lines the run reported that were no error (a form of the tools that
    // gave way to another which did the work, a dump renamed).
    QStringList Notas;
    // The old backups the retention removed after the run, one line each.
    QStringList Removidos;

    bool Sucesso() const { return CodigoSaida == 0; }
    // Every dump of the run was restored and matched (false with no dumps).
    bool Testado() const;
    // "concluído sem erros", "concluído com erros" or "parou com erro",
    // followed by ", testado" when every dump was proven.
    QString TextoResultado() const;

    QJsonObject ParaJson() const;
    // nullopt when the object is not a run (a line of something else).
    static std::optional<TnRegistroExecucao> DoJson(const QJsonObject& objeto);

    bool operator==(const TnRegistroExecucao&) const = default;
};

} // namespace tn::tornivo

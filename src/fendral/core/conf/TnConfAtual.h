#pragma once
// Reading the values firebird.conf holds now, and writing the proposal into it
// after a dated copy. The window calls these and shows what they give.

#include "fendral/core/conf/CalculoConf.h"
#include "fendral/core/conf/TnArquivoConf.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace tn::fendral {

struct TnConfAtual {
    bool existe = false; // the file is there: saving is possible
    QString erro;        // it is there but could not be read
    TnValorConf DefaultDbCachePages;
    TnValorConf SortMemBlockSize;  // TempBlockSize
    TnValorConf SortMemUpperLimit; // TempCacheLimit
    TnValorConf LockMemSize;
    TnValorConf RemoteServicePort;
    QStringList linhas; // key + " = " + value of the four tuned keys
};

// The current values, with the defaults the server uses for absent keys
// (the page cache default depends on the server kind).
TnConfAtual LerConfAtual(const QString& caminho, bool classic);

// The firebird.conf of a Firebird root (ending in "/"), in the case of letters
// the installation uses; root + "firebird.conf" when there is none.
QString ArquivoConfDaRaiz(const QString& raiz);

// The server kind the file's ServerMode names: true for Classic, false for
// Super, SuperClassic or no line; nothing when the file cannot be read.
std::optional<bool> ServidorClassic(const QString& caminho);

// The file's name with "bk" + yymmddhhnnsszzz inserted before its
// extension: firebird.conf becomes firebirdbk211231235959123.conf.
QString NomeCopiaDatada(const QString& caminho, const QDateTime& quando);

// Copies the file under its dated name (never over an existing one), then
// writes the four keys into it, every other line as it was. The key lines
// are looked up in the file as it is now, so a file edited since it was
// shown is not written at stale lines. A link is written through and stays
// a link; the dated copy lies beside the file it points to. Returns the
// copy's path; throws tn::TnErro with the system's text, leaving the file
// unchanged, when the copy or the write fails.
QString SalvarConfiguracoes(const QString& caminho, const TnValoresConf& valores,
                            const QDateTime& quando);

} // namespace tn::fendral

#pragma once
// Mails files through an SMTP server, cutting those above a size into
// numbered pieces that travel in separate messages, all over one connection.

#include "shared/arquivo/DividirArquivo.h"
#include "tornivo/core/etapa/TnContextoEtapa.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tn::tornivo {

struct TnOpcoesSMTP {
    bool UsarTLS = false; // STARTTLS required, certificate verified
    QString CaminhoCA;    // trusted certificates; empty: the system's store
    QString Dominio;      // EHLO name; empty: this machine's name
    // The step's context: the bytes of each message as the host's progress,
    // and the cancel token; may be absent.
    TnContextoEtapa* Contexto = nullptr;
};

// Limits of "Dividir Anexo (b)": smaller pieces, or more of them, would fill
// the disk beside the archive and the mailbox with thousands of messages.
constexpr qint64 TamanhoMinimoParteEmail = 64 * 1024;
constexpr qint64 MaximoPartesEmail = 999;

// Why dividirAnexo may not cut a file of tamanhoArquivo bytes named
// nomeArquivo (below the minimum, or more pieces than the maximum); empty
// when it may, or when dividirAnexo is 0 or less (no splitting).
QString ErroDividirAnexo(qint64 tamanhoArquivo, const QString& nomeArquivo, qint64 dividirAnexo);

// Sends the message to the recipients (or, when empty, the blind copies, or
// else the copies; nothing at all when all three are empty). Every file of
// anexos larger than dividirAnexo (when above 0) is cut by DividirArquivo
// into a private folder made beside it (the pieces keep the names
// file.001, file.002, ...; folders that a killed mailing of the same file
// left are removed first); the files and pieces are grouped into messages of at most
// dividirAnexo bytes each (a file or piece never shares a message it would
// overflow), each message carrying the same subject and a body that ends
// with the count and total size of the attachments. A split size that
// ErroDividirAnexo refuses for any of the files raises tn::TnErro before
// anything is made or sent. The pieces and their folder are deleted at the
// end of the call, whether every message went out or not; the files
// themselves never are.
// host is a name or address with an optional ":" + port (25). Raises
// TnErroCurl or tn::TnErro on the first failure; messages already sent stay
// sent.
void EnviarEmailDireto(const QString& host, const QString& usuario, const QString& senha,
                       const QString& remetente, const QString& destinatarios,
                       const QString& copiaOculta, const QString& copia,
                       const QString& responderPara, const QString& assunto, const QString& corpo,
                       const QStringList& anexos, const QString& tipoConteudo, qint32 dividirAnexo,
                       const TnOpcoesSMTP& opcoes = {});

// The same with the attachment paths as one text separated by ";".
void EnviarEmailDireto(const QString& host, const QString& usuario, const QString& senha,
                       const QString& remetente, const QString& destinatarios,
                       const QString& copiaOculta, const QString& copia,
                       const QString& responderPara, const QString& assunto, const QString& corpo,
                       const QString& anexos, const QString& tipoConteudo, qint32 dividirAnexo,
                       const TnOpcoesSMTP& opcoes = {});

// Indexes of the entries of each message, in order: an entry joins the
// message while the sizes already in it plus its own stay within limite (or
// limite is 0 or less); the first entry of a message always goes in.
QList<QList<qsizetype>> AgruparAnexos(const TListaAnexos& anexos, qint64 limite);

// The body lines, each ending in CR LF, then "\r\n\r\nQuant de anexos: "
// count " Tamanho Total: " total with the locale's thousands separators " b".
QString CorpoComTotalAnexos(const QString& corpo, const TListaAnexos& anexos);

} // namespace tn::tornivo

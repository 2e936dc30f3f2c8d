/*
 * Builds a message, cuts oversized attachments into pieces and sends the result as one or more
 * messages through a single TnClienteSMTP. Addresses are read first, then the split size is
 * checked against all files, then pieces are cut, and the client is created last, so a refusal
 * costs neither disk space nor mail. AgruparAnexos decides which entries share a message, and
 * TnProgressoMensagem ties each transfer to the host's bar and cancel token. TnPastasDePartes
 * removes the pieces when the call ends, also through an exception.
 */
#include "tornivo/core/entrega/EnviarEmailDireto.h"

#include "shared/arquivo/ArquivoExclusivo.h"
#include "shared/arquivo/Arquivos.h"
#include "shared/texto/Texto.h"
#include "tornivo/core/entrega/LogEntrega.h"
#include "tornivo/core/entrega/TnClienteSMTP.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace tn::tornivo {

namespace {

// Lines of a text as a message body holds them: each ending in CR LF, a
// final line break adding no empty line.
QString LinhasDoCorpo(const QString& corpo) {
    // CR LF stands first in the pattern so that the pair counts as one break and not two. "a\nb\n"
    // splits into a, b and an empty text, which is dropped; an empty body gives no line at all.
    static const QRegularExpression quebras(QStringLiteral("\r\n|\r|\n"));
    QStringList linhas = corpo.split(quebras);
    if (!linhas.isEmpty() && linhas.last().isEmpty()) {
        linhas.removeLast();
    }
    QString texto;
    for (const QString& l : linhas) {
        texto += l + QStringLiteral("\r\n");
    }
    return texto;
}

// Progress callback for a single message; each message gets a new one, so the bar starts again at
// 0. Its result tells the sender whether to go on: false once the token is set. Without a context
// it always answers true.
class TnProgressoMensagem {
public:
    TnProgressoMensagem(const TnContextoEtapa* contexto, qint64 bytesAnexos)
        : FContexto(contexto), FBytes(bytesAnexos) {
        if (FContexto) {
            FContexto->Host().Progresso(0, FBytes);
        }
    }
    // The library counts encoded bytes; the bar shows bytes of the files.
    bool operator()(qint64 enviados, qint64 total) {
        if (!FContexto) {
            return true;
        }
        if (FContexto->Cancelado()) {
            return false;
        }
        // Encoding makes attachments longer than their files, so the share sent is scaled: 700 of
        // 1400 encoded bytes of a 1000 byte file show as 500. While no total is known the raw
        // count is used, capped at FBytes so the bar cannot pass its end.
        const qint64 valor = total > 0 ? static_cast<qint64>(static_cast<double>(enviados) /
                                                             static_cast<double>(total) *
                                                             static_cast<double>(FBytes))
                                       : std::min(enviados, FBytes);
        // FUltimo begins at -1, so the first value is reported even when it is 0; repeated values
        // do not reach the host.
        if (valor != FUltimo) {
            FUltimo = valor;
            FContexto->Host().Progresso(valor, FBytes);
        }
        return true;
    }

private:
    const TnContextoEtapa* FContexto;
    qint64 FBytes;
    qint64 FUltimo = -1;
};

// The private folders this call cut its pieces into: they go, with the
// pieces, whatever happens, and only they.
class TnPastasDePartes {
public:
    TnPastasDePartes() = default;
    // A copy would delete the same folders in its own destructor, while the first object's pieces
    // may still be waiting to be sent.
    TnPastasDePartes(const TnPastasDePartes&) = delete;
    TnPastasDePartes& operator=(const TnPastasDePartes&) = delete;
    ~TnPastasDePartes() {
        for (const QString& pasta : FPastas) {
            RemoverPastaTemporaria(pasta);
        }
    }

    // A new folder beside arquivo for its pieces; first the folders that a
    // mailing of the same archive killed on the way left there.
    QString Nova(const QString& arquivo) {
        for (const QString& velha : RemoverTemporariosMortos(arquivo)) {
            qCDebug(LogEntrega).noquote() << "Email: removidas as partes deixadas em" << velha;
        }
        QString erro;
        const QString pasta = CriarPastaTemporariaAoLado(arquivo, &erro);
        if (pasta.isEmpty()) {
            throw TnErro(erro);
        }
        // Registered before the path is handed out, so the destructor finds the folder even if
        // cutting the file then fails.
        FPastas.append(pasta);
        return pasta;
    }

private:
    QStringList FPastas;
};

} // namespace

QString ErroDividirAnexo(qint64 tamanhoArquivo, const QString& nomeArquivo, qint64 dividirAnexo) {
    if (dividirAnexo <= 0) {
        return {};
    }
    if (dividirAnexo < TamanhoMinimoParteEmail) {
        return QStringLiteral("\"Dividir Anexo (b)\" = %1 é menor que o mínimo de %2 b (64 KiB); "
                              "nada foi enviado por email.")
            .arg(dividirAnexo)
            .arg(TamanhoMinimoParteEmail);
    }
    // A file that fits in one piece is not cut and so passes. With a split size of 65536, a file
    // of 70000000 bytes would need 1069 pieces and is refused, while one of 65000000 needs 992 and
    // is accepted.
    const qint64 partes = QuantidadePartes(tamanhoArquivo, dividirAnexo);
    if (tamanhoArquivo > dividirAnexo && partes > MaximoPartesEmail) {
        return QStringLiteral("\"Dividir Anexo (b)\" = %1 daria %2 partes de %3, mais que o "
                              "máximo de %4; o arquivo não foi enviado por email.")
            .arg(dividirAnexo)
            .arg(partes)
            .arg(nomeArquivo)
            .arg(MaximoPartesEmail);
    }
    return {};
}

namespace {

// Every attachment is checked before the first piece is made, so a refusal
// leaves nothing behind.
void ConferirDivisao(const QStringList& anexos, qint32 dividirAnexo) {
    // Size 0 tests the minimum by itself, so a split size that is too small is refused even when
    // there are no attachments.
    const QString erro = ErroDividirAnexo(0, QString(), dividirAnexo);
    if (!erro.isEmpty()) {
        throw TnErro(erro);
    }
    for (const QString& caminho : anexos) {
        const QString porArquivo =
            ErroDividirAnexo(TamanhoArquivo(caminho), QFileInfo(caminho).fileName(), dividirAnexo);
        if (!porArquivo.isEmpty()) {
            throw TnErro(porArquivo);
        }
    }
}

} // namespace

// Fills messages in order and does not go back to use space left in an earlier one. Sizes 60, 30,
// 20 and 150 with limit 100 give the indexes 0 and 1, then 2, then 3: the last entry exceeds the
// limit but travels alone. An empty list gives no messages.
QList<QList<qsizetype>> AgruparAnexos(const TListaAnexos& anexos, qint64 limite) {
    QList<QList<qsizetype>> mensagens;
    qsizetype i = 0;
    while (i < anexos.size()) {
        QList<qsizetype> mensagem{i};
        qint64 soma = anexos[i].Tamanho;
        ++i;
        while (i < anexos.size() && (limite <= 0 || soma + anexos[i].Tamanho <= limite)) {
            mensagem.append(i);
            soma += anexos[i].Tamanho;
            ++i;
        }
        mensagens.append(mensagem);
    }
    return mensagens;
}

// The count and total cover the whole list passed in, with pieces counted singly.
// EnviarEmailDireto passes all entries of the mailing, so each message states the same totals and
// the recipient can tell whether some are still to come.
QString CorpoComTotalAnexos(const QString& corpo, const TListaAnexos& anexos) {
    qint64 total = 0;
    for (const TnAnexo& a : anexos) {
        total += a.Tamanho;
    }
    // "#,##0": grouped always, even where the locale's default omits it.
    QLocale local;
    local.setNumberOptions(local.numberOptions() & ~QLocale::OmitGroupSeparator);
    return LinhasDoCorpo(corpo) + QStringLiteral("\r\n\r\nQuant de anexos: ") +
           QString::number(anexos.size()) + QStringLiteral(" Tamanho Total: ") +
           local.toString(total) + QStringLiteral(" b");
}

void EnviarEmailDireto(const QString& host, const QString& usuario, const QString& senha,
                       const QString& remetente, const QString& destinatarios,
                       const QString& copiaOculta, const QString& copia,
                       const QString& responderPara, const QString& assunto, const QString& corpo,
                       const QStringList& anexos, const QString& tipoConteudo, qint32 dividirAnexo,
                       const TnOpcoesSMTP& opcoes) {
    TnMensagemSMTP mensagem;
    QString para = destinatarios;
    QString oculta = copiaOculta;
    QString comCopia = copia;
    // The list that takes the place of the missing recipients is cleared, so its addresses are not
    // used twice. Blind copies come before copies; if they are promoted, the copies still stay
    // copies.
    if (para.trimmed().isEmpty()) {
        if (!oculta.trimmed().isEmpty()) {
            para = oculta;
            oculta.clear();
        } else if (!comCopia.trimmed().isEmpty()) {
            para = comCopia;
            comCopia.clear();
        } else {
            return;
        }
    }
    mensagem.Para = LerEnderecos(para);
    mensagem.CopiaOculta = LerEnderecos(oculta);
    mensagem.Copia = LerEnderecos(comCopia);
    mensagem.ResponderPara = LerEnderecos(responderPara);
    // Text that is not blank may still yield no address; this too ends the call without a message
    // or an error.
    if (mensagem.Para.isEmpty()) {
        return;
    }
    const QList<TnEnderecoEmail> remetentes = LerEnderecos(remetente);
    if (remetentes.isEmpty()) {
        throw TnErroCurl(QStringLiteral("Remetente não informado"), CURLE_URL_MALFORMAT);
    }
    mensagem.Remetente = remetentes.first();
    mensagem.Assunto = assunto;
    mensagem.TipoConteudo = tipoConteudo;
    mensagem.Corpo = LinhasDoCorpo(corpo);

    ConferirDivisao(anexos, dividirAnexo);
    TListaAnexos lista;
    // Pieces go into a private folder beside their archive (no other user
    // can plant or swap a name there); they keep their names, which the
    // messages carry.
    TnPastasDePartes pastas;
    if (!anexos.isEmpty()) {
        for (const QString& caminho : anexos) {
            const qint64 tamanho = TamanhoArquivo(caminho);
            // A file exactly as large as the split size stays whole. Its entry names the file
            // itself, which lies outside the folders that pastas deletes.
            if (dividirAnexo > 0 && tamanho > dividirAnexo) {
                DividirArquivo(caminho, pastas.Nova(caminho), &lista, dividirAnexo);
            } else {
                lista.append(TnAnexo{caminho, tamanho, false});
            }
        }
        mensagem.Corpo = CorpoComTotalAnexos(corpo, lista);
    }

    TnConexaoSMTP conexao;
    conexao.Endereco = SepararHostPorta(host, 25);
    // Without a user name the password is left out too, and the connection carries no login.
    if (!usuario.isEmpty()) {
        conexao.Usuario = usuario;
        conexao.Senha = senha;
    }
    conexao.UsarTLS = opcoes.UsarTLS;
    conexao.CaminhoCA = opcoes.CaminhoCA;
    conexao.Dominio = opcoes.Dominio;
    // Declared after pastas, so it is destroyed first: the pieces are still on disk while the
    // client exists, also when an exception unwinds the call.
    TnClienteSMTP cliente(conexao);

    // AgruparAnexos gives no groups for an empty list, so a message without attachments has to be
    // sent here; the loop below then does nothing.
    if (lista.isEmpty()) {
        if (opcoes.Contexto && opcoes.Contexto->Cancelado()) {
            throw TnErroCurl(QStringLiteral("Envio cancelado pelo usuário"),
                             CURLE_ABORTED_BY_CALLBACK);
        }
        cliente.Enviar(mensagem, TnProgressoMensagem(opcoes.Contexto, 0));
    }
    // The split size is also the limit of a message, counted in file bytes before encoding.
    // Entries of 1000000, 1000000, 500000 and 400000 bytes with limit 1000000 leave as three
    // messages, the last carrying two entries.
    for (const QList<qsizetype>& grupo : AgruparAnexos(lista, dividirAnexo)) {
        if (opcoes.Contexto && opcoes.Contexto->Cancelado()) {
            throw TnErroCurl(QStringLiteral("Envio cancelado pelo usuário"),
                             CURLE_ABORTED_BY_CALLBACK);
        }
        // The same message object serves all groups: recipients, subject and body stay, but
        // without clearing, each message would carry the attachments of the earlier ones again.
        mensagem.Anexos.clear();
        qint64 bytes = 0;
        for (const qsizetype i : grupo) {
            mensagem.Anexos.append(lista[i].Caminho);
            bytes += lista[i].Tamanho;
        }
        cliente.Enviar(mensagem, TnProgressoMensagem(opcoes.Contexto, bytes));
    }
    cliente.Desconectar();
}

void EnviarEmailDireto(const QString& host, const QString& usuario, const QString& senha,
                       const QString& remetente, const QString& destinatarios,
                       const QString& copiaOculta, const QString& copia,
                       const QString& responderPara, const QString& assunto, const QString& corpo,
                       const QString& anexos, const QString& tipoConteudo, qint32 dividirAnexo,
                       const TnOpcoesSMTP& opcoes) {
    // An empty text must become an empty list: a single empty path in it would be counted as an
    // attachment.
    EnviarEmailDireto(host, usuario, senha, remetente, destinatarios, copiaOculta, copia,
                      responderPara, assunto, corpo,
                      anexos.isEmpty() ? QStringList() : DividirTexto(anexos, QStringLiteral(";")),
                      tipoConteudo, dividirAnexo, opcoes);
}

} // namespace tn::tornivo

#include "tornivo/core/entrega/EnviarEmailDireto.h"

#include "shared/arquivo/Arquivos.h"
#include "shared/texto/Texto.h"
#include "tornivo/core/entrega/TnClienteSMTP.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace tn::tornivo {

namespace {

// Lines of a text as a message body holds them: each ending in CR LF, a
// final line break adding no empty line.
QString LinhasDoCorpo(const QString& corpo) {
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
        const qint64 valor = total > 0 ? static_cast<qint64>(static_cast<double>(enviados) /
                                                             static_cast<double>(total) *
                                                             static_cast<double>(FBytes))
                                       : std::min(enviados, FBytes);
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

} // namespace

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

    TListaAnexos lista;
    if (!anexos.isEmpty()) {
        for (const QString& caminho : anexos) {
            const qint64 tamanho = TamanhoArquivo(caminho);
            if (dividirAnexo > 0 && tamanho > dividirAnexo) {
                DividirArquivo(caminho, QString(), &lista, dividirAnexo);
            } else {
                lista.append(TnAnexo{caminho, tamanho, false});
            }
        }
        mensagem.Corpo = CorpoComTotalAnexos(corpo, lista);
    }

    TnConexaoSMTP conexao;
    conexao.Endereco = SepararHostPorta(host, 25);
    if (!usuario.isEmpty()) {
        conexao.Usuario = usuario;
        conexao.Senha = senha;
    }
    conexao.UsarTLS = opcoes.UsarTLS;
    conexao.CaminhoCA = opcoes.CaminhoCA;
    conexao.Dominio = opcoes.Dominio;
    TnClienteSMTP cliente(conexao);

    if (lista.isEmpty()) {
        if (opcoes.Contexto && opcoes.Contexto->Cancelado()) {
            throw TnErroCurl(QStringLiteral("Envio cancelado pelo usuário"),
                             CURLE_ABORTED_BY_CALLBACK);
        }
        cliente.Enviar(mensagem, TnProgressoMensagem(opcoes.Contexto, 0));
    }
    for (const QList<qsizetype>& grupo : AgruparAnexos(lista, dividirAnexo)) {
        if (opcoes.Contexto && opcoes.Contexto->Cancelado()) {
            throw TnErroCurl(QStringLiteral("Envio cancelado pelo usuário"),
                             CURLE_ABORTED_BY_CALLBACK);
        }
        mensagem.Anexos.clear();
        qint64 bytes = 0;
        for (const qsizetype i : grupo) {
            mensagem.Anexos.append(lista[i].Caminho);
            bytes += lista[i].Tamanho;
        }
        cliente.Enviar(mensagem, TnProgressoMensagem(opcoes.Contexto, bytes));
    }
    cliente.Desconectar();

    for (const TnAnexo& a : lista) {
        if (a.Parte) {
            QFile::remove(a.Caminho);
        }
    }
}

void EnviarEmailDireto(const QString& host, const QString& usuario, const QString& senha,
                       const QString& remetente, const QString& destinatarios,
                       const QString& copiaOculta, const QString& copia,
                       const QString& responderPara, const QString& assunto, const QString& corpo,
                       const QString& anexos, const QString& tipoConteudo, qint32 dividirAnexo,
                       const TnOpcoesSMTP& opcoes) {
    EnviarEmailDireto(host, usuario, senha, remetente, destinatarios, copiaOculta, copia,
                      responderPara, assunto, corpo,
                      anexos.isEmpty() ? QStringList() : DividirTexto(anexos, QStringLiteral(";")),
                      tipoConteudo, dividirAnexo, opcoes);
}

} // namespace tn::tornivo

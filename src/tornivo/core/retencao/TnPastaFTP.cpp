/*
 * Lists and deletes the files of an FTP folder over one session, which Conectar opens on first
 * need and the destructor closes. Listing and removal both go through Conectar first and then work
 * with bare names in the folder it entered. Listar steps down from the richest listing to the
 * plainest, so what an item tells depends on the step that answered: fields that step does not
 * give keep their "not told" values.
 */
#include "tornivo/core/retencao/TnPastaFTP.h"

#include "tornivo/core/entrega/ListagemLonga.h"
#include "tornivo/core/entrega/TnClienteFTP.h"
#include "tornivo/core/retencao/LogRetencao.h"

#include <QDateTime>

namespace tn::tornivo {

TnPastaFTP::TnPastaFTP(TnConfigFTP config) : FConfig(std::move(config)) {}

// An exception leaving a destructor would end the program, so an error while closing is swallowed
// here.
TnPastaFTP::~TnPastaFTP() {
    if (FCliente) {
        try {
            FCliente->Desconectar();
        } catch (const TnErro&) {
            // Closing is the last thing done: nothing is lost.
        }
    }
}

// Brings the folder to one form for messages: "backup\dia" on host h reads "FTP h/backup/dia".
QString TnPastaFTP::Descricao() const {
    QString pasta = FConfig.Diretorio;
    pasta.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!pasta.startsWith(QLatin1Char('/'))) {
        pasta.prepend(QLatin1Char('/'));
    }
    return QStringLiteral("FTP ") + FConfig.Host + pasta;
}

bool TnPastaFTP::Conectar(QString& erro) {
    if (FCliente) {
        return true;
    }
    try {
        auto cliente = std::make_unique<TnClienteFTP>(FConfig.Conexao());
        cliente->Conectar();
        bool doRaiz = false;
        const QStringList elementos = ElementosPastaFTP(FConfig.Diretorio, &doRaiz);
        cliente->EntrarPastas(elementos, doRaiz);
        // Stored only after connecting and entering the folder have both succeeded. A set FCliente
        // therefore means a session ready for use, and after a failure the next call starts
        // afresh.
        FCliente = std::move(cliente);
        return true;
    } catch (const TnErro& e) {
        erro = Descricao() + QStringLiteral(": ") + e.Mensagem();
        return false;
    }
}

QList<TnItemRetencao> TnPastaFTP::LerMlsd(const QByteArray& listagem) {
    QList<TnItemRetencao> itens;
    for (QByteArray linha : listagem.split('\n')) {
        if (linha.endsWith('\r')) {
            linha.chop(1);
        }
        // "fact=value;fact=value; name": the name follows the first blank.
        const qsizetype espaco = linha.indexOf(' ');
        // No blank means no name, and a blank in first place means no facts, so nothing says the
        // entry is a file.
        if (espaco <= 0) {
            continue;
        }
        TnItemRetencao item;
        item.Nome = QString::fromUtf8(linha.mid(espaco + 1));
        bool arquivo = false;
        // Facts may come in any order. unix.uid overwrites the owner while unix.owner only fills
        // an empty one, so a uid that is given wins in either order.
        for (const QByteArray& fato : linha.left(espaco).split(';')) {
            const qsizetype igual = fato.indexOf('=');
            if (igual <= 0) {
                continue;
            }
            const QByteArray chave = fato.left(igual).toLower();
            const QByteArray valor = fato.mid(igual + 1);
            if (chave == "type") {
                arquivo = valor.toLower() == "file";
            } else if (chave == "size") {
                bool ok = false;
                const qint64 n = valor.toLongLong(&ok);
                // A size that is not a number counts as not told, rather than as an empty file.
                item.Tamanho = ok ? n : -1;
            } else if (chave == "unix.uid" || (chave == "unix.owner" && item.Dono.isEmpty())) {
                // Servers give one or the other; a server's own choice is
                // the same for every file, so either compares.
                item.Dono = QString::fromUtf8(valor);
            } else if (chave == "modify") {
                // The first 14 characters are the date and time to the second; a fraction such as
                // ".123" after them is cut, as the format would not accept it.
                QDateTime d = QDateTime::fromString(QString::fromLatin1(valor.left(14)),
                                                    QStringLiteral("yyyyMMddHHmmss"));
                // Marks the digits as UTC without shifting them. It must come before toLocalTime,
                // which would otherwise take them for local time already.
                d.setTimeSpec(Qt::UTC);
                item.Modificado = d.isValid() ? d.toLocalTime() : QDateTime();
            }
        }
        // Entries without type=file, the folder's own entry among them, are dropped here. A name
        // with a slash goes too, since items must lie directly in the folder.
        if (arquivo && !item.Nome.isEmpty() && !item.Nome.contains(QLatin1Char('/'))) {
            itens.append(item);
        }
    }
    return itens;
}

bool TnPastaFTP::Listar(QList<TnItemRetencao>& itens, QString& erro) {
    itens.clear();
    if (!Conectar(erro)) {
        return false;
    }
    try {
        itens = LerMlsd(FCliente->ListarFatos());
        return true;
    } catch (const TnErroCurl& e) {
        qCDebug(LogRetencao).noquote() << "FTP: MLSD não respondido:" << e.Mensagem();
    }
    // Servers without MLSD mostly answer LIST in the Unix long form, which
    // tells files from folders and names each file's owner.
    try {
        const QList<TnItemListagem> longa =
            LerListagemLonga(FCliente->ListarLongo(), QDateTime::currentDateTime());
        for (const TnItemListagem& item : longa) {
            if (item.Arquivo) {
                itens.append({item.Nome, item.Tamanho, item.Modificado, item.Dono, false});
            }
        }
        // Tests the parsed lines, not the files kept: a folder holding only subfolders is a full
        // answer with no items. With no line parsed, the folder may be empty or the format
        // unknown, so the plain name list is asked for.
        if (!longa.isEmpty()) {
            return true;
        }
    } catch (const TnErroCurl& e) {
        qCDebug(LogRetencao).noquote() << "FTP: LIST não respondido:" << e.Mensagem();
    }
    try {
        // Names alone do not tell files from folders, and size, date and owner stay unknown for
        // these items.
        for (const QString& nome : FCliente->Listar()) {
            TnItemRetencao item;
            item.Nome = nome;
            itens.append(item);
        }
        return true;
    } catch (const TnErro& e) {
        erro = Descricao() + QStringLiteral(": ") + e.Mensagem();
        return false;
    }
}

// Expects nome as the listing gave it, relative to the folder Conectar entered.
bool TnPastaFTP::Remover(const QString& nome, QString& erro) {
    if (!Conectar(erro)) {
        return false;
    }
    try {
        FCliente->Apagar(nome);
        return true;
    } catch (const TnErro& e) {
        erro = Descricao() + QStringLiteral(": ") + nome + QLatin1Char(' ') + e.Mensagem();
        return false;
    }
}

} // namespace tn::tornivo

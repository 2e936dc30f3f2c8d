#include "tornivo/core/pacote/TnCompactador7Zip.h"

#include "shared/arquivo/ArquivoExclusivo.h"
#include "shared/arquivo/TnPastaAoLado.h"
#include "shared/processo/LocalizarPrograma.h"
#include "shared/programa/TnErro.h"
#include "shared/texto/CodePage.h"
#include "shared/texto/Texto.h"
#include "tornivo/core/etapa/TnAbortoSilencioso.h"
#include "tornivo/core/pacote/FontesPacote.h"
#include "tornivo/core/pacote/LogPacote.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace tn::tornivo {

namespace {

// The lists' line end, as 7-Zip's list files are written on every system.
const QString kFimLinhaLista = QStringLiteral("\r\n");
const QString kListaInclusao = QStringLiteral("fi.txt");
const QString kListaExclusao = QStringLiteral("fe.txt");
constexpr int kAbortoSilencioso = 259;
// 7-Zip's own codes: 1 a warning (a file it could not read; the archive holds
// the rest), 0 nothing to say. Anything else leaves no archive to trust.
constexpr int kAviso7Zip = 1;

QString ComFimDeLinha(const QStringList& linhas) {
    QString texto;
    for (const QString& l : linhas) {
        texto += l + kFimLinhaLista;
    }
    return texto;
}

// A folder removed with what is in it when the archive is done.
class TnPastaDescartavel {
public:
    explicit TnPastaDescartavel(QString pasta) : FPasta(std::move(pasta)) {}
    ~TnPastaDescartavel() { RemoverPastaTemporaria(FPasta); }
    TnPastaDescartavel(const TnPastaDescartavel&) = delete;
    TnPastaDescartavel& operator=(const TnPastaDescartavel&) = delete;
    const QString& Caminho() const { return FPasta; }

private:
    QString FPasta;
};

} // namespace

QString Texto7ZipNaoEncontrado() {
    return QStringLiteral("7-Zip\\7z.exe não encontrado.");
}

bool TnCompactador7Zip::Localizar7Zip() {
    for (const char* nome : {"7zz", "7z", "7za"}) {
        FFile7Zip = LocalizarNoPath(QString::fromLatin1(nome));
        if (!FFile7Zip.isEmpty()) {
            return true;
        }
    }
    return false;
}

QString TnCompactador7Zip::TextoListaInclusao(const TBackupFile& grupo) {
    QStringList linhas;
    for (const TBackupItem& item : grupo.BackupItems) {
        // 7-Zip runs in "/", so the source is given from there.
        linhas.append(item.FileName.startsWith(QLatin1Char('/')) ? item.FileName.mid(1)
                                                                 : item.FileName);
    }
    return ComFimDeLinha(linhas);
}

void TnCompactador7Zip::Compactar7Zip(const TnPlanoBackup& plano, TnContextoEtapa& contexto) {
    if (FFile7Zip.isEmpty()) {
        throw TnErro(Texto7ZipNaoEncontrado());
    }
    for (const TBackupFile& grupo : plano) {
        // Names that appear while packing are not this packer's to make.
        const qsizetype total = grupo.FileBackup.size();
        for (qsizetype i = 0; i < total; ++i) {
            CompactarArquivo(grupo, grupo.FileBackup.at(i), contexto);
        }
    }
}

QStringList TnCompactador7Zip::LinhasInclusao(const TBackupFile& grupo, const QString& nome,
                                              TnContextoEtapa& contexto) {
    QStringList linhas;
    for (const TBackupItem& item : grupo.BackupItems) {
        const TnFonteConferida fonte = ConferirFonte(item);
        if (!fonte.Erro.isEmpty()) {
            contexto.Erros().Adicionar(QStringLiteral("Compactar7Zip: ") + nome + QLatin1Char(' ') +
                                       fonte.Erro);
            continue;
        }
        for (const QString& especial : EntradasEspeciais(item, fonte, Exclusoes)) {
            contexto.Nota(TextoEntradaEspecial(especial));
        }
        // Links are stored as links (-snl), and then 7-Zip refuses any path
        // that passes through one: each line is given by its real path, so a
        // link the user named is followed as written.
        QString caminho = fonte.Real;
        if (fonte.Mascara) {
            const QString pasta =
                QFileInfo(item.Dir.isEmpty() ? QStringLiteral("/") : item.Dir).canonicalFilePath();
            const QString mascara =
                fonte.Caminho.mid(fonte.Caminho.lastIndexOf(QLatin1Char('/')) + 1);
            caminho = (pasta.isEmpty() ? item.Dir : pasta) + QLatin1Char('/') + mascara;
        } else if (fonte.Pasta && caminho != QStringLiteral("/")) {
            caminho += QLatin1Char('/');
        }
        TBackupItem real;
        real.FileName = caminho;
        TBackupFile umItem;
        umItem.BackupItems.append(real);
        linhas << TextoListaInclusao(umItem).chopped(kFimLinhaLista.size());
    }
    return linhas;
}

void TnCompactador7Zip::CompactarArquivo(const TBackupFile& grupo, const QString& nome,
                                         TnContextoEtapa& contexto) {
    const QString sep = TnRelatorioErros::Separador();
    const QString& dir = contexto.FDirDestino;
    const QString arquivo = dir + nome;
    const QString naoCriado = QStringLiteral("Arquivo não foi criado: ") + arquivo;

    const QStringList inclusao = LinhasInclusao(grupo, nome, contexto);
    if (inclusao.isEmpty()) {
        contexto.Erros().Adicionar(naoCriado);
        return;
    }
    // The lists live where no other user can read or swap them; the copies
    // users look at are written once 7-Zip has read them.
    QString erro;
    const QString prefixoListas = QStringLiteral("tornivo-7zip");
    for (const QString& r : RemoverPastasTemporariasMortas(prefixoListas)) {
        qCDebug(LogPacote).noquote() << "Listas de uma execução interrompida removidas:" << r;
    }
    TnPastaDescartavel listas(CriarPastaTemporariaPrivada(prefixoListas, &erro));
    if (listas.Caminho().isEmpty()) {
        throw TnErro(erro);
    }
    const QByteArray textoInclusao = ParaAnsi(ComFimDeLinha(inclusao));
    const QByteArray textoExclusao = ParaAnsi(ComFimDeLinha(Exclusoes));
    const bool comExclusoes = !Exclusoes.isEmpty();
    const QString fi = listas.Caminho() + QLatin1Char('/') + kListaInclusao;
    const QString fe = listas.Caminho() + QLatin1Char('/') + kListaExclusao;
    if (!GravarArquivoNovo(fi, textoInclusao, &erro) ||
        (comExclusoes && !GravarArquivoNovo(fe, textoExclusao, &erro))) {
        throw TnErro(erro);
    }
    // 7-Zip writes by name into a folder of its own beside the archive,
    // which only this user may enter and which it reaches through this
    // process's descriptor; the finished archive is renamed into place, so
    // nothing under the archive's name is ever incomplete.
    TnPastaAoLado saida(arquivo);
    if (!saida.Valida()) {
        throw TnErro(saida.Erro());
    }
    const QString temporario = saida.CaminhoFixo(nome);

    const QString& senha = contexto.FPassword;
    const bool comSenha = !senha.isEmpty();
    TnComando comando = Comando7Zip(temporario, fi, comExclusoes ? fe : QString(), comSenha,
                                    LocalizarNoPath(QStringLiteral("stdbuf")));
    comando.exibicao = FFile7Zip + QStringLiteral(" a ") + arquivo;
    if (comSenha) {
        // The password travels on standard input, never in the arguments.
        comando.entrada = ParaAnsi(senha + QLatin1Char('\n'));
        comando.segredos = {senha};
    }
    qCDebug(LogPacote).noquote() << "7-Zip:" << comando.programa << comando.argumentos.join(' ');

    FLogCmd.clear();
    // 7-Zip names each file it adds ("+ name") and redraws its percentage;
    // the status line shows both and the bar follows, and only 7-Zip's
    // other lines (its report, its errors) go into the log of the run.
    static const QRegularExpression progresso(
        QStringLiteral("^\\s*(\\d{1,3})%(?:\\s+\\d+)?(?:\\s+\\+\\s+(.*))?$"));
    QString atual;
    int percentual = 0;
    const TnManipuladorLinha manipulador = [this, &contexto, &sep, &atual,
                                            &percentual](const QString& linha, bool&) {
        // The blanks 7-Zip draws over its percentage are no line of its.
        if (!linha.isEmpty() && linha.trimmed().isEmpty()) {
            return;
        }
        const QRegularExpressionMatch m = progresso.match(linha);
        if (m.hasMatch() || linha.startsWith(QLatin1String("+ "))) {
            if (m.hasMatch()) {
                percentual = m.captured(1).toInt();
                contexto.Host().Progresso(percentual, 100);
                if (!m.captured(2).isEmpty()) {
                    atual = m.captured(2);
                }
            } else {
                atual = linha.mid(2);
            }
            contexto.Host().Status(
                QStringLiteral("Compactando %1%: /%2").arg(percentual).arg(atual));
            return;
        }
        AdicionarTexto(FLogCmd, linha, sep);
        contexto.Host().Status(linha);
    };
    const std::atomic<bool>* cancelar = contexto.Cancelamento().Sinal();
    const int codigo = Executor ? Executor(comando, manipulador, cancelar)
                                : ExecutarComando(comando, manipulador, cancelar);

    qCDebug(LogPacote).noquote() << "7-Zip terminou com o código" << codigo << "para" << arquivo;
    if (codigo == kAbortoSilencioso) {
        throw TnAbortoSilencioso();
    }
    if (codigo != 0) {
        contexto.Erros().Adicionar(QStringLiteral("Erro ") + QString::number(codigo) +
                                   QStringLiteral(" executando: ") + comando.exibicao + sep +
                                   FLogCmd);
    }
    if ((codigo == 0 || codigo == kAviso7Zip) && saida.Existe(nome)) {
        if (!saida.ColocarNoLugar(nome, arquivo, &erro)) {
            contexto.Erros().Adicionar(erro);
        }
    }
    if (!QFileInfo(arquivo).isFile()) {
        contexto.Erros().Adicionar(naoCriado);
    }

    // What was packed, for the user to look at: new files, private.
    if (!GravarArquivoNovo(dir + kListaInclusao, textoInclusao, &erro) ||
        (comExclusoes && !GravarArquivoNovo(dir + kListaExclusao, textoExclusao, &erro))) {
        contexto.Erros().Adicionar(erro);
    }
}

TnComando TnCompactador7Zip::Comando7Zip(const QString& arquivo, const QString& listaInclusao,
                                         const QString& listaExclusao, bool comSenha,
                                         const QString& stdbuf) const {
    TnComando c;
    // Into a pipe 7-Zip holds its lines back until it ends; line buffering
    // lets the status line follow it.
    if (!stdbuf.isEmpty()) {
        c.programa = stdbuf;
        c.argumentos << QStringLiteral("-oL") << FFile7Zip;
    } else {
        c.programa = FFile7Zip;
    }
    // Recursion for masks only ("r0"): a folder or file is looked up where
    // it is named, so 7-Zip never searches the whole disk for any entry of
    // that name. The list's paths are relative to "/", its working folder.
    // "-bsp1 -bb1": the percentage and the name of each file added, on the
    // standard output the status line reads.
    c.argumentos << QStringLiteral("a") << arquivo << QStringLiteral("-snl")
                 << QStringLiteral("-bsp1") << QStringLiteral("-bb1")
                 << QStringLiteral("-ir0@") + listaInclusao;
    if (!listaExclusao.isEmpty()) {
        c.argumentos << QStringLiteral("-xr@") + listaExclusao;
    }
    if (comSenha) {
        c.argumentos << QStringLiteral("-p");
    }
    c.pasta = QStringLiteral("/");
    return c;
}

} // namespace tn::tornivo

#include "tornivo/core/pacote/TnCompactador7Zip.h"

#include "shared/arquivo/ArquivoAtomico.h"
#include "shared/arquivo/GravarArquivo.h"
#include "shared/processo/LocalizarPrograma.h"
#include "shared/programa/TnErro.h"
#include "shared/texto/CodePage.h"
#include "shared/texto/Texto.h"
#include "tornivo/core/etapa/TnAbortoSilencioso.h"
#include "tornivo/core/pacote/LogPacote.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tn::tornivo {

namespace {

// The lists' line end, as 7-Zip's list files are written on every system.
const QString kFimLinhaLista = QStringLiteral("\r\n");
const QString kListaInclusao = QStringLiteral("fi.txt");
const QString kListaExclusao = QStringLiteral("fe.txt");
const QString kScript = QStringLiteral("7zcomand.sh");
constexpr int kAbortoSilencioso = 259;

// A shell word that stands for exactly this text.
QString Citar(const QString& texto) {
    QString r = texto;
    r.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

QString ComFimDeLinha(const QStringList& linhas) {
    QString texto;
    for (const QString& l : linhas) {
        texto += l + kFimLinhaLista;
    }
    return texto;
}

// The lists are replaced whole, even a read-only one left behind: packing
// from a stale list would store other sources than the job names.
void GravarLista(const QString& caminho, const QString& texto) {
    const QString pasta = QFileInfo(caminho).path();
    if (!QDir().mkpath(pasta)) {
        throw TnErro(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(pasta));
    }
    QFile::remove(caminho);
    QString erro;
    if (!GravarArquivoAtomico(caminho, ParaAnsi(texto), &erro)) {
        throw TnErro(erro);
    }
}

// GravarArquivo leaves a read-only file alone; a script that is not the one
// just built must never run.
void GravarScript(const QString& caminho, const QString& texto) {
    QFile::remove(caminho);
    GravarArquivo(texto, caminho, true);
    QFile lido(caminho);
    if (!lido.open(QIODevice::ReadOnly) || lido.readAll() != ParaAnsi(texto)) {
        throw TnErro(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(caminho));
    }
}

class TnRemoverAoSair {
public:
    explicit TnRemoverAoSair(QString caminho) : FCaminho(std::move(caminho)) {}
    ~TnRemoverAoSair() { QFile::remove(FCaminho); }
    TnRemoverAoSair(const TnRemoverAoSair&) = delete;
    TnRemoverAoSair& operator=(const TnRemoverAoSair&) = delete;

private:
    QString FCaminho;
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

QString TnCompactador7Zip::TextoScript(const QString& dirDestino, const QString& arquivo,
                                       bool comExclusoes, bool comSenha,
                                       const QString& stdbuf) const {
    // Recursion for masks only ("r0"): a folder or file is looked up where it
    // is named, so 7-Zip reports one that is missing instead of searching the
    // whole disk for any entry of that name and packing what it finds.
    // Into a pipe 7-Zip holds its lines back until it ends; line buffering
    // lets the status line follow it.
    const QString linhaALinha =
        stdbuf.isEmpty() ? QString() : Citar(stdbuf) + QStringLiteral(" -oL ");
    QString chamada = QStringLiteral("exec ") + linhaALinha + Citar(FFile7Zip) +
                      QStringLiteral(" a ") + Citar(arquivo) + QStringLiteral(" -ir0@") +
                      Citar(dirDestino + kListaInclusao);
    if (comExclusoes) {
        chamada += QStringLiteral(" -xr@") + Citar(dirDestino + kListaExclusao);
    }
    if (comSenha) {
        chamada += QStringLiteral(" -p");
    }
    return QStringLiteral("#!/bin/sh\n") + QStringLiteral("cd ") + Citar(QStringLiteral("/")) +
           QStringLiteral("\n") + chamada;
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

void TnCompactador7Zip::CompactarArquivo(const TBackupFile& grupo, const QString& nome,
                                         TnContextoEtapa& contexto) {
    const QString sep = TnRelatorioErros::Separador();
    const QString& dir = contexto.FDirDestino;
    const QString arquivo = dir + nome;
    GravarLista(dir + kListaInclusao, TextoListaInclusao(grupo));
    const bool comExclusoes = !Exclusoes.isEmpty();
    if (comExclusoes) {
        GravarLista(dir + kListaExclusao, ComFimDeLinha(Exclusoes));
    }
    const QString& senha = contexto.FPassword;
    const bool comSenha = !senha.isEmpty();
    const QString script = dir + kScript;
    const QString textoScript = TextoScript(dir, arquivo, comExclusoes, comSenha,
                                            LocalizarNoPath(QStringLiteral("stdbuf")));
    GravarScript(script, textoScript);
    // The password travels on standard input, never in the script.
    qCDebug(LogPacote).noquote() << "7-Zip:" << textoScript.section(QLatin1Char('\n'), -1);

    int codigo = 0;
    {
        TnRemoverAoSair removerScript(script);
        FLogCmd.clear();

        TnComando comando;
        comando.programa = QStringLiteral("/bin/sh");
        comando.argumentos = {script};
        if (comSenha) {
            comando.entrada = ParaAnsi(senha + QLatin1Char('\n'));
            comando.segredos = {senha};
        }
        const TnManipuladorLinha manipulador = [this, &contexto, &sep](const QString& linha,
                                                                       bool&) {
            AdicionarTexto(FLogCmd, linha, sep);
            contexto.Host().Status(linha);
        };
        const std::atomic<bool>* cancelar = contexto.Cancelamento().Sinal();
        codigo = Executor ? Executor(comando, manipulador, cancelar)
                          : ExecutarComando(comando, manipulador, cancelar);
    }

    qCDebug(LogPacote).noquote() << "7-Zip terminou com o código" << codigo << "para" << arquivo;
    if (codigo == kAbortoSilencioso) {
        throw TnAbortoSilencioso();
    }
    if (codigo == TnCodigoCancelado || codigo == TnCodigoIlegivel) {
        // 7-Zip was stopped before it finished: what it wrote is no archive.
        QFile::remove(arquivo);
    }
    if (codigo != 0) {
        contexto.Erros().Adicionar(QStringLiteral("Erro ") + QString::number(codigo) +
                                   QStringLiteral(" executando: ") + script + sep + FLogCmd);
    }
    if (!QFileInfo(arquivo).isFile()) {
        contexto.Erros().Adicionar(QStringLiteral("Arquivo não foi criado: ") + arquivo);
    }
}

} // namespace tn::tornivo

#include "tornivo/core/pacote/TnCompactador7Zip.h"

#include "shared/arquivo/ArquivoAtomico.h"
#include "shared/texto/CodePage.h"
#include "shared/programa/TnErro.h"
#include "shared/arquivo/GravarArquivo.h"
#include "shared/processo/LocalizarPrograma.h"
#include "shared/texto/Texto.h"
#include "tornivo/core/etapa/TnFlagAndamento.h"
#include "tornivo/core/etapa/TnAbortoSilencioso.h"
#include "tornivo/core/pacote/LogPacote.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tn::tornivo {

namespace {

const QString kFimLinha = QStringLiteral("\r\n");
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
        texto += l + kFimLinha;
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

QString TnCompactador7Zip::TextoScript(const QString& arquivo, bool comExclusoes, bool comSenha,
                                       const QString& stdbuf) const {
    // Recursion for masks only ("r0"): a folder or file is looked up where it
    // is named, so 7-Zip reports one that is missing instead of searching the
    // whole disk for any entry of that name and packing what it finds.
    // Into a pipe 7-Zip holds its lines back until it ends; line buffering
    // lets the status line follow it and a cancel be seen at its next line.
    const QString linhaALinha =
        stdbuf.isEmpty() ? QString() : Citar(stdbuf) + QStringLiteral(" -oL ");
    QString chamada = QStringLiteral("exec ") + linhaALinha + Citar(FFile7Zip) +
                      QStringLiteral(" a ") + Citar(arquivo) + QStringLiteral(" -ir0@") +
                      Citar(FDirDestino + kListaInclusao);
    if (comExclusoes) {
        chamada += QStringLiteral(" -xr@") + Citar(FDirDestino + kListaExclusao);
    }
    if (comSenha) {
        chamada += QStringLiteral(" -p");
    }
    return QStringLiteral("#!/bin/sh\n") + QStringLiteral("cd ") + Citar(QStringLiteral("/")) +
           QStringLiteral("\n") + chamada;
}

void TnCompactador7Zip::LinhaSaida7Zip(const QString& linha, bool& abortar) {
    AdicionarTexto(FLogCmd, linha, kFimLinha);
    if (Status) {
        Status(linha);
    }
    if (FlagEm7Zip()) {
        abortar = FlagCancel7Zip();
    }
}

void TnCompactador7Zip::Compactar7Zip(const TnPlanoBackup& plano, QString& FErro) {
    if (FFile7Zip.isEmpty()) {
        throw TnErro(Texto7ZipNaoEncontrado());
    }
    for (const TBackupFile& grupo : plano) {
        // Names that appear while packing are not this packer's to make.
        const qsizetype total = grupo.FileBackup.size();
        for (qsizetype i = 0; i < total; ++i) {
            CompactarArquivo(grupo, grupo.FileBackup.at(i), FErro);
        }
    }
}

void TnCompactador7Zip::CompactarArquivo(const TBackupFile& grupo, const QString& nome,
                                         QString& FErro) {
    const QString arquivo = FDirDestino + nome;
    GravarLista(FDirDestino + kListaInclusao, TextoListaInclusao(grupo));
    const bool comExclusoes = !Exclusoes.isEmpty();
    if (comExclusoes) {
        GravarLista(FDirDestino + kListaExclusao, ComFimDeLinha(Exclusoes));
    }
    const bool comSenha = !FPassword.isEmpty();
    const QString script = FDirDestino + kScript;
    const QString textoScript =
        TextoScript(arquivo, comExclusoes, comSenha, LocalizarNoPath(QStringLiteral("stdbuf")));
    GravarScript(script, textoScript);
    // The password travels on standard input, never in the script.
    qCDebug(LogPacote).noquote() << "7-Zip:" << textoScript.section(QLatin1Char('\n'), -1);

    int codigo = 0;
    {
        TnRemoverAoSair removerScript(script);
        FLogCmd.clear();
        FlagCancel7Zip() = false;
        TnFlagAndamento EmAndamento(&FlagEm7Zip());

        TnComando comando;
        comando.programa = QStringLiteral("/bin/sh");
        comando.argumentos = {script};
        if (comSenha) {
            comando.entrada = ParaAnsi(FPassword + QLatin1Char('\n'));
            comando.segredos = {FPassword};
        }
        const TnManipuladorLinha manipulador = [this](const QString& linha, bool& abortar) {
            LinhaSaida7Zip(linha, abortar);
        };
        codigo = Executor ? Executor(comando, manipulador, &FlagCancel7Zip())
                          : ExecutarComando(comando, manipulador, &FlagCancel7Zip());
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
        AdicionarTexto(FErro,
                       QStringLiteral("Erro ") + QString::number(codigo) +
                           QStringLiteral(" executando: ") + script + kFimLinha + FLogCmd,
                       kFimLinha);
    }
    if (!QFileInfo(arquivo).isFile()) {
        AdicionarTexto(FErro, QStringLiteral("Arquivo não foi criado: ") + arquivo, kFimLinha);
    }
}

} // namespace tn::tornivo

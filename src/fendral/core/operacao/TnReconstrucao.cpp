#include "fendral/core/operacao/TnReconstrucao.h"

#include "fendral/core/operacao/ComandosFerramentas.h"
#include "fendral/core/operacao/NomesArquivos.h"
#include "fendral/core/operacao/TnConferenciaVersoes.h"
#include "shared/arquivo/OperacoesArquivo.h"
#include "shared/firebird/PastaServidorFirebird.h"
#include "shared/platform/DonoArquivo.h"
#include "shared/programa/ErroSistema.h"
#include "shared/programa/TnErro.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace tn::fendral {

TnReconstrucao::TnReconstrucao(TnHost& host, TnExecutorFerramentas& executor,
                               const TnEntradas& entradas, TnEstado& estado,
                               TnConexoesBanco& conexoes)
    : TnOperacao(host, executor, entradas, estado), FConexoes(conexoes) {}

void TnReconstrucao::Executar(TnBotaoReconstrucao botao, const QString& legenda) {
    LinhaAposVazia(legenda + QLatin1Char(' ') + Agora());
    if (!TnConferenciaVersoes(FHost, FEntradas.gfix, FEntradas.gbak).Conferir()) {
        Linha(QStringLiteral("Versão incorreta."));
        return;
    }

    const QString campo = FEntradas.banco;
    FEstado.FGDBcp = campo;
    QString prefixo;
    const TnLocal local = DecidirLocal(campo, &prefixo);
    if (local == TnLocal::Ausente) {
        const QString texto = QStringLiteral("Arquivo não existe: ") + campo;
        Linha(texto);
        FHost.MostrarErro(texto);
        return;
    }

    const bool banco = !EhBackup(campo);
    if (TemExtensao(campo, QStringLiteral(".gbk"))) {
        FEstado.FGBK = campo;
        FEstado.FGDBcp = TrocarExtensao(campo, QStringLiteral(".gdb"));
    } else if (TemExtensao(campo, QStringLiteral(".fbk"))) {
        FEstado.FGBK = campo;
        FEstado.FGDBcp = TrocarExtensao(campo, QStringLiteral(".fdb"));
    } else if (TemExtensao(campo, QStringLiteral(".gdb"))) {
        FEstado.FGBK = TrocarExtensao(campo, QStringLiteral(".gbk"));
    } else {
        FEstado.FGBK = TrocarExtensao(campo, QStringLiteral(".fbk"));
    }

    if (!banco && local == TnLocal::Remoto) {
        throw TnErro(QStringLiteral("não é possível restaurar um backup remoto"));
    }
    const bool copiaSegura = botao == TnBotaoReconstrucao::CopiaSegura;
    const bool moveOriginal = banco && local == TnLocal::Local && !copiaSegura;
    // Whatever is written into the database after the backup has begun would
    // stay behind in the old file.
    if (moveOriginal && EmUso(campo)) {
        return;
    }
    if (banco && !Backup(local, prefixo)) {
        return;
    }
    PrepararAlvo(local, banco, copiaSegura);
    FModelo = banco && local == TnLocal::Local ? campo : QString();
    if (moveOriginal) {
        if (EmUso(campo)) {
            return;
        }
        FVelho = FEstado.FGDBnw;
        Mover(campo, FVelho);
        FModelo = FVelho;
        LinhaAposVazia(QStringLiteral("Arquivo original em:") + FVelho);
        FEstado.FGDBnw = campo;
    }
    Restaurar(moveOriginal);
}

bool TnReconstrucao::EmUso(const QString& banco) {
    QString texto;
    try {
        const int outras = FConexoes.OutrasConexoes(banco, FEntradas.usuario, FEntradas.senha);
        if (outras == 0) {
            return false;
        }
        texto = QStringLiteral("O banco de dados ") + banco +
                QStringLiteral(" está em uso por %1 conexão(ões). ").arg(outras);
    } catch (const TnErro& e) {
        texto = QStringLiteral("Não foi possível conferir se o banco de dados ") + banco +
                QStringLiteral(" está em uso:\r\n") + e.Mensagem() + QStringLiteral("\r\n");
    }
    texto += QStringLiteral("O arquivo não foi movido. Feche o sistema em todas as estações e "
                            "tente novamente.");
    LinhaAposVazia(texto);
    FHost.MostrarErro(texto);
    return true;
}

bool TnReconstrucao::Backup(TnLocal local, const QString& prefixo) {
    if (local == TnLocal::Remoto) {
        FEstado.FGBK = NaPastaPrograma(FEstado.FGBK, prefixo);
    }
    // An older backup and its report keep their content under a free name.
    if (QFileInfo::exists(FEstado.FGBK)) {
        MoverParaNomeLivre(FEstado.FGBK);
    }
    const QString log = FEstado.FGBK + QStringLiteral(".log");
    if (QFileInfo::exists(log)) {
        MoverParaNomeLivre(log);
    }
    QString erro;
    if (local != TnLocal::Remoto || !BackupPeloServico(prefixo, log, erro)) {
        erro = RodarGbak(QStringLiteral("Gbak backup. Aguarde..."),
                         ComandoBackup(FEntradas, {}, FEstado.FGDBcp, FEstado.FGBK), log);
    }
    if (!erro.isEmpty()) {
        const QString texto = QStringLiteral("Impossível fazer backup:\r\n\r\n") + erro;
        LinhaAposVazia(texto);
        FHost.MostrarErro(texto);
        return false;
    }
    LinhaAposVazia(QStringLiteral("Backup em ") + FEstado.FGBK);
    return true;
}

bool TnReconstrucao::BackupPeloServico(const QString& prefixo, const QString& log, QString& erro) {
    const qsizetype barra = prefixo.indexOf(QLatin1Char('/'));
    if (!EhEstaMaquina(barra < 0 ? prefixo : prefixo.left(barra))) {
        return false;
    }
    QString motivo;
    const std::unique_ptr<TnPastaServidor> pasta =
        PastaDoServidorFirebird(barra < 0 ? QString() : prefixo.mid(barra + 1), motivo);
    const QString fila = pasta ? pasta->CriarFila(QStringLiteral("backup.fbk"), motivo) : QString();
    std::optional<TnLeituraFila> leitura;
    if (!fila.isEmpty()) {
        leitura.emplace(fila, FEstado.FGBK, nullptr);
    }
    if (leitura && leitura->Iniciar(motivo)) {
        const TnComando comando =
            ComandoBackupServico(FEntradas, prefixo + QStringLiteral(":service_mgr"),
                                 FEstado.FGDBcp.mid(prefixo.size() + 1), fila, FEstado.FGBK);
        Linha(QStringLiteral("Gbak backup. Aguarde..."));
        Linha(comando.exibicao);
        const TnSaidaFerramenta saida = FExecutor.Executar(comando);
        // The console of this form is the report the command of always
        // writes with -y.
        QFile relatorio(log);
        if (!relatorio.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            leitura->Descartar();
            Linha(QStringLiteral("Backup pelo gerenciador de serviços do Firebird não foi "
                                 "possível (") +
                  log + QStringLiteral(": ") + relatorio.errorString() +
                  QStringLiteral("); feito pelo comando gbak de sempre."));
            return false;
        }
        {
            for (QString l : saida.texto.split(QLatin1Char('\n'))) {
                while (l.endsWith(QLatin1Char(' ')) || l.endsWith(QLatin1Char('\r'))) {
                    l.chop(1);
                }
                relatorio.write(l.toLocal8Bit() + '\n');
            }
            relatorio.close();
        }
        erro = LerErrosLog(log);
        if (erro.isEmpty()) {
            erro = FimAnormal(comando, saida.codigo);
        }
        if (erro.isEmpty() && leitura->Concluir(motivo)) {
            return true;
        }
        leitura->Descartar();
        if (motivo.isEmpty()) {
            motivo = erro.section(QStringLiteral("\r\n"), 0, 0);
        }
        QFile::remove(log);
    }
    Linha(QStringLiteral("Backup pelo gerenciador de serviços do Firebird não foi possível (") +
          motivo + QStringLiteral("); feito pelo comando gbak de sempre."));
    erro.clear();
    return false;
}

void TnReconstrucao::PrepararAlvo(TnLocal local, bool banco, bool copiaSegura) {
    const QString campo = FEntradas.banco;
    if (local == TnLocal::Remoto) {
        FEstado.FGDBnw =
            TrocarExtensao(FEstado.FGBK, TemExtensao(FEstado.FGBK, QStringLiteral(".fbk"))
                                             ? QStringLiteral(".fdb")
                                             : QStringLiteral(".gdb"));
    } else if (!banco) {
        FEstado.FGDBnw = FEstado.FGDBcp;
    } else if (copiaSegura) {
        FEstado.FGDBnw = NomeLivreDe(campo);
    } else {
        FEstado.FGDBnw = TrocarExtensao(campo, TemExtensao(campo, QStringLiteral(".fdb"))
                                                   ? QStringLiteral("VELHO.fdb")
                                                   : QStringLiteral("VELHO.gdb"));
    }
    if (QFileInfo::exists(FEstado.FGDBnw) && MoverParaNomeLivre(FEstado.FGDBnw).isEmpty()) {
        throw TnErro(TextoUltimoErroWindows());
    }
}

// A half-restored file under a database's name looks like a database; it
// goes to a name that says it failed. Gives the memo text, or throws.
QString TnReconstrucao::AfastarFalha(const QString& caminho) {
    if (!QFileInfo::exists(caminho)) {
        return {};
    }
    const QString falhou =
        NomeLivreDe(SemExtensao(caminho) + QStringLiteral("FALHOU") + ExtensaoDe(caminho));
    Mover(caminho, falhou);
    return QStringLiteral("\r\n\r\nO arquivo restaurado com falha foi movido para: ") + falhou;
}

QString TnReconstrucao::DevolverOriginal() {
    const QString campo = FEntradas.banco;
    QString texto;
    try {
        texto = AfastarFalha(campo);
    } catch (const TnErro& e) {
        return QStringLiteral("\r\n\r\nO banco original continua em: ") + FVelho +
               QStringLiteral("\r\nNão foi possível tirar do lugar o arquivo restaurado com "
                              "falha: ") +
               e.Mensagem();
    }
    try {
        Mover(FVelho, campo);
    } catch (const TnErro& e) {
        return texto + QStringLiteral("\r\n\r\nO banco original continua em: ") + FVelho +
               QStringLiteral("\r\nNão foi possível devolvê-lo ao nome ") + campo +
               QStringLiteral(": ") + e.Mensagem();
    }
    return texto + QStringLiteral("\r\nO banco original voltou para: ") + campo;
}

void TnReconstrucao::Restaurar(bool moveuOriginal) {
    const QString log = FEstado.FGDBnw + QStringLiteral(".log");
    if (QFileInfo::exists(log)) {
        MoverParaNomeLivre(log);
    }
    Linha(QString());
    QString erro;
    try {
        erro = RodarGbak(QStringLiteral("Gbak restaurar. Aguarde..."),
                         ComandoRestauracao(FEntradas, FEstado.FGBK, FEstado.FGDBnw, false), log);
    } catch (const TnErro& e) {
        // gbak did not even start: the database must not stay under its
        // …VELHO name, where the business software cannot find it.
        if (moveuOriginal) {
            throw TnErro(e.Mensagem() + DevolverOriginal());
        }
        throw;
    }
    if (!erro.isEmpty()) {
        QString texto = QStringLiteral("Impossível recuperar:\r\n\r\n") + erro;
        if (moveuOriginal) {
            texto += DevolverOriginal();
        } else {
            try {
                texto += AfastarFalha(FEstado.FGDBnw);
            } catch (const TnErro& e) {
                texto += QStringLiteral("\r\n\r\nNão foi possível tirar do lugar o arquivo "
                                        "restaurado com falha ") +
                         FEstado.FGDBnw + QStringLiteral(": ") + e.Mensagem();
            }
        }
        LinhaAposVazia(texto);
        Linha(QStringLiteral(" fim ") + Agora());
        FHost.MostrarErro(texto);
        return;
    }
    // gbak made the file as whoever runs this tool; the server, running as
    // its own user, must open it as it opened the old one.
    if (!FModelo.isEmpty()) {
        CopiarDonoEModo(FModelo, FEstado.FGDBnw);
    }
    const QString texto = QStringLiteral("Banco de dados reconstruido em: ") + FEstado.FGDBnw;
    LinhaAposVazia(texto);
    Linha(QStringLiteral(" fim ") + Agora());
    FHost.Informar(texto);
}

} // namespace tn::fendral

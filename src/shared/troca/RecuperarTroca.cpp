/*
 * Brings interrupted database swaps to an end from what their journals and the files on disk show.
 * Recuperar takes the journal's lock, checks its paths and hands it to a TnRecuperacao, whose
 * Executar chooses between finishing the swap (Concluir), undoing it (Desfazer) and just reopening
 * the database (Religar). The journal is closed only after Executar returns; a TnErro skips that
 * and marks the result as pending. Both public functions feed journal paths to Recuperar, which
 * adds its texts to the result passed in.
 */
#include "shared/troca/RecuperarTroca.h"

#include "shared/arquivo/OperacoesArquivo.h"
#include "shared/firebird/ArquivoBase.h"
#include "shared/firebird/SenhaPadraoFirebird.h"
#include "shared/firebird/TnFerramentaFirebird.h"
#include "shared/processo/ExecutarComando.h"
#include "shared/programa/TnErro.h"
#include "shared/texto/Texto.h"
#include "shared/troca/LogTroca.h"
#include "shared/troca/TnDiarioTroca.h"

#include <QFileInfo>

namespace tn {

namespace {

// QFileInfo::exists follows links and is false when the target is gone; the second test counts
// such a dangling link as present too.
bool Existe(const QString& caminho) {
    const QFileInfo f(caminho);
    return f.exists() || f.isSymLink();
}

class TnRecuperacao {
public:
    TnRecuperacao(TnDiarioTroca& diario, const TnEstadoTroca& estado, const TnSenhaTroca& senha)
        : FDiario(diario), FEstado(estado), FDados(estado.Dados), FSenha(senha) {}

    // What was done, for the report; raises tn::TnErro when the swap cannot
    // be brought to an end (the journal then stays).
    QString Executar();

private:
    QString Concluir();
    QString Desfazer(const QString& motivo);
    QString Religar();
    QString Prefixo() const {
        return QStringLiteral("Troca interrompida da base ") + FDados.Base + QStringLiteral(" (") +
               FDados.Programa + QStringLiteral("): ");
    }

    TnDiarioTroca& FDiario;
    const TnEstadoTroca& FEstado;
    const TnDadosTroca& FDados;
    const TnSenhaTroca& FSenha;
};

// Empty means there is nothing to tell: the shutdown step was not reached, no connection was
// recorded, or gfix found the database open already. A text means it was reopened; any other gfix
// outcome raises TnErro. Executar relies on the empty case to stay silent.
QString TnRecuperacao::Religar() {
    if (!FEstado.Chegou(TnEtapaTroca::Desligando) || FDados.Conexao.isEmpty()) {
        return {};
    }
    const QString senha = FSenha ? FSenha(FDados.Conexao, FDados.Usuario) : SenhaPadraoFirebird();
    const TnComando comando =
        TnFerramentaFirebird(QStringLiteral("gfix"))
            .comando({QStringLiteral("-online"), FDados.Conexao}, FDados.Usuario, senha);
    QString saida;
    const int codigo = ExecutarComando(comando, [&saida](const QString& linha, bool&) {
        if (!linha.isEmpty()) {
            AdicionarTexto(saida, linha, QStringLiteral("\r\n"));
        }
    });
    qCDebug(LogTroca).noquote() << comando.TextoExibicao() << "terminou com o código" << codigo;
    // gfix refuses to reopen a database that is open already.
    if (codigo == 0 || saida.contains(QLatin1String("shutdown mode is invalid"))) {
        return codigo == 0 ? QStringLiteral(" A base, que tinha ficado fechada para manutenção, "
                                            "foi liberada para os usuários.")
                           : QString();
    }
    throw TnErro(Prefixo() +
                 QStringLiteral("a base continua fechada para manutenção e precisa ser liberada "
                                "com gfix -online: ") +
                 (saida.isEmpty() ? QStringLiteral("gfix não Encontrado.") : saida));
}

// The order matters: Novo is deleted only once a file stands under the name Base, so a failed move
// back leaves both Antiga and Novo for a manual rescue. Religar comes last because gfix needs the
// database in its place.
QString TnRecuperacao::Desfazer(const QString& motivo) {
    QString texto = Prefixo() + motivo;
    // The old file comes back under its name before anything else is touched.
    if (!Existe(FDados.Base) && !FDados.Antiga.isEmpty() && Existe(FDados.Antiga)) {
        MoverArquivo(FDados.Antiga, FDados.Base);
        SincronizarNoDisco(QFileInfo(FDados.Base).path());
        texto += QStringLiteral(" A base de antes voltou de ") + FDados.Antiga +
                 QStringLiteral(" para o seu nome.");
    }
    if (!Existe(FDados.Base)) {
        throw TnErro(Prefixo() +
                     QStringLiteral("a base não está no seu lugar e não foi "
                                    "encontrada em ") +
                     (FDados.Antiga.isEmpty() ? FDados.Novo : FDados.Antiga) +
                     QStringLiteral("; nada foi apagado. Confira os arquivos manualmente."));
    }
    if (Existe(FDados.Novo)) {
        ApagarComEspera(FDados.Novo);
        texto += QStringLiteral(" O arquivo incompleto ") + FDados.Novo +
                 QStringLiteral(" foi apagado.");
    }
    texto += QStringLiteral(" A base continua a de antes, completa.");
    return texto + Religar();
}

// Carries the swap forward according to which files exist. With both Novo and Base there, both
// renames remain; with Novo but no Base, only the second; without Novo, only Antiga is left to
// delete or keep. Executar calls it once Novo passed its check or already took the name Base.
QString TnRecuperacao::Concluir() {
    QString texto = Prefixo() + QStringLiteral("o arquivo novo estava completo; a troca foi "
                                               "concluída.");
    const QString pasta = QFileInfo(FDados.Base).path();
    if (Existe(FDados.Novo)) {
        if (Existe(FDados.Base)) {
            if (!FDados.Antiga.isEmpty()) {
                // Each step enters the journal before its rename. A kill between the two leaves a
                // step recorded but not done, which the files reveal; the reverse order could
                // leave a rename the journal does not know of.
                FDiario.Registrar(TnEtapaTroca::AntigaGuardada);
                MoverArquivo(FDados.Base, FDados.Antiga);
            } else {
                throw TnErro(Prefixo() + QStringLiteral("há um arquivo em ") + FDados.Base +
                             QStringLiteral(" e o novo continua em ") + FDados.Novo +
                             QStringLiteral("; nada foi mudado. Confira os arquivos "
                                            "manualmente."));
            }
        }
        FDiario.Registrar(TnEtapaTroca::Trocada);
        MoverArquivo(FDados.Novo, FDados.Base);
        SincronizarNoDisco(pasta);
    }
    if (!FDados.Antiga.isEmpty() && Existe(FDados.Antiga)) {
        if (FDados.ApagarAntiga) {
            ApagarComEspera(FDados.Antiga);
            texto += QStringLiteral(" A base anterior (") + FDados.Antiga +
                     QStringLiteral(") foi apagada, como ao fim de uma restauração bem-sucedida.");
        } else {
            texto += QStringLiteral(" A base anterior foi mantida em ") + FDados.Antiga +
                     QStringLiteral(".");
        }
    }
    return texto + QStringLiteral(" A base restaurada está em ") + FDados.Base +
           QStringLiteral(".");
}

// Tests the recorded steps from last to first and combines them with the files present, since
// neither tells enough alone.
QString TnRecuperacao::Executar() {
    const bool trocada = FEstado.Chegou(TnEtapaTroca::Trocada);
    // Trocada is written before the rename, so by itself it does not prove the rename happened.
    // Base present and Novo gone do; if Novo is still there, the checks below can finish the swap
    // again.
    if (trocada && Existe(FDados.Base) && !Existe(FDados.Novo)) {
        return Concluir();
    }
    if (FEstado.Chegou(TnEtapaTroca::Validada)) {
        QString motivo;
        // Novo is checked again although Validada was recorded, as it may have changed since;
        // motivo receives the reason that Desfazer reports.
        if (Existe(FDados.Novo) && ArquivoBaseCompleto(FDados.Novo, &motivo)) {
            return Concluir();
        }
        if (!Existe(FDados.Novo)) {
            throw TnErro(Prefixo() + QStringLiteral("o arquivo novo ") + FDados.Novo +
                         QStringLiteral(" sumiu e a base não está completa no seu lugar; nada "
                                        "foi apagado. Confira os arquivos manualmente."));
        }
        return Desfazer(QStringLiteral("o arquivo novo não passou na conferência (") + motivo +
                        QStringLiteral("); a troca foi desfeita."));
    }
    if (FEstado.Chegou(TnEtapaTroca::Gravando)) {
        return Desfazer(QStringLiteral("o arquivo novo não chegou a ser concluído; a troca foi "
                                       "desfeita."));
    }
    // No writing step was recorded, so there are no files to move or delete and at most the
    // database was left shut.
    const QString religada = Religar();
    if (religada.isEmpty()) {
        return {};
    }
    return Prefixo() + QStringLiteral("a troca não tinha começado.") + religada;
}

// emUsoSemErro: a start leaves a swap in progress alone without a word; it
// matters only to whoever wants to dump or swap that database now.
void Recuperar(const QString& diario, const TnSenhaTroca& senha, TnResultadoRecuperacao& r,
               bool emUsoSemErro = false) {
    TnArquivoTravado::TnSituacao situacao{};
    std::unique_ptr<TnArquivoTravado> arquivo = TnArquivoTravado::Tomar(diario, situacao);
    switch (situacao) {
    case TnArquivoTravado::TnSituacao::Ausente:
        return;
    case TnArquivoTravado::TnSituacao::EmUso:
        r.Pendente = true;
        if (emUsoSemErro) {
            qCDebug(LogTroca).noquote() << "troca em andamento por outro processo:" << diario;
            return;
        }
        r.Erros.append(QStringLiteral("A base ") + diario.chopped(6) +
                       QStringLiteral(" está sendo trocada agora por outro processo (") + diario +
                       QStringLiteral(")."));
        return;
    case TnArquivoTravado::TnSituacao::Recusado:
        r.Pendente = true;
        r.Erros.append(QStringLiteral("O diário de troca ") + diario +
                       QStringLiteral(" não é deste usuário (ou não é um arquivo comum) e não "
                                      "foi seguido: confira a base ao lado dele manualmente, "
                                      "ou inicie o programa como o usuário que fez a troca."));
        return;
    case TnArquivoTravado::TnSituacao::Tomado:
        break;
    }
    const std::optional<TnEstadoTroca> estado = TnDiarioTroca::Interpretar(arquivo->Ler());
    // Only the names that belong beside this journal are ever renamed.
    const QString base = diario.chopped(6);
    const QString pasta = QFileInfo(base).absolutePath();
    // The journal must name the database it lies beside. For "/d/a.fdb.troca" that means Base
    // "/d/a.fdb", Novo "/d/a.fdb.restaurando" and an Antiga that is empty or directly in "/d".
    // Anything else is reported, with no file renamed and the journal left as it is.
    if (!estado || estado->Dados.Base != base ||
        estado->Dados.Novo != TnDiarioTroca::CaminhoNovo(base) ||
        (!estado->Dados.Antiga.isEmpty() &&
         QFileInfo(estado->Dados.Antiga).absolutePath() != pasta)) {
        r.Pendente = true;
        r.Erros.append(QStringLiteral("O diário de troca ") + diario +
                       QStringLiteral(" não pôde ser lido e não foi seguido: confira a base ao "
                                      "lado dele manualmente e apague-o."));
        return;
    }
    // The taken file passes to andamento, so the steps Concluir records go to this same journal
    // and Encerrar can delete it at the end.
    TnDiarioTroca andamento(std::move(arquivo), estado->Dados);
    try {
        const QString feito = TnRecuperacao(andamento, *estado, senha).Executar();
        andamento.Encerrar();
        if (!feito.isEmpty()) {
            r.Feito.append(feito);
            qCDebug(LogTroca).noquote() << feito;
        }
    } catch (const TnErro& e) {
        r.Pendente = true;
        r.Erros.append(e.Mensagem());
        qCWarning(LogTroca).noquote() << e.Mensagem();
    }
}

} // namespace

// The path is made absolute because Recuperar compares it as text with the absolute Base in the
// journal. Unlike at a program start, a swap in progress elsewhere is reported as an error.
TnResultadoRecuperacao RecuperarTroca(const QString& base, const TnSenhaTroca& senha) {
    TnResultadoRecuperacao r;
    Recuperar(TnDiarioTroca::CaminhoDiario(QFileInfo(base).absoluteFilePath()), senha, r);
    return r;
}

TnResultadoRecuperacao RecuperarTrocasPendentes(const TnSenhaTroca& senha,
                                                const QStringList& bases) {
    QStringList diarios = DiariosPendentes();
    for (const QString& base : bases) {
        const QString diario = TnDiarioTroca::CaminhoDiario(QFileInfo(base).absoluteFilePath());
        // Finds journals that never got into the index; the contains test keeps a swap known both
        // ways from being handled twice.
        if (!base.isEmpty() && !diarios.contains(diario) && Existe(diario)) {
            diarios.append(diario);
        }
    }
    TnResultadoRecuperacao r;
    // Recuperar catches TnErro itself, so one swap that fails this way does not stop the next;
    // Pendente is then set for the whole result.
    for (const QString& diario : diarios) {
        Recuperar(diario, senha, r, true);
    }
    return r;
}

} // namespace tn

/*
 * Checks a Firebird database with gfix and rescues what it can through gbak, telling the result
 * through FHost. Validar and Reparar start with the same gates, RecusarBackup and Impedimento, and
 * for a local database both go on with CopiaDeTrabalho, whose record in FEstado.FCopia lets the
 * second reuse the copy made by the first. PrepararNomes must run before Reparar points
 * FEstado.FGDBcp at the copy, because the output names come from the original's name. Each gbak
 * step leaves its result in FErroPasso, where empty means success, and that text decides whether
 * the next, more tolerant step runs.
 */
#include "fendral/core/operacao/TnReparo.h"

#include "fendral/core/operacao/ComandosFerramentas.h"
#include "fendral/core/operacao/NomesArquivos.h"
#include "fendral/core/operacao/TnVeredito.h"
#include "fendral/core/resgate/TabelasIlegiveis.h"
#include "shared/arquivo/OperacoesArquivo.h"
#include "shared/platform/CopiaBanco.h"
#include "shared/platform/DonoArquivo.h"
#include "shared/programa/ErroSistema.h"
#include "shared/programa/TnErro.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace tn::fendral {

// conexoes may be null; TextoEmUso tests it and then falls back to a message without a list of
// attachments.
TnReparo::TnReparo(TnHost& host, TnExecutorFerramentas& executor, const TnEntradas& entradas,
                   TnEstado& estado, TnConexoesBanco* conexoes)
    : TnOperacao(host, executor, entradas, estado), FConexoes(conexoes) {}

// Throws instead of returning a flag. Validar and Reparar call it first, so a refused backup
// leaves the answer, the names in FEstado and the report untouched.
void TnReparo::RecusarBackup() const {
    if (EhBackup(FEntradas.banco)) {
        throw TnErro(QStringLiteral("Este recurso só funciona para base de dados, não bakcups"));
    }
}

// Builds one of two messages: the list of attachments when the server gave one, else a general
// text with the reason the list could not be had. It only describes; the callers decide whether to
// throw it, show it or append to it.
QString TnReparo::TextoEmUso() {
    const QString banco = FEntradas.banco;
    QStringList conexoes;
    QString motivo;
    if (FConexoes != nullptr) {
        // The engine that holds the file is the one to ask; for a file on
        // this machine that is the local server, for a row of a server that
        // server.
        const QString conexao =
            DecidirLocal(banco) == TnLocal::Remoto ? banco : QStringLiteral("localhost:") + banco;
        // A server that is down or refuses the login must not hide the message that the database
        // is in use, so the TnErro becomes a sentence in the general text.
        try {
            conexoes = FConexoes->DescreverConexoes(conexao, FEntradas.usuario, FEntradas.senha);
        } catch (const TnErro& e) {
            motivo = e.Mensagem();
        }
    }
    QString texto;
    if (!conexoes.isEmpty()) {
        // One attachment reads "por 1 conexão:", three read "por 3 conexões:". The descriptions
        // are joined on after the arg calls, so a percent sign inside one of them is not taken for
        // a placeholder.
        texto = QStringLiteral("Esta base está em uso por %1 %2:\r\n")
                    .arg(conexoes.size())
                    .arg(conexoes.size() == 1 ? QStringLiteral("conexão")
                                              : QStringLiteral("conexões")) +
                conexoes.join(QStringLiteral("\r\n")) +
                QStringLiteral("\r\n\r\nFeche o sistema nessas estações (ou desconecte-as pelo "
                               "servidor, como administrador: DELETE FROM MON$ATTACHMENTS WHERE "
                               "MON$ATTACHMENT_ID = número da conexão) e tente novamente.");
    } else {
        texto = QStringLiteral("Esta base está em uso por outro programa (o servidor Firebird "
                               "com o sistema aberto numa estação, ou outra ferramenta nesta "
                               "máquina).");
        // motivo is also empty when no connection source was given or when the server answered
        // with an empty list; the text then gives no reason.
        if (!motivo.isEmpty()) {
            texto +=
                QStringLiteral(" Não foi possível listar as conexões pelo servidor: ") + motivo;
        }
        texto += QStringLiteral("\r\n\r\nFeche o sistema em todas as estações e tente novamente.");
    }
    return texto + QStringLiteral(" Nada foi alterado no banco de dados.");
}

// detalhe is the system's error text when called from Impedimento and gfix's output when called
// from Validar; trimming keeps the blank lines of the latter from breaking the layout. The user
// name comes from the USER environment variable.
QString TnReparo::TextoSemPermissao(const QString& detalhe) const {
    const QString usuario = qEnvironmentVariable("USER", QStringLiteral("deste programa"));
    return QStringLiteral("Sem permissão para abrir esta base como o usuário ") + usuario +
           QStringLiteral(":\r\n") + detalhe.trimmed() +
           QStringLiteral("\r\n\r\nAcrescente o usuário ") + usuario +
           QStringLiteral(" ao grupo firebird (sudo adduser ") + usuario +
           QStringLiteral(" firebird, depois saia e entre de novo na sessão) ou informe o banco "
                          "pelo servidor, como localhost:") +
           FEntradas.banco +
           QStringLiteral(", para que o servidor Firebird o abra com os direitos dele. Nada foi "
                          "alterado no banco de dados.");
}

// Only a local file can be probed from here. For any other location the empty text means "not
// checked", and Validar learns about use or missing rights from gfix's verdict instead.
QString TnReparo::Impedimento() {
    if (DecidirLocal(FEntradas.banco) != TnLocal::Local) {
        return {};
    }
    switch (ConferirUsoArquivo(FEntradas.banco)) {
    case TnUsoArquivo::EmUso:
        return TextoEmUso();
    case TnUsoArquivo::SemPermissao:
        // The error text is that of the last system call, so it has to be read before anything
        // else that could replace it.
        return TextoSemPermissao(TextoUltimoErroWindows());
    default:
        return {};
    }
}

// Gives the path of an unaltered copy of FEntradas.banco, reused or new. Call it for local
// databases only, and set FCopia.alterada as soon as a tool may write to the copy, as Reparar does
// before gfix.
QString TnReparo::CopiaDeTrabalho() {
    const QString banco = FEntradas.banco;
    const QFileInfo info(banco);
    TnCopiaTrabalho& copia = FEstado.FCopia;
    // All five conditions must hold. If the original had 1000 pages when it was verified and has
    // grown since, size and date differ and a new copy is made; a copy already mended by an
    // earlier Reparar is refused through alterada, and one deleted by hand through the exists
    // test.
    if (copia.original == banco && !copia.alterada && copia.tamanho == info.size() &&
        copia.modificado == info.lastModified() && QFileInfo::exists(copia.caminho)) {
        Linha(QStringLiteral("Cópia de trabalho do banco (feita na verificação; o original não "
                             "mudou desde então): ") +
              copia.caminho);
        return copia.caminho;
    }
    const QString ext = ExtensaoDe(banco);
    // A free name is taken so that an earlier working copy is not overwritten. A database without
    // an extension gets ".fdb" for its copy.
    const QString caminho = NomeLivreDe(SemExtensao(banco) + QStringLiteral("COPIA_TRABALHO") +
                                        (ext.isEmpty() ? QStringLiteral(".fdb") : ext));
    Linha(QStringLiteral("Copiando o banco antes de qualquer ferramenta abri-lo. Aguarde..."));
    const TnResultadoCopia r = CopiarBancoVerificado(banco, caminho);
    // Someone may open the database after Impedimento found it free, so use is tested again here
    // and gets the text that names the attachments rather than the plain copy error.
    if (r.uso == TnUsoArquivo::EmUso) {
        throw TnErro(TextoEmUso());
    }
    if (!r.Ok()) {
        throw TnErro(r.erro + QStringLiteral("\r\nNada foi alterado no banco de dados."));
    }
    // copia refers to FEstado.FCopia, so this assignment is what the next page finds. It comes
    // after both error checks; a failed copy is therefore not recorded as usable.
    copia = TnCopiaTrabalho{banco, caminho, info.size(), info.lastModified(), false};
    Linha(QStringLiteral("Cópia de trabalho do banco (%1 bytes, SHA-256 %2 conferido): ")
              .arg(r.tamanho)
              .arg(QString::fromLatin1(r.soma.toHex())) +
          caminho);
    return caminho;
}

// The answer starts as Nenhuma and each verdict below sets its own. An exception, for instance
// from CopiaDeTrabalho, leaves it at Nenhuma, so no answer is proposed for a database that was not
// examined.
void TnReparo::Validar() {
    RecusarBackup();
    FHost.DefinirResposta(TnResposta::Nenhuma);
    FEstado.FGDBcp = FEntradas.banco;
    const QString impedimento = Impedimento();
    if (!impedimento.isEmpty()) {
        FHost.DefinirResposta(TnResposta::Nao);
        FHost.Informar(impedimento);
        return;
    }
    const QString alvo =
        DecidirLocal(FEntradas.banco) == TnLocal::Local ? CopiaDeTrabalho() : FEntradas.banco;
    const QString impresso = RodarGfix({}, ComandoValidacao(FEntradas, alvo));
    // The verdict comes from what gfix printed. There is no default branch, so a new TnVeredito
    // value needs a case here or the page ends with neither answer nor message.
    switch (ClassificarValidacao(impresso)) {
    case TnVeredito::Dano:
        FHost.DefinirResposta(TnResposta::Sim);
        FHost.Informar(
            QStringLiteral("Esta base está com problema. Prossiga a recuperação!\r\n\r\n") +
            impresso);
        return;
    case TnVeredito::Sadio:
        FHost.DefinirResposta(TnResposta::Nao);
        FHost.Informar(QStringLiteral("Nenhum erro detectado na base. Caso responda que há erro, o "
                                      "sistema realizará um backup e restauração."));
        return;
    case TnVeredito::EmUso: {
        QString motivo;
        // True means ValidarOnline has already set the answer and told the user. On false, motivo
        // is either empty or starts with its own blank line, so it can follow TextoEmUso directly.
        if (ValidarOnline(motivo)) {
            return;
        }
        FHost.DefinirResposta(TnResposta::Nao);
        FHost.Informar(TextoEmUso() + motivo);
        return;
    }
    case TnVeredito::SemPermissao:
        FHost.DefinirResposta(TnResposta::Nao);
        FHost.Informar(TextoSemPermissao(impresso));
        return;
    case TnVeredito::NaoEhBanco:
        FHost.DefinirResposta(TnResposta::Nao);
        FHost.Informar(QStringLiteral("O arquivo ") + FEntradas.banco +
                       QStringLiteral(" não é um banco de dados que este Firebird abra (ou o seu "
                                      "cabeçalho foi destruído):\r\n\r\n") +
                       impresso.trimmed() +
                       QStringLiteral("\r\n\r\nConfira o caminho informado. Se for mesmo o banco "
                                      "do sistema, ele não tem como ser recuperado por aqui: use "
                                      "o último backup. Nada foi alterado no banco de dados."));
        return;
    }
}

bool TnReparo::ValidarOnline(QString& motivo) {
    QString prefixo;
    if (DecidirLocal(FEntradas.banco, &prefixo) != TnLocal::Remoto) {
        return false;
    }
    // prefixo is the server part without its colon, hence the + 1. For "srv:/dados/loja.fdb" the
    // prefix is "srv", the service is "srv:service_mgr" and mid(4) gives "/dados/loja.fdb", the
    // path as the server sees it.
    const TnComando comando =
        ComandoValidacaoOnline(FEntradas, prefixo + QStringLiteral(":service_mgr"),
                               FEntradas.banco.mid(prefixo.size() + 1));
    LinhaAposVazia(QStringLiteral("A base está em uso: validação online pelo servidor, sem "
                                  "desconectar ninguém. Aguarde..."));
    Linha(comando.exibicao);
    const TnSaidaFerramenta saida = RodarFerramenta(comando);
    const QString texto = saida.texto.trimmed();
    // Exit code and closing line are both required: a validation cut short may have printed no
    // fault yet and would otherwise pass for a sound database. A tool that printed nothing is
    // described by its exit code through FimAnormal.
    if (saida.codigo != 0 || !texto.contains(QLatin1String("Validation finished"))) {
        motivo = QStringLiteral("\r\n\r\nA validação online pelo servidor também não foi "
                                "possível: ") +
                 (texto.isEmpty() ? FimAnormal(comando, saida.codigo) : texto);
        return false;
    }
    Linha(texto);
    // Each fault is an "Error:" line, and each table with faults ends with
    // its count of "ERRORS found".
    if (texto.contains(QLatin1String("ERRORS found")) ||
        texto.contains(QLatin1String("Error:"), Qt::CaseInsensitive)) {
        FHost.DefinirResposta(TnResposta::Sim);
        FHost.Informar(QStringLiteral("Esta base está com problema. Prossiga a recuperação (com o "
                                      "sistema fechado em todas as estações)!\r\n\r\nA "
                                      "validação online pelo servidor, com a base em uso, "
                                      "encontrou:\r\n") +
                       texto);
        return true;
    }
    // The answer is Nao, yet the message still ends with the attachments, since the full
    // validation needs them gone. It returns true because a verdict was given.
    FHost.DefinirResposta(TnResposta::Nao);
    FHost.Informar(QStringLiteral("Nenhum erro detectado pela validação online do servidor "
                                  "(tabelas e índices lidos com a base em uso, sem desconectar "
                                  "ninguém; veja o relatório acima). A validação completa exige "
                                  "a base sem outras conexões.\r\n\r\n") +
                   TextoEmUso());
    return true;
}

// Sets FGDBcp back to the typed path first, since an earlier Reparar may have left it on a working
// copy and both names are derived from it.
void TnReparo::PrepararNomes() {
    FEstado.FGDBcp = FEntradas.banco;
    QString prefixo;
    if (DecidirLocal(FEstado.FGDBcp, &prefixo) == TnLocal::Remoto) {
        // gbak writes the backup on this machine; a server path means
        // nothing here, so the files go where the rebuild puts them too.
        FEstado.FGBK = NaPastaPrograma(NomeBackupReparo(FEstado.FGDBcp), prefixo);
        FEstado.FGDBnw = NaPastaPrograma(NomeNovoReparo(FEstado.FGDBcp), prefixo);
    } else {
        FEstado.FGBK = NomeBackupReparo(FEstado.FGDBcp);
        FEstado.FGDBnw = NomeNovoReparo(FEstado.FGDBcp);
    }
}

// An earlier backup or restored database may be the best copy the customer
// has; it is moved to a free name, never deleted.
void TnReparo::LiberarNome(const QString& caminho) {
    if (!QFileInfo::exists(caminho)) {
        return;
    }
    // An empty name means the move failed. Throwing here stops the work before gbak can write over
    // the earlier file.
    const QString livre = MoverParaNomeLivre(caminho);
    if (livre.isEmpty()) {
        throw TnErro(TextoUltimoErroWindows());
    }
    Linha(QStringLiteral("Arquivo anterior movido para: ") + livre);
}

// Makes one backup attempt from FGDBcp to FGBK and reports only through FErroPasso. The log of the
// previous attempt is removed first, so the one that remains belongs to the last attempt.
void TnReparo::TentarBackup(const QString& chaves, const QStringList& semDados) {
    const QString log = FEstado.FGBK + QStringLiteral(".log");
    QFile::remove(log);
    TnComando c = ComandoBackup(FEntradas, chaves, FEstado.FGDBcp, FEstado.FGBK);
    if (!semDados.isEmpty()) {
        // The pattern is one argument, whatever the table names hold.
        const QString padrao = PadraoSkipData(semDados);
        // Both inserts go to index 1, so the second pushes the first along: the list becomes first
        // argument, -skip_data, pattern, and then the rest. The quotes are added only to the
        // displayed command.
        c.argumentos.insert(1, padrao);
        c.argumentos.insert(1, QStringLiteral("-skip_data"));
        c.exibicao.replace(QStringLiteral(" -backup "), QStringLiteral(" -backup -skip_data \"") +
                                                            padrao + QStringLiteral("\" "));
    }
    FErroPasso.clear();
    ++FTentativas;
    FErroPasso = RodarGbak(QStringLiteral("Gbak backup tentativa(") + QString::number(FTentativas) +
                               QStringLiteral("). Aguarde..."),
                           c, log);
}

// Restores FGBK into whatever FGDBnw holds at the moment; the caller chooses that name and clears
// it, with its log, beforehand. True means FErroPasso is empty.
bool TnReparo::Restaurar(const QString& progresso, bool semIndices) {
    const QString log = FEstado.FGDBnw + QStringLiteral(".log");
    FErroPasso = RodarGbak(
        progresso, ComandoRestauracao(FEntradas, FEstado.FGBK, FEstado.FGDBnw, semIndices), log);
    return FErroPasso.isEmpty();
}

void TnReparo::Reparar() {
    RecusarBackup();
    // What an earlier run left in the counter, the table list and the report is cleared, so that a
    // second run on the same object starts again at tentativa(1).
    FTentativas = 0;
    FIlegiveis.clear();
    FRelatorio = TnRelatorioResgate();
    FRelatorio.banco = FEntradas.banco;
    FHost.DefinirTexto(QStringLiteral("Aguarde... tentanto recuperar."));
    const QString impedimento = Impedimento();
    if (!impedimento.isEmpty()) {
        LinhaAposVazia(impedimento);
        FHost.MostrarErro(impedimento);
        return;
    }
    PrepararNomes();
    LiberarNome(FEstado.FGBK);
    const bool local = DecidirLocal(FEntradas.banco) == TnLocal::Local;
    if (local) {
        FEstado.FGDBcp = CopiaDeTrabalho();
        FRelatorio.Arquivo(FEstado.FGDBcp,
                           QStringLiteral("cópia de trabalho do original, consertada pelo gfix"),
                           true);
        // Counted before gfix drops what it cannot read.
        FRelatorio.linhasOriginal = Contar(FEstado.FGDBcp);
        // gfix -mend rewrites the copy in place and may drop what it cannot
        // read; from here on the copy is no longer the original's image.
        FEstado.FCopia.alterada = true;
    }

    // gfix's output is not judged here; the backups below show whether the data can be read.
    // Without a local copy FGDBcp is still the typed path, so the mend then runs on that database
    // itself.
    RodarGfix(QStringLiteral("Gfix. Aguarde..."), ComandoMend(FEntradas, FEstado.FGDBcp));

    // Each attempt runs only if the one before failed: first bad checksums are ignored, then
    // garbage collection is also turned off, then limbo transactions are ignored too.
    TentarBackup(QStringLiteral("-ignore"));
    if (!FErroPasso.isEmpty()) {
        TentarBackup(QStringLiteral("-ignore -garbage"));
    }
    if (!FErroPasso.isEmpty()) {
        TentarBackup(QStringLiteral("-ignore -garbage -limbo"));
    }
    // The short circuit keeps the table-by-table rescue for when all three attempts failed. If it
    // gives no backup either, Concluir receives an empty path, meaning no database resulted.
    if (!FErroPasso.isEmpty() && !BackupSemTabelasIlegiveis()) {
        LinhaAposVazia(QStringLiteral("Impossível recuperar:\r\n\r\n") + FErroPasso);
        Concluir({}, local);
        return;
    }
    FRelatorio.Arquivo(FEstado.FGBK, QStringLiteral("backup do que foi recuperado"), true);
    FRelatorio.Arquivo(FEstado.FGBK + QStringLiteral(".log"),
                       QStringLiteral("relatório do gbak (backup)"), true);

    // Moves a database from an earlier run out of the way, so whatever stands at this name after a
    // failed restore below is this run's own and can be deleted.
    LiberarNome(FEstado.FGDBnw);
    ApagarComEspera(FEstado.FGDBnw + QStringLiteral(".log"));
    const QString novo = FEstado.FGDBnw;
    // The list was emptied at the start, so an empty one here means no table's data was left out
    // and a normal restore with indexes is worth trying.
    if (FIlegiveis.isEmpty()) {
        if (Restaurar(QStringLiteral("Gbak restaurar tentativa(1). Aguarde..."), false)) {
            Concluir(FEstado.FGDBnw, local);
            return;
        }
        // What gbak left of a failed restore is not a database anyone may use.
        ApagarComEspera(FEstado.FGDBnw);
        FRelatorio.Arquivo(novo + QStringLiteral(".log"),
                           QStringLiteral("relatório do gbak (restauração que falhou)"), true);
        LinhaAposVazia(FErroPasso);
    } else {
        // Rows copied one by one go in before any key is checked; the keys
        // are built afterwards, each on its own, so that one that the lost
        // rows break is named instead of refusing every row.
        LinhaAposVazia(QStringLiteral("Com tabelas copiadas linha a linha, a restauração é feita "
                                      "sem índices; eles são refeitos depois, um a um."));
    }
    // This name is for an intermediate database, so a leftover under it is deleted rather than
    // moved aside as LiberarNome does. The final name stays in novo.
    FEstado.FGDBnw = NomeSemIndicesReparo(FEstado.FGDBnw);
    ApagarComEspera(FEstado.FGDBnw);
    ApagarComEspera(FEstado.FGDBnw + QStringLiteral(".log"));
    if (!Restaurar(
            QStringLiteral("Gbak restaurar tentativa(2) (Índices desativados) não deverá ser "
                           "utilizada em produção. Aguarde..."),
            true)) {
        LinhaAposVazia(QStringLiteral("Impossível restaurar backup:\r\n\r\n") + FErroPasso);
        Concluir({}, local);
        return;
    }
    FRelatorio.Arquivo(FEstado.FGDBnw + QStringLiteral(".log"),
                       QStringLiteral("relatório do gbak (restauração sem índices)"), true);
    // The rows must go in before ResolverRestricoes, which works on the keys; the other way round,
    // rows whose parents were lost could be refused.
    CopiarTabelasIlegiveis(FEstado.FGDBnw);
    const QString semIndices = FEstado.FGDBnw;
    // FGDBnw gets the final name back before ResolverRestricoes runs, and the index-less path
    // travels as its argument. An empty return reaches Concluir as "no result", like the failures
    // above.
    FEstado.FGDBnw = novo;
    Concluir(ResolverRestricoes(semIndices), local);
}

} // namespace tn::fendral

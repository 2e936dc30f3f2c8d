/*
 * Gives the repair and the rebuild their common steps: memo lines, tool runs, file moves and the
 * texts for failed tools. A run writes the command to the memo before the tool starts, passes
 * through RodarFerramenta to the executor, and comes back as one text in which empty means no
 * error. A tool that ends badly without a word must therefore be turned into a text or an
 * exception here, since callers would take the silence for success.
 */
#include "fendral/core/operacao/TnOperacao.h"

#include "fendral/core/operacao/LogOperacao.h"
#include "fendral/core/operacao/NomesArquivos.h"
#include "shared/arquivo/Arquivos.h"
#include "shared/arquivo/OperacoesArquivo.h"
#include "shared/programa/ErroSistema.h"
#include "shared/programa/TnErro.h"
#include "shared/tempo/TnRelogio.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cstdio>

namespace tn::fendral {

// entradas is copied, so later changes to the caller's fields do not reach a running operation.
// The host, the executor and estado are held by reference and must outlive this object.
TnOperacao::TnOperacao(TnHost& host, TnExecutorFerramentas& executor, const TnEntradas& entradas,
                       TnEstado& estado)
    : FHost(host), FExecutor(executor), FEntradas(entradas), FEstado(estado) {}

void TnOperacao::Linha(const QString& texto) {
    FHost.AdicionarLinha(texto);
}

void TnOperacao::LinhaAposVazia(const QString& texto) {
    FHost.AdicionarLinha(QString());
    FHost.AdicionarLinha(texto);
}

QString TnOperacao::RodarGfix(const QString& progresso, const TnComando& comando) {
    if (!progresso.isEmpty()) {
        Linha(progresso);
    }
    Linha(comando.exibicao);
    const TnSaidaFerramenta saida = RodarFerramenta(comando);
    // Code -1 without any text covers both a gfix that could not start and one that crashed. The
    // test on the program file tells them apart: the first raises, the second is reported as
    // damage in the database.
    if (saida.codigo == -1 && saida.texto.isEmpty()) {
        if (!QFileInfo(comando.programa).isExecutable()) {
            throw TnErro(QStringLiteral("Não foi possível executar ") + comando.programa +
                         QLatin1Char('.'));
        }
        // gfix itself fell over reading the pages: that is damage too.
        return comando.programa +
               QStringLiteral(" terminou de forma anormal ao ler o banco (falha interna "
                              "diante de páginas danificadas).");
    }
    // Silence is the answer "no error" only from a gfix that ended well.
    if (saida.texto.isEmpty() && saida.codigo != 0) {
        // A code other than 0 raises only when there is no text; code 1 with a message goes back
        // to the caller as that message.
        throw TnErro(FimAnormal(comando, saida.codigo));
    }
    return saida.texto;
}

// log must be the path that comando carries after -y, as nothing here compares the two. An empty
// result means that console and report held no error and the exit code was 0.
QString TnOperacao::RodarGbak(const QString& progresso, const TnComando& comando,
                              const QString& log) {
    Linha(progresso);
    Linha(comando.exibicao);
    const TnSaidaFerramenta saida = RodarFerramenta(comando);
    // gbak makes its report and a backup with the umask's mode, beside a
    // database other users may reach; both hold the database's contents.
    TornarPrivado(log);
    // In "-backup x.fdb x.fbk -v -y log" the -v is at index 3, so index 2 is the backup. A restore
    // begins with -c and fails the test, so its new database keeps its mode here; v > 0 keeps the
    // index in range.
    const qsizetype v = comando.argumentos.indexOf(QStringLiteral("-v"));
    if (comando.argumentos.value(0) == QStringLiteral("-backup") && v > 0) {
        TornarPrivado(comando.argumentos.at(v - 1));
    }
    QString doRelatorio;
    try {
        doRelatorio = LerErrosLog(log);
    } catch (const TnErro& e) {
        // A gbak that could not create its report says why on the console;
        // that text, not the missing file's, is what the user needs.
        if (saida.texto.trimmed().isEmpty()) {
            // With a blank console the report's own error is all there is to tell, so it goes on
            // unchanged.
            throw;
        }
        qCWarning(LogOperacao).noquote() << "relatório ilegível:" << log << e.Mensagem();
        // This note is never empty, so the step counts as failed even though no "ERROR:" line
        // could be read.
        doRelatorio = QStringLiteral("\r\n(o relatório ") + log +
                      QStringLiteral(" não pôde ser lido: ") + e.Mensagem() + QLatin1Char(')');
    }
    const QString erro = saida.texto + doRelatorio;
    // The exit code is consulted only when both sources are silent; a text already found is more
    // useful than a number.
    return erro.isEmpty() ? FimAnormal(comando, saida.codigo) : erro;
}

// The log gets the display form of the command, not its argument vector.
TnSaidaFerramenta TnOperacao::RodarFerramenta(const TnComando& comando) {
    qCDebug(LogOperacao).noquote() << "executando:" << comando.TextoExibicao();
    const TnSaidaFerramenta saida = FExecutor.Executar(comando);
    qCDebug(LogOperacao).noquote() << comando.programa << "terminou com o código" << saida.codigo;
    return saida;
}

// Code -1 means the tool was cut off, so its file is called incomplete; with another code the file
// only may be.
QString TnOperacao::FimAnormal(const TnComando& comando, int codigo) {
    if (codigo == 0) {
        return {};
    }
    if (codigo == -1) {
        return comando.programa +
               QStringLiteral(" foi interrompido antes de terminar (falta de espaço em disco ou "
                              "limite de tamanho de arquivo, por exemplo); o arquivo que ele "
                              "gravava está incompleto.");
    }
    return comando.programa + QStringLiteral(" terminou com o código ") + QString::number(codigo) +
           QStringLiteral(" sem mensagem de erro (disco cheio, por exemplo, onde nem o "
                          "relatório coube); o arquivo que ele gravava pode estar incompleto.");
}

QString TnOperacao::TextoAbertoPorOutraInstancia(const QString& banco, const QString& texto) {
    // The engine on the file cannot share it with a server that has it
    // open; the server itself can read it for us, through its services.
    if (!texto.contains(QLatin1String("already opened with engine instance"),
                        Qt::CaseInsensitive)) {
        return {};
    }
    return QStringLiteral("O arquivo ") + banco +
           QStringLiteral(" está aberto por outra instância do Firebird (em geral o servidor "
                          "Firebird desta máquina, com o sistema em uso), e o Fendral não pode "
                          "abri-lo diretamente enquanto isso. Informe o banco pelo servidor, como "
                          "localhost:") +
           banco + QStringLiteral(" (ou localhost/porta:") + banco +
           QStringLiteral(" se o servidor não usa a porta padrão), para que o servidor faça o "
                          "trabalho pelo gerenciador de serviços, ou feche o sistema em todas as "
                          "estações e tente novamente. Nada foi alterado no banco de "
                          "dados.\r\n\r\n") +
           texto.trimmed();
}

QString TnOperacao::MoverParaNomeLivre(const QString& caminho) {
    const QString livre = NomeLivreDe(caminho);
    // rename works within one file system, which holds here because the free name lies beside the
    // file. It leaves its reason in errno, so a caller that wants it must ask before doing
    // anything else.
    if (std::rename(QFile::encodeName(caminho).constData(), QFile::encodeName(livre).constData()) !=
        0) {
        return {};
    }
    return livre;
}

// On POSIX systems rename replaces a file already at para, so callers must have freed that name
// first.
void TnOperacao::Mover(const QString& de, const QString& para) {
    if (std::rename(QFile::encodeName(de).constData(), QFile::encodeName(para).constData()) != 0) {
        throw TnErro(TextoUltimoErroWindows());
    }
}

QString TnOperacao::Agora() {
    const QDateTime agora = TnRelogio::Agora();
    // The date follows the system's locale, while the time has a fixed form with seconds, so the
    // start and end stamps of a run can be compared.
    return QLocale::system().toString(agora.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           agora.time().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace tn::fendral

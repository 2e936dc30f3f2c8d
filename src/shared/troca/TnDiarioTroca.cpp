/*
 * Keeps the journal of a database swap: a text file beside the database with a header, "key=value"
 * lines for the data and one "etapa=" line per step. The first constructor creates it and enters
 * it in a per-user index, Registrar appends steps and Encerrar deletes both. After an
 * interruption, DiariosPendentes finds the journals through the index, Interpretar turns their
 * bytes back into a state, and the second constructor resumes a journal already taken.
 */
#include "shared/troca/TnDiarioTroca.h"

#include "shared/arquivo/ArquivoExclusivo.h"
#include "shared/programa/TnErro.h"
#include "shared/troca/LogTroca.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <cstdlib>

namespace tn {

namespace {

const QByteArray kCabecalho = "troca de base de dados 1\n";

struct TnNomeEtapa {
    TnEtapaTroca Etapa;
    const char* Nome;
};
// These names are the stored form of the steps, written by Registrar and matched by Interpretar,
// which ignores unknown ones. Renaming one makes existing journals lose that step, and a new step
// needs its row here to be recorded.
const TnNomeEtapa kEtapas[] = {
    {TnEtapaTroca::Desligando, "desligando"}, {TnEtapaTroca::Gravando, "gravando"},
    {TnEtapaTroca::Validada, "validada"},     {TnEtapaTroca::AntigaGuardada, "antiga-guardada"},
    {TnEtapaTroca::Trocada, "trocada"},
};

// "/", space and ":" stay readable, the rest is encoded as needed: "/d/a=b.fdb" under the key
// "base" becomes "base=/d/a%3Db.fdb".
QByteArray Linha(const char* chave, const QString& valor) {
    // Percent-encoded: a path may hold a line end or "=".
    return QByteArray(chave) + '=' + valor.toUtf8().toPercentEncoding("/ :") + '\n';
}

// A path cannot serve as a file name because of its slashes; its SHA-1 in hex gives 40 plain
// characters, the same for the same journal, so Encerrar can find the entry again without
// searching.
QString EntradaIndice(const QString& diario) {
    const QByteArray chave = QCryptographicHash::hash(QFileInfo(diario).absoluteFilePath().toUtf8(),
                                                      QCryptographicHash::Sha1)
                                 .toHex();
    return PastaTrocasPendentes() + QString::fromLatin1(chave);
}

void RegistrarNoIndice(const QString& diario) {
    QString erro;
    if (!CriarPastaPrivada(PastaTrocasPendentes(), &erro)) {
        qCWarning(LogTroca).noquote()
            << "a pasta das trocas pendentes não pôde ser criada:" << erro;
        return;
    }
    const std::unique_ptr<TnArquivoTravado> entrada =
        TnArquivoTravado::Criar(EntradaIndice(diario), &erro);
    if (entrada == nullptr ||
        !entrada->Acrescentar(QFileInfo(diario).absoluteFilePath().toUtf8())) {
        // The journal beside the database still tells the next backup of it.
        qCWarning(LogTroca).noquote() << "a troca" << diario << "não entrou no índice:" << erro;
    }
}

// A test stops the program right after a step to kill it there.
void PararSeTesteMandar(const char* nome) {
    const char* parar = std::getenv("TN_TROCA_PARAR_APOS");
    if (parar != nullptr && qstrcmp(parar, nome) == 0) {
        PararProcesso();
    }
}

} // namespace

// The recovery gets the database name back by cutting these 6 characters off, so the suffix and
// that count must change together.
QString TnDiarioTroca::CaminhoDiario(const QString& base) {
    return base + QStringLiteral(".troca");
}

QString TnDiarioTroca::CaminhoNovo(const QString& base) {
    return base + QStringLiteral(".restaurando");
}

namespace {
// Empty stays empty: an empty Antiga tells the recovery that no name was set for the old file.
QString Absoluto(const QString& caminho) {
    return caminho.isEmpty() ? caminho : QFileInfo(caminho).absoluteFilePath();
}

TnDadosTroca Absolutos(TnDadosTroca dados) {
    dados.Base = Absoluto(dados.Base);
    dados.Novo = Absoluto(dados.Novo);
    dados.Antiga = Absoluto(dados.Antiga);
    return dados;
}
} // namespace

// The journal must be on record before the swap touches any file, so each failure up to the data
// lines raises TnErro. If those lines cannot be written, the file is deleted again, or it would
// block the next swap as an interrupted one.
TnDiarioTroca::TnDiarioTroca(const TnDadosTroca& pedido) : FDados(Absolutos(pedido)) {
    const TnDadosTroca& dados = FDados;
    const QString caminho = CaminhoDiario(dados.Base);
    QString erro;
    FArquivo = TnArquivoTravado::Criar(caminho, &erro);
    if (FArquivo == nullptr) {
        if (QFileInfo::exists(caminho) || QFileInfo(caminho).isSymLink()) {
            throw TnErro(QStringLiteral("Há uma troca da base ") + dados.Base +
                         QStringLiteral(" em andamento ou interrompida (") + caminho +
                         QStringLiteral("); uma troca interrompida é concluída ou desfeita ao "
                                        "iniciar o Tornivo ou o Fendral. Nada foi alterado."));
        }
        throw TnErro(QStringLiteral("Não foi possível criar o diário da troca ") + caminho +
                     QStringLiteral(": ") + erro + QStringLiteral(". Nada foi alterado."));
    }
    const QByteArray texto =
        kCabecalho + Linha("programa", dados.Programa) + Linha("base", dados.Base) +
        Linha("novo", dados.Novo) + Linha("antiga", dados.Antiga) +
        Linha("apagar-antiga", dados.ApagarAntiga ? QStringLiteral("1") : QStringLiteral("0")) +
        Linha("conexao", dados.Conexao) + Linha("usuario", dados.Usuario);
    if (!FArquivo->Acrescentar(texto)) {
        FArquivo->Apagar();
        throw TnErro(QStringLiteral("Não foi possível gravar o diário da troca ") + caminho +
                     QStringLiteral(". Nada foi alterado."));
    }
    RegistrarNoIndice(caminho);
    qCDebug(LogTroca).noquote() << "troca iniciada:" << caminho;
}

TnDiarioTroca::TnDiarioTroca(std::unique_ptr<TnArquivoTravado> arquivo, TnDadosTroca dados)
    : FArquivo(std::move(arquivo)), FDados(std::move(dados)) {}

TnDiarioTroca::~TnDiarioTroca() = default;

// Call it before carrying out the step: when the line cannot be written it raises, and the step
// must not be taken. It also raises after Encerrar, which gives up the file.
void TnDiarioTroca::Registrar(TnEtapaTroca etapa) {
    for (const TnNomeEtapa& e : kEtapas) {
        if (e.Etapa != etapa) {
            continue;
        }
        if (FArquivo == nullptr ||
            !FArquivo->Acrescentar(QByteArray("etapa=") + e.Nome + QByteArray("\n"))) {
            throw TnErro(QStringLiteral("Não foi possível gravar o diário da troca ") +
                         CaminhoDiario(FDados.Base) +
                         QStringLiteral("; a troca parou antes do próximo passo."));
        }
        qCDebug(LogTroca).noquote() << "troca" << FDados.Base << "etapa" << e.Nome;
        PararSeTesteMandar(e.Nome);
        return;
    }
}

// The journal goes first and its index entry second. A kill in between leaves only a stale entry,
// which DiariosPendentes removes; the other way round, a journal could remain that the index no
// longer knows. If the journal cannot be deleted, the entry stays too.
void TnDiarioTroca::Encerrar() {
    if (FArquivo == nullptr) {
        return;
    }
    const QString caminho = FArquivo->Caminho();
    if (!FArquivo->Apagar()) {
        qCWarning(LogTroca).noquote() << "o diário" << caminho << "não pôde ser apagado";
        return;
    }
    QFile::remove(EntradaIndice(caminho));
    FArquivo.reset();
    qCDebug(LogTroca).noquote() << "troca encerrada:" << caminho;
}

// Gives nothing without the exact header or without both Base and Novo. Unknown keys are skipped,
// a repeated data key takes its last value, and steps add up in the order written.
std::optional<TnEstadoTroca> TnDiarioTroca::Interpretar(const QByteArray& texto) {
    if (!texto.startsWith(kCabecalho)) {
        return std::nullopt;
    }
    TnEstadoTroca estado;
    // A line the disk did not get whole (no line end) never counts.
    const qsizetype fim = texto.lastIndexOf('\n');
    // The header ends in a line end, so fim is at least its last byte and the length cannot be
    // negative: with the 25-byte header alone, fim is 24 and 24 + 1 - 25 leaves 0 bytes.
    const QList<QByteArray> linhas =
        texto.mid(kCabecalho.size(), fim + 1 - kCabecalho.size()).split('\n');
    for (const QByteArray& linha : linhas) {
        const qsizetype igual = linha.indexOf('=');
        // Also drops the empty piece that split leaves after the last line end.
        if (igual <= 0) {
            continue;
        }
        const QByteArray chave = linha.left(igual);
        const QString valor =
            QString::fromUtf8(QByteArray::fromPercentEncoding(linha.mid(igual + 1)));
        TnDadosTroca& d = estado.Dados;
        if (chave == "programa") {
            d.Programa = valor;
        } else if (chave == "base") {
            d.Base = valor;
        } else if (chave == "novo") {
            d.Novo = valor;
        } else if (chave == "antiga") {
            d.Antiga = valor;
        } else if (chave == "apagar-antiga") {
            d.ApagarAntiga = valor == QLatin1String("1");
        } else if (chave == "conexao") {
            d.Conexao = valor;
        } else if (chave == "usuario") {
            d.Usuario = valor;
        } else if (chave == "etapa") {
            for (const TnNomeEtapa& e : kEtapas) {
                if (valor == QLatin1String(e.Nome)) {
                    estado.Etapas.append(e.Etapa);
                }
            }
        }
    }
    if (estado.Dados.Base.isEmpty() || estado.Dados.Novo.isEmpty()) {
        return std::nullopt;
    }
    return estado;
}

// A relative XDG_STATE_HOME is ignored like an empty one. The final "/" is needed because
// EntradaIndice appends the file name directly.
QString PastaTrocasPendentes() {
    QString raiz = qEnvironmentVariable("XDG_STATE_HOME");
    if (raiz.isEmpty() || !QDir::isAbsolutePath(raiz)) {
        raiz = QDir::homePath() + QStringLiteral("/.local/state");
    }
    return raiz + QStringLiteral("/mirvane/trocas/");
}

// QDir::Time puts the newest first, so Reversed yields the oldest entry first. An entry that
// cannot be taken is skipped and left in place.
QStringList DiariosPendentes() {
    QStringList diarios;
    const QFileInfoList entradas =
        QDir(PastaTrocasPendentes())
            .entryInfoList(QDir::Files | QDir::Hidden, QDir::Time | QDir::Reversed);
    for (const QFileInfo& e : entradas) {
        TnArquivoTravado::TnSituacao situacao{};
        const std::unique_ptr<TnArquivoTravado> entrada =
            TnArquivoTravado::Tomar(e.absoluteFilePath(), situacao);
        if (entrada == nullptr) {
            continue;
        }
        const QString diario = QString::fromUtf8(entrada->Ler());
        if (!QFileInfo(diario).isSymLink() && QFileInfo::exists(diario)) {
            diarios.append(diario);
        } else {
            // The swap ended but its entry stayed (a kill right between).
            entrada->Apagar();
        }
    }
    return diarios;
}

} // namespace tn

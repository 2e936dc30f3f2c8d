/*
 * Works out which of a job's old backups leave one place, then removes them. The listing is
 * filtered by name and owner, the files left are grouped into sets, each set gets its date and
 * keep marks, and only then are the sets ranked within their series. Deletion starts after the
 * whole choice is made, so a listing or ownership problem ends the work with the folder untouched.
 * The ranking and the removal list hold pointers into the map of sets, which must not lose entries
 * while they are in use.
 */
#include "tornivo/core/retencao/TnRetencao.h"

#include "tornivo/core/retencao/LogRetencao.h"

#include <QMap>
#include <QSet>

#include <algorithm>

namespace tn::tornivo {

namespace {

const QString kLinha = QStringLiteral("Retenção: ");

// One backup set. Manter takes it out of the ranking altogether, so it uses up none of the Ultimos
// places; DestaExecucao leaves it ranked and only bars its removal.
struct TnConjunto {
    QString Nome;
    QString Serie;
    QStringList Arquivos; // the archive first, then its segments
    QDateTime Quando;     // invalid: nobody can tell
    bool Manter = false;
    bool DestaExecucao = false; // counts among the newest, never goes
};

// Blank and invalid text both give 0, so the caller must look at erro to tell an unset rule from a
// bad one. " 7" gives 7; "-1", "2.5" and a number too large for int set the message.
int Campo(const QString& texto, const char* rotulo, QString& erro) {
    const QString t = texto.trimmed();
    if (t.isEmpty()) {
        return 0;
    }
    bool ok = false;
    const int n = t.toInt(&ok);
    if (!ok || n < 0) {
        erro = kLinha + QStringLiteral("valor inválido em \"%1\": %2 (use um número inteiro, ou "
                                       "deixe vazio para manter todos); nenhum backup antigo foi "
                                       "removido.")
                            .arg(QString::fromUtf8(rotulo), texto);
        return 0;
    }
    return n;
}

// The owners the server gives the files this run has just sent there:
// whoever owns them is who makes this job's backups. Only the very names the
// run made count (a file someone added beside them under a further
// segment's name must not vouch for its owner). semDonos: the listing tells
// no owner at all (names alone then say which files are the job's). False
// when owners are told but none for this run's files.
bool DonosDaExecucao(const QList<TnItemRetencao>& itens, const QSet<QString>& daExecucao,
                     QSet<QString>& nossos, bool& semDonos) {
    bool algum = false;
    for (const TnItemRetencao& item : itens) {
        if (item.Dono.isEmpty()) {
            continue;
        }
        algum = true;
        if (daExecucao.contains(item.Nome)) {
            nossos.insert(item.Dono);
        }
    }
    // When no owner is told, nossos stays empty and the result is still true; Aplicar then skips
    // its owner comparison.
    semDonos = !algum;
    return !algum || !nossos.isEmpty();
}

} // namespace

// The second field is read only when the first was good, so the first message stands. One bad
// field drops both: 5 with "abc" gives 0 and 0, which Aplicar treats as inactive, instead of
// pruning by count alone.
TnRegraRetencao TnRegraRetencao::DoTrabalho(const TnTrabalho& trabalho, QString& erro) {
    erro.clear();
    TnRegraRetencao r;
    r.Ultimos = Campo(trabalho.EditManterUltimos, "Manter os últimos N backups", erro);
    if (erro.isEmpty()) {
        r.Dias = Campo(trabalho.EditManterDias, "Manter backups dos últimos N dias", erro);
    }
    return erro.isEmpty() ? r : TnRegraRetencao();
}

TnRetencao::TnRetencao(TnRegraRetencao regra, TnPadraoBackup padrao, QStringList comprovados,
                       QDateTime agora, QStringList daExecucao)
    : FRegra(regra), FPadrao(std::move(padrao)), FComprovados(std::move(comprovados)),
      FAgora(std::move(agora)), FDaExecucao(std::move(daExecucao)) {}

TnResultadoRetencao TnRetencao::Aplicar(TnPastaRetencao& pasta,
                                        const QList<TnOutroPadrao>& outros) const {
    TnResultadoRetencao r;
    if (!FRegra.Ativa()) {
        return r;
    }
    QList<TnItemRetencao> itens;
    QString erro;
    if (!pasta.Listar(itens, erro)) {
        r.Erros << kLinha + erro;
        return r;
    }
    // The run's file names are reduced to set names, so one recognised name, archive or segment,
    // protects its whole set.
    QSet<QString> destaExecucao;
    for (const QString& nome : FDaExecucao) {
        if (const std::optional<TnNomeBackup> n = FPadrao.Reconhecer(nome)) {
            destaExecucao.insert(n->Conjunto);
        }
    }
    QSet<QString> nossos;
    bool semDonos = false;
    if (pasta.DonosPelaListagem() &&
        !DonosDaExecucao(itens, QSet<QString>(FDaExecucao.cbegin(), FDaExecucao.cend()), nossos,
                         semDonos)) {
        r.Notas << kLinha + QStringLiteral("nada removido de %1: os arquivos deste backup não "
                                           "estão na listagem, e sem eles não se sabe de qual "
                                           "usuário do servidor são os backups do trabalho.")
                                .arg(pasta.Descricao());
        return r;
    }
    QMap<QString, TnConjunto> conjuntos;
    QMap<QString, QDateTime> modificados;
    for (const TnItemRetencao& item : itens) {
        const std::optional<TnNomeBackup> n = FPadrao.Reconhecer(item.Nome);
        if (!n) {
            continue;
        }
        // Another user's file under a backup's name neither goes nor takes
        // the place of one of the job's backups among the newest.
        if (item.Alheio || (!nossos.isEmpty() && !nossos.contains(item.Dono))) {
            r.Notas << kLinha +
                           QStringLiteral("mantido %1 em %2: o arquivo pertence a outro usuário "
                                          "(%3), não a quem faz este backup.")
                               .arg(item.Nome, pasta.Descricao(),
                                    item.Dono.isEmpty() ? QStringLiteral("dono não informado")
                                                        : item.Dono);
            continue;
        }
        TnConjunto& c = conjuntos[n->Conjunto];
        c.Nome = n->Conjunto;
        c.Serie = n->Serie;
        if (n->Segmento) {
            c.Arquivos.append(item.Nome);
        } else {
            // The archive moves to the front wherever it came in the listing, because removal
            // follows the order of this list.
            c.Arquivos.prepend(item.Nome);
        }
        // A valid date in the name beats file times. Otherwise the latest time among the set's
        // files is gathered: a set not yet in modificados yields an invalid date, which Qt orders
        // before valid ones, so the first valid time is taken.
        if (n->Data.isValid()) {
            c.Quando = n->Data;
        } else if (item.Modificado.isValid() && modificados.value(c.Nome) < item.Modificado) {
            modificados[c.Nome] = item.Modificado;
        }
    }
    for (TnConjunto& c : conjuntos) {
        if (!c.Quando.isValid()) {
            c.Quando = modificados.value(c.Nome);
        }
        for (const TnOutroPadrao& o : outros) {
            const bool deOutro =
                std::any_of(c.Arquivos.cbegin(), c.Arquivos.cend(),
                            [&o](const QString& a) { return o.Padrao.Reconhecer(a).has_value(); });
            // Testing Manter limits this to one note per set, even when several other jobs match.
            if (deOutro && !c.Manter) {
                c.Manter = true;
                r.Notas << kLinha +
                               QStringLiteral("mantido %1 em %2: o nome também é dos backups do "
                                              "trabalho %3.")
                                   .arg(c.Nome, pasta.Descricao(), o.Trabalho);
            }
        }
    }
    // The newest proven backup present here.
    for (const QString& nome : FComprovados) {
        // Proven names whose set is no longer in this place are passed over until one is found.
        const std::optional<TnNomeBackup> n = FPadrao.Reconhecer(nome);
        if (n && conjuntos.contains(n->Conjunto)) {
            conjuntos[n->Conjunto].Manter = true;
            break;
        }
    }
    for (const QString& nome : destaExecucao) {
        // Looked up first because operator[] would insert an empty set under a missing name.
        if (conjuntos.contains(nome)) {
            conjuntos[nome].DestaExecucao = true;
        }
    }
    QMap<QString, QList<TnConjunto*>> series;
    for (TnConjunto& c : conjuntos) {
        if (!c.Manter) {
            series[c.Serie].append(&c);
        }
    }
    // With Dias 7 and now at 10:00 on the 20th, the limit is 10:00 on the 13th, and a set dated
    // exactly then stays. With Dias 0 the limit is now itself, so recente tests Dias first.
    const QDateTime limite = FAgora.addDays(-FRegra.Dias);
    QList<const TnConjunto*> sair;
    for (QList<TnConjunto*>& lista : series) {
        // Equal dates are settled by name, the higher one first, so the ranking does not depend on
        // listing order. Invalid dates sort last.
        std::sort(lista.begin(), lista.end(), [](const TnConjunto* a, const TnConjunto* b) {
            if (a->Quando != b->Quando) {
                return a->Quando > b->Quando;
            }
            return a->Nome > b->Nome;
        });
        for (qsizetype i = 0; i < lista.size(); ++i) {
            TnConjunto& c = *lista[i];
            const bool recente = FRegra.Dias > 0 && c.Quando >= limite;
            const bool entreUltimos = FRegra.Ultimos > 0 && i < FRegra.Ultimos;
            // With Ultimos 3 and five sets that nothing else protects, indexes 0 to 2 stay and 3
            // and 4 go. Index 0 stays even when Dias is the only rule and every set is older than
            // the limit, so a series is not emptied.
            if (i == 0 || c.DestaExecucao || !c.Quando.isValid() || recente || entreUltimos) {
                continue;
            }
            // Prepending puts the oldest set of a series first (4 before 3 in that case), so a
            // removal that fails midway has spared the newer ones.
            sair.prepend(&c);
        }
    }
    if (semDonos && !sair.isEmpty()) {
        r.Notas << kLinha + QStringLiteral("%1 não informa o dono dos arquivos; os backups "
                                           "antigos foram reconhecidos só pelo nome.")
                                .arg(pasta.Descricao());
    }
    for (const TnConjunto* c : sair) {
        for (const QString& arquivo : c->Arquivos) {
            if (!pasta.Remover(arquivo, erro)) {
                // The result still lists the files removed before the failure.
                r.Erros << kLinha + erro;
                return r;
            }
            qCInfo(LogRetencao).noquote() << "removido" << arquivo << "de" << pasta.Descricao();
            r.Removidos << kLinha +
                               QStringLiteral("removido %1 de %2").arg(arquivo, pasta.Descricao());
        }
    }
    return r;
}

} // namespace tn::tornivo

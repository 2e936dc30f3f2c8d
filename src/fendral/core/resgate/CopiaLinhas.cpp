/*
 * Copies one table's readable rows from the damaged database into the rescued one. CopiarLinhas
 * takes the columns and key from the destination, switches its triggers off and runs a SELECT that
 * LerAteFalhar feeds row by row to TnGravador, which inserts and commits in batches. When reading
 * raises, ProximoLegivel uses Sondar to find the key to start again from, and the loop runs a new
 * SELECT there. One TnCopiaTabela is passed by reference through these steps and gathers the
 * counts and error texts.
 */
#include "fendral/core/resgate/CopiaLinhas.h"

#include "fendral/core/resgate/Catalogo.h"
#include "fendral/core/resgate/LogResgate.h"
#include "shared/programa/TnErro.h"

#include <QSqlError>
#include <QSqlQuery>

#include <limits>
#include <optional>

namespace tn::fendral {

namespace {

// Counts distinct texts: a thousand rows refused for one reason leave a single entry.
constexpr int kErrosGuardados = 5;
constexpr int kLinhasPorTransacao = 2000;

// From construction on there is an open transaction in the destination, which Confirmar ends; on
// an exception the rollback is left to CopiarLinhas. The class holds references, so the connection
// and the result must outlive it.
class TnGravador {
public:
    TnGravador(TnConexaoFirebird& destino, const QString& tabela, const QStringList& colunas,
               TnCopiaTabela& r)
        : FDestino(destino), FInsercao(destino.Db()), FResultado(r), FColunas(colunas.size()) {
        QStringList marcas(colunas.size(), QStringLiteral("?"));
        if (!FDestino.Db().transaction() ||
            !FInsercao.prepare(QStringLiteral("INSERT INTO ") + Citar(tabela) +
                               QStringLiteral(" (") + CitarLista(colunas) +
                               QStringLiteral(") VALUES (") + marcas.join(QStringLiteral(", ")) +
                               QLatin1Char(')'))) {
            throw TnErro(TnConexaoFirebird::TextoErro(FInsercao.lastError()));
        }
    }
    void Gravar(const QSqlQuery& leitura) {
        // Value i of the SELECT goes to parameter i of the INSERT, which is right only while both
        // are built from the same column list.
        for (int i = 0; i < FColunas; ++i) {
            FInsercao.bindValue(i, leitura.value(i));
        }
        if (FInsercao.exec()) {
            ++FResultado.gravadas;
        } else {
            // A refused row is counted and noted, not thrown, so the copy goes on; every row read
            // ends up as either written or refused.
            ++FResultado.recusadas;
            Anotar(FResultado, TnConexaoFirebird::TextoErro(FInsercao.lastError()));
        }
        // Refused rows count towards the batch too. With 4500 rows, commits fall at 2000 and 4000,
        // and the last 500 wait for the closing Confirmar.
        if (++FPendentes >= kLinhasPorTransacao) {
            Confirmar();
            FDestino.Db().transaction();
        }
    }
    void Confirmar() {
        FPendentes = 0;
        if (!FDestino.Db().commit()) {
            throw TnErro(TnConexaoFirebird::TextoErro(FDestino.Db().lastError()));
        }
    }
    static void Anotar(TnCopiaTabela& r, const QString& texto) {
        if (r.erros.size() < kErrosGuardados && !r.erros.contains(texto)) {
            r.erros << texto;
        }
    }

private:
    TnConexaoFirebird& FDestino;
    QSqlQuery FInsercao;
    TnCopiaTabela& FResultado;
    int FColunas;
    int FPendentes = 0;
};

// Reads until the end or the first row that raises; false on a raise.
bool LerAteFalhar(QSqlQuery& q, TnGravador& gravador, TnCopiaTabela& r, int indiceChave,
                  std::optional<qint64>& ultima) {
    while (q.next()) {
        ++r.lidas;
        if (indiceChave >= 0) {
            // Noted before the row is written, so a row the destination refuses still moves the
            // mark and is not read again after a restart.
            ultima = q.value(indiceChave).toLongLong();
        }
        gravador.Gravar(q);
    }
    // next() returns false both at the end and on an error; only lastError tells the two apart.
    if (!q.lastError().isValid()) {
        return true;
    }
    TnGravador::Anotar(r, TnConexaoFirebird::TextoErro(q.lastError()));
    return false;
}

// Whether the first row from key k on reads: 1 it does, 0 there is none, -1 it raises.
int Sondar(TnConexaoFirebird& origem, const QString& consulta, qint64 k) {
    QSqlQuery q(origem.Db());
    q.setForwardOnly(true);
    if (!q.prepare(consulta)) {
        return -1;
    }
    q.addBindValue(k);
    if (!q.exec()) {
        return -1;
    }
    if (q.next()) {
        return 1;
    }
    return q.lastError().isValid() ? -1 : 0;
}

// The next key after ultima from which rows read again, or nothing when no
// readable row follows.
std::optional<qint64> ProximoLegivel(TnConexaoFirebird& origem, const QString& tabela,
                                     const QString& chave, qint64 ultima) {
    const QString sonda = QStringLiteral("SELECT FIRST 1 ") + Citar(chave) +
                          QStringLiteral(" FROM ") + Citar(tabela) + QStringLiteral(" WHERE ") +
                          Citar(chave) + QStringLiteral(" >= ? ORDER BY ") + Citar(chave);
    constexpr qint64 kMaximo = std::numeric_limits<qint64>::max();
    // Say 100 was the last key read, 101 to 105 raise and 106 reads. Starts 101 and 103 raise and
    // 107 reads; halving then tries 105, which raises, and 106, which reads, so 106 is returned.
    qint64 passo = 1;
    qint64 falha = ultima; // the highest start known to raise
    for (;;) {
        // Keeps the sum below from overflowing. It also ends the search when every probe raises,
        // because the doubling step soon reaches the top of the range.
        if (falha > kMaximo - passo) {
            return std::nullopt;
        }
        const qint64 inicio = falha + passo;
        const int r = Sondar(origem, sonda, inicio);
        if (r == 0) {
            return std::nullopt;
        }
        if (r == 1) {
            // Back towards the failure, for the rows just past it.
            qint64 baixo = falha;
            qint64 alto = inicio;
            // Starts at alto are known not to raise, and the gap narrows until alto stands right
            // after baixo.
            while (alto - baixo > 1) {
                const qint64 meio = baixo + (alto - baixo) / 2;
                if (Sondar(origem, sonda, meio) == -1) {
                    baixo = meio;
                } else {
                    alto = meio;
                }
            }
            return alto;
        }
        falha = inicio;
        passo = passo > kMaximo / 2 ? kMaximo : passo * 2;
    }
}

// CopiarLinhas calls this before the writer opens its transaction and after that one has ended, so
// the trigger changes do not mix with the rows.
void Gatilhos(TnConexaoFirebird& destino, const QStringList& gatilhos, bool ativos) {
    for (const QString& g : gatilhos) {
        destino.Executar(QStringLiteral("ALTER TRIGGER ") + Citar(g) +
                         (ativos ? QStringLiteral(" ACTIVE") : QStringLiteral(" INACTIVE")));
    }
}

} // namespace

TnCopiaTabela CopiarLinhas(TnConexaoFirebird& origem, TnConexaoFirebird& destino,
                           const QString& tabela) {
    TnCopiaTabela r;
    const QStringList colunas = ColunasGravaveis(destino, tabela);
    if (colunas.isEmpty()) {
        r.ateOFim = false;
        r.erros << QStringLiteral("a tabela não existe no banco recuperado");
        return r;
    }
    const QString chave = ChaveInteira(destino, tabela);
    // With no integer key chave is empty, indexOf gives -1, and a negative index means reading in
    // record order with no restart.
    const int indiceChave = static_cast<int>(colunas.indexOf(chave));
    const QStringList gatilhos = GatilhosAtivos(destino, tabela);
    Gatilhos(destino, gatilhos, false);
    try {
        TnGravador gravador(destino, tabela, colunas, r);
        const QString base = QStringLiteral("SELECT ") + CitarLista(colunas) +
                             QStringLiteral(" FROM ") + Citar(tabela);
        std::optional<qint64> ultima;
        std::optional<qint64> inicio;
        for (;;) {
            QSqlQuery q(origem.Db());
            q.setForwardOnly(true);
            QString sql = base;
            if (indiceChave >= 0) {
                if (inicio) {
                    sql += QStringLiteral(" WHERE ") + Citar(chave) + QStringLiteral(" >= ?");
                }
                // The order makes the last key read also the highest one, which is what lets a
                // restart go on from there.
                sql += QStringLiteral(" ORDER BY ") + Citar(chave);
            }
            bool leu = q.prepare(sql);
            if (leu && inicio) {
                q.addBindValue(*inicio);
            }
            leu = leu && q.exec();
            if (leu && LerAteFalhar(q, gravador, r, indiceChave, ultima)) {
                break;
            }
            if (!leu) {
                TnGravador::Anotar(r, TnConexaoFirebird::TextoErro(q.lastError()));
            }
            ++r.trechosPerdidos;
            if (indiceChave < 0) {
                r.ateOFim = false;
                break;
            }
            // A new start that read nothing moves the probing past itself.
            qint64 desde = ultima.value_or(std::numeric_limits<qint64>::min());
            // The probe reads only the key, so a full row may still raise at the start it gave. If
            // 106 was returned and raised while the last key read is 100, probing from 100 would
            // give 106 again without end; from 106 it moves on to 107.
            if (inicio && *inicio > desde) {
                desde = *inicio;
            }
            inicio = ProximoLegivel(origem, tabela, chave, desde);
            if (!inicio) {
                break;
            }
            qCDebug(LogResgate).noquote()
                << tabela << ": lendo de novo a partir da chave" << *inicio;
        }
        gravador.Confirmar();
    } catch (...) {
        // Only the open batch is undone; batches already committed stay in the destination. The
        // triggers are switched back on before the error goes up.
        destino.Db().rollback();
        Gatilhos(destino, gatilhos, true);
        throw;
    }
    Gatilhos(destino, gatilhos, true);
    return r;
}

} // namespace tn::fendral

/*
 * Activates a restored database's inactive indexes one at a time and deals with those the data
 * breaks. AtivarIndices returns one TnFalhaRestricao for each failure, holding the index as the
 * catalogue described it, the engine's error and sample rows. RetirarRestricoes takes that list
 * back, drops the constraints or indexes and returns the SQL that recreates them. The two work in
 * opposite orders: activation leaves foreign keys for last, removal takes them first.
 */
#include "fendral/core/resgate/Restricoes.h"

#include "fendral/core/resgate/LogResgate.h"
#include "shared/programa/TnErro.h"

#include <algorithm>

namespace tn::fendral {

namespace {

constexpr int kLinhasMostradas = 10;

// Stops at the shorter list, so the count that ends a row of the duplicates query is not taken for
// a column: ID with the values 7 and 2 gives "ID = 7".
QString Valores(const QStringList& colunas, const QVariantList& linha) {
    QStringList partes;
    for (int i = 0; i < colunas.size() && i < linha.size(); ++i) {
        partes << colunas.at(i) + QStringLiteral(" = ") +
                      (linha.at(i).isNull() ? QStringLiteral("NULL") : linha.at(i).toString());
    }
    return partes.join(QStringLiteral(", "));
}

// Chooses the query by the rule the index enforces: rows without a parent for a foreign key,
// repeated values for a unique one. A plain index has no rows to blame and gives an empty list.
QStringList LinhasQueQuebram(TnConexaoFirebird& db, const TnIndice& ind) {
    QString sql;
    if (ind.tipo == QStringLiteral("FOREIGN KEY") &&
        ind.colunas.size() == ind.colunasReferidas.size()) {
        QStringList preenchidas;
        QStringList iguais;
        // A foreign key with a NULL in one of its columns is not checked by the engine, so only
        // rows with all of them filled can break it.
        for (int i = 0; i < ind.colunas.size(); ++i) {
            preenchidas << QStringLiteral("f.") + Citar(ind.colunas.at(i)) +
                               QStringLiteral(" IS NOT NULL");
            iguais << QStringLiteral("p.") + Citar(ind.colunasReferidas.at(i)) +
                          QStringLiteral(" = f.") + Citar(ind.colunas.at(i));
        }
        QStringList colunas;
        for (const QString& c : ind.colunas) {
            colunas << QStringLiteral("f.") + Citar(c);
        }
        // For PEDIDO.CLIENTE referring to CLIENTE.ID this selects the filled f."CLIENTE" values
        // for which no p."ID" is equal, ten at most.
        sql = QStringLiteral("SELECT FIRST %1 ").arg(kLinhasMostradas) +
              colunas.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + Citar(ind.tabela) +
              QStringLiteral(" f WHERE ") + preenchidas.join(QStringLiteral(" AND ")) +
              QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") + Citar(ind.tabelaReferida) +
              QStringLiteral(" p WHERE ") + iguais.join(QStringLiteral(" AND ")) + QLatin1Char(')');
    } else if (ind.unico) {
        // Each result is a group of equal values, not a single row: three rows with ID 7 come out
        // as "ID = 7 (3 linhas)".
        sql = QStringLiteral("SELECT FIRST %1 ").arg(kLinhasMostradas) + CitarLista(ind.colunas) +
              QStringLiteral(", COUNT(*) FROM ") + Citar(ind.tabela) +
              QStringLiteral(" GROUP BY ") + CitarLista(ind.colunas) +
              QStringLiteral(" HAVING COUNT(*) > 1");
    } else {
        return {};
    }
    QStringList linhas;
    try {
        for (const QVariantList& l : db.Linhas(sql)) {
            QString texto = Valores(ind.colunas, l);
            if (l.size() > ind.colunas.size()) {
                texto += QStringLiteral(" (%1 linhas)").arg(l.last().toLongLong());
            }
            linhas << texto;
        }
    } catch (const TnErro& e) {
        // A failed listing becomes a line of its own, so it neither hides the index's error nor
        // stops the activation of the others.
        linhas << QStringLiteral("(não foi possível listar as linhas: ") + e.Mensagem() +
                      QLatin1Char(')');
    }
    return linhas;
}

// Works only from the fields kept in TnIndice, so it can still write the command after the
// constraint has left the catalogue.
QString Recriar(const TnIndice& ind) {
    if (ind.tipo == QStringLiteral("FOREIGN KEY")) {
        return QStringLiteral("ALTER TABLE ") + Citar(ind.tabela) +
               QStringLiteral(" ADD CONSTRAINT ") + Citar(ind.restricao) +
               QStringLiteral(" FOREIGN KEY (") + CitarLista(ind.colunas) +
               QStringLiteral(") REFERENCES ") + Citar(ind.tabelaReferida) + QStringLiteral(" (") +
               CitarLista(ind.colunasReferidas) + QStringLiteral(");");
    }
    // tipo holds the SQL words themselves, PRIMARY KEY or UNIQUE, and goes into the command as it
    // stands.
    if (!ind.tipo.isEmpty()) {
        return QStringLiteral("ALTER TABLE ") + Citar(ind.tabela) +
               QStringLiteral(" ADD CONSTRAINT ") + Citar(ind.restricao) + QLatin1Char(' ') +
               ind.tipo + QStringLiteral(" (") + CitarLista(ind.colunas) + QStringLiteral(");");
    }
    return QStringLiteral("CREATE ") + (ind.unico ? QStringLiteral("UNIQUE ") : QString()) +
           QStringLiteral("INDEX ") + Citar(ind.nome) + QStringLiteral(" ON ") + Citar(ind.tabela) +
           QStringLiteral(" (") + CitarLista(ind.colunas) + QStringLiteral(");");
}

} // namespace

// A foreign key reads like "FOREIGN KEY FK_PED (índice FK_PED) da tabela PEDIDO (CLIENTE) ->
// CLIENTE (ID)"; a plain index has no constraint name and shows only its own.
QString TnFalhaRestricao::Descricao() const {
    QString texto = indice.tipo.isEmpty()
                        ? QStringLiteral("índice ") + indice.nome
                        : indice.tipo + QLatin1Char(' ') + indice.restricao +
                              QStringLiteral(" (índice ") + indice.nome + QLatin1Char(')');
    texto += QStringLiteral(" da tabela ") + indice.tabela + QStringLiteral(" (") +
             indice.colunas.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (!indice.tabelaReferida.isEmpty()) {
        texto += QStringLiteral(" -> ") + indice.tabelaReferida + QStringLiteral(" (") +
                 indice.colunasReferidas.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return texto;
}

QList<TnFalhaRestricao> AtivarIndices(TnConexaoFirebird& db) {
    QList<TnFalhaRestricao> falhas;
    // The list is complete before the first ALTER INDEX runs, and each index has its own try, so
    // one failure leaves the rest to be tried.
    for (const TnIndice& ind : IndicesInativos(db)) {
        try {
            db.Executar(QStringLiteral("ALTER INDEX ") + Citar(ind.nome) +
                        QStringLiteral(" ACTIVE"));
        } catch (const TnErro& e) {
            falhas << TnFalhaRestricao{ind, e.Mensagem(), LinhasQueQuebram(db, ind)};
        }
    }
    return falhas;
}

QStringList RetirarRestricoes(TnConexaoFirebird& db, const QList<TnFalhaRestricao>& falhas) {
    QStringList recriar;
    // Foreign keys go first: a key others refer to cannot go before them.
    QList<TnFalhaRestricao> ordem = falhas;
    // Here the comparison is turned round, so true sorts first. The sort works on a copy, and the
    // caller's list keeps its order.
    std::stable_sort(ordem.begin(), ordem.end(),
                     [](const TnFalhaRestricao& a, const TnFalhaRestricao& b) {
                         return (a.indice.tipo == QStringLiteral("FOREIGN KEY")) >
                                (b.indice.tipo == QStringLiteral("FOREIGN KEY"));
                     });
    for (const TnFalhaRestricao& f : ordem) {
        const TnIndice& ind = f.indice;
        // Whatever cannot go stays inactive, which the restore keeps too.
        try {
            // An index that backs a constraint cannot be dropped by itself; it goes when its
            // constraint is dropped.
            db.Executar(ind.tipo.isEmpty()
                            ? QStringLiteral("DROP INDEX ") + Citar(ind.nome)
                            : QStringLiteral("ALTER TABLE ") + Citar(ind.tabela) +
                                  QStringLiteral(" DROP CONSTRAINT ") + Citar(ind.restricao));
        } catch (const TnErro& e) {
            qCWarning(LogResgate).noquote()
                << "não foi possível retirar" << ind.nome << ":" << e.Mensagem();
            // What could not be dropped is still defined in the database, so no command to
            // recreate it is added.
            continue;
        }
        recriar << Recriar(ind);
    }
    return recriar;
}

} // namespace tn::fendral

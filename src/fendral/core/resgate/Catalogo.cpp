/*
 * Reads Firebird's system tables with SELECTs and turns the rows into plain name lists and
 * TnIndice entries, and quotes names for the SQL the rescue builds. The name lists pass through
 * Nomes, which trims them, and table names are bound as parameters, not pasted into the text.
 * Flags are read through COALESCE because the catalogue may hold NULL where 0 is meant. The order
 * of the results matters to callers: columns follow their position, and inactive indexes come in
 * the order they can be activated.
 */
#include "fendral/core/resgate/Catalogo.h"

#include <algorithm>

namespace tn::fendral {

namespace {
// System names can come padded with blanks. Untrimmed, they would fail the comparisons made later,
// such as finding the key among the columns in CopiarLinhas.
QStringList Nomes(const QList<QVariantList>& linhas) {
    QStringList nomes;
    for (const QVariantList& l : linhas) {
        nomes << l.value(0).toString().trimmed();
    }
    return nomes;
}

// Key order matters: a foreign key's columns are matched with the referred ones by position, the
// first with the first.
QStringList Segmentos(TnConexaoFirebird& db, const QString& indice) {
    return Nomes(db.Linhas(QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS WHERE "
                                          "RDB$INDEX_NAME = ? ORDER BY RDB$FIELD_POSITION"),
                           {indice}));
}
} // namespace

// For example A"B becomes "A""B". A quoted name is case sensitive, so it must be spelled as the
// catalogue has it. The copy is there because replace() changes the string it is called on.
QString Citar(const QString& nome) {
    return QLatin1Char('"') + QString(nome).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QString CitarLista(const QStringList& nomes) {
    QStringList citados;
    for (const QString& n : nomes) {
        citados << Citar(n);
    }
    return citados.join(QStringLiteral(", "));
}

// Relation type 0 is an ordinary stored table, so external and temporary tables are left out along
// with the views.
QStringList TabelasUsuario(TnConexaoFirebird& db) {
    return Nomes(db.Linhas(QStringLiteral(
        "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
        "AND RDB$VIEW_BLR IS NULL AND COALESCE(RDB$RELATION_TYPE, 0) = 0 "
        "ORDER BY RDB$RELATION_NAME")));
}

// A computed column cannot be named in an INSERT. The same list serves the SELECT and the INSERT
// of the copy, so leaving it out here covers both.
QStringList ColunasGravaveis(TnConexaoFirebird& db, const QString& tabela) {
    return Nomes(db.Linhas(
        QStringLiteral("SELECT rf.RDB$FIELD_NAME FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f "
                       "ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE WHERE rf.RDB$RELATION_NAME = ? "
                       "AND f.RDB$COMPUTED_BLR IS NULL ORDER BY rf.RDB$FIELD_POSITION"),
        {tabela}));
}

// A key (PEDIDO, ITEM) of two integers gives PEDIDO. A NUMERIC key with two decimals is stored as
// an integer with scale -2 and gives nothing, as its values would not survive being handled as
// whole numbers.
QString ChaveInteira(TnConexaoFirebird& db, const QString& tabela) {
    const QList<QVariantList> linhas = db.Linhas(
        QStringLiteral("SELECT s.RDB$FIELD_NAME, f.RDB$FIELD_TYPE, COALESCE(f.RDB$FIELD_SCALE, 0) "
                       "FROM RDB$RELATION_CONSTRAINTS c "
                       "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
                       "JOIN RDB$RELATION_FIELDS rf ON rf.RDB$RELATION_NAME = c.RDB$RELATION_NAME "
                       "AND rf.RDB$FIELD_NAME = s.RDB$FIELD_NAME "
                       "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                       "WHERE c.RDB$RELATION_NAME = ? AND c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                       "ORDER BY s.RDB$FIELD_POSITION"),
        {tabela});
    // The key's first column, SMALLINT, INTEGER or BIGINT without a scale:
    // the key's index walks it in order.
    if (linhas.isEmpty() || !QList<int>{7, 8, 16}.contains(linhas.at(0).at(1).toInt()) ||
        linhas.at(0).at(2).toInt() != 0) {
        return {};
    }
    return linhas.at(0).at(0).toString().trimmed();
}

// Triggers already off are not returned, so the copy does not switch on, at its end, one that was
// inactive before it began.
QStringList GatilhosAtivos(TnConexaoFirebird& db, const QString& tabela) {
    return Nomes(db.Linhas(
        QStringLiteral("SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS WHERE RDB$RELATION_NAME = ? "
                       "AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND COALESCE(RDB$TRIGGER_INACTIVE, "
                       "0) = 0"),
        {tabela}));
}

// The left joins keep plain indexes, whose constraint fields come out NULL and become empty
// strings. For a foreign key the chain goes from its constraint to the one it refers to, and so to
// that table and index.
QList<TnIndice> IndicesInativos(TnConexaoFirebird& db) {
    QList<TnIndice> indices;
    for (const QVariantList& l : db.Linhas(QStringLiteral(
             "SELECT i.RDB$INDEX_NAME, i.RDB$RELATION_NAME, COALESCE(i.RDB$UNIQUE_FLAG, 0), "
             "c.RDB$CONSTRAINT_NAME, c.RDB$CONSTRAINT_TYPE, ci.RDB$RELATION_NAME, "
             "ci.RDB$INDEX_NAME "
             "FROM RDB$INDICES i "
             "LEFT JOIN RDB$RELATION_CONSTRAINTS c ON c.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
             "LEFT JOIN RDB$REF_CONSTRAINTS r ON r.RDB$CONSTRAINT_NAME = c.RDB$CONSTRAINT_NAME "
             "LEFT JOIN RDB$RELATION_CONSTRAINTS ci ON ci.RDB$CONSTRAINT_NAME = "
             "r.RDB$CONST_NAME_UQ "
             "WHERE COALESCE(i.RDB$SYSTEM_FLAG, 0) = 0 AND COALESCE(i.RDB$INDEX_INACTIVE, 0) <> 0 "
             "ORDER BY i.RDB$INDEX_NAME"))) {
        TnIndice ind;
        ind.nome = l.at(0).toString().trimmed();
        ind.tabela = l.at(1).toString().trimmed();
        ind.unico = l.at(2).toInt() != 0;
        ind.restricao = l.at(3).toString().trimmed();
        ind.tipo = l.at(4).toString().trimmed();
        ind.tabelaReferida = l.at(5).toString().trimmed();
        const QString indiceReferido = l.at(6).toString().trimmed();
        indices << ind;
        indices.last().colunas = Segmentos(db, ind.nome);
        if (!indiceReferido.isEmpty()) {
            indices.last().colunasReferidas = Segmentos(db, indiceReferido);
        }
    }
    // False sorts before true, so foreign keys go last, and the stable sort keeps the order by
    // name within each group: FK_A, PK_B, UQ_C becomes PK_B, UQ_C, FK_A.
    std::stable_sort(indices.begin(), indices.end(), [](const TnIndice& a, const TnIndice& b) {
        return (a.tipo == QStringLiteral("FOREIGN KEY")) <
               (b.tipo == QStringLiteral("FOREIGN KEY"));
    });
    return indices;
}

} // namespace tn::fendral

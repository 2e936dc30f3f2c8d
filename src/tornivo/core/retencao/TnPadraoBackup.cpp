/*
 * Builds one anchored expression from a job's mask, prefixes and extensions, and reads archive
 * names back with it. The constructor walks the mask's pieces, adding to the expression and, for
 * each group it opens, an entry to FCapturas, so entry i describes capture i + 1. Reconhecer
 * matches a name, takes prefix and extension by counting from FPrefixo, and lets DataDoCarimbo
 * turn the stamp's captures into a date. A change to the groups must keep this numbering, or
 * fields are read from the wrong captures.
 */
#include "tornivo/core/retencao/TnPadraoBackup.h"

#include "shared/programa/TnErro.h"
#include "tornivo/core/etapa/TBackupFile.h"

#include <algorithm>

namespace tn::tornivo {

namespace {

using TnTipo = TnPecaMascara::TnTipo;

const QString kMascaraPadrao = QStringLiteral("YYMMDDHHNN");

// Gives exactly one capture group, with each text matched literally. An empty text sorts last and
// matches nothing, which is how a group without a prefix is accepted.
QString Alternativas(QStringList textos) {
    // The longest first, so that "janeiro" is not read as "jan" + "eiro".
    std::sort(textos.begin(), textos.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (QString& t : textos) {
        t = QRegularExpression::escape(t);
    }
    return QLatin1Char('(') + textos.join(QLatin1Char('|')) + QLatin1Char(')');
}

QString Digitos(int minimo, int maximo) {
    return QStringLiteral("(\\d{%1,%2})").arg(minimo).arg(maximo);
}

} // namespace

// NomePelaMascara takes the mask by reference, and a mask it changes counts as unusable. The name
// it returns is dropped, so the fixed date has no effect on the result.
QString TnPadraoBackup::MascaraUsada(const QString& mascara) {
    QString usada = mascara;
    NomePelaMascara(usada, QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    return usada == mascara ? mascara : kMascaraPadrao;
}

// Only the prefixes are read from the plan, so its other inputs can stay empty. Repeated prefixes
// are dropped and the order of first appearance is kept.
QStringList TnPadraoBackup::PrefixosDasLinhas(const QStringList& linhasOrigem) {
    TnPlanoBackup plano;
    MontarArquivosBackup(plano, linhasOrigem, QString(), QString());
    QStringList prefixos;
    for (const TBackupFile& g : plano) {
        if (!prefixos.contains(g.Prefix)) {
            prefixos << g.Prefix;
        }
    }
    return prefixos;
}

TnPadraoBackup::TnPadraoBackup(const QString& mascara, const QStringList& prefixos,
                               const QStringList& extensoes)
    : FMascara(MascaraUsada(mascara)) {
    QList<TnPecaMascara> pecas;
    try {
        pecas = PecasDaMascara(FMascara);
    } catch (const TnErro&) {
        // A mask that cannot be split into pieces is matched as the default one, so the object
        // still gets a working pattern.
        pecas = PecasDaMascara(kMascaraPadrao);
    }
    QString carimbo;
    // To be called once for each group added to carimbo, in the same order, since the position in
    // FCapturas is the capture's number less one.
    auto capturar = [this](TnTipo tipo, const TnPecaMascara& p, QStringList nomes = {}) {
        FCapturas.append({tipo, p, std::move(nomes)});
    };
    for (const TnPecaMascara& p : pecas) {
        switch (p.Tipo) {
        case TnTipo::Texto:
            carimbo += QRegularExpression::escape(p.Texto);
            break;
        case TnTipo::Ano:
            carimbo += Digitos(p.Digitos, p.Digitos);
            capturar(p.Tipo, p);
            break;
        case TnTipo::Milissegundo:
            carimbo += Digitos(p.Digitos, 3);
            capturar(p.Tipo, p);
            break;
        case TnTipo::Mes:
        case TnTipo::Dia:
        case TnTipo::Hora:
        case TnTipo::Minuto:
        case TnTipo::Segundo:
            // The piece's digit count is the minimum only: a one-digit month field accepts both
            // "7" and "12".
            carimbo += Digitos(p.Digitos, 2);
            capturar(p.Tipo, p);
            break;
        case TnTipo::NomeMes:
        case TnTipo::NomeDia: {
            const QStringList nomes =
                p.Tipo == TnTipo::NomeMes ? NomesDosMeses(p.Longo) : NomesDosDias(p.Longo);
            carimbo += Alternativas(nomes);
            capturar(p.Tipo, p, nomes);
            break;
        }
        case TnTipo::Marcador:
            carimbo += Alternativas({p.Texto, p.Tarde});
            capturar(p.Tipo, p, {p.Texto, p.Tarde});
            break;
        // The time may be missing from the name, blank included. Its three groups still hold their
        // numbers then, so three entries are needed either way; they come back empty and the time
        // stays at midnight.
        case TnTipo::HoraSeHouver: {
            carimbo += QStringLiteral("(?: (\\d{2}):(\\d{2}):(\\d{2}))?");
            TnPecaMascara h = p;
            h.Digitos = 2;
            capturar(TnTipo::Hora, h);
            capturar(TnTipo::Minuto, h);
            capturar(TnTipo::Segundo, h);
            break;
        }
        }
    }
    // Captures count from 1. After a stamp with five of them the prefix is 6, the extension 7, the
    // numbered piece 8 and the ZIP segment 9.
    FPrefixo = static_cast<int>(FCapturas.size()) + 1;
    QStringList exts;
    bool zip = false;
    for (const QString& e : extensoes) {
        zip = zip || e == QLatin1String(".zip");
    }
    // prefix, extension, numbered piece, ZIP segment
    QString expressao = QLatin1Char('^') + carimbo + Alternativas(prefixos) +
                        QStringLiteral("(?:") + Alternativas(extensoes) +
                        QStringLiteral("(\\.\\d{3,})?");
    // This branch replaces the extension, so a name ending in ".z01" leaves the extension capture
    // empty. Without ".zip" the group does not exist, and its captured length reads as 0.
    if (zip) {
        expressao += QStringLiteral("|(\\.z\\d{2,})");
    }
    expressao += QStringLiteral(")$");
    FExpressao = QRegularExpression(expressao);
}

// If the mask repeats a field, the first year, month and day count, while for the time fields the
// last one read does. The -1 values mean "not seen".
QDateTime TnPadraoBackup::DataDoCarimbo(const QRegularExpressionMatch& m) const {
    int ano = -1, mes = -1, dia = -1, hora = 0, minuto = 0, segundo = 0, ms = 0;
    int horaDoze = -1;
    int tarde = -1;
    bool viuAno = false, viuMes = false, viuDia = false;
    for (qsizetype i = 0; i < FCapturas.size(); ++i) {
        const TnCaptura& c = FCapturas[i];
        const QString texto = m.captured(static_cast<int>(i) + 1);
        if (texto.isEmpty()) {
            continue;
        }
        const int n = texto.toInt();
        switch (c.Tipo) {
        case TnTipo::Ano:
            if (!viuAno) {
                // Two digits are read as a year of this century: "24" gives 2024.
                ano = c.Peca.Digitos == 2 ? 2000 + n : n;
                viuAno = true;
            }
            break;
        case TnTipo::Mes:
        case TnTipo::NomeMes:
            if (!viuMes) {
                // The names were stored in calendar order, so the first one, at index 0, gives
                // month 1.
                mes = c.Tipo == TnTipo::Mes ? n : static_cast<int>(c.Nomes.indexOf(texto)) + 1;
                viuMes = true;
            }
            break;
        case TnTipo::Dia:
            if (!viuDia) {
                dia = n;
                viuDia = true;
            }
            break;
        case TnTipo::Hora:
            if (c.Peca.DozeHoras) {
                horaDoze = n;
            } else {
                hora = n;
            }
            break;
        case TnTipo::Minuto:
            minuto = n;
            break;
        case TnTipo::Segundo:
            segundo = n;
            break;
        case TnTipo::Milissegundo:
            ms = n;
            break;
        case TnTipo::Marcador:
            tarde = texto == c.Nomes.value(1) && c.Nomes.value(1) != c.Nomes.value(0) ? 1 : 0;
            break;
        default:
            break;
        }
    }
    // A 12-hour clock without its marker cannot say the hour.
    if (horaDoze >= 1 && horaDoze <= 12 && tarde >= 0) {
        // The remainder turns 12 into 0 before the afternoon's 12 is added: 12 with the first
        // marker is 0, 12 with the second is 12, and 3 with the second is 15.
        hora = horaDoze % 12 + (tarde == 1 ? 12 : 0);
    }
    const QDate data(ano, mes, dia);
    const QTime tempo(hora, minuto, segundo, ms);
    if (!viuAno || !viuMes || !viuDia || !data.isValid()) {
        return {};
    }
    // A time that does not exist, such as hour 25, falls back to midnight instead of losing a good
    // date.
    return QDateTime(data, tempo.isValid() ? tempo : QTime(0, 0));
}

std::optional<TnNomeBackup> TnPadraoBackup::Reconhecer(const QString& nome) const {
    const QRegularExpressionMatch m = FExpressao.match(nome);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    TnNomeBackup r;
    const QString prefixo = m.captured(FPrefixo);
    const QString extensao = m.captured(FPrefixo + 1);
    const bool segmentoZip = m.capturedLength(FPrefixo + 3) > 0;
    r.Segmento = segmentoZip || m.capturedLength(FPrefixo + 2) > 0;
    const QString ext = segmentoZip ? QStringLiteral(".zip") : extensao;
    // Everything before the prefix is the stamp; an empty prefix still has a position, so the cut
    // works for it too. With stamp 2403151230 and prefix "docs_", the name "2403151230docs_.z01"
    // gives the set "2403151230docs_.zip" and the series "docs_.zip", the same as its ".zip" file.
    r.Conjunto = nome.left(m.capturedStart(FPrefixo)) + prefixo + ext;
    r.Serie = prefixo + ext;
    r.Data = DataDoCarimbo(m);
    return r;
}

} // namespace tn::tornivo

/*
 * Turns a date-time mask into text in two stages. TnLeitorMascara reads the mask into a list of
 * pieces that hold no moment, expanding t, c and long runs of d by reading a built-in mask into
 * the same list. Escrever then writes each piece for a given date and time, and FormatarDataHora
 * joins the results. The reader carries its 12-hour state from one piece to the next, so a mask is
 * read strictly from left to right with a fresh reader.
 */
#include "shared/tempo/DataHora.h"

#include "shared/programa/TnErro.h"

namespace tn {

namespace {

// Brazilian Portuguese, as the users' machines show dates.
const char* const kMesCurto[12] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                   "jul", "ago", "set", "out", "nov", "dez"};
const char* const kMesLongo[12] = {"janeiro",  "fevereiro", "março",    "abril",
                                   "maio",     "junho",     "julho",    "agosto",
                                   "setembro", "outubro",   "novembro", "dezembro"};
// Sunday first.
const char* const kDiaCurto[7] = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
const char* const kDiaLongo[7] = {"domingo",      "segunda-feira", "terça-feira", "quarta-feira",
                                  "quinta-feira", "sexta-feira",   "sábado"};
// The four patterns below are masks in the same language, read by Ler like the user's own. The
// quotes in the long date keep the "d" of "de" from being read as a day.
const QLatin1StringView kDataCurta("dd/mm/yyyy");
const QLatin1StringView kDataLonga("dddd, d' de 'mmmm' de 'yyyy");
const QLatin1StringView kHoraCurta("hh:nn");
const QLatin1StringView kHoraLonga("hh:nn:ss");
constexpr QChar kSepData = u'/';
constexpr QChar kSepHora = u':';

char16_t Maiuscula(char16_t c) {
    // Folds ASCII only, so an accented letter comes back unchanged and is never taken for a
    // specifier.
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

bool EhLetra(char16_t c) {
    return c >= u'A' && c <= u'Z';
}

// Case-insensitive match of an ASCII word at position i.
bool Comeca(const QString& f, qsizetype i, QLatin1StringView palavra) {
    // Keeps f[i + k] below inside the text.
    if (f.size() - i < palavra.size()) {
        return false;
    }
    for (qsizetype k = 0; k < palavra.size(); ++k) {
        // Only f is folded, so palavra must be given in capitals.
        if (Maiuscula(f[i + k].unicode()) != char16_t(palavra[k].unicode())) {
            return false;
        }
    }
    return true;
}

using TnTipo = TnPecaMascara::TnTipo;

TnPecaMascara Peca(TnTipo tipo, int digitos = 0) {
    TnPecaMascara p;
    p.Tipo = tipo;
    p.Digitos = digitos;
    return p;
}

// Reads a pattern into its pieces. Nothing here depends on a moment: the
// 12-hour clock, for one, follows from the markers the pattern holds.
class TnLeitorMascara {
public:
    QList<TnPecaMascara> Resultado() const { return FPecas; }

    // Appends the pieces of f to FPecas. externo is true for the caller's mask and false for the
    // built-in ones this method reads by calling itself; ultima is local, so a nested mask starts
    // with no hour before it.
    void Ler(const QString& f, bool externo) {
        char16_t ultima = u' '; // last letter specifier, for the "m after h" rule
        qsizetype i = 0;
        while (i < f.size()) {
            const char16_t inicial = f[i].unicode();
            ++i;
            char16_t token = Maiuscula(inicial);
            if (EhLetra(token)) {
                // Separators and quoted text leave ultima alone, so in "hh:mm" the m still follows
                // an h and means minutes. The token then becomes N, so a later m is a month again:
                // "hh:mm mm" is hour, minutes, month.
                if (token == u'M' && ultima == u'H') {
                    token = u'N';
                }
                ultima = token;
            }
            // Runs are of the very same character: "Yy" is two specifiers.
            auto contar = [&]() {
                // The first character is already consumed, hence the + 1 below: for "yyyy" i goes
                // from 1 to 4, which gives 3 + 1 = 4.
                const qsizetype ini = i;
                while (i < f.size() && f[i].unicode() == inicial) {
                    ++i;
                }
                return static_cast<int>(i - ini + 1);
            };
            switch (token) {
            case u'Y':
                FPecas.append(Peca(TnTipo::Ano, contar() <= 2 ? 2 : 4));
                break;
            case u'M': {
                const int n = contar();
                if (n <= 2) {
                    FPecas.append(Peca(TnTipo::Mes, n));
                } else {
                    Nome(TnTipo::NomeMes, n > 3);
                }
                break;
            }
            case u'D': {
                const int n = contar();
                if (n <= 2) {
                    FPecas.append(Peca(TnTipo::Dia, n));
                } else if (n <= 4) {
                    Nome(TnTipo::NomeDia, n == 4);
                } else {
                    // The short date lands in the list as day, "/", month, "/" and year, so a
                    // reader of the pieces needs no special case for it.
                    Ler(n == 5 ? kDataCurta : kDataLonga, false);
                }
                break;
            }
            case u'H': {
                const int n = contar();
                // Looks ahead because the marker usually comes after the hour: in "hh:nn am/pm"
                // the hour piece must already be on the 12-hour clock when it is appended.
                if (MarcadorAdiante(f, i)) {
                    F12Horas = true;
                }
                TnPecaMascara p = Peca(TnTipo::Hora, qMin(n, 2));
                p.DozeHoras = F12Horas;
                FPecas.append(p);
                break;
            }
            case u'N':
                FPecas.append(Peca(TnTipo::Minuto, qMin(contar(), 2)));
                break;
            case u'S':
                FPecas.append(Peca(TnTipo::Segundo, qMin(contar(), 2)));
                break;
            case u'Z':
                FPecas.append(Peca(TnTipo::Milissegundo, qMin(contar(), 3)));
                break;
            case u'T':
                Ler(contar() == 1 ? kHoraCurta : kHoraLonga, false);
                break;
            case u'C':
                // Called only to move i past the run, so "ccc" gives the same as "c".
                contar();
                Ler(kDataCurta, false);
                // Whether the time appears depends on the moment, so the choice is left to
                // Escrever as a piece of its own.
                FPecas.append(Peca(TnTipo::HoraSeHouver));
                FPecas.last().DozeHoras = F12Horas;
                break;
            case u'A':
                // i already stands after the "a", while Marcador wants the position of the "a"
                // itself.
                i = Marcador(f, i - 1);
                break;
            case u'/':
                Literal(QString(kSepData));
                break;
            case u':':
                Literal(QString(kSepHora));
                break;
            case u'\'':
            case u'"': {
                // Only the same kind of quote closes the text, so a double-quoted text may contain
                // an apostrophe.
                const qsizetype fim = f.indexOf(QChar(inicial), i);
                if (fim < 0) {
                    if (externo) {
                        throw TnErro(QStringLiteral("Aspas sem fechamento na máscara: %1").arg(f));
                    }
                    Literal(f.mid(i));
                    i = f.size();
                } else {
                    Literal(f.mid(i, fim - i));
                    i = fim + 1;
                }
                break;
            }
            default:
                Literal(QString(QChar(inicial)));
                break;
            }
        }
    }

private:
    void Literal(const QString& texto) {
        // An empty pair of quotes adds no piece.
        if (texto.isEmpty()) {
            return;
        }
        // Neighbouring literals are joined, so "'a'/'b'" gives the single piece "a/b".
        if (!FPecas.isEmpty() && FPecas.last().Tipo == TnTipo::Texto) {
            FPecas.last().Texto += texto;
            return;
        }
        TnPecaMascara p;
        p.Texto = texto;
        FPecas.append(p);
    }
    void Nome(TnTipo tipo, bool longo) {
        TnPecaMascara p = Peca(tipo);
        p.Longo = longo;
        FPecas.append(p);
    }
    void Marca(const QString& manha, const QString& tarde) {
        TnPecaMascara p = Peca(TnTipo::Marcador);
        p.Texto = manha;
        p.Tarde = tarde;
        FPecas.append(p);
        // Set for the rest of the mask: an hour after the marker is on the 12-hour clock too.
        F12Horas = true;
    }

    // Whether an am/pm marker follows an hour before the next hour specifier;
    // the hour is then on the 12-hour clock although the marker comes later.
    static bool MarcadorAdiante(const QString& f, qsizetype i) {
        bool entreAspas = false;
        for (; i < f.size(); ++i) {
            const char16_t c = Maiuscula(f[i].unicode());
            // The first "a" outside quotes settles the answer, whatever comes after it.
            if (c == u'A' && !entreAspas) {
                return Comeca(f, i, QLatin1StringView("AM/PM")) ||
                       Comeca(f, i, QLatin1StringView("A/P")) ||
                       Comeca(f, i, QLatin1StringView("AMPM"));
            }
            if (c == u'H') {
                return false;
            }
            if (c == u'\'' || c == u'"') {
                entreAspas = !entreAspas;
            }
        }
        return false;
    }

    // An "a" at position p; returns where reading goes on.
    qsizetype Marcador(const QString& f, qsizetype p) {
        // The longer forms are tried first: if "AAA" came before "AAAA", "aaaa" would give a short
        // day name and a stray "a". The marker is cut from the mask itself, which keeps its case:
        // "am/PM" writes "am" or "PM".
        if (Comeca(f, p, QLatin1StringView("AM/PM"))) {
            Marca(f.mid(p, 2), f.mid(p + 3, 2));
            return p + 5;
        }
        if (Comeca(f, p, QLatin1StringView("A/P"))) {
            Marca(f.mid(p, 1), f.mid(p + 2, 1));
            return p + 3;
        }
        if (Comeca(f, p, QLatin1StringView("AMPM"))) {
            Marca(QStringLiteral("AM"), QStringLiteral("PM"));
            return p + 4;
        }
        if (Comeca(f, p, QLatin1StringView("AAAA"))) {
            Nome(TnTipo::NomeDia, true);
            return p + 4;
        }
        if (Comeca(f, p, QLatin1StringView("AAA"))) {
            Nome(TnTipo::NomeDia, false);
            return p + 3;
        }
        // An "a" that starts none of the forms is plain text.
        Literal(f.mid(p, 1));
        return p + 1;
    }

    QList<TnPecaMascara> FPecas;
    bool F12Horas = false; // stays on once a marker was seen, for later hours too
};

// Pads with zeros but never cuts: 7 with 2 digits is "07", while 123 with 1 digit stays "123".
QString Numero(int valor, int digitos) {
    return QString::number(valor).rightJustified(digitos, u'0');
}

// 0 to 23, or 1 to 12 on the 12-hour clock.
int HoraDoRelogio(int hora, bool dozeHoras) {
    // Hour 0 gives 11 % 12 + 1 = 12, hour 12 gives 23 % 12 + 1 = 12, and hour 13 gives 24 % 12 + 1
    // = 1.
    return dozeHoras ? (hora + 11) % 12 + 1 : hora;
}

QString Escrever(const TnPecaMascara& p, const QDate& data, const QTime& hora) {
    switch (p.Tipo) {
    case TnTipo::Texto:
        return p.Texto;
    case TnTipo::Ano:
        // The year 2007 gives 7 with two digits, padded to "07".
        return Numero(p.Digitos == 2 ? data.year() % 100 : data.year(), p.Digitos);
    case TnTipo::Mes:
        return Numero(data.month(), p.Digitos);
    case TnTipo::Dia:
        return Numero(data.day(), p.Digitos);
    case TnTipo::Hora:
        return Numero(HoraDoRelogio(hora.hour(), p.DozeHoras), p.Digitos);
    case TnTipo::Minuto:
        return Numero(hora.minute(), p.Digitos);
    case TnTipo::Segundo:
        return Numero(hora.second(), p.Digitos);
    case TnTipo::Milissegundo:
        return Numero(hora.msec(), p.Digitos);
    case TnTipo::NomeMes:
        return QString::fromUtf8(p.Longo ? kMesLongo[data.month() - 1]
                                         : kMesCurto[data.month() - 1]);
    case TnTipo::NomeDia:
        // Qt numbers Monday 1 to Sunday 7; the remainder turns Sunday into 0, the first entry of
        // the tables.
        return QString::fromUtf8(p.Longo ? kDiaLongo[data.dayOfWeek() % 7]
                                         : kDiaCurto[data.dayOfWeek() % 7]);
    case TnTipo::Marcador:
        return hora.hour() >= 12 ? p.Tarde : p.Texto;
    case TnTipo::HoraSeHouver:
        // Milliseconds do not count: half a second past midnight still writes no time.
        if (hora.hour() == 0 && hora.minute() == 0 && hora.second() == 0) {
            return {};
        }
        return QLatin1Char(' ') + Numero(HoraDoRelogio(hora.hour(), p.DozeHoras), 2) + kSepHora +
               Numero(hora.minute(), 2) + kSepHora + Numero(hora.second(), 2);
    }
    return {};
}

// quantos must not exceed the length of the table, which the pointer does not carry.
QStringList Nomes(const char* const* nomes, int quantos) {
    QStringList l;
    for (int i = 0; i < quantos; ++i) {
        l << QString::fromUtf8(nomes[i]);
    }
    return l;
}

} // namespace

QString FormatarDataHora(const QString& padrao, const QDateTime& quando) {
    // Must come before the pieces are written: an invalid date has month 0, which would index the
    // month names at -1.
    if (!quando.isValid()) {
        throw TnErro(QStringLiteral("Data e hora inválida."));
    }
    if (padrao.isEmpty()) {
        throw TnErro(QStringLiteral("Máscara vazia."));
    }
    const QDate data = quando.date();
    const QTime hora = quando.time();
    QString saida;
    for (const TnPecaMascara& p : PecasDaMascara(padrao)) {
        saida += Escrever(p, data, hora);
    }
    // A mask can have characters and still write nothing, such as one empty pair of quotes, or
    // "''" repeated.
    if (saida.isEmpty()) {
        throw TnErro(QStringLiteral("A máscara não gera nenhum texto: %1").arg(padrao));
    }
    return saida;
}

QList<TnPecaMascara> PecasDaMascara(const QString& padrao) {
    if (padrao.isEmpty()) {
        throw TnErro(QStringLiteral("Máscara vazia."));
    }
    TnLeitorMascara leitor;
    leitor.Ler(padrao, true);
    return leitor.Resultado();
}

QStringList NomesDosMeses(bool longo) {
    return Nomes(longo ? kMesLongo : kMesCurto, 12);
}

QStringList NomesDosDias(bool longo) {
    return Nomes(longo ? kDiaLongo : kDiaCurto, 7);
}

} // namespace tn

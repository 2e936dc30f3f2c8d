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
const QLatin1StringView kDataCurta("dd/mm/yyyy");
const QLatin1StringView kDataLonga("dddd, d' de 'mmmm' de 'yyyy");
const QLatin1StringView kHoraCurta("hh:nn");
const QLatin1StringView kHoraLonga("hh:nn:ss");
constexpr QChar kSepData = u'/';
constexpr QChar kSepHora = u':';

char16_t Maiuscula(char16_t c) {
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

bool EhLetra(char16_t c) {
    return c >= u'A' && c <= u'Z';
}

// Case-insensitive match of an ASCII word at position i.
bool Comeca(const QString& f, qsizetype i, QLatin1StringView palavra) {
    if (f.size() - i < palavra.size()) {
        return false;
    }
    for (qsizetype k = 0; k < palavra.size(); ++k) {
        if (Maiuscula(f[i + k].unicode()) != char16_t(palavra[k].unicode())) {
            return false;
        }
    }
    return true;
}

class TnFormatador {
public:
    explicit TnFormatador(const QDateTime& quando) : FData(quando.date()), FHora(quando.time()) {}

    QString Resultado() const { return FSaida; }

    void Formatar(const QString& f, bool externo) {
        char16_t ultima = u' '; // last letter specifier, for the "m after h" rule
        qsizetype i = 0;
        while (i < f.size()) {
            const char16_t inicial = f[i].unicode();
            ++i;
            char16_t token = Maiuscula(inicial);
            if (EhLetra(token)) {
                if (token == u'M' && ultima == u'H') {
                    token = u'N';
                }
                ultima = token;
            }
            // Runs are of the very same character: "Yy" is two specifiers.
            auto contar = [&]() {
                const qsizetype ini = i;
                while (i < f.size() && f[i].unicode() == inicial) {
                    ++i;
                }
                return static_cast<int>(i - ini + 1);
            };
            switch (token) {
            case u'Y': {
                const int n = contar();
                Numero(n <= 2 ? FData.year() % 100 : FData.year(), n <= 2 ? 2 : 4);
                break;
            }
            case u'M': {
                const int n = contar();
                if (n <= 2) {
                    Numero(FData.month(), n);
                } else {
                    Texto(n == 3 ? kMesCurto[FData.month() - 1] : kMesLongo[FData.month() - 1]);
                }
                break;
            }
            case u'D': {
                const int n = contar();
                if (n <= 2) {
                    Numero(FData.day(), n);
                } else if (n == 3) {
                    Texto(kDiaCurto[FData.dayOfWeek() % 7]);
                } else if (n == 4) {
                    Texto(kDiaLongo[FData.dayOfWeek() % 7]);
                } else {
                    Formatar(n == 5 ? kDataCurta : kDataLonga, false);
                }
                break;
            }
            case u'H': {
                const int n = contar();
                if (MarcadorAdiante(f, i)) {
                    F12Horas = true;
                }
                int h = FHora.hour();
                if (F12Horas) {
                    h = h == 0 ? 12 : (h > 12 ? h - 12 : h);
                }
                Numero(h, qMin(n, 2));
                break;
            }
            case u'N':
                Numero(FHora.minute(), qMin(contar(), 2));
                break;
            case u'S':
                Numero(FHora.second(), qMin(contar(), 2));
                break;
            case u'Z':
                Numero(FHora.msec(), qMin(contar(), 3));
                break;
            case u'T':
                Formatar(contar() == 1 ? kHoraCurta : kHoraLonga, false);
                break;
            case u'C':
                contar();
                Formatar(kDataCurta, false);
                if (FHora.hour() != 0 || FHora.minute() != 0 || FHora.second() != 0) {
                    FSaida += u' ';
                    Formatar(kHoraLonga, false);
                }
                break;
            case u'A':
                i = Marcador(f, i - 1);
                break;
            case u'/':
                FSaida += kSepData;
                break;
            case u':':
                FSaida += kSepHora;
                break;
            case u'\'':
            case u'"': {
                const qsizetype fim = f.indexOf(QChar(inicial), i);
                if (fim < 0) {
                    if (externo) {
                        throw TnErro(QStringLiteral("Aspas sem fechamento na máscara: %1").arg(f));
                    }
                    FSaida += QStringView(f).mid(i);
                    i = f.size();
                } else {
                    FSaida += QStringView(f).mid(i, fim - i);
                    i = fim + 1;
                }
                break;
            }
            default:
                FSaida += QChar(inicial);
                break;
            }
        }
    }

private:
    void Numero(int valor, int digitos) {
        FSaida += QString::number(valor).rightJustified(digitos, u'0');
    }
    void Texto(const char* utf8) { FSaida += QString::fromUtf8(utf8); }

    // Whether an am/pm marker follows an hour before the next hour specifier;
    // the hour is then on the 12-hour clock although the marker comes later.
    static bool MarcadorAdiante(const QString& f, qsizetype i) {
        bool entreAspas = false;
        for (; i < f.size(); ++i) {
            const char16_t c = Maiuscula(f[i].unicode());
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

    // An "a" at position p; returns where formatting goes on.
    qsizetype Marcador(const QString& f, qsizetype p) {
        const bool tarde = FHora.hour() >= 12;
        if (Comeca(f, p, QLatin1StringView("AM/PM"))) {
            FSaida += QStringView(f).mid(tarde ? p + 3 : p, 2);
            F12Horas = true;
            return p + 5;
        }
        if (Comeca(f, p, QLatin1StringView("A/P"))) {
            FSaida += f[tarde ? p + 2 : p];
            F12Horas = true;
            return p + 3;
        }
        if (Comeca(f, p, QLatin1StringView("AMPM"))) {
            FSaida += tarde ? QLatin1StringView("PM") : QLatin1StringView("AM");
            F12Horas = true;
            return p + 4;
        }
        if (Comeca(f, p, QLatin1StringView("AAAA"))) {
            Texto(kDiaLongo[FData.dayOfWeek() % 7]);
            return p + 4;
        }
        if (Comeca(f, p, QLatin1StringView("AAA"))) {
            Texto(kDiaCurto[FData.dayOfWeek() % 7]);
            return p + 3;
        }
        FSaida += f[p];
        return p + 1;
    }

    QDate FData;
    QTime FHora;
    QString FSaida;
    bool F12Horas = false; // stays on once a marker was seen, for later hours too
};

} // namespace

QString FormatarDataHora(const QString& padrao, const QDateTime& quando) {
    if (!quando.isValid()) {
        throw TnErro(QStringLiteral("Data e hora inválida."));
    }
    if (padrao.isEmpty()) {
        throw TnErro(QStringLiteral("Máscara vazia."));
    }
    TnFormatador f(quando);
    f.Formatar(padrao, true);
    if (f.Resultado().isEmpty()) {
        throw TnErro(QStringLiteral("A máscara não gera nenhum texto: %1").arg(padrao));
    }
    return f.Resultado();
}

} // namespace tn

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

char16_t maiuscula(char16_t c) {
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

bool ehLetra(char16_t c) {
    return c >= u'A' && c <= u'Z';
}

// Case-insensitive match of an ASCII word at position i.
bool comeca(const QString& f, qsizetype i, QLatin1StringView palavra) {
    if (f.size() - i < palavra.size()) {
        return false;
    }
    for (qsizetype k = 0; k < palavra.size(); ++k) {
        if (maiuscula(f[i + k].unicode()) != char16_t(palavra[k].unicode())) {
            return false;
        }
    }
    return true;
}

class TnFormatador {
public:
    explicit TnFormatador(const QDateTime& quando) : FData(quando.date()), FHora(quando.time()) {}

    QString resultado() const { return FSaida; }

    void formatar(const QString& f, bool externo) {
        char16_t ultima = u' '; // last letter specifier, for the "m after h" rule
        qsizetype i = 0;
        while (i < f.size()) {
            const char16_t inicial = f[i].unicode();
            ++i;
            char16_t token = maiuscula(inicial);
            if (ehLetra(token)) {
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
                numero(n <= 2 ? FData.year() % 100 : FData.year(), n <= 2 ? 2 : 4);
                break;
            }
            case u'M': {
                const int n = contar();
                if (n <= 2) {
                    numero(FData.month(), n);
                } else {
                    texto(n == 3 ? kMesCurto[FData.month() - 1] : kMesLongo[FData.month() - 1]);
                }
                break;
            }
            case u'D': {
                const int n = contar();
                if (n <= 2) {
                    numero(FData.day(), n);
                } else if (n == 3) {
                    texto(kDiaCurto[FData.dayOfWeek() % 7]);
                } else if (n == 4) {
                    texto(kDiaLongo[FData.dayOfWeek() % 7]);
                } else {
                    formatar(n == 5 ? kDataCurta : kDataLonga, false);
                }
                break;
            }
            case u'H': {
                const int n = contar();
                if (marcadorAdiante(f, i)) {
                    F12Horas = true;
                }
                int h = FHora.hour();
                if (F12Horas) {
                    h = h == 0 ? 12 : (h > 12 ? h - 12 : h);
                }
                numero(h, qMin(n, 2));
                break;
            }
            case u'N':
                numero(FHora.minute(), qMin(contar(), 2));
                break;
            case u'S':
                numero(FHora.second(), qMin(contar(), 2));
                break;
            case u'Z':
                numero(FHora.msec(), qMin(contar(), 3));
                break;
            case u'T':
                formatar(contar() == 1 ? kHoraCurta : kHoraLonga, false);
                break;
            case u'C':
                contar();
                formatar(kDataCurta, false);
                if (FHora.hour() != 0 || FHora.minute() != 0 || FHora.second() != 0) {
                    FSaida += u' ';
                    formatar(kHoraLonga, false);
                }
                break;
            case u'A':
                i = marcador(f, i - 1);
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
    void numero(int valor, int digitos) {
        FSaida += QString::number(valor).rightJustified(digitos, u'0');
    }
    void texto(const char* utf8) { FSaida += QString::fromUtf8(utf8); }

    // Whether an am/pm marker follows an hour before the next hour specifier;
    // the hour is then on the 12-hour clock although the marker comes later.
    static bool marcadorAdiante(const QString& f, qsizetype i) {
        bool entreAspas = false;
        for (; i < f.size(); ++i) {
            const char16_t c = maiuscula(f[i].unicode());
            if (c == u'A' && !entreAspas) {
                return comeca(f, i, QLatin1StringView("AM/PM")) ||
                       comeca(f, i, QLatin1StringView("A/P")) ||
                       comeca(f, i, QLatin1StringView("AMPM"));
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
    qsizetype marcador(const QString& f, qsizetype p) {
        const bool tarde = FHora.hour() >= 12;
        if (comeca(f, p, QLatin1StringView("AM/PM"))) {
            FSaida += QStringView(f).mid(tarde ? p + 3 : p, 2);
            F12Horas = true;
            return p + 5;
        }
        if (comeca(f, p, QLatin1StringView("A/P"))) {
            FSaida += f[tarde ? p + 2 : p];
            F12Horas = true;
            return p + 3;
        }
        if (comeca(f, p, QLatin1StringView("AMPM"))) {
            FSaida += tarde ? QLatin1StringView("PM") : QLatin1StringView("AM");
            F12Horas = true;
            return p + 4;
        }
        if (comeca(f, p, QLatin1StringView("AAAA"))) {
            texto(kDiaLongo[FData.dayOfWeek() % 7]);
            return p + 4;
        }
        if (comeca(f, p, QLatin1StringView("AAA"))) {
            texto(kDiaCurto[FData.dayOfWeek() % 7]);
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
    f.formatar(padrao, true);
    if (f.resultado().isEmpty()) {
        throw TnErro(QStringLiteral("A máscara não gera nenhum texto: %1").arg(padrao));
    }
    return f.resultado();
}

} // namespace tn

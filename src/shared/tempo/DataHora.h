#pragma once
// The date-time pattern language of archive-name masks, formatted for the
// users' locale (Brazilian Portuguese: month and day names, "/" between the
// parts of a date, ":" between those of a time).
//
// Specifiers ignore case; a run of the same character is one specifier:
//   y, yy: year, two digits     yyy and longer: four digits
//   m, mm: month (minutes when the previous letter was an hour h)
//   mmm: short month name       mmmm and longer: long month name
//   d, dd: day                  ddd, dddd: short, long day name
//   ddddd: short date (dd/mm/yyyy)      dddddd and longer: long date
//   h, hh: hour, 24-hour clock unless am/pm, a/p or ampm follows it
//   n, nn: minutes              s, ss: seconds      z, zz, zzz: milliseconds
//   am/pm, a/p: the marker in the case written     ampm: "AM" or "PM"
//   aaa, aaaa: short, long day name
//   c: short date, then " " and the long time unless the time is 00:00:00
//   t: short time (hh:nn)       tt and longer: long time (hh:nn:ss)
//   / and : the date and time separators
//   '...' or "...": copied literally; every other character is copied,
//   e and g too (era specifiers have no meaning for this calendar).
// Counts above the longest form are that form (hhh is hh, zzzz is zzz).

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace tn {

// One piece of a mask as the formatter reads it, before any moment is
// written into it. Formatting writes the pieces for a moment; reading a name
// back (which names could this mask have made, and when) goes through the
// very same pieces, so the two never disagree on the language.
struct TnPecaMascara {
    enum class TnTipo {
        Texto,        // Texto as it stands: literals, separators
        Ano,          // Digitos 2 (year % 100) or 4
        Mes,          // number, at least Digitos digits
        Dia,          // number, at least Digitos digits
        Hora,         // number, at least Digitos digits; DozeHoras: 1 to 12
        Minuto,       // number, at least Digitos digits
        Segundo,      // number, at least Digitos digits
        Milissegundo, // number, at least Digitos digits
        NomeMes,      // Longo: "janeiro", else "jan"
        NomeDia,      // Longo: "domingo", else "dom"
        Marcador,     // Texto before noon, Tarde from noon on
        HoraSeHouver  // " hh:nn:ss" unless the time is 00:00:00
    };
    TnTipo Tipo = TnTipo::Texto;
    int Digitos = 0;
    bool Longo = false;
    bool DozeHoras = false;
    QString Texto;
    QString Tarde;
    bool operator==(const TnPecaMascara&) const = default;
};

// The pieces of a pattern, in order. Throws tn::TnErro for an empty pattern
// or a quote that is never closed.
QList<TnPecaMascara> PecasDaMascara(const QString& padrao);

// The month names (January first) and the day names (Sunday first) the
// formatter writes.
QStringList NomesDosMeses(bool longo);
QStringList NomesDosDias(bool longo);

// Throws tn::TnErro for a pattern that cannot give a name: an empty pattern, a
// quote that is never closed (a typing slip that would swallow the rest of
// the mask), a pattern whose result is empty, or an invalid date-time.
QString FormatarDataHora(const QString& padrao, const QDateTime& quando);

} // namespace tn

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
#include <QString>

namespace tn {

// Throws tn::TnErro for a pattern that cannot give a name: an empty pattern, a
// quote that is never closed (a typing slip that would swallow the rest of
// the mask), a pattern whose result is empty, or an invalid date-time.
QString FormatarDataHora(const QString& padrao, const QDateTime& quando);

} // namespace tn

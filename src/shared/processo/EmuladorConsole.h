#pragma once
// What a console window would show for a tool's raw output: a CR LF pair
// keeps its line, text after a bare CR overwrites the line from its start
// (progress counters), and a last line that ends in a bare CR is dropped.
// Every line of the result ends with CR LF except a last unfinished one.

#include <QString>

namespace tn {

QString EmularConsole(const QString& saida);

} // namespace tn

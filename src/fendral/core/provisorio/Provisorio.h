#pragma once
// PROVISORIO: stand-in for the Firebird root lookup not landed yet; removed when it is.
#include <QString>
namespace tn::provisorio {
QString DiretorioFirebird();
}

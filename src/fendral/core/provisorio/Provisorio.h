#pragma once
// PROVISORIO: stand-ins for shared helpers not landed yet; removed when they are.
#include <QByteArray>
#include <QString>
#include <QStringList>
namespace tn::provisorio {
bool CopiarArquivo(const QString& origem, const QString& destino, bool falharSeExistir);
QString DiretorioFirebird();
QString Envolver(const QString& antes, const QString& texto, const QString& depois);
QStringList ListarArquivos(const QString& pasta);
}

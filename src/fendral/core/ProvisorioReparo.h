#pragma once
// Stand-ins for shared helpers that are on their way into src/shared; this
// file goes away when they arrive.

#include "fendral/core/ExecutorFerramentas.h"

#include <QString>

namespace tn::prov {

QString LerErrosLog(const QString& log);
void ApagarComEspera(const QString& caminho);
QString NomeLivre(const QString& base, const QString& extensao);
QString VersaoArquivo(const QString& arquivo);
QString LocalizarArqVerAproximada(const QString& versao, const QString& caminho);
void RenomearArqVerAproximada(const QString& alvo, const QString& origem);
QString DiretorioFirebird();
QString PastaBinFirebird();
TnSaidaFerramenta ExecutarCapturando(const TnComandoFerramenta& c);

} // namespace tn::prov

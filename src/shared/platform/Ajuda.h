#pragma once
// Port: the help viewer. Help is a set of HTML pages; a topic named like
// "Tornivo.htm" is the page "Tornivo.html".

#include <QString>

namespace tn {

// Where the application's help lives; set before MostrarAjuda. Here it is
// the folder of the pages, by default PastaPrograma() + "ajuda/".
void DefinirArquivoAjuda(const QString& caminho);
QString ArquivoAjuda();

// The page of a topic: every occurrence of the topic's extension removed,
// other dots turned into "_", ".html" appended ("Tornivo.htm" -> "Tornivo.html").
QString PaginaDoTopico(const QString& topico);

// Opens the topic in the desktop's viewer without waiting for it. Raises
// tn::TnErro "Arquivo de ajuda não encontrado!" when the help is missing.
void MostrarAjuda(const QString& topico);

} // namespace tn

#pragma once
// Why an archive did not read back, in Portuguese; thrown inside the reader
// and turned into its answer.

#include <QString>

namespace tn::tornivo {

class TnFalhaLeitura {
public:
    explicit TnFalhaLeitura(QString m) : Mensagem(std::move(m)) {}
    QString Mensagem;
};

} // namespace tn::tornivo

#pragma once
// The error both programs raise when a whole operation is pointless; its
// message is shown to the user as it stands, so it is Portuguese text.

#include <QString>

#include <stdexcept>

namespace tn {

class TnErro : public std::runtime_error {
public:
    explicit TnErro(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString()), FMensagem(mensagem) {}
    const QString& Mensagem() const noexcept { return FMensagem; }

private:
    QString FMensagem;
};

} // namespace tn

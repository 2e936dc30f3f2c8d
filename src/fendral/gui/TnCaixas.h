#pragma once
// The message boxes of the wizard, behind a seam so that tests read what the
// user would have seen instead of waiting for a click.

#include <QString>

class QWidget;

namespace tn::fendral {

class TnCaixas {
public:
    virtual ~TnCaixas() = default;
    virtual void Informar(QWidget* pai, const QString& texto) = 0;
    virtual void Avisar(QWidget* pai, const QString& texto) = 0;
    virtual void MostrarErro(QWidget* pai, const QString& texto) = 0;
};

// Message boxes titled with the application's title.
class TnCaixasQt : public TnCaixas {
public:
    void Informar(QWidget* pai, const QString& texto) override;
    void Avisar(QWidget* pai, const QString& texto) override;
    void MostrarErro(QWidget* pai, const QString& texto) override;
};

} // namespace tn::fendral

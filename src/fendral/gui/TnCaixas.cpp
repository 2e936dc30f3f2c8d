#include "fendral/gui/TnCaixas.h"

#include <QApplication>
#include <QMessageBox>

namespace tn::fendral {

namespace {
// Boxes use LF; the engine's texts keep the CR LF of its reports.
QString ParaCaixa(const QString& texto) {
    QString t = texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

// A busy cursor over a box the user must read would say "wait" where the
// program waits for them.
class TnCursorNormal {
public:
    TnCursorNormal() : FHavia(QApplication::overrideCursor() != nullptr) {
        if (FHavia) {
            QApplication::setOverrideCursor(Qt::ArrowCursor);
        }
    }
    ~TnCursorNormal() {
        if (FHavia) {
            QApplication::restoreOverrideCursor();
        }
    }

private:
    bool FHavia;
};

void Caixa(QWidget* pai, QMessageBox::Icon icone, const QString& texto) {
    TnCursorNormal cursor;
    QMessageBox caixa(icone, QApplication::applicationDisplayName(), ParaCaixa(texto),
                      QMessageBox::Ok, pai);
    caixa.exec();
}
} // namespace

void TnCaixasQt::Informar(QWidget* pai, const QString& texto) {
    Caixa(pai, QMessageBox::NoIcon, texto);
}

void TnCaixasQt::Avisar(QWidget* pai, const QString& texto) {
    Caixa(pai, QMessageBox::Warning, texto);
}

void TnCaixasQt::MostrarErro(QWidget* pai, const QString& texto) {
    Caixa(pai, QMessageBox::Critical, texto);
}

} // namespace tn::fendral

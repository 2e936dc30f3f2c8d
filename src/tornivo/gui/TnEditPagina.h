#pragma once
// An edit of a delivery page: named after its job field, so the window reads
// and fills it like its own, with its hint, masked for a secret.

#include <QLineEdit>
#include <QString>

namespace tn::tornivo {

inline QLineEdit* EditPagina(const char* nome, const QString& dica, bool senha = false) {
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(nome));
    e->setToolTip(dica);
    if (senha) {
        e->setEchoMode(QLineEdit::Password);
    }
    return e;
}

} // namespace tn::tornivo

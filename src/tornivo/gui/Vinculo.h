#pragma once
// Moves a record's stored fields between a container's controls and the
// record, finding each control by its objectName (the field's name). Edits
// and memos give their text, check boxes their tick, page controls the index
// of the visible page. A field without its control is a programming error:
// the tests of the window check that every field has one.

#include "tornivo/core/trabalho/TnCampo.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QWidget>

#include <vector>

namespace tn::tornivo {

// The control of a field inside container, or nullptr.
inline QWidget* ControleDoCampo(QWidget* container, const char* nome) {
    return container->findChild<QWidget*>(QString::fromLatin1(nome));
}

inline QString TextoDoControle(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        return e->text();
    }
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
        return m->toPlainText();
    }
    return {};
}

inline void DefinirTextoDoControle(QWidget* w, const QString& texto) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(texto);
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
        // Only a real change, so that loading an unchanged field does not
        // lose the user's undo history and cursor.
        if (m->toPlainText() != texto) {
            m->setPlainText(texto);
        }
    }
}

template <class T>
void LerControles(QWidget* container, T& r, const std::vector<TnCampo<T>>& campos) {
    for (const auto& c : campos) {
        QWidget* w = ControleDoCampo(container, c.Nome);
        if (w == nullptr) {
            continue;
        }
        switch (c.Tipo) {
        case TnTipoCampo::Texto:
        case TnTipoCampo::Senha:
            r.*c.Texto = TextoDoControle(w);
            break;
        case TnTipoCampo::Marca:
            if (auto* b = qobject_cast<QCheckBox*>(w)) {
                r.*c.Marca = b->isChecked();
            }
            break;
        case TnTipoCampo::Pagina:
            if (auto* p = qobject_cast<QTabWidget*>(w)) {
                r.*c.Pagina = p->currentIndex();
            }
            break;
        }
    }
}

template <class T>
void AplicarControles(QWidget* container, const T& r, const std::vector<TnCampo<T>>& campos) {
    for (const auto& c : campos) {
        QWidget* w = ControleDoCampo(container, c.Nome);
        if (w == nullptr) {
            continue;
        }
        switch (c.Tipo) {
        case TnTipoCampo::Texto:
        case TnTipoCampo::Senha:
            DefinirTextoDoControle(w, r.*c.Texto);
            break;
        case TnTipoCampo::Marca:
            if (auto* b = qobject_cast<QCheckBox*>(w)) {
                b->setChecked(r.*c.Marca);
            }
            break;
        case TnTipoCampo::Pagina:
            // An index beyond the pages (a hand-edited file) keeps the page.
            if (auto* p = qobject_cast<QTabWidget*>(w);
                p && r.*c.Pagina >= 0 && r.*c.Pagina < p->count()) {
                p->setCurrentIndex(r.*c.Pagina);
            }
            break;
        }
    }
}

} // namespace tn::tornivo

/*
 * Builds the S3 delivery page and lets its fields be edited only while the copy check box is
 * ticked. The constructor creates the controls first, then places them in a four-column grid, and
 * connects their change signals last. Text edits and the addressing box go straight to Alterado,
 * while the copy box first passes through AplicarHabilitacao. The page holds no copy of the
 * values: the controls themselves are the state, read by whoever needs it.
 */
#include "tornivo/gui/TnPaginaS3.h"

#include "tornivo/gui/TnEditPagina.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace tn::tornivo {

namespace {

QCheckBox* Marca(const char* nome, const QString& texto, const QString& dica = {}) {
    auto* c = new QCheckBox(texto);
    // The window finds controls by objectName, which is also the key in the settings file, so a
    // renamed control loses its stored value.
    c->setObjectName(QString::fromLatin1(nome));
    c->setToolTip(dica);
    return c;
}

} // namespace

TnPaginaS3::TnPaginaS3(QWidget* pai) : QWidget(pai) {
    CheckBoxCopiarS3 = Marca("CheckBoxCopiarS3", QStringLiteral("Copiar p/ S3"));
    CheckBoxS3EstiloCaminho =
        Marca("CheckBoxS3EstiloCaminho", QStringLiteral("Por caminho (path-style)"),
              QStringLiteral("Endereçamento path-style (endpoint/bucket/arquivo); desmarcado: "
                             "virtual-hosted (bucket.endpoint/arquivo)"));
    EditS3Endpoint =
        EditPagina("EditS3Endpoint", QStringLiteral("Ex.: https://s3.sa-east-1.amazonaws.com "
                                                    "ou http://192.168.0.10:9000"));
    EditS3Regiao = EditPagina("EditS3Regiao", QStringLiteral("Vazio: us-east-1"));
    EditS3Bucket = EditPagina("EditS3Bucket", {});
    EditS3Prefixo =
        EditPagina("EditS3Prefixo", QStringLiteral("Pasta dentro do bucket; vazio: a raiz"));
    EditS3Chave = EditPagina("EditS3Chave", QStringLiteral("Chave de acesso (access key id)"));
    EditS3Segredo =
        EditPagina("EditS3Segredo", QStringLiteral("Chave secreta (secret access key)"), true);

    // The look of the other delivery pages: the check boxes, then labelled
    // edits in two columns, the endpoint across both.
    auto* g = new QGridLayout(this);
    g->setContentsMargins(6, 4, 6, 4);
    g->setVerticalSpacing(3);
    g->addWidget(CheckBoxCopiarS3, 0, 0, 1, 2);
    g->addWidget(CheckBoxS3EstiloCaminho, 0, 2, 1, 2);
    struct TnCampo {
        QString Rotulo;
        QLineEdit* Edit;
        int Linha;
        int Coluna;
        int Colunas;
    };
    // The label goes in Coluna and the edit in the next column, spanning Colunas. Endpoint (1, 0,
    // 3) has its label in column 0 and its edit across 1 to 3; Prefixo (2, 2, 1) uses columns 2
    // and 3.
    const QList<TnCampo> campos{
        {QStringLiteral("Endpoint (URL)"), EditS3Endpoint, 1, 0, 3},
        {QStringLiteral("Bucket"), EditS3Bucket, 2, 0, 1},
        {QStringLiteral("Prefixo"), EditS3Prefixo, 2, 2, 1},
        {QStringLiteral("Região"), EditS3Regiao, 3, 0, 1},
        {QStringLiteral("Chave de acesso"), EditS3Chave, 3, 2, 1},
        {QStringLiteral("Chave secreta"), EditS3Segredo, 4, 2, 1},
    };
    for (const TnCampo& c : campos) {
        auto* rotulo = new QLabel(c.Rotulo);
        rotulo->setBuddy(c.Edit);
        g->addWidget(rotulo, c.Linha, c.Coluna);
        g->addWidget(c.Edit, c.Linha, c.Coluna + 1, 1, c.Colunas);
        // textChanged also fires when a program sets the text, so loading a job emits Alterado
        // too; the window resets its edited flag after the load at start-up.
        connect(c.Edit, &QLineEdit::textChanged, this, &TnPaginaS3::Alterado);
    }
    // Row 5 is empty and takes the spare height, keeping the fields together at the top.
    g->setRowStretch(5, 1);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    connect(CheckBoxS3EstiloCaminho, &QCheckBox::toggled, this, &TnPaginaS3::Alterado);
    // Enabling comes before the signal, so a listener sees the page already in its new state.
    connect(CheckBoxCopiarS3, &QCheckBox::toggled, this, [this] {
        AplicarHabilitacao();
        emit Alterado();
    });
    // toggled reports changes only, and the box starts unticked; without this call the fields
    // would start enabled.
    AplicarHabilitacao();
}

// As wide as the page must be, no wider: the window keeps its width.
QSize TnPaginaS3::sizeHint() const {
    return {minimumSizeHint().width(), QWidget::sizeHint().height()};
}

void TnPaginaS3::AplicarHabilitacao() {
    const bool ligado = CheckBoxCopiarS3->isChecked();
    // The element type is spelled out because a check box and line edits share only the base
    // QWidget, which a plain braced list would not deduce.
    for (QWidget* w :
         std::initializer_list<QWidget*>{CheckBoxS3EstiloCaminho, EditS3Endpoint, EditS3Regiao,
                                         EditS3Bucket, EditS3Prefixo, EditS3Chave, EditS3Segredo}) {
        w->setEnabled(ligado);
    }
}

} // namespace tn::tornivo

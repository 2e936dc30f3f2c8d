#pragma once
// The "S3" page of the main window's delivery tabs: "Copiar p/ S3", the
// addressing, and the endpoint, region, bucket, prefix and key pair, laid
// out like the FTP and Email pages. The fields follow the check box; every
// edit emits Alterado, which the window counts as an edit of the job. The
// controls carry the names the settings file stores them under.

#include <QWidget>

class QCheckBox;
class QLineEdit;

namespace tn::tornivo {

class TnPaginaS3 : public QWidget {
    Q_OBJECT
public:
    explicit TnPaginaS3(QWidget* pai = nullptr);
    QSize sizeHint() const override;

    QCheckBox* CheckBoxCopiarS3;
    QCheckBox* CheckBoxS3EstiloCaminho;
    QLineEdit* EditS3Endpoint;
    QLineEdit* EditS3Regiao;
    QLineEdit* EditS3Bucket;
    QLineEdit* EditS3Prefixo;
    QLineEdit* EditS3Chave;
    QLineEdit* EditS3Segredo;

signals:
    void Alterado();

private:
    void AplicarHabilitacao();
};

} // namespace tn::tornivo

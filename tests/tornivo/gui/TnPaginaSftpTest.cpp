/*
 * Drives the SFTP page without showing it, ticking the box and then filling in the key, and checks
 * after each step which fields accept input.
 */
#include "tornivo/gui/TnPaginaSftp.h"

#include <QCheckBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

TEST(PaginaSftp, FieldsFollowTheCheckBoxAndTheKey) {
    tn::tornivo::TnPaginaSftp p;
    int alteracoes = 0;
    QObject::connect(&p, &tn::tornivo::TnPaginaSftp::Alterado, [&] { ++alteracoes; });
    // findChildren searches the whole page, so a line edit added later must also start disabled.
    for (QLineEdit* e : p.findChildren<QLineEdit*>()) {
        EXPECT_FALSE(e->isEnabled()) << e->objectName().toStdString();
    }
    p.CheckBoxCopiarSftp->setChecked(true);
    EXPECT_TRUE(p.EditSftpHost->isEnabled());
    EXPECT_TRUE(p.EditSftpSenha->isEnabled());
    EXPECT_FALSE(p.EditSftpSenhaChave->isEnabled()) << "no key, no passphrase";

    p.EditSftpChave->setText(QStringLiteral("/root/.ssh/id_ed25519"));
    EXPECT_FALSE(p.EditSftpSenha->isEnabled()) << "a key logs in instead of the password";
    EXPECT_TRUE(p.EditSftpSenhaChave->isEnabled());
    EXPECT_EQ(p.EditSftpSenha->echoMode(), QLineEdit::Password);
    EXPECT_EQ(p.EditSftpSenhaChave->echoMode(), QLineEdit::Password);
    // One signal for the tick and one for the key text; enabling or disabling fields must not add
    // more.
    EXPECT_EQ(alteracoes, 2);
}

} // namespace

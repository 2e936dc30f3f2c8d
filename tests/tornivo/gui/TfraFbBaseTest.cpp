/*
 * Tests the row of server, port, database, user and password edits on its own, without a main
 * window. Values go in through DefinirDados or the edits and come back as Dados or as the
 * connection text of AsText. Hiding replaces the password in the edit with asterisks while Dados
 * and AsText(true) go on giving the real one, so edit and data are checked separately.
 */
#include "tornivo/gui/TfraFbBase.h"

#include "fixtures/TestEnv.h"
#include "tornivo/gui/JanelaTeste.h"

#include <QLineEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tn;
using namespace tn::tornivo;

TEST(TfraFbBase, DefaultsSizesAndHints) {
    TfraFbBase row;
    EXPECT_EQ(row.sizeHint(), QSize(605, 21));
    struct Caso {
        QLineEdit* edit;
        const char* nome;
        const char* dica;
        const char* texto;
        QRect geometria;
    };
    const Caso casos[] = {
        {row.EditServidor, "EditServidor", "Servidor", "Servidor", {0, 0, 81, 21}},
        {row.EditPorta, "EditPorta", "Porta", "3050", {88, 0, 65, 21}},
        {row.EditBase, "EditBase", "base", "Mirvane", {160, 0, 305, 21}},
        {row.EditUser, "EditUser", "Usuário", "SYSDBA", {472, 0, 73, 21}},
        {row.EditSenha, "EditSenha", "Senha", "plumtrove", {552, 0, 49, 21}},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(c.edit->objectName(), QString::fromUtf8(c.nome));
        EXPECT_EQ(c.edit->toolTip(), QString::fromUtf8(c.dica)) << c.nome;
        EXPECT_EQ(c.edit->text(), QString::fromUtf8(c.texto)) << c.nome;
        EXPECT_EQ(c.edit->geometry(), c.geometria) << c.nome;
    }
    EXPECT_EQ(row.EditSenha->echoMode(), QLineEdit::Password);

    // Wider: the database edit stretches, user and password keep to the edge.
    row.show();
    // The row is already visible, so the resize takes effect at once. It adds 200 to the width of
    // 605: the database edit grows from 305 to 505 and the user edit moves from 472 to 672.
    row.resize(805, 21);
    EXPECT_EQ(row.EditBase->width(), 505);
    EXPECT_EQ(row.EditUser->x(), 672);
    // QRect::right() is x + width - 1, here 752 + 49 - 1 = 800.
    EXPECT_EQ(row.EditSenha->geometry().right(), 800);
}

TEST(TfraFbBase, ConnectionText) {
    struct Caso {
        TnDadosBase dados;
        const char* semSenha;
        const char* comSenha;
    };
    // The separators depend on what is filled in: a port brings its slash even without a server,
    // the colon stands only between a server or port and a database, and a password is written
    // even without a user.
    const Caso casos[] = {
        {TnDadosBase::Padrao(), "Servidor/3050:Mirvane -USER SYSDBA",
         "Servidor/3050:Mirvane -USER SYSDBA -PAS plumtrove"},
        {{"", "3050", "/db/x.fdb", "", ""}, "/3050:/db/x.fdb", "/3050:/db/x.fdb"},
        {{"", "", "alias", "u", "p"}, "alias -USER u", "alias -USER u -PAS p"},
        {{"srv", "", "", "", "p"}, "srv", "srv -PAS p"},
        {{"", "", "", "", ""}, "", ""},
    };
    for (const auto& c : casos) {
        TfraFbBase row;
        row.DefinirDados(c.dados);
        EXPECT_EQ(row.AsText(false), QString::fromUtf8(c.semSenha));
        EXPECT_EQ(row.AsText(true), QString::fromUtf8(c.comSenha));
        // From here the edit holds asterisks; the text with the password must not pick them up.
        row.OcultarSenha();
        EXPECT_EQ(row.AsText(true), QString::fromUtf8(c.comSenha)) << "hidden";
        EXPECT_FALSE(row.AsText(false).contains(QStringLiteral(" -PAS ")));
    }
}

TEST(TfraFbBase, HideAndShowThePassword) {
    TfraFbBase row;
    QSignalSpy alterado(&row, &TfraFbBase::Alterado);
    row.EditSenha->setText(QStringLiteral("segredo"));
    row.OcultarSenha();
    // Seven asterisks stand for the seven letters of "segredo".
    EXPECT_EQ(row.EditSenha->text(), QStringLiteral("*******"));
    EXPECT_TRUE(row.SenhaOculta());
    EXPECT_EQ(row.Dados().EditSenha, QStringLiteral("segredo"));

    row.MostrarSenha();
    EXPECT_EQ(row.EditSenha->text(), QStringLiteral("segredo"));
    EXPECT_FALSE(row.SenhaOculta());
    row.MostrarSenha(); // shown already: nothing to put back
    EXPECT_EQ(row.EditSenha->text(), QStringLiteral("segredo"));
    // Setting, hiding and showing each change the edit's text, hence at least three signals; more
    // are allowed.
    EXPECT_GE(alterado.count(), 3);

    // The user edits a hidden password: what remains is the new password.
    row.OcultarSenha();
    // setText leaves the cursor at the end, so this removes the last of seven asterisks. The edit
    // counts as typed by the user: the six left are now the password itself, and the old one is
    // gone.
    row.EditSenha->backspace();
    EXPECT_FALSE(row.SenhaOculta());
    EXPECT_EQ(row.AsText(true), QStringLiteral("Servidor/3050:Mirvane -USER SYSDBA -PAS ******"));

    // Every edit of the row reports a change.
    alterado.clear();
    for (QLineEdit* e : {row.EditServidor, row.EditPorta, row.EditBase, row.EditUser}) {
        e->setText(e->text() + QLatin1Char('x'));
    }
    // One signal for each setText, so exactly four.
    EXPECT_EQ(alterado.count(), 4);
}

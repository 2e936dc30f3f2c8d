// The main window's "Arquivo" menu: a new job, another job file, saving
// under the same or another name, the recent files, leaving. A window
// started from the desktop menu has a job the user may not have chosen
// (the default one), so every job must be reachable from here.

#include "shared/programa/TnErro.h"
#include "tornivo/core/inicio/TnInicio.h"
#include "tornivo/core/trabalho/TnRecentes.h"
#include "tornivo/core/trabalho/TnTrabalho.h"
#include "tornivo/gui/TfraFbBase.h"
#include "tornivo/gui/TnDialogos.h"
#include "tornivo/gui/TnfrmBackup.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace tn::tornivo {

void TnfrmBackup::MontarMenu() {
    auto* barra = new QMenuBar(this);
    barra->setObjectName(QStringLiteral("MenuPrincipal"));
    QMenu* arquivo = barra->addMenu(QStringLiteral("Arq&uivo"));
    const auto acao = [&](const char* nome, const QString& texto, QKeySequence atalho,
                          void (TnfrmBackup::*slot)()) {
        QAction* a = arquivo->addAction(texto, this, slot);
        a->setObjectName(QString::fromLatin1(nome));
        a->setShortcut(atalho);
        return a;
    };
    acao("AcaoNovo", QStringLiteral("&Novo"), QKeySequence::New, &TnfrmBackup::MenuNovo);
    acao("AcaoAbrir", QStringLiteral("&Abrir..."), QKeySequence::Open, &TnfrmBackup::MenuAbrir);
    acao("AcaoSalvar", QStringLiteral("&Salvar"), QKeySequence::Save, &TnfrmBackup::MenuSalvar);
    acao("AcaoSalvarComo", QStringLiteral("Salvar &como..."), QKeySequence::SaveAs,
         &TnfrmBackup::MenuSalvarComo);
    arquivo->addSeparator();
    FMenuRecentes = arquivo->addMenu(QStringLiteral("Abertos &recentemente"));
    FMenuRecentes->setObjectName(QStringLiteral("MenuRecentes"));
    arquivo->addSeparator();
    QAction* sair = arquivo->addAction(QStringLiteral("Sai&r"), this, &QWidget::close);
    sair->setObjectName(QStringLiteral("AcaoSair"));
    sair->setShortcut(QKeySequence::Quit);
    layout()->setMenuBar(barra);
    AtualizarRecentes();
}

void TnfrmBackup::AtualizarTitulo() {
    setWindowTitle(QStringLiteral("Mirvane - Backup [") +
                   (FArquivo.isEmpty() ? QStringLiteral("sem nome") : FArquivo) +
                   QStringLiteral("]"));
}

void TnfrmBackup::AtualizarRecentes() {
    if (FMenuRecentes == nullptr) {
        return;
    }
    FMenuRecentes->clear();
    const QStringList recentes = ArquivosRecentes();
    for (const QString& a : recentes) {
        FMenuRecentes->addAction(a, this, [this, a] { AbrirArquivo(a); });
    }
    FMenuRecentes->setEnabled(!recentes.isEmpty());
}

void TnfrmBackup::LimparBases() {
    while (!FBases.isEmpty()) {
        TfraFbBase* base = FBases.takeLast();
        FLayoutBases->removeWidget(base);
        delete base;
    }
    AtualizarAtalhoBases();
}

// Pending edits are offered for saving with the questions of closing; false
// when the user's job could not be saved (the window then stays as it is).
bool TnfrmBackup::GravarPendentes() {
    if (FExecutando) {
        Dialogos().Mensagem(this, QString(),
                            QStringLiteral("Aguarde o fim do backup em andamento."));
        return false;
    }
    if (!FAlterado) {
        return true;
    }
    try {
        PerguntarGravacao();
    } catch (const TnErro& e) {
        MostrarErro(e.Mensagem());
        return false;
    }
    return true;
}

void TnfrmBackup::MenuNovo() {
    if (!GravarPendentes()) {
        return;
    }
    // The built-in example job, as a first start shows it; it has no file
    // until it is saved.
    LimparBases();
    FArquivo.clear();
    const TnTrabalho novo = TnTrabalho::Padrao();
    AplicarCampos(novo);
    AdicionarBase()->DefinirDados(TnDadosBase::Padrao());
    AplicarHabilitacaoFtp();
    FAlterado = false;
    AtualizarTitulo();
}

void TnfrmBackup::MenuAbrir() {
    if (!GravarPendentes()) {
        return;
    }
    const QString pasta =
        FArquivo.isEmpty()
            ? QFileInfo(ArquivoTrabalhoPadrao(QCoreApplication::applicationFilePath())).path()
            : QFileInfo(FArquivo).path();
    const QString escolhido = Dialogos().EscolherArquivoAbrir(this, pasta);
    if (!escolhido.isEmpty()) {
        AbrirArquivo(escolhido);
    }
}

void TnfrmBackup::AbrirArquivo(const QString& arquivo) {
    if (arquivo != FArquivo && FAlterado && !GravarPendentes()) {
        return;
    }
    LimparBases();
    FArquivo = arquivo;
    bool convertido = false;
    try {
        convertido = CarregarConfiguracao(arquivo);
    } catch (const TnErro& e) {
        if (FBases.isEmpty()) {
            AdicionarBase();
        }
        MostrarErro(e.Mensagem());
    }
    FAlterado = convertido;
    AtualizarTitulo();
    LembrarRecente(arquivo);
    AtualizarRecentes();
    ButtonIniciarTornivo->setFocus();
}

void TnfrmBackup::MenuSalvar() {
    if (FArquivo.isEmpty()) {
        MenuSalvarComo();
        return;
    }
    try {
        GravarConfiguracao(FArquivo);
    } catch (const TnErro& e) {
        MostrarErro(e.Mensagem());
    }
}

void TnfrmBackup::MenuSalvarComo() {
    // A job without a file is offered a place in the user's own folder.
    const QString sugestao = FArquivo.isEmpty()
                                 ? ArquivoTrabalhoPadrao(QCoreApplication::applicationFilePath())
                                 : FArquivo;
    const QString escolhido = Dialogos().EscolherArquivoGravar(this, sugestao);
    if (escolhido.isEmpty()) {
        return;
    }
    try {
        GravarConfiguracao(escolhido);
        FArquivo = escolhido;
        AtualizarTitulo();
    } catch (const TnErro& e) {
        MostrarErro(e.Mensagem());
    }
}

} // namespace tn::tornivo

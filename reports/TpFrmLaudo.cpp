#include "reports/TpFrmLaudo.h"

#include "platform/ui/MessageNumbers.h"
#include "platform/ui/WindowMessage.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>
#include <QVBoxLayout>

TpFrmLaudo *pFrmLaudo = nullptr;

TpFrmLaudo::TpFrmLaudo(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName("pFrmLaudo");
    setWindowTitle("Laudo");
    pMenuLaudo = new QMenuBar(this);
    pMenuItemAtualizarArvore = pMenuLaudo->addAction(QString::fromUtf8("&Atualizar Árvore"));
    pMenuItemAtualizarArvore->setObjectName("pMenuItemAtualizarArvore");
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(pMenuLaudo);
}

void TpFrmLaudo::HabilitaAtualizaArvore()
{
    pMenuItemAtualizarArvore->setEnabled(true);
}

void TpFrmLaudo::DesabilitaAtualizaArvore()
{
    pMenuItemAtualizarArvore->setEnabled(false);
}

void TpFrmLaudo::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted() && JanelaPrincipal != nullptr)
        platform::ui::PostMessage(JanelaPrincipal, platform::ui::WM_LAUDO_FECHADO, 0, 0);
}

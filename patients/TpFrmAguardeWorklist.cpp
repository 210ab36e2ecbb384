#include "patients/TpFrmAguardeWorklist.h"

#include <QFont>
#include <QLabel>
#include <QVBoxLayout>

TpFrmAguardeWorklist *pFrmAguardeWorklist = nullptr;

TpFrmAguardeWorklist::TpFrmAguardeWorklist(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setWindowTitle("Aguarde...");
    setFixedSize(266 + 4, 106 + 4);
    setStyleSheet("TpFrmAguardeWorklist { background: white; border: 3px solid black; }");
    pLabelCarregando = new QLabel("Carregando Worklist...", this);
    pLabelCarregando->setObjectName("pLabelCarregando");
    pLabelCarregando->setAlignment(Qt::AlignCenter);
    QFont fonte("Arial");
    fonte.setPixelSize(21);
    pLabelCarregando->setFont(fonte);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pLabelCarregando);
}

void TpFrmAguardeWorklist::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred on the window it belongs to.
    if (QWidget *p = parentWidget())
        move(p->geometry().center() - rect().center());
}

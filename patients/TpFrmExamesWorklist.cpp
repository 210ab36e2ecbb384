#include "patients/TpFrmExamesWorklist.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TpFrmExamesWorklist *pFrmExamesWorklist = nullptr;

TpFrmExamesWorklist::TpFrmExamesWorklist(QWidget *owner) : ModalDialog(owner)
{
    setWindowTitle("Worklist");
    pStringGridWorklist = new QTableWidget(0, NumeroColunas, this);
    pStringGridWorklist->setObjectName("pStringGridWorklist");
    pStringGridWorklist->setSelectionBehavior(QAbstractItemView::SelectRows);
    pStringGridWorklist->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto rotulo = [this](const char *nome) {
        auto *l = new QLabel(this);
        l->setObjectName(nome);
        l->hide();
        return l;
    };
    pLabelNomePaciente = rotulo("pLabelNomePaciente");
    pLabelDataNascimento = rotulo("pLabelDataNascimento");
    pLabelNumeroPaciente = rotulo("pLabelNumeroPaciente");
    pLabelNumeroExame = rotulo("pLabelNumeroExame");
    pBotaoFechar = new QPushButton("Fechar", this);
    pBotaoFechar->setObjectName("pBotaoFechar");
    SetButtonModalResult(pBotaoFechar, platform::ui::mrCancel);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(pBotaoFechar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pStringGridWorklist);
    layout->addLayout(botoes);
}

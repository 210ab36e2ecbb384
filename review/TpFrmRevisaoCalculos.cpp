#include "review/TpFrmRevisaoCalculos.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TpFrmRevisaoCalculos *pFrmRevisaoCalculos = nullptr;

TpFrmRevisaoCalculos::TpFrmRevisaoCalculos(QWidget *owner) : ModalDialog(owner)
{
    setObjectName(QStringLiteral("frmRevisaoCalculos"));
    setWindowTitle(QString::fromUtf8("Revisão de Cálculos"));
    auto *aviso = new QLabel(QString::fromUtf8("Esta tela serve como um atalho para a revisão/alteração de dados que "
                                               "mudam vários cálculos do Teste Ergométrico.\nUse com atenção."),
                             this);
    aviso->setWordWrap(true);
    checkboxApresentar = new QCheckBox(QStringLiteral("Apresentar sempre esta tela"), this);
    checkboxApresentar->setObjectName(QStringLiteral("checkboxApresentar"));
    btnConfirmar = new QPushButton(QStringLiteral("Confirmar"), this);
    btnConfirmar->setObjectName(QStringLiteral("btnConfirmar"));
    btnFechar = new QPushButton(QStringLiteral("Fechar"), this);
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    SetButtonModalResult(btnConfirmar, platform::ui::mrOk);
    SetButtonModalResult(btnFechar, platform::ui::mrCancel);
    connect(btnConfirmar, &QPushButton::clicked, this, [this] { btnConfirmarClick(); });
    connect(checkboxApresentar, &QCheckBox::clicked, this, [this] { checkboxApresentarClick(); });
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(checkboxApresentar);
    botoes->addStretch();
    botoes->addWidget(btnConfirmar);
    botoes->addWidget(btnFechar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(aviso);
    layout->addLayout(botoes);
    pFrmRevisaoCalculos = this;
}

TpFrmRevisaoCalculos::~TpFrmRevisaoCalculos()
{
    if (pFrmRevisaoCalculos == this)
        pFrmRevisaoCalculos = nullptr;
}

int TpFrmRevisaoCalculos::ShowModal()
{
    ++Mostradas;
    FormShow();
    const int resultado = Roteiro ? Roteiro(*this) : ModalDialog::ShowModal();
    FormClose();
    return resultado;
}

void TpFrmRevisaoCalculos::FormShow() {}
void TpFrmRevisaoCalculos::FormActivate() {}
void TpFrmRevisaoCalculos::FormClose() {}
void TpFrmRevisaoCalculos::checkboxApresentarClick() {}
void TpFrmRevisaoCalculos::pBotaoRespostaPASClick() {}
void TpFrmRevisaoCalculos::pBotaoRespostaPADClick() {}
void TpFrmRevisaoCalculos::pBotaoGrupoFuncionalClick() {}
void TpFrmRevisaoCalculos::btnConfirmarClick() {}

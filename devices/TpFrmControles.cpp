/*
 * Builds the panel as one column, with the beep box set apart between the action buttons and OK.
 * Botao gives the push buttons their common look, and each is then tied to its modal result; the
 * box gets none, since its state is read separately.
 */
#include "devices/TpFrmControles.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

TpFrmControles *pFrmControles = nullptr;

namespace {

QPushButton *Botao(QWidget *pai, const char *nome, const char *texto)
{
    auto *b = new QPushButton(QString::fromUtf8(texto), pai);
    b->setObjectName(QString::fromLatin1(nome));
    // Without this a focused button would take Enter and could, for instance, end the exam.
    b->setAutoDefault(false);
    b->setMinimumWidth(160);
    return b;
}

} // namespace

TpFrmControles::TpFrmControles(QWidget *owner) : ModalDialog(owner)
{
    setObjectName(QStringLiteral("pFrmControles"));
    setWindowTitle(QStringLiteral("Controles"));

    auto *coluna = new QVBoxLayout(this);
    pBotaoEscolheProtocolo = Botao(this, "pBotaoEscolheProtocolo", "&Escolher protocolo");
    pBotaoAjustaRampa = Botao(this, "pBotaoAjustaRampa", "&Ajustar rampa");
    pButtonReiniciarEsteira = Botao(this, "pButtonReiniciarEsteira", "&Reiniciar Esteira");
    pBotaoFimExame = Botao(this, "pBotaoFimExame", "&Fim de exame");
    pCheckBoxBeep = new QCheckBox(QStringLiteral("Beep de batimento acionado"), this);
    pCheckBoxBeep->setObjectName(QStringLiteral("pCheckBoxBeep"));
    pBotaoOK = Botao(this, "pBotaoOK", "&OK");
    // Botao turned auto-default off for this button too, so it is made the default explicitly and
    // Enter answers OK.
    pBotaoOK->setDefault(true);

    // The order of this list is the order of the buttons from top to bottom.
    for (QPushButton *b : {pBotaoEscolheProtocolo, pBotaoAjustaRampa, pButtonReiniciarEsteira, pBotaoFimExame})
        coluna->addWidget(b);
    coluna->addSpacing(6);
    coluna->addWidget(pCheckBoxBeep);
    coluna->addSpacing(6);
    coluna->addWidget(pBotaoOK);

    SetButtonModalResult(pBotaoEscolheProtocolo, mrEscolheProtocolo);
    SetButtonModalResult(pBotaoAjustaRampa, mrAjustaRampa);
    SetButtonModalResult(pButtonReiniciarEsteira, mrReiniciaEsteira);
    SetButtonModalResult(pBotaoFimExame, mrFimExame);
    SetButtonModalResult(pBotaoOK, platform::ui::mrOk);
}

TpFrmControles::~TpFrmControles()
{
    // Another instance going away must not clear the pointer to the registered panel.
    if (pFrmControles == this)
        pFrmControles = nullptr;
}

/*
 * Lets the user choose the ramp formula and keeps the radio item, the visible page and the two
 * term edits in step. Control runs both ways: a click on an item writes its terms into the edits,
 * and typing in an edit moves the choice to item 3. Signal blockers stop one direction from
 * setting off the other. FormulaAnterior remembers the item already applied, and two globals carry
 * the typed terms from one dialog to the next.
 */
#include "settings/TpFrmConfigurarVO2Rampa.h"

#include "platform/text/RegionalSettings.h"
#include "platform/text/StringTable.h"
#include "platform/ui/MessageBox.h"
#include "settings/ControlesConfiguracao.h"
#include "settings/FormulasVO2Dialogos.h"
#include "settings/TConfiguracoesGerais.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

using formulasvo2::Numero;
using platform::text::StrId;

// Written when an edit changes and read when item 3 is clicked. Picking a Foster item leaves them
// alone, so going from "Outra" to Foster and back restores what was typed.
float TermoOutraRampa1 = 0;
float TermoOutraRampa2 = 0;

namespace {

// Indexes of the pages, in the order the constructor adds them.
enum { PaginaACSM, PaginaOutra };

} // namespace

TpFrmConfigurarVO2Rampa::TpFrmConfigurarVO2Rampa(QWidget *owner) : ModalDialog(owner)
{
    setObjectName(QStringLiteral("pFrmConfigurarVO2Rampa"));
    setWindowTitle(QString::fromUtf8("Fórmula de predição do VO2Max utilizando Protocolo de Rampa"));
    auto *principal = new QHBoxLayout(this);
    pRadioGroupFormulaVO2Rampa = new TRadioGroup(
        QString::fromUtf8("Fórmula utilizada"),
        {QStringLiteral("ACSM"), QString::fromUtf8("Foster (com suporte das mãos)"),
         QString::fromUtf8("Foster (sem suporte das mãos) "), QStringLiteral("Outra")},
        this);
    pRadioGroupFormulaVO2Rampa->setObjectName(QStringLiteral("pRadioGroupFormulaVO2Rampa"));
    principal->addWidget(pRadioGroupFormulaVO2Rampa);

    auto *direita = new QVBoxLayout;
    pNotebookFormulas = new QStackedWidget(this);
    pNotebookFormulas->setObjectName(QStringLiteral("pNotebookFormulas"));
    pNotebookFormulas->setMinimumSize(360, 150);
    formulasvo2::Pagina(pNotebookFormulas, QStringLiteral("ACSM"),
                      {formulasvo2::ACSMCorrida(), formulasvo2::ACSMCaminhada(), QString(),
                       QStringLiteral("VO2 -> ml/kg.min"), QStringLiteral("vel -> m/min"),
                       QStringLiteral("incl -> grau fracional (%/100)")});
    QWidget *outra = formulasvo2::Pagina(pNotebookFormulas, QStringLiteral("Outra"), {});
    formulasvo2::LinhaTermos(outra, pEditCorrecaoVO2Termo1, "pEditCorrecaoVO2Termo1", pEditCorrecaoVO2Termo2,
                           "pEditCorrecaoVO2Termo2");
    formulasvo2::Linhas(outra, {QStringLiteral("VO2 em ml/kg.min")});
    direita->addWidget(pNotebookFormulas);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    pBotaoOk = new QPushButton(QStringLiteral("&Ok"), this);
    pBotaoOk->setObjectName(QStringLiteral("pBotaoOk"));
    pBotaoCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    pBotaoCancelar->setObjectName(QStringLiteral("pBotaoCancelar"));
    // Cancel closes by its modal result alone. OK gets none here, because pBotaoOkClick sets it
    // after its check and so has nothing to take back.
    SetButtonModalResult(pBotaoCancelar, platform::ui::mrCancel);
    botoes->addWidget(pBotaoOk);
    botoes->addWidget(pBotaoCancelar);
    direita->addLayout(botoes);
    principal->addLayout(direita);

    connect(pRadioGroupFormulaVO2Rampa, &TRadioGroup::Click, this, [this] { pRadioGroupFormulaVO2RampaClick(); });
    // One handler serves both edits, as it reads both terms whichever of them changed.
    for (QLineEdit *e : {pEditCorrecaoVO2Termo1, pEditCorrecaoVO2Termo2})
        connect(e, &QLineEdit::textChanged, this, [this] { pEditCorrecaoVO2Termo1Change(); });
    connect(pBotaoOk, &QPushButton::clicked, this, [this] { pBotaoOkClick(); });
}

// Spontaneous show events come from the window system, for example when a minimised window is
// restored; they must not count as a new opening.
void TpFrmConfigurarVO2Rampa::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        FormShow();
    ModalDialog::showEvent(event);
}

// Takes the item the caller filled in as already applied, without touching the terms, so those
// filled in beside it survive a click on the same item.
void TpFrmConfigurarVO2Rampa::FormShow()
{
    FormulaAnterior = pRadioGroupFormulaVO2Rampa->ItemIndex();
}

void TpFrmConfigurarVO2Rampa::pRadioGroupFormulaVO2RampaClick()
{
    const int item = pRadioGroupFormulaVO2Rampa->ItemIndex();
    // A click on the current item must not reload its terms over the text in the edits.
    if (item == FormulaAnterior)
        return;
    QString termo1, termo2;
    int pagina = PaginaOutra;
    switch (item) {
    // Factor 1 and offset 0 leave the ACSM value as it is.
    case 0:
        pagina = PaginaACSM;
        termo1 = Numero(1);
        termo2 = Numero(0);
        break;
    // The Foster items use the page with the edits, so their terms are visible. For an ACSM value
    // of 40 this one gives 0.694 x 40 + 3.33 = 31.09, the next 0.869 x 40 - 0.07 = 34.69.
    case 1:
        termo1 = FatorParaTexto(0.694f);
        termo2 = FatorParaTexto(3.33f);
        break;
    case 2:
        termo1 = FatorParaTexto(0.869f);
        termo2 = FatorParaTexto(-0.07f);
        break;
    case 3:
        termo1 = FatorParaTexto(TermoOutraRampa1);
        termo2 = FatorParaTexto(TermoOutraRampa2);
        break;
    // With no valid item the page, the terms and FormulaAnterior stay as they were.
    default: return;
    }
    pNotebookFormulas->setCurrentIndex(pagina);
    {
        // The terms set here are the formula's, not the user's: the change handler stays out.
        const QSignalBlocker b1(pEditCorrecaoVO2Termo1), b2(pEditCorrecaoVO2Termo2);
        pEditCorrecaoVO2Termo1->setText(termo1);
        pEditCorrecaoVO2Termo2->setText(termo2);
    }
    FormulaAnterior = item;
}

void TpFrmConfigurarVO2Rampa::pEditCorrecaoVO2Termo1Change()
{
    {
        // A Click raised by SetItemIndex would run the radio handler, which would put the old
        // stored terms over the text being typed.
        const QSignalBlocker bloqueio(pRadioGroupFormulaVO2Rampa);
        pRadioGroupFormulaVO2Rampa->SetItemIndex(3);
    }
    pNotebookFormulas->setCurrentIndex(PaginaOutra);
    // Marks item 3 as applied, since the radio handler was kept from doing so.
    FormulaAnterior = 3;
    double valor = 0;
    // Text that is not a number is stored as 0 while the edit keeps it. Both terms are read:
    // typing 0.5 over Foster's 0.694 stores 0.5 and 3.33.
    TermoOutraRampa1 = platform::text::TryStrToFloat(pEditCorrecaoVO2Termo1->text(), valor) ? float(valor) : 0.0f;
    valor = 0;
    TermoOutraRampa2 = platform::text::TryStrToFloat(pEditCorrecaoVO2Termo2->text(), valor) ? float(valor) : 0.0f;
}

// Items 0 to 2 have fixed terms and skip the check. A refusal returns before any modal result is
// set, so the dialog stays open.
void TpFrmConfigurarVO2Rampa::pBotaoOkClick()
{
    if (pRadioGroupFormulaVO2Rampa->ItemIndex() == 3 && !formulasvo2::TermosAceitos(*pEditCorrecaoVO2Termo1, *pEditCorrecaoVO2Termo2))
        return;
    SetModalResult(platform::ui::mrOk);
}

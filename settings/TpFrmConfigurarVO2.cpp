/*
 * Builds a modal dialog that shows VO2 prediction formulas as text and lets the user pick one for
 * each protocol family; it calculates nothing itself. The constructor makes a notebook page for
 * each family, holding a radio group and an inner notebook of pictures. A click on a radio group
 * goes through its handler to SelecionaPaginaFormula, which turns the item into a picture page.
 * The choice and the correction terms stay in the controls, where the caller reads them after OK.
 * Page order is the contract that ties the constructor, the Familia values and that mapping
 * together.
 */
#include "settings/TpFrmConfigurarVO2.h"

#include "settings/ControlesConfiguracao.h"
#include "settings/FormulasVO2Dialogos.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using formulasvo2::Numero;

namespace {

// Legend lines set below the formulas. The inclination is a fraction: in the Balke formula below,
// vel 80 and a 10 % grade give 80 x (0.073 + 0.10) x 1.8, about 24.9 ml/kg.min.
const QString VO2 = QStringLiteral("VO2 -> ml/kg.min");
const QString Tempo = QStringLiteral("tempo -> min");
const QString Vel = QStringLiteral("vel -> m/min");
const QString Incl = QStringLiteral("incl -> % / 100");

// One line of the Bruce picture, a straight line in the time t for one group of people. The three
// texts go in with a single arg call, so a percent sign in one of them is not taken for a place
// marker. With 3.29 and 4.07, t = 10 gives 36.97.
QString Bruce(double a, double b, const char *grupo)
{
    return QStringLiteral("VO2 = %1 t + %2   -> %3").arg(Numero(a), Numero(b), QString::fromUtf8(grupo));
}

// A family's page: its radio group beside its picture notebook.
QWidget *PaginaFamilia(QStackedWidget *notebook, const char *nome, TRadioGroup *&grupo, const char *nomeGrupo,
                       const QStringList &itens, QStackedWidget *&figuras, const char *nomeFiguras)
{
    // The page and its children get Qt parents, so the dialog's destruction frees them. The group
    // and the picture notebook go back through the reference parameters; the callers here ignore
    // the returned page.
    auto *pagina = new QWidget(notebook);
    pagina->setObjectName(QString::fromUtf8(nome));
    auto *layout = new QHBoxLayout(pagina);
    grupo = new TRadioGroup(QString::fromUtf8("Fórmula utilizada"), itens, pagina);
    grupo->setObjectName(QString::fromLatin1(nomeGrupo));
    figuras = new QStackedWidget(pagina);
    figuras->setObjectName(QString::fromLatin1(nomeFiguras));
    figuras->setMinimumSize(360, 170);
    layout->addWidget(grupo);
    layout->addWidget(figuras, 1);
    notebook->addWidget(pagina);
    return pagina;
}

} // namespace

TpFrmConfigurarVO2::TpFrmConfigurarVO2(QWidget *owner) : ModalDialog(owner)
{
    setObjectName(QStringLiteral("pFrmConfigurarVO2"));
    setWindowTitle(QString::fromUtf8("Fórmula de predição do VO2Max"));
    auto *principal = new QVBoxLayout(this);
    pNotebookProtocolos = new QStackedWidget(this);
    pNotebookProtocolos->setObjectName(QStringLiteral("pNotebookProtocolos"));
    principal->addWidget(pNotebookProtocolos);

    // The three PaginaFamilia calls must stay in the order of the Familia values, because
    // pBotaoOkClick compares the notebook's current index with FamiliaBruce. Inside a family, the
    // order of the Pagina calls fixes the picture numbers SelecionaPaginaFormula uses.
    PaginaFamilia(pNotebookProtocolos, "Bruce", pRadioGroupFormulaVO2Bruce, "pRadioGroupFormulaVO2Bruce",
                  {QStringLiteral("Bruce"), QStringLiteral("McConnel TR e Clark BA"), QStringLiteral("ACSM Corrida"),
                   QStringLiteral("ACSM Caminhada")},
                  pNotebookFormulasBruce, "pNotebookFormulasBruce");
    formulasvo2::Pagina(pNotebookFormulasBruce, QStringLiteral("Bruce"),
                        {Bruce(2.33, 9.48, "cardiopata"), Bruce(3.29, 4.07, "masculino/sedentário"),
                         Bruce(3.78, 0.19, "masculino/ativo ou atleta"), Bruce(3.36, 1.06, "feminino"), QString(), VO2,
                         Tempo});
    formulasvo2::Pagina(pNotebookFormulasBruce, QStringLiteral("McConnel"),
                        {QStringLiteral("VO2 = %1 t + %2").arg(Numero(2.282), Numero(8.545)), QString(), VO2, Tempo});
    QWidget *acsmBruce = formulasvo2::Pagina(pNotebookFormulasBruce, QStringLiteral("ACSM"),
                                             {formulasvo2::ACSMCorrida(), formulasvo2::ACSMCaminhada(), Vel, Incl});
    // Running and walking share this one ACSM picture, and so share one pair of term edits per
    // family.
    formulasvo2::LinhaTermos(acsmBruce, pEditCorrecaoVO2BruceTermo1, "pEditCorrecaoVO2BruceTermo1",
                             pEditCorrecaoVO2BruceTermo2, "pEditCorrecaoVO2BruceTermo2");

    PaginaFamilia(pNotebookProtocolos, "Outros", pRadioGroupFormulaVO2Outros, "pRadioGroupFormulaVO2Outros",
                  {QStringLiteral("Balke"), QStringLiteral("ACSM Corrida"), QStringLiteral("ACSM Caminhada")},
                  pNotebookFormulasOutros, "pNotebookFormulasOutros");
    formulasvo2::Pagina(pNotebookFormulasOutros, QStringLiteral("Balke"),
                        {QStringLiteral("VO2 = vel x (%1 + incl) x %2").arg(Numero(0.073), Numero(1.8)), QString(), Vel,
                         Incl});
    QWidget *acsmOutros = formulasvo2::Pagina(pNotebookFormulasOutros, QStringLiteral("ACSM"),
                                              {formulasvo2::ACSMCorrida(), formulasvo2::ACSMCaminhada(), Vel, Incl});
    formulasvo2::LinhaTermos(acsmOutros, pEditCorrecaoVO2OutrosTermo1, "pEditCorrecaoVO2OutrosTermo1",
                             pEditCorrecaoVO2OutrosTermo2, "pEditCorrecaoVO2OutrosTermo2");

    // The doubled ampersand is needed in a button text, where Qt takes a single one as the mark of
    // a shortcut key. With W = 100 and m = 75 the three formulas below give about 22.2, 20 and
    // 21.4.
    PaginaFamilia(pNotebookProtocolos, "Cicloergometro", pRadioGroupFormulaVO2Cicloergometro,
                  "pRadioGroupFormulaVO2Cicloergometro",
                  {QStringLiteral("Rampa"), QStringLiteral("ACSM - Lea && Febiger"), QStringLiteral("ACSM - Guidelines 2000")},
                  pNotebookFormulasCicloergometro, "pNotebookFormulasCicloergometro");
    formulasvo2::Pagina(pNotebookFormulasCicloergometro, QStringLiteral("Rampa"),
                        {QStringLiteral("VO2 = (%1 W + %2) / m + %3").arg(Numero(11.4), Numero(260), Numero(3.5)),
                         QString(), VO2});
    formulasvo2::Pagina(pNotebookFormulasCicloergometro, QStringLiteral("ACSM - Lea && Febiger"),
                        {QStringLiteral("VO2 = (%1 W + %2) / m").arg(Numero(12), Numero(300)), QString(), VO2});
    formulasvo2::Pagina(pNotebookFormulasCicloergometro, QStringLiteral("ACSM - Guidelines 2000"),
                        {QStringLiteral("VO2 = %1 W / m + %2").arg(Numero(10.8), Numero(7)), QString(), VO2});

    // Both families start with the same pair, 0.72 and 3.67; values the caller sets before showing
    // the dialog replace it.
    for (QLineEdit *e : {pEditCorrecaoVO2BruceTermo1, pEditCorrecaoVO2OutrosTermo1})
        e->setText(formulasvo2::Numero(0.72));
    for (QLineEdit *e : {pEditCorrecaoVO2BruceTermo2, pEditCorrecaoVO2OutrosTermo2})
        e->setText(formulasvo2::Numero(3.67));

    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    pBotaoOk = new QPushButton(QStringLiteral("&Ok"), this);
    pBotaoOk->setObjectName(QStringLiteral("pBotaoOk"));
    pBotaoCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    pBotaoCancelar->setObjectName(QStringLiteral("pBotaoCancelar"));
    // OK has its modal result attached here, ahead of the connection to pBotaoOkClick, which
    // counts on finding the result set when it runs.
    SetButtonModalResult(pBotaoOk, platform::ui::mrOk);
    SetButtonModalResult(pBotaoCancelar, platform::ui::mrCancel);
    botoes->addWidget(pBotaoOk);
    botoes->addWidget(pBotaoCancelar);
    principal->addLayout(botoes);

    connect(pRadioGroupFormulaVO2Bruce, &TRadioGroup::Click, this, [this] { pRadioGroupFormulaVO2BruceClick(); });
    connect(pRadioGroupFormulaVO2Outros, &TRadioGroup::Click, this, [this] { pRadioGroupFormulaVO2OutrosClick(); });
    connect(pRadioGroupFormulaVO2Cicloergometro, &TRadioGroup::Click, this,
            [this] { pRadioGroupFormulaVO2CicloergometroClick(); });
    connect(pBotaoOk, &QPushButton::clicked, this, [this] { pBotaoOkClick(); });
}

// Turns a radio item into a picture index. The two numberings differ where two items share a
// picture, and the range tests keep out -1, the index of a group with nothing chosen.
void TpFrmConfigurarVO2::SelecionaPaginaFormula(int familia, int item)
{
    switch (familia) {
    case FamiliaBruce:
        // Four items on three pictures: 0 and 1 map to themselves, 2 and 3 both show the ACSM
        // picture 2.
        if (item >= 0 && item <= 3)
            pNotebookFormulasBruce->setCurrentIndex(item < 2 ? item : 2);
        return;
    case FamiliaOutros:
        // Three items on two pictures: Balke is 0, and both ACSM items show picture 1.
        if (item >= 0 && item <= 2)
            pNotebookFormulasOutros->setCurrentIndex(item < 1 ? 0 : 1);
        return;
    case FamiliaCicloergometro:
        // Here items and pictures correspond one to one, so the item is the index.
        if (item >= 0 && item <= 2)
            pNotebookFormulasCicloergometro->setCurrentIndex(item);
        return;
    default: return;
    }
}

void TpFrmConfigurarVO2::pRadioGroupFormulaVO2BruceClick()
{
    SelecionaPaginaFormula(FamiliaBruce, pRadioGroupFormulaVO2Bruce->ItemIndex());
}

void TpFrmConfigurarVO2::pRadioGroupFormulaVO2OutrosClick()
{
    SelecionaPaginaFormula(FamiliaOutros, pRadioGroupFormulaVO2Outros->ItemIndex());
}

void TpFrmConfigurarVO2::pRadioGroupFormulaVO2CicloergometroClick()
{
    SelecionaPaginaFormula(FamiliaCicloergometro, pRadioGroupFormulaVO2Cicloergometro->ItemIndex());
}

void TpFrmConfigurarVO2::pBotaoOkClick()
{
    // The result OK is already set; a refused check takes it back and the dialog stays open.
    bool aceito = true;
    if (pNotebookProtocolos->currentIndex() == FamiliaBruce) {
        // The terms matter just for the ACSM items 2 and 3. Under Bruce or McConnell an unusable
        // term left in the hidden edits must not block OK.
        const int item = pRadioGroupFormulaVO2Bruce->ItemIndex();
        if (item == 2 || item == 3)
            aceito = formulasvo2::TermosAceitos(*pEditCorrecaoVO2BruceTermo1, *pEditCorrecaoVO2BruceTermo2);
    } else {
        const int item = pRadioGroupFormulaVO2Outros->ItemIndex();
        if (item == 1 || item == 2)
            aceito = formulasvo2::TermosAceitos(*pEditCorrecaoVO2OutrosTermo1, *pEditCorrecaoVO2OutrosTermo2);
    }
    // A modal result of none is what keeps the modal loop running; without it a refused term would
    // still close the dialog as OK.
    if (!aceito)
        SetModalResult(platform::ui::mrNone);
}

// The lower part of the main window: the details bar, the phase pages and the exam bar. Each
// part of the window makes its own controls on the details bar; once all are made, this lays
// the bar out in two rows that fit a screen of 1280 pixels: the readings (heart rate, pressures,
// electrodes, the trace options and the chronometer, each label beside its value), then the
// commands (the trace buttons and the exam buttons). The three bars stand in a frame that shows
// them whole when the screen has room and scrolls them up and down when it is too low (a screen
// of 768 lines): the traces keep their minimum height and no control is out of reach.

#include "monitor/TpJanelaMonitorECG.h"

#include "components/TNAXCGauge.h"
#include "platform/canvas/TCanvasPanel.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The lowest the frame goes on a low screen: about one row of buttons and a scroll bar's arrows.
constexpr int AlturaMinimaParteInferior = 64;

// Shows its content whole when there is room and scrolls it up and down when the window is lower
// than the content needs; it never scrolls sideways (the content is laid out to its width).
class QuadroRolavel final : public QScrollArea {
public:
    explicit QuadroRolavel(QWidget *pai) : QScrollArea(pai)
    {
        setObjectName(QStringLiteral("pScrollBoxParteInferior"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        // The form's colour shows through.
        viewport()->setAutoFillBackground(false);
    }
    void PoeConteudo(QWidget *conteudo)
    {
        conteudo->setAutoFillBackground(false);
        // Scrolled, it keeps the height it asks for: nothing in it is squeezed.
        conteudo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        setWidget(conteudo);
        conteudo->installEventFilter(this);
    }
    QSize sizeHint() const override
    {
        if (widget() == nullptr)
            return {};
        return widget()->sizeHint() + QSize(verticalScrollBar()->sizeHint().width(), 0);
    }
    QSize minimumSizeHint() const override
    {
        if (widget() == nullptr)
            return {};
        const QSize conteudo = widget()->minimumSizeHint();
        return {conteudo.width() + verticalScrollBar()->sizeHint().width(),
                std::min(conteudo.height(), AlturaMinimaParteInferior)};
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // A bar shown or hidden, or a text that changed the content's needs: the window's layout
        // asks again.
        if (o == widget() && e->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(o, e);
    }
};

// Whether `w` stands in `raiz` or in a layout inside it.
bool Contem(const QLayout *raiz, const QWidget *w)
{
    if (raiz == nullptr)
        return false;
    for (int i = 0; i < raiz->count(); ++i) {
        QLayoutItem *item = raiz->itemAt(i);
        if (item->widget() == w || Contem(item->layout(), w))
            return true;
    }
    return false;
}

// A row of widgets, the null ones left out, packed to the left.
QHBoxLayout *Linha(std::initializer_list<QWidget *> ws, int espaco = 4)
{
    auto *l = new QHBoxLayout;
    l->setSpacing(espaco);
    for (QWidget *w : ws)
        if (w != nullptr)
            l->addWidget(w);
    l->addStretch(1);
    return l;
}

} // namespace

void TpJanelaMonitorECG::DispoeParteInferior()
{
    QFrame *barra = pPanelBarraDeDetalhes;
    auto *central = qobject_cast<QBoxLayout *>(centralWidget()->layout());
    if (barra == nullptr || central == nullptr)
        return;
    // Every control the parts put on the bar, before its old layout goes.
    const QList<QWidget *> antes = barra->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    delete barra->layout();

    auto *colunas = new QHBoxLayout;
    colunas->setSpacing(12);

    // The heart rate with its lead's name; each gauge with its limit beside it.
    auto *fc = new QGridLayout;
    fc->setHorizontalSpacing(6);
    fc->setVerticalSpacing(2);
    fc->addWidget(pLabelFC, 0, 0);
    if (pLabelCanalFCMediaBarraEsq != nullptr)
        fc->addWidget(pLabelCanalFCMediaBarraEsq, 0, 1);
    fc->addWidget(pDSProgressFCMAX, 1, 0);
    fc->addWidget(pDSProgressFCSUBMAX, 2, 0);
    if (pLabelFCMAX != nullptr)
        fc->addWidget(pLabelFCMAX, 1, 1);
    if (pLabelFCSUBMAX != nullptr)
        fc->addWidget(pLabelFCSUBMAX, 2, 1);
    pDSProgressFCMAX->setMinimumWidth(110);
    pDSProgressFCSUBMAX->setMinimumWidth(110);
    fc->setRowStretch(3, 1);
    colunas->addLayout(fc);

    // The pressures: each label beside its box, the step buttons or the monitor's button after.
    auto *pa = new QGridLayout;
    pa->setHorizontalSpacing(6);
    pa->addWidget(pLabelPAS, 0, 0);
    pa->addWidget(pEditPAS, 0, 1);
    pa->addWidget(pLabelPAD, 1, 0);
    pa->addWidget(pEditPAD, 1, 1);
    pa->addWidget(pNotebookPressao, 0, 2, 2, 1);
    pa->setRowStretch(2, 1);
    colunas->addLayout(pa);

    // The electrodes, the saturation warning and the wireless unit's battery.
    auto *eletrodos = new QVBoxLayout;
    eletrodos->setSpacing(4);
    eletrodos->addLayout(Linha({PanelMA, PanelBD, PanelBE, PanelPE, PanelPD, pPanelQualidadeSinalBarraLateral}));
    eletrodos->addLayout(Linha({PanelV[0], PanelV[1], PanelV[2], PanelV[3], PanelV[4], PanelV[5]}));
    eletrodos->addWidget(pPanelSaturacao);
    eletrodos->addLayout(Linha({pLabelBluetoothBarraLateral, pLabelBattery, pDSProgressBatteryLevel}));
    if (pDSProgressBatteryLevel != nullptr)
        pDSProgressBatteryLevel->setMinimumWidth(60);
    eletrodos->addStretch(1);
    colunas->addLayout(eletrodos);

    // The trace options: the filters, then the automatic record, online printing and the speed.
    auto *opcoes = new QGridLayout;
    opcoes->setHorizontalSpacing(10);
    opcoes->setVerticalSpacing(2);
    int linha = 0;
    for (QWidget *w : std::initializer_list<QWidget *>{pCheckBoxFilMusc, pCheckBoxFiltroRede, pCheckBoxFiltroPassaAlta,
                                                       pCheckBoxFiltroPassaBaixa})
        opcoes->addWidget(w, linha++, 0);
    linha = 0;
    for (QWidget *w : std::initializer_list<QWidget *>{pCheckBoxRegistroAutomatico, pCheckBoxImpressaoOnLine,
                                                       pLabelVelocidade25, pLabelVelocidade50})
        opcoes->addWidget(w, linha++, 1);
    opcoes->setRowStretch(4, 1);
    colunas->addLayout(opcoes);

    // The chronometer's group.
    if (auto *cronometro = barra->findChild<QWidget *>(QStringLiteral("pGroupBoxCronometro"),
                                                       Qt::FindDirectChildrenOnly))
        colunas->addWidget(cronometro, 0, Qt::AlignTop);
    colunas->addStretch(1);

    // The commands: the trace buttons, then the record and exam buttons with the record count.
    auto *comandos = Linha({pSpeedButtonBalde, pPanelCorTracado, pBotaoControles, pSpeedButtonBase, pBotao1mV,
                            pSpeedButtonCongelar, pSpeedButtonMonitor, pSpeedButtonMonitorBarraSup});
    comandos->insertSpacing(comandos->count() - 1, 16);
    if (auto *exame = barra->findChild<QWidget *>(QStringLiteral("pPanelBotoesExame"), Qt::FindDirectChildrenOnly)) {
        exame->layout()->setContentsMargins(0, 0, 0, 0);
        comandos->insertWidget(comandos->count() - 1, exame);
    }

    auto *v = new QVBoxLayout(barra);
    v->setContentsMargins(6, 4, 6, 4);
    v->setSpacing(6);
    v->addLayout(colunas);
    v->addLayout(comandos);
    // What a part put on the bar and no row above names goes at the commands' end, never
    // loose over the others.
    for (QWidget *w : antes)
        if (w->parentWidget() == barra && !Contem(v, w))
            comandos->insertWidget(comandos->count() - 1, w);

    // The details bar, the phase pages and the exam bar leave the form's column for the frame.
    const int onde = central->indexOf(barra);
    auto *conteudo = new QWidget;
    conteudo->setObjectName(QStringLiteral("pPanelParteInferior"));
    auto *coluna = new QVBoxLayout(conteudo);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(central->spacing());
    for (QWidget *w : std::initializer_list<QWidget *>{
             barra, pPanelBarraInferior, centralWidget()->findChild<QWidget *>(QStringLiteral("pPanelBarraDoExame"))}) {
        if (w == nullptr)
            continue;
        central->removeWidget(w);
        coluna->addWidget(w);
    }
    auto *quadro = new QuadroRolavel(centralWidget());
    quadro->PoeConteudo(conteudo);
    central->insertWidget(onde < 0 ? central->count() : onde, quadro);
}

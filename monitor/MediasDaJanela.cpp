// The main window's measure panel (the two measures of every lead's averaged beat), the trend
// page (ST level, heart rate and blood pressure against exercise time) and the colours of the
// window's six charts.
//
// The trend charts keep their drawing as a display list: a change of time scale or ST unit
// clears and redraws them from the exam's sample streams; between redraws each 15-second
// sample adds one segment. Everything here runs on the window thread.

#include "monitor/TpJanelaMonitorECG.h"

#include "components/TAxis.h"
#include "components/TCanalECG.h"
#include "components/TCanalPanel.h"
#include "components/TnaxGraph.h"
#include "devices/TEletro.h"
#include "platform/db/TClientDataSet.h"
#include "platform/text/RegionalSettings.h"
#include "platform/text/StringTable.h"
#include "platform/ui/ModalResult.h"
#include "records/DataModuleKinvexFirebird.h"
#include "review/TpFrmAjusteFiduciais.h"
#include "settings/TpFrmConfigGraficos.h"
#include "settings/TpFrmDialogoConfigGerais.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedWidget>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using platform::text::LoadStr;

namespace {

namespace cv = platform::canvas;

// Exam phase codes: exercise starts at this one.
constexpr int FaseInicioEsforco = 30;
// Chart indices of the colour settings.
constexpr int GraficoFC = 0, GraficoST = 1, GraficoPA = 2, GraficoVE = 3, GraficoVECarga = 4, GraficoVEFC = 5;

// Returns the settings dialog's own values while that dialog exists, and a set of defaults built
// once otherwise, so the callers below need no null test. The reference follows the live settings;
// code that has to change them goes through pFrmDialogoConfigGerais itself, as GraficosClick does.
const TConfiguracoesGerais &Configuracoes()
{
    static const TConfiguracoesGerais padrao;
    return pFrmDialogoConfigGerais != nullptr ? static_cast<const TConfiguracoesGerais &>(*pFrmDialogoConfigGerais)
                                              : padrao;
}

// The label belongs to pai through Qt's parent link, so nobody here deletes it. A label given
// another parent later, as the medida lambda does, is then freed by that new parent.
QLabel *Rotulo(QWidget *pai, const QString &nome, const QString &texto = {})
{
    auto *r = new QLabel(texto, pai);
    r->setObjectName(nome);
    return r;
}

// A measure as the panel shows it: fixed point, 2 decimals, at most 4 significant digits.
QString TextoMedida(double valor)
{
    return platform::text::FloatToStrF(valor, platform::text::ffFixed, 4, 2);
}

// Minutes per division of the time axis for n samples of 15 s or for s chronometer seconds.
int EscalaPorAmostras(int n) { return std::max(1, n / 12 + 1); }
// The axis has 3 divisions, so a scale of m covers 3 * m minutes. At 179 s the result is 1 (3
// minutes shown), at 180 s it is 2 (6 minutes). Since 180 s are 12 samples of 15 s, this steps at
// the same moments as EscalaPorAmostras, and a redraw from the stream agrees with the running
// clock.
int EscalaPorSegundos(int s) { return std::max(1, s / 180 + 1); }

// Sample i (from 0) of a stream of 4-byte values.
template <typename T> T Amostra(const QByteArray &fluxo, int i)
{
    // Copied byte by byte because the stream's data need not be aligned for T. There is no bounds
    // test: the caller keeps i below size / 4, and T must be 4 bytes wide.
    T v{};
    std::memcpy(&v, fluxo.constData() + std::size_t(i) * 4, 4);
    return v;
}

// With numeros false the axis is switched to custom annotation. CriaControlesMedidas passes true
// for the pressure chart alone, the lowest of the three stacked charts, which share one time
// scale.
void ConfiguraEixoTempo(TnaxGraph *g, bool numeros)
{
    TAxis *x = g->XAxis();
    x->SetNumberOfDivisions(3);
    x->SetDivisionWidth(50);
    x->SetOriginValue(0);
    x->SetScalePerDivision(1.0);
    x->SetNumberOfDecimals(0);
    x->SetUseCustomAnnotation(!numeros);
}

// The axis runs from origem to origem + divisoes * escala: -0.5, 0.25 and 4 give -0.5 to 0.5. Four
// divisions are made narrower (4 * 20 = 80) than three (3 * 25 = 75), so the charts come out
// nearly equal in height.
void ConfiguraEixoY(TnaxGraph *g, double origem, double escala, int divisoes, int decimais)
{
    TAxis *y = g->YAxis();
    y->SetNumberOfDivisions(divisoes);
    y->SetDivisionWidth(divisoes == 4 ? 20 : 25);
    y->SetOriginValue(origem);
    y->SetScalePerDivision(escala);
    y->SetNumberOfDecimals(decimais);
}

// Hands a watched widget's events to the window's handlers; the event goes on as usual.
class FiltroDeEventos : public QObject {
public:
    // The parent dono owns the filter and deletes it. The handler captures the window, so dono
    // should be that window or something that dies before it.
    FiltroDeEventos(QObject *dono, std::function<void(QObject *, QEvent *)> trata)
        : QObject(dono), trata_(std::move(trata))
    {
    }

protected:
    // Qt calls this before the watched widget sees the event. Returning false lets the widget
    // handle it too; true would swallow its resizes and clicks.
    bool eventFilter(QObject *alvo, QEvent *evento) override
    {
        trata_(alvo, evento);
        return false;
    }

private:
    std::function<void(QObject *, QEvent *)> trata_;
};

} // namespace

// ---- controls -------------------------------------------------------------------------------

void TpJanelaMonitorECG::CriaControlesMedidas()
{
    // The position in this table is the channel number used throughout this code: 0 to 5 limb
    // leads, 6 to 11 V1 to V6, 12 CM5.
    static constexpr const char *Nomes[13] = {"DI", "DII", "DIII", "aVR", "aVL", "aVF", "V1",
                                              "V2", "V3", "V4", "V5", "V6", "CM5"};
    // The "Medidas" page, one row per lead: the lead, slot 1's name and value, slot 2's name and
    // value; the V leads below the limb leads share their names. Under the table the enlarged
    // average of the ST lead, with that lead's two measures at its lower left.
    QWidget *medidas = pNotebookEsquerdo->widget(2);
    // Null when the page has no grid layout. The labels are still created in that case, since the
    // drawing code writes to them, but the placement block below is skipped.
    auto *g = qobject_cast<QGridLayout *>(medidas->layout());
    pStaticTextUnidade = Rotulo(medidas, "pStaticTextUnidade", QStringLiteral("mV"));
    for (int s = 0; s < 2; ++s) {
        const QString tela = QStringLiteral("Tela%1").arg(s + 1);
        // Entry 0 is the name label for the enlarged panel and takes the CM5 name; entries 1 to 6
        // take the limb leads, so n = 3 gives Nomes[2], "DIII". The grid code below therefore
        // reads entry c + 1 for lead c.
        for (int n = 0; n < 7; ++n)
            pLabelNomeMedidaTela[std::size_t(s)][std::size_t(n)] =
                Rotulo(medidas, QStringLiteral("pLabelNomeMedida%1%2").arg(tela, QLatin1String(Nomes[n == 0 ? 12 : n - 1])));
        for (int c = 0; c < 13; ++c)
            pLabelMedidaTela[std::size_t(s)][std::size_t(c)] =
                Rotulo(medidas, QStringLiteral("pLabelMedida%1%2").arg(tela, QLatin1String(Nomes[c])));
    }
    if (g != nullptr) {
        // Taking a widget out of the layout neither deletes nor hides it, so the existing lead
        // labels can be added again in their new rows.
        for (QWidget *w : pLabelMedida)
            g->removeWidget(w);
        g->removeWidget(pLabelNomeCM5);
        // Lead c sits in row c + 1, so row 7 now holds V1. Its stretch is cleared so that the
        // spare height goes to row 14, the enlarged panel.
        g->setRowStretch(7, 0);
        g->setContentsMargins(6, 4, 4, 4);
        g->setHorizontalSpacing(6);
        g->setVerticalSpacing(1);
        g->addWidget(pStaticTextUnidade, 0, 0, 1, 5);
        for (int c = 0; c < 12; ++c) {
            const int linha = c + 1;
            g->addWidget(pLabelMedida[std::size_t(c)], linha, 0);
            for (int s = 0; s < 2; ++s) {
                // Rows 7 to 12 get no name label, which leaves columns 1 and 3 empty beside the V
                // leads.
                if (c < 6)
                    g->addWidget(pLabelNomeMedidaTela[std::size_t(s)][std::size_t(c + 1)], linha, 1 + 2 * s);
                // Slot s has its name in column 1 + 2 * s and its value in column 2 + 2 * s:
                // columns 1 and 2 for the first slot, 3 and 4 for the second. Column 5 stays empty
                // and takes the spare width.
                QLabel *valor = pLabelMedidaTela[std::size_t(s)][std::size_t(c)];
                valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                g->addWidget(valor, linha, 2 + 2 * s);
            }
        }
        g->addWidget(pLabelNomeCM5, 13, 0, 1, 5);
        // The panel leaves its former page's layout before it changes parent, so that layout no
        // longer tries to place it.
        if (QWidget *pagina = pPanelMediaDobrada->parentWidget(); pagina != nullptr && pagina->layout() != nullptr)
            pagina->layout()->removeWidget(pPanelMediaDobrada);
        pPanelMediaDobrada->setParent(medidas);
        g->addWidget(pPanelMediaDobrada, 14, 0, 1, 5);
        g->setRowStretch(14, 1);
        g->setColumnStretch(5, 1);
    }
    // Slot 1 (by default AmpR) and slot 2 (STY) of the enlarged panel's lead.
    const auto medida = [](QWidget *pai, const QString &nome, QLabel *titulo, QLabel *valor) {
        // Builds a small box holding a title and a value side by side. Both labels are reparented
        // to the box, so moving the box moves the pair and deleting it deletes them.
        auto *q = new QWidget(pai);
        q->setObjectName(nome);
        auto *l = new QHBoxLayout(q);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(6);
        for (QLabel *r : {titulo, valor}) {
            r->setParent(q);
            l->addWidget(r);
        }
        // Minimum widths are measured from sample texts in the labels' own fonts, so the box keeps
        // its size and the value does not jump sideways when the name or number changes.
        titulo->setMinimumWidth(QFontMetrics(titulo->font()).horizontalAdvance(QStringLiteral("IncST ")));
        valor->setMinimumWidth(QFontMetrics(valor->font()).horizontalAdvance(QStringLiteral("-00,00")));
        valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // No layout places this box in its panel, so it has to take its size now: the callers read
        // its width and height at once to position it and its neighbours.
        q->adjustSize();
        return q;
    };
    pPanelMedidaAmpR = medida(pPanelMediaDobrada, QStringLiteral("pPanelMedidaAmpR"), pLabelNomeMedidaTela[0][0],
                              pLabelMedidaTela[0][12]);
    pPanelMedidaSTY = medida(pPanelMediaDobrada, QStringLiteral("pPanelMedidaSTY"), pLabelNomeMedidaTela[1][0],
                             pLabelMedidaTela[1][12]);
    // A first position only. pPanelMediaDobradaResize later keeps both boxes at the foot of the
    // panel.
    pPanelMedidaAmpR->move(4, 4);
    pPanelMedidaSTY->move(4, 4 + pPanelMedidaAmpR->height() + 2);
    // The 3-lead page: at the foot of each panel slot 1 and slot 2 side by side; the unit on
    // the first panel.
    for (int k = 0; k < 3; ++k) {
        QWidget *painel = pPanelMedia[std::size_t(k)];
        for (int s = 0; s < 2; ++s) {
            QLabel *nome = Rotulo(painel, QStringLiteral("pLabelMedida%1Media%2").arg(s + 1).arg(k + 1));
            QLabel *valor = Rotulo(painel, QStringLiteral("pLabelMedida%1Canal%2").arg(s + 1).arg(k + 1));
            pLabelMedidaMedia[std::size_t(s)][std::size_t(k)] = nome;
            pLabelMedidaCanal[std::size_t(s)][std::size_t(k)] = valor;
            pPanelMedidaCanal[std::size_t(s)][std::size_t(k)] =
                medida(painel, QStringLiteral("pPanelMedida%1Canal%2").arg(s + 1).arg(k + 1), nome, valor);
        }
    }
    pStaticTextUnidade3D = Rotulo(pPanelMedia[0], "pStaticTextUnidade3D", QStringLiteral("mV"));
    pStaticTextUnidade3D->move(110, 2);
    // Has to come after the labels of both lead modes exist, because it sets their palettes
    // without testing for null.
    AtualizaCoresMedidas();

    // The "Tendências" page: the three charts, each under its title.
    auto *tendencias = new QWidget;
    tendencias->setObjectName(QString::fromUtf8("Tendências"));
    pStaticTextTituloGraficoST = Rotulo(tendencias, "pStaticTextTituloGraficoST", QStringLiteral("STY (mV)"));
    pStaticTextTituloGraficoFC = Rotulo(tendencias, "pStaticTextTituloGraficoFC", QStringLiteral("FC (bpm)"));
    pStaticTextTituloGraficoPA = Rotulo(tendencias, "pStaticTextTituloGraficoPA", QStringLiteral("PAS/PAD (mmHg)"));
    int y = 2;
    // Stacks title and chart pairs from the top down. y carries the next free position: each pair
    // adds the title height, 2, the chart height and 4.
    for (auto [titulo, grafico] : {std::pair{pStaticTextTituloGraficoST, pNaxGraphST},
                                   std::pair{pStaticTextTituloGraficoFC, pNaxGraphFC},
                                   std::pair{pStaticTextTituloGraficoPA, pNaxGraphPA}}) {
        if (QWidget *pai = grafico->parentWidget(); pai != nullptr && pai->layout() != nullptr)
            pai->layout()->removeWidget(grafico);
        grafico->setParent(tendencias);
        grafico->setMinimumSize(0, 0);
        // Lifts any size limits left from the chart's former place, which could otherwise restrict
        // it on the new page.
        grafico->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        grafico->SetTitle(QString());
        grafico->XAxis()->SetAxisLabel(QString());
        grafico->YAxis()->SetAxisLabel(QString());
        grafico->SetMinorGridDivisions(5);
        grafico->SetMinorYGridDivisions(5);
        grafico->SetPenWidth(2);
        grafico->SetPlotAreaColor(0x800000);   // navy
        grafico->SetMajorGridColor(0xC0C0C0);  // silver
        grafico->SetMinorGridColor(0x808080);  // grey
        ConfiguraEixoTempo(grafico, grafico == pNaxGraphPA);
        if (grafico == pNaxGraphST)
            ConfiguraEixoY(grafico, -0.5, 0.25, 4, 2);
        else if (grafico == pNaxGraphFC)
            ConfiguraEixoY(grafico, 0, 80, 3, 0);
        else
            ConfiguraEixoY(grafico, 0, 100, 3, 0);
        // Called once the axes and grids are set and before the chart's height is read below to
        // place the next pair.
        grafico->CalculaDimensoes();
        titulo->adjustSize();
        titulo->move(4, y);
        grafico->move(0, y + titulo->height() + 2);
        // Changing a widget's parent hides it in Qt, so each chart has to be shown again
        // explicitly.
        grafico->show();
        y += titulo->height() + 2 + grafico->height() + 4;
    }
    // Page 0 can be deleted only now that the charts have moved to the new page, because deleting
    // a QWidget deletes its children. removeWidget alone would not free it. The new page goes in
    // at the same index, so the measures page stays at index 2, where this method and
    // AtualizaCoresMedidas look for it.
    QWidget *velha = pNotebookEsquerdo->widget(0);
    pNotebookEsquerdo->removeWidget(velha);
    delete velha;
    pNotebookEsquerdo->insertWidget(0, tendencias);

    for (TnaxGraph *grafico : {pNaxGraphFC, pNaxGraphST, pNaxGraphPA, pNaxGraphVE, pNaxGraphVECarga, pNaxGraphVEFC})
        grafico->OnClick = [this](TnaxGraph *g) { GraficosClick(g); };

    // The average panels: paints, resizes and clicks. The 3-lead page places its three panels
    // itself.
    pPanelMedias3Canais = pPanelMedia[0]->parentWidget();
    // Without a layout the panels keep the geometry that pPanelMedias3CanaisResize gives them; a
    // layout would override it. Deleting a null layout does nothing.
    delete pPanelMedias3Canais->layout();
    pPanelMedias1->OnPaint = [this] { pPaintBoxMedias1Paint(); };
    pPanelMedias2->OnPaint = [this] { pPaintBoxMedias2Paint(); };
    pPanelMediaCM5->OnPaint = [this] { pPaintBoxMediaCM5Paint(); };
    pPanelMediaDobrada->OnPaint = [this] { pPaintBoxMediaDobradaPaint(); };
    // k is captured by value because the callback runs long after this loop has ended.
    for (int k = 0; k < 3; ++k)
        pPanelMedia[std::size_t(k)]->OnPaint = [this, k] { pPaintBoxCanalPaint(k); };
    // One filter serves all eight widgets and tells them apart by address. The resize of the
    // 3-lead page is taken from its container, while its clicks are taken from the three panels
    // themselves.
    auto *filtro = new FiltroDeEventos(this, [this](QObject *alvo, QEvent *evento) {
        if (evento->type() == QEvent::Resize) {
            if (alvo == pPanelMedias1)
                pPanelMedias1Resize();
            else if (alvo == pPanelMedias2)
                pPanelMedias2Resize();
            else if (alvo == pPanelMediaCM5)
                pPanelMediaCM5Resize();
            else if (alvo == pPanelMediaDobrada)
                pPanelMediaDobradaResize();
            else if (alvo == pPanelMedias3Canais)
                pPanelMedias3CanaisResize();
        } else if (evento->type() == QEvent::MouseButtonPress) {
            // position() is relative to the clicked widget, which is what LinhaDoClique needs to
            // turn y into a row.
            const int y = static_cast<QMouseEvent *>(evento)->position().toPoint().y();
            if (alvo == pPanelMedias1)
                pPaintBoxMedias1MouseDown(y);
            else if (alvo == pPanelMedias2)
                pPaintBoxMedias2MouseDown(y);
            else if (alvo == pPanelMediaCM5 || alvo == pPanelMediaDobrada)
                pPaintBoxMediaDobradaClick();
            for (int k = 0; k < 3; ++k)
                if (alvo == pPanelMedia[std::size_t(k)])
                    pPaintBoxCanalMouseDown(k);
        }
    });
    for (QWidget *w : std::initializer_list<QWidget *>{pPanelMedias1, pPanelMedias2, pPanelMediaCM5, pPanelMediaDobrada,
                                                        pPanelMedias3Canais, pPanelMedia[0], pPanelMedia[1], pPanelMedia[2]})
        w->installEventFilter(filtro);
}

// ---- averaged-beat panels -------------------------------------------------------------------

namespace {

// Channels shown on the 3-lead page, by panel: DI, DII and V1.
constexpr int Canais3[3] = {0, 1, 6};

// Redraws an average panel when it lives on `controle` (panels 0, 1 and 6 move to the 3-lead
// page with 3 leads).
void Redesenha(TCanalPanel *painel, const cv::TCanvasPanel *controle)
{
    // A beat panel can move between pages when the lead mode changes, so its current control is
    // compared by address. Without this test a paint of one page would draw beats that now belong
    // to another.
    if (painel != nullptr && painel->Painel == controle)
        painel->Redesenha(false, 0, 0);
}

} // namespace

void TpJanelaMonitorECG::pPaintBoxMedias1Paint()
{
    for (int i = 0; i < 6; ++i)
        Redesenha(CanaisMedia[std::size_t(i)], pPanelMedias1);
}

void TpJanelaMonitorECG::pPaintBoxMedias2Paint()
{
    for (int i = 6; i < 12; ++i)
        Redesenha(CanaisMedia[std::size_t(i)], pPanelMedias2);
}

void TpJanelaMonitorECG::pPaintBoxMediaCM5Paint() { Redesenha(CanaisMedia[12], pPanelMediaCM5); }
void TpJanelaMonitorECG::pPaintBoxMediaDobradaPaint() { Redesenha(CanaisMedia[13], pPanelMediaDobrada); }

void TpJanelaMonitorECG::pPaintBoxCanalPaint(int k)
{
    if (k >= 0 && k < 3)
        Redesenha(CanaisMedia[std::size_t(Canais3[k])], pPanelMedia[std::size_t(k)]);
}

namespace {

// The six panels `primeiro`..`primeiro + 5` of one 12-lead page in a container H high and W wide.
void PosicionaSeisPaineis(std::array<TCanalPanel *, 14> &paineis, int primeiro, int w, int h)
{
    // All six beats share the full rectangle and differ only in baseline, so a tall beat may reach
    // into its neighbour's band instead of being cut. The baseline is the middle of band i: with h
    // = 600 it lies at 50, 150, 250, 350, 450 and 550.
    for (int i = 0; i < 6; ++i) {
        TCanalPanel *p = paineis[std::size_t(primeiro + i)];
        p->AlteraRetangulo(platform::canvas::TRect{4, 4, w - 4, h - 4});
        p->AlteraLinhaDeBase(h * (2 * i + 1) / 12);
    }
}

} // namespace

// Ignores resizes that arrive before the form is active or while the 3-lead page is in use. The
// lead names are moved first and need no beat panels; the beats and markers follow only when the
// panels and the unit exist.
void TpJanelaMonitorECG::pPanelMedias1Resize()
{
    if (!FormularioAtivo || NumeroCanais == 3)
        return;
    const int h = pPanelMedias1->height(), w = pPanelMedias1->width();
    // 1.
    for (int i = 0; i < 6; ++i)
        pStaticTextCanal[std::size_t(i)]->move(pStaticTextCanal[std::size_t(i)]->x(), 4 + i * (h / 6));
    // 2.
    if (CanaisMedia[0] == nullptr)
        return;
    // New rectangles and baselines must be in place before Desenha, which draws the beat against
    // them.
    PosicionaSeisPaineis(CanaisMedia, 0, w, h);
    // 3. One published set for the beats and their R peaks.
    if (TEletro *eletro = Eletro()) {
        TMedidasEletro m;
        eletro->LeMedidas(m);
        // A beat is drawn only if its buffer holds the full published length, since Desenha gets a
        // bare pointer and a count. A negative length counts as 0 in the test.
        for (int c = 0; c < 6; ++c)
            if (m.Medias[std::size_t(c)].size() >= std::size_t(std::max(m.ComprimentoMedias, 0)))
                CanaisMedia[std::size_t(c)]->Desenha(m.Medias[std::size_t(c)].data(), m.ComprimentoMedias, false, false, 0, 0, true);
        // Markers are placed after the beats are drawn, from the same set read above, so an R
        // position cannot come from a newer average than the curve beneath it.
        for (int c = 0; c < 6; ++c)
            PosicionaMarcadoresMedia(m.PicoR[std::size_t(c)], c);
    }
}

// The same steps as pPanelMedias1Resize for channels 6 to 11. Here the row on the page is the
// channel minus 6, so V1 is in the top band.
void TpJanelaMonitorECG::pPanelMedias2Resize()
{
    if (!FormularioAtivo || NumeroCanais == 3)
        return;
    const int h = pPanelMedias2->height(), w = pPanelMedias2->width();
    for (int i = 0; i < 6; ++i)
        pStaticTextCanal[std::size_t(6 + i)]->move(pStaticTextCanal[std::size_t(6 + i)]->x(), 4 + i * (h / 6));
    if (CanaisMedia[6] == nullptr)
        return;
    PosicionaSeisPaineis(CanaisMedia, 6, w, h);
    if (TEletro *eletro = Eletro()) {
        TMedidasEletro m;
        eletro->LeMedidas(m);
        for (int c = 6; c < 12; ++c)
            if (m.Medias[std::size_t(c)].size() >= std::size_t(std::max(m.ComprimentoMedias, 0)))
                CanaisMedia[std::size_t(c)]->Desenha(m.Medias[std::size_t(c)].data(), m.ComprimentoMedias, false, false, 0, 0, true);
        for (int c = 6; c < 12; ++c)
            PosicionaMarcadoresMedia(m.PicoR[std::size_t(c)], c);
    }
}

namespace {

// The channel of the CM5 and enlarged panels.
int CanalGrande(int numeroCanais, int canalTendenciaST)
{
    // With 13 channels CM5 has its own recorded channel, 12. Otherwise the large panels repeat the
    // lead chosen for the ST trend, clamped so that a bad setting cannot index outside the 13
    // channels.
    return numeroCanais == 13 ? 12 : std::clamp(canalTendenciaST, 0, 12);
}

} // namespace

// One of the two large panels (12 or 13): its baseline fitted to the shown channel's beat
// plus 8, the beat drawn and the markers placed; nothing without a unit or a beat.
void TpJanelaMonitorECG::DesenhaMediaGrande(int painel)
{
    // painel picks the panel while CanalGrande picks the beat, so panels 12 and 13 show the same
    // channel in different rectangles.
    TCanalPanel *p = CanaisMedia[std::size_t(painel)];
    TEletro *eletro = Eletro();
    if (p == nullptr || eletro == nullptr)
        return;
    TMedidasEletro m;
    eletro->LeMedidas(m);
    const auto c = std::size_t(CanalGrande(NumeroCanais, CanalTendenciaST));
    const int n = m.ComprimentoMedias;
    if (n <= 0 || m.Medias[c].size() < std::size_t(n))
        return;
    // The baseline is computed from the panel's current rectangle, so callers set the rectangle
    // first, and the new baseline must be set before the beat is drawn.
    p->AlteraLinhaDeBase(p->CalculaLinhaDeBase(m.Medias[c].data(), n, 10, p->PegaRetangulo()) + 8);
    p->Desenha(m.Medias[c].data(), n, false, false, 0, 0, true);
    PosicionaMarcadoresMedia(m.PicoR[c], painel);
}

void TpJanelaMonitorECG::pPanelMediaCM5Resize()
{
    if (!FormularioAtivo || NumeroCanais == 3)
        return;
    const int h = pPanelMediaCM5->height(), w = pPanelMediaCM5->width();
    pStaticTextCM5->move(pStaticTextCM5->x(), 7);
    TCanalPanel *p = CanaisMedia[12];
    if (p == nullptr)
        return;
    p->AlteraRetangulo(platform::canvas::TRect{0, 8, w, h - 4});
    DesenhaMediaGrande(12);
}

void TpJanelaMonitorECG::pPanelMediaDobradaResize()
{
    if (!FormularioAtivo || NumeroCanais == 3)
        return;
    const int h = pPanelMediaDobrada->height(), w = pPanelMediaDobrada->width();
    // The boxes are stacked upwards from the bottom edge, and the second move reads the new y of
    // the first, so their order matters. With h = 200 and boxes 20 high, STY goes to 178 and AmpR
    // to 156.
    pPanelMedidaSTY->move(pPanelMedidaSTY->x(), h - pPanelMedidaSTY->height() - 2);
    pPanelMedidaAmpR->move(pPanelMedidaAmpR->x(), pPanelMedidaSTY->y() - pPanelMedidaAmpR->height() - 2);
    TCanalPanel *p = CanaisMedia[13];
    if (p == nullptr)
        return;
    p->AlteraRetangulo(platform::canvas::TRect{0, 4, w, h - 8});
    DesenhaMediaGrande(13);
}

// The counterpart of the other resize handlers: this one works only in 3-lead mode. It places
// panels and measure boxes first, so a missing beat panel or unit leaves just the beats undrawn.
void TpJanelaMonitorECG::pPanelMedias3CanaisResize()
{
    if (!FormularioAtivo || NumeroCanais != 3 || pPanelMedias3Canais == nullptr)
        return;
    const int h = pPanelMedias3Canais->height(), w = pPanelMedias3Canais->width();
    // The middle panel takes the remainder of the division, so the three heights add up exactly to
    // h: 101 gives 33, 35 and 33.
    const int alturas[3] = {h / 3, h - 2 * (h / 3), h / 3};
    int y = 0;
    for (int k = 0; k < 3; ++k) {
        pPanelMedia[std::size_t(k)]->setGeometry(0, y, w, alturas[k]);
        y += alturas[k];
        int x = 6;
        // The second slot starts 12 pixels after the end of the first box, whatever its width. Box
        // positions are relative to their own panel, hence alturas[k] and not y.
        for (int s = 0; s < 2; ++s) {
            QWidget *q = pPanelMedidaCanal[std::size_t(s)][std::size_t(k)];
            q->move(x, alturas[k] - q->height() - 1);
            x += q->width() + 12;
        }
    }
    if (CanaisMedia[0] == nullptr)
        return;
    TEletro *eletro = Eletro();
    if (eletro == nullptr)
        return;
    TMedidasEletro m;
    eletro->LeMedidas(m);
    const int n = m.ComprimentoMedias;
    for (int k = 0; k < 3; ++k) {
        const auto c = std::size_t(Canais3[k]);
        TCanalPanel *p = CanaisMedia[c];
        if (p->Painel != pPanelMedia[std::size_t(k)])
            continue; // still on the 12-lead page (the mode change moves it)
        p->AlteraRetangulo(platform::canvas::TRect{4, 4, w - 4, alturas[k] - 4});
        if (n <= 0 || m.Medias[c].size() < std::size_t(n))
            continue;
        // Fitted to the rectangle set just above, so the order of the two calls matters. Unlike
        // DesenhaMediaGrande, no extra offset is added here.
        p->AlteraLinhaDeBase(p->CalculaLinhaDeBase(m.Medias[c].data(), n, 10, p->PegaRetangulo()));
        p->Desenha(m.Medias[c].data(), n, false, false, 0, 0, true);
    }
    for (int c : Canais3)
        PosicionaMarcadoresMedia(m.PicoR[std::size_t(c)], c);
    // The old beats (drawn in the old rectangles, or repainted when the panels were resized
    // above) are cleared: the panels are drawn again from the new points.
    for (platform::canvas::TCanvasPanel *painel : pPanelMedia)
        painel->Repaint();
}

// ---- fiducial adjustment --------------------------------------------------------------------

namespace {

// The row (0..5) of a click at y in a paint box `altura` high.
int LinhaDoClique(int y, int altura)
{
    // Tests from the bottom row up. With altura = 600 a row is 100 high: y = 100 is still row 0, y
    // = 101 is row 1. Pixels left over by the integer division fall to row 5, so the result stays
    // within 0 to 5 for any y.
    const int h = altura / 6;
    for (int linha = 5; linha > 0; --linha)
        if (y > linha * h)
            return linha;
    return 0;
}

// Gives an empty name when the data module does not exist or the channel is out of range; the
// dialog title then shows its fixed text alone.
QString NomeDoModulo(int canal)
{
    if (pDataModuleKinvexFirebird == nullptr || canal < 0 || canal > 12)
        return {};
    return pDataModuleKinvexFirebird->NomesCanais[std::size_t(canal)];
}

} // namespace

void TpJanelaMonitorECG::pPaintBoxMedias1MouseDown(int y)
{
    const int canal = LinhaDoClique(y, pPanelMedias1->height());
    AjustaFiduciais(canal, NomeDoModulo(canal));
}

void TpJanelaMonitorECG::pPaintBoxMedias2MouseDown(int y)
{
    // The row on the second page is offset by 6 to give the channel, so the top row is V1.
    const int canal = 6 + LinhaDoClique(y, pPanelMedias2->height());
    AjustaFiduciais(canal, NomeDoModulo(canal));
}

void TpJanelaMonitorECG::pPaintBoxMediaDobradaClick()
{
    // The enlarged panel holds a single beat, so the click position is not needed; the name comes
    // from the trace of that lead, when there is one.
    const int canal = std::clamp(CanalTendenciaST, 0, 12);
    TCanalECG *tracado = CanaisECG[std::size_t(canal)];
    AjustaFiduciais(canal, tracado != nullptr ? QString::fromStdString(tracado->PegaRotulo()) : QString());
}

void TpJanelaMonitorECG::pPaintBoxCanalMouseDown(int k)
{
    if (k >= 0 && k < 3)
        AjustaFiduciais(Canais3[k], NomeDoModulo(k));
}

// Loads the shared dialog with the unit's points, the heart rate and the chosen lead's averaged
// beat, runs it modally and writes the answer back only on OK. The points are read from and
// written to the unit without a channel: the lead decides which beat is shown, not which points
// are changed.
void TpJanelaMonitorECG::AjustaFiduciais(int canal, const QString &nome)
{
    TEletro *eletro = Eletro();
    if (eletro == nullptr || pFrmAjusteFiduciais == nullptr || canal < 0 || canal > 12)
        return;
    // 2., 3.
    TpFrmAjusteFiduciais &f = *pFrmAjusteFiduciais;
    f.setWindowTitle(LoadStr(15650) + nome);
    f.FrequenciaCardiaca = FrequenciaCardiaca;
    f.PontoIsoeletrico = eletro->GetPontoIsoeletrico();
    f.PontoJ = eletro->GetPontoJ();
    f.PontoST = eletro->GetPontoST();
    TMedidasEletro m;
    eletro->LeMedidas(m);
    // Limits the length to what the buffer really holds, so the dialog cannot be told to read past
    // the end of a short or empty beat.
    const int n = std::min(m.ComprimentoMedias, int(m.Medias[std::size_t(canal)].size()));
    f.SetBatimentoMedio(m.Medias[std::size_t(canal)].data(), n);
    f.SetModoST(eletro->GetModoST());
    // 4.
    if (f.ShowModal() != platform::ui::mrOk)
        return;
    // Reached only after OK; a cancelled dialog leaves the unit's ST mode and points as they were.
    // The beats are redrawn afterwards so that the new points show without waiting for the next
    // average, unless the unit is absent or suspended.
    eletro->SetModoST(f.GetModoST());
    eletro->SetPontoST(f.PontoST);
    eletro->SetPontoIsoeletrico(f.PontoIsoeletrico);
    eletro->SetPontoJ(f.PontoJ);
    // 5.
    if (SemEletro == 0 && !eletro->Suspenso())
        DesenhaMedias();
}

// ---- measure panel --------------------------------------------------------------------------

void TpJanelaMonitorECG::AtualizaCoresMedidas()
{
    // Changes one colour role in a copy of the widget's palette and sets it back, leaving the
    // other roles alone.
    const auto pinta = [](QWidget *w, QPalette::ColorRole papel, cv::TColor cor) {
        QPalette p = w->palette();
        p.setColor(papel, QColor::fromRgb(cv::toQRgb(cor)));
        w->setPalette(p);
    };
    // The measures page lies on the form's colour; the labels inside the average panels on the
    // panels' own colour. Titles in the labels' colour, values in the measures' colour, each
    // for the colour beneath it.
    QWidget *medidas = pNotebookEsquerdo->widget(2);
    pinta(medidas, QPalette::Window, CorDoFormulario);
    // Qt does not paint a child widget's own Window colour unless this is on, so the colour set
    // above would not show.
    medidas->setAutoFillBackground(true);
    // Three backgrounds occur: the measures page, the enlarged panel and the 3-lead panels. Text
    // colours are asked for per background so that each label contrasts with what lies under it.
    const cv::TColor pagina = CorDoFormulario, grande = pPanelMediaDobrada->Color(), tres = pPanelMedia[0]->Color();
    pinta(pStaticTextUnidade, QPalette::WindowText, CorDosRotulos(pagina));
    pinta(pStaticTextUnidade3D, QPalette::WindowText, CorDosRotulos(tres));
    for (int s = 0; s < 2; ++s) {
        const auto ss = std::size_t(s);
        for (int n = 0; n < 7; ++n)
            pinta(pLabelNomeMedidaTela[ss][std::size_t(n)], QPalette::WindowText, CorDosRotulos(n == 0 ? grande : pagina));
        for (QLabel *r : pLabelMedidaMedia[ss])
            pinta(r, QPalette::WindowText, CorDosRotulos(tres));
        // Only the values of the current lead mode are coloured, so this method has to run again
        // when NumeroCanais or a background colour changes. Names and units are coloured for both
        // modes.
        if (NumeroCanais == 3) {
            for (QLabel *r : pLabelMedidaCanal[ss])
                pinta(r, QPalette::WindowText, CorDasMedidas(tres));
        } else {
            for (int c = 0; c < 13; ++c)
                pinta(pLabelMedidaTela[ss][std::size_t(c)], QPalette::WindowText, CorDasMedidas(c == 12 ? grande : pagina));
        }
    }
}

// Fills the labels of the current lead mode, for both slots, from the measure chosen for each slot
// in the settings. Does nothing without a unit, or before CriaControlesMedidas has made the
// labels.
void TpJanelaMonitorECG::DesenhaPainelMedidas()
{
    TEletro *eletro = Eletro();
    if (eletro == nullptr || pStaticTextUnidade == nullptr)
        return;
    const TConfiguracoesGerais &cfg = Configuracoes();
    TMedidasEletro m;
    eletro->LeMedidas(m); // one published set for every label
    // 10 mm stand for 1 mV, so a level of 0.15 mV is shown as 1.5 mm.
    const float f = cfg.UnidadeAmplitude == 1 ? 10.0f : 1.0f;
    const bool tres = NumeroCanais == 3;
    QLabel *unidade = tres ? pStaticTextUnidade3D : pStaticTextUnidade;
    // The text is written afresh on each call, which keeps the slope suffix added below from
    // piling up from one call to the next.
    unidade->setText(cfg.UnidadeAmplitude == 1 ? QStringLiteral("mm") : QStringLiteral("mV"));
    const int canalCM5 = NumeroCanais == 13 ? 12 : std::clamp(CanalTendenciaST, 0, 12);
    for (int s = 0; s < 2; ++s) {
        // Points into m, the local copy, so it is valid only inside this call. It is set by each
        // case that reaches the code after the switch.
        const std::array<float, 13> *valores = nullptr;
        QString nome;
        // Starts again from the amplitude factor for each slot, so a slope in slot 1 does not
        // leave slot 2 unscaled.
        float fator = f;
        switch (cfg.MedidaEmTela[std::size_t(s)]) {
        case 0:
            valores = &m.AmplR;
            nome = LoadStr(48730);
            break;
        case 1:
            valores = &m.NivelST;
            nome = QStringLiteral("STY");
            break;
        case 2:
            valores = &m.NivelPTJ;
            nome = QStringLiteral("STJ");
            break;
        case 3:
            valores = &m.InclST;
            nome = LoadStr(15652);
            // The slope stays in mV/s whatever the amplitude unit, so it is not multiplied. With
            // millimetres chosen and one slope slot the unit label reads "mm, mV/s".
            fator = 1.0f;
            unidade->setText(unidade->text() + QStringLiteral(", mV/s"));
            break;
        default:
            continue; // an unknown measure leaves its slot as it is
        }
        const auto valor = [&](int canal) { return TextoMedida(double((*valores)[std::size_t(canal)] * fator)); };
        if (tres) {
            static constexpr int Canais3[3] = {0, 1, 6};
            for (int k = 0; k < 3; ++k) {
                pLabelMedidaMedia[std::size_t(s)][std::size_t(k)]->setText(nome);
                pLabelMedidaCanal[std::size_t(s)][std::size_t(k)]->setText(valor(Canais3[k]));
            }
        } else {
            for (QLabel *r : pLabelNomeMedidaTela[std::size_t(s)])
                r->setText(nome);
            for (int c = 0; c < 12; ++c)
                pLabelMedidaTela[std::size_t(s)][std::size_t(c)]->setText(valor(c));
            // Position 12 belongs to the enlarged panel, not to a table row. Without a 13th
            // channel it repeats the trend lead: CanalTendenciaST = 7 shows V2 both in its row and
            // here.
            pLabelMedidaTela[std::size_t(s)][12]->setText(valor(canalCM5));
        }
    }
}

// Empties the values of both lead modes, so none is left behind when the mode changes; names and
// units stay. The null tests allow a call before the labels have been created.
void TpJanelaMonitorECG::LimpaPainelMedidas()
{
    for (auto &valores : pLabelMedidaTela)
        for (QLabel *r : valores)
            if (r != nullptr)
                r->clear();
    for (auto &valores : pLabelMedidaCanal)
        for (QLabel *r : valores)
            if (r != nullptr)
                r->clear();
}

// ---- trend charts ---------------------------------------------------------------------------

namespace {

// Gives the three time axes m minutes per division when the ST chart's differs; true when so.
bool AplicaEscalaTempo(TnaxGraph *st, TnaxGraph *fc, TnaxGraph *pa, int m)
{
    // A scale below 1 is raised to 1, which keeps the axis from getting a zero or negative
    // division.
    m = std::max(m, 1);
    // Only the ST chart is compared, so the three scales must be changed together, as the loop
    // below does. Whole minutes are exact in a double, so testing for equality is reliable.
    if (st->XAxis()->ScalePerDivision() == double(m))
        return false;
    for (TnaxGraph *g : {st, fc, pa})
        g->XAxis()->SetScalePerDivision(m);
    return true;
}

} // namespace

// Rebuilds all three charts from stored data: time scale first, then the ST unit, then clearing,
// and only then the lines. Without the sample streams the charts are just cleared, and the
// pressure is not drawn either.
void TpJanelaMonitorECG::RedesenhaTendencias()
{
    // 1.
    if (!TendenciaFC || !TendenciaST) {
        for (TnaxGraph *g : {pNaxGraphST, pNaxGraphFC, pNaxGraphPA})
            g->Refresh();
        return;
    }
    // 2. The time scale counts the heart-rate samples.
    const int nFC = int(TendenciaFC->size() / 4);
    // Each sample takes 4 bytes; an incomplete one at the end would be dropped by the division.
    const int nST = int(TendenciaST->size() / 4);
    AplicaEscalaTempo(pNaxGraphST, pNaxGraphFC, pNaxGraphPA, EscalaPorAmostras(nFC));
    // 3.
    const bool mm = Configuracoes().UnidadeAmplitude == 1;
    const float fatorST = mm ? 10.0f : 1.0f;
    TAxis *y = pNaxGraphST->YAxis();
    // Origin and scale change by the same factor of 10 as the samples: 4 divisions cover -0.5 to
    // 0.5 mV or -5 to 5 mm. The curve therefore keeps its shape and place when the unit changes.
    y->SetOriginValue(mm ? -5.0 : -0.5);
    y->SetScalePerDivision(mm ? 2.5 : 0.25);
    y->SetNumberOfDecimals(mm ? 1 : 2);
    pStaticTextTituloGraficoST->setText(mm ? QStringLiteral("STY (mm)") : QStringLiteral("STY (mV)"));
    // 4., 5. Each line to the end of its own stream (a stream without a unit stays shorter).
    for (TnaxGraph *g : {pNaxGraphST, pNaxGraphFC, pNaxGraphPA})
        g->Refresh();
    for (int i = 0; i < nFC; ++i) {
        // Heart-rate samples are stored as 32-bit integers, while the ST stream below holds
        // floats; reading either with the other type would give meaningless values.
        const auto fc = float(Amostra<std::int32_t>(*TendenciaFC, i));
        if (i == 0)
            pNaxGraphFC->MoveScaledTo(0, fc);
        // Sample i is drawn at the end of its 15 seconds: i = 0 ends at 0.25 min and i = 3 at 1
        // min. The first sample thus gives a level segment from time 0, and each later one goes on
        // from the previous end.
        pNaxGraphFC->LineScaledTo(0.25f * float(i + 1), fc);
    }
    for (int i = 0; i < nST; ++i) {
        const float st = Amostra<float>(*TendenciaST, i) * fatorST;
        if (i == 0)
            pNaxGraphST->MoveScaledTo(0, st);
        pNaxGraphST->LineScaledTo(0.25f * float(i + 1), st);
    }
    // 6. The streams are appended to at their ends.
    // 7. Pressure: from the last row before exercise (a single row always) to the last.
    if (pDataModuleKinvexFirebird != nullptr) {
        platform::db::TClientDataSet &p = pDataModuleKinvexFirebird->pClientDataSetRegistrosPressao;
        if (p.Active() && !p.IsEmpty()) {
            struct Linha {
                int fase, segundos, pas, pad;
            };
            std::vector<Linha> linhas;
            // The rows are copied in one pass because the first row to draw is known only once the
            // phases have been searched.
            for (p.First(); !p.Eof(); p.Next())
                linhas.push_back({p.FieldByName(QStringLiteral("Fase")).AsInteger(),
                                  p.FieldByName(QStringLiteral("SegundosTotal")).AsInteger(),
                                  p.FieldByName(QStringLiteral("Pas")).AsInteger(),
                                  p.FieldByName(QStringLiteral("Pad")).AsInteger()});
            // The scan has moved the table's cursor past the end. It is put on the last row
            // because AdicionaPressaoTendencia reads whichever row is current.
            p.Last();
            std::size_t inicio = 0;
            if (linhas.size() > 1) {
                // k counts the leading rows before exercise. Phases 10, 20, 30 give k = 2 and
                // start at row 1, the last reading before exercise. If the first row is already in
                // exercise, k is 0 and drawing starts there; if no row has reached exercise, only
                // the last one is drawn.
                std::size_t k = 0;
                while (k < linhas.size() && linhas[k].fase < FaseInicioEsforco)
                    ++k;
                inicio = k > 0 ? k - 1 : 0;
            }
            for (std::size_t i = inicio; i < linhas.size(); ++i) {
                // One second is added before converting to minutes, as in
                // AdicionaPressaoTendencia, so a bar lands in the same place whether added live or
                // redrawn: 119 s gives 2.0.
                const float x = float(linhas[i].segundos + 1) / 60.0f;
                // Each reading is a vertical bar at one time, from the Pas value to the Pad value,
                // not joined to its neighbours.
                pNaxGraphPA->MoveScaledTo(x, float(linhas[i].pas));
                pNaxGraphPA->LineScaledTo(x, float(linhas[i].pad));
            }
        }
    }
    for (TnaxGraph *g : {pNaxGraphST, pNaxGraphFC, pNaxGraphPA})
        g->Paint();
}

// Adds the newest heart-rate and ST segment. When the clock outgrows the time axis, the curves are
// first rebuilt at the new scale; a restart rebuilds them in any case, so the scale change leaves
// that to the block below and the work is done once.
void TpJanelaMonitorECG::AtualizaTendencias(bool reinicia)
{
    // 1.
    if (AplicaEscalaTempo(pNaxGraphST, pNaxGraphFC, pNaxGraphPA, EscalaPorSegundos(ContadorSegundos)) && !reinicia)
        RedesenhaTendencias();
    // 2.
    if (reinicia) {
        RedesenhaTendencias();
        // After a restart the last point is put at time 0 with the present values, so the first
        // segment is level and does not start from the previous curve's end.
        TempoUltimoPontoTendencia = 0;
        FCUltimoPontoTendencia = float(FrequenciaCardiaca);
        STUltimoPontoTendencia = AmostraST;
    }
    // 3., 4.
    const float fatorST = Configuracoes().UnidadeAmplitude == 1 ? 10.0f : 1.0f;
    // In minutes, like the redraw: 15 s gives 0.25, the place where sample 0 ends there, so live
    // and rebuilt curves coincide.
    const float t = float(ContadorSegundos) / 60.0f;
    // Moves to the remembered point first instead of relying on where the chart's pen was left.
    pNaxGraphFC->MoveScaledTo(TempoUltimoPontoTendencia, FCUltimoPontoTendencia);
    pNaxGraphFC->LineScaledTo(t, float(FrequenciaCardiaca));
    pNaxGraphFC->Paint();
    // The remembered ST value is kept unscaled and multiplied only when drawn. If the unit changes
    // between two samples, both ends of the segment still use the new unit.
    pNaxGraphST->MoveScaledTo(TempoUltimoPontoTendencia, STUltimoPontoTendencia * fatorST);
    pNaxGraphST->LineScaledTo(t, AmostraST * fatorST);
    pNaxGraphST->Paint();
    // 5.
    TempoUltimoPontoTendencia = t;
    FCUltimoPontoTendencia = float(FrequenciaCardiaca);
    STUltimoPontoTendencia = AmostraST;
}

// Draws one bar from the table's current row, so the caller must have the cursor on the new
// reading. With limpa the earlier bars are cleared first. An inactive or empty table leaves the
// chart untouched, even with limpa.
void TpJanelaMonitorECG::AdicionaPressaoTendencia(bool limpa)
{
    if (pDataModuleKinvexFirebird == nullptr)
        return;
    platform::db::TClientDataSet &p = pDataModuleKinvexFirebird->pClientDataSetRegistrosPressao;
    if (!p.Active() || p.IsEmpty())
        return;
    // The time comes from the running chronometer, not from the row: 59 s gives 1.0 min.
    const float x = float(ContadorSegundos + 1) / 60.0f;
    if (limpa)
        pNaxGraphPA->Refresh();
    pNaxGraphPA->MoveScaledTo(x, float(p.FieldByName(QStringLiteral("Pas")).AsInteger()));
    pNaxGraphPA->LineScaledTo(x, float(p.FieldByName(QStringLiteral("Pad")).AsInteger()));
    pNaxGraphPA->Paint();
}

// ---- chart colours --------------------------------------------------------------------------

void TpJanelaMonitorECG::AplicaCoresGraficos()
{
    const TConfiguracoesGerais &cfg = Configuracoes();
    int i = 0;
    // The order of this list is the index into the colour settings and must match GraficoFC to
    // GraficoVEFC; swapping two charts would swap their colours. GraficosClick relies on the same
    // order.
    for (TnaxGraph *g : {pNaxGraphFC, pNaxGraphST, pNaxGraphPA, pNaxGraphVE, pNaxGraphVECarga, pNaxGraphVEFC}) {
        const auto k = std::size_t(i++);
        g->SetPlotBackGroundColor(cv::TColor(cfg.FundoGrafico[k]));
        g->SetMajorGridColor(cv::TColor(cfg.GridMaior[k]));
        g->SetMinorGridColor(cv::TColor(cfg.GridMenor[k]));
        g->SetPlotColor(cv::TColor(cfg.TracoTela[k]));
        g->SetPenWidth(cfg.EspessuraTraco[k]);
    }
    // Refresh also drops the drawn curves, as its use in RedesenhaTendencias shows, so the curves
    // have to be drawn again after this call.
    for (TnaxGraph *g : {pNaxGraphFC, pNaxGraphST, pNaxGraphPA, pNaxGraphVE, pNaxGraphVECarga, pNaxGraphVEFC})
        g->Refresh();
}

// Lets the user restyle the clicked chart, then copies its new look into the settings under the
// chart's index and redraws it. The dialog works on the chart itself, and the settings are read
// back from there. A null or unknown chart is ignored.
void TpJanelaMonitorECG::GraficosClick(TnaxGraph *grafico)
{
    const std::array<TnaxGraph *, 6> graficos{pNaxGraphFC, pNaxGraphST, pNaxGraphPA,
                                              pNaxGraphVE, pNaxGraphVECarga, pNaxGraphVEFC};
    const auto onde = std::find(graficos.begin(), graficos.end(), grafico);
    if (grafico == nullptr || onde == graficos.end())
        return;
    const int indice = int(onde - graficos.begin());
    std::unique_ptr<TpFrmConfigGraficos> dialogo(new TpFrmConfigGraficos(this));
    // The global pointer is valid only while the dialog is open. It is cleared before the dialog
    // is destroyed, so it is not left pointing at freed memory.
    pFrmConfigGraficos = dialogo.get();
    dialogo->Grafico = grafico;
    const int resultado = dialogo->ShowModal();
    pFrmConfigGraficos = nullptr;
    dialogo.reset();
    if (resultado != platform::ui::mrOk)
        return;
    // Without a settings dialog there is nowhere to store the colours; the chart keeps its new
    // look and is still redrawn below.
    if (pFrmDialogoConfigGerais != nullptr) {
        TConfiguracoesGerais &cfg = *pFrmDialogoConfigGerais;
        const auto k = std::size_t(indice);
        cfg.FundoGrafico[k] = grafico->PlotAreaColor();
        cfg.GridMaior[k] = grafico->MajorGridColor();
        cfg.GridMenor[k] = grafico->MinorGridColor();
        cfg.TracoTela[k] = grafico->PenColor();
        cfg.EspessuraTraco[k] = grafico->PenWidth();
        cfg.ConfiguracaoModificada = true;
    }
    switch (indice) {
    case GraficoFC:
    case GraficoST:
    case GraficoPA:
        // The three trend charts are rebuilt by a single method, so a change to one of them
        // redraws all three; the other charts each have their own.
        RedesenhaTendencias();
        break;
    case GraficoVE:
        RedesenhaGraficoVE();
        break;
    case GraficoVECarga:
        RedesenhaGraficoVECarga();
        break;
    case GraficoVEFC:
        RedesenhaGraficoVEFC();
        break;
    default:
        break;
    }
}

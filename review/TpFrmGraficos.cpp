/*
 * Draws an exam's charts: heart rate, pressure, double product and ST on one page, and five
 * ventilometry graphs with two threshold marks and two rulers on the other. LeExame copies the
 * datasets into Dados, and MontaGraficos fits the axes to that copy and draws. Ventilometry graphs
 * have fixed logical numbers 0 to 4; GraficosVentilometria maps each to the chart control that
 * shows it, so a swap exchanges controls and axis settings, not data. RegistroLimiar holds the
 * marks as row indexes, -1 for none, and mark changes stay there until FormClose writes them to
 * the exam.
 */
#include "review/TpFrmGraficos.h"

#include "components/TAxis.h"
#include "components/TnaxGraph.h"
#include "platform/canvas/Colors.h"
#include "platform/db/TClientDataSet.h"
#include "platform/ini/TIniFile.h"
#include "platform/text/RegionalSettings.h"
#include "platform/text/StringTable.h"
#include "records/DataModuleKinvexFirebird.h"
#include "settings/TConfiguracoesGerais.h"
#include "settings/TpFrmDialogoConfigGerais.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

using platform::db::TClientDataSet;
using platform::text::FormatDateTime;
using platform::text::FormatFloat;
using platform::text::LoadStr;
namespace cv = platform::canvas;

namespace {

QString U(const char *s) { return QString::fromUtf8(s); }

// Phase code of exercise: pressure records before it are pre-exercise.
constexpr int FaseEsforco = 30;

// Trace colours of the effort page.
constexpr cv::TColor Amarelo = 0x00FFFF, Vermelho = 0x0000FF, Agua = 0xFFFF00, Fucsia = 0xFF00FF, Azul = 0xFF0000;

// Per logical ventilometry graph: what its X axis carries, its trace colour and axis labels.
struct DesenhoLogico {
    // Decides in ValorX which value of a row becomes x; it belongs to the logical graph and does
    // not change when graphs are swapped.
    int tipoEixoX;
    cv::TColor cor;
    int rotuloY, rotuloX;
};
// The position is the logical graph number: 0 is VE over time, 1 VE over load, 2 FreqResp over
// time, 3 VE per elapsed minute over time and 4 VE over heart rate. DesenhaGraficoVentilometria
// chooses y by the same numbers and OrdemGraficos stores them as digits, so the entries cannot be
// reordered alone.
constexpr std::array<DesenhoLogico, 5> Logicos{{
    {TGraficoVentilometria::Tempo, cv::clNavy, 34766, 34767},
    {TGraficoVentilometria::Carga, cv::clGreen, 34766, 37031},
    {TGraficoVentilometria::Tempo, cv::clOlive, 34765, 34767},
    {TGraficoVentilometria::Tempo, cv::clMaroon, 34764, 34767},
    {TGraficoVentilometria::FrequenciaCardiaca, cv::clTeal, 34766, 34763},
}};

// The n-th little-endian 32-bit value of a blob (the caller keeps n inside it).
template <typename T>
T Amostra(const QByteArray &blob, int n)
{
    // The bits are read as an integer and then copied, because the bytes need not be aligned for T
    // and a pointer cast would break the aliasing rules. T has to be four bytes wide; it is
    // std::int32_t for heart rate and float for ST.
    const auto bits = qFromLittleEndian<std::uint32_t>(blob.constData() + 4 * n);
    T valor;
    std::memcpy(&valor, &bits, 4);
    return valor;
}

// A time value as minutes and seconds.
QString MinutosSegundos(const QTime &t) { return FormatDateTime(QStringLiteral("nn:ss"), t); }

// VE per elapsed minute; a row at 0 seconds counts as 1 second.
double VEPorTempo(double ve, int segundos) { return ve / double(segundos == 0 ? 1 : segundos) * 60.0; }

// An axis over [minimo, maximo] of three divisions: origin the minimum; scale 1 when both are
// equal, else the span with 5% to spare in whole units (0 keeps the axis's scale).
void AjustaFaixa(TAxis &eixo, double minimo, double maximo)
{
    eixo.SetOriginValue(minimo);
    // From 60 to 180 the span is 120 and 120 * 1.05 / 3 = 42, so the axis reaches 60 + 3 * 42 =
    // 186. The fixed 3.0 relies on the heart rate and double product charts having three
    // divisions.
    eixo.SetScalePerDivision(minimo == maximo ? 1.0 : std::trunc((maximo - minimo) * 1.05 / 3.0));
}

// Holds a chart, which sizes itself around its plot area, at its own size inside a layout.
class Moldura : public QWidget {
public:
    // The frame goes into the layout in place of the chart; a chart placed there directly would be
    // resized by the layout.
    Moldura(QWidget *pai, TnaxGraph *grafico) : QWidget(pai), grafico_(grafico)
    {
        grafico_->setParent(this);
        grafico_->move(0, 0);
        grafico_->installEventFilter(this);
    }
    QSize sizeHint() const override { return grafico_->size(); }
    QSize minimumSizeHint() const override { return grafico_->size(); }
    bool eventFilter(QObject *alvo, QEvent *evento) override
    {
        // Layouts keep size hints until told otherwise, so a chart that changes its own size is
        // noticed only through updateGeometry. The event itself still goes on to the chart.
        if (alvo == grafico_ && evento->type() == QEvent::Resize)
            updateGeometry();
        return false;
    }

private:
    TnaxGraph *grafico_;
};

// The parent is read before the constructor moves the chart into the frame, so the frame becomes a
// child of the page where the chart was.
QWidget *Emoldura(TnaxGraph *g) { return new Moldura(g->parentWidget(), g); }

TnaxGraph *Grafico(QWidget *pai, const char *nome, int divisoesX, int larguraX, int divisoesY, int alturaY)
{
    auto *g = new TnaxGraph(pai);
    g->setObjectName(QLatin1String(nome));
    g->XAxis()->SetNumberOfDivisions(divisoesX);
    g->XAxis()->SetDivisionWidth(larguraX);
    g->YAxis()->SetNumberOfDivisions(divisoesY);
    g->YAxis()->SetDivisionWidth(alturaY);
    g->SetPlotAreaColor(cv::clWhite);
    g->SetTitle(QString());
    g->YAxis()->SetAxisLabel(QString());
    g->XAxis()->SetAxisLabel(QString());
    g->CalculaDimensoes();
    return g;
}

QLabel *Painel(QWidget *pai, const char *nome, const QString &texto)
{
    auto *p = new QLabel(texto, pai);
    p->setObjectName(QLatin1String(nome));
    p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    p->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Keeps the columns steady: MostraLimiares empties these labels when a mark is off, and
    // without a minimum width the group would shrink and grow again.
    p->setMinimumWidth(p->fontMetrics().horizontalAdvance(QStringLiteral("00000,0")) + 8);
    return p;
}

// A group of labelled panels, one per row: (caption, panel, unit).
struct LinhaPainel {
    const char *rotulo;
    // Address of the form's pointer that receives the new label, so each row has to name a
    // different member.
    QLabel **painel;
    const char *nome;
    const char *unidade;
    // Chooses only the starting text, 00:00 or a formatted zero; later texts are set without
    // looking at it.
    bool tempo;
};

// Lays out caption, value and unit in three columns and stores each value label in the form
// through the row's pointer. The labels belong to the group and the group to pai, so Qt frees
// them.
QGroupBox *Grupo(QWidget *pai, const QString &titulo, std::initializer_list<LinhaPainel> linhas)
{
    auto *g = new QGroupBox(titulo, pai);
    auto *l = new QGridLayout(g);
    int r = 0;
    for (const LinhaPainel &linha : linhas) {
        l->addWidget(new QLabel(U(linha.rotulo), g), r, 0);
        *linha.painel = Painel(g, linha.nome, linha.tempo ? QStringLiteral("00:00") : FormatFloat(QStringLiteral("0.0"), 0));
        l->addWidget(*linha.painel, r, 1);
        l->addWidget(new QLabel(U(linha.unidade), g), r, 2);
        ++r;
    }
    return g;
}

} // namespace

// Takes the application's settings. The pointer may be null, and each use of configuracoes_ tests
// for that and falls back to defaults or skips the saving.
TpFrmGraficos::TpFrmGraficos(QWidget *owner) : TpFrmGraficos(owner, pFrmDialogoConfigGerais) {}

TpFrmGraficos::TpFrmGraficos(QWidget *owner, TConfiguracoesGerais *configuracoes)
    : FormularioRoteirizado(owner), configuracoes_(configuracoes)
{
    setObjectName(QStringLiteral("pFrmGraficos"));
    setWindowTitle(U("Gráficos"));
    // The controls come first, because Prepara writes to charts, panels and check boxes. Prepara
    // reads the exam but draws no traces; MontaGraficos has to be called for those.
    CriaControles();
    Prepara();
}

TpFrmGraficos::~TpFrmGraficos() = default;

void TpFrmGraficos::CriaControles()
{
    pPageControlGraficos = new QTabWidget(this);
    pPageControlGraficos->setObjectName(QStringLiteral("pPageControlGraficos"));

    // Effort page: heart rate and pressure above, ST and double product below.
    pTabSheetGraficosEsforco = new QWidget(pPageControlGraficos);
    pTabSheetGraficosEsforco->setObjectName(QStringLiteral("pTabSheetGraficosEsforco"));
    pPageControlGraficos->addTab(pTabSheetGraficosEsforco, U("Esforço"));
    pSLGgraphFC = Grafico(pTabSheetGraficosEsforco, "pSLGgraphFC", 3, 110, 3, 60);
    pSLGgraphPA = Grafico(pTabSheetGraficosEsforco, "pSLGgraphPA", 3, 110, 3, 60);
    pSLGgraphDP = Grafico(pTabSheetGraficosEsforco, "pSLGgraphDP", 3, 110, 3, 60);
    pSLGgraphST = Grafico(pTabSheetGraficosEsforco, "pSLGgraphST", 3, 110, 4, 45);
    pSLGgraphFC->YAxis()->SetScalePerDivision(80);
    // The pressure axis stays at 0 to 300, three divisions of 100, whatever the data. The heart
    // rate and double product scales set here are starting values for AjustaFaixa.
    pSLGgraphPA->YAxis()->SetOriginValue(0);
    pSLGgraphPA->YAxis()->SetScalePerDivision(100);
    pSLGgraphDP->YAxis()->SetScalePerDivision(4000);
    for (TnaxGraph *g : {pSLGgraphFC, pSLGgraphPA, pSLGgraphDP, pSLGgraphST}) {
        g->XAxis()->SetNumberOfDecimals(0);
        g->XAxis()->SetAxisLabel(LoadStr(34767));
        if (g != pSLGgraphST)
            g->YAxis()->SetNumberOfDecimals(0);
    }
    auto *esforco = new QGridLayout(pTabSheetGraficosEsforco);
    esforco->addWidget(Emoldura(pSLGgraphFC), 0, 0);
    esforco->addWidget(Emoldura(pSLGgraphPA), 0, 1);
    esforco->addWidget(Emoldura(pSLGgraphST), 1, 0);
    esforco->addWidget(Emoldura(pSLGgraphDP), 1, 1);

    // Ventilometry page: the large graph, the four small ones, the marks and the panels.
    pTabSheetVentilometria = new QWidget(pPageControlGraficos);
    pTabSheetVentilometria->setObjectName(QStringLiteral("pTabSheetVentilometria"));
    pPageControlGraficos->addTab(pTabSheetVentilometria, QStringLiteral("Ventilometria"));
    QWidget *v = pTabSheetVentilometria;
    pNaxGraphCentro = Grafico(v, "pNaxGraphCentro", 4, 110, 4, 80);
    pNaxGraph1 = Grafico(v, "pNaxGraph1", 4, 42, 4, 28);
    pNaxGraph2 = Grafico(v, "pNaxGraph2", 4, 42, 4, 28);
    pNaxGraph3 = Grafico(v, "pNaxGraph3", 4, 42, 4, 28);
    pNaxGraph4 = Grafico(v, "pNaxGraph4", 4, 42, 4, 28);
    // A deliberately small start: AjustaEixo only widens an axis, so a large scale here would
    // remain too wide for small values.
    for (TnaxGraph *g : Controles())
        for (TAxis *e : {g->XAxis(), g->YAxis()})
            e->SetScalePerDivision(0.1);

    pCheckBoxMarcarLVI = new QCheckBox(QStringLiteral("Marcar LV I"), v);
    pCheckBoxMarcarLVI->setObjectName(QStringLiteral("pCheckBoxMarcarLVI"));
    pCheckBoxMarcarLVII = new QCheckBox(QStringLiteral("Marcar LV II"), v);
    pCheckBoxMarcarLVII->setObjectName(QStringLiteral("pCheckBoxMarcarLVII"));
    pCheckBoxReguaAuxiliar = new QCheckBox(U("Exibir régua"), v);
    pCheckBoxReguaAuxiliar->setObjectName(QStringLiteral("pCheckBoxReguaAuxiliar"));
    pCheckBoxExibirLimiarGraficosMenores = new QCheckBox(U("Exibir limiar no gráficos menores"), v);
    pCheckBoxExibirLimiarGraficosMenores->setObjectName(QStringLiteral("pCheckBoxExibirLimiarGraficosMenores"));
    pComboBoxMedia = new QComboBox(v);
    pComboBoxMedia->setObjectName(QStringLiteral("pComboBoxMedia"));
    // Filling an empty combo box selects entry 0 and emits currentIndexChanged. The handler is
    // connected further down, because DesenhaVentilometria uses chart pointers that are not set
    // until Prepara. The position of an entry plus 1 is the number of rows averaged, so the order
    // matters.
    pComboBoxMedia->addItems({U("Sem média"), QStringLiteral("2 amostras"), QStringLiteral("3 amostras"),
                              QStringLiteral("4 amostras")});

    QGroupBox *lv1 = Grupo(v, QStringLiteral("LV I"),
                           {{"Tempo", &pPanelTempo_LVI, "pPanelTempo_LVI", "", true},
                            {"FC", &pPanelFC_LVI, "pPanelFC_LVI", "bpm", false},
                            {"Carga", &pPanelCarga_LVI, "pPanelCarga_LVI", "W", false},
                            {"VO2", &pPanelVO2Limiar_LVI, "pPanelVO2Limiar_LVI", "ml/kg.min", false},
                            {"VE", &pPanelVE_LVI, "pPanelVE_LVI", "l/min", false},
                            {"FC Max", &pPanelPercFCMax_LVI, "pPanelPercFCMax_LVI", "%", false},
                            {"Carga Max", &pPanelPercCargaMax_LVI, "pPanelPercCargaMax_LVI", "%", false},
                            {"VO2 Max", &pPanelPercVO2Max_LVI, "pPanelPercVO2Max_LVI", "%", false}});
    // Most of these labels live in members without a suffix, such as pPanelFC and pPanelCarga;
    // only the time and VE labels end in _LVII. MostraLimiares repeats the same pairing.
    QGroupBox *lv2 = Grupo(v, QStringLiteral("LV II"),
                           {{"Tempo", &pPanelTempo_LVII, "pPanelTempo_LVII", "", true},
                            {"FC", &pPanelFC, "pPanelFC", "bpm", false},
                            {"Carga", &pPanelCarga, "pPanelCarga", "W", false},
                            {"VO2", &pPanelVO2Limiar, "pPanelVO2Limiar", "ml/kg.min", false},
                            {"VE", &pPanelVE_LVII, "pPanelVE_LVII", "l/min", false},
                            {"FC Max", &pPanelPercFCMax, "pPanelPercFCMax", "%", false},
                            {"Carga Max", &pPanelPercCargaMax, "pPanelPercCargaMax", "%", false},
                            {"VO2 Max", &pPanelPercVO2Max, "pPanelPercVO2Max", "%", false}});
    QGroupBox *maximo = Grupo(v, U("Esforço máximo"),
                              {{"Tempo", &pPanelTempoMax, "pPanelTempoMax", "", true},
                               {"FC Max", &pPanelFCMax, "pPanelFCMax", "bpm", false},
                               {"Carga Max", &pPanelCargaMax, "pPanelCargaMax", "W", false},
                               {"VO2 Max", &pPanelVO2Max, "pPanelVO2Max", "ml/kg.min", false},
                               {"VE Max", &pPanelVEMax, "pPanelVEMax", "l/min", false},
                               {"Reserva Vent.", &pPanelReservaVent, "pPanelReservaVent", "%", false}});

    auto *pequenos = new QGridLayout;
    pequenos->addWidget(Emoldura(pNaxGraph1), 0, 0);
    pequenos->addWidget(Emoldura(pNaxGraph2), 0, 1);
    pequenos->addWidget(Emoldura(pNaxGraph3), 1, 0);
    pequenos->addWidget(Emoldura(pNaxGraph4), 1, 1);
    auto *graficos = new QHBoxLayout;
    graficos->addWidget(Emoldura(pNaxGraphCentro));
    graficos->addLayout(pequenos);
    auto *opcoes = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{pCheckBoxMarcarLVI, pCheckBoxMarcarLVII, pCheckBoxReguaAuxiliar,
                                                       pCheckBoxExibirLimiarGraficosMenores})
        opcoes->addWidget(w);
    opcoes->addWidget(new QLabel(U("Média"), v));
    opcoes->addWidget(pComboBoxMedia);
    opcoes->addStretch();
    auto *dicas = new QHBoxLayout;
    dicas->addWidget(new QLabel(QStringLiteral("Mantenha CTRL pressionada para ajustar o limiar."), v));
    dicas->addWidget(new QLabel(U("Mantenha SHIFT pressionada para ajustar as réguas auxiliares."), v));
    dicas->addStretch();
    auto *paineis = new QHBoxLayout;
    paineis->addWidget(lv1);
    paineis->addWidget(lv2);
    paineis->addWidget(maximo);
    paineis->addStretch();
    auto *ventilometria = new QVBoxLayout(v);
    ventilometria->addLayout(graficos);
    ventilometria->addLayout(dicas);
    ventilometria->addLayout(opcoes);
    ventilometria->addLayout(paineis);

    pBotaoOk = new QPushButton(QStringLiteral("&OK"), this);
    pBotaoOk->setObjectName(QStringLiteral("pBotaoOk"));
    SetButtonModalResult(pBotaoOk, platform::ui::mrOk);
    pButtonCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    pButtonCancelar->setObjectName(QStringLiteral("pButtonCancelar"));
    SetButtonModalResult(pButtonCancelar, platform::ui::mrCancel);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(pBotaoOk);
    botoes->addWidget(pButtonCancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pPageControlGraficos);
    layout->addLayout(botoes);

    // The clicked signal is not emitted by setChecked, so Prepara and showEvent can set the boxes
    // without running these handlers; Prepara calls the two mark handlers itself.
    connect(pCheckBoxMarcarLVI, &QCheckBox::clicked, this, [this] { pCheckBoxMarcarLVIClick(); });
    connect(pCheckBoxMarcarLVII, &QCheckBox::clicked, this, [this] { pCheckBoxMarcarLVIIClick(); });
    connect(pComboBoxMedia, &QComboBox::currentIndexChanged, this, [this] { DesenhaVentilometria(); });
    connect(pCheckBoxReguaAuxiliar, &QCheckBox::clicked, this, [this] { pCheckBoxReguaAuxiliarClick(); });
    connect(pCheckBoxExibirLimiarGraficosMenores, &QCheckBox::clicked, this,
            [this] { pCheckBoxExibirLimiarGraficosMenoresClick(); });
    connect(pBotaoOk, &QPushButton::clicked, this, [this] { pBotaoOkClick(); });
    connect(pButtonCancelar, &QPushButton::clicked, this, [this] { pButtonCancelarClick(); });
    // The callbacks get the control and look up the logical graph it shows at that moment, so they
    // stay right after a swap. Only the four small charts react to a click by swapping; the centre
    // has the drag handlers instead.
    for (TnaxGraph *c : Controles()) {
        c->OnPaint = [this](TnaxGraph *g) { PintaControle(g); };
        if (c != pNaxGraphCentro)
            c->OnClick = [this](TnaxGraph *g) { TrocaGraficos(g); };
    }
    pNaxGraphCentro->OnMouseDown = [this](TnaxGraph *, Qt::MouseButton botao, Qt::KeyboardModifiers teclas, int x,
                                          int y) {
        if (botao == Qt::LeftButton)
            pNaxGraphCentroMouseDown(teclas, x, y);
    };
    // Moves are passed on without a button test; the handler goes by the drag state that the left
    // press has set and the release clears.
    pNaxGraphCentro->OnMouseMove = [this](TnaxGraph *, Qt::MouseButton, Qt::KeyboardModifiers teclas, int x, int y) {
        pNaxGraphCentroMouseMove(teclas, x, y);
    };
    pNaxGraphCentro->OnMouseUp = [this](TnaxGraph *, Qt::MouseButton botao, Qt::KeyboardModifiers, int, int) {
        if (botao == Qt::LeftButton)
            pNaxGraphCentroMouseUp();
    };
}

// Position 0 is the centre, 1 to 4 the small charts. Prepara reads OrdemGraficos and pBotaoOkClick
// writes it in this order, so another order here would change what stored settings mean.
std::array<TnaxGraph *, 5> TpFrmGraficos::Controles() const
{
    return {pNaxGraphCentro, pNaxGraph1, pNaxGraph2, pNaxGraph3, pNaxGraph4};
}

// Searches the map backwards, from control to logical graph. A control without a graph gives -1,
// which the painting and swapping code tests before indexing.
int TpFrmGraficos::GraficoDoControle(const TnaxGraph *controle) const
{
    for (int g = 0; g < 5; ++g)
        if (GraficosVentilometria[std::size_t(g)].Grafico == controle)
            return g;
    return -1;
}

// Set-up of a new window: the marks, the order of the graphs, their labels and colours, the
// mark check boxes and the average list.
void TpFrmGraficos::Prepara()
{
    // 1.
    LeExame();
    // Only here are the marks taken from the exam. Later LeExame calls refresh Dados but not
    // RegistroLimiar, so redrawing keeps the marks the user has moved. The value 2 in
    // LimiarArrastado means that no mark is being dragged.
    RegistroLimiar = {Dados.NroRegistroLA, Dados.NroRegistroLAII};
    LimiarArrastado = 2;
    // 2. Five digits 0 to 4, each once; anything else is put right in the settings.
    QString ordem = configuracoes_ != nullptr ? configuracoes_->OrdemGraficos : QString();
    // Sorting a copy and comparing it finds a wrong length, a repeated digit and a foreign
    // character in one test, so the digits used as indexes below are within 0 to 4. The corrected
    // order goes into the settings object; the ini file is written on OK.
    QString ordenada = ordem;
    std::sort(ordenada.begin(), ordenada.end());
    if (ordenada != QStringLiteral("01234")) {
        ordem = QStringLiteral("01234");
        if (configuracoes_ != nullptr)
            configuracoes_->OrdemGraficos = ordem;
    }
    const std::array<TnaxGraph *, 5> controles = Controles();
    for (int p = 0; p < 5; ++p) {
        // The position in the text is the control, the digit the logical graph: with 20134, graph
        // 2 is in the centre and graph 0 in pNaxGraph1. Since each digit occurs once, every graph
        // has its control before the next step uses it.
        const int g = ordem[p].digitValue();
        GraficosVentilometria[std::size_t(g)].Grafico = controles[std::size_t(p)];
    }
    GraficoCentral = ordem[0].digitValue();
    // 3.
    for (int g = 0; g < 5; ++g) {
        TGraficoVentilometria &r = GraficosVentilometria[std::size_t(g)];
        const DesenhoLogico &d = Logicos[std::size_t(g)];
        r.TipoEixoX = d.tipoEixoX;
        r.Grafico->SetPlotColor(d.cor);
        r.Grafico->YAxis()->SetAxisLabel(LoadStr(d.rotuloY));
        r.Grafico->XAxis()->SetAxisLabel(LoadStr(d.rotuloX));
        if (g == 3)
            r.Grafico->YAxis()->SetNumberOfDecimals(0);
    }
    // 4.
    pCheckBoxMarcarLVI->setChecked(RegistroLimiar[0] != -1);
    pCheckBoxMarcarLVIClick();
    pCheckBoxMarcarLVII->setChecked(RegistroLimiar[1] != -1);
    pCheckBoxMarcarLVIIClick();
    // Both handlers have just set the flag. Clearing it means that opening and closing the window
    // without touching a mark writes nothing to the exam.
    LimiaresAlterados = false;
    // A change of index would run DesenhaVentilometria before MontaGraficosVentilometria has
    // fitted the axes.
    const QSignalBlocker bloqueio(pComboBoxMedia);
    pComboBoxMedia->setCurrentIndex(0);
}

void TpFrmGraficos::showEvent(QShowEvent *event)
{
    // Lets done() run FormClose again if the same window is shown once more.
    fechado_ = false;
    // The effort page is selected before the other tab may be hidden, so the window does not open
    // on a hidden page. Without settings the ventilometry tab is hidden, while the marks in the
    // small charts count as wanted.
    pPageControlGraficos->setCurrentWidget(pTabSheetGraficosEsforco);
    pCheckBoxExibirLimiarGraficosMenores->setChecked(configuracoes_ == nullptr ||
                                                     configuracoes_->ExibirLimiarGraficosMenores);
    pPageControlGraficos->setTabVisible(pPageControlGraficos->indexOf(pTabSheetVentilometria),
                                        configuracoes_ != nullptr && configuracoes_->UtilizarVentilometria);
    ModalDialog::showEvent(event);
}

// ---- Reading the exam -------------------------------------------------------------------

void TpFrmGraficos::LeExame()
{
    // Emptied first, so that a closed or empty dataset leaves nothing of an earlier reading; the
    // drawing code accepts empty vectors and blobs.
    Dados = {};
    TpDataModuleKinvexFirebird *m = pDataModuleKinvexFirebird;
    if (m == nullptr)
        return;
    const auto inteiro = [](const TClientDataSet &d, const char *campo) {
        return d.FieldByName(QLatin1String(campo)).AsInteger();
    };
    const auto real = [](const TClientDataSet &d, const char *campo) {
        return d.FieldByName(QLatin1String(campo)).AsFloat();
    };
    const auto hora = [](const TClientDataSet &d, const char *campo) {
        const platform::db::TField &f = d.FieldByName(QLatin1String(campo));
        return f.IsNull() ? QTime(0, 0) : f.AsDateTime().time();
    };
    const TClientDataSet &g = m->pClientDataSetErgometrias;
    if (g.Active() && !g.IsEmpty()) {
        Dados.AmostrasFC = g.FieldByName(QStringLiteral("AmostrasFC")).AsBytes();
        Dados.AmostrasST = g.FieldByName(QStringLiteral("AmostrasST")).AsBytes();
        const platform::db::TField &la = g.FieldByName(QStringLiteral("NroRegistroLA"));
        const platform::db::TField &la2 = g.FieldByName(QStringLiteral("NroRegistroLAII"));
        // Null becomes -1, because 0 is a valid index and means the first row.
        Dados.NroRegistroLA = la.IsNull() ? -1 : la.AsInteger();
        Dados.NroRegistroLAII = la2.IsNull() ? -1 : la2.AsInteger();
        Dados.FCMaxAval = inteiro(g, "FCMaxAval");
        Dados.VO2Max = real(g, "VO2Max");
        Dados.VVM = real(g, "VVM");
        Dados.DuracaoDaProva = hora(g, "DuracaoDaProva");
    }
    // Cursors of our own, in the datasets' orders (the ventilometry rows by NumeroRegistro).
    if (m->pClientDataSetRegistrosPressao.Active()) {
        TClientDataSet p;
        // Walking through a clone leaves the current row of the shared dataset where it is, and
        // with it the edits and tables bound to that row.
        p.CloneCursor(m->pClientDataSetRegistrosPressao);
        for (p.First(); !p.Eof(); p.Next())
            Dados.Pressoes.push_back({inteiro(p, "Fase"), inteiro(p, "SegundosTotal"), inteiro(p, "Pas"),
                                      inteiro(p, "Pad"), inteiro(p, "Dp")});
    }
    if (m->pClientDataSetVentilometria.Active()) {
        TClientDataSet v;
        // The position of a row in Linhas is the index that RegistroLimiar counts with, so
        // skipping or reordering rows here would move the marks.
        v.CloneCursor(m->pClientDataSetVentilometria);
        for (v.First(); !v.Eof(); v.Next()) {
            TDadosGraficos::Ventilometria l;
            l.Fase = inteiro(v, "Fase");
            l.SegundosTotal = inteiro(v, "SegundosTotal");
            l.Tempo = hora(v, "Tempo");
            l.VE = real(v, "VE");
            l.FreqResp = inteiro(v, "FreqResp");
            l.FC = inteiro(v, "FC");
            l.Potencia = real(v, "Potencia");
            l.VO2 = real(v, "VO2");
            Dados.Linhas.push_back(l);
        }
    }
}

// Reads the exam again, so changes made in the datasets since the last reading appear.
// DesenhaGraficos alone works from the copy in Dados.
void TpFrmGraficos::MontaGraficos()
{
    ++ChamadasMontaGraficos;
    LeExame();
    DesenhaGraficos();
}

void TpFrmGraficos::DesenhaGraficos()
{
    MontaGraficosEsforco();
    MontaGraficosVentilometria();
}

// ---- Effort page --------------------------------------------------------------------------

void TpFrmGraficos::MontaGraficosEsforco()
{
    // 1.
    const int nFC = int(Dados.AmostrasFC.size() / 4);
    // Four bytes a sample; the integer division leaves out an incomplete last one, which keeps
    // Amostra inside the blob.
    const int nST = int(Dados.AmostrasST.size() / 4);
    for (TnaxGraph *g : {pSLGgraphFC, pSLGgraphPA, pSLGgraphDP, pSLGgraphST}) {
        g->XAxis()->SetOriginValue(0);
        // A sample covers a quarter of a minute, so nFC / 12 is a third of the duration in whole
        // minutes, and the added 1 makes up for the truncation. 50 samples last 12.5 minutes: 50 /
        // 12 + 1 = 5, and three divisions cover 15. All four charts use this scale so that their
        // times line up.
        g->XAxis()->SetScalePerDivision(nFC / 12 + 1);
    }
    // 2. From the last record before exercise (the first when that one is exercise already).
    const std::vector<TDadosGraficos::Pressao> &p = Dados.Pressoes;
    std::size_t inicio = 0;
    if (p.size() > 1) {
        std::size_t k = 0;
        while (k < p.size() && p[k].Fase < FaseEsforco)
            ++k;
        // With phases 10, 20, 30 and 30 the loop stops at k = 2 and drawing starts at index 1. If
        // no record has reached exercise, k equals the size and only the last record is used.
        inicio = k > 0 ? k - 1 : 0;
    }
    if (inicio < p.size()) {
        int minimo = 1000000, maximo = 0;
        for (std::size_t i = inicio; i < p.size(); ++i) {
            minimo = std::min(minimo, p[i].Dp);
            maximo = std::max(maximo, p[i].Dp);
        }
        AjustaFaixa(*pSLGgraphDP->YAxis(), minimo, maximo);
    }
    // 3.
    if (nFC > 0) {
        int minimo = 1000, maximo = 0;
        for (int i = 0; i < nFC; ++i) {
            minimo = std::min(minimo, Amostra<std::int32_t>(Dados.AmostrasFC, i));
            maximo = std::max(maximo, Amostra<std::int32_t>(Dados.AmostrasFC, i));
        }
        AjustaFaixa(*pSLGgraphFC->YAxis(), minimo, maximo);
    }
    // 4.
    const bool mm = configuracoes_ != nullptr && configuracoes_->UnidadeAmplitude == 1;
    TAxis *st = pSLGgraphST->YAxis();
    // One millivolt is shown as 10 mm, so both units give the same picture: four divisions from -5
    // to 5 mm or from -0.5 to 0.5 mV. The axis, the title and fatorST have to change together.
    st->SetScalePerDivision(mm ? 2.5 : 0.25);
    st->SetOriginValue(mm ? -5.0 : -0.5);
    st->SetNumberOfDecimals(mm ? 1 : 2);
    pSLGgraphST->SetTitle(mm ? QStringLiteral("STY (mm)") : QStringLiteral("STY (mV)"));
    pSLGgraphFC->SetTitle(LoadStr(48735));
    pSLGgraphPA->SetTitle(LoadStr(48736));
    pSLGgraphDP->SetTitle(LoadStr(48737));
    // The axes are final at this point. The scaled moves and lines below depend on origin and
    // scale, so changing those later would leave the traces out of step with the axis.
    for (TnaxGraph *g : {pSLGgraphFC, pSLGgraphPA, pSLGgraphDP, pSLGgraphST})
        g->Clear();
    pSLGgraphFC->SetPlotColor(Amarelo);
    pSLGgraphST->SetPlotColor(Vermelho);
    // 5. Each trace to the end of its own stream: the ST stream may be the shorter.
    for (int i = 0; i < nFC; ++i) {
        const auto fc = float(Amostra<std::int32_t>(Dados.AmostrasFC, i));
        if (i == 0)
            pSLGgraphFC->MoveScaledTo(0, fc);
        // Sample i ends at i + 1 quarters of a minute. The first is drawn level from 0 to 0.25, so
        // four samples end at exactly 1 minute.
        pSLGgraphFC->LineScaledTo(0.25f * float(i + 1), fc);
    }
    const float fatorST = mm ? 10.0f : 1.0f;
    for (int i = 0; i < nST; ++i) {
        const float v = Amostra<float>(Dados.AmostrasST, i) * fatorST;
        if (i == 0)
            pSLGgraphST->MoveScaledTo(0, v);
        pSLGgraphST->LineScaledTo(0.25f * float(i + 1), v);
    }
    // 6.
    pSLGgraphPA->SetPlotColor(Agua);
    pSLGgraphDP->SetPlotColor(Fucsia);
    for (std::size_t i = inicio; i < p.size(); ++i) {
        // A record at 90 seconds stands at x = 1.5. Pressure is a separate vertical bar from Pas
        // to Pad for each record, while the double product is one line joining the records.
        const float x = float(p[i].SegundosTotal) / 60.0f;
        pSLGgraphPA->MoveScaledTo(x, float(p[i].Pas));
        pSLGgraphPA->LineScaledTo(x, float(p[i].Pad));
        if (i == inicio)
            pSLGgraphDP->MoveScaledTo(x, float(p[i].Dp));
        pSLGgraphDP->LineScaledTo(x, float(p[i].Dp));
    }
    for (TnaxGraph *g : {pSLGgraphFC, pSLGgraphPA, pSLGgraphDP, pSLGgraphST})
        g->Paint();
}

// ---- Ventilometry page --------------------------------------------------------------------

void TpFrmGraficos::AjustaEixo(TAxis &eixo, double valor)
{
    const double origem = eixo.OriginValue();
    const int divisoes = eixo.NumberOfDivisions();
    // Widens the axis just enough to hold valor and never narrows it. With origin 10 and 4
    // divisions of 5 the top is 30; a value of 50 sets 10 per division, and a value of 2 then
    // moves the origin to 2 and, with the top kept at 50, sets 12. The top must be worked out
    // before the origin moves, or it would move down too.
    const double topo = origem + divisoes * eixo.ScalePerDivision();
    if (valor > topo) {
        eixo.SetScalePerDivision((valor - origem) / divisoes);
    } else if (valor <= origem) {
        eixo.SetOriginValue(valor);
        eixo.SetScalePerDivision((topo - valor) / divisoes);
    }
}

void TpFrmGraficos::MontaGraficosVentilometria()
{
    // Axes are reached through the map, so the settings of a graph go to whichever control shows
    // it, also after a swap.
    const auto eixoX = [this](int g) { return GraficosVentilometria[std::size_t(g)].Grafico->XAxis(); };
    const auto eixoY = [this](int g) { return GraficosVentilometria[std::size_t(g)].Grafico->YAxis(); };
    const std::vector<TDadosGraficos::Ventilometria> &linhas = Dados.Linhas;
    // 1.
    if (!linhas.empty()) {
        // The origins start at the first row's values, and AjustaEixo lowers them if a later row
        // is smaller. It never raises an origin, so starting from 0 would leave the unused range
        // below the data on the axis.
        const TDadosGraficos::Ventilometria &p = linhas.front();
        for (int g : {0, 1, 4})
            eixoY(g)->SetOriginValue(p.VE);
        eixoX(1)->SetOriginValue(p.Potencia);
        eixoX(4)->SetOriginValue(p.FC);
        eixoY(2)->SetOriginValue(p.FreqResp);
    }
    for (int g : {0, 2, 3})
        eixoX(g)->SetOriginValue(0);
    eixoY(3)->SetOriginValue(0);
    // 2.
    if (!linhas.empty()) {
        double minimo = 2000;
        for (const TDadosGraficos::Ventilometria &l : linhas) {
            for (int g : {0, 1, 4})
                AjustaEixo(*eixoY(g), l.VE);
            AjustaEixo(*eixoX(1), l.Potencia);
            AjustaEixo(*eixoY(2), l.FreqResp);
            AjustaEixo(*eixoX(4), l.FC);
            minimo = std::min(minimo, VEPorTempo(l.VE, l.SegundosTotal));
        }
        AjustaEixo(*eixoY(3), 2 * minimo);
        eixoY(3)->SetOriginValue(minimo);
    }
    // 3.
    const double minutos = linhas.empty() ? 0.0 : linhas.back().SegundosTotal / 60.0;
    for (int g : {0, 2, 3}) {
        TAxis *x = eixoX(g);
        // Whole minutes per division, at least 1. A last row at 630 seconds is 10.5 minutes; 10.5
        // / 4 = 2.625 is rounded up to 3 and the axis covers 12. The last row counts as the latest
        // one, so this relies on rows in time order.
        x->SetScalePerDivision(std::max(1.0, std::ceil((minutos + x->OriginValue()) / x->NumberOfDivisions())));
    }
    // 4.
    for (TnaxGraph *c : Controles()) {
        c->SetMinorXGridDivisions(4);
        c->SetMinorYGridDivisions(4);
    }
    // 5.
    DesenhaVentilometria();
    // 6.
    for (TGraficoVentilometria &r : GraficosVentilometria) {
        // The rulers start on the left and right edges of the plot area: points 0 and 1 are the
        // ends of the first, 2 and 3 those of the second. They are kept in axis units, so the axes
        // must be final here, and each rebuild puts dragged rulers back on the edges.
        const TAxis &x = *r.Grafico->XAxis();
        const TAxis &y = *r.Grafico->YAxis();
        const double fimX = x.OriginValue() + x.NumberOfDivisions() * x.ScalePerDivision();
        const double topoY = y.OriginValue() + y.NumberOfDivisions() * y.ScalePerDivision();
        r.Reguas = {{{x.OriginValue(), y.OriginValue()}, {x.OriginValue(), topoY}, {fimX, y.OriginValue()},
                     {fimX, topoY}}};
    }
}

double TpFrmGraficos::ValorX(int grafico, double minutos, double carga, int fc) const
{
    // Traces and marks both get their x from here, so they agree on what the axis carries.
    switch (GraficosVentilometria[std::size_t(grafico)].TipoEixoX) {
    case TGraficoVentilometria::Carga: return carga;
    case TGraficoVentilometria::FrequenciaCardiaca: return fc;
    default: return minutos;
    }
}

void TpFrmGraficos::DesenhaVentilometria()
{
    for (int g = 0; g < 5; ++g)
        DesenhaGraficoVentilometria(g);
    // Has to run before MostraLimiares, because it sets FCPico and CargaPico, by which the
    // percentages are divided.
    MostraEsforcoMaximo();
    MostraLimiares();
}

void TpFrmGraficos::DesenhaGraficoVentilometria(int grafico)
{
    TnaxGraph *c = GraficosVentilometria[std::size_t(grafico)].Grafico;
    c->Clear();
    // TrocaGraficos exchanges the pen colours of two controls; taking the trace colour from the
    // pen makes it follow the graph.
    c->SetPlotColor(c->PenColor());
    // Entries 0 to 3 average 1 to 4 rows into a point. The max covers the -1 that a combo box
    // gives when nothing is selected.
    const int grupo = std::max(0, pComboBoxMedia->currentIndex()) + 1;
    double ve = 0, carga = 0, fr = 0, fc = 0, vePorTempo = 0;
    int n = 0;
    bool primeiro = true;
    for (const TDadosGraficos::Ventilometria &l : Dados.Linhas) {
        ve += l.VE;
        carga += l.Potencia;
        fr += l.FreqResp;
        fc += l.FC;
        vePorTempo += VEPorTempo(l.VE, l.SegundosTotal);
        // A point is drawn only for a full group, so rows left over at the end do not appear: 10
        // rows in threes give 3 points, without the tenth row.
        if (++n < grupo)
            continue;
        const double mVE = ve / n, mCarga = carga / n, mVEPorTempo = vePorTempo / n;
        // These two means are cut to whole numbers: rates of 15 and 16 give 15.
        const int mFR = int(fr / n), mFC = int(fc / n);
        double y = mVE;
        if (grafico == 2)
            y = mFR;
        else if (grafico == 3)
            y = mVEPorTempo;
        // Time is not averaged: on a time axis a point stands at the last row of its group,
        // whereas load and heart rate use the group's mean.
        const double x = ValorX(grafico, l.SegundosTotal / 60.0, mCarga, mFC);
        if (primeiro)
            c->MoveScaledTo(float(x), float(y));
        else
            c->LineScaledTo(float(x), float(y));
        primeiro = false;
        ve = carga = fr = fc = vePorTempo = 0;
        n = 0;
    }
    c->Paint();
}

// Load and VE come from the last row before the phase first exceeds FaseEsforco; they are not the
// largest values found. With phases 10, 30, 30 and 40 that is the third row. If the first row is
// already beyond the phase it is used itself, and without rows both are 0.
void TpFrmGraficos::MostraEsforcoMaximo()
{
    double ve = 0, carga = 0;
    const std::vector<TDadosGraficos::Ventilometria> &linhas = Dados.Linhas;
    if (!linhas.empty()) {
        ve = linhas.front().VE;
        carga = linhas.front().Potencia;
    }
    FCPico = float(Dados.FCMaxAval);
    for (std::size_t i = 0; i < linhas.size() && linhas[i].Fase <= FaseEsforco; ++i) {
        ve = linhas[i].VE;
        carga = linhas[i].Potencia;
    }
    CargaPico = float(carga);
    pPanelVEMax->setText(FormatFloat(QStringLiteral("##0.0"), ve));
    pPanelVO2Max->setText(FormatFloat(QStringLiteral("#0.0"), Dados.VO2Max));
    pPanelCargaMax->setText(FormatFloat(QStringLiteral("#0.0"), CargaPico));
    pPanelFCMax->setText(QString::number(Dados.FCMaxAval));
    pPanelTempoMax->setText(MinutosSegundos(Dados.DuracaoDaProva));
    // The part of VVM not used at that ventilation: VE 90 with VVM 120 gives (1 - 0.75) * 100 =
    // 25. The result is negative when VE is above VVM, and a VVM of 0 is shown as 0 to avoid the
    // division.
    pPanelReservaVent->setText(Dados.VVM == 0 ? QStringLiteral("0")
                                              : QString::number(int(std::trunc((1.0 - ve / Dados.VVM) * 100.0))));
}

int TpFrmGraficos::LinhaDoLimiar(int limiar) const
{
    const int ultima = int(Dados.Linhas.size()) - 1;
    if (ultima < 0)
        return -1;
    const int r = RegistroLimiar[std::size_t(limiar)];
    if (r < 0)
        return limiar == 0 ? 0 : ultima;
    return std::min(r, ultima);
}

void TpFrmGraficos::MostraLimiares()
{
    struct Paineis {
        QCheckBox *marca;
        QLabel *tempo, *fc, *carga, *vo2, *ve, *percFC, *percCarga, *percVO2;
    };
    const std::array<Paineis, 2> limiares{{
        {pCheckBoxMarcarLVI, pPanelTempo_LVI, pPanelFC_LVI, pPanelCarga_LVI, pPanelVO2Limiar_LVI, pPanelVE_LVI,
         pPanelPercFCMax_LVI, pPanelPercCargaMax_LVI, pPanelPercVO2Max_LVI},
        {pCheckBoxMarcarLVII, pPanelTempo_LVII, pPanelFC, pPanelCarga, pPanelVO2Limiar, pPanelVE_LVII, pPanelPercFCMax,
         pPanelPercCargaMax, pPanelPercVO2Max},
    }};
    for (int limiar : {1, 0}) {
        const Paineis &p = limiares[std::size_t(limiar)];
        const int linha = LinhaDoLimiar(limiar);
        // The panels of a mark that is off are emptied, so that values of its former row do not
        // remain.
        if (!p.marca->isChecked() || linha < 0) {
            for (QLabel *l : {p.tempo, p.fc, p.carga, p.vo2, p.ve, p.percFC, p.percCarga, p.percVO2})
                l->clear();
            continue;
        }
        const TDadosGraficos::Ventilometria &l = Dados.Linhas[std::size_t(linha)];
        int percFC = 0, percVO2 = 0, percCarga = 0;
        // All three maxima are required: if one is 0, all three percentages stay 0. Adding 0.5
        // before the truncation rounds to the nearest whole number: 124 of 170 bpm is 72.94 and
        // shows as 73.
        if (Dados.FCMaxAval != 0 && Dados.VO2Max != 0 && CargaPico != 0) {
            percFC = FCPico == 0 ? 0 : int(std::trunc(l.FC / double(FCPico) * 100.0 + 0.5));
            percVO2 = int(std::trunc(l.VO2 / Dados.VO2Max * 100.0 + 0.5));
            percCarga = int(std::trunc(l.Potencia / double(CargaPico) * 100.0 + 0.5));
        }
        p.fc->setText(QString::number(l.FC));
        p.carga->setText(FormatFloat(QStringLiteral("##0.0"), l.Potencia));
        p.vo2->setText(FormatFloat(QStringLiteral("##0.0"), l.VO2));
        p.percFC->setText(QString::number(percFC));
        p.percVO2->setText(QString::number(percVO2));
        p.percCarga->setText(QString::number(percCarga));
        p.ve->setText(FormatFloat(QStringLiteral("##0.0"), l.VE));
        p.tempo->setText(MinutosSegundos(l.Tempo));
    }
}

// ---- Mark check boxes ---------------------------------------------------------------------

void TpFrmGraficos::pCheckBoxMarcarLVIClick()
{
    // Set for unchecking too, since FormClose then has to store -1 for this mark.
    LimiaresAlterados = true;
    // A mark checked at -1 stands where it is drawn: row 0.
    if (pCheckBoxMarcarLVI->isChecked() && RegistroLimiar[0] < 0 && !Dados.Linhas.empty())
        RegistroLimiar[0] = 0;
    if (pCheckBoxMarcarLVI->isChecked() && pCheckBoxMarcarLVII->isChecked() && RegistroLimiar[1] < RegistroLimiar[0])
        RegistroLimiar[0] = RegistroLimiar[1];
    Repinta(pCheckBoxExibirLimiarGraficosMenores->isChecked());
    MostraLimiares();
}

void TpFrmGraficos::pCheckBoxMarcarLVIIClick()
{
    LimiaresAlterados = true;
    const int ultima = int(Dados.Linhas.size()) - 1;
    // A mark checked without a stored row takes the last one, the same place where LinhaDoLimiar
    // puts it, so the drawing and the saved value agree.
    if (pCheckBoxMarcarLVII->isChecked() && RegistroLimiar[1] < 0 && ultima >= 0)
        RegistroLimiar[1] = ultima;
    if (pCheckBoxMarcarLVII->isChecked() && pCheckBoxMarcarLVI->isChecked() && RegistroLimiar[1] < RegistroLimiar[0])
        RegistroLimiar[1] = RegistroLimiar[0];
    Repinta(pCheckBoxExibirLimiarGraficosMenores->isChecked());
    MostraLimiares();
}

// Only asks for a repaint: marks and rulers are added in PintaControle, so moving them does not
// require the traces to be built again. The small charts are left out when they show no marks.
void TpFrmGraficos::Repinta(bool todos)
{
    if (todos) {
        for (TnaxGraph *c : Controles())
            c->Invalidate();
    } else {
        pNaxGraphCentro->Invalidate();
    }
}

void TpFrmGraficos::pCheckBoxReguaAuxiliarClick() { Repinta(pCheckBoxExibirLimiarGraficosMenores->isChecked()); }

void TpFrmGraficos::pCheckBoxExibirLimiarGraficosMenoresClick()
{
    const bool exibir = pCheckBoxExibirLimiarGraficosMenores->isChecked();
    if (configuracoes_ != nullptr) {
        // Stored at once, in the settings and in the ini file if there is one, so cancelling the
        // window does not take this choice back.
        configuracoes_->ExibirLimiarGraficosMenores = exibir;
        if (configuracoes_->ArquivoIni)
            configuracoes_->ArquivoIni->WriteBool(QStringLiteral("Graficos"), QStringLiteral("ExibirLimiarGraficosMenores"),
                                                  exibir);
    }
    // All charts are repainted even when the box has just been cleared, or the small ones would go
    // on showing the marks already drawn.
    Repinta(true);
}

// ---- Marks and rulers ---------------------------------------------------------------------

bool TpFrmGraficos::MarcaVisivel(int limiar) const
{
    // A checked box is not enough, since without rows there is nowhere to put the mark. After a
    // true result LinhaDoLimiar can be used as an index.
    return (limiar == 0 ? pCheckBoxMarcarLVI : pCheckBoxMarcarLVII)->isChecked() && LinhaDoLimiar(limiar) >= 0;
}

double TpFrmGraficos::XDaLinha(int grafico, int linha) const
{
    // The index has to be valid, as nothing is checked here. The row's own values are used, not
    // group means, so with averaging on a mark may stand between the points of the trace.
    const TDadosGraficos::Ventilometria &l = Dados.Linhas[std::size_t(linha)];
    return ValorX(grafico, l.SegundosTotal / 60.0, l.Potencia, l.FC);
}

// Runs from the chart's paint callback. Marks appear in the small charts only while their box is
// checked, and rulers only in the centre, where they can be dragged.
void TpFrmGraficos::PintaControle(TnaxGraph *controle)
{
    const bool centro = controle == pNaxGraphCentro;
    if (GraficoDoControle(controle) < 0 || (!centro && !pCheckBoxExibirLimiarGraficosMenores->isChecked()))
        return;
    // Only once the plot area is laid out.
    const TAxis &y = *controle->YAxis();
    if (controle->RealY2Canvas(float(y.OriginValue() + y.NumberOfDivisions() * y.ScalePerDivision())) < 1)
        return;
    for (int limiar : {0, 1})
        if (MarcaVisivel(limiar))
            DesenhaLimiar(controle, limiar);
    if (centro && pCheckBoxReguaAuxiliar->isChecked())
        DesenhaReguas(controle);
}

void TpFrmGraficos::DesenhaLimiar(TnaxGraph *controle, int limiar)
{
    const int grafico = GraficoDoControle(controle);
    const int linha = LinhaDoLimiar(limiar);
    if (grafico < 0 || linha < 0)
        return;
    const int coluna = controle->RealX2Canvas(float(XDaLinha(grafico, linha)));
    // A mark outside the plot area is left out rather than moved to the edge, where it would seem
    // to stand at a value that is not its own.
    if (coluna < controle->Xorigin() || coluna > controle->Xend())
        return;
    cv::TCanvas &c = controle->Canvas();
    const cv::TPen caneta = c.Pen;
    // XOR combines the line with what lies below, so that it shows over the grid and the trace.
    // The canvas is the chart's own, which is why its former pen is put back afterwards.
    c.Pen = {limiar == 0 ? Vermelho : Azul, 1, cv::psDash, cv::pmXor};
    c.MoveTo(coluna, controle->Yorigin());
    c.LineTo(coluna, controle->Yend());
    c.Pen = caneta;
}

void TpFrmGraficos::DesenhaReguas(TnaxGraph *controle)
{
    const int grafico = GraficoDoControle(controle);
    if (grafico < 0)
        return;
    const auto &reguas = GraficosVentilometria[std::size_t(grafico)].Reguas;
    cv::TCanvas &c = controle->Canvas();
    const cv::TPen caneta = c.Pen;
    const auto pixel = [&](int ponto) {
        return QPoint(controle->RealX2Canvas(float(reguas[std::size_t(ponto)].x)),
                      controle->RealY2Canvas(float(reguas[std::size_t(ponto)].y)));
    };
    // Each ruler joins a point with the next one, 0 with 1 and 2 with 3, so these pairs must match
    // the order in which Reguas is filled.
    for (int regua : {0, 2}) {
        const QPoint a = pixel(regua), b = pixel(regua + 1);
        // Black inverted over the picture, so that the ruler shows on any background.
        c.Pen = {cv::clBlack, 1, cv::psSolid, cv::pmNotXor};
        c.MoveTo(a.x(), a.y());
        c.LineTo(b.x(), b.y());
        // A one-pixel line with a pen five wide leaves a thick dot at each end, which marks the
        // points that can be dragged.
        c.Pen = {cv::clBlack, 5, cv::psSolid, cv::pmNotXor};
        for (const QPoint &p : {a, b}) {
            c.MoveTo(p.x(), p.y());
            c.LineTo(p.x() + 1, p.y());
        }
    }
    c.Pen = caneta;
}

// Stores the row without checking it; the caller has to keep the marks in order and refresh the
// panels.
void TpFrmGraficos::MoveLimiar(int limiar, int linha)
{
    RegistroLimiar[std::size_t(limiar)] = linha;
    Repinta(pCheckBoxExibirLimiarGraficosMenores->isChecked());
}

// ---- The centre chart's mouse -------------------------------------------------------------

void TpFrmGraficos::pNaxGraphCentroMouseDown(Qt::KeyboardModifiers teclas, int x, int y)
{
    // A press only chooses what will be dragged, and the move handler does the moving. SHIFT is
    // tested before CTRL, so with both keys down and the rulers shown a ruler point is taken.
    TnaxGraph *c = pNaxGraphCentro;
    if (!c->CursorInPlotArea(x, y))
        return;
    // SHIFT, with the rulers shown, takes the nearest ruler point (the lowest number on a tie).
    if (teclas.testFlag(Qt::ShiftModifier) && pCheckBoxReguaAuxiliar->isChecked()) {
        const auto &reguas = GraficosVentilometria[std::size_t(GraficoCentral)].Reguas;
        double melhor = -1;
        for (int p = 0; p < 4; ++p) {
            // Distances are compared in pixels, because x and y have different units on the axes;
            // the square root is not needed to find the smallest. There is no upper limit, so a
            // press anywhere in the plot area takes a point.
            const double dx = c->RealX2Canvas(float(reguas[std::size_t(p)].x)) - x;
            const double dy = c->RealY2Canvas(float(reguas[std::size_t(p)].y)) - y;
            const double d = dx * dx + dy * dy;
            if (melhor < 0 || d < melhor) {
                melhor = d;
                PontoRegua = p;
            }
        }
        ArrastandoRegua = true;
        return;
    }
    if (!teclas.testFlag(Qt::ControlModifier))
        return;
    const bool lv1 = MarcaVisivel(0), lv2 = MarcaVisivel(1);
    if (!lv1 && !lv2)
        return;
    // Set at the press, before anything moves, so a CTRL click alone makes FormClose write the
    // marks.
    LimiaresAlterados = true;
    if (!lv2) {
        LimiarArrastado = 0;
        return;
    }
    if (!lv1) {
        LimiarArrastado = 1;
        return;
    }
    float vx = 0, vy = 0;
    int px = 0, py = 0;
    c->GetValues(x, y, vx, vy, px, py);
    const int r1 = LinhaDoLimiar(0), r2 = LinhaDoLimiar(1);
    const int ultima = int(Dados.Linhas.size()) - 1;
    const double x1 = XDaLinha(GraficoCentral, r1), x2 = XDaLinha(GraficoCentral, r2);
    if (r1 == ultima && r2 == ultima)
        LimiarArrastado = 0;
    else if (r1 == 0 && r2 == 0)
        LimiarArrastado = 1;
    else if (r1 == r2)
        LimiarArrastado = vx >= x2 ? 1 : 0;
    else
        LimiarArrastado = std::abs(vx - x1) < std::abs(vx - x2) ? 0 : 1;
}

void TpFrmGraficos::pNaxGraphCentroMouseMove(Qt::KeyboardModifiers teclas, int x, int y)
{
    TnaxGraph *c = pNaxGraphCentro;
    if (!c->CursorInPlotArea(x, y))
        return;
    float vx = 0, vy = 0;
    int px = 0, py = 0;
    c->GetValues(x, y, vx, vy, px, py);
    // The point takes the pointer's position in axis units, with no limits between the points.
    // Letting go of SHIFT only pauses the drag; releasing the button ends it.
    if (ArrastandoRegua && teclas.testFlag(Qt::ShiftModifier)) {
        GraficosVentilometria[std::size_t(GraficoCentral)].Reguas[std::size_t(PontoRegua)] = {vx, vy};
        c->Invalidate();
        return;
    }
    if (LimiarArrastado == 2 || !teclas.testFlag(Qt::ControlModifier) || Dados.Linhas.empty())
        return;
    const int n = int(Dados.Linhas.size());
    // Looks for the first row whose x reaches the pointer and falls back to the last row. With
    // rows at 0, 1, 2 and 3 minutes a pointer at 1.2 gives index 2. On a load or heart rate axis x
    // can fall again from row to row, and the first match still counts.
    int linha = n - 1;
    for (int i = 0; i < n; ++i)
        if (XDaLinha(GraficoCentral, i) >= vx) {
            linha = i;
            break;
        }
    // The marks may share a row but not cross. A position beyond the other mark is ignored, not
    // cut to its row, so a quick movement can leave the dragged mark short of it.
    if (MarcaVisivel(0) && MarcaVisivel(1)) {
        if (LimiarArrastado == 0 && linha > LinhaDoLimiar(1))
            return;
        if (LimiarArrastado == 1 && linha < LinhaDoLimiar(0))
            return;
    }
    // Many mouse moves fall on the same row; returning here saves repainting the charts and
    // filling the panels again.
    if (linha == LinhaDoLimiar(LimiarArrastado))
        return;
    MoveLimiar(LimiarArrastado, linha);
    MostraLimiares();
}

void TpFrmGraficos::pNaxGraphCentroMouseUp()
{
    // Choosing a ruler returns from the press handler before a mark is chosen, so LimiarArrastado
    // is still 2 during a ruler drag and the second branch ends it.
    if (LimiarArrastado != 2) {
        LimiarArrastado = 2;
        MostraLimiares();
    } else {
        ArrastandoRegua = false;
    }
}

// ---- Swapping graphs ----------------------------------------------------------------------

void TpFrmGraficos::TrocaGraficos(TnaxGraph *controle)
{
    const int clicado = GraficoDoControle(controle);
    if (clicado < 0 || controle == pNaxGraphCentro)
        return;
    TnaxGraph *centro = pNaxGraphCentro;
    const int anterior = GraficoCentral;
    // From here on both graphs find their new control through the map. Reguas and TipoEixoX stay
    // in the graph's own entry, so rulers that were dragged come back with their graph.
    GraficosVentilometria[std::size_t(clicado)].Grafico = centro;
    GraficosVentilometria[std::size_t(anterior)].Grafico = controle;
    const cv::TColor cor = centro->PenColor();
    const int largura = centro->PenWidth();
    centro->SetPenColor(controle->PenColor());
    centro->SetPenWidth(controle->PenWidth());
    controle->SetPenColor(cor);
    controle->SetPenWidth(largura);
    // Label, origin, scale and decimals are kept in the control's axes and have to be exchanged
    // one by one. The number of divisions is left alone because all five controls have 4 by 4; a
    // control with another number would need that exchanged as well.
    for (auto eixo : {&TnaxGraph::XAxis, &TnaxGraph::YAxis}) {
        TAxis &a = *(centro->*eixo)();
        TAxis &b = *(controle->*eixo)();
        const QString rotulo = a.AxisLabel();
        const double origem = a.OriginValue(), escala = a.ScalePerDivision();
        const int decimais = a.NumberOfDecimals();
        a.SetAxisLabel(b.AxisLabel());
        a.SetOriginValue(b.OriginValue());
        a.SetScalePerDivision(b.ScalePerDivision());
        a.SetNumberOfDecimals(b.NumberOfDecimals());
        b.SetAxisLabel(rotulo);
        b.SetOriginValue(origem);
        b.SetScalePerDivision(escala);
        b.SetNumberOfDecimals(decimais);
    }
    // Must always name the graph in the centre control, since the mouse handlers use it to turn
    // positions into rows. The redraws follow the exchange, because they find the control through
    // the map and scale with its axes.
    GraficoCentral = clicado;
    DesenhaGraficoVentilometria(clicado);
    DesenhaGraficoVentilometria(anterior);
    Repinta(true);
}

// ---- OK, Cancel and the close -------------------------------------------------------------

void TpFrmGraficos::pBotaoOkClick()
{
    // Builds the text that Prepara reads back: graph 2 in the centre and 0, 1, 3 and 4 in the
    // small charts give 20134. Without settings the order is dropped.
    QString ordem;
    for (TnaxGraph *c : Controles())
        ordem += QString::number(GraficoDoControle(c));
    if (configuracoes_ == nullptr)
        return;
    configuracoes_->OrdemGraficos = ordem;
    if (configuracoes_->ArquivoIni)
        configuracoes_->ArquivoIni->WriteString(QStringLiteral("Graficos"), QStringLiteral("OrdemGraficos"), ordem);
}

// FormClose writes nothing while the flag is false, so this has to run before it. RegistroLimiar
// keeps its values.
void TpFrmGraficos::pButtonCancelarClick() { LimiaresAlterados = false; }

void TpFrmGraficos::done(int resultado)
{
    // done() can be reached more than once in a showing, and this lets FormClose run only the
    // first time. The flag is set before the call, so a second done() during FormClose does not
    // write again.
    if (!fechado_) {
        fechado_ = true;
        FormClose();
    }
    ModalDialog::done(resultado);
}

void TpFrmGraficos::FormClose()
{
    TpDataModuleKinvexFirebird *m = pDataModuleKinvexFirebird;
    if (!LimiaresAlterados || m == nullptr)
        return;
    TClientDataSet &g = m->pClientDataSetErgometrias;
    if (!g.Active() || g.IsEmpty())
        return;
    // Database errors are reported and not passed on, so the window still closes. A failed Edit
    // ends the method, because the fields cannot be set outside an edit.
    try {
        // A row that is already being edited or inserted is used as it is; the Post below then
        // also saves its other pending changes.
        if (g.State() != platform::db::TDataSetState::dsEdit && g.State() != platform::db::TDataSetState::dsInsert)
            g.Edit();
    } catch (const std::exception &erro) {
        m->MostraErroBaseDeDados(erro, g, QStringLiteral("frmGraficos"), 705);
        return;
    }
    try {
        // An unchecked mark is stored as -1 even if RegistroLimiar still holds a row, and Prepara
        // reads -1 as an unchecked box next time.
        g.FieldByName(QStringLiteral("NroRegistroLAII"))
            .SetAsInteger(pCheckBoxMarcarLVII->isChecked() ? RegistroLimiar[1] : -1);
        g.FieldByName(QStringLiteral("NroRegistroLA")).SetAsInteger(pCheckBoxMarcarLVI->isChecked() ? RegistroLimiar[0] : -1);
        g.Post();
    } catch (const std::exception &erro) {
        m->MostraErroBaseDeDados(erro, g, QStringLiteral("frmGraficos"), 726);
    }
}

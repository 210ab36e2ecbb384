/*
 * Shows a recorded ECG rhythm on two pages, one lead wrapped over many lines or the exam's leads
 * stacked over the same stretch of time, and lets the user flag, annotate, print, zoom, erase or
 * cut records from it. FormShow opens the block store and builds a grid of segments. The first
 * segment's block and start sample fix the view; the layout methods derive the other segments from
 * it, the Desenha methods read and draw their blocks, and AtualizaStatus refreshes buttons and
 * texts. The selected segments reach the record commands through Trecho. FormHide empties the
 * grid, and a null first segment tells the drawing code the form is closed.
 */
#include "review/TpFrmRitmo.h"

#include "components/TCanalPanel.h"
#include "platform/canvas/TCanvasPanel.h"
#include "platform/db/DbError.h"
#include "platform/text/RegionalSettings.h"
#include "platform/text/StringTable.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TRegistrosRitmo.h"
#include "records/TRitmoOffLine.h"
#include "records/TRitmoOnLine.h"
#include "reports/TpFrmCentralDeImpressao.h"
#include "review/DialogosCompartilhados.h"
#include "review/TCalculoVO2.h"
#include "review/TpFrmImpressaoRitmo.h"
#include "review/TpFrmZoomRitmo.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using platform::canvas::TCanvasPanel;
using platform::canvas::TPoint;
using platform::canvas::TRect;
using platform::db::TClientDataSet;
using platform::db::TDataSetState;
using platform::text::StrId;
namespace ui = platform::ui;
namespace cv = platform::canvas;

namespace {

constexpr StrId TextoFimAntesDoInicio{90180}; // "Ponto final da seleção deve ser maior\nque o ponto inicial!"
constexpr StrId TextoApagarRitmo{90181};      // "Você está prestes a APAGAR definitivamente\n..."
constexpr StrId TextoSemImpressora{48074};    // "Nenhuma impressora instalada."
constexpr StrId Atencao{49941};               // "Atenção!"
const QString Unidade = QStringLiteral("frmRitmo");

// Rounds toward zero, so a partial pixel or sample is dropped: 156.25 gives 156. Layout, drawing
// and mouse handling all convert through it, which keeps their results on the same pixel or
// sample; rounding differently in one place would shift it against the others.
int Trunca(double v) { return static_cast<int>(v); }

QToolButton *Botao(QWidget *pai, QBoxLayout *l, const char *nome, const char *texto)
{
    auto *b = new QToolButton(pai);
    b->setObjectName(QLatin1String(nome));
    b->setText(QString::fromUtf8(texto));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    l->addWidget(b);
    return b;
}

// A status bar: a row of sunken text panels.
template <std::size_t n>
QWidget *BarraDeStatus(QWidget *pai, const char *nome, std::array<QLabel *, n> &paineis)
{
    auto *barra = new QWidget(pai);
    barra->setObjectName(QLatin1String(nome));
    auto *l = new QHBoxLayout(barra);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    for (std::size_t i = 0; i < n; ++i) {
        paineis[i] = new QLabel(barra);
        paineis[i]->setObjectName(QStringLiteral("%1Panel%2").arg(QLatin1String(nome)).arg(i));
        paineis[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // The last panel takes a double share of the free width, the others a single one. With
        // five panels the row is split 1:1:1:1:2.
        l->addWidget(paineis[i], i + 1 < n ? 1 : 2);
    }
    return barra;
}

QLabel *Cronometro(QWidget *pai, const char *nome)
{
    auto *c = new QLabel(QStringLiteral("00:00"), pai);
    c->setObjectName(QLatin1String(nome));
    c->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    c->setAlignment(Qt::AlignCenter);
    QFont f = c->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    c->setFont(f);
    return c;
}

// A flag picture: a pole on its left (start) or right (end) edge and a cloth in `cor`.
QLabel *Bandeira(QWidget *pai, const char *nome, QColor cor, bool mastroADireita)
{
    QPixmap p(14, 20);
    p.fill(Qt::transparent);
    {
        QPainter g(&p);
        const int mastro = mastroADireita ? 13 : 0;
        g.setPen(Qt::white);
        g.drawLine(mastro, 0, mastro, 19);
        g.fillRect(mastroADireita ? QRect(1, 0, 12, 9) : QRect(1, 0, 12, 9), cor);
    }
    auto *b = new QLabel(pai);
    b->setObjectName(QLatin1String(nome));
    b->setPixmap(p);
    b->resize(p.size());
    b->hide();
    return b;
}

TCanvasPanel *Tracado(QWidget *painel, const char *nome)
{
    // The canvas is the sole item of a layout without margins, so it fills `painel` and its width
    // and height are those of the drawing area that W and H report.
    auto *t = new TCanvasPanel(painel);
    t->setObjectName(QLatin1String(nome));
    t->SetColor(cv::clNavy);
    (new QVBoxLayout(painel))->addWidget(t);
    painel->layout()->setContentsMargins(0, 0, 0, 0);
    return t;
}

// A flag field of the exam row; a null one counts as unset.
int Bandeira(const TClientDataSet &g, const char *campo)
{
    // Null becomes -1 because LeBandeiras takes zero and above as a set flag; 0 is a real
    // position, the first sample of the rhythm.
    const auto &f = g.FieldByName(QLatin1String(campo));
    return f.IsNull() ? -1 : f.AsInteger();
}

// Pads 0 to 9 to two characters, so 7 becomes "07". Negative values are left unpadded, as "0-1"
// would be unreadable.
QString DoisDigitos(int v) { return v < 10 && v >= 0 ? QStringLiteral("0%1").arg(v) : QString::number(v); }

// The names end in a space because AtualizaStatus appends the time directly, as in "Treino 03:07".
// A phase code without a case of its own is shown as effort.
QString NomeDaFase(int fase)
{
    switch (fase) {
    case 5:
        return QStringLiteral("Repouso ");
    case 10:
        return QString::fromUtf8("Pré-Esforço ");
    case 20:
        return QStringLiteral("Treino ");
    case 40:
        return QString::fromUtf8("Recuperação ");
    default:
        return QString::fromUtf8("Esforço ");
    }
}

} // namespace

// Passes the one-lead trace's mouse and the keys the form previews to the form's handlers.
class TpFrmRitmo::Eventos : public QObject {
public:
    explicit Eventos(TpFrmRitmo &f) : QObject(&f), form(f) {}

    bool eventFilter(QObject *alvo, QEvent *evento) override
    {
        // The position is in the canvas's own coordinates, the same ones the segments are laid out
        // in, so the handler can turn it into a line and a sample without any mapping.
        if (alvo == form.pPaintBoxRitmo1D && evento->type() == QEvent::MouseButtonRelease) {
            const auto *m = static_cast<QMouseEvent *>(evento);
            const QPoint p = m->position().toPoint();
            form.pPaintBoxRitmo1DMouseUp(m->button(), p.x(), p.y());
            return true;
        }
        if (alvo == form.pPaintBoxRitmo1D && evento->type() == QEvent::MouseButtonDblClick) {
            form.pToolbarButtonZoomClick();
            return true;
        }
        // The form sees the keys before its controls; a key it takes goes no further, so each
        // press runs its command once.
        if (evento->type() == QEvent::KeyPress && alvo->isWidgetType() &&
            static_cast<QWidget *>(alvo)->window() == &form) {
            // The filter sits on the application, so it also sees objects that are no widgets and
            // widgets of other windows; the tests above keep the cast valid and leave other
            // windows their keys. A key that FormKeyDown declines can come here again as Qt passes
            // it up to the parent widgets, so declining must have no side effect.
            const auto *k = static_cast<QKeyEvent *>(evento);
            return form.FormKeyDown(k->key(), k->modifiers());
        }
        return false;
    }

private:
    TpFrmRitmo &form;
};

// Builds both pages, then wires them. The event filter object is created first but installed near
// the end, once the canvas it compares against exists. Widgets get their parent on creation, so Qt
// frees them with the form; the segments and stores are not made here but in FormShow.
TpFrmRitmo::TpFrmRitmo(QWidget *owner) : FormularioDaRevisao(owner), eventos_(new Eventos(*this))
{
    setObjectName(QStringLiteral("pFrmRitmo"));
    setWindowTitle(QStringLiteral("Ritmo"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    // The window covers the screen's work area.
    if (const QScreen *tela = QGuiApplication::primaryScreen())
        setGeometry(tela->availableGeometry());

    pMenuRitmo = new QMenuBar(this);
    pMenuRitmo->setObjectName(QStringLiteral("pMenuRitmo"));
    QMenu *menu = pMenuRitmo->addMenu(QStringLiteral("&Ritmo"));
    // Texts are passed as UTF-8 bytes and converted with fromUtf8, which the accented letters
    // need; object names are plain ASCII and go through QLatin1String.
    const auto item = [&](const char *nome, const char *texto) {
        QAction *a = menu->addAction(QString::fromUtf8(texto));
        a->setObjectName(QLatin1String(nome));
        return a;
    };
    pMenuItemNota = item("pMenuItemNota", "&Nota sobre o traçado");
    pMenuItemRegistrar = item("pMenuItemRegistrar", "&Tirar registro do trecho marcado");
    pMenuItemImprimir = item("pMenuItemImprimir", "&Imprimir");
    pMenuItemZoom = item("pMenuItemZoom", "&Zoom");
    menu->addSeparator();
    pMenuItemApagarRitmo = item("pMenuItemApagarRitmo", "&Apagar o ritmo gravado");

    // A page's index is the order in which it is added: the one-lead page is 0 and the all-leads
    // page 1. PaginaTodas compares that index with PaginaTodasDerivacoes, so the two addWidget
    // calls must keep their order.
    pNotebookRitmo = new QStackedWidget(this);
    pNotebookRitmo->setObjectName(QStringLiteral("pNotebookRitmo"));

    // One lead.
    auto *pagina1 = new QWidget(pNotebookRitmo);
    pagina1->setObjectName(QStringLiteral("Ritmo1D"));
    auto *v1 = new QVBoxLayout(pagina1);
    auto *barra1 = new QHBoxLayout;
    pToolbarButtonAnterior1D = Botao(pagina1, barra1, "pToolbarButtonAnterior1D", "Anterior");
    pToolbarButtonProximo1D = Botao(pagina1, barra1, "pToolbarButtonProximo1D", "Próximo");
    pToolbarButtonPagAnterior1D = Botao(pagina1, barra1, "pToolbarButtonPagAnterior1D", "Acima");
    pToolbarButtonProxPagina1D = Botao(pagina1, barra1, "pToolbarButtonProxPagina1D", "Abaixo");
    pToolbarButtonEsquerda1D = Botao(pagina1, barra1, "pToolbarButtonEsquerda1D", "Desloca");
    pToolbarButtonDireita1D = Botao(pagina1, barra1, "pToolbarButtonDireita1D", "Desloca");
    pToolbarButtonNota1D = Botao(pagina1, barra1, "pToolbarButtonNota1D", "Nota");
    pToolbarButtonRegistro1D = Botao(pagina1, barra1, "pToolbarButtonRegistro1D", "Registro");
    pToolbarButtonSelecao = Botao(pagina1, barra1, "pToolbarButtonSelecao", "Seleção");
    // This button is a switch, not a command: it has no click handler here, and
    // pPaintBoxRitmo1DMouseUp tests its checked state before a click on the trace sets a flag.
    pToolbarButtonSelecao->setCheckable(true);
    pToolbarButtonImprime1D = Botao(pagina1, barra1, "pToolbarButtonImprime1D", "Imprimir");
    pToolbarButtonZoom = Botao(pagina1, barra1, "pToolbarButtonZoom", "Zoom");
    pToolbarButton13Derivacoes = Botao(pagina1, barra1, "pToolbarButton13Derivacoes", "13 Deriv.");
    pToolbarButtonTelaRegistro = Botao(pagina1, barra1, "pToolbarButtonTelaRegistro", "Registros");
    pToolbarButtonSair1D = Botao(pagina1, barra1, "pToolbarButtonSair1D", "Sair");
    barra1->addStretch();
    pPanelCrono1D = Cronometro(pagina1, "pPanelCrono1D");
    barra1->addWidget(pPanelCrono1D);
    v1->addLayout(barra1);
    pPanelTracado1D = new QWidget(pagina1);
    pPanelTracado1D->setObjectName(QStringLiteral("pPanelTracado1D"));
    pPaintBoxRitmo1D = Tracado(pPanelTracado1D, "pPaintBoxRitmo1D");
    v1->addWidget(pPanelTracado1D, 1);
    // The flags are children of the canvas itself, so PosicionaBandeiras can move them in canvas
    // pixels and they float above the drawn trace without altering it.
    pImageBandeiraInicio = Bandeira(pPaintBoxRitmo1D, "pImageBandeiraInicio", QColor(0, 200, 0), false);
    pImageBandeiraFim = Bandeira(pPaintBoxRitmo1D, "pImageBandeiraFim", QColor(230, 0, 0), true);
    pStatusBarRitmo1D = BarraDeStatus(pagina1, "pStatusBarRitmo1D", PaineisStatus1D);
    v1->addWidget(pStatusBarRitmo1D);
    pNotebookRitmo->addWidget(pagina1);

    // All leads.
    auto *pagina13 = new QWidget(pNotebookRitmo);
    pagina13->setObjectName(QStringLiteral("Ritmo13D"));
    auto *v13 = new QVBoxLayout(pagina13);
    auto *barra13 = new QHBoxLayout;
    pToolbarButtonAnterior = Botao(pagina13, barra13, "pToolbarButtonAnterior", "Anterior");
    pToolbarButtonProximo = Botao(pagina13, barra13, "pToolbarButtonProximo", "Próximo");
    pToolbarButtonPagAnterior = Botao(pagina13, barra13, "pToolbarButtonPagAnterior", "Acima");
    pToolbarButtonProxPagina = Botao(pagina13, barra13, "pToolbarButtonProxPagina", "Abaixo");
    pToolbarButtonEsquerda = Botao(pagina13, barra13, "pToolbarButtonEsquerda", "Desloca");
    pToolbarButtonDireita = Botao(pagina13, barra13, "pToolbarButtonDireita", "Desloca");
    pToolbarButtonNota = Botao(pagina13, barra13, "pToolbarButtonNota", "Nota");
    pToolbarButtonRegistroCurto = Botao(pagina13, barra13, "pToolbarButtonRegistroCurto", "Curto");
    pToolbarButtonRegistroLongo = Botao(pagina13, barra13, "pToolbarButtonRegistroLongo", "Longo");
    pToolbarButton1Derivacao = Botao(pagina13, barra13, "pToolbarButton1Derivacao", "1 Deriv.");
    pToolbarButtonSair = Botao(pagina13, barra13, "pToolbarButtonSair", "Sair");
    barra13->addStretch();
    pPanelCrono13D = Cronometro(pagina13, "pPanelCrono13D");
    barra13->addWidget(pPanelCrono13D);
    v13->addLayout(barra13);
    pPanelTracado = new QWidget(pagina13);
    pPanelTracado->setObjectName(QStringLiteral("pPanelTracado"));
    pPaintBoxRitmo = Tracado(pPanelTracado, "pPaintBoxRitmo");
    v13->addWidget(pPanelTracado, 1);
    for (int k = 0; k < Linhas; ++k) {
        // The lead labels are also children of the canvas. Their x stays at 2 from here on;
        // PosicionaRotulos changes just the height at which they stand.
        auto *r = new QLabel(pPaintBoxRitmo);
        r->setObjectName(QStringLiteral("pLabelCanal%113").arg(k + 1));
        r->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        r->move(2, 0);
        RotulosCanais[std::size_t(k)] = r;
    }
    pStatusBarRitmo = BarraDeStatus(pagina13, "pStatusBarRitmo", PaineisStatus13D);
    v13->addWidget(pStatusBarRitmo);
    pNotebookRitmo->addWidget(pagina13);

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(pMenuRitmo);
    layout->addWidget(pNotebookRitmo);

    pPaintBoxRitmo1D->OnPaint = [this] { pPaintBoxRitmo1DPaint(); };
    pPaintBoxRitmo->OnPaint = [this] { pPaintBoxRitmoPaint(); };
    pPaintBoxRitmo1D->installEventFilter(eventos_);
    qApp->installEventFilter(eventos_);
    // Connected after both pages were added: a stacked widget reports a page change when it
    // receives its first page, which would otherwise call the handler while the form is still
    // being built.
    connect(pNotebookRitmo, &QStackedWidget::currentChanged, this, [this] { pNotebookRitmoPageChanged(); });

    // Buttons and menu actions send a bool with their signals, while the commands take no
    // argument. The lambda drops the bool, and using the form as context ends the connection when
    // the form is destroyed.
    const auto liga = [this](auto *origem, auto sinal, void (TpFrmRitmo::*acao)()) {
        connect(origem, sinal, this, [this, acao] { (this->*acao)(); });
    };
    // The navigation, note and exit buttons exist once on each page and share one command per
    // pair. The command finds out which page is shown through PaginaTodas, so no page needs to be
    // passed.
    for (QToolButton *b : {pToolbarButtonAnterior1D, pToolbarButtonAnterior})
        liga(b, &QToolButton::clicked, &TpFrmRitmo::Anterior);
    for (QToolButton *b : {pToolbarButtonProximo1D, pToolbarButtonProximo})
        liga(b, &QToolButton::clicked, &TpFrmRitmo::Proximo);
    for (QToolButton *b : {pToolbarButtonPagAnterior1D, pToolbarButtonPagAnterior})
        liga(b, &QToolButton::clicked, &TpFrmRitmo::PaginaAnterior);
    for (QToolButton *b : {pToolbarButtonProxPagina1D, pToolbarButtonProxPagina})
        liga(b, &QToolButton::clicked, &TpFrmRitmo::ProximaPagina);
    for (QToolButton *b : {pToolbarButtonEsquerda1D, pToolbarButtonEsquerda})
        liga(b, &QToolButton::clicked, &TpFrmRitmo::DeslocaEsquerda);
    for (QToolButton *b : {pToolbarButtonDireita1D, pToolbarButtonDireita})
        liga(b, &QToolButton::clicked, &TpFrmRitmo::DeslocaDireita);
    for (QToolButton *b : {pToolbarButtonNota1D, pToolbarButtonNota})
        liga(b, &QToolButton::clicked, &TpFrmRitmo::pToolbarButtonNotaClick);
    for (QToolButton *b : {pToolbarButtonSair1D, pToolbarButtonSair})
        liga(b, &QToolButton::clicked, &TpFrmRitmo::pToolbarButtonSairClick);
    liga(pToolbarButton13Derivacoes, &QToolButton::clicked, &TpFrmRitmo::pToolbarButton13DerivacoesClick);
    liga(pToolbarButton1Derivacao, &QToolButton::clicked, &TpFrmRitmo::pToolbarButton1DerivacaoClick);
    liga(pToolbarButtonImprime1D, &QToolButton::clicked, &TpFrmRitmo::pToolbarButtonImprime1DClick);
    liga(pToolbarButtonTelaRegistro, &QToolButton::clicked, &TpFrmRitmo::pToolbarButtonTelaRegistroClick);
    liga(pToolbarButtonZoom, &QToolButton::clicked, &TpFrmRitmo::pToolbarButtonZoomClick);
    liga(pToolbarButtonRegistro1D, &QToolButton::clicked, &TpFrmRitmo::pToolbarButtonRegistro1DClick);
    liga(pToolbarButtonRegistroCurto, &QToolButton::clicked, &TpFrmRitmo::pToolbarButtonRegistroCurtoClick);
    liga(pToolbarButtonRegistroLongo, &QToolButton::clicked, &TpFrmRitmo::pToolbarButtonRegistroLongoClick);
    liga(pMenuItemNota, &QAction::triggered, &TpFrmRitmo::pToolbarButtonNotaClick);
    liga(pMenuItemImprimir, &QAction::triggered, &TpFrmRitmo::pToolbarButtonImprime1DClick);
    liga(pMenuItemZoom, &QAction::triggered, &TpFrmRitmo::pToolbarButtonZoomClick);
    liga(pMenuItemRegistrar, &QAction::triggered, &TpFrmRitmo::pToolbarButtonRegistro1DClick);
    liga(pMenuItemApagarRitmo, &QAction::triggered, &TpFrmRitmo::pMenuItemApagarRitmoClick);
}

// Although eventos_ is a child of the form and Qt would delete it anyway, that would happen in the
// base destructor, when the members it reads are already gone. Deleting it here also takes it off
// the application and off the parent's list, so it is not freed twice.
TpFrmRitmo::~TpFrmRitmo()
{
    // The filters go first: the dialog's own destruction still sends events (its hiding).
    delete eventos_;
    // Drawing stops before the segments go.
    pPaintBoxRitmo1D->OnPaint = nullptr;
    pPaintBoxRitmo->OnPaint = nullptr;
    FormHide();
}

// ---- Quantities of the page shown ----

bool TpFrmRitmo::PaginaTodas() const { return pNotebookRitmo->currentIndex() == PaginaTodasDerivacoes; }

// W and H follow this choice, so layout and drawing always measure the page being shown. Code that
// draws on one canvas must therefore run while its page is the current one.
TCanvasPanel *TpFrmRitmo::PainelAtual() const { return PaginaTodas() ? pPaintBoxRitmo : pPaintBoxRitmo1D; }

int TpFrmRitmo::W() const { return PainelAtual()->width(); }

int TpFrmRitmo::H() const { return PainelAtual()->height(); }

int TpFrmRitmo::B() const { return pRitmoOffLine != nullptr ? pRitmoOffLine->NumeroBlocos() : 0; }

// The lower limit of 1 matters because the row layout divides by twice this number, and an exam
// field of 0 would otherwise divide by zero. The upper limit keeps row numbers inside the grid.
int TpFrmRitmo::LinhasDeDerivacao() const { return std::clamp(numeroDerivacoes_, 1, Linhas); }

// Gives the position just after the segment's last sample, counted from the start of the whole
// rhythm. With 500 samples per block, a segment in block 3 starting at sample 100 with 200 samples
// ends at 500 * 3 + 100 + 200 = 1800. The flags are stored in this same count.
int TpFrmRitmo::FimDoSegmento(int i) const
{
    const TCanalRitmo &s = *Segmentos[std::size_t(i)];
    return n_ * s.Bloco + s.Inicio + s.NumeroAmostras;
}

// ---- Opening and closing ----

void TpFrmRitmo::FormShow()
{
    // Without the data module nothing is opened, and since the segments stay as they were the
    // other methods rely on their own null tests.
    TpDataModuleKinvexFirebird *m = pDataModuleKinvexFirebird;
    if (m == nullptr)
        return;
    // 1.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Resets the request left by an earlier showing; pToolbarButtonTelaRegistroClick replaces it
    // with 100 when the user asks for the records window.
    ProximaJanela = 99;
    const TClientDataSet &g = m->pClientDataSetErgometrias;
    // With no exam open, 13 leads are assumed, so the layout still has a row count to work with.
    numeroDerivacoes_ = g.Active() && !g.IsEmpty() ? g.FieldByName(QStringLiteral("NumeroDerivacoes")).AsInteger() : 13;
    NotaDoTrecho.clear();
    const auto &valores = TValoresProporcionaisAAmostragem::Instancia();
    n_ = valores.GetAmostrasPorBloco();

    // 2.
    FormHide();
    // The old segments and stores are released just above, so showing the form twice does not leak
    // them. Blocks come from the online store's handle when it holds at least one; otherwise from
    // the database, where the number of records is the number of blocks and a closed dataset
    // counts as zero.
    modoArquivo_ = pRitmoOnLine != nullptr && pRitmoOnLine->NumeroBlocos() >= 1;
    if (modoArquivo_)
        pRitmoOffLine = new TRitmoOffLine(*m, pRitmoOnLine->GetHandle(), pRitmoOnLine->NumeroBlocos());
    else
        pRitmoOffLine = new TRitmoOffLine(
            *m, m->pClientDataSetRitmo.Active() ? m->pClientDataSetRitmo.RecordCount() : 0);
    pRegistrosRitmo = new TRegistrosRitmo(*m);

    // 3.
    TCanvasPanel *painel = PainelAtual();
    // Measured once for building the grid; the rectangles given here are provisional, because the
    // Desenha call at the end lays out every segment again.
    const int w = W(), h = H();
    const TRect cliente{0, 0, w, h};
    const int linhas = LinhasDeDerivacao();
    for (int r = 0; r < Linhas; ++r) {
        // Puts the baseline in the middle of its row. At a height of 520 the 13 rows are 40 pixels
        // tall with baselines at 20, 60, 100 and so on. On the all-leads page the rows beyond the
        // exam's leads are parked on the first baseline, as they are not shown.
        const int base = PaginaTodas() ? (r < linhas ? (2 * r + 1) * h / (2 * linhas) : h / (2 * linhas))
                                       : (2 * r + 1) * h / 26;
        for (int c = 0; c < Colunas; ++c) {
            auto s = std::make_unique<TCanalRitmo>(painel, cliente, base);
            s->AlteraGanho(12.5f);
            s->AlteraVelocidade(12);
            s->AlteraCor(cv::clWhite);
            // The grid is stored row by row, so segment `r * Colunas` is the first of line r.
            // LinhaDaPosicao, the mouse handler and Desenha13D depend on this order.
            Segmentos[std::size_t(r * Colunas + c)] = std::move(s);
        }
    }
    LeBandeiras();
    // The centre of the canvas stands for "no junction": both ends fall on the same point until
    // DesenhaJuncoes stores a real pair.
    for (auto &j : Juncoes)
        j = {TPoint{w / 2, h / 2}, TPoint{w / 2, h / 2}};

    // 4.
    s_ = Segmentos[0]->AmostrasPorPixel;
    // Read after the segments got their speed. With 500 samples per block and 4 samples per pixel
    // a block is 125 pixels wide. The minimum of 1 protects DistribuiLinha, which divides by this
    // width.
    PixelsPorBloco = std::max(1, Trunca(n_ / s_));
    // The selection and the view both restart at the first segment. The three indexes may be
    // equal; Trecho then returns a single piece.
    PrimeiroSelecionado = MeioSelecionado = UltimoSelecionado = 0;
    BlocoAtual = 0;

    // 5.
    const bool temRitmo = B() >= 1;
    // Runs before the first block is marked and before drawing. The navigation buttons are left
    // out of it, since AtualizaStatus sets them from the position in the rhythm.
    HabilitaAcoes(temRitmo);
    if (temRitmo)
        MarcaPrimeiroBloco();

    // 6.
    const auto nome = [&g](const QString &campo) {
        // A closed or empty exam yields blank lead names instead of reading a field from a record
        // that is not there.
        return g.Active() && !g.IsEmpty() ? g.FieldByName(campo).AsString() : QString();
    };
    const auto nome13 = [&](int k) { return nome(QStringLiteral("NomeCanal%1_13Der").arg(k)); };
    // Here k is the index into the name table, one less than the lead number in the field name.
    // Indexes 0, 1 and 6 are missing on purpose: they depend on the number of leads and are filled
    // in below.
    for (int k : {2, 3, 4, 5, 7, 8, 9, 10, 11, 12})
        NomesDerivacoes[std::size_t(k)] = nome13(k + 1);
    for (int k = 4; k <= 13; ++k)
        RotulosCanais[std::size_t(k - 1)]->setText(nome13(k));
    // A three-lead exam keeps its third lead in channel 6, so its name goes to index 6, the same
    // channel Desenha13D draws in the third row. The row labels, in contrast, are numbered by row
    // and use the first three.
    if (numeroDerivacoes_ == 3) {
        NomesDerivacoes[0] = nome(QStringLiteral("NomeCanal1_3Der"));
        NomesDerivacoes[1] = nome(QStringLiteral("NomeCanal2_3Der"));
        NomesDerivacoes[6] = nome(QStringLiteral("NomeCanal3_3Der"));
        pToolbarButton13Derivacoes->setText(QStringLiteral("3 Deriv."));
        pToolbarButtonRegistroLongo->hide();
        for (int k = 1; k <= 3; ++k)
            RotulosCanais[std::size_t(k - 1)]->setText(nome(QStringLiteral("NomeCanal%1_3Der").arg(k)));
        for (int k = 4; k <= 13; ++k)
            RotulosCanais[std::size_t(k - 1)]->hide();
    } else if (numeroDerivacoes_ == 12 || numeroDerivacoes_ == 13) {
        NomesDerivacoes[0] = nome13(1);
        NomesDerivacoes[1] = nome13(2);
        NomesDerivacoes[6] = nome13(7);
        pToolbarButton13Derivacoes->setText(QStringLiteral("%1 Deriv.").arg(numeroDerivacoes_));
        pToolbarButtonRegistroLongo->show();
        for (int k = 1; k <= 3; ++k)
            RotulosCanais[std::size_t(k - 1)]->setText(nome13(k));
        for (int k = 4; k <= 12; ++k)
            RotulosCanais[std::size_t(k - 1)]->show();
        RotulosCanais[12]->setVisible(numeroDerivacoes_ == 13);
    }
    // The sizes must fit the new texts before the drawing below, because PosicionaRotulos centres
    // each label by its height.
    for (QLabel *r : RotulosCanais)
        r->adjustSize();

    // 7.
    if (PaginaTodas()) {
        setWindowTitle(QString::fromUtf8("Ritmo - %1 Derivações").arg(numeroDerivacoes_));
        Desenha13D();
    } else {
        setWindowTitle(QString::fromUtf8("Ritmo - 1 Derivação"));
        Desenha1D();
    }
    // Override cursors stack, so this call pairs with the one at the top. A new early return
    // between the two would have to restore the cursor as well, or the wait cursor would stay on
    // the whole application.
    QApplication::restoreOverrideCursor();
    Exibido = true;
}

// Also called by FormShow before it opens anything and by the destructor. The pointers are nulled
// after deletion, so a second call finds nothing to free, and the emptied grid makes late paint
// events return at once.
void TpFrmRitmo::FormHide()
{
    for (auto &s : Segmentos)
        s.reset();
    if (pRitmoOffLine != nullptr) {
        delete pRitmoOffLine;
        pRitmoOffLine = nullptr;
    }
    if (pRegistrosRitmo != nullptr) {
        delete pRegistrosRitmo;
        pRegistrosRitmo = nullptr;
    }
    Exibido = false;
}

// Switches what depends on having a rhythm at all. Printing needs a printer too, and the records
// button needs at least one stored record; without a rhythm the status bars are hidden because
// they would have nothing to describe.
void TpFrmRitmo::HabilitaAcoes(bool habilita)
{
    for (QToolButton *b : {pToolbarButtonNota1D, pToolbarButtonNota, pToolbarButtonRegistro1D, pToolbarButtonSelecao,
                           pToolbarButtonZoom, pToolbarButton13Derivacoes, pToolbarButtonRegistroCurto,
                           pToolbarButtonRegistroLongo, pToolbarButton1Derivacao})
        b->setEnabled(habilita);
    for (QAction *a : {pMenuItemNota, pMenuItemRegistrar, pMenuItemZoom, pMenuItemApagarRitmo})
        a->setEnabled(habilita);
    const bool impressora = habilita && TpFrmCentralDeImpressao::ExisteImpressora();
    pToolbarButtonImprime1D->setEnabled(impressora);
    pMenuItemImprimir->setEnabled(impressora);
    const TpDataModuleKinvexFirebird *m = pDataModuleKinvexFirebird;
    const bool registros = habilita && m != nullptr && m->pClientDataSetRegistros.Active() &&
                           m->pClientDataSetRegistros.RecordCount() > 0;
    pToolbarButtonTelaRegistro->setEnabled(registros);
    pStatusBarRitmo1D->setVisible(habilita);
    pStatusBarRitmo->setVisible(habilita);
}

// The first segment selected from its start over one block (every lead row alike).
void TpFrmRitmo::MarcaPrimeiroBloco()
{
    for (int r = 0; r < Linhas; ++r) {
        TCanalRitmo &s = Segmento(r, 0);
        // On the one-lead page just the first line is highlighted, since the other lines show
        // later moments. On the all-leads page the lines show the same moment, so the highlight
        // runs through all of them.
        s.Destacado = r == 0 || PaginaTodas();
        s.InicioDestaque = 0;
        s.ComprimentoDestaque = n_;
    }
}

// ---- Layout ----

void TpFrmRitmo::DistribuiLinha(int linha, int linhaDeBase)
{
    const int w = W(), h = H(), b = B(), p = PixelsPorBloco;
    TCanalRitmo &primeiro = *Segmentos[0];
    const int b0 = primeiro.Bloco;
    TCanalRitmo &s0 = Segmento(linha, 0);
    s0.AlteraLinhaDeBase(linhaDeBase);
    if (linha > 0) {
        // Line r starts where line r - 1 ended: r lines of W columns after the first segment's
        // place in its block (P less its width), so no sample is shown twice or skipped when the
        // view starts between two columns.
        const int q = linha * w + (p - primeiro.PegaLargura());
        s0.Bloco = b0 + q / p;
        s0.Inicio = Trunca((q % p) * s_);
    }
    // Block and start are set even when the line falls past the last recorded block; the segment
    // then becomes hidden with zero width, but LinhaDaPosicao can still read where the line would
    // begin.
    s0.Visivel = s0.Bloco < b;
    s0.AlteraRetangulo(TRect{0, 0, s0.Visivel ? Trunca((n_ - s0.Inicio) / s_) : 0, h});
    int soma = s0.Visivel ? s0.PegaLargura() : 0;
    bool anterioresVisiveis = s0.Visivel;
    for (int c = 1; c < Colunas; ++c) {
        TCanalRitmo &s = Segmento(linha, c);
        const TCanalRitmo &anterior = Segmento(linha, c - 1);
        s.AlteraLinhaDeBase(linhaDeBase);
        // A column shows while those before it do, there is room left on the line and another
        // block was recorded. Once one is hidden, the rest of the line is hidden too, so the
        // visible columns have no gaps.
        s.Visivel = anterioresVisiveis && soma < w && anterior.Bloco + 1 < b;
        if (!s.Visivel) {
            anterioresVisiveis = false;
            s.AlteraRetangulo(TRect{0, 0, 0, h});
            continue;
        }
        s.Bloco = anterior.Bloco + 1;
        // Apart from the first column, a segment begins at the start of its block, and an old
        // highlight offset must not survive from the block it showed before.
        s.Inicio = 0;
        s.InicioDestaque = 0;
        const int esquerda = anterior.PegaRetangulo().Right;
        const int largura = std::min(w - soma, p);
        s.AlteraRetangulo(TRect{esquerda, 0, esquerda + largura, h});
        soma += largura;
    }
}

void TpFrmRitmo::DistribuiSegmentos1D()
{
    const int h = H();
    for (int r = 0; r < Linhas; ++r)
        DistribuiLinha(r, (2 * r + 1) * h / 26);
    UltimoVisivel = -1;
    // On this page the index runs over the whole grid, line after line, so the last visible
    // segment is the latest moment on screen.
    for (int i = NumeroSegmentos - 1; i >= 0; --i)
        if (Segmentos[std::size_t(i)]->Visivel) {
            UltimoVisivel = i;
            break;
        }
}

void TpFrmRitmo::DistribuiSegmentos13D()
{
    const int h = H(), linhas = LinhasDeDerivacao();
    // Just the first row is computed. The leads were recorded together, so the other rows copy its
    // blocks, starts and rectangles column by column and differ in their baseline alone.
    DistribuiLinha(0, h / (2 * linhas));
    for (int r = 1; r < Linhas; ++r)
        for (int c = 0; c < Colunas; ++c) {
            TCanalRitmo &s = Segmento(r, c);
            const TCanalRitmo &modelo = Segmento(0, c);
            if (r < linhas) {
                s.AlteraLinhaDeBase((2 * r + 1) * h / (2 * linhas));
                s.Visivel = modelo.Visivel;
                s.Bloco = modelo.Bloco;
                s.Inicio = modelo.Inicio;
                s.AlteraRetangulo(modelo.PegaRetangulo());
            } else {
                s.Visivel = false;
            }
        }
    UltimoVisivel = -1;
    // Here the result is a column of the first row, not an index over the grid: the other rows
    // repeat the same moments, and AtualizaStatus can use the number directly as a segment of row
    // 0.
    for (int c = Colunas - 1; c >= 0; --c)
        if (Segmento(0, c).Visivel) {
            UltimoVisivel = c;
            break;
        }
}

// ---- Drawing ----

bool TpFrmRitmo::DesenhaSegmento(int i, int canal, bool le)
{
    TCanalRitmo &s = *Segmentos[std::size_t(i)];
    if (pRitmoOffLine == nullptr || (le && !pRitmoOffLine->LeBloco(s.Bloco)))
        return false;
    const TBlocoRitmo &b = pRitmoOffLine->Bloco();
    // The block's data is copied into the segment because the store holds one block at a time.
    // AtualizaStatus and Trecho later work from these copies without reading again.
    s.FC = b.FC;
    s.CanalRitmo = b.CanalRitmo;
    for (std::size_t k = 0; k < s.Sensibilidade.size(); ++k)
        s.Sensibilidade[k] = b.Sensibilidade[k];
    s.Minutos = b.Minutos;
    s.Segundos = b.Segundos;
    s.SegundosTotal = b.SegundosTotal;
    s.Fase = b.Fase;
    s.Filtro60Hz = b.Filtro60Hz;
    s.FiltroMuscular = b.FiltroMuscular;
    // A segment that starts inside its block is narrow because fewer samples remain, and `n_ -
    // Inicio` already covers that. One that starts at 0 yet is narrower than a block was cut at
    // the canvas edge, so its samples are limited to the width: 50 pixels at 4 samples each give
    // 200.
    int quantas = n_ - s.Inicio;
    if (s.PegaLargura() < PixelsPorBloco && s.Inicio == 0)
        quantas = std::min(quantas, Trunca(s.PegaLargura() * s_));
    // A rhythm channel outside the 13 stored ones (a damaged block) is drawn from the first.
    if (canal < 0)
        canal = b.CanalRitmo >= 0 && b.CanalRitmo < Linhas ? b.CanalRitmo : 0;
    s.Desenha(b.Canal(canal) + s.Inicio, quantas, true, s.Destacado, s.InicioDestaque, s.ComprimentoDestaque, false);
    return true;
}

// Each segment draws just its own points, which would leave a gap between neighbours. This joins
// the left one's last point to the right one's first, so it has to run after the segments have
// their points. With `apaga` the same lines are drawn in the background colour.
void TpFrmRitmo::DesenhaJuncoes(bool apaga)
{
    TCanvasPanel *painel = PainelAtual();
    cv::TCanvas &canvas = painel->Canvas();
    cv::TPenAndBrushSaver guarda(canvas);
    const int w = W(), h = H();
    for (int r = 0; r < Linhas; ++r)
        for (int c = 1; c < Colunas; ++c) {
            const TCanalRitmo &s = Segmento(r, c);
            if (!s.Visivel)
                continue;
            // Each row owns three slots, one per border between its columns: row 2, column 1 uses
            // slot 1 + 6 - 1 = 6.
            auto &j = Juncoes[std::size_t(c + 3 * r - 1)];
            const TCanalRitmo &vizinho = Segmento(r, c - 1);
            // Without points on both sides there is nothing to join. The slot returns to the
            // neutral pair at the centre so that it does not keep ends from an earlier view.
            if (!vizinho.Visivel || vizinho.NumeroPontos < 1 || s.NumeroPontos < 1) {
                j = {TPoint{w / 2, h / 2}, TPoint{w / 2, h / 2}};
                continue;
            }
            j = {vizinho.Pontos[std::size_t(vizinho.NumeroPontos - 1)], s.Pontos[0]};
            // The highlight colour is used just when both neighbours are selected; at the edge of
            // a selection the joining line keeps the normal colour.
            canvas.Pen.Color = apaga                              ? painel->Color()
                               : s.Destacado && vizinho.Destacado ? s.CorDestaque
                                                                  : s.Cor;
            canvas.Pen.Width = 1;
            canvas.Pen.Mode = cv::pmCopy;
            canvas.MoveTo(j[0].x, j[0].y);
            canvas.LineTo(j[1].x, j[1].y);
        }
}

void TpFrmRitmo::RedesenhaSegmentos(bool apaga)
{
    TCanvasPanel *painel = PainelAtual();
    for (auto &p : Segmentos) {
        if (!p || !p->Visivel)
            continue;
        if (apaga) {
            // Erasing means drawing the same trace in the background colour. The highlight is
            // switched off for it, as it would bring in a second colour, and the segment's own
            // colour is put back for the next drawing.
            const auto cor = p->Cor;
            p->Cor = painel->Color();
            p->Redesenha(false, 0, 0);
            p->Cor = cor;
        } else {
            p->Redesenha(p->Destacado, p->InicioDestaque, p->ComprimentoDestaque);
        }
    }
    DesenhaJuncoes(apaga);
}

void TpFrmRitmo::Desenha1D()
{
    if (!Segmentos[0])
        return;
    // 1.
    pImageBandeiraInicio->hide();
    pImageBandeiraFim->hide();
    pPaintBoxRitmo1D->Repaint();
    // The old trace must be erased before the layout changes, while the segments still describe
    // what is on the canvas. After that come layout, reading and drawing, junctions and flags;
    // each step uses the result of the one before.
    Redesenha1D(true);
    // 2.
    DistribuiSegmentos1D();
    // 3.
    for (int i = 0; i < NumeroSegmentos; ++i)
        if (Segmentos[std::size_t(i)]->Visivel)
            DesenhaSegmento(i, -1, true);
    // 4.
    DesenhaJuncoes(false);
    // 5.
    PosicionaBandeiras();
    pPaintBoxRitmo1D->Repaint();
    AtualizaStatus();
}

void TpFrmRitmo::Desenha13D()
{
    if (!Segmentos[0])
        return;
    // 1.
    pPaintBoxRitmo->Repaint();
    // Same order as on the one-lead page: erase with the old layout, then compute the new one.
    Redesenha13D(true);
    // 2.
    DistribuiSegmentos13D();
    // 3. One block read per visible column, drawn in every lead row.
    const int linhas = LinhasDeDerivacao();
    for (int c = 0; c < Colunas; ++c) {
        // A block that cannot be read leaves its column undrawn in every lead and the loop goes on
        // with the next, so one bad block does not blank the page.
        if (!Segmento(0, c).Visivel || pRitmoOffLine == nullptr || !pRitmoOffLine->LeBloco(Segmento(0, c).Bloco))
            continue;
        // The block is already loaded, hence `le` is false. In a three-lead exam the third row
        // shows channel 6, matching the names set in FormShow.
        for (int r = 0; r < linhas; ++r)
            DesenhaSegmento(r * Colunas + c, numeroDerivacoes_ == 3 && r == 2 ? 6 : r, false);
    }
    // 4.
    DesenhaJuncoes(false);
    // 5.
    pPaintBoxRitmo->Repaint();
    PosicionaRotulos();
    AtualizaStatus();
}

void TpFrmRitmo::Redesenha1D(bool apaga)
{
    if (!Segmentos[0])
        return;
    RedesenhaSegmentos(apaga);
}

void TpFrmRitmo::Redesenha13D(bool apaga)
{
    if (!Segmentos[0])
        return;
    RedesenhaSegmentos(apaga);
}

void TpFrmRitmo::pPaintBoxRitmo1DPaint()
{
    // A paint request for this canvas is ignored while the other page is shown, because the
    // segments and PainelAtual then belong to that page. pPaintBoxRitmoPaint makes the opposite
    // test.
    if (!Segmentos[0] || PaginaTodas())
        return;
    Redesenha1D(false);
    AtualizaStatus();
}

void TpFrmRitmo::pPaintBoxRitmoPaint()
{
    if (!Segmentos[0] || !PaginaTodas())
        return;
    Redesenha13D(false);
    AtualizaStatus();
}

void TpFrmRitmo::PosicionaRotulos()
{
    const int h = H(), linhas = LinhasDeDerivacao();
    for (int r = 0; r < Linhas; ++r) {
        QLabel *rotulo = RotulosCanais[std::size_t(r)];
        const int base = r < linhas ? (2 * r + 1) * h / (2 * linhas) : h / (2 * linhas);
        // Centres the label on its row's baseline, using the same formula as the layout. The limit
        // of 0 keeps the first label from sliding off the top when the rows are lower than the
        // text.
        rotulo->move(rotulo->x(), std::max(0, base - rotulo->height() / 2));
    }
    for (int k = 4; k <= 12; ++k)
        RotulosCanais[std::size_t(k - 1)]->setVisible(numeroDerivacoes_ != 3);
    RotulosCanais[12]->setVisible(numeroDerivacoes_ == 13);
}

// ---- Status ----

void TpFrmRitmo::AtualizaStatus()
{
    if (!Segmentos[0])
        return;
    const int b = B();
    // 1.
    if (b < 1 || UltimoVisivel < 0) {
        // With no blocks or nothing visible, both directions count as exhausted and the navigation
        // buttons are disabled.
        BloqueiaRecuo = NoInicio = BloqueiaAvanco = NoFim = true;
    } else {
        const TCanalRitmo &primeiro = *Segmentos[0];
        NoInicio = primeiro.Bloco == 0 && primeiro.Inicio == 0;
        const int ultimo = UltimoVisivel; // on the all-leads page a column of the first row
        // The view has reached the end when its last visible segment stops at the total number of
        // samples: with 10 blocks of 500, at position 5000.
        NoFim = FimDoSegmento(ultimo) == n_ * b;
        // Steps are blocked later than pages. At the start of the rhythm a step back is still
        // possible while part of the selection lies beyond the first segment; going forward, until
        // the last visible segment is selected over its full length.
        BloqueiaRecuo = NoInicio && PrimeiroSelecionado == 0 && MeioSelecionado == 0 && UltimoSelecionado == 0;
        const TCanalRitmo &u = *Segmentos[std::size_t(ultimo)];
        BloqueiaAvanco = NoFim && UltimoSelecionado == ultimo && u.Destacado && u.InicioDestaque == 0 &&
                         u.ComprimentoDestaque >= u.NumeroAmostras;
    }
    // 2.
    for (QToolButton *x : {pToolbarButtonAnterior1D, pToolbarButtonAnterior, pToolbarButtonEsquerda1D,
                           pToolbarButtonEsquerda})
        x->setEnabled(!BloqueiaRecuo);
    for (QToolButton *x : {pToolbarButtonProximo1D, pToolbarButtonProximo, pToolbarButtonDireita1D,
                           pToolbarButtonDireita})
        x->setEnabled(!BloqueiaAvanco);
    for (QToolButton *x : {pToolbarButtonPagAnterior1D, pToolbarButtonPagAnterior})
        x->setEnabled(!NoInicio);
    for (QToolButton *x : {pToolbarButtonProxPagina1D, pToolbarButtonProxPagina})
        x->setEnabled(!NoFim);
    if (b < 1)
        return;
    // 3.
    const TCanalRitmo &L = *Segmentos[std::size_t(UltimoSelecionado)];
    // The time and phase come from the first and last pieces of the selection, not from the edge
    // of the view, so the clock follows the selection as it moves within a page.
    const std::vector<TPecaDoTrecho> pecas = Trecho();
    if (pecas.empty())
        return;
    const TTempoDoTrecho t = TempoDoTrecho(pecas.front(), pecas.back(), n_,
                                           TValoresProporcionaisAAmostragem::Instancia().GetAmostragem());
    const int fase = t.Fase;
    const QString tempo = DoisDigitos(t.Minutos) + QLatin1Char(':') + DoisDigitos(t.Segundos);
    // 4.
    const int canal = L.CanalRitmo >= 0 && L.CanalRitmo < Linhas ? L.CanalRitmo : 0;
    if (!PaginaTodas())
        PaineisStatus1D[0]->setText(NomesDerivacoes[std::size_t(canal)]);
    for (QLabel *c : {pPanelCrono1D, pPanelCrono13D}) {
        c->setText(tempo);
        // Repainted at once instead of waiting for the event loop, so the clock keeps pace with
        // the trace.
        c->repaint();
    }
    // The pieces are added one by one: both filters give "Rede Muscular" after the heading, one
    // gives its name alone, and neither gives "Nenhum".
    QString filtros = QStringLiteral("Filtros: ");
    if (L.Filtro60Hz)
        filtros += QStringLiteral(" Rede");
    if (L.Filtro60Hz && L.FiltroMuscular)
        filtros += QLatin1Char(' ');
    if (L.FiltroMuscular)
        filtros += QStringLiteral("Muscular");
    if (!L.Filtro60Hz && !L.FiltroMuscular)
        filtros += QStringLiteral("Nenhum");
    const QString textos[4] = {
        NomeDaFase(fase) + tempo,
        QStringLiteral("Vel: 12,5 mm/s Sens: ") +
            platform::text::FloatToStr(L.Sensibilidade[std::size_t(canal)] * 0.5) + QStringLiteral(" mm/mV"),
        filtros,
        QStringLiteral("FC: %1 bpm").arg(L.FC),
    };
    for (int i = 0; i < 4; ++i) {
        // The one-lead bar has the lead name in panel 0, so its texts are shifted by one against
        // the all-leads bar. Both are filled whichever page is shown.
        PaineisStatus1D[std::size_t(i + 1)]->setText(textos[i]);
        PaineisStatus13D[std::size_t(i)]->setText(textos[i]);
    }
}

// ---- Flags ----

void TpFrmRitmo::LeBandeiras()
{
    PosicaoInicio = PosicaoFim = -1;
    if (const TpDataModuleKinvexFirebird *m = pDataModuleKinvexFirebird) {
        const TClientDataSet &g = m->pClientDataSetErgometrias;
        if (g.Active() && !g.IsEmpty()) {
            PosicaoInicio = Bandeira(g, "BandeiraInicio");
            PosicaoFim = Bandeira(g, "BandeiraFim");
        }
    }
    TemInicio = PosicaoInicio >= 0;
    TemFim = PosicaoFim >= 0;
}

// Turns a click into a sample position and advances the flags by one state: the first click sets
// the start, the second the end, and the third clears both. It works just with the left button and
// the selection switch on.
void TpFrmRitmo::pPaintBoxRitmo1DMouseUp(Qt::MouseButton botao, int x, int y)
{
    TpDataModuleKinvexFirebird *m = pDataModuleKinvexFirebird;
    if (botao != Qt::LeftButton || !pToolbarButtonSelecao->isChecked() || !Segmentos[0] || B() < 1 || m == nullptr)
        return;
    // 1.
    LeBandeiras();
    // 2.
    const int altura = std::max(1, H() / Linhas);
    int linha = std::min(std::max(y, 0) / altura, Linhas - 1);
    int X = x;
    // A click below the trace moves up to the last line that has one and is treated as made at its
    // right edge, so it selects the end of the trace.
    while (!Segmento(linha, 0).Visivel && linha > 0) {
        --linha;
        X = W();
    }
    // 3. Each segment counts the pixels of its samples.
    const auto largura = [&](int c) { return Trunca(Segmento(linha, c).NumeroAmostras / s_); };
    // Walks along the line until the right edge `w` of segment k reaches the click; `esquerda` is
    // that segment's left edge. The walk stops at the first hidden segment, and then `w` is still
    // less than X, which leads to the end of the last visible one.
    int w = largura(0), k = 0, esquerda = 0, ultimoVisivel = 0;
    while (w < X && k < Colunas - 1) {
        ++k;
        if (!Segmento(linha, k).Visivel)
            break;
        ultimoVisivel = k;
        esquerda = w;
        w += largura(k);
    }
    int posicao;
    if (w < X) {
        // Beyond the line's trace: the end of its last segment.
        posicao = FimDoSegmento(linha * Colunas + ultimoVisivel);
    } else {
        const TCanalRitmo &s = Segmento(linha, k);
        // With 4 samples per pixel, blocks of 500 and a first segment of 100 pixels, a click at
        // 150 falls in the second segment, 50 pixels in. If that is block 1, the position is 500 +
        // 0 + 200 = 700.
        posicao = n_ * s.Bloco + s.Inicio + Trunca((X - esquerda) * s_);
    }
    // 4.
    TClientDataSet &g = m->pClientDataSetErgometrias;
    try {
        // The exam may already be in edit or insert mode, in which case the flags simply join that
        // change. If editing cannot start, the error is shown and the flags stay as they were.
        if (g.State() != TDataSetState::dsEdit && g.State() != TDataSetState::dsInsert)
            g.Edit();
    } catch (const platform::db::EDatabaseError &erro) {
        m->MostraErroBaseDeDados(erro, g, Unidade, 3093);
        return;
    }
    // 5.
    auto &inicio = g.FieldByName(QStringLiteral("BandeiraInicio"));
    auto &fim = g.FieldByName(QStringLiteral("BandeiraFim"));
    // The order of the tests makes the cycle: no start yet, then both set, and what remains is a
    // start waiting for its end. An end before the start is refused with a message and the start
    // is kept; an end on the very same sample is accepted.
    if (!TemInicio) {
        inicio.SetAsInteger(posicao);
        PosicaoInicio = posicao;
        TemInicio = true;
    } else if (TemFim) {
        inicio.SetAsInteger(-1);
        fim.SetAsInteger(-1);
        PosicaoInicio = PosicaoFim = -1;
        TemInicio = TemFim = false;
    } else if (posicao < PosicaoInicio) {
        ui::MessageBox(TextoFimAntesDoInicio, Atencao, ui::MessageIcon::Warning, ui::MessageButtons::Ok);
    } else {
        fim.SetAsInteger(posicao);
        PosicaoFim = posicao;
        TemFim = true;
    }
    // 6.
    try {
        // Reached after a refused end as well, so that the edit mode opened above is closed even
        // when no field changed.
        if (g.State() == TDataSetState::dsEdit || g.State() == TDataSetState::dsInsert)
            g.Post();
    } catch (const platform::db::EDatabaseError &erro) {
        m->MostraErroBaseDeDados(erro, g, Unidade, 3140);
        return;
    }
    PosicionaBandeiras();
}

int TpFrmRitmo::LinhaDaPosicao(int posicao, int &inicioDaLinha) const
{
    const int largura = Trunca(W() * s_);
    int r = 0;
    for (;;) {
        const TCanalRitmo &s = *Segmentos[std::size_t(r * Colunas)];
        inicioDaLinha = n_ * s.Bloco + s.Inicio;
        if (inicioDaLinha + largura >= posicao || r == Linhas - 1)
            return r;
        ++r;
    }
}

void TpFrmRitmo::PosicionaBandeiras()
{
    // Both are hidden first, so a flag that was cleared or has left the view does not stay on
    // screen.
    pImageBandeiraInicio->hide();
    pImageBandeiraFim->hide();
    if (!Segmentos[0] || UltimoVisivel < 0 || PaginaTodas())
        return;
    const TCanalRitmo &primeiro = *Segmentos[0];
    const int v0 = n_ * primeiro.Bloco + primeiro.Inicio, v1 = FimDoSegmento(UltimoVisivel);
    const int h = H();
    const auto coloca = [&](QLabel *bandeira, int posicao, bool pelaDireita) {
        if (posicao < v0 || posicao > v1)
            return;
        int inicioDaLinha = 0;
        const int r = LinhaDaPosicao(posicao, inicioDaLinha);
        const int x = Trunca((posicao - inicioDaLinha) / s_);
        const int topo = (2 * r + 1) * h / 26 - bandeira->height();
        bandeira->move(pelaDireita ? x - bandeira->width() : x, topo);
        bandeira->show();
    };
    if (TemInicio)
        coloca(pImageBandeiraInicio, PosicaoInicio, false);
    if (TemFim)
        coloca(pImageBandeiraFim, PosicaoFim, true);
}

// ---- Commands ----

void TpFrmRitmo::pToolbarButtonNotaClick() { EditaNota(*this); }

// Edits the note in memory, with the dialog centred over `sobre`, so another window can use it
// too. The text is kept just when the user confirms, and it stays until a record is written with
// it or the form is shown again.
void TpFrmRitmo::EditaNota(QWidget &sobre)
{
    if (B() < 1 || pFrmNota == nullptr)
        return;
    pFrmNota->move(sobre.geometry().center() - QPoint(pFrmNota->width() / 2, pFrmNota->height() / 2));
    pFrmNota->pEditNota->setText(NotaDoTrecho);
    if (pFrmNota->ShowModal() == ui::mrOk)
        NotaDoTrecho = pFrmNota->pEditNota->text();
}

void TpFrmRitmo::pToolbarButtonImprime1DClick()
{
    if (B() < 1)
        return;
    // Checked again although the button depends on it, because the printers may have changed since
    // HabilitaAcoes ran.
    if (!TpFrmCentralDeImpressao::ExisteImpressora()) {
        ui::MessageBox(TextoSemImpressora, Atencao, ui::MessageIcon::Warning, ui::MessageButtons::Ok);
        return;
    }
    if (pFrmImpressaoRitmo == nullptr)
        return;
    // The size must be settled before the move, since the centring uses the width and height.
    pFrmImpressaoRitmo->adjustSize();
    pFrmImpressaoRitmo->move(geometry().center() -
                             QPoint(pFrmImpressaoRitmo->width() / 2, pFrmImpressaoRitmo->height() / 2));
    pFrmImpressaoRitmo->ShowModal();
}

void TpFrmRitmo::pToolbarButtonTelaRegistroClick()
{
    // The destination is set before closing; the different result, mrCancel instead of the mrOk of
    // the exit button, also tells the caller that the form was not simply left.
    ProximaJanela = 100;
    SetModalResult(ui::mrCancel);
}

void TpFrmRitmo::pToolbarButtonSairClick() { SetModalResult(ui::mrOk); }

void TpFrmRitmo::pMenuItemApagarRitmoClick()
{
    if (B() < 1 || pRitmoOffLine == nullptr)
        return;
    // "No" is the default answer, so pressing Enter by habit does not erase the rhythm. After
    // erasing, the form closes, as its segments still describe blocks that are gone.
    if (ui::MessageBox(TextoApagarRitmo, Atencao, ui::MessageIcon::Warning, ui::MessageButtons::YesNo, ui::mrNo) !=
        ui::mrYes)
        return;
    pRitmoOffLine->ApagaRitmo();
    // The store starts again in place: blocks still queued from the erased rhythm are dropped
    // and the next block is block 0, so nothing erased can be read again.
    if (modoArquivo_ && pRitmoOnLine != nullptr)
        pRitmoOnLine->Inicia(pRitmoOnLine->NumeroExame());
    SetModalResult(ui::mrOk);
}

void TpFrmRitmo::pToolbarButtonZoomClick()
{
    if (B() < 1 || !Segmentos[0])
        return;
    TpFrmZoomRitmo zoom(*this);
    zoom.ShowModal();
}

// ---- Records cut from the selection ----

std::vector<TPecaDoTrecho> TpFrmRitmo::Trecho() const
{
    std::vector<TPecaDoTrecho> pecas;
    if (!Segmentos[0])
        return pecas;
    int anterior = -1;
    for (const int i : {PrimeiroSelecionado, MeioSelecionado, UltimoSelecionado}) {
        if (i == anterior || i < 0 || i >= NumeroSegmentos)
            continue;
        anterior = i;
        const TCanalRitmo &s = *Segmentos[std::size_t(i)];
        pecas.push_back({s.Bloco, s.Inicio, s.InicioDestaque, s.ComprimentoDestaque, s.Fase, s.Minutos, s.Segundos,
                         s.SegundosTotal});
    }
    return pecas;
}

void TpFrmRitmo::pToolbarButtonRegistro1DClick()
{
    if (B() < 1 || pRitmoOffLine == nullptr || pRegistrosRitmo == nullptr)
        return;
    const std::vector<TPecaDoTrecho> pecas = Trecho();
    // The note is cleared just when the record was written, so after a failure the user can try
    // again without typing it anew.
    if (GravaRegistroRitmo(*pRitmoOffLine, *pRegistrosRitmo, pecas, NotaDoTrecho))
        NotaDoTrecho.clear();
}

void TpFrmRitmo::pToolbarButtonRegistroCurtoClick() { GravaRegistroDoRitmo(0); }

void TpFrmRitmo::pToolbarButtonRegistroLongoClick() { GravaRegistroDoRitmo(1); }

// Shared by the short (0) and long (1) record buttons. The cut takes the selection from Trecho,
// and the exam's lead count, note, settings and VO2 calculation travel together in `corte`.
void TpFrmRitmo::GravaRegistroDoRitmo(int tipo)
{
    TpDataModuleKinvexFirebird *m = pDataModuleKinvexFirebird;
    if (B() < 1 || pRitmoOffLine == nullptr || m == nullptr)
        return;
    TCorteDeRegistro corte;
    corte.Tipo = tipo;
    corte.NumeroDerivacoes = numeroDerivacoes_;
    corte.Nota = NotaDoTrecho;
    corte.Configuracoes = pFrmDialogoConfigGerais;
    corte.CalculoVO2 = pCalculoVO2;
    const std::vector<TPecaDoTrecho> pecas = Trecho();
    if (!GravaRegistroDoTrecho(*m, *pRitmoOffLine, pecas, corte))
        return;
    NotaDoTrecho.clear();
    // At least one record now exists, so the records window can be opened without waiting for the
    // next FormShow to count them.
    pToolbarButtonTelaRegistro->setEnabled(true);
}

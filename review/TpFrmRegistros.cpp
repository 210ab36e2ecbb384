/*
 * Shows one strip record at a time on a drawn paper grid, as pairs of traces that set a lead's
 * strip beside its averaged beat, and lets the user step through the records, print, annotate and
 * measure them. Showing the window takes the row of the data module's cursor, builds the grid
 * tile, creates the channels for 3 or 13 pairs, and then loads the record. Loading copies the
 * sample blobs into shared buffers and hands slices of them to the channels; painting then lays
 * the grid and redraws the channels over it. The layout must exist before a record is loaded,
 * because the sample counts come from the channel widths.
 */
#include "review/TpFrmRegistros.h"

#include "components/TCanalPanel.h"
#include "components/TKinvex.h"
#include "platform/canvas/TBitmap.h"
#include "platform/canvas/TCanvasPanel.h"
#include "platform/db/ui/DBControlBindings.h"
#include "platform/text/StringTable.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TFifo.h"
#include "reports/TpFrmCentralDeImpressao.h"
#include "reports/TpFrmImpressaoRegistros.h"
#include "reports/TpFrmLaudo.h"
#include "review/TpFrmMedidas.h"
#include "sampling/ExcecoesDeInstancia.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "settings/TpFrmDialogoConfigGerais.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

namespace cv = platform::canvas;
using platform::text::StrId;

// The blobs of a record pass through a queue of this limit; one read takes a whole blob.
constexpr int LimiteFifo = 100000;

// Paper colours: minor lines every millimetre, major lines every 5 mm.
constexpr cv::TColor CorLinhaMenor = 0x00CCCCFF;
constexpr cv::TColor CorLinhaMaior = 0x008080FF;

// The lead slots of the three pairs of a 3-lead exam (its leads keep these slots in every
// per-lead structure of 13, the colours among them).
constexpr std::array<int, 3> SlotsTresDerivacoes{0, 1, 6};

// Size of a lead-name box and of its letters.
constexpr int LarguraCaixaNome = 22;
constexpr int AlturaLetra = 13;
// The height leaves 53 pixels for the first letter and 13 for each of the three below it, 92 in
// total.
constexpr int AlturaCaixaNome = 53 + 3 * AlturaLetra;

// Both counts are per lead. They come from the sampling singleton, whose absence AlocaBuffers
// catches while the window is being constructed.
int AmostrasPorBloco() { return TValoresProporcionaisAAmostragem::Instancia().GetAmostrasPorBloco(); }
int AmostrasPorMedia() { return TValoresProporcionaisAAmostragem::Instancia().GetAmostrasPorMedia(); }

// The button starts disabled, so nothing can be clicked before FormShow has looked at the records;
// Sair is the exception and is enabled right after its creation.
QToolButton *BotaoBarra(QToolBar *barra, const char *nome, const QString &texto)
{
    auto *b = new QToolButton(barra);
    b->setObjectName(QLatin1String(nome));
    b->setText(texto);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    b->setEnabled(false);
    barra->addWidget(b);
    return b;
}

QLineEdit *CampoSoLeitura(QWidget *pai, const char *nome, int largura)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QLatin1String(nome));
    e->setReadOnly(true);
    e->setFixedWidth(largura);
    return e;
}

// Builds a lead-name box with one label per letter, because the names are written vertically. The
// given name also forms the object names: "3_1" yields pPanel3_1 and pLabel3_1L1 to pLabel3_1L4,
// which keeps the 3-lead boxes distinct from the 13-lead ones.
TpFrmRegistros::CaixaNome NovaCaixaNome(QWidget *pai, const QString &nome)
{
    TpFrmRegistros::CaixaNome c;
    c.Painel = new QFrame(pai);
    c.Painel->setObjectName(QStringLiteral("pPanel") + nome);
    c.Painel->setFrameStyle(QFrame::NoFrame);
    c.Painel->setAutoFillBackground(false);
    c.Painel->resize(LarguraCaixaNome, AlturaCaixaNome);
    for (int i = 0; i < 4; ++i) {
        auto *l = new QLabel(c.Painel);
        l->setObjectName(QStringLiteral("pLabel%1L%2").arg(nome).arg(i + 1));
        l->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
        c.Letras[std::size_t(i)] = l;
    }
    return c;
}

// The samples per pixel of the layout: the display scale's (25 mm/s after every reload).
float EscalaDeDescarte() { return pKinvex != nullptr ? pKinvex->PegaEscalaDeDescarte() : 0.0f; }

} // namespace

// Builds the controls first, then the buffers, the cursor and the bindings that need those
// controls. No channel or grid is created here, since both depend on the exam's lead count and on
// the paint box size, which FormShow deals with.
TpFrmRegistros::TpFrmRegistros(QWidget *owner) : FormularioDaRevisao(owner)
{
    setObjectName(QStringLiteral("pFrmRegistros"));
    setWindowTitle(QStringLiteral("Registros"));
    setMaximumSize(LarguraMaxima, AlturaMaxima);

    // Toolbar. Its toggles each form a group of their own that may be all up.
    pToolbarRegistros = new QToolBar(this);
    pToolbarRegistros->setObjectName(QStringLiteral("pToolbarRegistros"));
    pToolbarRegistros->setMovable(false);
    QToolBar *barra = pToolbarRegistros;
    pToolbarButtonMedidas = BotaoBarra(barra, "pToolbarButtonMedidas", QStringLiteral("Medidas"));
    pToolbarButtonAnterior = BotaoBarra(barra, "pToolbarButtonAnterior", QStringLiteral("Anterior"));
    pToolbarButtonProximo = BotaoBarra(barra, "pToolbarButtonProximo", QString::fromUtf8("Próximo"));
    pToolbarButtonNota = BotaoBarra(barra, "pToolbarButtonNota", QStringLiteral("Nota"));
    pToolbarButtonImprimir = BotaoBarra(barra, "pToolbarButtonImprimir", QStringLiteral("Imprimir"));
    pToolbarButtonExportar = BotaoBarra(barra, "pToolbarButtonExportar", QStringLiteral("Figura"));
    pToolbarButtonLaudo = BotaoBarra(barra, "pToolbarButtonLaudo", QStringLiteral("Laudo"));
    pToolbarButtonBalde = BotaoBarra(barra, "pToolbarButtonBalde", QStringLiteral("Colorir"));
    pToolbarButtonBalde->setCheckable(true);
    pPanelCor = new QLabel(barra);
    pPanelCor->setObjectName(QStringLiteral("pPanelCor"));
    pPanelCor->setFixedSize(22, 22);
    pPanelCor->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pPanelCor->setEnabled(false);
    pPanelCor->installEventFilter(this);
    barra->addWidget(pPanelCor);
    pToolbarButtonSelecaoImpressao =
        BotaoBarra(barra, "pToolbarButtonSelecaoImpressao", QString(platform::text::LoadStr(StrId(23348))));
    pToolbarButtonSelecaoImpressao->setCheckable(true);
    pToolbarButtonSelecaoTipo =
        BotaoBarra(barra, "pToolbarButtonSelecaoTipo", QString(platform::text::LoadStr(StrId(23347))));
    pToolbarButtonSelecaoTipo->setCheckable(true);
    pToolbarButtonSelecaoTipo->setFixedWidth(0);
    pGroupBoxTipoRegistro = new QGroupBox(QStringLiteral("Tipo de Registro"), barra);
    pGroupBoxTipoRegistro->setObjectName(QStringLiteral("pGroupBoxTipoRegistro"));
    auto *tipo = new QHBoxLayout(pGroupBoxTipoRegistro);
    tipo->setContentsMargins(4, 0, 4, 2);
    pComboBoxTipoRegistro = new QComboBox(pGroupBoxTipoRegistro);
    pComboBoxTipoRegistro->setObjectName(QStringLiteral("pComboBoxTipoRegistro"));
    pComboBoxTipoRegistro->addItems({QStringLiteral("Curto"), QStringLiteral("Longo"), QStringLiteral("Repouso")});
    // No type is selected until CarregaRegistro reads one from a record.
    pComboBoxTipoRegistro->setCurrentIndex(-1);
    pComboBoxTipoRegistro->setEnabled(false);
    tipo->addWidget(pComboBoxTipoRegistro);
    barra->addWidget(pGroupBoxTipoRegistro);
    auto *espaco = new QWidget(barra);
    espaco->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    barra->addWidget(espaco);
    pToolbarButtonSair = BotaoBarra(barra, "pToolbarButtonSair", QStringLiteral("Sair"));
    pToolbarButtonSair->setEnabled(true);
    MostraCor();
    const auto liga = [this](QToolButton *b, void (TpFrmRegistros::*acao)()) {
        connect(b, &QToolButton::clicked, this, [this, acao] { (this->*acao)(); });
    };
    liga(pToolbarButtonSair, &TpFrmRegistros::pToolbarButtonSairClick);
    liga(pToolbarButtonAnterior, &TpFrmRegistros::pToolbarButtonAnteriorClick);
    liga(pToolbarButtonProximo, &TpFrmRegistros::pToolbarButtonProximoClick);
    liga(pToolbarButtonMedidas, &TpFrmRegistros::pToolbarButtonMedidasClick);
    liga(pToolbarButtonNota, &TpFrmRegistros::pToolbarButtonNotaClick);
    liga(pToolbarButtonLaudo, &TpFrmRegistros::pToolbarButtonLaudoClick);
    liga(pToolbarButtonImprimir, &TpFrmRegistros::pToolbarButtonImprimirClick);
    liga(pToolbarButtonExportar, &TpFrmRegistros::pToolbarButtonExportarClick);
    liga(pToolbarButtonSelecaoImpressao, &TpFrmRegistros::pToolbarButtonSelecaoImpressaoClick);
    liga(pToolbarButtonSelecaoTipo, &TpFrmRegistros::pToolbarButtonSelecaoTipoClick);
    liga(pToolbarButtonBalde, &TpFrmRegistros::pToolbarButtonBaldeClick);
    // Qt emits activated for a choice made by the user, not for setCurrentIndex, so loading a
    // record does not run the change handler.
    connect(pComboBoxTipoRegistro, &QComboBox::activated, this, [this] { pComboBoxTipoRegistroChange(); });

    // The record's counter and its fields.
    auto *dados = new QHBoxLayout;
    pPanelRegistro = new QLabel(this);
    pPanelRegistro->setObjectName(QStringLiteral("pPanelRegistro"));
    pPanelRegistro->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pPanelRegistro->setAlignment(Qt::AlignCenter);
    pPanelRegistro->setMinimumWidth(60);
    pDBEditFC = new QLineEdit(this);
    pDBEditFC->setObjectName(QStringLiteral("pDBEditFC"));
    pDBEditFC->setFixedWidth(50);
    pDBEditFC->setEnabled(false);
    pDBEditProtocolo = CampoSoLeitura(this, "pDBEditProtocolo", 160);
    pDBEditEstagio = CampoSoLeitura(this, "pDBEditEstagio", 160);
    DBText1 = CampoSoLeitura(this, "DBText1", 60);
    DBText1->setFrame(false);
    const auto rotulo = [&](const QString &texto, QWidget *w) {
        dados->addWidget(new QLabel(texto, this));
        dados->addWidget(w);
    };
    rotulo(QStringLiteral("Registro"), pPanelRegistro);
    rotulo(QStringLiteral("FC"), pDBEditFC);
    rotulo(QStringLiteral("Protocolo"), pDBEditProtocolo);
    rotulo(QString::fromUtf8("Estágio"), pDBEditEstagio);
    rotulo(QStringLiteral("Tempo"), DBText1);
    dados->addStretch();

    // The two pages of the drawing.
    pNotebookRegistros = new QStackedWidget(this);
    pNotebookRegistros->setObjectName(QStringLiteral("pNotebookRegistros"));
    const auto pagina = [&](const char *fundo, const char *caixa, QWidget *&pFundo, cv::TCanvasPanel *&pCaixa) {
        pFundo = new QWidget(pNotebookRegistros);
        pFundo->setObjectName(QLatin1String(fundo));
        pCaixa = new cv::TCanvasPanel(pFundo);
        pCaixa->setObjectName(QLatin1String(caixa));
        pCaixa->SetColor(cv::clWhite);
        // Both pages share one paint handler, which draws on whichever box PaintBoxLayout points
        // to at that moment.
        pCaixa->OnPaint = [this] { pPaintBoxGrade13Paint(); };
        pCaixa->setMouseTracking(true);
        pCaixa->installEventFilter(this);
        auto *l = new QVBoxLayout(pFundo);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(pCaixa);
        pNotebookRegistros->addWidget(pFundo);
    };
    pagina("pPanelFundoGrade13", "pPaintBoxGrade13", pPanelFundoGrade13, pPaintBoxGrade13);
    pagina("pPanelFundoGrade3", "pPaintBoxGrade3", pPanelFundoGrade3, pPaintBoxGrade3);
    for (int i = 0; i < 13; ++i)
        pPanel[std::size_t(i)] = NovaCaixaNome(pPanelFundoGrade13, QString::number(i + 1));
    for (int i = 0; i < 3; ++i)
        pPanel3[std::size_t(i)] = NovaCaixaNome(pPanelFundoGrade3, QStringLiteral("3_%1").arg(i + 1));

    pStatusBarRegistro = new QStatusBar(this);
    pStatusBarRegistro->setObjectName(QStringLiteral("pStatusBarRegistro"));
    pStatusBarRegistro->setSizeGripEnabled(false);
    pStatusBarRegistro->installEventFilter(this);
    for (int i = 0; i < 3; ++i) {
        auto *p = new QLabel(pStatusBarRegistro);
        p->setObjectName(QStringLiteral("pStatusBarRegistroPainel%1").arg(i));
        p->setMinimumWidth(i < 2 ? 150 : 400);
        pStatusBarRegistro->addWidget(p, i == 2 ? 1 : 0);
        PaineisStatus[std::size_t(i)] = p;
    }

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // Placing the toolbar as the layout's menu bar keeps it at the top edge, outside the rows
    // added below.
    v->setMenuBar(pToolbarRegistros);
    v->addLayout(dados);
    v->addWidget(pNotebookRegistros, 1);
    v->addWidget(pStatusBarRegistro);

    // Construction: the buffers and the viewer's own cursor.
    AlocaBuffers();
    if (TpDataModuleKinvexFirebird *m = pDataModuleKinvexFirebird;
        m != nullptr && m->pClientDataSetRegistros.Active()) {
        pClientDataSetRegistros.SetName(QStringLiteral("pClientDataSetRegistros"));
        // The clone gives the viewer its own current row, so stepping through records here does
        // not move the data module's cursor. The display format and the bindings come afterwards
        // because they need the fields the clone brings.
        pClientDataSetRegistros.CloneCursor(m->pClientDataSetRegistros);
        pClientDataSetRegistros.FieldByName(QStringLiteral("Tempo")).SetDisplayFormat(QStringLiteral("nn:ss"));
        using platform::db::DBEditBinding;
        new DBEditBinding(pDBEditFC, pClientDataSetRegistros, QStringLiteral("Fc"));
        new DBEditBinding(pDBEditEstagio, pClientDataSetRegistros, QStringLiteral("EstagioNome"));
        new DBEditBinding(DBText1, pClientDataSetRegistros, QStringLiteral("Tempo"));
        // The protocol belongs to the exam and not to the strip, so this field is bound to the
        // data module's own dataset, and only when that dataset is open.
        if (m->pClientDataSetErgometrias.Active())
            new DBEditBinding(pDBEditProtocolo, m->pClientDataSetErgometrias, QStringLiteral("Protocolo"));
        // The heart rate the row had when its edit began: the rows of the same moment follow a
        // change of it (the data module's own rule belongs to its cursor, not to this one).
        pClientDataSetRegistros.BeforeEdit = [this](platform::db::TClientDataSet &d) {
            FCAntesDaEdicao_ = d.FieldByName(QStringLiteral("Fc")).AsVariant();
        };
        pClientDataSetRegistros.BeforePost = [this](platform::db::TClientDataSet &d) {
            pClientDataSetRegistrosBeforePost(d);
        };
    }
    // After the binding: the range check sees a key before the binding does.
    pDBEditFC->installEventFilter(this);

    // 2. The paint bucket.
    if (const QPixmap balde(QStringLiteral(":/kinvex/CursorTinta.png")); !balde.isNull())
        CursorBalde = QCursor(balde, 5, 25);
    // Zero channels means that no layout exists yet: the navigation, measuring and paint handlers
    // return at once until FormShow has chosen 3 or 13.
    NumeroCanais = 0;
    PaintBoxLayout = pPaintBoxGrade13;
    Configuracoes = pFrmDialogoConfigGerais;

    // FormCreate.
    pFrmImpressaoRegistros = new TpFrmImpressaoRegistros(this);
}

// Both buffers have room for 13 leads whatever the exam holds, so one allocation serves both
// layouts. Once the strip buffer is filled, later calls return immediately and the sizes stay as
// they were.
void TpFrmRegistros::AlocaBuffers()
{
    // Before the sampling constants exist (a window made only to be scripted) the buffers wait
    // for the showing.
    if (!BufferAmostras.empty())
        return;
    // The exception is absorbed on purpose: the buffers remain empty, the emptiness test above
    // lets the next call through, and FormShow makes that call before anything is loaded.
    try {
        BufferAmostras.assign(std::size_t(13) * std::size_t(AmostrasPorBloco()), 0);
        BufferMedias.assign(std::size_t(13) * std::size_t(AmostrasPorMedia()), 0);
    } catch (const TObjetoNaoInstanciado &) {
    }
}

TpFrmRegistros::~TpFrmRegistros()
{
    // The channels were created on paint boxes owned by this window, so they are released while
    // those boxes still exist.
    for (auto &c : Canais)
        c.reset();
    BufferAmostras.clear();
    BufferMedias.clear();
    delete pFrmImpressaoRegistros;
    pFrmImpressaoRegistros = nullptr;
}

// ---- Opening and closing ----

void TpFrmRegistros::FormShow()
{
    // The steps below depend on their order: row and lead count, buffers and grid, visible page,
    // layout, names, record, and finally the label positions.
    TpDataModuleKinvexFirebird *m = pDataModuleKinvexFirebird;
    const bool aberto = pClientDataSetRegistros.Active() && m != nullptr;
    if (aberto) {
        // The viewer opens on the row the data module is at, although its own cursor may have
        // stopped elsewhere on an earlier showing.
        pClientDataSetRegistros.SetRecNo(m->pClientDataSetRegistros.RecNo());
        // With no open exam the count is 0, which fails the test below and leads to the message
        // instead of a drawing.
        NumeroDerivacoes = m->pClientDataSetErgometrias.Active()
                               ? m->pClientDataSetErgometrias.FieldByName(QStringLiteral("NumeroDerivacoes")).AsInteger()
                               : 0;
    }
    // A 12-lead exam uses the 13-channel layout as well; its thirteenth pair repeats one of the
    // twelve leads.
    const bool derivacoesValidas = NumeroDerivacoes == 3 || NumeroDerivacoes == 12 || NumeroDerivacoes == 13;
    pToolbarButtonLaudo->setEnabled(pFrmLaudo != nullptr);
    if (aberto && !pClientDataSetRegistros.IsEmpty() && derivacoesValidas) {
        // RecNo counts from 1, so the first row disables Anterior and a row equal to RecordCount
        // disables Proximo. With a single record both stay disabled.
        pToolbarButtonAnterior->setEnabled(pClientDataSetRegistros.RecNo() != 1);
        pToolbarButtonProximo->setEnabled(pClientDataSetRegistros.RecNo() != pClientDataSetRegistros.RecordCount());
        for (QWidget *w : std::initializer_list<QWidget *>{
                 pDBEditFC, pToolbarButtonMedidas, pToolbarButtonNota, pToolbarButtonExportar, pToolbarButtonBalde, pPanelCor,
                 pToolbarButtonSelecaoImpressao, pToolbarButtonSelecaoTipo, pComboBoxTipoRegistro})
            w->setEnabled(true);
        AlocaBuffers();
        CriaGrade();
        const bool tres = NumeroDerivacoes == 3;
        // The page is made current before the layout runs, because the layout functions read the
        // width and height of that page's paint box.
        pNotebookRegistros->setCurrentWidget(tres ? pPanelFundoGrade3 : pPanelFundoGrade13);
        pToolbarButtonSelecaoTipo->setVisible(!tres);
        pGroupBoxTipoRegistro->setVisible(!tres);
        if (tres)
            LayoutTresDerivacoes();
        else
            LayoutTrezeCanais();
        // The names must be ready before the record is loaded: for a 12-lead exam CarregaRegistro
        // takes the bottom strip's name from NomesCanais and writes it over the one placed here.
        NomesDosCanais();
        CarregaRegistro();
        PosicionaRotulos();
        pToolbarButtonImprimir->setEnabled(TpFrmCentralDeImpressao::ExisteImpressora());
        ProximaJanela = 99;
        return;
    }
    // Without the grid image the paint handler returns before drawing, so no earlier record
    // remains on view behind the message.
    ImagemGrade.reset();
    ProximaJanela = 99;
    platform::ui::MessageBox(StrId(48077), StrId(49972), platform::ui::MessageIcon::None,
                             platform::ui::MessageButtons::Ok);
}

void TpFrmRegistros::FormHide()
{
    // The tile is rebuilt at the next FormShow, which also picks up any change in the pixels per
    // centimetre.
    ImagemGrade.reset();
    DevolveLaudo();
}

void TpFrmRegistros::pToolbarButtonSairClick() { SetModalResult(1); }

// ---- Navigation and the measurement window ----

void TpFrmRegistros::pToolbarButtonAnteriorClick()
{
    if (!pClientDataSetRegistros.Active() || NumeroCanais == 0)
        return;
    pClientDataSetRegistros.Prior();
    CarregaRegistro();
    // Having stepped back, there is a following record again, so Proximo is enabled without a
    // test; only the first row needs checking.
    pToolbarButtonProximo->setEnabled(true);
    if (pClientDataSetRegistros.RecNo() == 1)
        pToolbarButtonAnterior->setEnabled(false);
}

void TpFrmRegistros::pToolbarButtonProximoClick()
{
    if (!pClientDataSetRegistros.Active() || NumeroCanais == 0)
        return;
    pClientDataSetRegistros.Next();
    CarregaRegistro();
    pToolbarButtonAnterior->setEnabled(true);
    // This mirrors the step back: the end is reached when RecNo, counted from 1, equals the number
    // of records.
    if (pClientDataSetRegistros.RecNo() >= pClientDataSetRegistros.RecordCount())
        pToolbarButtonProximo->setEnabled(false);
}

void TpFrmRegistros::pToolbarButtonMedidasClick()
{
    TpDataModuleKinvexFirebird *m = pDataModuleKinvexFirebird;
    if (m == nullptr || !pClientDataSetRegistros.Active() || NumeroCanais == 0)
        return;
    {
        auto medidas = std::make_unique<TpFrmMedidas>(this);
        // The measuring window clones the data module's records, not the viewer's, so the viewer's
        // position has to be passed on through that cursor before the window is shown.
        m->pClientDataSetRegistros.SetRecNo(pClientDataSetRegistros.RecNo());
        medidas->ShowModal();
    }
    platform::db::TClientDataSet &r = pClientDataSetRegistros;
    // RegistroExibido holds the number written by the last CarregaRegistro. A difference means
    // that the viewer's row changed while the measuring window was open, and only then are the
    // traces loaded again.
    if (r.FieldByName(QStringLiteral("NumeroRegistro")).AsInteger() != RegistroExibido) {
        CarregaRegistro();
        if (r.RecNo() == 1)
            pToolbarButtonAnterior->setEnabled(false);
        if (r.RecNo() < r.RecordCount())
            pToolbarButtonProximo->setEnabled(true);
    }
}

// ---- Layout ----

int TpFrmRegistros::PaintBoxAltura() const { return PaintBoxLayout->height(); }

// Creates or replaces one channel on the current paint box, so PaintBoxLayout must be set first.
// The rectangle spans the full height of the box and the baseline alone sets the row, which leaves
// a tall wave room to reach into neighbouring rows.
void TpFrmRegistros::CriaCanal(int slot, int esquerda, int direita, int linhaDeBase)
{
    Canais[std::size_t(slot)] =
        std::make_unique<TCanalPanel>(PaintBoxLayout, cv::TRect{esquerda, 0, direita, PaintBoxAltura()}, linhaDeBase);
}

void TpFrmRegistros::LayoutTresDerivacoes()
{
    PaintBoxLayout = pPaintBoxGrade3;
    NumeroCanais = 3;
    // Dropping every channel first keeps those of a previous 13-channel layout from surviving
    // beside the new ones.
    for (auto &c : Canais)
        c.reset();
    const int h = PaintBoxAltura();
    for (int i = 0; i < 3; ++i) {
        // The baselines sit in the middle of three equal bands: for a height of 600 they fall at
        // 100, 300 and 500.
        const int linha = h * (2 * i + 1) / 6;
        CriaCanal(i, 200, 900, linha);
        // An average is stored PrimeiraMedia places after its strip and shares its baseline, so
        // the pair reads as one row.
        CriaCanal(i + PrimeiraMedia, 100, 180, linha);
    }
}

void TpFrmRegistros::LayoutTrezeCanais()
{
    PaintBoxLayout = pPaintBoxGrade13;
    NumeroCanais = 13;
    for (auto &c : Canais)
        c.reset();
    const int w = PaintBoxLayout->width();
    const int h = PaintBoxAltura();
    for (int i = 0; i < 6; ++i) {
        // The height is divided into seven bands, six for the two columns and one for the bottom
        // strip. For a height of 700 the baselines are 50, 150, 250, 350, 450 and 550, and the
        // bottom one is 650.
        const int linha = h * (2 * i + 1) / 14;
        CriaCanal(i, 110, w / 2 - 10, linha);
        // Leads 0 to 5 fill the left column and 6 to 11 the right. For a width of 1000 the strips
        // run from 110 to 490 and from 610 to 990, with the averages in the space before them.
        CriaCanal(i + 6, w / 2 + 110, w - 10, linha);
        CriaCanal(i + PrimeiraMedia, 30, 109, linha);
        CriaCanal(i + 6 + PrimeiraMedia, w / 2 + 28, w / 2 + 108, linha);
    }
    const int linhaInferior = h * 13 / 14;
    CriaCanal(12, 110, w, linhaInferior);
    CriaCanal(12 + PrimeiraMedia, 30, 109, linhaInferior);
}

void TpFrmRegistros::NomesDosCanais()
{
    // The data module is used without a test because FormShow gets here only with a valid lead
    // count, which it reads from this same open dataset.
    const platform::db::TClientDataSet &ergometrias = pDataModuleKinvexFirebird->pClientDataSetErgometrias;
    const bool tres = NumeroDerivacoes == 3;
    const int n = tres ? 3 : 13;
    // All 13 names are cleared first, so a 3-lead exam does not keep names of an earlier 13-lead
    // one in the remaining places.
    for (int k = 0; k < 13; ++k)
        NomesCanais[std::size_t(k)].clear();
    for (int k = 0; k < n; ++k) {
        const QString campo = tres ? QStringLiteral("NomeCanal%1_3Der").arg(k + 1)
                                   : QStringLiteral("NomeCanal%1_13Der").arg(k + 1);
        NomesCanais[std::size_t(k)] = ergometrias.FieldByName(campo).AsString();
    }
    if (tres) {
        for (int k = 0; k < 3; ++k)
            MostraNome(pPanel3[std::size_t(k)], NomesCanais[std::size_t(k)]);
    } else {
        for (int k = 0; k < 13; ++k)
            MostraNome(pPanel[std::size_t(k)], NomesCanais[std::size_t(k)]);
    }
}

void TpFrmRegistros::MostraNome(CaixaNome &caixa, const QString &nome)
{
    // The padding gives each of the four labels a character even for a short name: "V1" becomes
    // "V", "1" and two blanks, which also overwrites the letters of a longer name shown before. A
    // name of more than four characters is cut.
    const QString texto = nome + QStringLiteral("    ");
    const int alturaL1 = AlturaPrimeiraLetra(nome);
    // L1 stands on the letters below it: a long name leaves it no height at all.
    caixa.Letras[0]->setGeometry(0, 0, LarguraCaixaNome, std::max(alturaL1, 0));
    // The lower letters are stacked from the bottom of the first one: with a first height of 53
    // they start at 53, 66 and 79.
    int y = std::max(alturaL1, 0);
    for (int i = 0; i < 4; ++i) {
        QLabel *l = caixa.Letras[std::size_t(i)];
        l->setText(texto.mid(i, 1));
        if (i > 0) {
            l->setGeometry(0, y, LarguraCaixaNome, AlturaLetra);
            y += AlturaLetra;
        }
    }
}

void TpFrmRegistros::PosicionaRotulos()
{
    const int w = PaintBoxLayout->width();
    if (NumeroCanais == 3) {
        const int h = PaintBoxAltura() / 6;
        for (int i = 0; i < 3; ++i) {
            QFrame *p = pPanel3[std::size_t(i)].Painel;
            // The box starts 35 pixels above its row's baseline: for a height of 600 the tops are
            // 65, 265 and 465, beside baselines at 100, 300 and 500.
            p->move(70, (2 * i + 1) * h - 35);
            p->raise();
        }
        return;
    }
    const int h = PaintBoxAltura() / 14;
    for (int i = 0; i < 6; ++i) {
        // For a height of 700 the unit is 50, so the tops are 10, 110, 210 and so on, and the
        // bottom box is at 610, each 40 pixels above its baseline.
        const int topo = i == 0 ? 10 : 2 * i * h + 10;
        pPanel[std::size_t(i)].Painel->move(0, topo);
        pPanel[std::size_t(i + 6)].Painel->move(w / 2, topo);
    }
    pPanel[12].Painel->move(0, 12 * h + 10);
    // The boxes share their parent with the paint box that fills the page, so they are raised to
    // stay visible over the drawing.
    for (auto &c : pPanel)
        c.Painel->raise();
}

// ---- One record ----

void TpFrmRegistros::LeAmostras(const QString &campo, std::vector<std::int16_t> &buffer, int bytes)
{
    LeBlobAmostras(pClientDataSetRegistros.FieldByName(campo).AsBytes(), buffer, bytes);
}

void TpFrmRegistros::LeBlobAmostras(const QByteArray &blob, std::vector<std::int16_t> &buffer, int bytes)
{
    // A blob shorter than the layout leaves zeros after its end, never an earlier record's samples.
    std::fill(buffer.begin(), buffer.end(), std::int16_t(0));
    TFifo fifo(LimiteFifo);
    fifo.Escreve(blob);
    // The limit is the buffer's own size in bytes, so a caller asking for more than was allocated
    // cannot cause a write past its end.
    bytes = std::min<int>(bytes, int(buffer.size() * sizeof(std::int16_t)));
    const int lidos = fifo.Le(buffer.data(), bytes);
    // Samples are stored in little-endian order, so they need swapping only on a big-endian
    // machine. Halving the byte count converts just the complete samples that were read.
    if constexpr (std::endian::native == std::endian::big) {
        for (int i = 0; i < lidos / 2; ++i)
            buffer[std::size_t(i)] = qFromLittleEndian(buffer[std::size_t(i)]);
    }
}

void TpFrmRegistros::LeCores()
{
    const QByteArray cores = pClientDataSetRegistros.FieldByName(QStringLiteral("Cores")).AsBytes();
    // Black is set first, so leads without a stored colour stay black. Four bytes make one colour:
    // a blob of 10 bytes supplies two, and its last two bytes are ignored.
    CoresCanais.fill(cv::clBlack);
    const int n = std::min<int>(int(cores.size()) / 4, 13);
    for (int i = 0; i < n; ++i)
        CoresCanais[std::size_t(i)] = qFromLittleEndian<std::int32_t>(cores.constData() + 4 * i);
}

// Loads the cursor's current row into the window. The channels and buffers must already exist,
// because the widths of the channels decide how many samples are drawn.
void TpFrmRegistros::CarregaRegistro()
{
    platform::db::TClientDataSet &r = pClientDataSetRegistros;
    const auto campo = [&r](const char *nome) -> platform::db::TField & {
        return r.FieldByName(QLatin1String(nome));
    };
    const int s = AmostrasPorBloco();
    const int m = AmostrasPorMedia();

    // 1. Counter.
    RegistroExibido = campo("NumeroRegistro").AsInteger();
    pPanelRegistro->setText(QStringLiteral("%1/%2").arg(RegistroExibido).arg(r.RecordCount()));

    // 2. Status bar.
    const int velocidade = campo("Velocidade").AsInteger();
    PaineisStatus[0]->setText(QStringLiteral("Vel: %1 mm/s").arg(velocidade));
    QString filtros = QStringLiteral("Filtros:");
    if (campo("Filtro60Hz").AsInteger() != 0)
        filtros += QStringLiteral(" Rede");
    if (campo("FiltroMuscular").AsInteger() != 0)
        filtros += QStringLiteral(" Musc");
    PaineisStatus[1]->setText(filtros);
    PaineisStatus[2]->setText(campo("Nota").AsString());

    // 3. Colours. 4. Samples.
    LeCores();
    // The blobs hold one block per lead, one after the other, with 2 bytes per sample. For
    // example, 12 leads of 1000 samples take 24000 bytes, and slot 2 starts at sample 2000.
    const int blocos = NumeroDerivacoes == 3 ? 3 : NumeroDerivacoes;
    LeAmostras(QStringLiteral("Amostras"), BufferAmostras, 2 * blocos * s);
    LeAmostras(QStringLiteral("Medias"), BufferMedias, 2 * blocos * m);
    // The stored beat length counts samples of one block: never beyond it.
    int v = std::clamp(campo("ComprimentoMedias").AsInteger(), 0, m);

    // 5. Samples of the strips.
    const bool cinquenta = velocidade == 50;
    // A stored speed other than 50 is drawn at 25 mm/s, although the status bar still shows the
    // stored number.
    const int veloc = cinquenta ? 50 : 25;
    const float escala = EscalaDeDescarte();
    int a = NumeroCanais == 3 ? int(std::trunc(escala * float(pPaintBoxGrade3->width())))
                              : int(std::trunc(escala * float(Canais[0]->PegaLargura())));
    if (cinquenta) {
        // At 50 mm/s a sample takes twice the width, so half as many fill the same strip: 2
        // samples per pixel over 380 pixels give 760 at 25 mm/s and 380 at 50.
        a /= 2;
        v /= 2;
    }
    // The count must stay between 0 and one block, because the drawing starts at s minus this
    // count; a larger value would reach back into the previous lead's block.
    a = std::clamp(a, 0, s);

    // 6. The pairs.
    const auto desenhaPar = [&](int par, int slot, int amostras, bool esquerda) {
        TCanalPanel &faixa = *Canais[std::size_t(par)];
        TCanalPanel &media = *Canais[std::size_t(par + PrimeiraMedia)];
        faixa.AlteraVelocidade(veloc);
        media.AlteraVelocidade(veloc);
        // The strip shows the end of the lead's block: for slot 2, blocks of 1000 and 760 samples,
        // it runs from sample 2240 to 2999. The average is taken from the start of its own block
        // instead.
        faixa.Desenha(BufferAmostras.data() + std::size_t(slot) * s + (s - amostras), amostras, esquerda, false, 0, 0,
                      true);
        media.Desenha(BufferMedias.data() + std::size_t(slot) * m, v, false, false, 0, 0, true);
    };
    const int pares = NumeroCanais == 3 ? 3 : 12;
    for (int i = 0; i < pares; ++i)
        desenhaPar(i, i, a, NumeroCanais == 3);

    // 7. The bottom strip.
    if (NumeroCanais == 13) {
        const int a2 = std::clamp(int(std::trunc(escala * float(Canais[12]->PegaLargura()))), 0, s);
        int slot = 12;
        if (NumeroDerivacoes == 12) {
            // A 12-lead record holds slots 0 to 11 only.
            CanalRitmo = std::clamp(campo("CanalRitmo").AsInteger(), 0, 11);
            slot = CanalRitmo;
            MostraNome(pPanel[12], NomesCanais[std::size_t(CanalRitmo)]);
        }
        desenhaPar(12, slot, a2, true);
    }

    // 9. Type. 10. Print selection.
    if (!pGroupBoxTipoRegistro->isHidden())
        pComboBoxTipoRegistro->setCurrentIndex(campo("TipoRegistro").AsInteger());
    const bool imprime = campo("Imprime").AsInteger() != 0;
    // In Qt setChecked does not emit clicked, so showing the stored selection does not run the
    // button's handler.
    pToolbarButtonSelecaoImpressao->setChecked(imprime);
    pToolbarButtonSelecaoImpressao->setText(platform::text::LoadStr(StrId(imprime ? 23349 : 23348)));

    // 11.
    PaintBoxLayout->Repaint();
}

// ---- Drawing ----

int TpFrmRegistros::SlotDaCor(int par) const
{
    // Colours of a 3-lead exam lie in slots 0, 1 and 6, while its samples lie in blocks 0, 1 and
    // 2. The third pair therefore takes colour 6 but sample block 2.
    if (NumeroCanais == 3)
        return SlotsTresDerivacoes[std::size_t(par)];
    // The bottom strip of a 12-lead exam repeats a lead, so it takes that lead's colour and
    // matches its other trace.
    if (NumeroDerivacoes == 12 && par == 12)
        return CanalRitmo;
    return par;
}

void TpFrmRegistros::pPaintBoxGrade13Paint()
{
    if (!ImagemGrade || NumeroCanais == 0)
        return;
    cv::TCanvasPanel *caixa = PaintBoxLayout;
    const bool colore = pToolbarButtonBalde->isChecked();
    for (int par = 0; par < NumeroCanais; ++par) {
        // The stored colours show only while the bucket button is down; otherwise the traces are
        // black. Strip and average of a pair get the same colour.
        const cv::TColor cor = colore ? CoresCanais[std::size_t(SlotDaCor(par))] : cv::clBlack;
        for (int slot : {par, par + PrimeiraMedia})
            if (Canais[std::size_t(slot)])
                Canais[std::size_t(slot)]->AlteraCor(cor);
    }
    // The grid covers the background, so it has to be drawn before the traces.
    DesenhaGrade(caixa->Canvas());
    for (int par = 0; par < NumeroCanais; ++par)
        for (int slot : {par, par + PrimeiraMedia})
            if (Canais[std::size_t(slot)])
                Canais[std::size_t(slot)]->Redesenha(false, 0, 0);
}

// Builds one tile of about 2 by 2 cm that DesenhaGrade repeats over the whole box. At 39.5 pixels
// per cm the tile is 80 pixels wide; without pKinvex it shrinks to a single pixel.
void TpFrmRegistros::CriaGrade()
{
    const float pxX = pKinvex != nullptr ? pKinvex->PegaPxPorCm_Largura() : 0.0f;
    const float pxY = pKinvex != nullptr ? pKinvex->PegaPxPorCm_Altura() : 0.0f;
    const int w = int(std::trunc((double(pxX) + 0.5) * 2));
    const int h = int(std::trunc((double(pxY) + 0.5) * 2));
    cv::TBitmap tile(w, h);
    cv::TCanvas &c = tile.Canvas();
    c.Brush.Color = cv::clWhite;
    c.FillRect(cv::TRect{0, 0, w, h});
    const auto caneta = [&c](cv::TColor cor) { c.Pen = cv::TPen{cor, 1, cv::psSolid, cv::pmCopy}; };
    // Each position is computed from the line's index and rounded, so the rounding error does not
    // add up across the tile.
    const auto posicao = [](int i, float passo) { return int(std::trunc(double(i) * double(passo) + 0.5)); };
    const float fw = float(w * 0.05);
    const float fh = float(h * 0.05);
    std::array<int, 3> maioresX{};
    std::array<int, 3> maioresY{};
    caneta(CorLinhaMenor);
    for (int i = 1; i <= 19; ++i) {
        const int x = posicao(i, fw);
        // A twentieth of the tile is 1 mm, so every fifth line is a major one. In an 80-pixel tile
        // the minor lines start at 4, 8, 12 and 16, and the major ones fall at 20, 40 and 60.
        if (i % 5 == 0) {
            maioresX[std::size_t(i / 5 - 1)] = x;
            continue;
        }
        c.MoveTo(x, 0);
        c.LineTo(x, h);
    }
    for (int i = 1; i <= 19; ++i) {
        const int y = posicao(i, fh);
        if (i % 5 == 0) {
            maioresY[std::size_t(i / 5 - 1)] = y;
            continue;
        }
        c.MoveTo(0, y);
        c.LineTo(w, y);
    }
    // The major lines are drawn after the minor ones so that the lighter lines do not cut through
    // them at the crossings.
    caneta(CorLinhaMaior);
    for (int x : maioresX) {
        c.MoveTo(x, 0);
        c.LineTo(x, h);
    }
    for (int y : maioresY) {
        c.MoveTo(0, y);
        c.LineTo(w, y);
    }
    // Only the top and left edges get a line, since the next tile supplies the line at the right
    // and bottom; drawing all four would double it at each seam.
    c.MoveTo(w, 0);
    c.LineTo(0, 0);
    c.LineTo(0, h);
    ImagemGrade = std::make_unique<cv::TBitmap>(w, h);
    ImagemGrade->Canvas().Draw(0, 0, tile.Image());
}

void TpFrmRegistros::DesenhaGrade(cv::TCanvas &canvas)
{
    if (!ImagemGrade)
        return;
    const int w = ImagemGrade->Width();
    // A width below 1 would leave x and y unchanged, and the loop below would not end.
    if (w < 1)
        return;
    const cv::TRect clip = canvas.ClipRect();
    // Tiling starts at the canvas origin and not at the corner of the clip area, so a partial
    // repaint puts the lines exactly where they already were.
    int x = 0;
    int y = 0;
    while (y < clip.Bottom) {
        canvas.StretchDraw(cv::TRect{x, y, x + w, y + w}, ImagemGrade->Image());
        x += w;
        // A row ends once the next tile would start beyond the clip's right edge: with tiles of 80
        // and an edge at 200, tiles are drawn at 0, 80 and 160 before the next row begins.
        if (x > clip.Right) {
            x = 0;
            y += w;
        }
    }
}

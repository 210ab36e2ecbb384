#include "review/TpFrmAjusteFiduciais.h"

#include "components/ReducaoDeColunas.h"
#include "components/TCanalPanel.h"
#include "platform/canvas/TCanvasPanel.h"
#include "platform/text/RegionalSettings.h"
#include "review/PontosFiduciais.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "settings/ControlesConfiguracao.h"
#include "settings/TpFrmDialogoConfigGerais.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

TpFrmAjusteFiduciais *pFrmAjusteFiduciais = nullptr;

namespace {

namespace cv = platform::canvas;

// Colours and trace-following of the four cursors, in their order.
struct AparenciaCursor {
    cv::TColor cor;
    bool segueTracado;
};
constexpr AparenciaCursor Cursores[TpFrmAjusteFiduciais::NumeroCursores] = {
    {0xFFFF00, true},  // isoelectric: cyan
    {0x0000FF, false}, // R peak: red
    {0x00FFFF, true},  // J: yellow
    {0x00FF00, false}, // Y: green
};

// The side of the scroll box, which the drawing panel fills at zoom 2 (less 10 pixels).
constexpr int LadoCaixa = 420;

// The J-to-Y rule of the settings; the settings' own default while there is no settings store.
int RegraDasConfiguracoes()
{
    return pFrmDialogoConfigGerais != nullptr ? pFrmDialogoConfigGerais->TempoAposY_MedidaST : fiduciais::Regra80ms;
}

// An offset in samples as the panels show it: milliseconds, fixed with 2 decimals.
QString TextoMs(int amostras)
{
    const int r = TValoresProporcionaisAAmostragem::Instancia().GetAmostragem();
    return platform::text::FloatToStrF(double(amostras) * 1000.0 / r, platform::text::ffFixed, 4, 2);
}

QLabel *Painel(QWidget *pai, const char *nome)
{
    auto *p = new QLabel(pai);
    p->setObjectName(QLatin1String(nome));
    p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    p->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    p->setMinimumWidth(p->fontMetrics().horizontalAdvance(QStringLiteral("-0000,00")) + 8);
    return p;
}

} // namespace

// Passes the paint box's mouse and the key edit's keys and focus to the form's handlers.
class TpFrmAjusteFiduciais::Eventos : public QObject {
public:
    explicit Eventos(TpFrmAjusteFiduciais &f) : QObject(&f), form(f) {}

    bool eventFilter(QObject *alvo, QEvent *evento) override
    {
        if (alvo == form.pPaintBoxFiduciais)
            return doPaintBox(evento);
        if (alvo == form.pEditNavegacaoGrafico)
            return doEdit(evento);
        return false;
    }

private:
    bool doPaintBox(QEvent *evento)
    {
        switch (evento->type()) {
        case QEvent::MouseButtonPress: {
            const auto *m = static_cast<QMouseEvent *>(evento);
            if (m->button() != Qt::LeftButton)
                return false;
            const QPoint p = m->position().toPoint();
            form.pPaintBoxFiduciaisMouseDown(p.x(), p.y());
            return true;
        }
        case QEvent::MouseMove: {
            const auto *m = static_cast<QMouseEvent *>(evento);
            if (!form.arrastando_ || !m->buttons().testFlag(Qt::LeftButton))
                return false;
            const QPoint p = m->position().toPoint();
            form.pPaintBoxFiduciaisDragOver(p.x(), p.y());
            return true;
        }
        case QEvent::MouseButtonRelease: {
            const auto *m = static_cast<QMouseEvent *>(evento);
            if (m->button() != Qt::LeftButton || !form.arrastando_)
                return false;
            form.pPaintBoxFiduciaisEndDrag();
            return true;
        }
        default:
            return false;
        }
    }

    bool doEdit(QEvent *evento)
    {
        switch (evento->type()) {
        case QEvent::FocusIn:
            if (form.Canal)
                form.Canal->DestacaCursorAtual();
            return false;
        case QEvent::FocusOut:
            if (form.Canal)
                form.Canal->RemoveCirculos();
            return false;
        case QEvent::KeyPress:
            return form.pEditNavegacaoGraficoKeyDown(static_cast<QKeyEvent *>(evento)->key());
        default:
            return false;
        }
    }

    TpFrmAjusteFiduciais &form;
};

TpFrmAjusteFiduciais::TpFrmAjusteFiduciais(QWidget *owner) : FormularioDaRevisao(owner)
{
    setObjectName(QStringLiteral("pFrmAjusteFiduciais"));

    pScrollBoxFiduciais = new QScrollArea(this);
    pScrollBoxFiduciais->setObjectName(QStringLiteral("pScrollBoxFiduciais"));
    pScrollBoxFiduciais->setFixedSize(LadoCaixa, LadoCaixa);
    pScrollBoxFiduciais->setWidgetResizable(false);
    pPanelFiduciais = new QWidget;
    pPanelFiduciais->setObjectName(QStringLiteral("pPanelFiduciais"));
    pPanelFiduciais->resize(LadoCaixa - 10, LadoCaixa - 10);
    pPaintBoxFiduciais = new cv::TCanvasPanel(pPanelFiduciais);
    pPaintBoxFiduciais->setObjectName(QStringLiteral("pPaintBoxFiduciais"));
    pPaintBoxFiduciais->SetColor(cv::clBlack);
    pPaintBoxFiduciais->setGeometry(0, 0, LadoCaixa - 10, LadoCaixa - 10);
    pPaintBoxFiduciais->OnPaint = [this] { pPaintBoxFiduciaisPaint(); };
    pScrollBoxFiduciais->setWidget(pPanelFiduciais);

    auto *direita = new QVBoxLayout;
    const auto linha = [&](const QString &antes, QLabel *painel, const QString &depois) {
        auto *l = new QHBoxLayout;
        auto *rotulo = new QLabel(antes, this);
        rotulo->setMinimumWidth(rotulo->fontMetrics().horizontalAdvance(QString::fromUtf8("Ponto isoelétrico a")) + 4);
        l->addWidget(rotulo);
        l->addWidget(painel);
        l->addWidget(new QLabel(depois, this));
        l->addStretch();
        direita->addLayout(l);
    };
    pPanelPosicaoISP = Painel(this, "pPanelPosicaoISP");
    pPanelPosicaoPTJ = Painel(this, "pPanelPosicaoPTJ");
    pPanelPosicaoPTY = Painel(this, "pPanelPosicaoPTY");
    linha(QString::fromUtf8("Ponto isoelétrico a"), pPanelPosicaoISP, QStringLiteral("ms do pico da onda R"));
    linha(QStringLiteral("Ponto J  a"), pPanelPosicaoPTJ, QStringLiteral("ms do pico da onda R"));
    linha(QStringLiteral("Ponto Y  a"), pPanelPosicaoPTY, QStringLiteral("ms do  ponto J"));

    pRadioGroupPosPTY = new TRadioGroup(QString::fromUtf8("Distância J-Y "),
                                        {QStringLiteral("R-R sobre 16"), QStringLiteral("R-R sobre 8"),
                                         QStringLiteral("80 ms")},
                                        this);
    pRadioGroupPosPTY->setObjectName(QStringLiteral("pRadioGroupPosPTY"));
    pRadioGroupPosPTY->SetItemIndex(ModoST);
    direita->addWidget(pRadioGroupPosPTY);

    pComboBoxZoom = new QComboBox(this);
    pComboBoxZoom->setObjectName(QStringLiteral("pComboBoxZoom"));
    pComboBoxZoom->addItems({QStringLiteral("2 X"), QStringLiteral("3 X"), QStringLiteral("4 X"), QStringLiteral("5 X")});
    auto *zoom = new QHBoxLayout;
    zoom->addWidget(pComboBoxZoom);
    zoom->addStretch();
    direita->addLayout(zoom);

    // Takes the keys; its text plays no part, so it shows none.
    pEditNavegacaoGrafico = new QLineEdit(this);
    pEditNavegacaoGrafico->setObjectName(QStringLiteral("pEditNavegacaoGrafico"));
    pEditNavegacaoGrafico->setFixedWidth(0);
    direita->addWidget(pEditNavegacaoGrafico);
    direita->addStretch();

    pBotaoDefault = new QPushButton(QStringLiteral("&Default"), this);
    pBotaoDefault->setObjectName(QStringLiteral("pBotaoDefault"));
    pBotaoOk = new QPushButton(QStringLiteral("&Ok"), this);
    pBotaoOk->setObjectName(QStringLiteral("pBotaoOk"));
    pBotaoCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    pBotaoCancelar->setObjectName(QStringLiteral("pBotaoCancelar"));
    SetButtonModalResult(pBotaoOk, platform::ui::mrOk);
    SetButtonModalResult(pBotaoCancelar, platform::ui::mrCancel);
    for (QPushButton *b : {pBotaoDefault, pBotaoOk, pBotaoCancelar})
        b->setAutoDefault(false);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(pBotaoDefault);
    botoes->addStretch();
    botoes->addWidget(pBotaoOk);
    botoes->addWidget(pBotaoCancelar);
    direita->addLayout(botoes);

    auto *principal = new QHBoxLayout(this);
    principal->addWidget(pScrollBoxFiduciais, 0, Qt::AlignTop);
    principal->addLayout(direita);
    setFixedSize(sizeHint());

    eventos_ = new Eventos(*this);
    pPaintBoxFiduciais->installEventFilter(eventos_);
    pEditNavegacaoGrafico->installEventFilter(eventos_);
    // The panel changes its size only for a new drawing, which starts centred.
    for (QScrollBar *barra : {pScrollBoxFiduciais->horizontalScrollBar(), pScrollBoxFiduciais->verticalScrollBar()})
        connect(barra, &QScrollBar::rangeChanged, barra, [barra](int minimo, int maximo) {
            barra->setValue((minimo + maximo) / 2);
        });
    connect(pRadioGroupPosPTY, &TRadioGroup::Click, this, [this] { pRadioGroupPosPTYClick(); });
    connect(pComboBoxZoom, &QComboBox::currentIndexChanged, this, [this] { pComboBoxZoomChange(); });
    connect(pBotaoDefault, &QPushButton::clicked, this, [this] { pBotaoDefaultClick(); });
}

TpFrmAjusteFiduciais::~TpFrmAjusteFiduciais()
{
    // The channel draws on the paint box: it goes first, and the controls, which go after this
    // form's members, call nothing of it any more.
    pPaintBoxFiduciais->removeEventFilter(eventos_);
    pEditNavegacaoGrafico->removeEventFilter(eventos_);
    pPaintBoxFiduciais->OnPaint = nullptr;
    Canal.reset();
}

void TpFrmAjusteFiduciais::SetBatimentoMedio(const std::int16_t *amostras, int n)
{
    if (amostras == nullptr || n <= 0)
        BatimentoMedio.clear();
    else
        BatimentoMedio.assign(amostras, amostras + n);
}

void TpFrmAjusteFiduciais::SetModoST(int modo)
{
    if (modo >= fiduciais::RegraRR16 && modo <= fiduciais::Regra80ms)
        ModoST = modo;
}

void TpFrmAjusteFiduciais::FormShow()
{
    {
        const QSignalBlocker bloqueio(pComboBoxZoom);
        pComboBoxZoom->setCurrentIndex(0);
    }
    MontaCanal(2);
    EscrevePaineis();
    // A change of the selection recomputes the Y distance as the user's choice would.
    pRadioGroupPosPTY->SetItemIndex(ModoST);
    // The keys move the cursors from the start.
    pEditNavegacaoGrafico->setFocus(Qt::OtherFocusReason);
}

void TpFrmAjusteFiduciais::FormClose()
{
    arrastando_ = false;
    Canal.reset();
    std::vector<std::int16_t>().swap(BatimentoMedio);
}

void TpFrmAjusteFiduciais::MontaCanal(int zoom)
{
    const int z = std::clamp(zoom, 2, 5);
    Canal.reset();
    arrastando_ = false;
    // 1. The square panel; the scroll bars centre it when their ranges follow its size.
    const int lado = z == 2 ? std::max(pScrollBoxFiduciais->width() - 10, 16) : z * 160;
    pPanelFiduciais->resize(lado, lado);
    pPaintBoxFiduciais->setGeometry(0, 0, lado, lado);
    pPaintBoxFiduciais->Repaint();

    // 2. The channel at z x 50 mm/s and z x 10 mm/mV.
    const cv::TRect retangulo{4, 4, lado - 4, lado - 4};
    Canal = std::make_unique<TCanalPanel>(pPaintBoxFiduciais, retangulo, lado / 2);
    Canal->AlteraCor(cv::clWhite);
    Canal->AlteraVelocidade(z * 50);
    Canal->AlteraFatorDeGanho(z);
    const int n = NumeroAmostras();
    if (n == 0) {
        PicoR = IndiceIsoeletrico = IndiceJ = IndiceY = -1;
        return;
    }
    const std::int16_t *batimento = BatimentoMedio.data();
    Canal->AlteraLinhaDeBase(Canal->CalculaLinhaDeBase(batimento, n, 10, retangulo));

    // 3. The cursors, then the beat centred.
    for (const AparenciaCursor &a : Cursores) {
        const int i = Canal->AdicionaCursor(&pPaintBoxFiduciais->Canvas());
        TCursorCanal *cursor = Canal->Cursores.PegaCursor(i);
        cursor->Cor = a.cor;
        cursor->SegueTracado = a.segueTracado;
    }
    Canal->Desenha(batimento, n, false, false, 0, 0, true);

    // 4. - 6.
    PicoR = fiduciais::BuscaPicoR(batimento, n);
    PosicionaPontos();
}

int TpFrmAjusteFiduciais::Valor(int indice) const
{
    const int n = NumeroAmostras();
    return n == 0 ? 0 : BatimentoMedio[std::size_t(std::clamp(indice, 0, n - 1))];
}

void TpFrmAjusteFiduciais::PosicionaPontos()
{
    const int n = NumeroAmostras();
    if (!Canal || n == 0 || PicoR < 0)
        return;
    const fiduciais::Indices i = fiduciais::CalculaIndices(PicoR, n, PontoIsoeletrico, PontoJ, PontoST);
    IndiceIsoeletrico = i.Isoeletrico;
    IndiceJ = i.J;
    IndiceY = i.Y;
    const int amostras[NumeroCursores] = {IndiceIsoeletrico, PicoR, IndiceJ, IndiceY};
    for (int c = 0; c < NumeroCursores; ++c)
        if (TCursorCanal *cursor = Canal->Cursores.PegaCursor(c))
            cursor->MoveParaAmostra(amostras[c], Valor(amostras[c]));
}

void TpFrmAjusteFiduciais::EscrevePaineis()
{
    pPanelPosicaoISP->setText(TextoMs(PontoIsoeletrico));
    pPanelPosicaoPTJ->setText(TextoMs(PontoJ));
    pPanelPosicaoPTY->setText(TextoMs(PontoST));
}

void TpFrmAjusteFiduciais::pPaintBoxFiduciaisMouseDown(int x, int y)
{
    if (!Canal || Canal->Cursores.Count() == 0)
        return;
    Canal->RemoveCirculos();
    int maisProximo = 0;
    long long menor = 0;
    for (int c = 0; c < Canal->Cursores.Count(); ++c) {
        const TCursorCanal *cursor = Canal->Cursores.PegaCursor(c);
        const long long dx = cursor->X - x, dy = cursor->Y - y;
        const long long d = dx * dx + dy * dy;
        if (c == 0 || d < menor) {
            menor = d;
            maisProximo = c;
        }
    }
    Canal->CursorAtual = maisProximo;
    Canal->DestacaCursorAtual();
    // The cursor follows the moves from here on; a click alone leaves it where it is.
    arrastando_ = true;
}

void TpFrmAjusteFiduciais::pPaintBoxFiduciaisDragOver(int x, int y)
{
    if (arrastando_)
        MoveCursorAtual(x, y);
}

void TpFrmAjusteFiduciais::pPaintBoxFiduciaisEndDrag()
{
    arrastando_ = false;
    pEditNavegacaoGrafico->setFocus(Qt::MouseFocusReason);
}

void TpFrmAjusteFiduciais::MoveCursorAtual(int x, int y)
{
    const int n = NumeroAmostras();
    if (!Canal || n == 0 || PicoR < 0)
        return;
    TCursorCanal *cursor = Canal->Cursores.PegaCursor(Canal->CursorAtual);
    if (cursor == nullptr)
        return;
    switch (Canal->CursorAtual) {
    case CursorIsoeletrico:
        cursor->MoveParaPixel(x, y);
        IndiceIsoeletrico = std::clamp(cursor->Amostra, 0, n - 1);
        PontoIsoeletrico = IndiceIsoeletrico - PicoR;
        pPanelPosicaoISP->setText(TextoMs(PontoIsoeletrico));
        break;
    case CursorJ: {
        // The sample the cursor would take at that column (as MoveParaPixel computes it): Y,
        // PontoST after it, must stay inside the beat.
        const TCanal &c = *Canal;
        const int coluna = c.NumeroPontos > 0 ? std::clamp(x, c.XInicial, c.XInicial + c.NumeroPontos - 1) : c.XInicial;
        const int amostra = std::clamp(kinvex::Trunca(float(coluna - c.XInicial) * c.AmostrasPorPixel), 0, n - 1);
        if (amostra + PontoST >= n)
            return;
        cursor->MoveParaPixel(x, y);
        IndiceJ = amostra;
        PontoJ = IndiceJ - PicoR;
        pPanelPosicaoPTJ->setText(TextoMs(PontoJ));
        IndiceY = std::clamp(PicoR + PontoJ + PontoST, 0, n - 1);
        if (TCursorCanal *y = Canal->Cursores.PegaCursor(CursorY))
            y->MoveParaAmostra(IndiceY, Valor(IndiceY));
        break;
    }
    default: // the R peak and Y stay where the beat puts them
        break;
    }
}

bool TpFrmAjusteFiduciais::pEditNavegacaoGraficoKeyDown(int tecla)
{
    switch (tecla) {
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (Canal && Canal->Cursores.Count() > 0) {
            const int total = Canal->Cursores.Count();
            Canal->CursorAtual = (Canal->CursorAtual + (tecla == Qt::Key_PageUp ? 1 : total - 1)) % total;
            Canal->DestacaCursorAtual();
        }
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (Canal)
            if (const TCursorCanal *cursor = Canal->Cursores.PegaCursor(Canal->CursorAtual))
                MoveCursorAtual(cursor->X + (tecla == Qt::Key_Right ? 1 : -1), cursor->Y);
        return true;
    default:
        return true;
    }
}

void TpFrmAjusteFiduciais::pRadioGroupPosPTYClick()
{
    if (!isVisible())
        return;
    const int regra = pRadioGroupPosPTY->ItemIndex();
    if (regra < fiduciais::RegraRR16 || regra > fiduciais::Regra80ms)
        return;
    ModoST = regra;
    const TValoresProporcionaisAAmostragem &a = TValoresProporcionaisAAmostragem::Instancia();
    PontoST = fiduciais::DistanciaJY(regra, a.GetAmostragem(), a.GetProporcao(), FrequenciaCardiaca);
    PosicionaPontos();
    EscrevePaineis();
}

void TpFrmAjusteFiduciais::pBotaoDefaultClick()
{
    const int p = TValoresProporcionaisAAmostragem::Instancia().GetProporcao();
    PontoIsoeletrico = -17 * p;
    PontoJ = 18 * p;
    const int regra = RegraDasConfiguracoes();
    if (regra >= fiduciais::RegraRR16 && regra <= fiduciais::Regra80ms)
        pRadioGroupPosPTY->SetItemIndex(regra);
    PosicionaPontos();
    EscrevePaineis();
}

void TpFrmAjusteFiduciais::pComboBoxZoomChange()
{
    if (!isVisible())
        return;
    MontaCanal(pComboBoxZoom->currentIndex() + 2);
}

void TpFrmAjusteFiduciais::pPaintBoxFiduciaisPaint()
{
    if (Canal && NumeroAmostras() > 0)
        Canal->Redesenha(false, 0, 0);
}

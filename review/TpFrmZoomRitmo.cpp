/*
 * Shows the review window's current strip at 25 mm/s in a dialog of fixed size and works as a
 * remote control for that window. A navigation button or arrow key clicks the matching button of
 * the review, then DesenhaZoom reads the review's stretch again and draws it through canal_. The
 * dialog keeps no position of its own: AtualizaStatus copies button states, clock and most status
 * texts from the review. FormShow must create canal_ before anything can be drawn and FormHide
 * releases it; drawing and painting return at once while it is null.
 */
#include "review/TpFrmZoomRitmo.h"

#include "components/TCanalPanel.h"
#include "components/TKinvex.h"
#include "platform/canvas/TCanvasPanel.h"
#include "records/TRitmoOffLine.h"
#include "review/TpFrmRitmo.h"
#include "review/TrechoDoRitmo.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using platform::canvas::TCanvasPanel;
using platform::canvas::TRect;
namespace cv = platform::canvas;
namespace ui = platform::ui;

namespace {

// Adds the button to the layout as it creates it, so the order of the calls is the order on the
// bar.
QToolButton *Botao(QWidget *pai, QBoxLayout *l, const char *nome, const char *texto)
{
    auto *b = new QToolButton(pai);
    b->setObjectName(QLatin1String(nome));
    b->setText(QString::fromUtf8(texto));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    l->addWidget(b);
    return b;
}

} // namespace

// The keys the form previews: an arrow key it takes goes no further, so each press runs one
// command.
class TpFrmZoomRitmo::Teclas : public QObject {
public:
    // The form is the parent, but its destructor deletes the filter explicitly, ahead of the other
    // children.
    explicit Teclas(TpFrmZoomRitmo &f) : QObject(&f), form(f) {}

    bool eventFilter(QObject *alvo, QEvent *evento) override
    {
        // Installed on the application, the filter sees the events of every window. Only key
        // presses for widgets inside this form count, so arrow keys in other windows keep their
        // meaning. The widget test must precede the cast, since other kinds of object pass through
        // here too.
        if (evento->type() != QEvent::KeyPress || !alvo->isWidgetType() ||
            static_cast<QWidget *>(alvo)->window() != &form)
            return false;
        const auto *k = static_cast<QKeyEvent *>(evento);
        return form.FormKeyDown(k->key(), k->modifiers());
    }

private:
    TpFrmZoomRitmo &form;
};

// The review is both the owner and the source of all the state shown here, held by reference, so
// it must outlive this dialog.
TpFrmZoomRitmo::TpFrmZoomRitmo(TpFrmRitmo &revisao)
    : FormularioDaRevisao(&revisao), revisao_(revisao), teclas_(new Teclas(*this))
{
    setObjectName(QStringLiteral("pFrmZoomRitmo"));
    setWindowTitle(QStringLiteral("Zoom"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // FormShow works out the strip's rectangle once, from the panel's size. A fixed window keeps
    // that rectangle valid while the dialog is open.
    setFixedSize(LarguraCliente, AlturaCliente);

    auto *barra = new QHBoxLayout;
    barra->setContentsMargins(2, 2, 2, 2);
    pToolbarButtonAnterior = Botao(this, barra, "pToolbarButtonAnterior", "Anterior");
    pToolbarButtonPagAnterior = Botao(this, barra, "pToolbarButtonPagAnterior", "Acima");
    pToolbarButtonProximo = Botao(this, barra, "pToolbarButtonProximo", "Próximo");
    pToolbarButtonProxPagina = Botao(this, barra, "pToolbarButtonProxPagina", "Abaixo");
    pToolbarButtonRegistro = Botao(this, barra, "pToolbarButtonRegistro", "Registro");
    pToolbarButtonEsquerda = Botao(this, barra, "pToolbarButtonEsquerda", "Desloca");
    pToolbarButtonDireita = Botao(this, barra, "pToolbarButtonDireita", "Desloca");
    pToolbarButtonNota = Botao(this, barra, "pToolbarButtonNota", "Nota");
    pToolbarButtonSair = Botao(this, barra, "pToolbarButtonSair", "Sair");
    barra->addStretch();
    pPanelCrono = new QLabel(QStringLiteral("00:00"), this);
    pPanelCrono->setObjectName(QStringLiteral("pPanelCrono"));
    pPanelCrono->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pPanelCrono->setAlignment(Qt::AlignCenter);
    QFont f = pPanelCrono->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    pPanelCrono->setFont(f);
    barra->addWidget(pPanelCrono);

    pPanelTracado = new QWidget(this);
    pPanelTracado->setObjectName(QStringLiteral("pPanelTracado"));
    pPaintBoxRitmo = new TCanvasPanel(pPanelTracado);
    pPaintBoxRitmo->setObjectName(QStringLiteral("pPaintBoxRitmo"));
    pPaintBoxRitmo->SetColor(cv::clNavy);
    auto *tracado = new QVBoxLayout(pPanelTracado);
    tracado->setContentsMargins(0, 0, 0, 0);
    tracado->addWidget(pPaintBoxRitmo);

    pStatusBarRitmo = new QWidget(this);
    pStatusBarRitmo->setObjectName(QStringLiteral("pStatusBarRitmo"));
    auto *status = new QHBoxLayout(pStatusBarRitmo);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(2);
    for (std::size_t i = 0; i < PaineisStatus.size(); ++i) {
        auto *p = new QLabel(pStatusBarRitmo);
        p->setObjectName(QStringLiteral("pStatusBarRitmoPanel%1").arg(i));
        p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // All the panels share the width equally except the last, which takes only what its text
        // needs.
        status->addWidget(p, i + 1 < PaineisStatus.size() ? 1 : 0);
        PaineisStatus[i] = p;
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(barra);
    layout->addWidget(pPanelTracado, 1);
    layout->addWidget(pStatusBarRitmo);

    SetButtonModalResult(pToolbarButtonSair, ui::mrOk);
    pPaintBoxRitmo->OnPaint = [this] { pPaintBoxRitmoPaint(); };
    // A key press goes to the widget with the focus, often a tool button, which would use an arrow
    // to move the focus. Filtering at application level catches it before that.
    qApp->installEventFilter(teclas_);
    const auto liga = [this](QToolButton *b, void (TpFrmZoomRitmo::*acao)()) {
        connect(b, &QToolButton::clicked, this, [this, acao] { (this->*acao)(); });
    };
    liga(pToolbarButtonAnterior, &TpFrmZoomRitmo::pToolbarButtonAnteriorClick);
    liga(pToolbarButtonPagAnterior, &TpFrmZoomRitmo::pToolbarButtonPagAnteriorClick);
    liga(pToolbarButtonProximo, &TpFrmZoomRitmo::pToolbarButtonProximoClick);
    liga(pToolbarButtonProxPagina, &TpFrmZoomRitmo::pToolbarButtonProxPaginaClick);
    liga(pToolbarButtonEsquerda, &TpFrmZoomRitmo::pToolbarButtonEsquerdaClick);
    liga(pToolbarButtonDireita, &TpFrmZoomRitmo::pToolbarButtonDireitaClick);
    liga(pToolbarButtonNota, &TpFrmZoomRitmo::pToolbarButtonNotaClick);
    liga(pToolbarButtonRegistro, &TpFrmZoomRitmo::pToolbarButtonRegistroClick);
}

TpFrmZoomRitmo::~TpFrmZoomRitmo()
{
    // The key filter goes first: the dialog's own destruction still sends events.
    delete teclas_;
    // The panel is a child widget and is destroyed only after this class's members, so a late
    // paint must not call back into the form.
    pPaintBoxRitmo->OnPaint = nullptr;
    // Releases canal_ while the panel it was given still exists. After an ordinary hide there is
    // nothing left to release and the call does no harm.
    FormHide();
}

void TpFrmZoomRitmo::FormShow()
{
    // Without pKinvex there is no scale to work with, so no channel is created here and nothing is
    // drawn.
    if (pKinvex == nullptr)
        return;
    // Centred on the review window.
    const QRect dono = revisao_.geometry();
    move(dono.center() - QPoint(width() / 2, height() / 2));
    // The strip's panel fills the trace panel (set here too, for a window not shown yet).
    layout()->invalidate();
    layout()->activate();
    pPaintBoxRitmo->setGeometry(pPanelTracado->rect());
    const int n = TValoresProporcionaisAAmostragem::Instancia().GetAmostrasPorBloco();
    // Valid only after the layout was activated and the geometry set above; read earlier, these
    // could be the sizes from before the first layout.
    const int w = pPaintBoxRitmo->width(), h = pPaintBoxRitmo->height();
    // The block at 25 mm/s, centred.
    const float porPixel = std::max(pKinvex->CalculaEscalaDeDescarte(25), 1e-3f);
    // Samples divided by samples per pixel give the width in pixels. With 300 samples, 0.5 per
    // pixel and a panel 700 wide, the strip is 600 wide and runs from 50 to 650. A strip wider
    // than the panel gets a negative left edge and overflows equally on both sides. The lower
    // limit on the scale keeps the division away from zero.
    const float largura = float(n) / porPixel;
    const int esquerda = int((float(w) - largura) * 0.5f);
    faixa_ = TRect{esquerda, 0, int(largura + float(esquerda)), h};
    amostras_.assign(std::size_t(n), 0);
    canal_ = std::make_unique<TCanalRitmo>(pPaintBoxRitmo, faixa_, h / 2);
    // The same speed that was used for the scale above. The two must change together, or the trace
    // no longer matches the width of its rectangle.
    canal_->AlteraVelocidade(25);
    canal_->AlteraCor(cv::clYellow);
    canal_->AlteraGanho(25);
    DesenhaZoom();
}

void TpFrmZoomRitmo::FormHide()
{
    canal_.reset();
    amostras_.clear();
    // clear alone keeps the memory reserved; this asks for it to be given back while the dialog is
    // hidden.
    amostras_.shrink_to_fit();
}

void TpFrmZoomRitmo::DesenhaZoom()
{
    if (!canal_)
        return;
    // 1. The trace drawn in the panel's colour.
    const cv::TColor cor = canal_->Cor;
    // Erases the previous trace by drawing it again in the background colour, then puts the real
    // colour back. This has to happen before the channel receives new points, while it still holds
    // the old ones.
    canal_->Cor = pPaintBoxRitmo->Color();
    canal_->Redesenha(false, 0, 0);
    canal_->Cor = cor;
    // 2.-4. Each piece from its own block's rhythm channel, the rest 0.
    TAmostrasDoTrecho trecho;
    // The null test comes first because the reader is dereferenced in the same condition. On
    // failure the point count of 0 also makes pPaintBoxRitmoPaint skip its redraw, so the erased
    // trace does not come back with the next paint.
    if (pRitmoOffLine == nullptr || !LeTrecho(*pRitmoOffLine, revisao_.Trecho(), false, trecho)) {
        // The strip stays blank until the next draw that succeeds.
        canal_->NumeroPontos = 0;
        return;
    }
    // The buffer takes the size of what was read, and Desenha below is given that size, not the
    // one reserved in FormShow.
    amostras_ = std::move(trecho.Canais[0]);
    // 5. The context of the last block read.
    const TBlocoRitmo &b = pRitmoOffLine->Bloco();
    // Copied after LeTrecho, which decides which block is loaded, and before Desenha and
    // AtualizaStatus, the latter of which reads the channel and sensitivity from here.
    canal_->FC = b.FC;
    canal_->CanalRitmo = b.CanalRitmo;
    for (std::size_t k = 0; k < canal_->Sensibilidade.size(); ++k)
        canal_->Sensibilidade[k] = b.Sensibilidade[k];
    canal_->Minutos = b.Minutos;
    canal_->Segundos = b.Segundos;
    canal_->Fase = b.Fase;
    canal_->Filtro60Hz = b.Filtro60Hz;
    canal_->FiltroMuscular = b.FiltroMuscular;
    // 6.
    canal_->Desenha(amostras_.data(), int(amostras_.size()), true, false, 0, 0, true);
    pPaintBoxRitmo->Repaint();
    AtualizaStatus();
}

void TpFrmZoomRitmo::pPaintBoxRitmoPaint()
{
    if (!canal_)
        return;
    // A paint can arrive before the first draw or after a failed read; with no points only the
    // status is refreshed.
    if (canal_->NumeroPontos > 0)
        canal_->Redesenha(false, 0, 0);
    AtualizaStatus();
}

void TpFrmZoomRitmo::AtualizaStatus()
{
    // 1.
    const std::pair<QToolButton *, QToolButton *> botoes[] = {
        {pToolbarButtonAnterior, revisao_.pToolbarButtonAnterior1D},
        {pToolbarButtonPagAnterior, revisao_.pToolbarButtonPagAnterior1D},
        {pToolbarButtonProximo, revisao_.pToolbarButtonProximo1D},
        {pToolbarButtonProxPagina, revisao_.pToolbarButtonProxPagina1D},
        {pToolbarButtonDireita, revisao_.pToolbarButtonDireita1D},
        {pToolbarButtonEsquerda, revisao_.pToolbarButtonEsquerda1D},
    };
    // Mirrors the review's limits, so a direction that is disabled there is disabled here as well.
    for (const auto &[meu, dela] : botoes)
        meu->setEnabled(dela->isEnabled());
    // 2.
    pPanelCrono->setText(revisao_.pPanelCrono1D->text());
    // setText only schedules a paint for later. repaint draws the clock before returning, so it
    // keeps up while a held key sends one command after another.
    pPanelCrono->repaint();
    // 3.
    for (const std::size_t i : {0u, 1u, 3u, 4u})
        PaineisStatus[i]->setText(revisao_.PaineisStatus1D[i]->text());
    // 4. The stored sensitivity itself (the review shows half of it at 12,5 mm/s).
    if (canal_) {
        // Only channels 0 to 12 are accepted as an index. Any other value, such as -1 or 13, shows
        // the sensitivity of channel 0 instead of reading outside the range.
        const int canal = canal_->CanalRitmo >= 0 && canal_->CanalRitmo < 13 ? canal_->CanalRitmo : 0;
        PaineisStatus[2]->setText(QStringLiteral("Vel: 25 mm/s Sens: %1 mm/mV")
                                      .arg(canal_->Sensibilidade[std::size_t(canal)]));
    }
}

// ---- Remote control of the review ----

void TpFrmZoomRitmo::Pressiona(bool bloqueado, QToolButton *botao)
{
    // Arrow keys call the handlers directly, whatever the state of this dialog's buttons, so the
    // review's own flag is what stops a move past either end.
    if (bloqueado)
        return;
    // click runs the review's handler before it returns, so DesenhaZoom already sees the new
    // stretch. If the review's button is disabled, Qt ignores the click and the same strip is
    // drawn again.
    botao->click();
    DesenhaZoom();
}

void TpFrmZoomRitmo::pToolbarButtonPagAnteriorClick()
{
    // The page commands are held back by NoInicio and NoFim, while single steps and shifts use
    // BloqueiaRecuo and BloqueiaAvanco. Each handler must pair its button with the flag for the
    // same direction and kind of move.
    Pressiona(revisao_.NoInicio, revisao_.pToolbarButtonPagAnterior1D);
}

void TpFrmZoomRitmo::pToolbarButtonAnteriorClick()
{
    Pressiona(revisao_.BloqueiaRecuo, revisao_.pToolbarButtonAnterior1D);
}

void TpFrmZoomRitmo::pToolbarButtonEsquerdaClick()
{
    Pressiona(revisao_.BloqueiaRecuo, revisao_.pToolbarButtonEsquerda1D);
}

void TpFrmZoomRitmo::pToolbarButtonDireitaClick()
{
    Pressiona(revisao_.BloqueiaAvanco, revisao_.pToolbarButtonDireita1D);
}

void TpFrmZoomRitmo::pToolbarButtonProximoClick()
{
    Pressiona(revisao_.BloqueiaAvanco, revisao_.pToolbarButtonProximo1D);
}

void TpFrmZoomRitmo::pToolbarButtonProxPaginaClick()
{
    Pressiona(revisao_.NoFim, revisao_.pToolbarButtonProxPagina1D);
}

// Returns true for each of the four arrows, even when the move was blocked, so that an arrow
// pressed at the end of the recording does not fall through and move the focus. Shift matters only
// for left and right, where it turns a step into a shift. Other keys return false and reach the
// dialog as usual.
bool TpFrmZoomRitmo::FormKeyDown(int tecla, Qt::KeyboardModifiers modificadores)
{
    const bool shift = modificadores.testFlag(Qt::ShiftModifier);
    switch (tecla) {
    case Qt::Key_Left:
        if (shift)
            pToolbarButtonEsquerdaClick();
        else
            pToolbarButtonAnteriorClick();
        return true;
    case Qt::Key_Up:
        pToolbarButtonPagAnteriorClick();
        return true;
    case Qt::Key_Right:
        if (shift)
            pToolbarButtonDireitaClick();
        else
            pToolbarButtonProximoClick();
        return true;
    case Qt::Key_Down:
        pToolbarButtonProxPaginaClick();
        return true;
    default:
        return false;
    }
}

// Does not pass through Pressiona, so the strip is not read or drawn again afterwards.
void TpFrmZoomRitmo::pToolbarButtonNotaClick() { revisao_.EditaNota(*this); }

// Needs no blocking flag: Qt ignores a click on a disabled button, so the review's own enabled
// state decides.
void TpFrmZoomRitmo::pToolbarButtonRegistroClick() { revisao_.pToolbarButtonRegistro1D->click(); }

/*
 * Shows a block of samples as one point per host column, with a cursor that rides on the trace, a
 * two-point measurement and a rubber-band zoom. Filtro turns host and edit box events into calls;
 * cursor movement ends in MoveCursor, which also starts and updates the measurement. Each zoom
 * level keeps its time and amplitude window in arrays indexed by NivelZoom, and AjustaEscala
 * rebuilds Pontos from the current one, so it must follow any change of window or level. Cursor,
 * measurement line and zoom band are drawn in NOT-XOR and erased by drawing them again unchanged,
 * so their old coordinates must survive until the erase.
 */
#include "components/TCanalMedidas.h"

#include "components/ReducaoDeColunas.h"
#include "components/TKinvex.h"
#include "platform/canvas/TCanvasPanel.h"
#include "sampling/ExcecoesDeInstancia.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <cstdlib>

using platform::canvas::TCanvas;
using platform::canvas::TPen;

namespace {

// The display scale is reached only through here, so a missing pKinvex raises an exception instead
// of being dereferenced.
TKinvex &Escala()
{
    if (!pKinvex)
        throw TObjetoNaoInstanciado("");
    return *pKinvex;
}

using kinvex::Trunca;


void Linha(TCanvas &c, int x0, int y0, int x1, int y1)
{
    c.MoveTo(x0, y0);
    c.LineTo(x1, y1);
}

} // namespace

// Passes the host's mouse and the edit box's focus and keys to the channel.
class TCanalMedidas::Filtro : public QObject {
public:
    explicit Filtro(TCanalMedidas &c) : canal(c) {}
    // Host events are observed but not consumed, so the host still handles them itself; only the
    // keys handled in doEdit are kept from their target.
    bool eventFilter(QObject *alvo, QEvent *evento) override
    {
        if (alvo == canal.EditTeclado)
            return doEdit(evento);
        if (alvo == canal.Hospedeiro)
            doHospedeiro(evento);
        return false;
    }

private:
    bool doEdit(QEvent *evento)
    {
        switch (evento->type()) {
        case QEvent::FocusIn:
            canal.DesenhaMoldura(true);
            return false;
        case QEvent::FocusOut:
            canal.DesenhaMoldura(false);
            return false;
        case QEvent::KeyPress: {
            const auto *k = static_cast<QKeyEvent *>(evento);
            switch (k->key()) {
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Escape:
                canal.TeclaPressionada(k->key(), k->modifiers().testFlag(Qt::ControlModifier));
                // Consumed, so the edit box does not also move its caret or act on Enter.
                return true;
            default:
                return false;
            }
        }
        default:
            return false;
        }
    }

    void doHospedeiro(QEvent *evento)
    {
        switch (evento->type()) {
        case QEvent::MouseMove: {
            const auto *m = static_cast<QMouseEvent *>(evento);
            const QPoint p = m->position().toPoint();
            // A move during a drag counts only while the left button is down; outside a drag it
            // just moves the cursor.
            if (canal.Arrastando && m->buttons().testFlag(Qt::LeftButton))
                canal.ArrastoSobre(p.x(), p.y());
            else if (!canal.Arrastando)
                canal.MouseMove(p.x());
            break;
        }
        case QEvent::MouseButtonPress: {
            const auto *m = static_cast<QMouseEvent *>(evento);
            if (m->button() == Qt::LeftButton) {
                // The drag starts at once, and its first drag-over comes at the press point.
                canal.Arrastando = true;
                // InicioArrasto has to precede ArrastoSobre: it requests the measurement start or
                // opens the zoom band, and the call at the press point then anchors it there.
                canal.InicioArrasto();
                const QPoint p = m->position().toPoint();
                canal.ArrastoSobre(p.x(), p.y());
            } else if (m->button() == Qt::RightButton) {
                canal.MouseDireito();
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            const auto *m = static_cast<QMouseEvent *>(evento);
            if (m->button() == Qt::LeftButton && canal.Arrastando) {
                canal.Arrastando = false;
                canal.FimArrasto();
            }
            break;
        }
        default:
            break;
        }
    }

    TCanalMedidas &canal;
};

TCanalMedidas::TCanalMedidas(TCanvasPanel *hospedeiro, const std::int16_t *amostras, int numeroAmostras,
                             int contagensPorMv)
    : Hospedeiro(hospedeiro), NumeroAmostras(numeroAmostras), Amostras(amostras)
{
    TKinvex &kinvex = Escala();
    // Width in pixels of the whole block at 25 mm/s: 5000 samples at 10 samples per pixel give
    // 500.
    LarguraTotal = Trunca(static_cast<float>(NumeroAmostras) / kinvex.CalculaEscalaDeDescarte(25));
    InicioJanela[0] = 0;
    FimJanela[0] = NumeroAmostras;
    ContagensPorMv = contagensPorMv;
    AjustaJanelaDeAmplitude();

    QWidget *pai = Hospedeiro->parentWidget() ? Hospedeiro->parentWidget() : Hospedeiro;
    EditTeclado = new QLineEdit(pai);
    // The edit box has zero width: it is there to hold the keyboard focus and receive the keys,
    // not to be seen.
    EditTeclado->setGeometry(Hospedeiro->x(), Hospedeiro->y(), 0, EditTeclado->sizeHint().height());
    EditTeclado->setVisible(true);
    EditVivo = EditTeclado;
    HospedeiroVivo = Hospedeiro;
    Eventos = std::make_unique<Filtro>(*this);
    EditTeclado->installEventFilter(Eventos.get());

    AjustaEscala();
    Hospedeiro->OnPaint = [this] { Pinta(); };
    Hospedeiro->Repaint();
    Hospedeiro->setCursor(Qt::BlankCursor);
    // Without tracking, Qt reports moves only while a button is pressed, and the cursor would not
    // follow a free mouse.
    Hospedeiro->setMouseTracking(true);
    Hospedeiro->installEventFilter(Eventos.get());
}

TCanalMedidas::~TCanalMedidas()
{
    // The host may have been destroyed before the channel, so it is touched only while
    // HospedeiroVivo still points to it. The edit box belongs to its Qt parent and may be gone
    // too; deleting a null pointer then does nothing.
    if (HospedeiroVivo) {
        Hospedeiro->removeEventFilter(Eventos.get());
        Hospedeiro->OnPaint = nullptr;
        Hospedeiro->unsetCursor();
    }
    delete EditVivo.data();
}

int TCanalMedidas::Largura() const { return Hospedeiro->width(); }
int TCanalMedidas::Altura() const { return Hospedeiro->height(); }

// Level 0's amplitude window: half the host's height in microvolts at the calibrated scale,
// above and below the middle row.
void TCanalMedidas::AjustaJanelaDeAmplitude()
{
    // Counts per mV over counts per pixel gives pixels per mV. With 1000 counts per mV, a rate of
    // 20 and a height of 401, that is 50 pixels per mV; the 200 rows above the middle are 4000
    // microvolts, so the window runs from 4000 to -4000.
    const float pixelsPorMv = static_cast<float>(ContagensPorMv) / Escala().PegaTaxaAmplitudeVideo_Amostra();
    const int d = Trunca(static_cast<float>((Altura() - 1) / 2 * 1000) / pixelsPorMv);
    TopoJanela[0] = d;
    BaseJanela[0] = -d;
    // Remembered so that Pinta can tell when the host's height has changed.
    AlturaDaJanela = Altura();
}

// An index outside the block reads its first or last sample, so columns beyond the end continue
// flat; an empty or null block reads as 0.
int TCanalMedidas::Amostra(int indice) const
{
    if (!Amostras || NumeroAmostras <= 0)
        return 0;
    return Amostras[std::clamp(indice, 0, NumeroAmostras - 1)];
}

// Returns to level 0 and drops any measurement or zoom in progress, since their coordinates refer
// to the old block. The level 0 amplitude window is kept: it depends on the host's height and the
// calibration, not on the samples.
void TCanalMedidas::CarregaAmostras(const std::int16_t *amostras, int numeroAmostras)
{
    Amostras = amostras;
    NumeroAmostras = numeroAmostras;
    CursorDesenhado = Medindo = InicioPendente = LinhaDesenhada = ModoZoom = ArrastandoZoom = false;
    ContadorArrasto = 0;
    EscalaAlterada = true;
    XCursor = YCursor = XDesenhado = YDesenhado = 100;
    NivelZoom = 0;
    FimJanela[0] = numeroAmostras;
    LarguraTotal = Trunca(static_cast<float>(NumeroAmostras) / Escala().CalculaEscalaDeDescarte(25));
    AjustaEscala();
    Hospedeiro->Repaint();
}

int TCanalMedidas::AlteraTipoCursor(int tipo)
{
    if (tipo >= 0 && tipo <= 5) {
        const bool desenhado = CursorDesenhado;
        // Erased before TipoCursor changes, because erasing means drawing the same shape again;
        // the new shape would leave the old one on screen.
        ApagaCursor();
        TipoCursor = tipo;
        if (desenhado)
            DesenhaCursor(XDesenhado, YDesenhado);
    }
    return TipoCursor;
}

void TCanalMedidas::LigaZoom()
{
    if (NivelZoom > 9)
        return;
    ModoZoom = true;
    ArrastandoZoom = false;
    Hospedeiro->setCursor(Qt::ArrowCursor);
}

void TCanalMedidas::DesligaZoom()
{
    ModoZoom = false;
    Hospedeiro->setCursor(Qt::BlankCursor);
}

void TCanalMedidas::ZoomMenos()
{
    if (NivelZoom <= 0)
        return;
    // The lower level's window is still in the arrays, so stepping back only needs the points
    // recomputed.
    --NivelZoom;
    Medindo = false;
    EscalaAlterada = true;
    AjustaEscala();
    Hospedeiro->Repaint();
}

void TCanalMedidas::AjustaEscala()
{
    const int W = Largura(), H = Altura();
    // The points follow the host's width, whatever it was when the channel was made.
    Pontos.assign(static_cast<std::size_t>(std::max(W, 0)), TPoint{});
    const int L = NivelZoom;
    const float e = Escala().CalculaEscalaDeDescarte(25);
    const float janela0 = static_cast<float>(FimJanela[0] - InicioJanela[0]) * static_cast<float>(W);
    // LarguraTotal times e is about the whole block, so this comes to the level's samples divided
    // by the host's width. With 5000 samples, e = 10, LarguraTotal = 500 and a host 1000 wide,
    // level 0 gives 5 samples per pixel, and a level of 1000 samples gives 1. An empty block gives
    // 0.
    AmostrasPorPixel = janela0 != 0 ? e * static_cast<float>(FimJanela[L] - InicioJanela[L]) *
                                          static_cast<float>(LarguraTotal) / janela0
                                    : 0.0f;
    if (!std::isfinite(AmostrasPorPixel))
        AmostrasPorPixel = 0;
    const int faixa = TopoJanela[L] - BaseJanela[L];
    // Magnification against level 0: a window of 3000 to 1000 within 4000 to -4000 gives 8000 /
    // 2000 = 4.
    FatorAmplitude = faixa != 0 ? static_cast<float>(TopoJanela[0] - BaseJanela[0]) / static_cast<float>(faixa) : 1.0f;
    const float k = faixa != 0 ? static_cast<float>(H - 1) / static_cast<float>(std::abs(faixa)) : 0.0f;
    // The row of the zero level. At height 401, the window 4000 to -4000 gives 4000 x 0.05 = 200,
    // the middle row; 3000 to 1000 gives 3000 x 0.2 = 600, below the visible area.
    const int b = Trunca(static_cast<float>(TopoJanela[L]) * k);
    const float taxa = Escala().PegaTaxaAmplitudeVideo_Amostra();
    // The position is accumulated as a float so that a fractional step carries over from column to
    // column. Each column shows the single sample at its position, not a minimum or maximum.
    float acc = static_cast<float>(InicioJanela[L]);
    int i = InicioJanela[L];
    for (int x = 0; x < W; ++x) {
        Pontos[static_cast<std::size_t>(x)] = {x, b - Trunca(static_cast<float>(Amostra(i)) * FatorAmplitude / taxa)};
        acc = acc + AmostrasPorPixel;
        i = Trunca(acc);
    }
    TopoUV = static_cast<float>(TopoJanela[L]);
    BaseUV = static_cast<float>(BaseJanela[L]);
    InicioMs = static_cast<float>(InicioJanela[L]) * 1000.0f / static_cast<float>(TaxaAmostragem);
    FimMs = static_cast<float>(FimJanela[L]) * 1000.0f / static_cast<float>(TaxaAmostragem);
    // The endpoints are columns and rows of the old scale and mean nothing on the new one.
    XInicioMedida = XFimMedida = YInicioMedida = YFimMedida = -1;
}

void TCanalMedidas::Pinta()
{
    // The host gets its real size after the layout and may change it later: the points and
    // level 0's amplitude window follow it. A measurement taken on the old scale ends, as at
    // every other rescale; its line went with the old picture.
    if (static_cast<int>(Pontos.size()) != Largura() || Altura() != AlturaDaJanela) {
        // The amplitude window is refreshed first because AjustaEscala scales every level against
        // level 0.
        AjustaJanelaDeAmplitude();
        Medindo = InicioPendente = false;
        EscalaAlterada = true;
        AjustaEscala();
    }
    // The paint has wiped the NOT-XOR shapes. With the flags still set, the next erase would draw
    // a stray cursor or line instead of removing one.
    LinhaDesenhada = false;
    CursorDesenhado = false;
    TCanvas &c = Hospedeiro->Canvas();
    {
        platform::canvas::TPenAndBrushSaver salvo(c);
        c.Pen = {CorTracado, 1, platform::canvas::psSolid, platform::canvas::pmCopy};
        c.Polyline(Pontos.data(), static_cast<int>(Pontos.size()));
    }
    if (EditTeclado->hasFocus())
        DesenhaMoldura(true);
    // The first paint after a rescale skips the line, whose endpoints were reset; other paints
    // restore it from the stored endpoints, also for a measurement already concluded.
    if (EscalaAlterada)
        EscalaAlterada = false;
    else
        DesenhaLinha();
    MoveCursor();
}

// Callers only set XCursor; this limits it to the columns 1 to W - 2 (1 to 798 for a width of 800)
// and takes the row from the trace. Below three columns that range is empty, so nothing is done.
void TCanalMedidas::MoveCursor()
{
    const int W = static_cast<int>(Pontos.size());
    if (W < 3)
        return;
    ApagaCursor();
    if (XCursor > W - 2)
        XCursor = W - 2;
    if (XCursor < 1)
        XCursor = 1;
    YCursor = Pontos[static_cast<std::size_t>(XCursor)].y;
    // Turns the request left by MarcaPonto into a measurement with both ends at the cursor; its
    // line first appears on the next move. The earlier line is erased before the endpoints are
    // overwritten, since erasing draws from them.
    if (InicioPendente) {
        Medindo = true;
        InicioPendente = false;
        ApagaLinha();
        XInicioMedida = XFimMedida = XCursor;
        YInicioMedida = YFimMedida = YCursor;
    } else if (Medindo) {
        ApagaLinha();
        XFimMedida = XCursor;
        YFimMedida = YCursor;
        CalculaMedida();
        DesenhaLinha();
    }
    DesenhaCursor(XCursor, YCursor);
}

// Converts the two end columns to sample indices and reads their values. At 5 samples per pixel in
// a window starting at sample 1000, column 50 is sample 1250.
void TCanalMedidas::CalculaMedida()
{
    const float s = AmostrasPorPixel;
    const int i0 = InicioJanela[NivelZoom];
    AmostraInicio = Trunca(static_cast<float>(XInicioMedida) * s) + i0;
    AmostraFim = Trunca(static_cast<float>(XFimMedida) * s) + i0;
    // The third point is at most the block's last sample, the one its value is read from.
    AmostraDeslocada = std::min(AmostraFim + DeslocamentoMedida, std::max(NumeroAmostras - 1, 0));
    // With a displacement, the line's end moves from the cursor to the displaced sample: 1250 plus
    // 100 is 1350, which is column 70 at that scale. AmostraFim is already computed, so it still
    // refers to the cursor.
    if (DeslocamentoMedida > 0 && s > 0 && !Pontos.empty()) {
        XFimMedida = std::min(Trunca(static_cast<float>(AmostraDeslocada - i0) / s), static_cast<int>(Pontos.size()) - 1);
        YFimMedida = Pontos[static_cast<std::size_t>(XFimMedida)].y;
    }
    ValorInicio = Amostra(AmostraInicio);
    ValorFim = Amostra(AmostraFim);
    ValorDeslocado = Amostra(AmostraDeslocada);
    // Called after all indices and values are set, so the handler can read a consistent
    // measurement.
    if (OnMedida)
        OnMedida(nullptr);
}

// Alternates between ending and starting. A start is only a request: the caller must follow with
// MoveCursor, which anchors it at the cursor's current position.
void TCanalMedidas::MarcaPonto()
{
    if (Medindo) {
        Medindo = false;
        if (OnMedidaConcluida)
            OnMedidaConcluida(nullptr);
    } else {
        InicioPendente = true;
    }
}

void TCanalMedidas::Cancela()
{
    Medindo = false;
    InicioPendente = false;
    ApagaLinha();
}

// Converts the band's pixels to a window one level deeper. At 5 samples per pixel from sample 0,
// columns 100 to 300 become samples 500 to 1500; with 4000 to -4000 over 400 rows, rows 50 to 150
// become 3000 to 1000. The scale in s must still be the parent level's, so it is read before
// AjustaEscala replaces it.
void TCanalMedidas::AplicaZoom()
{
    const platform::canvas::TRect r = RetanguloZoom;
    const int P = NivelZoom;
    const float s = AmostrasPorPixel;
    // Narrow in time or without height: nothing to zoom into.
    if (P < MaximoZoom && Trunca(static_cast<float>(r.Right - r.Left) * s) > 10 && r.Bottom > r.Top) {
        const float k = static_cast<float>(Altura() - 1) / static_cast<float>(std::abs(BaseJanela[P] - TopoJanela[P]));
        const int topo = Trunca(static_cast<float>(TopoJanela[P]) - static_cast<float>(r.Top) / k);
        const int base = Trunca(static_cast<float>(TopoJanela[P]) - static_cast<float>(r.Bottom) / k);
        // Equal limits would leave the new level with no amplitude range to scale by.
        if (topo != base) {
            const int L = P + 1;
            NivelZoom = L;
            InicioJanela[L] = Trunca(static_cast<float>(r.Left) * s) + InicioJanela[P];
            FimJanela[L] = Trunca(static_cast<float>(r.Right) * s) + InicioJanela[P];
            TopoJanela[L] = topo;
            BaseJanela[L] = base;
            EscalaAlterada = true;
            AjustaEscala();
            ModoZoom = ArrastandoZoom = Medindo = false;
            Hospedeiro->setCursor(Qt::BlankCursor);
            if (OnZoom)
                OnZoom(nullptr);
        }
    }
    // Runs for a refused zoom too, because the repaint is what removes the band. After a refusal
    // ModoZoom stays on, so another band can be drawn at once.
    Hospedeiro->Repaint();
}

// The cursor shape in NOT-XOR: drawing it again at the same place erases it.
void TCanalMedidas::DesenhaCursor(int x, int y)
{
    const int W = Largura(), H = Altura();
    TCanvas &c = Hospedeiro->Canvas();
    {
        platform::canvas::TPenAndBrushSaver salvo(c);
        c.Pen = {CorCursor, 1, platform::canvas::psSolid, platform::canvas::pmNotXor};
        c.Brush.Style = platform::canvas::bsClear;
        // The four ticks stop 4 pixels short of the centre, leaving the measured point uncovered.
        auto circulo = [&](int raio, int tique) {
            c.Ellipse(x - raio, y - raio, x + raio, y + raio);
            Linha(c, x, y - tique, x, y - 4);
            Linha(c, x, y + tique, x, y + 4);
            Linha(c, x - tique, y, x - 4, y);
            Linha(c, x + tique, y, x + 4, y);
        };
        switch (TipoCursor) {
        case 0:
            Linha(c, x, 2, x, H - 2);
            Linha(c, 2, y, W - 2, y);
            break;
        case 1:
            Linha(c, x, y - 10, x, y + 10);
            Linha(c, x - 10, y, x + 10, y);
            break;
        case 2:
            circulo(10, 12);
            break;
        case 3:
            circulo(20, 24);
            break;
        case 4:
            Linha(c, x, 0, x, H);
            Linha(c, x - 5, y, x + 5, y);
            break;
        default:
            Linha(c, x, y - 5, x, y + 5);
            Linha(c, 0, y, W, y);
            break;
        }
    }
    // ApagaCursor needs this exact position, because XCursor may already have changed when the
    // erase comes.
    XDesenhado = x;
    YDesenhado = y;
    CursorDesenhado = true;
}

void TCanalMedidas::ApagaCursor()
{
    if (!CursorDesenhado)
        return;
    DesenhaCursor(XDesenhado, YDesenhado);
    // Cleared after the call, since DesenhaCursor sets the flag even when it is erasing.
    CursorDesenhado = false;
}

void TCanalMedidas::DesenhaLinha()
{
    TCanvas &c = Hospedeiro->Canvas();
    {
        platform::canvas::TPenAndBrushSaver salvo(c);
        c.Pen = {CorLinhaMedida, 1, platform::canvas::psSolid, platform::canvas::pmNotXor};
        Linha(c, XInicioMedida, YInicioMedida, XFimMedida, YFimMedida);
    }
    LinhaDesenhada = true;
}

void TCanalMedidas::ApagaLinha()
{
    if (!LinhaDesenhada)
        return;
    DesenhaLinha();
    // As with the cursor, the erasing draw sets the flag, so it is cleared afterwards.
    LinhaDesenhada = false;
}

void TCanalMedidas::DesenhaMoldura(bool entrando)
{
    const int W = Largura(), H = Altura();
    TCanvas &c = Hospedeiro->Canvas();
    {
        platform::canvas::TPenAndBrushSaver salvo(c);
        if (entrando)
            c.Pen = {CorMoldura, 1, platform::canvas::psSolid, platform::canvas::pmCopy};
        else
            c.Pen = {Hospedeiro->Color(), 1, platform::canvas::psSolid, platform::canvas::pmNotXor};
        c.MoveTo(0, 0);
        c.LineTo(W - 1, 0);
        c.LineTo(W - 1, H - 1);
        c.LineTo(0, H - 1);
        c.LineTo(0, 0);
    }
    MolduraDesenhada = entrando;
}

// The arrows move by 1 column, or 5 with Ctrl, and rely on MoveCursor for the limits. Enter calls
// MoveCursor after MarcaPonto so that a start is anchored at once, without waiting for the next
// movement.
void TCanalMedidas::TeclaPressionada(int tecla, bool ctrl)
{
    switch (tecla) {
    case Qt::Key_Left:
        XCursor -= ctrl ? 5 : 1;
        MoveCursor();
        break;
    case Qt::Key_Right:
        XCursor += ctrl ? 5 : 1;
        MoveCursor();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        MarcaPonto();
        MoveCursor();
        break;
    case Qt::Key_Escape:
        Cancela();
        break;
    default:
        break;
    }
}

// Takes the focus even in zoom mode, so the keys work as soon as the mouse is over the host; in
// zoom mode the measuring cursor stays where it is.
void TCanalMedidas::MouseMove(int x)
{
    if (!EditTeclado->hasFocus())
        EditTeclado->setFocus();
    if (ModoZoom)
        return;
    XCursor = x;
    MoveCursor();
}

void TCanalMedidas::MouseDireito()
{
    if (Medindo)
        Cancela();
}

void TCanalMedidas::InicioArrasto()
{
    if (ModoZoom) {
        PrimeiroPontoZoom = true;
        ArrastandoZoom = true;
        RetanguloZoom = {};
    } else {
        // Counts the drag-over calls from zero so that FimArrasto can tell a click from a drag.
        ContadorArrasto = 0;
        MarcaPonto();
    }
}

void TCanalMedidas::ArrastoSobre(int x, int y)
{
    if (!ArrastandoZoom) {
        XCursor = x;
        MoveCursor();
        ++ContadorArrasto;
        return;
    }
    // The rubber band stays on the host, wherever the mouse goes.
    x = std::clamp(x, 0, std::max(Largura() - 1, 0));
    y = std::clamp(y, 0, std::max(Altura() - 1, 0));
    TCanvas &c = Hospedeiro->Canvas();
    platform::canvas::TPenAndBrushSaver salvo(c);
    c.Pen = {CorZoom, 2, platform::canvas::psSolid, platform::canvas::pmNotXor};
    c.Brush.Style = platform::canvas::bsClear;
    // The first point has no earlier band to erase; later calls draw the previous rectangle again
    // to remove it before drawing the new one.
    if (PrimeiroPontoZoom) {
        PrimeiroPontoZoom = false;
        XZoom0 = XZoom1 = x;
        YZoom0 = YZoom1 = y;
    } else {
        c.Rectangle(XZoom0, YZoom0, XZoom1, YZoom1);
    }
    c.Rectangle(XZoom0, YZoom0, x, y);
    // Ordered so that dragging up or left works too: from (300, 150) to (100, 50) gives left 100,
    // top 50, right 300, bottom 150.
    RetanguloZoom = {std::min(XZoom0, x), std::min(YZoom0, y), std::max(XZoom0, x), std::max(YZoom0, y)};
    XZoom1 = x;
    YZoom1 = y;
}

void TCanalMedidas::FimArrasto()
{
    if (ModoZoom) {
        Medindo = false;
        AplicaZoom();
    } else if (ContadorArrasto > 20) {
        MarcaPonto();
    }
    // The drag is over, whether or not a zoom level was added.
    ArrastandoZoom = false;
}

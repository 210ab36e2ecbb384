#pragma once
// TCanalMedidas: turns a paint box into an interactive ECG measuring trace. It draws one block
// of 16-bit samples across the whole host, shows a drawn cursor instead of the mouse pointer,
// lets the user measure between two points of the trace with the mouse or the keyboard, and
// zooms into a rectangle the user drags, up to 10 levels deep. After every change of a
// measurement it computes the sample indices and values of the two points (and of a third
// point DeslocamentoMedida samples after the second) and notifies its owner.
//
// It takes over the host: its paint hook, its mouse (a left press and drag is a drag: start,
// drag-over, end; a right press is a plain mouse-down), the pointer (hidden over it), and a
// hidden zero-width edit box on the host's parent that receives the keyboard. The trace
// follows the host's size at the next paint; a size change ends an open measurement.
//
// Threads: the window thread only. Members are public: the measurement window reads them.

#include "platform/canvas/Colors.h"
#include "platform/canvas/Geometry.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
namespace platform::canvas {
class TCanvasPanel;
}

class TCanalMedidas {
public:
    using TCanvasPanel = platform::canvas::TCanvasPanel;
    using TColor = platform::canvas::TColor;
    using TPoint = platform::canvas::TPoint;
    // A notification; called with a null sender.
    using TNotifica = std::function<void(void *sender)>;
    static constexpr int MaximoZoom = 10;

    // Window thread. Takes over `hospedeiro` (not owned; it must outlive the channel) to show
    // `numeroAmostras` samples of `amostras` (not owned; kept alive by the caller) at the
    // exam's `contagensPorMv`. Throws TObjetoNaoInstanciado when pKinvex or the sampling
    // constants do not exist.
    TCanalMedidas(TCanvasPanel *hospedeiro, const std::int16_t *amostras, int numeroAmostras, int contagensPorMv);
    // Window thread. Frees the points and the edit box and gives the host its hooks back.
    ~TCanalMedidas();
    TCanalMedidas(const TCanalMedidas &) = delete;
    TCanalMedidas &operator=(const TCanalMedidas &) = delete;

    // Window thread. A new block (not owned): zoom level 0, no measurement, the cursor at
    // column 100, the scale recomputed and the host repainted.
    void CarregaAmostras(const std::int16_t *amostras, int numeroAmostras);
    // Window thread. Cursor shape 0..5 (other values change nothing); returns the shape in force.
    int AlteraTipoCursor(int tipo);
    int PegaTipoCursor() const { return TipoCursor; }
    // Window thread. Zoom selection on (refused at level 10): the next drag draws a rectangle.
    void LigaZoom();
    // Window thread. Zoom selection off.
    void DesligaZoom();
    // Window thread. Back one zoom level, when there is one; repaints.
    void ZoomMenos();

    TCanvasPanel *Hospedeiro = nullptr;
    int NumeroAmostras = 0;
    int LarguraTotal = 0;
    int TaxaAmostragem = 300;
    int TipoCursor = 0;
    std::vector<TPoint> Pontos; // one per host column
    const std::int16_t *Amostras = nullptr;
    TColor CorTracado = platform::canvas::clWhite;
    TColor CorCursor = platform::canvas::clBlack;
    TColor CorMoldura = platform::canvas::clWhite;
    TColor CorLinhaMedida = platform::canvas::clBlack;
    TColor CorZoom = platform::canvas::clMaroon;
    QLineEdit *EditTeclado = nullptr; // owned
    int XCursor = 100, YCursor = 100;
    int XDesenhado = 100, YDesenhado = 100;
    float AmostrasPorPixel = 1;
    float FatorAmplitude = 1;
    std::array<int, MaximoZoom + 1> InicioJanela{};
    std::array<int, MaximoZoom + 1> FimJanela{};
    std::array<int, MaximoZoom + 1> TopoJanela{};
    std::array<int, MaximoZoom + 1> BaseJanela{};
    int NivelZoom = 0;
    int XZoom0 = 0, YZoom0 = 0, XZoom1 = 0, YZoom1 = 0;
    platform::canvas::TRect RetanguloZoom;
    bool PrimeiroPontoZoom = false;
    bool ArrastandoZoom = false;
    bool EscalaAlterada = true;
    bool LinhaDesenhada = false;
    bool CursorDesenhado = false;
    bool ModoZoom = false;
    bool InicioPendente = false;
    bool Medindo = false;
    int ContadorArrasto = 0;
    int XInicioMedida = -1, XFimMedida = -1;
    int YInicioMedida = -1, YFimMedida = -1;
    int DeslocamentoMedida = 0;
    int AmostraInicio = 0, AmostraFim = 0, AmostraDeslocada = 0;
    int ValorInicio = 0, ValorFim = 0, ValorDeslocado = 0;
    float TopoUV = 0, BaseUV = 0;
    float InicioMs = 0, FimMs = 0;
    bool MolduraDesenhada = false;
    TNotifica OnZoom, OnMedida, OnMedidaConcluida;

    // The names the measurement review window uses for the same members.
    bool &Ativo = MolduraDesenhada;
    int &DeslocamentoY = DeslocamentoMedida;
    int &AmostraInicial = AmostraInicio;
    int &AmostraFinal = AmostraFim;
    int &AmostraY = AmostraDeslocada;
    int &ValorInicial = ValorInicio;
    int &ValorFinal = ValorFim;
    int &ValorY = ValorDeslocado;
    float &TopoMicroVolts = TopoUV;
    float &BaseMicroVolts = BaseUV;
    TNotifica &AoMedir = OnMedida;
    TNotifica &AoConcluir = OnMedidaConcluida;
    TNotifica &AoAmpliar = OnZoom;

private:
    class Filtro;
    friend class Filtro;

    void AjustaEscala();
    void AjustaJanelaDeAmplitude();
    void Pinta();
    void MoveCursor();
    void CalculaMedida();
    void MarcaPonto();
    void Cancela();
    void AplicaZoom();
    void DesenhaCursor(int x, int y);
    void ApagaCursor();
    void DesenhaLinha();
    void ApagaLinha();
    void DesenhaMoldura(bool entrando);
    int Amostra(int indice) const;
    int Largura() const;
    int Altura() const;

    // Host and edit events.
    void TeclaPressionada(int tecla, bool ctrl);
    void MouseMove(int x);
    void MouseDireito();
    void InicioArrasto();
    void ArrastoSobre(int x, int y);
    void FimArrasto();

    std::unique_ptr<Filtro> Eventos;
    // Whether the host and the edit box still exist when the channel goes.
    QPointer<QWidget> HospedeiroVivo;
    QPointer<QLineEdit> EditVivo;
    bool Arrastando = false;
    // The exam's counts per mV, and the host height level 0's amplitude window was made for.
    int ContagensPorMv = 0;
    int AlturaDaJanela = -1;
};

#pragma once
// TCanalPanel: a trace channel bound to one panel, with two vertical fiducial markers (the
// averaged-beat panes, the strip-record viewer, the fiducial-point dialog, the rhythm review).
// TCanalRitmo: a panel channel that also carries the context of the rhythm block it shows.
//
// Threads: the window thread only.

#include "components/TCanal.h"

#include <array>
#include <cstdint>

class TCanalPanel : public TCanal {
public:
    // Window thread. A channel drawing on `painel` (not owned; it must outlive the channel),
    // markers off, marker colour white. Throws as TCanal does.
    TCanalPanel(TCanvasPanel *painel, const TRect &retangulo, int linhaDeBase);

    // Window thread. TCanal::Desenha on the channel's panel.
    void Desenha(const std::int16_t *amostras, int numeroAmostras, bool alinhadoEsquerda, bool destaque,
                 int inicioDestaque, int comprimentoDestaque, bool apagaAnterior);
    // Window thread. TCanal::Redesenha on the panel, then the markers when placed.
    void Redesenha(bool destaque, int inicioDestaque, int comprimentoDestaque);
    // Window thread. Shows the trace; markers black on a white panel, white otherwise.
    void Mostra();
    // Window thread. Hides the trace; the markers take the panel's colour.
    void Esconde();
    // Window thread. Places the markers at two sample offsets of the drawn block; nothing unless
    // both are positive. A marker whose column is 0 or beyond the trace is switched off.
    void AlteraMarcadores(int amostra1, int amostra2);
    // Window thread. TCanal::AlocaPontos, then both markers off.
    void AlocaPontos() override;

    using TCanal::Desenha;
    using TCanal::Esconde;
    using TCanal::Mostra;
    using TCanal::Redesenha;

    TCanvasPanel *Painel = nullptr; // not owned
    bool MarcadoresVisiveis = false;
    TPoint Marcador1{-1, 0};
    TPoint Marcador2{-1, 0};
    TColor CorMarcadores = platform::canvas::clWhite;

protected:
    void DesenhaMarcadores(TColor cor);
};

class TCanalRitmo : public TCanalPanel {
public:
    // Window thread. As TCanalPanel, with an empty block context.
    TCanalRitmo(TCanvasPanel *painel, const TRect &retangulo, int linhaDeBase);

    // Written and read by the rhythm review.
    int DeslocamentoInicial = 0;
    int NumeroBloco = 0;
    int InicioDestaque = 0;
    int TamanhoDestaque = 0;
    bool Ativo = true;
    bool Destacar = false;
    int FC = 0;
    int CanalRitmo = 0;
    std::array<int, 13> Sensibilidade{10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
    int Minutos = 0;
    int Segundos = 0;
    int SegundosTotal = 0;
    int Fase = 0;
    std::uint8_t Filtro60Hz = 0;
    std::uint8_t FiltroMuscular = 0;

    // The names the review windows use for the same fields.
    bool &Visivel = Ativo;
    int &Bloco = NumeroBloco;
    int &Inicio = DeslocamentoInicial;
    int &ComprimentoDestaque = TamanhoDestaque;
    bool &Destacado = Destacar;
};

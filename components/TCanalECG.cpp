/*
 * Plots one lead as a sweep: AdicionaAmostra turns a sample into a row, stores it in Pontos at
 * Coluna, draws the segment from the previous column and moves Coluna on, wrapping at
 * LarguraVarredura. Pontos keeps what was drawn, so Redesenha can rebuild the picture after a
 * repaint or a colour change. MedePainel derives margin, sweep width and height from the panel,
 * and has to run before columns are wrapped or drawn for a new panel size. Caneta is the colour in
 * use and Cor the trace's own, which lets the trace be hidden without losing its colour.
 */
#include "components/TCanalECG.h"

#include "components/TKinvex.h"
#include "platform/canvas/TCanvasPanel.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

using platform::canvas::TCanvas;

namespace {

// The result sizes the point buffer, so it must be at least 1: without a screen, or with a
// reported width of 0, it falls back to 1920.
int LarguraDaTela()
{
    const QScreen *tela = QGuiApplication::primaryScreen();
    const int largura = tela ? tela->size().width() : 0;
    return largura > 0 ? largura : 1920;
}


} // namespace

TCanalECG::TCanalECG(const std::string &rotulo, int derivacao, TCanvasPanel *painel, int linhaDeBase, TColor cor)
    : Derivacao(derivacao), LinhaDeBase(linhaDeBase), Rotulo(rotulo), Painel(painel)
{
    // Capacidade comes first because MedePainel clamps the sweep to it; Reinicia comes after
    // MedePainel because it places the points at Margem.
    Capacidade = LarguraDaTela();
    Pontos.resize(static_cast<std::size_t>(Capacidade));
    MedePainel();
    Coluna = 0;
    Estado = 10;
    Cor = cor;
    BarraLigada = 0;
    LarguraBarra = 0;
    Completou = 0;
    Reinicia();
    Caneta = cor;
}

// The margin is taken off both sides: a panel 800 pixels wide with a margin of 10 gives 780
// columns. Without a panel the sweep is one column wide and AreaVazia is set.
bool TCanalECG::MedePainel()
{
    int largura = 0, altura = 0;
    Margem = 0;
    if (Painel) {
        Margem = std::max(Painel->contentsMargins().left(), 0);
        largura = Painel->width() - 2 * Margem;
        altura = Painel->height() - 2 * Margem;
    }
    // The sweep divides by its width and indexes the point buffer: 1 .. Capacidade columns.
    LarguraVarredura = std::clamp(largura, 1, Capacidade);
    AlturaTracado = altura;
    RetanguloBarra.Top = Margem;
    RetanguloBarra.Bottom = AlturaTracado + Margem;
    AreaVazia = largura < 1 || altura < 1;
    return !AreaVazia;
}

void TCanalECG::Reinicia()
{
    Coluna = 0;
    std::fill(Pontos.begin(), Pontos.end(), TPoint{Margem, LinhaDeBase});
}

void TCanalECG::AlteraLinhaDeBase(int linha)
{
    LinhaDeBase = linha;
    std::fill_n(Pontos.begin(), LarguraVarredura, TPoint{Margem, linha});
    // With the pen back at column 0, this keeps the bar LarguraBarra columns ahead of it.
    ColunaBarra = LarguraBarra;
    Coluna = 0;
}

void TCanalECG::AlteraCor(TColor cor)
{
    Caneta = cor;
    Cor = cor;
    Redesenha();
}

void TCanalECG::LigaBarraDeApagamento(int largura)
{
    BarraLigada = 1;
    LarguraBarra = largura;
    ColunaBarra = Coluna + largura;
}

int TCanalECG::AdicionaAmostra(std::span<const std::int32_t> quadro)
{
    if (Estado != 10 || AreaVazia || Derivacao < 0 || static_cast<std::size_t>(Derivacao) >= quadro.size())
        return 0;
    const float taxa = pKinvex ? pKinvex->PegaTaxaAmplitudeVideo_Amostra() : 1.0f;
    // Positive samples go up, towards smaller rows: baseline 100, sample 250 and rate 5 give 100 -
    // 50 = row 50. The clamp to 1e9 precedes the cast because converting an out-of-range double to
    // int is undefined.
    const double linha =
        LinhaDeBase - std::trunc(static_cast<double>(static_cast<float>(quadro[static_cast<std::size_t>(Derivacao)]) / taxa));
    int y = static_cast<int>(std::clamp(linha, -1e9, 1e9));
    if (y > AlturaTracado)
        y = AlturaTracado;
    if (y < Margem)
        y = Margem;
    UltimaLinha = y;
    Pontos[static_cast<std::size_t>(Coluna)] = {Coluna + Margem, y + Margem};

    // The bar wipes one pixel column per sample and wraps on its own, so it keeps its lead over
    // the pen across the right edge.
    if (BarraLigada) {
        if (Painel) {
            TCanvas &canvas = Painel->Canvas();
            platform::canvas::TPenAndBrushSaver salva(canvas);
            canvas.Brush = {Painel->Color(), platform::canvas::bsSolid};
            const int x = ColunaBarra + Margem;
            canvas.FrameRect({x, RetanguloBarra.Top, x + 1, RetanguloBarra.Bottom});
        }
        ColunaBarra = (ColunaBarra + 1) % LarguraVarredura;
    }
    // Column 0 draws no segment; joining it to the previous sample would put a line right across
    // the panel at each wrap.
    if (Painel && Coluna > 0) {
        TCanvas &canvas = Painel->Canvas();
        platform::canvas::TPenAndBrushSaver salva(canvas);
        canvas.Pen = {Caneta, 1, platform::canvas::psSolid, platform::canvas::pmCopy};
        canvas.Polyline(&Pontos[static_cast<std::size_t>(Coluna - 1)], 2);
    }
    Coluna = (Coluna + 1) % LarguraVarredura;
    if (Coluna == 0) {
        Completou = 1;
        return 1;
    }
    return 0;
}

void TCanalECG::Redesenha()
{
    if (!Painel)
        return;
    MedePainel();
    // The bar may already have wrapped: with 780 columns, a bar of 20 and the pen at 770, it
    // stands at column 10.
    ColunaBarra = (LarguraBarra + Coluna) % LarguraVarredura;
    // MedePainel has just restored the full width, so the 100 columns are taken off once and do
    // not add up over successive redraws.
    if (Painel->objectName() == QLatin1String("pPanelInferiorRitmo") && pKinvex && pKinvex->PegaSimulador())
        LarguraVarredura = std::max(LarguraVarredura - 100, 1);
    if (AreaVazia)
        return;
    TCanvas &canvas = Painel->Canvas();
    platform::canvas::TPenAndBrushSaver salva(canvas);
    canvas.Pen = {Caneta, 1, platform::canvas::psSolid, platform::canvas::pmCopy};
    canvas.Polyline(Pontos.data(), std::min(Coluna, Capacidade));
    if (Completou && ColunaBarra >= 0 && ColunaBarra < LarguraVarredura)
        canvas.Polyline(&Pontos[static_cast<std::size_t>(ColunaBarra)], LarguraVarredura - ColunaBarra);
    if (BarraLigada) {
        canvas.Brush = {Painel->Color(), platform::canvas::bsSolid};
        canvas.FillRect({Coluna, RetanguloBarra.Top, std::min(Coluna + LarguraBarra + 2, LarguraVarredura),
                         RetanguloBarra.Bottom});
    }
}

void TCanalECG::Apaga()
{
    if (!Painel)
        return;
    Caneta = Painel->Color();
    Redesenha();
}

void TCanalECG::Mostra()
{
    Caneta = Cor;
    Redesenha();
}

void TCanalECG::LimpaArea()
{
    if (!Painel || !BarraLigada)
        return;
    TCanvas &canvas = Painel->Canvas();
    platform::canvas::TPenAndBrushSaver salva(canvas);
    canvas.Brush = {Painel->Color(), platform::canvas::bsSolid};
    canvas.FillRect({Margem, Margem, LarguraVarredura, AlturaTracado + Margem});
}

void TCanalECG::AlteraPainel(TCanvasPanel *painel)
{
    Painel = painel;
    MedePainel();
    // Keeps the pen inside a narrower sweep: column 900 on a 780-column panel becomes 120.
    Coluna %= LarguraVarredura;
}

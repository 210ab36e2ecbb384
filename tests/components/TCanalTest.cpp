// Trace channels on a panel: colours of the highlighted stretch, cursors that follow and are
// clamped to the trace, XOR images, markers, hiding and showing, and the paper speeds.
#include "components/TCanalPanel.h"

#include "components/TGrade.h"
#include "platform/canvas/TCanvasPanel.h"
#include "tests/components/AmbienteTracados.h"
#include "tests/support/TestSupport.h"
#include "tools/ecg/EcgSintetico.h"

#include <gtest/gtest.h>

#include <QImage>
#include <vector>

using platform::canvas::clBlack;
using platform::canvas::clRed;
using platform::canvas::clWhite;
using platform::canvas::clYellow;
using platform::canvas::TCanvasPanel;

// Test-only access: drops the sampling constants.
struct TValoresProporcionaisAAmostragemTestHook {
    static void Descarta()
    {
        using T = TValoresProporcionaisAAmostragem;
        const std::lock_guard<std::mutex> lock(T::fCriacao);
        delete T::fInstancia.exchange(nullptr);
    }
};

namespace {

class TCanalTest : public testsupport::AmbienteTracados {
protected:
    void SetUp() override
    {
        AmbienteTracados::SetUp();
        painel.resize(200, 120);
        painel.SetColor(clBlack);
        painel.Repaint();
    }
    int Pixel(int x, int y) { return painel.Canvas().Pixel(x, y); }

    TCanvasPanel painel;
    const std::vector<std::int16_t> plano = std::vector<std::int16_t>(600, 0); // row 60 throughout
};

TEST_F(TCanalTest, HighlightColoursFollowTheStartAndLength)
{
    struct Caso {
        const char *nome;
        bool destaque;
        int inicio, comprimento;
        int amarelosDe, amarelosAte; // columns in CorDestaque, [de, ate)
    };
    // 100 points on columns 10..109 (the last one left out by the line rule).
    const Caso casos[] = {
        {"no highlight", false, 0, 0, 0, 0},
        {"from the start, 3 columns long", true, 0, 18, 10, 12},
        {"from column 10 to the end, whatever the length", true, 60, 6, 20, 109},
        {"from the start, no length", true, 0, 0, 0, 0},
        {"starting past the trace: one point, nothing yellow", true, 6000, 60, 0, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        painel.Repaint();
        TCanalPanel canal(&painel, {10, 10, 110, 110}, 60);
        canal.Desenha(plano.data(), 600, false, c.destaque, c.inicio, c.comprimento, false);
        ASSERT_EQ(canal.NumeroPontos, 100);
        for (int x = 10; x < 109; ++x) {
            const bool amarelo = x >= c.amarelosDe && x < c.amarelosAte;
            ASSERT_EQ(Pixel(x, 60), amarelo ? clYellow : clWhite) << "column " << x;
        }
        EXPECT_EQ(Pixel(109, 60), clBlack);
    }
}

TEST_F(TCanalTest, CursorsFollowTheTraceAndAreClampedAfterARedraw)
{
    TCanalPanel canal(&painel, {10, 10, 110, 110}, 60);
    std::vector<std::int16_t> rampa(600);
    for (int i = 0; i < 600; ++i)
        rampa[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i / 6 * 5 % 200 - 100); // row 80 - column % 40
    canal.Desenha(rampa.data(), 600, false, false, 0, 0, false);
    canal.AdicionaCursor(&painel.Canvas());
    TCursorCanal *cursor = canal.Cursores.PegaCursor(0);
    cursor->SegueTracado = true;
    cursor->MoveParaPixel(105, 0);
    EXPECT_EQ(cursor->X, 105);
    EXPECT_EQ(cursor->Y, canal.Pontos[95].y);
    EXPECT_EQ(cursor->Amostra, 95 * 6);
    EXPECT_EQ(cursor->Amplitude, (60 - cursor->Y) * 5);
    EXPECT_TRUE(cursor->Desenhado);

    // A shorter block, centred: 41 points on columns 39..79; the cursor goes to the last one.
    canal.Desenha(rampa.data(), 250, false, false, 0, 0, true);
    EXPECT_EQ(cursor->X, 79);
    EXPECT_EQ(cursor->Y, canal.Pontos[40].y);

    // By sample: clamped to the block, then to the drawn points; the sample and amplitude stay.
    cursor->SegueTracado = false;
    cursor->MoveParaAmostra(-50, 25);
    EXPECT_EQ(cursor->X, 39);
    EXPECT_EQ(cursor->Y, 60 - 5);
    cursor->MoveParaAmostra(100000, 0);
    EXPECT_EQ(cursor->X, 79);
    EXPECT_EQ(cursor->Amostra, 40 * 6);
}

TEST_F(TCanalTest, CursorImagesAreXorAndDrawnOnce)
{
    TCanalPanel canal(&painel, {10, 10, 110, 110}, 60);
    canal.Desenha(plano.data(), 600, false, false, 0, 0, false);
    canal.AdicionaCursor(&painel.Canvas());
    TCursorCanal *cursor = canal.Cursores.PegaCursor(0);
    const QImage antes = painel.BackBuffer().copy();
    cursor->MoveParaPixel(50, 30);
    const QImage desenhado = painel.BackBuffer().copy();
    EXPECT_NE(desenhado, antes);
    cursor->Desenha(); // already drawn: nothing
    EXPECT_EQ(painel.BackBuffer(), desenhado);
    canal.DestacaCursorAtual(); // the circle comes at once
    EXPECT_TRUE(cursor->Circulo);
    EXPECT_NE(painel.BackBuffer(), desenhado);
    canal.RemoveCirculos();
    EXPECT_EQ(painel.BackBuffer(), desenhado);
    // Marked not drawn and drawn again: XOR twice leaves nothing.
    cursor->Desenhado = false;
    cursor->Desenha();
    EXPECT_EQ(painel.BackBuffer(), antes);
}

TEST_F(TCanalTest, MarkersNeedBothOffsetsAndAColumnInsideTheTrace)
{
    TCanalPanel canal(&painel, {10, 10, 110, 110}, 60);
    canal.Desenha(plano.data(), 600, false, false, 0, 0, false);
    struct Caso {
        const char *nome;
        int o1, o2;
        int x1, x2; // -1: off
        bool visiveis;
    };
    const Caso casos[] = {
        {"an offset of 0 changes nothing", 0, 60, -1, -1, false},
        {"a negative offset changes nothing", 60, -6, -1, -1, false},
        {"column 0 is refused, the other placed", 3, 60, -1, 20, true},
        {"beyond the trace is refused", 120, 6000, 30, -1, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        canal.AlteraMarcadores(c.o1, c.o2);
        EXPECT_EQ(canal.Marcador1.x, c.x1);
        EXPECT_EQ(canal.Marcador2.x, c.x2);
        EXPECT_EQ(canal.MarcadoresVisiveis, c.visiveis);
    }
    // The last marker: column 30, rows 52..67 (the end row left out), in white on black.
    EXPECT_EQ(Pixel(30, 52), clWhite);
    EXPECT_EQ(Pixel(30, 67), clWhite);
    EXPECT_EQ(Pixel(30, 68), clBlack);
    EXPECT_EQ(Pixel(30, 51), clBlack);
    // Moving the channel drops the points and the markers.
    canal.AlteraRetangulo({0, 0, 50, 50});
    EXPECT_EQ(canal.Marcador1.x, -1);
    EXPECT_FALSE(canal.MarcadoresVisiveis);
    EXPECT_EQ(canal.PegaLargura(), 50);
}

TEST_F(TCanalTest, AColourChosenWhileHiddenShowsAtTheNextMostra)
{
    TCanalPanel canal(&painel, {10, 10, 110, 110}, 60);
    canal.Desenha(plano.data(), 600, false, false, 0, 0, false);
    canal.Esconde();
    EXPECT_EQ(Pixel(50, 60), clBlack);
    canal.AlteraCor(clRed);
    EXPECT_EQ(Pixel(50, 60), clBlack);
    EXPECT_EQ(canal.Cor, clBlack);
    canal.Mostra();
    EXPECT_EQ(Pixel(50, 60), clRed);
    EXPECT_EQ(canal.CorMarcadores, clWhite); // on a panel that is not white
}

TEST_F(TCanalTest, PaperSpeedsAndGains)
{
    TCanalPanel canal(&painel, {10, 10, 110, 110}, 60);
    struct Caso {
        int velocidade;
        float amostrasPorPixel;
    };
    // 40 px/cm at 600 Hz: 25 mm/s is 6 samples per column; 12 is 12.5 mm/s by the rate alone.
    for (const Caso c : {Caso{25, 6.0f}, Caso{50, 3.0f}, Caso{12, 12.0f}}) {
        canal.AlteraVelocidade(c.velocidade);
        EXPECT_FLOAT_EQ(canal.AmostrasPorPixel, c.amostrasPorPixel) << c.velocidade;
    }
    canal.AlteraGanho(50);
    EXPECT_FLOAT_EQ(canal.AmplitudePorPixel, 2.5f);
    canal.AlteraFatorDeGanho(1);
    EXPECT_FLOAT_EQ(canal.AmplitudePorPixel, 5.0f);
    // The review channel keeps its block context with both sets of names.
    TCanalRitmo ritmo(&painel, {0, 0, 10, 10}, 5);
    ritmo.Bloco = 7;
    EXPECT_EQ(ritmo.NumeroBloco, 7);
    EXPECT_TRUE(ritmo.Visivel);
    EXPECT_EQ(ritmo.Sensibilidade[12], 10);
}

TEST_F(TCanalTest, WithoutTheScaleOrTheSamplingConstantsNothingIsMade)
{
    TCanalPanel canal(&painel, {10, 10, 110, 110}, 60);
    TValoresProporcionaisAAmostragemTestHook::Descarta();
    EXPECT_THROW(canal.AlteraVelocidade(50), TObjetoNaoInstanciado);
    EXPECT_THROW(TCanalPanel(&painel, {0, 0, 10, 10}, 5), TObjetoNaoInstanciado);
    TValoresProporcionaisAAmostragem::CriaInstancia(600);
    EXPECT_FLOAT_EQ(canal.AmostrasPorPixel, 6.0f); // the scale it had
    pKinvex = nullptr;
    EXPECT_THROW(TCanalPanel(&painel, {0, 0, 10, 10}, 5), TObjetoNaoInstanciado);
}

// For a person to look at: a 4,400-sample strip on the paper grid and an averaged beat with
// its fiducial markers and a circled cursor.
TEST_F(TCanalTest, PngOfAStripAndAnAveragedBeat)
{
    ecg::ParametrosEcg ecg;
    ecg.desvioST = -0.15;
    const std::vector<std::int16_t> faixa = ecg::EcgSintetico(ecg, 4400);
    painel.resize(760, 160);
    painel.SetColor(clWhite);
    painel.Repaint();
    TGrade grade(TGrade::PadraoPapel());
    grade.Redimensiona(80, 80); // 2 cm at 40 px/cm
    grade.Cor = 0x9090F0;
    grade.Desenha(0, 0, 760, 160, painel.Canvas());
    TCanalPanel tira(&painel, {10, 5, 750, 155}, 80);
    tira.AlteraCor(clBlack);
    tira.Desenha(faixa.data(), 4400, true, true, 1200, 600, false);
    EXPECT_EQ(tira.NumeroPontos, 733);
    testsupport::saveWidgetPng(painel, "tracado_faixa_4400");

    TCanvasPanel media;
    media.resize(200, 200);
    media.SetColor(clBlack);
    media.Repaint();
    ecg.primeiroR = 0.4;
    const std::vector<std::int16_t> batimento = ecg::EcgSintetico(ecg, 480);
    TCanalPanel canal(&media, {4, 4, 196, 196}, 0);
    canal.AlteraVelocidade(50);
    canal.AlteraFatorDeGanho(2);
    canal.AlteraLinhaDeBase(4 + canal.CalculaLinhaDeBase(batimento.data(), 480, 10, {4, 4, 196, 196}));
    canal.Desenha(batimento.data(), 480, false, false, 0, 0, false);
    canal.AlteraMarcadores(ecg::PosicaoR(ecg, 0) - 60, ecg::PosicaoR(ecg, 0) + 150);
    canal.AdicionaCursor(&media.Canvas());
    canal.Cursores.PegaCursor(0)->SegueTracado = true;
    canal.Cursores.PegaCursor(0)->MoveParaAmostra(ecg::PosicaoR(ecg, 0) + 36, 0);
    canal.DestacaCursorAtual();
    EXPECT_TRUE(canal.MarcadoresVisiveis);
    testsupport::saveWidgetPng(media, "tracado_media_marcadores");
}

} // namespace

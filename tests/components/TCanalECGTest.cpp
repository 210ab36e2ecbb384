// The live sweeping trace: wrapping, the erase bar, freezing, hiding and showing, the rows of
// samples, and panels that leave no area or are wider than the screen.
#include "components/TCanalECG.h"

#include "platform/canvas/TCanvasPanel.h"
#include "tests/components/AmbienteTracados.h"
#include "tests/support/TestSupport.h"
#include "tools/ecg/EcgSintetico.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <array>
#include <memory>
#include <vector>

using platform::canvas::clBlack;
using platform::canvas::clLime;
using platform::canvas::clRed;
using platform::canvas::TCanvasPanel;

namespace {

// A frame whose lead 3 carries `valor`; the trace under test shows lead 3.
std::array<std::int32_t, 13> Quadro(int valor)
{
    std::array<std::int32_t, 13> q{};
    q[3] = valor;
    return q;
}

class TCanalECGTest : public testsupport::AmbienteTracados {
protected:
    // A black panel of `largura` x 100 with a frame of `margem` pixels each side.
    void Prepara(int largura, int margem)
    {
        painel.resize(largura, 100);
        painel.setContentsMargins(margem, margem, margem, margem);
        painel.SetColor(clBlack);
        painel.Repaint();
    }
    int Pixel(int x, int y) { return painel.Canvas().Pixel(x, y); }

    TCanvasPanel painel;
};

TEST_F(TCanalECGTest, TheSweepWrapsAtItsWidthAndStartsAfreshAtColumnZero)
{
    for (const int margem : {0, 4}) {
        SCOPED_TRACE(margem);
        Prepara(500 + 2 * margem, margem);
        TCanalECG t("V1", 3, &painel, 40, clLime);
        ASSERT_EQ(t.LarguraVarredura, 500);
        int voltas = 0;
        for (int i = 0; i < 499; ++i)
            voltas += t.AdicionaAmostra(Quadro(0));
        EXPECT_EQ(voltas, 0);
        EXPECT_EQ(t.AdicionaAmostra(Quadro(0)), 1); // the 500th
        EXPECT_EQ(t.Coluna, 0);
        EXPECT_EQ(t.Completou, 1);
        // A sample of 0 sits on the baseline row of the panel.
        EXPECT_EQ(Pixel(margem + 250, 40 + margem), clLime);
        // The next sample goes to column 0 and is not joined to column 499.
        EXPECT_EQ(t.AdicionaAmostra(Quadro(-250)), 0); // 50 rows down
        EXPECT_EQ(t.Pontos[0].x, margem);
        EXPECT_EQ(t.Pontos[0].y, 40 + 50 + margem);
        // Joined, the segment would cross the panel from (499, 40) down to (0, 90): at column
        // 250 near row 65. Only the baseline is there.
        int pintados = 0;
        for (int y = 41; y < 90; ++y)
            pintados += Pixel(margem + 250, y + margem) == clLime;
        EXPECT_EQ(pintados, 0);
    }
}

TEST_F(TCanalECGTest, RowsAreKeptInsideTheArea)
{
    Prepara(300, 3);
    TCanalECG t("II", 3, &painel, 47, clLime);
    struct Caso {
        int amostra, linha; // linha: row of the panel
    };
    // 5 counts per row; rows of the area counted from its top are clamped to 3..94.
    for (const Caso c : {Caso{0, 50}, Caso{100, 30}, Caso{100000, 6}, Caso{-100000, 97}}) {
        t.AdicionaAmostra(Quadro(c.amostra));
        EXPECT_EQ(t.Pontos[static_cast<std::size_t>(t.Coluna - 1)].y, c.linha) << c.amostra;
    }
}

TEST_F(TCanalECGTest, TheEraseBarRunsAheadOfThePen)
{
    Prepara(506, 3);
    TCanalECG t("V2", 3, &painel, 40, clLime);
    platform::canvas::TCanvas &c = painel.Canvas();
    c.Brush.Color = clRed;
    c.FillRect({0, 0, 506, 100});
    t.LigaBarraDeApagamento(20);
    t.AdicionaAmostra(Quadro(0));
    EXPECT_EQ(Pixel(23, 50), clBlack); // 20 + Margem
    EXPECT_EQ(Pixel(24, 50), clRed);
    EXPECT_EQ(Pixel(23, 2), clRed);    // the bar spans the area's rows only
    t.AdicionaAmostra(Quadro(0));
    EXPECT_EQ(Pixel(24, 50), clBlack);
    // Modulo the sweep width: 480 more samples bring the bar back to column 0.
    for (int i = 0; i < 478; ++i)
        t.AdicionaAmostra(Quadro(0));
    EXPECT_EQ(t.ColunaBarra, 0);
    // Clearing the area and redrawing: the bar is a gap of width + 2 after the pen.
    t.LimpaArea();
    t.Redesenha();
    EXPECT_EQ(t.ColunaBarra, (20 + t.Coluna) % 500);
    EXPECT_EQ(Pixel(t.Pontos[100].x, t.Pontos[100].y), clLime);
}

TEST_F(TCanalECGTest, AFrozenTraceDoesNotMoveAndAHiddenOneKeepsItsSamples)
{
    Prepara(400, 0);
    TCanalECG t("V3", 3, &painel, 40, clLime);
    for (int i = 0; i < 10; ++i)
        t.AdicionaAmostra(Quadro(0));
    t.Congela();
    const QImage congelado = painel.BackBuffer().copy();
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(t.AdicionaAmostra(Quadro(100)), 0);
    EXPECT_EQ(t.Coluna, 10);
    EXPECT_EQ(painel.BackBuffer(), congelado);
    t.Descongela();
    t.AdicionaAmostra(Quadro(0));
    EXPECT_EQ(t.Coluna, 11);

    t.Apaga();
    EXPECT_EQ(Pixel(5, 40), clBlack);
    for (int i = 0; i < 20; ++i)
        t.AdicionaAmostra(Quadro(0));
    EXPECT_EQ(Pixel(20, 40), clBlack);
    t.Mostra();
    EXPECT_EQ(Pixel(5, 40), clLime);
    EXPECT_EQ(Pixel(20, 40), clLime);
}

TEST_F(TCanalECGTest, PanelsWithoutAreaOrWiderThanTheScreen)
{
    // No area: nothing drawn, nothing divided by zero.
    Prepara(6, 3);
    TCanalECG vazio("V4", 3, &painel, 40, clLime);
    EXPECT_EQ(vazio.LarguraVarredura, 1);
    EXPECT_EQ(vazio.AdicionaAmostra(Quadro(0)), 0);
    vazio.Redesenha();
    vazio.LigaBarraDeApagamento(5);
    EXPECT_EQ(vazio.AdicionaAmostra(Quadro(0)), 0);

    // Wider than the screen: the sweep is as wide as the point buffer.
    TCanvasPanel largo;
    largo.resize(1, 100);
    TCanalECG t("V5", 3, &largo, 40, clLime);
    largo.resize(t.PegaCapacidade() + 300, 100);
    t.AlteraPainel(&largo);
    EXPECT_EQ(t.LarguraVarredura, t.PegaCapacidade());
    int voltas = 0;
    for (int i = 0; i < 2 * t.PegaCapacidade(); ++i)
        voltas += t.AdicionaAmostra(Quadro(i % 200));
    EXPECT_EQ(voltas, 2);
    // Moving to a smaller panel mid-sweep keeps the column inside the new sweep.
    t.AlteraPainel(&painel);
    t.AdicionaAmostra(Quadro(0));
    EXPECT_LT(t.Coluna, t.LarguraVarredura);
}

TEST_F(TCanalECGTest, TheSimulatorNarrowsTheRhythmPanel)
{
    Prepara(600, 0);
    TCanalECG t("CM5", 3, &painel, 40, clLime);
    painel.setObjectName("pPanelInferiorRitmo");
    t.Redesenha();
    EXPECT_EQ(t.LarguraVarredura, 600);
    pKinvex->AlteraSimulador(true);
    t.Redesenha();
    EXPECT_EQ(t.LarguraVarredura, 500);
    painel.setObjectName("pPanelEsquerdo");
    t.Redesenha();
    EXPECT_EQ(t.LarguraVarredura, 600);
}

// For a person to look at: the thirteen live traces of the monitor sweeping a synthetic ECG
// at 25 mm/s, 1.4 sweeps in, with the erase bar on.
TEST_F(TCanalECGTest, PngOfThirteenLiveTraces)
{
    const char *rotulos[13] = {"I", "II", "III", "aVR", "aVL", "aVF", "V1", "V2", "V3", "V4", "V5", "V6", "CM5"};
    const double amplitudes[13] = {0.8, 1.2, 0.5, -0.9, 0.4, 0.9, -0.6, 0.7, 1.0, 1.4, 1.5, 1.2, 1.6};
    QWidget janela;
    janela.resize(800, 720);
    std::vector<std::unique_ptr<TCanvasPanel>> paineis;
    std::vector<std::unique_ptr<TCanalECG>> tracos;
    std::vector<std::vector<std::int16_t>> sinais;
    for (int d = 0; d < 13; ++d) {
        auto p = std::make_unique<TCanvasPanel>(&janela);
        if (d < 12)
            p->setGeometry((d / 6) * 400, (d % 6) * 100, 398, 98);
        else
            p->setGeometry(0, 600, 800, 120);
        p->setContentsMargins(2, 2, 2, 2);
        p->SetColor(clBlack);
        p->Repaint();
        tracos.push_back(std::make_unique<TCanalECG>(rotulos[d], d, p.get(), d < 12 ? 55 : 70, clLime));
        tracos.back()->LigaBarraDeApagamento(20);
        ecg::ParametrosEcg ecg;
        ecg.amplitudeR = amplitudes[d];
        ecg.desvioST = d >= 8 && d <= 11 ? -0.12 : 0.0;
        sinais.push_back(ecg::EcgSintetico(ecg, 600 * 10));
        paineis.push_back(std::move(p));
    }
    // One display sample every 6 samples (25 mm/s at 40 px/cm); 560 columns are 1.4 sweeps of a
    // left pane.
    for (int i = 0; i < 560; ++i) {
        std::array<std::int32_t, 13> quadro{};
        for (int d = 0; d < 13; ++d)
            quadro[static_cast<std::size_t>(d)] = sinais[static_cast<std::size_t>(d)][static_cast<std::size_t>(i * 6)];
        for (auto &t : tracos)
            t->AdicionaAmostra(quadro);
    }
    EXPECT_EQ(tracos[0]->Completou, 1);
    EXPECT_EQ(tracos[12]->Completou, 0);
    testsupport::saveWidgetPng(janela, "tracados_ao_vivo_13");
}

} // namespace

// The measuring trace driven as a user drives it: keys in its hidden edit box and mouse drags
// on the host; the measurement state machine, its notifications and results, the cursor
// shapes and the zoom stack.
#include "components/TCanalMedidas.h"

#include "platform/canvas/TCanvasPanel.h"
#include "tests/components/AmbienteTracados.h"
#include "tests/support/TestSupport.h"
#include "tools/ecg/EcgSintetico.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <memory>
#include <vector>

using platform::canvas::clNavy;
using platform::canvas::TCanvasPanel;

namespace {

class TCanalMedidasTest : public testsupport::AmbienteTracados {
protected:
    // A 400 x 201 host over 2,400 samples: 6 samples per column at level 0, 2,500 uV from the
    // middle to either edge at 200 counts per mV.
    void SetUp() override
    {
        AmbienteTracados::SetUp();
        janela.resize(500, 300);
        hospedeiro = new TCanvasPanel(&janela);
        hospedeiro->setGeometry(10, 10, 400, 201);
        hospedeiro->SetColor(clNavy);
        amostras = ecg::EcgSintetico({}, 2400);
        canal = std::make_unique<TCanalMedidas>(hospedeiro, amostras.data(), 2400, 200);
        canal->OnMedida = [this](void *) { ++medidas; };
        canal->OnMedidaConcluida = [this](void *) { ++concluidas; };
        canal->OnZoom = [this](void *) { ++zooms; };
    }
    void TearDown() override
    {
        canal.reset();
        AmbienteTracados::TearDown();
    }

    void Tecla(Qt::Key tecla, Qt::KeyboardModifiers mod = Qt::NoModifier)
    {
        QTest::keyClick(canal->EditTeclado, tecla, mod);
    }
    void Mouse(QEvent::Type tipo, int x, int y, Qt::MouseButton botao, Qt::MouseButtons botoes)
    {
        QMouseEvent e(tipo, QPointF(x, y), hospedeiro->mapToGlobal(QPointF(x, y)), botao, botoes, Qt::NoModifier);
        QApplication::sendEvent(hospedeiro, &e);
    }
    // A left-button drag from (x0, y0) through `passos` moves to (x1, y1).
    void Arrasta(int x0, int y0, int x1, int y1, int passos)
    {
        Mouse(QEvent::MouseButtonPress, x0, y0, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= passos; ++i)
            Mouse(QEvent::MouseMove, x0 + (x1 - x0) * i / passos, y0 + (y1 - y0) * i / passos, Qt::NoButton,
                  Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, x1, y1, Qt::LeftButton, Qt::NoButton);
    }
    QImage Imagem() { return hospedeiro->BackBuffer().copy(); }

    QWidget janela;
    TCanvasPanel *hospedeiro = nullptr;
    std::vector<std::int16_t> amostras;
    std::unique_ptr<TCanalMedidas> canal;
    int medidas = 0, concluidas = 0, zooms = 0;
};

TEST_F(TCanalMedidasTest, TheScaleAtLevelZeroSpansTheHost)
{
    EXPECT_FLOAT_EQ(canal->AmostrasPorPixel, 6.0f);
    EXPECT_EQ(canal->TopoJanela[0], 2500);
    EXPECT_EQ(canal->BaseJanela[0], -2500);
    EXPECT_FLOAT_EQ(canal->FimMs, 8000.0f); // 2,400 samples at 300 Hz
    // Column x shows sample 6x, 5 counts a row below row 100.
    for (int x : {0, 50, 399})
        EXPECT_EQ(canal->Pontos[static_cast<std::size_t>(x)].y, 100 - amostras[static_cast<std::size_t>(6 * x)] / 5);
    EXPECT_EQ(canal->XCursor, 100);
    EXPECT_TRUE(canal->CursorDesenhado);
}

TEST_F(TCanalMedidasTest, EnterRightRightEnterMeasuresTwoColumns)
{
    Tecla(Qt::Key_Return);
    EXPECT_EQ(medidas, 0); // only anchored
    EXPECT_TRUE(canal->Medindo);
    Tecla(Qt::Key_Right);
    Tecla(Qt::Key_Right);
    EXPECT_EQ(medidas, 2);
    Tecla(Qt::Key_Return);
    EXPECT_EQ(concluidas, 1);
    EXPECT_EQ(medidas, 2);
    EXPECT_FALSE(canal->Medindo);
    EXPECT_EQ(canal->AmostraInicio, 600);
    EXPECT_EQ(canal->AmostraFim - canal->AmostraInicio, 12);
    EXPECT_EQ(canal->ValorInicio, amostras[600]);
    EXPECT_EQ(canal->ValorFinal, amostras[612]);
    EXPECT_TRUE(canal->LinhaDesenhada); // the line stays
    // Esc after closing changes nothing but the line.
    Tecla(Qt::Key_Escape);
    EXPECT_EQ(concluidas, 1);
}

TEST_F(TCanalMedidasTest, ArrowsMoveTheCursorInsideTheHost)
{
    struct Passo {
        Qt::Key tecla;
        Qt::KeyboardModifiers mod;
        int vezes, x;
    };
    const Passo passos[] = {
        {Qt::Key_Right, Qt::ControlModifier, 1, 105},
        {Qt::Key_Left, Qt::NoModifier, 3, 102},
        {Qt::Key_Left, Qt::ControlModifier, 30, 1},
        {Qt::Key_Right, Qt::ControlModifier, 100, 398},
    };
    for (const Passo &p : passos) {
        for (int i = 0; i < p.vezes; ++i)
            Tecla(p.tecla, p.mod);
        EXPECT_EQ(canal->XCursor, p.x);
        EXPECT_EQ(canal->YCursor, canal->Pontos[static_cast<std::size_t>(p.x)].y);
    }
}

TEST_F(TCanalMedidasTest, TheThirdPointIsDeslocamentoSamplesAfterTheSecond)
{
    canal->DeslocamentoY = 24;
    Tecla(Qt::Key_Return);
    Tecla(Qt::Key_Right);
    EXPECT_EQ(canal->AmostraFim, 606);
    EXPECT_EQ(canal->AmostraY, 630);
    EXPECT_EQ(canal->XFimMedida, 105); // the line ends on the third point
    EXPECT_EQ(canal->ValorY, amostras[630]);
    // Past the block: the last sample, both its index and its value.
    for (int i = 0; i < 60; ++i)
        Tecla(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(canal->AmostraFim, 398 * 6);
    EXPECT_EQ(canal->AmostraY, 2399);
    EXPECT_EQ(canal->ValorY, amostras[2399]);
    EXPECT_EQ(canal->XFimMedida, 399);
}

TEST_F(TCanalMedidasTest, MouseDragsMeasureCloseAndCancel)
{
    // The press and 10 moves (the press counts as one): the measurement stays open until the
    // next Enter.
    Arrasta(100, 50, 120, 50, 10);
    EXPECT_TRUE(canal->Medindo);
    EXPECT_EQ(canal->XInicioMedida, 100); // the press point
    EXPECT_EQ(concluidas, 0);
    EXPECT_EQ(medidas, 10);
    Tecla(Qt::Key_Return);
    EXPECT_EQ(concluidas, 1);
    // The press and 20 moves close it on release.
    Arrasta(200, 50, 250, 50, 20);
    EXPECT_FALSE(canal->Medindo);
    EXPECT_EQ(concluidas, 2);
    EXPECT_EQ(canal->AmostraFim, 250 * 6);
    // A click anchors at its point; the right button abandons the measurement.
    Arrasta(50, 50, 50, 50, 0);
    EXPECT_TRUE(canal->Medindo);
    EXPECT_EQ(canal->XInicioMedida, 50);
    Mouse(QEvent::MouseMove, 60, 50, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(canal->AmostraFim, 360);
    Mouse(QEvent::MouseButtonPress, 70, 50, Qt::RightButton, Qt::RightButton);
    EXPECT_FALSE(canal->Medindo);
    EXPECT_FALSE(canal->LinhaDesenhada);
    EXPECT_EQ(concluidas, 2);
}

TEST_F(TCanalMedidasTest, EveryCursorShapeErasesExactly)
{
    EXPECT_EQ(canal->AlteraTipoCursor(7), 0);
    for (int tipo = 0; tipo <= 5; ++tipo) {
        SCOPED_TRACE(tipo);
        EXPECT_EQ(canal->AlteraTipoCursor(tipo), tipo);
        const QImage aqui = Imagem();
        Tecla(Qt::Key_Right, Qt::ControlModifier);
        EXPECT_NE(Imagem(), aqui);
        Tecla(Qt::Key_Left, Qt::ControlModifier);
        EXPECT_EQ(Imagem(), aqui);
    }
    EXPECT_EQ(canal->AlteraTipoCursor(-1), 5);
}

TEST_F(TCanalMedidasTest, ZoomLevelsStackUpToTen)
{
    canal->LigaZoom();
    EXPECT_TRUE(canal->ModoZoom);
    Arrasta(50, 20, 150, 180, 5);
    EXPECT_EQ(zooms, 1);
    EXPECT_EQ(canal->NivelZoom, 1);
    EXPECT_FALSE(canal->ModoZoom);
    EXPECT_EQ(canal->InicioJanela[1], 300);
    EXPECT_EQ(canal->FimJanela[1], 900);
    EXPECT_EQ(canal->TopoJanela[1], 2000);
    EXPECT_EQ(canal->BaseJanela[1], -2000);
    EXPECT_FLOAT_EQ(canal->AmostrasPorPixel, 1.5f);
    EXPECT_FLOAT_EQ(canal->InicioMs, 1000.0f);

    struct Caso {
        const char *nome;
        int x0, y0, x1, y1;
    };
    // Refused selections: the level stays and zoom selection stays on.
    const Caso recusados[] = {
        {"5 columns at 1.5 samples each", 100, 20, 105, 180},
        {"no height", 50, 90, 350, 90},
    };
    for (const Caso &c : recusados) {
        SCOPED_TRACE(c.nome);
        canal->LigaZoom();
        Arrasta(c.x0, c.y0, c.x1, c.y1, 4);
        EXPECT_EQ(canal->NivelZoom, 1);
        EXPECT_TRUE(canal->ModoZoom);
    }
    // A band dragged off the host stays on it.
    Arrasta(300, 100, 1000, -50, 4);
    EXPECT_EQ(canal->NivelZoom, 2);
    EXPECT_EQ(canal->InicioJanela[2], 300 + 450);
    EXPECT_EQ(canal->FimJanela[2], 300 + static_cast<int>(399 * 1.5f));

    // Whole-host selections up to level 10; at 10 zoom selection is refused.
    while (canal->NivelZoom < 9) {
        canal->LigaZoom();
        Arrasta(0, 0, 399, 200, 3);
    }
    canal->LigaZoom();
    EXPECT_TRUE(canal->ModoZoom);
    Arrasta(0, 0, 399, 200, 3);
    EXPECT_EQ(canal->NivelZoom, 10);
    canal->LigaZoom();
    EXPECT_FALSE(canal->ModoZoom);
    EXPECT_EQ(zooms, 10);
    canal->ZoomMenos();
    EXPECT_EQ(canal->NivelZoom, 9);
    canal->CarregaAmostras(amostras.data(), 1200);
    EXPECT_EQ(canal->NivelZoom, 0);
    EXPECT_FLOAT_EQ(canal->AmostrasPorPixel, 3.0f);
    canal->ZoomMenos();
    EXPECT_EQ(canal->NivelZoom, 0);
}

TEST_F(TCanalMedidasTest, TheHostMayChangeWidthAndTheFrameFollowsTheFocus)
{
    // A measurement open when the width changes ends there: its columns belong to the old
    // scale. It is not concluded, and nothing is measured until the next anchor.
    Tecla(Qt::Key_Return);
    Tecla(Qt::Key_Right);
    ASSERT_EQ(medidas, 1);
    hospedeiro->resize(600, 201);
    hospedeiro->Repaint();
    EXPECT_EQ(canal->Pontos.size(), 600u);
    EXPECT_FLOAT_EQ(canal->AmostrasPorPixel, 4.0f);
    EXPECT_FALSE(canal->Medindo);
    EXPECT_FALSE(canal->LinhaDesenhada);
    Tecla(Qt::Key_Right);
    EXPECT_EQ(medidas, 1);
    EXPECT_EQ(concluidas, 0);
    EXPECT_FALSE(canal->LinhaDesenhada);
    // A new measurement is taken on the new scale.
    Tecla(Qt::Key_Return);
    Tecla(Qt::Key_Right);
    EXPECT_EQ(medidas, 2);
    EXPECT_EQ(canal->XInicioMedida, 102);
    EXPECT_EQ(canal->AmostraInicio, 102 * 4);
    EXPECT_EQ(canal->AmostraFim, 103 * 4);
    Tecla(Qt::Key_Escape);

    for (int i = 0; i < 150; ++i)
        Tecla(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(canal->XCursor, 598);

    QFocusEvent entra(QEvent::FocusIn);
    QApplication::sendEvent(canal->EditTeclado, &entra);
    EXPECT_TRUE(canal->Ativo);
    EXPECT_EQ(hospedeiro->Canvas().Pixel(0, 0), canal->CorMoldura);
    QFocusEvent sai(QEvent::FocusOut);
    QApplication::sendEvent(canal->EditTeclado, &sai);
    EXPECT_FALSE(canal->Ativo);
    EXPECT_EQ(hospedeiro->Canvas().Pixel(0, 0), clNavy);
}

// The host gets its real height after the layout. The microvolt window of level 0, and the
// zoom levels taken after, must still describe the rows the trace is drawn on: a drawn row read
// back through TopoMicroVolts/BaseMicroVolts gives the sample's microvolts (5 per count at 200
// counts per mV) within the rounding of the rows.
TEST_F(TCanalMedidasTest, TheMicrovoltWindowFollowsTheHostHeight)
{
    hospedeiro->resize(400, 301);
    hospedeiro->Repaint();
    EXPECT_EQ(canal->TopoMicroVolts, 3750.0f); // 150 rows of 25 uV
    EXPECT_EQ(canal->BaseMicroVolts, -3750.0f);
    auto confere = [&](int x, int amostra) {
        SCOPED_TRACE(x);
        const float uvPorLinha = (canal->TopoMicroVolts - canal->BaseMicroVolts) / 300.0f;
        const float uv = canal->TopoMicroVolts - static_cast<float>(canal->Pontos[static_cast<std::size_t>(x)].y) * uvPorLinha;
        EXPECT_NEAR(uv, amostras[static_cast<std::size_t>(amostra)] * 5.0f, 2 * uvPorLinha);
    };
    for (int x : {0, 30, 100}) // column 30 is the first R wave, 200 counts
        confere(x, 6 * x);

    // Rows 50 to 250 of 300: two thirds of the window.
    canal->LigaZoom();
    Arrasta(50, 50, 150, 250, 5);
    ASSERT_EQ(canal->NivelZoom, 1);
    EXPECT_NEAR(canal->TopoMicroVolts, 2500.0f, 1.0f);
    EXPECT_NEAR(canal->BaseMicroVolts, -2500.0f, 1.0f);
    for (int x : {0, 100, 240}) // samples 300 on at 1.5 a column; column 240 is an R wave
        confere(x, 300 + 3 * x / 2);
}

} // namespace

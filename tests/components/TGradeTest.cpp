// The paper grid: which pattern pixels are dots, tiling them over a rectangle, rescaling the
// tile, and the canvas's pen given back.
#include "components/TGrade.h"

#include "platform/canvas/TBitmap.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <set>
#include <utility>

using platform::canvas::clBlack;
using platform::canvas::clWhite;
using platform::canvas::TBitmap;

namespace {

// A white 50 x 50 tile with black pixels at (0, 0) and (10, 10) and a dark grey one at (30, 30).
QImage Padrao50()
{
    QImage p(50, 50, QImage::Format_RGB32);
    p.fill(Qt::white);
    p.setPixel(0, 0, qRgb(0, 0, 0));
    p.setPixel(10, 10, qRgb(0, 0, 0));
    p.setPixel(30, 30, qRgb(1, 1, 1));
    return p;
}

std::set<std::pair<int, int>> PontosPretos(const TBitmap &b)
{
    std::set<std::pair<int, int>> pretos;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if ((b.Image().pixel(x, y) & 0xFFFFFF) == 0)
                pretos.insert({x, y});
    return pretos;
}

TEST(TGrade, OnlyPureBlackPixelsAreDotsAndTheyTileTheRectangle)
{
    TGrade grade(Padrao50());
    EXPECT_EQ(grade.NumeroPontos, 2);
    EXPECT_EQ(grade.PegaLargura(), 50);
    EXPECT_EQ(grade.PegaAltura(), 50);

    TBitmap folha(120, 120);
    folha.Canvas().Pen.Color = 0x123456;
    folha.Canvas().Pen.Width = 3;
    grade.Desenha(0, 0, 100, 100, folha.Canvas());
    const std::set<std::pair<int, int>> esperados{{0, 0},   {50, 0},  {100, 0},  {0, 50},  {50, 50},
                                                  {100, 50}, {10, 10}, {60, 10}, {10, 60}, {60, 60}};
    EXPECT_EQ(PontosPretos(folha), esperados); // nothing on row 100, nothing past column 100
    EXPECT_EQ(folha.Canvas().Pen.Color, 0x123456);
    EXPECT_EQ(folha.Canvas().Pen.Width, 3);
}

TEST(TGrade, ResizingRescalesTheDotsAndBackAgain)
{
    TGrade grade(Padrao50());
    struct Caso {
        const char *nome;
        int largura, altura;
        std::pair<int, int> segundo;
        int celula;
    };
    const Caso casos[] = {
        {"doubled", 100, 100, {20, 20}, 100},
        {"the same size again does nothing", 100, 100, {20, 20}, 100},
        {"a size of 0 is refused", 0, 100, {20, 20}, 100},
        {"back to 50", 50, 50, {10, 10}, 50},
        {"to 33 truncates", 33, 33, {6, 6}, 33},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        grade.Redimensiona(c.largura, c.altura);
        EXPECT_EQ(grade.PegaLargura(), c.celula);
        EXPECT_EQ(grade.PegaAltura(), c.celula);
        EXPECT_EQ(std::make_pair(grade.Pontos[1].x, grade.Pontos[1].y), c.segundo);
        EXPECT_EQ(grade.Imagem.Width(), c.celula);
    }
    // The truncation accumulates: 6 * 50 / 33 is 9, not 10.
    grade.Redimensiona(50, 50);
    EXPECT_EQ(grade.Pontos[1].x, 9);
}

TEST(TGrade, AnEmptyPatternDrawsNothingAndEnds)
{
    TGrade grade{QImage()};
    TBitmap folha(20, 20);
    grade.Desenha(0, 0, 20, 20, folha.Canvas());
    EXPECT_TRUE(PontosPretos(folha).empty());
}

// For a person to look at: the paper pattern tiled over 16 x 8 cm at 40 px/cm.
TEST(TGrade, PngOfThePaperGrid)
{
    const QImage padrao = TGrade::PadraoPapel();
    ASSERT_EQ(padrao.size(), QSize(100, 100));
    TGrade grade(padrao);
    EXPECT_GT(grade.NumeroPontos, 700);
    grade.Redimensiona(80, 80);
    grade.Cor = 0x8080F0;
    TBitmap folha(640, 320);
    grade.Desenha(0, 0, 640, 320, folha.Canvas());
    EXPECT_EQ(folha.Image().pixel(80, 20) & 0xFFFFFF, 0xF08080u); // a large-square line
    EXPECT_EQ(folha.Image().pixel(82, 22) & 0xFFFFFF, 0xFFFFFFu);
    folha.Image().save(QDir(testsupport::outputFolder()).absoluteFilePath("grade_papel.png"), "PNG");
}

} // namespace

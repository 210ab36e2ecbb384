// The record pages as printed: lengths measured on the pictures of the printed pages at 600 dpi
// (amplitude scale, a record that ends early, the paper sizes of the strip areas).
#include "reports/TpFrmCentralDeImpressao.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "settings/TConfiguracoesGerais.h"
#include "tests/reports/PaginaDeRegistro.h"

#include <gtest/gtest.h>

using namespace paginaregistro;

namespace {

// 200 counts at 200 counts per millivolt and gain 10 stand 1 cm above the zero line.
TEST_F(PaginaDeRegistro, TwoHundredCountsDrawOneCentimetre)
{
    const int n = TValoresProporcionaisAAmostragem::Instancia().GetAmostrasPorBloco();
    SoOCanal(6);
    Registro({{"Amostras", Constante(n, 0)}});
    const QImage zero = Imprime(1);
    Registro({{"Amostras", Constante(n, 200)}});
    const QImage duzentos = Imprime(1);
    const Diferenca linhaZero = EscuroEmAMasNaoEmB(zero, duzentos);
    const Diferenca linha200 = EscuroEmAMasNaoEmB(duzentos, zero);
    ASSERT_GT(linhaZero.pontos, 0);
    ASSERT_GT(linha200.pontos, 0);
    EXPECT_NEAR((linhaZero.linhaMedia - linha200.linhaMedia) / PontosPorMm, 10.0, 0.5);
    EXPECT_NEAR(linhaZero.LarguraMm(), linha200.LarguraMm(), 0.1);
}

// A short Amostras blob: the rest of the buffer holds no data, so each trace ends where its
// data end and nothing is drawn past them. The buffer holds the slots one after the other.
TEST_F(PaginaDeRegistro, AShortBlobEndsTheTracesWhereTheDataEnd)
{
    const int n = TValoresProporcionaisAAmostragem::Instancia().GetAmostrasPorBloco();
    configuracoes->ImpressaoMedias = false;
    SoOCanal(-1);
    Registro({{"Amostras", Constante(n, 0)}});
    const QImage vazia = Imprime(1);
    // Half the size: slots 0 to 5 whole, the later ones (and the rhythm strip) blank, and
    // nothing drawn that the whole record lacks (no stroke towards the no-data value).
    configuracoes->CanalRegistroLongo.fill(true);
    const QImage inteira = Imprime(1);
    Registro({{"Amostras", Constante(n / 2, 0)}});
    const QImage metade = Imprime(1);
    EXPECT_EQ(EscuroEmAMasNaoEmB(metade, inteira).pontos, 0);
    EXPECT_GT(EscuroEmAMasNaoEmB(inteira, metade).pontos, 0);
    EXPECT_GT(EscuroEmAMasNaoEmB(metade, vazia).pontos, 0);

    // Slot 6 (V1): the blob of half the size ends before the samples its strip shows (the
    // slot's last ones); one that ends half-way through them draws half the strip.
    SoOCanal(6);
    EXPECT_EQ(EscuroEmAMasNaoEmB(Imprime(1), vazia).pontos, 0);
    const int naTira = int(90.4 * PontosPorMm * AmostrasPorPonto());
    Registro({{"Amostras", Constante(n, 0).left(2 * (7 * n - naTira / 2))}});
    const Diferenca v1Metade = EscuroEmAMasNaoEmB(Imprime(1), vazia);
    Registro({{"Amostras", Constante(n, 0)}});
    const Diferenca v1Toda = EscuroEmAMasNaoEmB(Imprime(1), vazia);
    ASSERT_GT(v1Toda.pontos, 0);
    ASSERT_GT(v1Metade.pontos, 0);
    EXPECT_EQ(v1Metade.esquerda, v1Toda.esquerda);
    EXPECT_NEAR(v1Metade.LarguraMm(), v1Toda.LarguraMm() / 2, 0.5);
    EXPECT_NEAR(v1Metade.linhaMedia, v1Toda.linhaMedia, 1.0);
}

// The strip areas at their paper sizes, measured on their outlines in the printed pages.
TEST_F(PaginaDeRegistro, StripAreasAtTheirPaperSizes)
{
    SoOCanal(-1);
    Registro({});
    const struct {
        int tipo;
        bool medias, paisagem;
        std::vector<double> larguras; // mm
        const char *pagina;
    } casos[] = {
        {1, true, false, {70.0, 20.0}, "long"},
        {1, false, false, {90.4}, "long without averages"},
        {1, false, true, {125.0}, "landscape"},
        {2, false, false, {60.0}, "rest"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.pagina);
        configuracoes->ImpressaoMedias = c.medias;
        const QImage pagina = Imprime(c.tipo, c.paisagem);
        for (double mm : c.larguras)
            EXPECT_GE(LinhasComCorridaDe(pagina, mm), 2) << mm << " mm: top and bottom edges";
    }
}

} // namespace

// The rhythm review window on the open exam of a real database: the rhythm written through the
// running exam's store (file mode) or kept as the exam's Ritmo rows (table mode); its layout,
// drawing, status, flags and erasing; and the rhythm print dialog it opens.
#include "components/TCanalPanel.h"
#include "components/TKinvex.h"
#include "platform/canvas/TCanvasPanel.h"
#include "platform/ui/ModalResult.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TErgometria.h"
#include "records/TRegistrosRitmo.h"
#include "records/TRitmoOffLine.h"
#include "records/TRitmoOnLine.h"
#include "reports/TpFrmCentralDeImpressao.h"
#include "review/TpFrmImpressaoRitmo.h"
#include "review/TpFrmRitmo.h"
#include "settings/TConfiguracoesGerais.h"
#include "tests/components/FakesKinvex.h"
#include "tests/fixtures/ExamFixture.h"
#include "tests/review/SelecaoRitmo.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>

using examteste::AmostraDoRitmo;
using examteste::BlocoDeRitmo;
using examteste::GravaRitmo;
using selecaoritmo::Invariante;
using selecaoritmo::Peca;
using selecaoritmo::Pecas;
using platform::text::StrId;
namespace ui = platform::ui;

namespace {

constexpr int N = 4400; // samples per block at 600 Hz
constexpr int Largura = 1000, Altura = 520;

class Ritmo : public examteste::ExamFixture {
protected:
    void SetUp() override
    {
        ExamFixture::SetUp();
        if (HasFatalFailure())
            return;
        // 40 px/cm both ways: 12,5 mm/s is 12 samples per column, half gain 10 counts per row.
        kinvex = std::make_unique<TKinvex>(testsupport::TelaFalsa::Cria(1600, 1200, 400, 300));
        pKinvex = kinvex.get();
        loja = selecaoritmo::AbreLoja(pasta, NumeroExame());
        Altera(Ergometrias(), {{"NumeroDerivacoes", 13}});
    }
    void TearDown() override
    {
        selecaoritmo::FechaLoja(janela, loja);
        pKinvex = nullptr;
        kinvex.reset();
        ExamFixture::TearDown();
    }

    static std::vector<BlocoDeRitmo> Blocos(int n)
    {
        std::vector<BlocoDeRitmo> b(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) {
            b[std::size_t(k)].Segundos = (k * 7) % 60;
            b[std::size_t(k)].Minutos = k * 7 / 60;
            b[std::size_t(k)].CanalRitmo = k % 13;
        }
        return b;
    }

    // The window as the navigator opens it, on `pagina`, with a trace panel of W x H.
    TpFrmRitmo &Abre(int pagina = TpFrmRitmo::PaginaUmaDerivacao, int largura = Largura, int altura = Altura)
    {
        return selecaoritmo::Abre(janela, pagina, largura, altura);
    }

    // The highest point of a drawn segment, as its samples at the channel's scale put it.
    static int Topo(const TCanalRitmo &s)
    {
        int topo = s.LinhaDeBase;
        for (int i = 0; i < s.NumeroPontos; ++i)
            topo = std::min(topo, s.Pontos[std::size_t(i)].y);
        return topo;
    }
    static int TopoEsperado(const TCanalRitmo &s, int canal)
    {
        return s.LinhaDeBase - int(AmostraDoRitmo(s.Bloco, canal, 0) / s.AmplitudePorPixel);
    }

    static QString Png(TpFrmRitmo &j, const QString &nome)
    {
        const QString caminho = QDir(testsupport::outputFolder()).filePath(nome + QStringLiteral(".png"));
        const auto *p = j.pNotebookRitmo->currentIndex() == 0 ? j.pPaintBoxRitmo1D : j.pPaintBoxRitmo;
        p->BackBuffer().save(caminho);
        return caminho;
    }

    QTemporaryDir pasta;
    std::unique_ptr<TKinvex> kinvex;
    std::unique_ptr<TRitmoOnLine> loja;
    std::unique_ptr<TpFrmRitmo> janela;
};

struct Segmento {
    int bloco, inicio, largura;
};

// The one-lead layout of W = 1000 (P = 366) for three rhythm lengths.
TEST_F(Ritmo, OneLeadLayoutCutsLinesAtBlockBoundaries)
{
    struct Caso {
        int blocos;
        std::vector<Segmento> linha0, linha1;
        int ultimoVisivel; // B = 20: line 7 ends the rhythm in its first segment
    };
    const Caso casos[] = {
        {20, {{0, 0, 366}, {1, 0, 366}, {2, 0, 268}}, {{2, 3216, 98}, {3, 0, 366}, {4, 0, 366}, {5, 0, 170}}, 28},
        {2, {{0, 0, 366}, {1, 0, 366}}, {}, 1},
        {1, {{0, 0, 366}}, {}, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.blocos);
        loja->Inicia(NumeroExame());
        GravaRitmo(*loja, Blocos(c.blocos));
        TpFrmRitmo &j = Abre();
        ASSERT_EQ(j.B(), c.blocos);
        EXPECT_EQ(j.PixelsPorBloco, 366);
        for (int linha = 0; linha < 2; ++linha) {
            const auto &esperados = linha == 0 ? c.linha0 : c.linha1;
            for (int col = 0; col < TpFrmRitmo::Colunas; ++col) {
                const TCanalRitmo &s = j.Segmento(linha, col);
                SCOPED_TRACE(QStringLiteral("%1,%2").arg(linha).arg(col).toStdString());
                if (std::size_t(col) >= esperados.size()) {
                    EXPECT_FALSE(s.Visivel);
                    continue;
                }
                const Segmento &e = esperados[std::size_t(col)];
                EXPECT_TRUE(s.Visivel);
                EXPECT_EQ(s.Bloco, e.bloco);
                EXPECT_EQ(s.Inicio, e.inicio);
                EXPECT_EQ(s.PegaLargura(), e.largura);
                // Each block from its own rhythm channel.
                EXPECT_EQ(Topo(s), TopoEsperado(s, e.bloco % 13));
            }
        }
        EXPECT_EQ(j.UltimoVisivel, c.ultimoVisivel);
        // The selection: the first block whole.
        const TCanalRitmo &s0 = j.Segmento(0, 0);
        EXPECT_TRUE(s0.Destacado);
        EXPECT_EQ(s0.InicioDestaque, 0);
        EXPECT_EQ(s0.ComprimentoDestaque, N);
        EXPECT_EQ(j.PrimeiroSelecionado + j.MeioSelecionado + j.UltimoSelecionado, 0);
        EXPECT_TRUE(j.BloqueiaRecuo);
        EXPECT_EQ(j.BloqueiaAvanco, c.blocos == 1);
        // The whole rhythm is in view.
        EXPECT_FALSE(j.pToolbarButtonPagAnterior1D->isEnabled());
        EXPECT_FALSE(j.pToolbarButtonProxPagina1D->isEnabled());
        janela.reset();
    }
}

// The all-leads page of a 3-lead exam: three rows from channels 0, 1 and 6; and the names by
// lead count.
TEST_F(Ritmo, ThreeLeadExamShowsChannelsZeroOneAndSix)
{
    Altera(Ergometrias(), {{"NumeroDerivacoes", 3},
                           {"NomeCanal1_3Der", QStringLiteral("CM5")},
                           {"NomeCanal2_3Der", QStringLiteral("D2M")},
                           {"NomeCanal3_3Der", QStringLiteral("V5M")}});
    GravaRitmo(*loja, Blocos(4));
    TpFrmRitmo &j = Abre(TpFrmRitmo::PaginaTodasDerivacoes);
    EXPECT_EQ(j.windowTitle(), QString::fromUtf8("Ritmo - 3 Derivações"));
    EXPECT_EQ(j.pToolbarButton13Derivacoes->text(), QStringLiteral("3 Deriv."));
    EXPECT_TRUE(j.pToolbarButtonRegistroLongo->isHidden());
    EXPECT_EQ(j.NomesDerivacoes[0], QStringLiteral("CM5"));
    EXPECT_EQ(j.NomesDerivacoes[1], QStringLiteral("D2M"));
    EXPECT_EQ(j.NomesDerivacoes[6], QStringLiteral("V5M"));
    EXPECT_EQ(j.RotulosCanais[2]->text(), QStringLiteral("V5M"));
    EXPECT_TRUE(j.RotulosCanais[3]->isHidden());
    const int canais[] = {0, 1, 6};
    for (int r = 0; r < TpFrmRitmo::Linhas; ++r)
        for (int c = 0; c < TpFrmRitmo::Colunas; ++c) {
            const TCanalRitmo &s = j.Segmento(r, c);
            SCOPED_TRACE(QStringLiteral("%1,%2").arg(r).arg(c).toStdString());
            if (r >= 3) {
                EXPECT_FALSE(s.Visivel);
                continue;
            }
            EXPECT_EQ(s.Visivel, c < 3);
            if (!s.Visivel)
                continue;
            EXPECT_EQ(s.LinhaDeBase, (2 * r + 1) * Altura / 6);
            EXPECT_EQ(s.Bloco, c);
            EXPECT_EQ(Topo(s), TopoEsperado(s, canais[r]));
            // Every lead row repeats the first row's highlight.
            EXPECT_EQ(s.Destacado, c == 0);
        }
    Png(j, QStringLiteral("ritmo-3-derivacoes"));
    janela.reset();

    // A lead count the window does not know keeps the names it had.
    Altera(Ergometrias(), {{"NumeroDerivacoes", 5}});
    janela = std::make_unique<TpFrmRitmo>(nullptr);
    janela->NomesDerivacoes[0] = QStringLiteral("antes");
    janela->RotulosCanais[0]->setText(QStringLiteral("rotulo"));
    janela->pPaintBoxRitmo1D->resize(Largura, Altura);
    janela->FormShow();
    EXPECT_EQ(janela->NomesDerivacoes[0], QStringLiteral("antes"));
    EXPECT_EQ(janela->RotulosCanais[0]->text(), QStringLiteral("rotulo"));
    EXPECT_EQ(janela->pToolbarButton13Derivacoes->text(), QStringLiteral("13 Deriv."));
}

// Both pages drawn for 13 and for 3 leads, the selection in the highlight colour and nothing
// else.
TEST_F(Ritmo, PagesDrawTheSelectionHighlighted)
{
    GravaRitmo(*loja, Blocos(20));
    for (int derivacoes : {13, 3})
    for (int pagina : {TpFrmRitmo::PaginaUmaDerivacao, TpFrmRitmo::PaginaTodasDerivacoes}) {
        SCOPED_TRACE(testing::Message() << derivacoes << " leads, page " << pagina);
        Altera(Ergometrias(), {{"NumeroDerivacoes", derivacoes}});
        TpFrmRitmo &j = Abre(pagina);
        const QImage img = (pagina == 0 ? j.pPaintBoxRitmo1D : j.pPaintBoxRitmo)->BackBuffer();
        int amarelosNaSelecao = 0, amarelosFora = 0, brancos = 0;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = img.pixel(x, y);
                const bool naSelecao = (pagina != 0 || y < Altura / 13) && x < 366;
                if (c == qRgb(255, 255, 0)) {
                    ++(naSelecao ? amarelosNaSelecao : amarelosFora);
                } else if (c == qRgb(255, 255, 255)) {
                    ++brancos;
                }
            }
        }
        EXPECT_GT(amarelosNaSelecao, 0);
        EXPECT_EQ(amarelosFora, 0);
        EXPECT_GT(brancos, 0);
        Png(j, QStringLiteral("ritmo-%1-derivacoes-pagina-%2").arg(derivacoes).arg(pagina == 0 ? "1D" : "todas"));
        janela.reset();
    }
}

// The status texts from the selection's last piece, and the phase clock restarted inside it.
TEST_F(Ritmo, StatusShowsPhaseTimeSensitivityFiltersAndHeartRate)
{
    struct Caso {
        int fase;
        bool rede, muscular;
        int sensibilidade;
        QString textoFase, textoFiltros, textoSens;
    };
    const Caso casos[] = {
        {5, false, false, 10, QStringLiteral("Repouso 00:07"), QStringLiteral("Filtros: Nenhum"),
         QStringLiteral("Vel: 12,5 mm/s Sens: 5 mm/mV")},
        {10, true, true, 15, QString::fromUtf8("Pré-Esforço 00:07"), QStringLiteral("Filtros:  Rede Muscular"),
         QStringLiteral("Vel: 12,5 mm/s Sens: 7,5 mm/mV")},
        {20, true, false, 20, QStringLiteral("Treino 00:07"), QStringLiteral("Filtros:  Rede"),
         QStringLiteral("Vel: 12,5 mm/s Sens: 10 mm/mV")},
        {40, false, true, 10, QString::fromUtf8("Recuperação 00:07"), QStringLiteral("Filtros: Muscular"),
         QStringLiteral("Vel: 12,5 mm/s Sens: 5 mm/mV")},
        {7, false, false, 10, QString::fromUtf8("Esforço 00:07"), QStringLiteral("Filtros: Nenhum"),
         QStringLiteral("Vel: 12,5 mm/s Sens: 5 mm/mV")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.fase);
        BlocoDeRitmo b;
        b.Fase = c.fase;
        b.Segundos = 7;
        b.Filtro60Hz = c.rede;
        b.FiltroMuscular = c.muscular;
        b.Sensibilidade = c.sensibilidade;
        b.FC = 132;
        b.CanalRitmo = 4;
        loja->Inicia(NumeroExame());
        GravaRitmo(*loja, {b});
        Altera(Ergometrias(), {{"NomeCanal5_13Der", QStringLiteral("aVL")}});
        TpFrmRitmo &j = Abre();
        EXPECT_EQ(j.PaineisStatus1D[0]->text(), QStringLiteral("aVL"));
        EXPECT_EQ(j.PaineisStatus1D[1]->text(), c.textoFase);
        EXPECT_EQ(j.PaineisStatus1D[2]->text(), c.textoSens);
        EXPECT_EQ(j.PaineisStatus1D[3]->text(), c.textoFiltros);
        EXPECT_EQ(j.PaineisStatus1D[4]->text(), QStringLiteral("FC: 132 bpm"));
        EXPECT_EQ(j.PaineisStatus13D[0]->text(), c.textoFase);
        EXPECT_EQ(j.pPanelCrono1D->text(), QStringLiteral("00:07"));
        EXPECT_EQ(j.pPanelCrono13D->text(), QStringLiteral("00:07"));
        janela.reset();
    }

    // The selection ends half-way into block 1, whose phase clock restarted at its start (2 s
    // into its block): the first piece's phase and time plus the offset into the last block.
    std::vector<BlocoDeRitmo> blocos(3);
    blocos[0].Fase = 30;
    blocos[0].Minutos = 9;
    blocos[0].Segundos = 58;
    blocos[1].Fase = 40;
    blocos[1].Segundos = 2;
    loja->Inicia(NumeroExame());
    GravaRitmo(*loja, blocos);
    TpFrmRitmo &j = Abre();
    TCanalRitmo &primeiro = j.Segmento(0, 0);
    TCanalRitmo &ultimo = j.Segmento(0, 1);
    primeiro.InicioDestaque = N / 2;
    primeiro.ComprimentoDestaque = N / 2;
    ultimo.Destacado = true;
    ultimo.InicioDestaque = 0;
    ultimo.ComprimentoDestaque = N / 2;
    j.PrimeiroSelecionado = 0;
    j.MeioSelecionado = j.UltimoSelecionado = 1;
    j.AtualizaStatus();
    // e = (4400 - 2200) div 600 = 3 > 2 s: 58 + 2200 div 600 = 61 s into minute 9.
    EXPECT_EQ(j.PaineisStatus1D[1]->text(), QString::fromUtf8("Esforço 10:01"));
    EXPECT_EQ(j.pPanelCrono1D->text(), QStringLiteral("10:01"));
}

// The start and end flags set by clicks while "Seleção" is down, posted into the exam row.
TEST_F(Ritmo, FlagsAreSetRefusedAndClearedByClicks)
{
    GravaRitmo(*loja, Blocos(20));
    TpFrmRitmo &j = Abre();
    auto inicio = [this] { return Ergometrias().FieldByName(QStringLiteral("BandeiraInicio")).AsInteger(); };
    auto fim = [this] { return Ergometrias().FieldByName(QStringLiteral("BandeiraFim")).AsInteger(); };
    // Up: clicks do nothing.
    j.pPaintBoxRitmo1DMouseUp(Qt::LeftButton, 100, 10);
    EXPECT_FALSE(j.TemInicio);
    j.pToolbarButtonSelecao->setChecked(true);
    j.pPaintBoxRitmo1DMouseUp(Qt::RightButton, 100, 10);
    EXPECT_FALSE(j.TemInicio);

    j.pPaintBoxRitmo1DMouseUp(Qt::LeftButton, 100, 10);
    EXPECT_EQ(inicio(), 1200);
    EXPECT_EQ(Ergometrias().State(), platform::db::TDataSetState::dsBrowse);
    EXPECT_FALSE(j.pImageBandeiraInicio->isHidden());
    EXPECT_EQ(j.pImageBandeiraInicio->x(), 100);
    EXPECT_TRUE(j.pImageBandeiraFim->isHidden());
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(90180), StrId(49941), ui::mrOk);
        j.pPaintBoxRitmo1DMouseUp(Qt::LeftButton, 50, 10);
        EXPECT_EQ(caixas.Shown().size(), 1u);
    }
    EXPECT_EQ(inicio(), 1200);
    EXPECT_FALSE(j.TemFim);
    // Line 1 starts in block 2 at 3216: 10 columns in is 2 x 4400 + 3216 + 120.
    j.pPaintBoxRitmo1DMouseUp(Qt::LeftButton, 10, 50);
    EXPECT_EQ(fim(), 2 * N + 3216 + 120);
    EXPECT_FALSE(j.pImageBandeiraFim->isHidden());
    EXPECT_EQ(j.pImageBandeiraFim->x() + j.pImageBandeiraFim->width(), 10);
    EXPECT_EQ(j.pImageBandeiraFim->y(), 3 * Altura / 26 - j.pImageBandeiraFim->height());
    // A third click clears both.
    j.pPaintBoxRitmo1DMouseUp(Qt::LeftButton, 10, 50);
    EXPECT_EQ(inicio(), -1);
    EXPECT_EQ(fim(), -1);
    EXPECT_TRUE(j.pImageBandeiraInicio->isHidden());
    // Line 7 ends the rhythm (block 19 from 552, 320 columns): a click beyond its trace, or on
    // an empty line below it, is the rhythm's last sample.
    j.pPaintBoxRitmo1DMouseUp(Qt::LeftButton, 500, 7 * 40 + 10);
    EXPECT_EQ(inicio(), 20 * N);
    j.pPaintBoxRitmo1DMouseUp(Qt::LeftButton, 10, 10 * 40 + 10);
    EXPECT_EQ(fim(), 20 * N);

    // A flag beyond the view is hidden.
    Altera(Ergometrias(), {{"BandeiraFim", 20 * N + 5}});
    j.LeBandeiras();
    j.PosicionaBandeiras();
    EXPECT_TRUE(j.TemFim);
    EXPECT_TRUE(j.pImageBandeiraFim->isHidden());
    EXPECT_FALSE(j.pImageBandeiraInicio->isHidden());
}

// The reader: file mode while the store holds blocks, table mode from the Ritmo rows; both
// draw the same picture of the same rhythm.
TEST_F(Ritmo, FileAndTableModesDrawTheSameRhythm)
{
    auto blocos = Blocos(6);
    blocos[3].Filtro60Hz = true;
    blocos[4].Fase = 40;
    RitmoNaTabela(blocos);
    ASSERT_EQ(loja->NumeroBlocos(), 0);
    TpFrmRitmo &tabela = Abre();
    EXPECT_EQ(tabela.B(), 6);
    const QImage deTabela = tabela.pPaintBoxRitmo1D->BackBuffer();
    const QString status = tabela.PaineisStatus1D[1]->text();
    janela.reset();

    GravaRitmo(*loja, blocos);
    TpFrmRitmo &arquivo = Abre();
    EXPECT_EQ(arquivo.B(), 6);
    EXPECT_EQ(arquivo.pPaintBoxRitmo1D->BackBuffer(), deTabela);
    EXPECT_EQ(arquivo.PaineisStatus1D[1]->text(), status);
    Png(arquivo, QStringLiteral("ritmo-arquivo"));
}

// The running exam's file: blocks the store writes while the window is open are not shown and
// the reader never disturbs them.
TEST_F(Ritmo, BlocksWrittenWhileOpenAreNotShownAndStayExact)
{
    GravaRitmo(*loja, Blocos(3));
    TpFrmRitmo &j = Abre();
    const QImage antes = j.pPaintBoxRitmo1D->BackBuffer();
    auto mais = Blocos(5);
    mais.erase(mais.begin(), mais.begin() + 3);
    mais[0].FC = 77;
    GravaRitmo(*loja, mais, 3);
    ASSERT_EQ(loja->NumeroBlocos(), 5);
    j.Desenha1D();
    EXPECT_EQ(j.B(), 3);
    EXPECT_EQ(j.pPaintBoxRitmo1D->BackBuffer(), antes);
    EXPECT_EQ(j.UltimoVisivel, 4); // block 2 ends on line 1

    TRitmoOffLine leitor(M(), loja->GetHandle(), loja->NumeroBlocos());
    for (int bloco : {3, 4}) {
        ASSERT_TRUE(leitor.LeBloco(bloco));
        const TBlocoRitmo &b = leitor.Bloco();
        EXPECT_EQ(b.FC, bloco == 3 ? 77 : 100);
        EXPECT_EQ(b.CanalRitmo, bloco % 13);
        for (int c = 0; c < 13; ++c)
            for (int i = 0; i < N; ++i)
                if (b.Canal(c)[i] != AmostraDoRitmo(bloco, c, i))
                    FAIL() << "block " << bloco << " channel " << c << " sample " << i;
    }
}

// Erasing the rhythm: "No" changes nothing; "Yes" erases, closes with 1 and leaves nothing to
// open, not even a block queued before the erase.
TEST_F(Ritmo, ErasingTheStoresRhythm)
{
    GravaRitmo(*loja, Blocos(3));
    // A block completed and queued, not yet written.
    loja->Habilita();
    std::array<std::int16_t, 13> amostra{};
    std::array<const std::int16_t *, 13> aneis;
    for (std::size_t c = 0; c < 13; ++c)
        aneis[c] = &amostra[c];
    std::array<int, 13> sens;
    sens.fill(10);
    std::vector<std::int16_t> media(480, 0);
    std::array<const std::int16_t *, 13> medias;
    medias.fill(media.data());
    std::array<float, 13> medidas{};
    for (int i = 0; i < N; ++i)
        if (loja->AdicionaAmostra(aneis.data(), 0))
            loja->DefineContextoBloco({90, 1, 0, 0, sens.data(), medias.data(), medidas.data(), medidas.data(),
                                       medidas.data(), medidas.data()});
    loja->Desabilita();

    TpFrmRitmo &j = Abre();
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(90181), StrId(49941), ui::mrNo);
        j.pMenuItemApagarRitmoClick();
        ASSERT_EQ(caixas.Shown().size(), 1u);
        EXPECT_EQ(caixas.Shown()[0].defaultButton, ui::mrNo);
    }
    EXPECT_EQ(j.ModalResult(), ui::mrNone);
    EXPECT_EQ(loja->NumeroBlocos(), 3);
    EXPECT_EQ(j.B(), 3);
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(90181), StrId(49941), ui::mrYes);
        j.pMenuItemApagarRitmoClick();
    }
    EXPECT_EQ(j.ModalResult(), ui::mrOk);
    EXPECT_EQ(j.ProximaJanela, 99);
    EXPECT_EQ(loja->NumeroBlocos(), 0);
    EXPECT_FALSE(loja->GravaBloco());
    EXPECT_EQ(loja->NumeroBlocos(), 0);
    j.FormHide();
    janela.reset();

    // The next opening has no rhythm: every action off, the status bars hidden.
    TpFrmRitmo &vazia = Abre();
    EXPECT_EQ(vazia.B(), 0);
    for (QToolButton *b : {vazia.pToolbarButtonNota1D, vazia.pToolbarButtonRegistro1D, vazia.pToolbarButtonSelecao,
                           vazia.pToolbarButtonImprime1D, vazia.pToolbarButtonZoom, vazia.pToolbarButton13Derivacoes,
                           vazia.pToolbarButtonRegistroCurto, vazia.pToolbarButtonRegistroLongo,
                           vazia.pToolbarButtonTelaRegistro, vazia.pToolbarButton1Derivacao,
                           vazia.pToolbarButtonAnterior1D, vazia.pToolbarButtonProximo1D,
                           vazia.pToolbarButtonPagAnterior1D, vazia.pToolbarButtonProxPagina1D,
                           vazia.pToolbarButtonEsquerda1D, vazia.pToolbarButtonDireita1D})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_FALSE(vazia.pMenuItemApagarRitmo->isEnabled());
    EXPECT_TRUE(vazia.pStatusBarRitmo1D->isHidden());
    EXPECT_TRUE(vazia.pStatusBarRitmo->isHidden());
    EXPECT_TRUE(vazia.pToolbarButtonSair1D->isEnabled());
}

TEST_F(Ritmo, ErasingTheTablesRhythm)
{
    RitmoNaTabela(Blocos(2));
    TpFrmRitmo &j = Abre();
    ASSERT_EQ(j.B(), 2);
    testsupport::ScriptedMessageBoxes caixas;
    caixas.Expect(StrId(90181), StrId(49941), ui::mrYes);
    j.pMenuItemApagarRitmoClick();
    EXPECT_EQ(j.ModalResult(), ui::mrOk);
    EXPECT_TRUE(M().pClientDataSetRitmo.IsEmpty());
    EXPECT_EQ(loja->NumeroBlocos(), 0);
}

// "Registros" and "Sair", and the reader and strip-record holder the window owns while shown.
TEST_F(Ritmo, ClosingLeavesTheNextWindowAndFreesTheReader)
{
    GravaRitmo(*loja, Blocos(2));
    RegistroECG(1, 30, 60);
    TpFrmRitmo &j = Abre();
    EXPECT_TRUE(j.pToolbarButtonTelaRegistro->isEnabled());
    EXPECT_NE(pRitmoOffLine, nullptr);
    EXPECT_NE(pRegistrosRitmo, nullptr);
    j.pToolbarButtonSairClick();
    EXPECT_EQ(j.ModalResult(), ui::mrOk);
    EXPECT_EQ(j.ProximaJanela, 99);
    j.pToolbarButtonTelaRegistroClick();
    EXPECT_EQ(j.ModalResult(), ui::mrCancel);
    EXPECT_EQ(j.ProximaJanela, 100);
    j.FormHide();
    EXPECT_EQ(pRitmoOffLine, nullptr);
    EXPECT_EQ(pRegistrosRitmo, nullptr);
}

// The rhythm print dialog: which boxes it offers, and the printing centre's call.
class ImpressaoRitmo : public examteste::ExamFixture {
protected:
    void SetUp() override
    {
        ExamFixture::SetUp();
        if (HasFatalFailure())
            return;
        central = std::make_unique<TpFrmCentralDeImpressao>(nullptr);
        pFrmCentralDeImpressao = central.get();
        TpFrmCentralDeImpressao::ImpressoraDeTeste() = [] { return true; };
    }
    void TearDown() override
    {
        TpFrmCentralDeImpressao::ImpressoraDeTeste() = nullptr;
        TpFrmCentralDeImpressao::ImpressaoDeTeste() = nullptr;
        pFrmCentralDeImpressao = nullptr;
        central.reset();
        ExamFixture::TearDown();
    }
    std::unique_ptr<TpFrmCentralDeImpressao> central;
    TpFrmImpressaoRitmo dialogo{nullptr};
};

TEST_F(ImpressaoRitmo, OffersTheStretchOnlyWithBothFlagsAndTheRecordsOnlyWhenThereAreSome)
{
    struct Caso {
        int inicio, fim;
        bool trecho;
    };
    for (const Caso c : {Caso{-1, -1, false}, Caso{100, -1, false}, Caso{-1, 200, false}, Caso{100, 200, true}}) {
        Altera(Ergometrias(), {{"BandeiraInicio", c.inicio}, {"BandeiraFim", c.fim}});
        dialogo.pCheckBoxRitmo->setChecked(true);
        dialogo.FormShow();
        EXPECT_EQ(dialogo.pCheckBoxTrechoRitmo->isEnabled(), c.trecho) << c.inicio << " " << c.fim;
        EXPECT_TRUE(dialogo.pCheckBoxRitmo->isEnabled());
        EXPECT_FALSE(dialogo.pCheckBoxRitmo->isChecked());
        EXPECT_FALSE(dialogo.pCheckBoxRegistrosRitmo->isEnabled());
    }
    RegistroRitmo(1, 30, 1);
    dialogo.FormShow();
    EXPECT_TRUE(dialogo.pCheckBoxRegistrosRitmo->isEnabled());
}

TEST_F(ImpressaoRitmo, PrintHandsTheBoxesAndThePatientsNameToTheCentre)
{
    struct Chamada {
        QString titulo;
        SelecaoDeImpressao selecao;
    };
    std::vector<Chamada> chamadas;
    TpFrmCentralDeImpressao::ImpressaoDeTeste() = [&](TpFrmCentralDeImpressao &c, const QString &titulo) {
        chamadas.push_back({titulo, c.SelecaoDaCorrida()});
    };
    central->ImprimeDados = true; // left by an earlier print
    dialogo.FormShow();
    dialogo.pBotaoImprimirClick();
    dialogo.pCheckBoxRitmo->setChecked(true);
    dialogo.pCheckBoxRegistrosRitmo->setChecked(true);
    dialogo.pBotaoImprimirClick();
    ASSERT_EQ(chamadas.size(), 2u);
    EXPECT_EQ(chamadas[0].titulo, QString::fromUtf8("Ritmo Kinvex - José Ribamar"));
    const SelecaoDeImpressao &nada = chamadas[0].selecao;
    EXPECT_FALSE(nada.ImprimeDados || nada.ImprimeTodoRitmo || nada.ImprimeTrechoRitmo || nada.ImprimeRegistrosRitmo);
    const SelecaoDeImpressao &dois = chamadas[1].selecao;
    EXPECT_TRUE(dois.ImprimeTodoRitmo && dois.ImprimeRegistrosRitmo);
    EXPECT_FALSE(dois.ImprimeTrechoRitmo);
    EXPECT_EQ(dialogo.ModalResult(), ui::mrOk);
    EXPECT_FALSE(central->Paisagem());
}

// ---- Selection and paging ----

class Navegacao : public Ritmo {
protected:
    TpFrmRitmo &Com(int blocos, int pagina = TpFrmRitmo::PaginaUmaDerivacao)
    {
        GravaRitmo(*loja, Blocos(blocos));
        return Abre(pagina);
    }
    static std::pair<int, int> Vista(TpFrmRitmo &j) { return {j.Segmentos[0]->Bloco, j.Segmentos[0]->Inicio}; }
};

// One-lead page, B = 20: "Próximo" across a line break takes the block's tail and head as two
// pieces; a shifted selection snaps to the block that holds its end; the left "Desloca" at a
// segment's start moves into the previous segment's last s samples.
TEST_F(Navegacao, OneLeadNextShiftAndSnap)
{
    TpFrmRitmo &j = Com(20);
    Png(j, QStringLiteral("ritmo-proximo-antes"));
    j.Proximo();
    EXPECT_EQ(Pecas(j), (std::vector<Peca>{{1, 0, N}}));
    j.Proximo();
    // Block 2: 268 columns (3216 samples) ending line 0, the rest starting line 1.
    EXPECT_EQ(Pecas(j), (std::vector<Peca>{{2, 0, 3216}, {4, 0, 1184}}));
    EXPECT_EQ(j.BlocoAtual, 2);
    EXPECT_EQ(Invariante(j), "");
    Png(j, QStringLiteral("ritmo-proximo-depois"));
    j.Proximo();
    EXPECT_EQ(Pecas(j), (std::vector<Peca>{{5, 0, N}}));
    j.Anterior();
    EXPECT_EQ(Pecas(j), (std::vector<Peca>{{2, 0, 3216}, {4, 0, 1184}}));
    j.Anterior();
    j.Anterior();
    EXPECT_EQ(Pecas(j), (std::vector<Peca>{{0, 0, N}}));
    EXPECT_TRUE(j.BloqueiaRecuo);

    // One point right: the selection ends 12 samples into block 1.
    j.DeslocaDireita();
    EXPECT_EQ(Pecas(j), (std::vector<Peca>{{0, 12, N - 12}, {1, 0, 12}}));
    EXPECT_EQ(j.BlocoAtual, 1);
    EXPECT_FALSE(j.BloqueiaRecuo);
    EXPECT_EQ(Invariante(j), "");
    // "Próximo" snaps to block 1, not past it.
    j.Proximo();
    EXPECT_EQ(Pecas(j), (std::vector<Peca>{{1, 0, N}}));
    // The left "Desloca" at a segment's start: the previous segment's last 12 samples.
    j.DeslocaEsquerda();
    EXPECT_EQ(Pecas(j), (std::vector<Peca>{{0, N - 12, 12}, {1, 0, N - 12}}));
    j.DeslocaEsquerda();
    EXPECT_EQ(Pecas(j), (std::vector<Peca>{{0, N - 24, 24}, {1, 0, N - 24}}));
    EXPECT_EQ(Invariante(j), "");
}

// A non-whole scale (S 11,5, P 382): block 2 ends line 0 in 236 columns (2714 samples) and
// "Próximo" takes it as its tail and head.
TEST_F(Navegacao, NonWholeScaleSplitsBlocksConsistently)
{
    TpFrmRitmo &j = Com(20);
    j.AlteraAmostrasPorPixel(11.5f);
    EXPECT_EQ(j.PixelsPorBloco, 382);
    EXPECT_EQ(Pecas(j), (std::vector<Peca>{{0, 0, N}}));
    j.Proximo();
    j.Proximo();
    EXPECT_EQ(Pecas(j), (std::vector<Peca>{{2, 0, 2714}, {4, 0, N - 2714}}));
    EXPECT_EQ(j.Segmento(1, 0).Inicio, 2714);
    EXPECT_EQ(Invariante(j), "");
    // One point right twice, then "Próximo" snaps to block 3.
    j.Proximo();
    j.DeslocaDireita();
    j.DeslocaDireita();
    EXPECT_EQ(Pecas(j), (std::vector<Peca>{{5, 22, N - 22}, {6, 0, 22}}));
    j.Proximo();
    EXPECT_EQ(Pecas(j), (std::vector<Peca>{{6, 0, N}}));
    EXPECT_EQ(j.BlocoAtual, 4);
    EXPECT_EQ(Invariante(j), "");
}

// The guards at either end, from the buttons and from the keyboard; a one-block rhythm.
TEST_F(Navegacao, EndsAreGuardedOnBothPages)
{
    for (int pagina : {TpFrmRitmo::PaginaUmaDerivacao, TpFrmRitmo::PaginaTodasDerivacoes}) {
        SCOPED_TRACE(pagina);
        loja->Inicia(NumeroExame());
        TpFrmRitmo &j = Com(2, pagina);
        const auto buttons = [&j, pagina] {
            return pagina == 0 ? std::vector<QToolButton *>{j.pToolbarButtonAnterior1D, j.pToolbarButtonEsquerda1D,
                                                            j.pToolbarButtonProximo1D, j.pToolbarButtonDireita1D}
                               : std::vector<QToolButton *>{j.pToolbarButtonAnterior, j.pToolbarButtonEsquerda,
                                                            j.pToolbarButtonProximo, j.pToolbarButtonDireita};
        };
        // At the first sample: back and left are off, and their keys do nothing.
        EXPECT_FALSE(buttons()[0]->isEnabled());
        EXPECT_FALSE(buttons()[1]->isEnabled());
        EXPECT_TRUE(buttons()[2]->isEnabled());
        EXPECT_TRUE(j.FormKeyDown(Qt::Key_Left, Qt::NoModifier));
        EXPECT_TRUE(j.FormKeyDown(Qt::Key_Left, Qt::ShiftModifier));
        EXPECT_EQ(Pecas(j), (std::vector<Peca>{{0, 0, N}}));
        // To the last sample by the keyboard.
        EXPECT_TRUE(j.FormKeyDown(Qt::Key_Right, Qt::NoModifier));
        EXPECT_EQ(Pecas(j), (std::vector<Peca>{{1, 0, N}}));
        EXPECT_TRUE(j.BloqueiaAvanco);
        EXPECT_FALSE(buttons()[2]->isEnabled());
        EXPECT_FALSE(buttons()[3]->isEnabled());
        j.FormKeyDown(Qt::Key_Right, Qt::NoModifier);
        j.FormKeyDown(Qt::Key_Right, Qt::ShiftModifier);
        j.Proximo();
        EXPECT_EQ(Pecas(j), (std::vector<Peca>{{1, 0, N}}));
        // Shift+Left: one point back.
        j.FormKeyDown(Qt::Key_Left, Qt::ShiftModifier);
        EXPECT_EQ(Pecas(j), (std::vector<Peca>{{0, N - 12, 12}, {1, 0, N - 12}}));
        EXPECT_EQ(Invariante(j), "");
        EXPECT_FALSE(j.FormKeyDown(Qt::Key_A, Qt::NoModifier));
        janela.reset();
    }
    loja->Inicia(NumeroExame());
    TpFrmRitmo &um = Com(1);
    um.Proximo();
    EXPECT_EQ(Pecas(um), (std::vector<Peca>{{0, 0, N}}));
    EXPECT_FALSE(um.pToolbarButtonPagAnterior1D->isEnabled());
    EXPECT_FALSE(um.pToolbarButtonProxPagina1D->isEnabled());
    EXPECT_FALSE(um.pToolbarButtonProximo1D->isEnabled());
}

// Paging: a narrow panel shows part of the rhythm; "Abaixo" and "Acima" on the one-lead page;
// the all-leads "Abaixo" with a partial last column starts at N minus the samples it showed.
TEST_F(Navegacao, PagingBothPages)
{
    GravaRitmo(*loja, Blocos(20));
    TpFrmRitmo &j = Abre(TpFrmRitmo::PaginaUmaDerivacao, 500, Altura);
    // 13 lines of 500 columns: 17,76 blocks.
    EXPECT_FALSE(j.NoFim);
    EXPECT_FALSE(j.pToolbarButtonPagAnterior1D->isEnabled());
    EXPECT_TRUE(j.pToolbarButtonProxPagina1D->isEnabled());
    j.ProximaPagina();
    // 13 x 500 / 366 = 17,7596 blocks: block 17 from 4400 x 0,7596.
    EXPECT_EQ(Vista(j), std::make_pair(17, int(N * (13.0 * 500 / 366 - 17))));
    EXPECT_EQ(Pecas(j), (std::vector<Peca>{{0, 0, N - 3342}, {1, 0, 3342}}));
    EXPECT_EQ(j.BlocoAtual, 18);
    EXPECT_EQ(Invariante(j), "");
    j.PaginaAnterior();
    EXPECT_EQ(Vista(j), std::make_pair(0, 0));
    EXPECT_EQ(Pecas(j), (std::vector<Peca>{{0, 0, N}}));
    EXPECT_EQ(Invariante(j), "");
    janela.reset();

    TpFrmRitmo &t = Abre(TpFrmRitmo::PaginaTodasDerivacoes);
    // Columns: blocks 0, 1 and 2 (268 columns, 3216 samples).
    t.ProximaPagina();
    EXPECT_EQ(Vista(t), std::make_pair(2, N - 3216));
    EXPECT_EQ(Pecas(t), (std::vector<Peca>{{0, 0, 3216}, {1, 0, N - 3216}}));
    EXPECT_EQ(t.BlocoAtual, 3);
    EXPECT_EQ(Invariante(t), "");
    t.PaginaAnterior();
    EXPECT_EQ(Invariante(t), "");
}

// Switching pages puts the view at the selection's start and selects one block length from
// there; BlocoAtual stays.
TEST_F(Navegacao, PageSwitchStartsAtTheSelection)
{
    TpFrmRitmo &j = Com(20);
    j.Proximo();
    j.DeslocaDireita();
    ASSERT_EQ(Pecas(j), (std::vector<Peca>{{1, 12, N - 12}, {2, 0, 12}}));
    j.pToolbarButton13DerivacoesClick();
    EXPECT_EQ(j.windowTitle(), QString::fromUtf8("Ritmo - 13 Derivações"));
    EXPECT_EQ(Vista(j), std::make_pair(1, 12));
    EXPECT_EQ(Pecas(j), (std::vector<Peca>{{0, 0, N - 12}, {1, 0, 12}}));
    EXPECT_EQ(j.BlocoAtual, 2);
    EXPECT_EQ(Invariante(j, true), "");
    EXPECT_TRUE(j.Segmento(12, 0).Destacado);
    j.pToolbarButton1DerivacaoClick();
    EXPECT_EQ(j.windowTitle(), QString::fromUtf8("Ritmo - 1 Derivação"));
    EXPECT_EQ(Vista(j), std::make_pair(1, 12));
    EXPECT_EQ(Pecas(j), (std::vector<Peca>{{0, 0, N - 12}, {1, 0, 12}}));
    EXPECT_EQ(Invariante(j, true), "");
}

} // namespace

// The strip-record viewer on records of a real exam: which samples each lead shows, the layouts
// of 3, 12 and 13 leads, the colours, the name boxes, the paper grid and what a record that
// follows another leaves behind.

#include "review/TpFrmRegistros.h"
#include "review/TpFrmMedidas.h"
#include "tests/review/RegistrosFixture.h"

#include "components/TCanalPanel.h"
#include "components/TKinvex.h"
#include "components/TNAXCalibradorMonitor.h"
#include "platform/canvas/TBitmap.h"
#include "platform/canvas/TCanvasPanel.h"
#include "platform/text/StringTable.h"
#include "platform/ui/ModalResult.h"
#include "records/BlobsAmostras.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TErgometria.h"
#include "settings/TConfiguracoesGerais.h"
#include "tests/components/AmbienteTracados.h"
#include "tests/fixtures/ExamFixture.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestSupport.h"
#include "tools/ecg/EcgSintetico.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace {

using examteste::AmostraDoRegistro;
using examteste::Campos;
using platform::text::StrId;
using registrosteste::CorDistinta;
using registrosteste::CoresDistintas;
using registrosteste::N;
using registrosteste::Q;
using registrosteste::Registros;
using registrosteste::Sintetico;
namespace cv = platform::canvas;

// 13 leads at 25 and 50 mm/s on strips of 380 pixels (6 samples per pixel at 25 mm/s).
TEST_F(Registros, EachLeadShowsItsLastSamplesAtTheRecordsSpeed)
{
    Derivacoes(13);
    struct Caso {
        int velocidade, amostras, media, amostrasPorPixel;
    };
    for (const Caso c : {Caso{25, 2280, Q, 6}, Caso{50, 1140, Q / 2, 3}}) {
        Registro(c.velocidade, {{"Velocidade", std::int32_t(c.velocidade)}});
        Abre();
        ASSERT_EQ(viewer->NumeroCanais, 13);
        ASSERT_EQ(Canal(0).PegaLargura(), 380);
        for (int i = 0; i < 12; ++i) {
            SCOPED_TRACE(testing::Message() << c.velocidade << " mm/s, lead " << i);
            EXPECT_EQ(Canal(i).NumeroAmostras, c.amostras);
            EXPECT_EQ(Inicio(i, i, viewer->BufferAmostras, N), N - c.amostras);
            EXPECT_EQ(Canal(i).Amostras[0], AmostraDoRegistro(i, N - c.amostras));
            EXPECT_EQ(Canal(i).Velocidade, c.velocidade);
            EXPECT_FLOAT_EQ(Canal(i).AmostrasPorPixel, float(c.amostrasPorPixel));
            EXPECT_EQ(Canal(i + 13).NumeroAmostras, c.media);
            EXPECT_EQ(Inicio(i + 13, i, viewer->BufferMedias, Q), 0);
            EXPECT_EQ(Canal(i + 13).Velocidade, c.velocidade);
        }
        // The bottom strip: lead 13.
        EXPECT_EQ(Canal(12).Amostras[0], AmostraDoRegistro(12, Inicio(12, 12, viewer->BufferAmostras, N)));
    }
}

// At 50 mm/s the bottom strip starts A' samples before the end (A' from its width at 25 mm/s)
// and its width holds only the first half of them.
TEST_F(Registros, TheBottomStripAt50mmsShowsTheFirstHalfOfItsStretch)
{
    Derivacoes(13);
    Registro(1, {{"Velocidade", std::int32_t(50)}});
    Abre(800);
    const int largura = 800 - 110;
    ASSERT_EQ(Canal(12).PegaLargura(), largura);
    const int a = 6 * largura;
    EXPECT_EQ(Canal(12).NumeroAmostras, a);
    EXPECT_EQ(Inicio(12, 12, viewer->BufferAmostras, N), N - a);
    EXPECT_EQ(Canal(12).NumeroPontos, largura);
    EXPECT_EQ(Canal(12).XInicial, 110);
    EXPECT_FLOAT_EQ(Canal(12).AmostrasPorPixel * float(largura), float(a / 2));
}

// A record shorter than the strip: left-aligned on the bottom strip and the 3-lead strips,
// centred on the 12 grid strips.
TEST_F(Registros, ARecordShorterThanTheStripIsCentredOnlyOnTheGrid)
{
    Derivacoes(13);
    Registro(1);
    Abre(1800);
    ASSERT_EQ(Canal(0).NumeroAmostras, N);
    EXPECT_GT(Canal(0).XInicial, 110 + 10);
    EXPECT_EQ(Canal(6).XInicial - (1800 / 2 + 110), Canal(0).XInicial - 110);
    EXPECT_EQ(Canal(12).NumeroAmostras, N);
    EXPECT_EQ(Canal(12).XInicial, 110);
    EXPECT_LT(Canal(12).NumeroPontos, Canal(12).PegaLargura());

    // 3 leads: the sample count comes from the paint box (500 px: 3000 samples), not the strip.
    Derivacoes(3);
    Registro(2);
    Abre(500, 600);
    ASSERT_EQ(viewer->NumeroCanais, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Canal(i).NumeroAmostras, 3000) << i;
        EXPECT_EQ(Canal(i).XInicial, 200) << i;
        EXPECT_EQ(Canal(i).NumeroPontos, 500) << i;
    }
}

// 12 leads: the bottom strip is the record's rhythm lead, named in box 13 and coloured as it.
TEST_F(Registros, TwelveLeadsShowTheRhythmLeadOnTheBottomStrip)
{
    Derivacoes(12);
    Registro(1, {{"CanalRitmo", std::int32_t(1)}, {"Cores", CoresDistintas()}});
    Abre();
    ASSERT_EQ(viewer->NumeroCanais, 13);
    EXPECT_EQ(viewer->CanalRitmo, 1);
    EXPECT_EQ(Canal(12).Amostras[0], AmostraDoRegistro(1, Inicio(12, 1, viewer->BufferAmostras, N)));
    EXPECT_EQ(Inicio(25, 1, viewer->BufferMedias, Q), 0);
    const QString nome = viewer->NomesCanais[1];
    ASSERT_FALSE(nome.isEmpty());
    EXPECT_EQ(viewer->pPanel[12].Letras[0]->text(), nome.left(1));
    EXPECT_EQ(viewer->pPanel[12].Letras[1]->text(), nome.mid(1, 1));
    EXPECT_EQ(Canal(12).Cor, cv::clBlack); // colouring off
    viewer->pToolbarButtonBalde->setChecked(true);
    viewer->pPaintBoxGrade13->Repaint();
    EXPECT_EQ(Canal(12).Cor, CorDistinta(1));
    EXPECT_EQ(Canal(25).Cor, CorDistinta(1));
    EXPECT_EQ(Canal(11).Cor, CorDistinta(11));
    // A rhythm lead the record cannot hold is kept inside the twelve.
    Registro(2, {{"CanalRitmo", std::int32_t(40)}});
    VaiPara(2);
    EXPECT_EQ(viewer->CanalRitmo, 11);
}

// 3 leads: strips 0, 1 and 2 draw the blob's three runs (leads in slotsDoExame 0, 1 and 6), take the
// colours of slotsDoExame 0, 1 and 6, and the boxes stand beside their baselines.
TEST_F(Registros, ThreeLeadsTakeTheColoursOfSlotsZeroOneAndSix)
{
    Derivacoes(3);
    Registro(1, {{"Cores", CoresDistintas()}});
    Abre(1000, 600);
    ASSERT_EQ(viewer->NumeroCanais, 3);
    EXPECT_EQ(viewer->pNotebookRegistros->currentWidget(), viewer->pPanelFundoGrade3);
    EXPECT_TRUE(viewer->pGroupBoxTipoRegistro->isHidden());
    const int slotsDoExame[] = {0, 1, 6};
    viewer->pToolbarButtonBalde->setChecked(true);
    viewer->pPaintBoxGrade3->Repaint();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Canal(i).Amostras[0], AmostraDoRegistro(slotsDoExame[i], Inicio(i, i, viewer->BufferAmostras, N)));
        EXPECT_EQ(Canal(i + 13).Amostras[0], AmostraDoRegistro(slotsDoExame[i], 0));
        EXPECT_EQ(Canal(i).Cor, CorDistinta(slotsDoExame[i]));
        EXPECT_EQ(Canal(i + 13).Cor, CorDistinta(slotsDoExame[i]));
        EXPECT_EQ(Canal(i).LinhaDeBase, 600 * (2 * i + 1) / 6);
        EXPECT_EQ(viewer->pPanel3[std::size_t(i)].Painel->y(), (2 * i + 1) * 100 - 35);
    }
    EXPECT_FALSE(viewer->Canais[3]);
}

// The 13-channel page's boxes and baselines.
TEST_F(Registros, ThirteenChannelLayout)
{
    Derivacoes(13);
    Registro(1);
    Abre(1000, 700);
    const int h = 700 / 14;
    EXPECT_EQ(viewer->pPanel[0].Painel->pos(), QPoint(0, 10));
    EXPECT_EQ(viewer->pPanel[6].Painel->pos(), QPoint(500, 10));
    EXPECT_EQ(viewer->pPanel[3].Painel->pos(), QPoint(0, 6 * h + 10));
    EXPECT_EQ(viewer->pPanel[11].Painel->pos(), QPoint(500, 10 * h + 10));
    EXPECT_EQ(viewer->pPanel[12].Painel->pos(), QPoint(0, 12 * h + 10));
    EXPECT_EQ(Canal(5).LinhaDeBase, 700 * 11 / 14);
    EXPECT_EQ(Canal(12).LinhaDeBase, 700 * 13 / 14);
    EXPECT_EQ(Canal(19).PegaRetangulo(), (cv::TRect{528, 0, 608, 700}));
    EXPECT_EQ(Canal(25).PegaRetangulo(), (cv::TRect{30, 0, 109, 700}));
}

TEST_F(Registros, TheNameBoxSpellsTheNameDownwards)
{
    struct Caso {
        const char *nome;
        int alturaL1;
        const char *letras;
    };
    for (const Caso c : {Caso{"aVR", 26, "aVR "}, Caso{"V1", 35, "V1  "}, Caso{"CM5", 26, "CM5 "}}) {
        TpFrmRegistros::CaixaNome caixa;
        QFrame painel;
        caixa.Painel = &painel;
        for (auto &l : caixa.Letras)
            l = new QLabel(&painel);
        TpFrmRegistros::MostraNome(caixa, QString::fromLatin1(c.nome));
        EXPECT_EQ(caixa.Letras[0]->height(), c.alturaL1) << c.nome;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(caixa.Letras[std::size_t(i)]->text(), QString(QChar(c.letras[i]))) << c.nome << i;
        EXPECT_GT(caixa.Letras[1]->y(), caixa.Letras[0]->y()) << c.nome;
    }
}

// The tile: 2 cm each way; minor lines every millimetre, majors every 5 mm and on the top and
// left edges; drawn in squares of its width.
TEST_F(Registros, TheGridTileIsTwoCentimetresOfMillimetrePaper)
{
    constexpr cv::TColor menor = 0x00CCCCFF;
    constexpr cv::TColor maior = 0x008080FF;
    UsaTela(1512, 1134, 400, 300); // 37.8 px/cm
    TpFrmRegistros v(nullptr);
    v.CriaGrade();
    ASSERT_TRUE(v.ImagemGrade);
    EXPECT_EQ(v.ImagemGrade->Width(), 76);
    EXPECT_EQ(v.ImagemGrade->Height(), 76);
    cv::TCanvas &t = v.ImagemGrade->Canvas();
    for (int x : {4, 8, 11, 15}) {
        EXPECT_EQ(t.Pixel(x, 2), menor) << x;
        EXPECT_EQ(t.Pixel(2, x), menor) << x;
    }
    for (int x : {19, 38, 57}) {
        EXPECT_EQ(t.Pixel(x, 2), maior) << x;
        EXPECT_EQ(t.Pixel(2, x), maior) << x;
    }
    EXPECT_EQ(t.Pixel(10, 0), maior);
    EXPECT_EQ(t.Pixel(0, 10), maior);
    EXPECT_EQ(t.Pixel(5, 2), cv::clWhite);
    EXPECT_EQ(t.Pixel(75, 75), cv::clWhite);

    // 37.8 across and 40.0 down: a tile of 76 x 81 stretched into squares of 76.
    UsaTela(1512, 1200, 400, 300);
    v.CriaGrade();
    ASSERT_EQ(v.ImagemGrade->Width(), 76);
    EXPECT_EQ(v.ImagemGrade->Height(), 81);
    cv::TBitmap papel(200, 200);
    papel.Canvas().Brush.Color = cv::clBlack;
    papel.Canvas().FillRect(cv::TRect{0, 0, 200, 200});
    v.DesenhaGrade(papel.Canvas());
    for (int y : {0, 76, 152})
        for (int x : {10, 86, 162})
            EXPECT_EQ(papel.Canvas().Pixel(x, y), maior) << x << "," << y;
    EXPECT_NE(papel.Canvas().Pixel(10, 81), maior);
    EXPECT_NE(papel.Canvas().Pixel(199, 199), cv::clBlack); // every square drawn
}

// A record after another: a short sample blob leaves zeros, an empty colour blob black leads.
TEST_F(Registros, ARecordKeepsNothingOfThePreviousOne)
{
    Derivacoes(13);
    Registro(1, {{"Cores", CoresDistintas()}});
    QByteArray curto(200, '\0');
    for (int i = 0; i < 100; ++i)
        curto[2 * i] = char(7);
    Registro(2, {{"Amostras", curto}, {"Cores", QByteArray()}});
    Modulo().pClientDataSetRegistros.SetRecNo(1);
    Abre();
    viewer->pToolbarButtonBalde->setChecked(true);
    viewer->pPaintBoxGrade13->Repaint();
    ASSERT_EQ(Canal(3).Cor, CorDistinta(3));
    ASSERT_EQ(viewer->BufferAmostras[std::size_t(N) * 3 + 5], AmostraDoRegistro(3, 5));

    VaiPara(2);
    EXPECT_EQ(viewer->RegistroExibido, 2);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(viewer->BufferAmostras[std::size_t(i)], 7) << i;
    EXPECT_TRUE(std::all_of(viewer->BufferAmostras.begin() + 100, viewer->BufferAmostras.end(),
                            [](std::int16_t a) { return a == 0; }));
    for (int k = 0; k < 13; ++k) {
        EXPECT_EQ(viewer->CoresCanais[std::size_t(k)], cv::clBlack) << k;
        EXPECT_EQ(Canal(k).Cor, cv::clBlack) << k;
    }
    // The averages of the first record are still read in full.
    EXPECT_EQ(viewer->BufferMedias[std::size_t(Q) * 12 + 5], AmostraDoRegistro(12, 5));
}

// A beat length beyond the block is held to the block.
TEST_F(Registros, TheBeatLengthStaysWithinItsBlock)
{
    Derivacoes(13);
    Registro(1, {{"ComprimentoMedias", std::int32_t(30000)}});
    Abre();
    EXPECT_EQ(Canal(25).NumeroAmostras, Q);
}

TEST_F(Registros, CounterStatusTypeAndPrintSelection)
{
    Derivacoes(13);
    for (int n = 1; n <= 12; ++n)
        Registro(n, n == 3 ? Campos{{"Filtro60Hz", std::int32_t(1)},
                                    {"FiltroMuscular", std::int32_t(1)},
                                    {"Nota", QString::fromUtf8("Extrassístole")},
                                    {"TipoRegistro", std::int32_t(2)},
                                    {"Velocidade", std::int32_t(25)}}
                           : Campos{{"Imprime", std::int32_t(0)}});
    Modulo().pClientDataSetRegistros.SetRecNo(3);
    Abre();
    EXPECT_EQ(viewer->RegistroExibido, 3);
    EXPECT_EQ(viewer->pPanelRegistro->text(), QStringLiteral("3/12"));
    EXPECT_EQ(viewer->PaineisStatus[0]->text(), QStringLiteral("Vel: 25 mm/s"));
    EXPECT_EQ(viewer->PaineisStatus[1]->text(), QStringLiteral("Filtros: Rede Musc"));
    EXPECT_EQ(viewer->PaineisStatus[2]->text(), QString::fromUtf8("Extrassístole"));
    EXPECT_EQ(viewer->pComboBoxTipoRegistro->currentIndex(), 2);
    EXPECT_TRUE(viewer->pToolbarButtonSelecaoImpressao->isChecked());
    EXPECT_EQ(viewer->pToolbarButtonSelecaoImpressao->text(), platform::text::LoadStr(StrId(23349)));
    VaiPara(4);
    EXPECT_EQ(viewer->pPanelRegistro->text(), QStringLiteral("4/12"));
    EXPECT_EQ(viewer->PaineisStatus[1]->text(), QStringLiteral("Filtros:"));
    EXPECT_EQ(viewer->pComboBoxTipoRegistro->currentIndex(), 0);
    EXPECT_FALSE(viewer->pToolbarButtonSelecaoImpressao->isChecked());
    EXPECT_EQ(viewer->pToolbarButtonSelecaoImpressao->text(), platform::text::LoadStr(StrId(23348)));
}

// No records, or a lead count the viewer cannot lay out: the message, nothing drawn, and the
// window stays until "Sair".
TEST_F(Registros, WithoutRecordsTheViewerSaysSoAndStaysEmpty)
{
    for (int derivacoes : {13, 5}) {
        SCOPED_TRACE(derivacoes);
        Derivacoes(derivacoes);
        if (derivacoes == 5)
            Registro(1);
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(48077), StrId(49972), platform::ui::mrOk);
        viewer = std::make_unique<TpFrmRegistros>(nullptr);
        viewer->ProximaJanela = 7;
        QTimer::singleShot(0, viewer.get(), [this] {
            EXPECT_TRUE(viewer->isVisible());
            viewer->pToolbarButtonSair->click();
        });
        EXPECT_EQ(viewer->ShowModal(), 1);
        EXPECT_EQ(caixas.Pending(), 0u);
        EXPECT_EQ(viewer->ProximaJanela, 99);
        EXPECT_EQ(viewer->NumeroCanais, 0);
        EXPECT_FALSE(viewer->ImagemGrade);
        viewer->pPaintBoxGrade13->Repaint();
        const QImage &img = viewer->pPaintBoxGrade13->BackBuffer();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                ASSERT_EQ(img.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
    }
}

// Shown for real: the record drawn, "Sair" ends it with 1 and 99, hiding frees the tile.
TEST_F(Registros, SairClosesTheShownViewer)
{
    Derivacoes(13);
    Registro(1);
    viewer = std::make_unique<TpFrmRegistros>(nullptr);
    viewer->resize(1200, 900);
    bool desenhado = false;
    QTimer::singleShot(0, viewer.get(), [&] {
        desenhado = viewer->ImagemGrade != nullptr && Canal(0).NumeroPontos > 0;
        // Laid out on the paint box as the shown window sizes it.
        const cv::TRect faixa = Canal(12).PegaRetangulo();
        EXPECT_GT(viewer->pPaintBoxGrade13->width(), 500);
        EXPECT_EQ(faixa.Right, viewer->pPaintBoxGrade13->width());
        EXPECT_EQ(faixa.Bottom, viewer->pPaintBoxGrade13->height());
        EXPECT_LE(viewer->width(), TpFrmRegistros::LarguraMaxima);
        EXPECT_LE(viewer->height(), TpFrmRegistros::AlturaMaxima);
        viewer->pToolbarButtonSair->click();
    });
    EXPECT_EQ(viewer->ShowModal(), 1);
    EXPECT_TRUE(desenhado);
    EXPECT_EQ(viewer->ProximaJanela, 99);
    EXPECT_FALSE(viewer->ImagemGrade);
}

// ---- Pictures for a person to look at: the synthetic ECG on the grid ----

TEST_F(Registros, PicturesOfTheThreeLayouts)
{
    struct Caso {
        int derivacoes;
        const char *nome;
    };
    for (const Caso c : {Caso{13, "13"}, Caso{12, "12"}, Caso{3, "3"}}) {
        Derivacoes(c.derivacoes);
        const std::vector<int> slotsDoExame = examteste::SlotsDoExame(c.derivacoes);
        Registro(c.derivacoes, {{"Amostras", Sintetico(slotsDoExame, N)},
                                {"Medias", Sintetico(slotsDoExame, Q)},
                                {"Cores", CoresDistintas()},
                                {"CanalRitmo", std::int32_t(4)}});
        viewer = std::make_unique<TpFrmRegistros>(nullptr);
        viewer->resize(TpFrmRegistros::LarguraMaxima, TpFrmRegistros::AlturaMaxima);
        viewer->show();
        ASSERT_TRUE(viewer->ImagemGrade) << c.nome;
        cv::TCanvasPanel *caixa = viewer->PaintBoxLayout;
        const auto temCor = [&](cv::TColor cor) {
            const QImage &img = caixa->BackBuffer();
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (img.pixel(x, y) == cv::toQRgb(cor))
                        return true;
            return false;
        };
        testsupport::saveWidgetPng(*viewer, QStringLiteral("registros-%1-preto").arg(c.nome));
        EXPECT_TRUE(temCor(cv::clBlack)) << c.nome;
        EXPECT_FALSE(temCor(CorDistinta(0))) << c.nome;
        viewer->pToolbarButtonBalde->setChecked(true);
        caixa->Repaint();
        testsupport::saveWidgetPng(*viewer, QStringLiteral("registros-%1-cores").arg(c.nome));
        EXPECT_TRUE(temCor(CorDistinta(0))) << c.nome;
        EXPECT_TRUE(temCor(CorDistinta(c.derivacoes == 12 ? 4 : c.derivacoes == 3 ? 6 : 12))) << c.nome;
        viewer->hide();
        viewer.reset();
        for (auto &r = Modulo().pClientDataSetRegistros; !r.IsEmpty();)
            r.Delete();
    }
}

} // namespace

namespace {

TEST_F(Registros, PreviousAndNextWalkTheRecordsAndStopAtTheEnds)
{
    Derivacoes(13);
    for (int i = 1; i <= 5; ++i)
        Registro(i);
    M().pClientDataSetRegistros.SetRecNo(1);
    Abre();
    EXPECT_FALSE(viewer->pToolbarButtonAnterior->isEnabled());
    EXPECT_TRUE(viewer->pToolbarButtonProximo->isEnabled());
    for (int i = 2; i <= 5; ++i) {
        viewer->pToolbarButtonProximo->click();
        EXPECT_EQ(viewer->pPanelRegistro->text(), QStringLiteral("%1/5").arg(i));
        EXPECT_TRUE(viewer->pToolbarButtonAnterior->isEnabled());
    }
    EXPECT_FALSE(viewer->pToolbarButtonProximo->isEnabled());
    viewer->pToolbarButtonAnterior->click();
    EXPECT_EQ(viewer->RegistroExibido, 4);
    EXPECT_TRUE(viewer->pToolbarButtonProximo->isEnabled());
}

// The measurement window opens on the viewer's row, owned by the viewer; when the viewer's row
// is no longer the record shown afterwards, the viewer draws it and fixes its buttons.
TEST_F(Registros, TheMeasurementWindowOpensOnTheViewersRecordAndTheViewerFollowsIt)
{
    Derivacoes(13);
    for (int i = 1; i <= 3; ++i)
        Registro(i);
    M().pClientDataSetRegistros.SetRecNo(1);
    Abre();
    viewer->pToolbarButtonProximo->click();
    ASSERT_EQ(viewer->RegistroExibido, 2);
    int linhaDoModulo = 0;
    QObject *dono = nullptr;
    TpFrmMedidas::Roteiro = [&](TpFrmMedidas &medidas) {
        linhaDoModulo = M().pClientDataSetRegistros.RecNo();
        dono = medidas.parent();
        EXPECT_EQ(pFrmMedidas, &medidas);
        viewer->pClientDataSetRegistros.SetRecNo(1);
        return 1;
    };
    viewer->pToolbarButtonMedidas->click();
    TpFrmMedidas::Roteiro = nullptr;
    EXPECT_EQ(linhaDoModulo, 2);
    EXPECT_EQ(dono, viewer.get());
    EXPECT_EQ(pFrmMedidas, nullptr);
    EXPECT_EQ(viewer->RegistroExibido, 1);
    EXPECT_EQ(viewer->pPanelRegistro->text(), QStringLiteral("1/3"));
    EXPECT_FALSE(viewer->pToolbarButtonAnterior->isEnabled());
    EXPECT_TRUE(viewer->pToolbarButtonProximo->isEnabled());
}

} // namespace

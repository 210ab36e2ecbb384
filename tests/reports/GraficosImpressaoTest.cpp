// The chart sections of the report over an exam of the embedded database: the trend graphs'
// axes and lines (read from the charts' display lists), the ventilometry thresholds, maximal
// effort, zones and table, and both sections printed to the PDF printer and read back by
// poppler's tools (pdftotext; pdftoppm renders the pages for a person to look at).
#include "components/TnaxGraph.h"
#include "platform/canvas/Colors.h"
#include "platform/print/Impressoras.h"
#include "records/BlobsAmostras.h"
#include "records/TErgometria.h"
#include "reports/TpFrmCentralDeImpressao.h"
#include "reports/TpFrmRelatorio.h"
#include "settings/TConfiguracoesGerais.h"
#include "tests/reports/CentralNoExame.h"
#include "tests/reports/ComposicaoDeTeste.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>

using examteste::Campos;

namespace {

// The lines of a chart's display list: pen colour and style, axis, and each move or line.
struct Traco {
    int cor = 0, estilo = 0;
    bool segundoEixo = false;
    std::vector<std::pair<float, float>> pontos; // a move starts a new trace
};

std::vector<Traco> Tracos(const TnaxGraph &g)
{
    const QByteArray l = g.Comandos();
    std::vector<Traco> tracos;
    int cor = 0, estilo = 0;
    bool segundo = false;
    const auto f32 = [&](int i) {
        const std::uint32_t bits = qFromLittleEndian<std::uint32_t>(l.constData() + i);
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    };
    for (int i = 0; i < l.size();) {
        const auto op = std::uint8_t(l[i]);
        if ((op == 1 || op == 2) && i + 9 <= l.size()) {
            if (op == 1 || tracos.empty())
                tracos.push_back({cor, estilo, segundo, {}});
            tracos.back().pontos.emplace_back(f32(i + 1), f32(i + 5));
            i += 9;
        } else if (op == 5 || op == 6) {
            segundo = op == 6;
            ++i;
        } else if (op == 7 && i + 5 <= l.size()) {
            cor = qFromLittleEndian<std::int32_t>(l.constData() + i + 1);
            i += 5;
        } else if (op == 8 && i + 2 <= l.size()) {
            estilo = std::uint8_t(l[i + 1]);
            i += 2;
        } else if (op == 9 && i + 5 <= l.size()) {
            i += 5;
        } else {
            ++i;
        }
    }
    return tracos;
}

QStringList Nomes(const std::vector<QString> &eventos)
{
    QStringList n;
    for (const QString &e : eventos)
        n << e;
    return n;
}

class Graficos : public centralteste::CentralNoExame {
protected:
    void Graficos_()
    {
        central->LimpaSelecao();
        central->ImprimeGraficos = true;
        ASSERT_TRUE(central->Imprime(QStringLiteral("Graficos"), false, true, false));
    }
    void Ventilometria_(bool tabela = false, bool graficos = true)
    {
        central->LimpaSelecao();
        central->ImprimeVentilometria = true;
        central->ImprimeVentilometriaDadosTabulares = tabela;
        central->ImprimeVentilometriaGraficos = graficos;
        ASSERT_TRUE(central->Imprime(QStringLiteral("Ventilometria"), false, true, false));
    }
    // Ten gas-exchange rows, the last two after exercise (phase 31): VE and load rise with time.
    void DezLinhas()
    {
        for (int i = 0; i < 10; ++i)
            Ventilometria(i + 1, i < 8 ? 2 : 31, 60 * (i + 1),
                          {{"VE", 20.0 + 5 * i},
                           {"VC", 1.0 + 0.1 * i},
                           {"FreqResp", std::int32_t(15 + i)},
                           {"FC", std::int32_t(90 + 8 * i)},
                           {"Potencia", 25.0 * i},
                           {"VO2", 10.0 + 2 * i},
                           {"Estagio", QStringLiteral("E%1").arg(i + 1)}});
    }
    QString Texto(const QString &pdf)
    {
        return composicao::Roda(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    }
    // Renders the PDF's pages as PNGs named after `nome` in the test output; their paths.
    QStringList Png(const QString &pdf, const QString &nome)
    {
        const QString pasta = testsupport::outputFolder();
        const QString base = QDir(pasta).filePath(nome);
        composicao::Roda(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), pdf, base});
        QStringList t = QDir(pasta).entryList({nome + QStringLiteral("-*.png")}, QDir::Files, QDir::Name);
        for (QString &s : t)
            s = QDir(pasta).filePath(s);
        return t;
    }
};

TEST(AjustaEixo, WidensAboveTheTopAndMovesTheOriginDown)
{
    struct Caso {
        double valor, origem, escala;
    };
    for (const Caso c : {Caso{300, 0, 100}, Caso{-20, -20, 260.0 / 3}, Caso{100, 0, 80}, Caso{0, 0, 80}}) {
        TAxis eixo;
        eixo.SetNumberOfDivisions(3);
        eixo.SetOriginValue(0);
        eixo.SetScalePerDivision(80);
        TpFrmCentralDeImpressao::AjustaEixo(eixo, c.valor);
        EXPECT_DOUBLE_EQ(eixo.OriginValue(), c.origem) << c.valor;
        EXPECT_NEAR(eixo.ScalePerDivision(), c.escala, 1e-4) << c.valor;
    }
}

// 48 trend samples (12 minutes) of 80..170 bpm, ST in mm, a constant double product: the
// scales, the titles and the lines; the pressures start at the last measurement before exercise.
TEST_F(Graficos, TrendAxesAndLines)
{
    std::vector<std::int32_t> fc;
    std::vector<float> st;
    for (int i = 0; i < 48; ++i) {
        fc.push_back(80 + (i * 90) / 47);
        st.push_back(-0.1f + 0.01f * float(i % 5));
    }
    Altera(Ergometrias(), {{"AmostrasFC", records::CodificaTendenciaFC(fc)},
                           {"AmostrasST", records::CodificaTendenciaST(st)}});
    Pressao(1, 0, 0, 120, 80, {{"Dp", std::int32_t(20000)}});
    Pressao(2, 10, 30, 125, 80, {{"Dp", std::int32_t(20000)}});
    Pressao(3, 20, 300, 150, 85, {{"Dp", std::int32_t(20000)}});
    Pressao(4, 30, 600, 170, 90, {{"Dp", std::int32_t(20000)}});
    configuracoes->UnidadeAmplitude = 1;
    Graficos_();

    for (TnaxGraph *g : {central->pSLGgraphFC, central->pSLGgraphST, central->pSLGgraphPA, central->pSLGgraphDP})
        EXPECT_EQ(g->XAxis()->ScalePerDivision(), 5.0) << g->objectName().toStdString();
    EXPECT_EQ(central->pSLGgraphDP->YAxis()->OriginValue(), 20000);
    EXPECT_EQ(central->pSLGgraphDP->YAxis()->ScalePerDivision(), 1);
    EXPECT_EQ(central->pSLGgraphFC->YAxis()->OriginValue(), 80);
    EXPECT_EQ(central->pSLGgraphFC->YAxis()->ScalePerDivision(), 31); // trunc(90 x 1.05 / 3)
    const TAxis &eixoST = *central->pSLGgraphST->YAxis();
    EXPECT_EQ(eixoST.OriginValue(), -5.0);
    EXPECT_EQ(eixoST.ScalePerDivision(), 2.5);
    EXPECT_EQ(eixoST.NumberOfDecimals(), 1);
    EXPECT_EQ(central->pSLGgraphST->Title(), QStringLiteral("STY (mm)"));
    EXPECT_EQ(central->pSLGgraphDP->Title(), QStringLiteral("DP (bpm mmHg)"));

    // Heart rate: flat from 0 to 0.25 minutes, then one point every 0.25 minutes.
    const auto fcTracos = Tracos(*central->pSLGgraphFC);
    ASSERT_EQ(fcTracos.size(), 1u);
    const auto &p = fcTracos[0].pontos;
    ASSERT_EQ(p.size(), 49u);
    EXPECT_EQ(p[0], std::make_pair(0.0f, 80.0f));
    EXPECT_EQ(p[1], std::make_pair(0.25f, 80.0f));
    EXPECT_EQ(p[48], std::make_pair(12.0f, 170.0f));
    EXPECT_EQ(fcTracos[0].cor, configuracoes->TracoPapelFC);
    // ST ten times its mV values.
    const auto stTracos = Tracos(*central->pSLGgraphST);
    ASSERT_EQ(stTracos.size(), 1u);
    EXPECT_NEAR(stTracos[0].pontos[1].second, -1.0f, 1e-5);
    EXPECT_NEAR(stTracos[0].pontos[3].second, -0.8f, 1e-5);
    // Pressures from record 3 (the last before exercise): two bars; the double product from itself.
    const auto pa = Tracos(*central->pSLGgraphPA);
    ASSERT_EQ(pa.size(), 2u);
    EXPECT_EQ(pa[0].pontos, (std::vector<std::pair<float, float>>{{5.0f, 150.0f}, {5.0f, 85.0f}}));
    EXPECT_EQ(pa[1].pontos, (std::vector<std::pair<float, float>>{{10.0f, 170.0f}, {10.0f, 90.0f}}));
    const auto dp = Tracos(*central->pSLGgraphDP);
    ASSERT_EQ(dp.size(), 2u);
    EXPECT_EQ(dp[0].pontos, (std::vector<std::pair<float, float>>{{5.0f, 20000.0f}, {5.0f, 20000.0f}}));
    EXPECT_EQ(dp[1].pontos, (std::vector<std::pair<float, float>>{{5.0f, 20000.0f}, {10.0f, 20000.0f}}));
    EXPECT_TRUE(Nomes(eventos).contains(QStringLiteral("pPanelGraficos")));
}

// No trend samples: the heart-rate axis stays as it was and nothing is drawn on it; no pressure
// records: the double-product axis stays too; the section still prints.
TEST_F(Graficos, AnEmptyTrendLeavesItsAxisAndDrawsNothing)
{
    Altera(Ergometrias(), {{"AmostrasFC", QByteArray()}});
    central->pSLGgraphFC->YAxis()->SetOriginValue(60);
    central->pSLGgraphDP->YAxis()->SetScalePerDivision(4000);
    Graficos_();
    EXPECT_TRUE(Tracos(*central->pSLGgraphFC).empty());
    EXPECT_TRUE(Tracos(*central->pSLGgraphPA).empty());
    EXPECT_EQ(central->pSLGgraphFC->YAxis()->OriginValue(), 60);
    EXPECT_EQ(central->pSLGgraphDP->YAxis()->ScalePerDivision(), 4000);
    EXPECT_EQ(central->pSLGgraphST->XAxis()->ScalePerDivision(), 1.0); // trunc(0 / 12) + 1
    EXPECT_EQ(Nomes(eventos).filter(QStringLiteral("pPanelGraficos")).size(), 1);
    EXPECT_EQ(central->pSLGgraphST->Title(), QStringLiteral("STY (mV)"));
}

// Threshold marks as a table: which blocks, legends and lines each gives.
TEST_F(Graficos, ThresholdsGiveTheirBlocksLegendsAndLines)
{
    DezLinhas();
    Altera(Ergometrias(), {{"FCMaxAval", std::int32_t(180)}, {"VO2Max", 30.0}, {"VVM", 150.0}});
    struct Caso {
        int la, la2;
        std::vector<const char *> titulos;
        bool legenda1, legenda2;
    };
    for (const Caso &c : {Caso{-1, 6, {"Limiar Ventilatório II"}, false, true},
                          Caso{3, 6, {"Limiar Ventilatório I", "Limiar Ventilatório II"}, true, true},
                          Caso{-1, -1, {}, false, false}, Caso{99, -1, {}, false, false}}) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.la).arg(c.la2).toStdString());
        Altera(Ergometrias(), {{"NroRegistroLA", std::int32_t(c.la)}, {"NroRegistroLAII", std::int32_t(c.la2)}});
        QStringList titulos;
        aoEvento = [&](const TpFrmRelatorio::TEvento &e) {
            if (e.tipo == TpFrmRelatorio::TEvento::Painel && e.nome == QLatin1String("pPanelVentilometriaLimiar"))
                titulos << relatorio->pPanelTituloLimiar->Texto;
        };
        eventos.clear();
        Ventilometria_();
        QStringList esperados;
        for (const char *t : c.titulos)
            esperados << QString::fromUtf8(t);
        EXPECT_EQ(titulos, esperados);
        aoEvento = nullptr;
        EXPECT_EQ(!relatorio->pLegendaLVI->isHidden(), c.legenda1);
        EXPECT_EQ(!relatorio->pLegendaLVII->isHidden(), c.legenda2);
        const QStringList n = Nomes(eventos);
        const bool legenda = c.legenda1 || c.legenda2;
        EXPECT_EQ(n.contains(QStringLiteral("pPanelLegendaVentilometria")), legenda);
        EXPECT_EQ(n.contains(QStringLiteral("pPanelVentilometriaDadosTabulares3")), !legenda);
        for (TnaxGraph *g : {relatorio->pGraficoVExTEMPO, relatorio->pGraficoVCFRxTEMPO, relatorio->pGraficoVExCARGA,
                             relatorio->pGraficoVExFC}) {
            int tracejadas = 0, pontoPonto = 0;
            for (const Traco &t : Tracos(*g)) {
                if (t.estilo == platform::canvas::psDash && t.cor == platform::canvas::clRed)
                    ++tracejadas;
                if (t.estilo == platform::canvas::psDashDotDot && t.cor == platform::canvas::clBlue)
                    ++pontoPonto;
            }
            EXPECT_EQ(tracejadas, c.legenda1 ? 1 : 0) << g->objectName().toStdString();
            EXPECT_EQ(pontoPonto, c.legenda2 ? 1 : 0) << g->objectName().toStdString();
        }
        // The second threshold's line on the load chart stands at row 6's load, from the Y
        // origin to the top.
        const TAxis &y = *relatorio->pGraficoVExCARGA->YAxis();
        for (const Traco &t : Tracos(*relatorio->pGraficoVExCARGA))
            if (t.estilo == platform::canvas::psDashDotDot) {
                EXPECT_EQ(t.pontos, (std::vector<std::pair<float, float>>{
                                        {150.0f, float(y.OriginValue())},
                                        {150.0f, float(y.OriginValue() + 4 * y.ScalePerDivision())}}));
            }
    }
}

// The ventilometry charts' axes: origins from the first row, widened to the others; the VE/time
// ratio's minimum; the time scale rounded up.
TEST_F(Graficos, VentilometryChartAxes)
{
    DezLinhas();
    Altera(Ergometrias(), {{"NroRegistroLA", std::int32_t(-1)}, {"NroRegistroLAII", std::int32_t(-1)}});
    Ventilometria_();
    const TnaxGraph &veTempo = *relatorio->pGraficoVExTEMPO;
    EXPECT_EQ(veTempo.YAxis()->OriginValue(), 20.0);
    EXPECT_NEAR(veTempo.YAxis()->OriginValue() + 4 * veTempo.YAxis()->ScalePerDivision(), 65.0, 1e-9);
    EXPECT_EQ(veTempo.XAxis()->ScalePerDivision(), 3.0); // ceil(10 min / 4 divisions)
    EXPECT_EQ(relatorio->pGraficoVCFRxTEMPO->XAxis()->ScalePerDivision(), 3.0);
    // VE x 60 / seconds: 20 at 60 s ... 65 at 600 s; the smallest is 6.5 (the last row).
    EXPECT_NEAR(veTempo.YAxis2()->OriginValue(), 6.5, 1e-9);
    const TnaxGraph &veFc = *relatorio->pGraficoVExFC;
    EXPECT_EQ(veFc.XAxis()->OriginValue(), 90);
    EXPECT_NEAR(veFc.XAxis()->OriginValue() + 4 * veFc.XAxis()->ScalePerDivision(), 162, 1e-9);
    // VE red on the first axis and the ratio blue on the second.
    const auto t = Tracos(veTempo);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].cor, platform::canvas::clRed);
    EXPECT_FALSE(t[0].segundoEixo);
    EXPECT_EQ(t[1].cor, platform::canvas::clBlue);
    EXPECT_TRUE(t[1].segundoEixo);
    EXPECT_EQ(t[0].pontos.size(), 10u);
    EXPECT_EQ(t[1].pontos.front(), std::make_pair(1.0f, 20.0f));
}

// The summary's texts: thresholds against the maximal effort (the last row before phase 31),
// the reserve, and the mends: no maximal voluntary ventilation gives "-", a zero reference "0%".
TEST_F(Graficos, SummaryTexts)
{
    DezLinhas();
    RegistroECG(1, 2, 300, {{"EstagioNome", QStringLiteral("Estágio 3")}});
    RegistroECG(2, 31, 560, {{"EstagioNome", QStringLiteral("Recuperação")}});
    struct Caso {
        double vvm;
        int fcMax;
        const char *reserva, *pctFc;
    };
    for (const Caso c : {Caso{150, 180, "63 %", "63%"}, Caso{0, 180, "-", "63%"}, Caso{150, 0, "63 %", "0%"}}) {
        SCOPED_TRACE(c.reserva);
        Altera(Ergometrias(), {{"FCMaxAval", std::int32_t(c.fcMax)},
                               {"VO2Max", 30.0},
                               {"VVM", c.vvm},
                               {"NroRegistroLA", std::int32_t(3)},
                               {"NroRegistroLAII", std::int32_t(-1)},
                               {"DuracaoDaProva", QTime(0, 9, 20)}});
        Ventilometria_(false, false);
        TpFrmRelatorio &r = *relatorio;
        // Maximal VE 55 (row 8, before the first of phase 31): 1 - 55 / 150.
        EXPECT_EQ(r.pLabelResevaVentilatoria->Texto, QString::fromUtf8(c.reserva));
        EXPECT_EQ(r.pLabelVEMax->Texto, QStringLiteral("55,0 l/min"));
        EXPECT_EQ(r.pLabelEMCargaMax->Texto, QStringLiteral("175,0 W"));
        EXPECT_EQ(r.pLabelEstagioMax->Texto, QString::fromUtf8("Estágio 3"));
        EXPECT_EQ(r.pLabelTempoMax->Texto, QStringLiteral("09:20"));
        EXPECT_EQ(r.pLabelEMVO2Max->Texto, QStringLiteral("30,0 ml/kg.min"));
        // Row 3: FC 114, load 75, VO2 16, VE 35, 4 minutes.
        EXPECT_EQ(r.pLabelLVFC->Texto, QStringLiteral("114 bpm"));
        EXPECT_EQ(r.pLabelFCMax->Texto, QString::fromUtf8(c.pctFc));
        EXPECT_EQ(r.pLabelCargaMax->Texto, QStringLiteral("43%"));
        EXPECT_EQ(r.pLabelVO2Max->Texto, QStringLiteral("53%"));
        EXPECT_EQ(r.pLabelLVVO2->Texto, QStringLiteral("16,0 ml/kg.min"));
        EXPECT_EQ(r.pLabelVELV->Texto, QStringLiteral("35,0 l/min"));
        EXPECT_EQ(r.pLabelTempoLV->Texto, QStringLiteral("04:00"));
        EXPECT_EQ(r.pLabelEstagioLV->Texto, QStringLiteral("E4"));
    }
}

// A ventilometry exam on the PDF printer: the texts read back, the display formats put back,
// and the graph page and the chart page as PNGs; the same through page images at 300 dpi.
TEST_F(Graficos, OnThePdfPrinter)
{
    DezLinhas();
    std::vector<std::int32_t> fc;
    std::vector<float> st;
    for (int i = 0; i < 40; ++i) {
        fc.push_back(90 + 2 * i);
        st.push_back(-0.05f * float(i % 4));
    }
    Altera(Ergometrias(), {{"AmostrasFC", records::CodificaTendenciaFC(fc)},
                           {"AmostrasST", records::CodificaTendenciaST(st)},
                           {"FCMaxAval", std::int32_t(180)},
                           {"VO2Max", 30.0},
                           {"VVM", 150.0},
                           {"NroRegistroLA", std::int32_t(3)},
                           {"NroRegistroLAII", std::int32_t(6)}});
    for (int i = 0; i < 4; ++i)
        Pressao(i + 1, i == 0 ? 10 : 30, 120 * i, 120 + 15 * i, 80 + 3 * i, {{"Dp", std::int32_t(10000 + 2500 * i)}});
    Zona(1, QStringLiteral("Regenerativa"), {{"InferiorPorcentagem", 50.0}, {"InferiorReferencia", QStringLiteral("LV I")},
                                             {"InferiorFC", 57.0}, {"SuperiorPorcentagem", 70.0},
                                             {"SuperiorReferencia", QStringLiteral("LV I")}, {"SuperiorFC", 79.8}});
    const QString formatoAntes = M().pClientDataSetVentilometria.FieldByName(QStringLiteral("VE")).DisplayFormat();

    for (const bool imagens : {false, true}) {
        SCOPED_TRACE(imagens ? "page images" : "printer");
        for (const QString &f : Trabalhos())
            QFile::remove(f);
        configuracoes->UtilizarImpressaoPorImagens = imagens;
        configuracoes->ResolucaoAoImprimirPorImagens = 300;
        relatorio->PreparaSaida();
        central->LimpaSelecao();
        central->ImprimeGraficos = true;
        central->ImprimeVentilometria = true;
        central->ImprimeVentilometriaDadosTabulares = true;
        central->ImprimeVentilometriaGraficos = true;
        ASSERT_TRUE(central->Imprime(QStringLiteral("Exame"), false, true, false));
        const QStringList trabalhos = Trabalhos();
        ASSERT_EQ(trabalhos.size(), 1);
        const QStringList pngs = Png(trabalhos.front(), imagens ? QStringLiteral("graficos-imagens")
                                                                 : QStringLiteral("graficos-impressora"));
        EXPECT_GE(pngs.size(), 2);
        for (const QString &png : pngs)
            EXPECT_FALSE(QImage(png).isNull()) << png.toStdString();
        if (imagens)
            continue;
        const QString texto = Texto(trabalhos.front());
        for (const char *esperado :
             {"Gráficos", "tempo", "Limiar Ventilatório I", "Limiar Ventilatório II", "114 bpm", "138 bpm",
              "Esforço Máximo", "63 %", "Ventilometria - Zonas de treinamento", "Regenerativa", "57", "80",
              "Ventilometria - Dados Tabulares", "04:00", "35,0", "1,3", "Ventilometria - Gráficos"})
            EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado;
        EXPECT_FALSE(texto.contains(QStringLiteral("79,8")));
    }
    EXPECT_EQ(M().pClientDataSetVentilometria.FieldByName(QStringLiteral("VE")).DisplayFormat(), formatoAntes);
}

} // namespace

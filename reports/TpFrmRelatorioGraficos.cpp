// The designed blocks of the graph and ventilometry sections (24 pixels per centimetre, 504
// wide; font sizes in the designer's points) and the four ventilometry charts the section draws
// on. Chart frames are where the charts are placed on the page; the block paints only their
// captions and texts.
#include "components/TnaxGraph.h"
#include "platform/canvas/Colors.h"
#include "reports/TpFrmRelatorio.h"

namespace {

using T = TTipoControle;
constexpr Qt::Alignment E = Qt::AlignLeft | Qt::AlignTop;
constexpr Qt::Alignment C = Qt::AlignHCenter | Qt::AlignTop;

#define BARRA(nome, topo, texto) {nome, T::Rotulo, 39, topo, 450, 14, 9, true, C, texto}
#define LEGENDA(nome, x, y, w, texto) {nome, T::Rotulo, x, y, w, 11, 7, true, C, texto}
#define R(nome, x, y, w, texto) {nome, T::Rotulo, x, y, w, 11, 7, false, E, texto}
#define V(nome, x, y, w) {nome, T::Rotulo, x, y, w, 11, 7, true, E, ""}
#define MOLDURA(nome, x, y, w, h) {nome, T::Grafico, x, y, w, h, 0, false, E, ""}

// Heart rate and pressures on top, ST and double product below.
constexpr TDesenhoControle Graficos[] = {
    BARRA("pPanelTituloGraficos", 4, "Gráficos"),
    LEGENDA("pLabelGraficoFC", 20, 22, 227, "FC    X    tempo"),
    LEGENDA("pLabelGraficoPA", 262, 22, 227, "PAS/PAD    X    tempo"),
    MOLDURA("pShapeGraficoFC", 20, 36, 227, 216), MOLDURA("pShapeGraficoPA", 262, 36, 227, 216),
    LEGENDA("pLabelGraficoST", 20, 262, 227, "ST    X    tempo"),
    LEGENDA("pLabelGraficoDP", 262, 262, 227, "DP    X    tempo"),
    MOLDURA("pShapeGraficoST", 20, 276, 227, 216), MOLDURA("pShapeGraficoDP", 262, 276, 227, 216),
};

constexpr TDesenhoControle VentilometriaGraficos[] = {
    BARRA("pPanelTituloGraficosVentilometria", 4, "Ventilometria - Gráficos"),
    LEGENDA("pLabelVExTEMPO", 20, 22, 227, "VE x Tempo                  VE/Tempo x Tempo"),
    LEGENDA("pLabelVCFRxTEMPO", 262, 22, 227, "VC x Tempo                      FR x Tempo"),
    MOLDURA("pShapeVExTEMPO", 20, 36, 227, 150), MOLDURA("pShapeVCFRxTEMPO", 262, 36, 227, 150),
    LEGENDA("pLabelVExCARGA", 20, 194, 227, "VE    X    Carga"),
    LEGENDA("pLabelVExFC", 262, 194, 227, "VE    X    Frequencia cardíaca"),
    MOLDURA("pShapeVExCARGA", 20, 208, 227, 150), MOLDURA("pShapeVExFC", 262, 208, 227, 150),
};

constexpr TDesenhoControle LegendaVentilometria[] = {
    {"pLegendaLVI", T::CaixaDePintura, 60, 6, 50, 12, 0, false, E, ""},
    R("pLabelLegendaLVI", 114, 6, 120, "Limiar Ventilatório I"),
    {"pLegendaLVII", T::CaixaDePintura, 270, 6, 50, 12, 0, false, E, ""},
    R("pLabelLegendaLVII", 324, 6, 120, "Limiar Ventilatório II"),
};

constexpr TDesenhoControle VentilometriaLimiar[] = {
    BARRA("pPanelTituloLimiar", 4, "Limiar Ventilatório"),
    R("pLabelLVFCR", 39, 22, 20, "FC:"), V("pLabelLVFC", 60, 22, 50),
    R("pLabelFCMaxR", 112, 22, 45, "% FC Max:"), V("pLabelFCMax", 158, 22, 30),
    R("pLabelLVCargaR", 192, 22, 30, "Carga:"), V("pLabelLVCarga", 223, 22, 60),
    R("pLabelCargaMaxR", 286, 22, 60, "% Carga Max:"), V("pLabelCargaMax", 347, 22, 30),
    R("pLabelTempoLVR", 392, 22, 35, "Tempo :"), V("pLabelTempoLV", 428, 22, 50),
    R("pLabelLVVO2R", 39, 36, 25, "VO2:"), V("pLabelLVVO2", 65, 36, 110),
    R("pLabelVO2MaxR", 178, 36, 50, "% VO2 Max:"), V("pLabelVO2Max", 229, 36, 30),
    R("pLabelVELVR", 264, 36, 20, "VE:"), V("pLabelVELV", 285, 36, 60),
    R("pLabelEstagioLVR", 350, 36, 40, "Estágio:"), V("pLabelEstagioLV", 391, 36, 98),
};

constexpr TDesenhoControle VentilometriaEsforcoMaximo[] = {
    BARRA("pPanelTituloEsforcoMaximo", 4, "Esforço Máximo"),
    R("pLabelEMFCMaxR", 39, 22, 40, "FC Max:"), V("pLabelEMFCMax", 80, 22, 50),
    R("pLabelEMCargaMaxR", 134, 22, 48, "Carga Max:"), V("pLabelEMCargaMax", 183, 22, 60),
    R("pLabelReservaR", 246, 22, 95, "Reserva Ventilatória:"), V("pLabelResevaVentilatoria", 342, 22, 40),
    R("pLabelTempoMaxR", 392, 22, 35, "Tempo :"), V("pLabelTempoMax", 428, 22, 50),
    R("pLabelEMVO2MaxR", 39, 34, 45, "VO2 Max:"), V("pLabelEMVO2Max", 85, 34, 110),
    R("pLabelVEMaxR", 198, 34, 40, "VE Max:"), V("pLabelVEMax", 239, 34, 60),
    R("pLabelEstagioMaxR", 304, 34, 40, "Estágio:"), V("pLabelEstagioMax", 345, 34, 144),
};

// Table heads: a caption and, under it, its unit; the row's texts share their x.
#define CAB(nome, x, w, texto) {nome, T::Rotulo, x, 22, w, 10, 7, true, C, texto}
#define UNI(nome, x, w, texto) {nome, T::Rotulo, x, 33, w, 10, 6, false, C, texto}
#define CEL(nome, x, w, campo) {nome, T::TextoDB, x, 1, w, 11, 7, false, C, campo}
constexpr TDesenhoControle ZonasTreinamento1[] = {
    BARRA("pPanelTituloZonasTreinamento", 4, "Ventilometria - Zonas de treinamento"),
    CAB("pLabelZtZonas", 39, 120, "Zonas"),
    CAB("pLabelZtInfPct", 161, 50, "%"), CAB("pLabelZtInfRef", 213, 80, "Referência"),
    CAB("pLabelZtInfFC", 295, 45, "FC"), UNI("pLabelZtInfFCU", 295, 45, "[bpm]"),
    CAB("pLabelZtSupPct", 342, 50, "%"), CAB("pLabelZtSupRef", 394, 50, "Referência"),
    CAB("pLabelZtSupFC", 446, 43, "FC"), UNI("pLabelZtSupFCU", 446, 43, "[bpm]"),
};
constexpr TDesenhoControle ZonasTreinamento2[] = {
    CEL("pDBTextZtZona", 39, 120, "ZonasErgometria.Zona"),
    CEL("pDBTextZtInfPct", 161, 50, "ZonasErgometria.InferiorPorcentagem"),
    CEL("pDBTextZtInfRef", 213, 80, "ZonasErgometria.InferiorReferencia"),
    CEL("pDBTextZtInfFC", 295, 45, "ZonasErgometria.InferiorFC"),
    CEL("pDBTextZtSupPct", 342, 50, "ZonasErgometria.SuperiorPorcentagem"),
    CEL("pDBTextZtSupRef", 394, 50, "ZonasErgometria.SuperiorReferencia"),
    CEL("pDBTextZtSupFC", 446, 43, "ZonasErgometria.SuperiorFC"),
};
constexpr TDesenhoControle DadosTabulares1[] = {
    BARRA("pPanelTituloDadosTabulares", 4, "Ventilometria - Dados Tabulares"),
    CAB("pLabelVdEstagio", 39, 100, "Estágio"),
    CAB("pLabelVdTempo", 141, 68, "Tempo"), UNI("pLabelVdTempoU", 141, 68, "[mm:ss]"),
    CAB("pLabelVdVE", 211, 68, "VE"), UNI("pLabelVdVEU", 211, 68, "[l/min]"),
    CAB("pLabelVdVC", 281, 68, "VC"), UNI("pLabelVdVCU", 281, 68, "[litros]"),
    CAB("pLabelVdFR", 351, 68, "FR"), UNI("pLabelVdFRU", 351, 68, "[rpm]"),
    CAB("pLabelVdFC", 421, 68, "FC"), UNI("pLabelVdFCU", 421, 68, "[bpm]"),
};
constexpr TDesenhoControle DadosTabulares2[] = {
    CEL("pDBTextVdEstagio", 39, 100, "Ventilometria.Estagio"), CEL("pDBTextVdTempo", 141, 68, "Ventilometria.Tempo"),
    CEL("pDBTextVdVE", 211, 68, "Ventilometria.VE"), CEL("pDBTextVdVC", 281, 68, "Ventilometria.VC"),
    CEL("pDBTextVdFR", 351, 68, "Ventilometria.FreqResp"), CEL("pDBTextVdFC", 421, 68, "Ventilometria.FC"),
};
// A table's closing line.
constexpr TDesenhoControle Fecho[] = {{"pShapeFecho", T::Forma, 39, 2, 450, 2, 0, false, E, ""}};

// A ventilometry chart as designed: 4 divisions of 1.0 on both axes, pen width 2.
TnaxGraph *GraficoVentilometria(QWidget *pai, const char *nome)
{
    auto *g = new TnaxGraph(pai);
    g->setObjectName(QLatin1String(nome));
    g->hide();
    g->SetTitle(QString()); // the block's captions name the charts
    for (TAxis *a : {g->XAxis(), g->YAxis(), g->YAxis2()}) {
        a->SetNumberOfDivisions(4);
        a->SetScalePerDivision(1.0);
        a->SetAxisLabel(QString());
    }
    g->SetMinorXGridDivisions(5);
    g->SetPenWidth(2);
    g->SetPrinterPenWidth(2);
    return g;
}

} // namespace

void TpFrmRelatorio::CriaBlocosDosGraficos()
{
    pPanelGraficos = CriaBloco(this, "pPanelGraficos", 504, 505, 0, Graficos);
    pPanelVentilometriaGraficos = CriaBloco(this, "pPanelVentilometriaGraficos", 504, 362, 0, VentilometriaGraficos);
    pPanelLegendaVentilometria = CriaBloco(this, "pPanelLegendaVentilometria", 504, 24, 0, LegendaVentilometria);
    pPanelVentilometriaLimiar = CriaBloco(this, "pPanelVentilometriaLimiar", 504, 52, 0, VentilometriaLimiar);
    pPanelVentilometriaEsforcoMaximo =
        CriaBloco(this, "pPanelVentilometriaEsforcoMaximo", 504, 49, 0, VentilometriaEsforcoMaximo);
    pPanelVentilometriaZonasTreinamento1 =
        CriaBloco(this, "pPanelVentilometriaZonasTreinamento1", 504, 47, 0, ZonasTreinamento1);
    pPanelVentilometriaZonasTreinamento2 =
        CriaBloco(this, "pPanelVentilometriaZonasTreinamento2", 504, 13, 0, ZonasTreinamento2);
    pPanelVentilometriaZonasTreinamento3 = CriaBloco(this, "pPanelVentilometriaZonasTreinamento3", 504, 8, 0, Fecho);
    pPanelVentilometriaDadosTabulares1 =
        CriaBloco(this, "pPanelVentilometriaDadosTabulares1", 504, 47, 0, DadosTabulares1);
    pPanelVentilometriaDadosTabulares2 =
        CriaBloco(this, "pPanelVentilometriaDadosTabulares2", 504, 13, 0, DadosTabulares2);
    pPanelVentilometriaDadosTabulares3 = CriaBloco(this, "pPanelVentilometriaDadosTabulares3", 504, 8, 0, Fecho);

    const auto em = [](TBlocoRelatorio *bloco, const char *nome) { return bloco->Controle(QLatin1String(nome)); };
    pShapeGraficoFC = em(pPanelGraficos, "pShapeGraficoFC");
    pShapeGraficoST = em(pPanelGraficos, "pShapeGraficoST");
    pShapeGraficoPA = em(pPanelGraficos, "pShapeGraficoPA");
    pShapeGraficoDP = em(pPanelGraficos, "pShapeGraficoDP");
    pShapeVExTEMPO = em(pPanelVentilometriaGraficos, "pShapeVExTEMPO");
    pShapeVCFRxTEMPO = em(pPanelVentilometriaGraficos, "pShapeVCFRxTEMPO");
    pShapeVExCARGA = em(pPanelVentilometriaGraficos, "pShapeVExCARGA");
    pShapeVExFC = em(pPanelVentilometriaGraficos, "pShapeVExFC");
    pLegendaLVI = em(pPanelLegendaVentilometria, "pLegendaLVI");
    pLegendaLVII = em(pPanelLegendaVentilometria, "pLegendaLVII");
    pLabelLegendaLVI = em(pPanelLegendaVentilometria, "pLabelLegendaLVI");
    pLabelLegendaLVII = em(pPanelLegendaVentilometria, "pLabelLegendaLVII");
    for (TControleDeBloco *caixa : {pLegendaLVI, pLegendaLVII})
        caixa->AoPintar = [this, caixa](platform::canvas::TCanvas &canvas, int largura, int) {
            pLegendaLVIPaint(*caixa, canvas, largura);
        };
    pPanelTituloGraficos = em(pPanelGraficos, "pPanelTituloGraficos");
    pPanelTituloGraficosVentilometria = em(pPanelVentilometriaGraficos, "pPanelTituloGraficosVentilometria");
    pPanelTituloLimiar = em(pPanelVentilometriaLimiar, "pPanelTituloLimiar");
    pPanelTituloEsforcoMaximo = em(pPanelVentilometriaEsforcoMaximo, "pPanelTituloEsforcoMaximo");
    pPanelTituloZonasTreinamento = em(pPanelVentilometriaZonasTreinamento1, "pPanelTituloZonasTreinamento");
    pPanelTituloDadosTabulares = em(pPanelVentilometriaDadosTabulares1, "pPanelTituloDadosTabulares");
    pLabelLVFC = em(pPanelVentilometriaLimiar, "pLabelLVFC");
    pLabelFCMax = em(pPanelVentilometriaLimiar, "pLabelFCMax");
    pLabelLVCarga = em(pPanelVentilometriaLimiar, "pLabelLVCarga");
    pLabelCargaMax = em(pPanelVentilometriaLimiar, "pLabelCargaMax");
    pLabelTempoLV = em(pPanelVentilometriaLimiar, "pLabelTempoLV");
    pLabelLVVO2 = em(pPanelVentilometriaLimiar, "pLabelLVVO2");
    pLabelVO2Max = em(pPanelVentilometriaLimiar, "pLabelVO2Max");
    pLabelVELV = em(pPanelVentilometriaLimiar, "pLabelVELV");
    pLabelEstagioLV = em(pPanelVentilometriaLimiar, "pLabelEstagioLV");
    pLabelEMFCMax = em(pPanelVentilometriaEsforcoMaximo, "pLabelEMFCMax");
    pLabelEMCargaMax = em(pPanelVentilometriaEsforcoMaximo, "pLabelEMCargaMax");
    pLabelResevaVentilatoria = em(pPanelVentilometriaEsforcoMaximo, "pLabelResevaVentilatoria");
    pLabelTempoMax = em(pPanelVentilometriaEsforcoMaximo, "pLabelTempoMax");
    pLabelEMVO2Max = em(pPanelVentilometriaEsforcoMaximo, "pLabelEMVO2Max");
    pLabelVEMax = em(pPanelVentilometriaEsforcoMaximo, "pLabelVEMax");
    pLabelEstagioMax = em(pPanelVentilometriaEsforcoMaximo, "pLabelEstagioMax");

    pGraficoVExTEMPO = GraficoVentilometria(this, "pGraficoVExTEMPO");
    pGraficoVCFRxTEMPO = GraficoVentilometria(this, "pGraficoVCFRxTEMPO");
    pGraficoVExCARGA = GraficoVentilometria(this, "pGraficoVExCARGA");
    pGraficoVExFC = GraficoVentilometria(this, "pGraficoVExFC");
    pGraficoVExTEMPO->SetSecondYaxis(true);
    pGraficoVCFRxTEMPO->SetSecondYaxis(true);
}

#undef BARRA
#undef LEGENDA
#undef R
#undef V
#undef MOLDURA
#undef CAB
#undef UNI
#undef CEL

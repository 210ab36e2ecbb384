// The printing centre's chart sections: the trend graphs (heart rate, ST, pressures, double
// product) and the ventilometry pages (thresholds, maximal effort, training zones, the table of
// records and four charts with the thresholds as dashed lines). Charts are drawn in axis units
// on controls that are never shown and then printed inside the frames their block reserves.
#include "reports/TpFrmCentralDeImpressao.h"

#include "components/TnaxGraph.h"
#include "platform/canvas/Colors.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/text/RegionalSettings.h"
#include "records/BlobsAmostras.h"
#include "records/DataModuleKinvexFirebird.h"
#include "reports/TpFrmRelatorio.h"
#include "settings/TConfiguracoesGerais.h"

#include <QTime>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using platform::db::TClientDataSet;

// One ventilometry row as the section reads it.
struct LinhaVentilometria {
    int Fase = 0;
    int SegundosTotal = 0;
    QTime Tempo;
    QString Estagio;
    double VE = 0, VC = 0, FreqResp = 0, FC = 0, Potencia = 0, VO2 = 0;
};

std::vector<LinhaVentilometria> LinhasVentilometria(TClientDataSet &v)
{
    std::vector<LinhaVentilometria> linhas;
    if (!v.Active() || v.IsEmpty())
        return linhas;
    const int recNo = v.RecNo();
    for (v.First(); !v.Eof(); v.Next()) {
        LinhaVentilometria l;
        l.Fase = v.FieldByName(QStringLiteral("Fase")).AsInteger();
        l.SegundosTotal = v.FieldByName(QStringLiteral("SegundosTotal")).AsInteger();
        const auto &tempo = v.FieldByName(QStringLiteral("Tempo"));
        l.Tempo = tempo.IsNull() ? QTime(0, 0) : tempo.AsDateTime().time();
        l.Estagio = v.FieldByName(QStringLiteral("Estagio")).AsString();
        l.VE = v.FieldByName(QStringLiteral("VE")).AsFloat();
        l.VC = v.FieldByName(QStringLiteral("VC")).AsFloat();
        l.FreqResp = v.FieldByName(QStringLiteral("FreqResp")).AsFloat();
        l.FC = v.FieldByName(QStringLiteral("FC")).AsFloat();
        l.Potencia = v.FieldByName(QStringLiteral("Potencia")).AsFloat();
        l.VO2 = v.FieldByName(QStringLiteral("VO2")).AsFloat();
        linhas.push_back(l);
    }
    v.SetRecNo(recNo);
    return linhas;
}

// The row before the first of the exercise's end (phase 31 or more): the first row when the
// end comes first, the last row when it never comes.
template <typename Fases> int UltimaAntesDoFim(const Fases &fases)
{
    int i = 0;
    while (i < int(fases.size()) && fases[std::size_t(i)] < 31)
        ++i;
    return std::max(0, i - 1);
}

// The exam row's threshold mark: a row of the ventilometry rows, or -1. A mark beyond the rows
// (rows deleted after it was set) counts as unmarked.
int Limiar(const TClientDataSet &ergometrias, const char *campo, int linhas)
{
    if (!ergometrias.Active() || ergometrias.IsEmpty())
        return -1;
    const auto &f = ergometrias.FieldByName(QLatin1String(campo));
    const int r = f.IsNull() ? -1 : f.AsInteger();
    return r >= 0 && r < linhas ? r : -1;
}

double CampoFloat(const TClientDataSet &ds, const char *campo)
{
    if (!ds.Active() || ds.IsEmpty())
        return 0;
    return ds.FieldByName(QLatin1String(campo)).AsFloat();
}

// "0%" of a part of a reference; "0%" when the reference is 0.
QString Porcentagem(double valor, double referencia)
{
    return platform::text::FormatFloat(QStringLiteral("0%"), referencia == 0 ? 0 : valor / referencia * 100);
}

QString Vo2Texto(const char *formato, double valor)
{
    return platform::text::FormatFloat(QLatin1String(formato), valor) + QStringLiteral(" ml/kg.min");
}

QString MinutosSegundos(const QTime &t) { return platform::text::FormatDateTime(QStringLiteral("nn:ss"), t); }

// The display formats of some fields for one print, put back afterwards.
class FormatosTemporarios {
public:
    FormatosTemporarios(TClientDataSet &ds, std::initializer_list<std::pair<const char *, const char *>> formatos)
    {
        for (const auto &[campo, formato] : formatos)
            if (platform::db::TField *f = ds.FindField(QLatin1String(campo))) {
                guardados_.emplace_back(f, f->DisplayFormat());
                f->SetDisplayFormat(QLatin1String(formato));
            }
    }
    ~FormatosTemporarios()
    {
        for (auto &[f, formato] : guardados_)
            f->SetDisplayFormat(formato);
    }
    FormatosTemporarios(const FormatosTemporarios &) = delete;
    FormatosTemporarios &operator=(const FormatosTemporarios &) = delete;

private:
    std::vector<std::pair<platform::db::TField *, QString>> guardados_;
};

// Y scale of a trend axis over [menor, maior]: a twentieth more than the span, over three
// divisions; 1 for a flat trend (and never 0, which no axis can show).
double EscalaDaTendencia(double menor, double maior)
{
    if (maior == menor)
        return 1;
    return std::max(1.0, std::trunc((maior - menor) * 1.05 / 3));
}

} // namespace

void TpFrmCentralDeImpressao::AjustaEixo(TAxis &eixo, double valor)
{
    const double o = eixo.OriginValue();
    const int d = eixo.NumberOfDivisions();
    if (d <= 0)
        return;
    const double s = eixo.ScalePerDivision();
    if (valor > o && valor > o + d * s) {
        eixo.SetScalePerDivision((valor - o) / d);
    } else if (valor <= o) {
        const float topo = float(o + d * s);
        eixo.SetOriginValue(valor);
        eixo.SetScalePerDivision((topo - valor) / d);
    }
}

void TpFrmCentralDeImpressao::PosicionaGrafico(TnaxGraph &grafico, const TControleDeBloco &moldura,
                                               TBlocoRelatorio &bloco, int alturaDepois)
{
    TpFrmRelatorio &r = *pFrmRelatorio;
    if (r.CanvasAtual == nullptr || r.ResolucaoX <= 0 || r.ResolucaoY <= 0)
        return;
    grafico.PrinterCanvas = r.CanvasAtual;
    grafico.SetPrinterPenWidth(Configuracoes().EspessuraTracoPapel);
    const int linhaDoBloco = r.LinhaAtual + r.DeslocamentoY - bloco.height() - alturaDepois;
    const QRect q = moldura.geometry();
    const float esquerda = float(q.left() + r.DeslocamentoX) / r.ResolucaoX + 0.08f;
    const float topo = float(linhaDoBloco + q.top()) / r.ResolucaoY + 0.05f;
    const float largura = float(q.width()) / r.ResolucaoX - 0.1f;
    const float altura = float(q.height()) / r.ResolucaoY - 0.1f;
    grafico.Imprime(esquerda, topo, largura, altura, int(std::trunc(r.ResolucaoX)), int(std::trunc(r.ResolucaoY)));
}

void TpFrmCentralDeImpressao::ImprimeGraficoVentilometria(TnaxGraph *grafico, TControleDeBloco *moldura,
                                                          TBlocoRelatorio *bloco)
{
    if (grafico && moldura && bloco)
        PosicionaGrafico(*grafico, *moldura, *bloco, 0);
}

void TpFrmCentralDeImpressao::ImprimeSecaoGraficos()
{
    TpFrmRelatorio &r = *pFrmRelatorio;
    const TConfiguracoesGerais &cfg = Configuracoes();
    TpDataModuleKinvexFirebird *m = pDataModuleKinvexFirebird;
    TnaxGraph *const graficos[] = {pSLGgraphFC, pSLGgraphST, pSLGgraphPA, pSLGgraphDP};
    // 1.
    for (TnaxGraph *g : graficos)
        g->Clear();
    r.FimDePagina();
    CoresDoBloco(r.pPanelTituloGraficos);
    r.ImprimePainel(r.pPanelGraficos);
    r.ImprimePainel(r.pPanelCopyright);
    const int alturaRodape = r.pPanelCopyright->height();

    std::vector<std::int32_t> fc;
    std::vector<float> st;
    if (m != nullptr && m->pClientDataSetErgometrias.Active() && !m->pClientDataSetErgometrias.IsEmpty()) {
        fc = records::DecodificaTendenciaFC(m->pClientDataSetErgometrias.FieldByName(QStringLiteral("AmostrasFC")).AsBytes());
        st = records::DecodificaTendenciaST(m->pClientDataSetErgometrias.FieldByName(QStringLiteral("AmostrasST")).AsBytes());
    }
    // 2.
    const double f = std::trunc(double(fc.size()) / 12) + 1;
    if (f != pSLGgraphST->XAxis()->ScalePerDivision())
        for (TnaxGraph *g : graficos)
            g->XAxis()->SetScalePerDivision(f);

    struct Pressao {
        int fase;
        double x, pas, pad, dp;
    };
    std::vector<Pressao> pressoes;
    if (m != nullptr && m->pClientDataSetRegistrosPressao.Active()) {
        TClientDataSet &p = m->pClientDataSetRegistrosPressao;
        const int recNo = p.RecNo();
        for (p.First(); !p.Eof(); p.Next())
            pressoes.push_back({p.FieldByName(QStringLiteral("Fase")).AsInteger(),
                                p.FieldByName(QStringLiteral("SegundosTotal")).AsFloat() / 60,
                                p.FieldByName(QStringLiteral("Pas")).AsFloat(),
                                p.FieldByName(QStringLiteral("Pad")).AsFloat(),
                                p.FieldByName(QStringLiteral("Dp")).AsFloat()});
        if (!pressoes.empty())
            p.SetRecNo(recNo);
    }
    // 3.
    if (!pressoes.empty()) {
        double maior = 0, menor = 1000000;
        for (const Pressao &p : pressoes) {
            maior = std::max(maior, p.dp);
            menor = std::min(menor, p.dp);
        }
        pSLGgraphDP->YAxis()->SetOriginValue(menor);
        pSLGgraphDP->YAxis()->SetScalePerDivision(EscalaDaTendencia(menor, maior));
    }
    // 4.
    if (!fc.empty()) {
        double maior = 0, menor = 1000;
        for (std::int32_t v : fc) {
            maior = std::max(maior, double(v));
            menor = std::min(menor, double(v));
        }
        pSLGgraphFC->YAxis()->SetOriginValue(menor);
        pSLGgraphFC->YAxis()->SetScalePerDivision(EscalaDaTendencia(menor, maior));
    }
    // 5.
    const bool mm = cfg.UnidadeAmplitude == 1;
    TAxis &eixoST = *pSLGgraphST->YAxis();
    eixoST.SetScalePerDivision(mm ? 2.5 : 0.25);
    eixoST.SetOriginValue(mm ? -5.0 : -0.5);
    eixoST.SetNumberOfDecimals(mm ? 1 : 2);
    pSLGgraphST->SetTitle(mm ? QStringLiteral("STY (mm)") : QStringLiteral("STY (mV)"));
    pSLGgraphDP->SetTitle(QStringLiteral("DP (bpm mmHg)"));
    pSLGgraphPA->SetTitle(QStringLiteral("PAS/PAD (mmHg)"));
    pSLGgraphFC->SetTitle(QStringLiteral("FC (bpm)"));
    for (TnaxGraph *g : graficos)
        g->SetPrinterPenWidth(cfg.EspessuraTracoPapel);
    // 6.
    const auto tendencia = [](TnaxGraph &g, int cor, const auto &valores, double fator) {
        if (valores.empty())
            return;
        g.SetPenColor(cor);
        g.MoveScaledTo(0, float(valores[0] * fator));
        for (std::size_t k = 0; k < valores.size(); ++k)
            g.LineScaledTo(float((k + 1) * 0.25), float(valores[k] * fator));
    };
    tendencia(*pSLGgraphFC, cfg.TracoPapelFC, fc, 1.0);
    tendencia(*pSLGgraphST, cfg.TracoPapelST, st, mm ? 10.0 : 1.0);
    // 7. From the last measurement before exercise on.
    if (!pressoes.empty()) {
        std::size_t i = 0;
        if (pressoes.size() > 1) {
            while (i < pressoes.size() && pressoes[i].fase <= 29)
                ++i;
            i = i > 0 ? i - 1 : 0;
        }
        const Pressao *anterior = nullptr;
        for (; i < pressoes.size(); ++i) {
            const Pressao &p = pressoes[i];
            pSLGgraphPA->SetPenColor(cfg.TracoPapelPA);
            pSLGgraphPA->MoveScaledTo(float(p.x), float(p.pas));
            pSLGgraphPA->LineScaledTo(float(p.x), float(p.pad));
            const Pressao &de = anterior ? *anterior : p;
            pSLGgraphDP->SetPenColor(cfg.TracoPapelDP);
            pSLGgraphDP->MoveScaledTo(float(de.x), float(de.dp));
            pSLGgraphDP->LineScaledTo(float(p.x), float(p.dp));
            anterior = &p;
        }
    }
    // 8.
    PosicionaGrafico(*pSLGgraphFC, *r.pShapeGraficoFC, *r.pPanelGraficos, alturaRodape);
    PosicionaGrafico(*pSLGgraphST, *r.pShapeGraficoST, *r.pPanelGraficos, alturaRodape);
    PosicionaGrafico(*pSLGgraphPA, *r.pShapeGraficoPA, *r.pPanelGraficos, alturaRodape);
    PosicionaGrafico(*pSLGgraphDP, *r.pShapeGraficoDP, *r.pPanelGraficos, alturaRodape);
}

void TpFrmCentralDeImpressao::ImprimeResumoVentilometria()
{
    TpFrmRelatorio &r = *pFrmRelatorio;
    TpDataModuleKinvexFirebird *m = pDataModuleKinvexFirebird;
    if (m == nullptr)
        return;
    const TClientDataSet &erg = m->pClientDataSetErgometrias;
    const std::vector<LinhaVentilometria> linhas = LinhasVentilometria(m->pClientDataSetVentilometria);
    using platform::text::FormatFloat;
    // 1.
    const double fcMax = CampoFloat(erg, "FCMaxAval");
    const double vo2Max = CampoFloat(erg, "VO2Max");
    double veMax = 0, cargaMax = 0;
    if (!linhas.empty()) {
        std::vector<int> fases;
        for (const LinhaVentilometria &l : linhas)
            fases.push_back(l.Fase);
        const LinhaVentilometria &l = linhas[std::size_t(UltimaAntesDoFim(fases))];
        veMax = l.VE;
        cargaMax = l.Potencia;
    }
    // 2.
    const int n = int(linhas.size());
    const int marcas[2] = {Limiar(erg, "NroRegistroLA", n), Limiar(erg, "NroRegistroLAII", n)};
    for (int k = 0; k < 2; ++k) {
        if (marcas[k] < 0)
            continue;
        const LinhaVentilometria &l = linhas[std::size_t(marcas[k])];
        r.pLabelLVFC->Texto = FormatFloat(QStringLiteral("0 bpm"), l.FC);
        r.pLabelLVCarga->Texto = FormatFloat(k == 0 ? QStringLiteral("0.0 W") : QStringLiteral("##0.0 W"), l.Potencia);
        r.pLabelLVVO2->Texto = Vo2Texto(k == 0 ? "0.0" : "##0.0", l.VO2);
        r.pLabelFCMax->Texto = Porcentagem(l.FC, fcMax);
        r.pLabelVO2Max->Texto = Porcentagem(l.VO2, vo2Max);
        r.pLabelCargaMax->Texto = Porcentagem(l.Potencia, cargaMax);
        r.pLabelVELV->Texto = FormatFloat(QStringLiteral("0.0 l/min"), l.VE);
        r.pLabelEstagioLV->Texto = l.Estagio;
        r.pLabelTempoLV->Texto = MinutosSegundos(l.Tempo);
        r.pPanelTituloLimiar->Texto =
            k == 0 ? QString::fromUtf8("Limiar Ventilatório I") : QString::fromUtf8("Limiar Ventilatório II");
        CoresDoBloco(r.pPanelTituloLimiar);
        r.ImprimePainel(r.pPanelVentilometriaLimiar);
    }
    // 3. Without the maximal voluntary ventilation (it needs age and height) there is no reserve.
    const double vvm = CampoFloat(erg, "VVM");
    r.pLabelResevaVentilatoria->Texto =
        vvm > 0 ? QString::number(int(std::trunc((1 - veMax / vvm) * 100))) + QStringLiteral(" %") : QStringLiteral("-");
    r.pLabelEMCargaMax->Texto = FormatFloat(QStringLiteral("0.0 W"), cargaMax);
    r.pLabelEMFCMax->Texto = FormatFloat(QStringLiteral("0 bpm"), fcMax);
    r.pLabelEMVO2Max->Texto = Vo2Texto("0.0", vo2Max);
    r.pLabelVEMax->Texto = FormatFloat(QStringLiteral("0.0 l/min"), veMax);
    QString estagio;
    if (TClientDataSet &reg = m->pClientDataSetRegistros; reg.Active() && !reg.IsEmpty()) {
        std::vector<int> fases;
        std::vector<QString> nomes;
        const int recNo = reg.RecNo();
        for (reg.First(); !reg.Eof(); reg.Next()) {
            fases.push_back(reg.FieldByName(QStringLiteral("Fase")).AsInteger());
            nomes.push_back(reg.FieldByName(QStringLiteral("EstagioNome")).AsString());
        }
        reg.SetRecNo(recNo);
        estagio = nomes[std::size_t(UltimaAntesDoFim(fases))];
    }
    r.pLabelEstagioMax->Texto = estagio;
    QTime duracao(0, 0);
    if (erg.Active() && !erg.IsEmpty() && !erg.FieldByName(QStringLiteral("DuracaoDaProva")).IsNull())
        duracao = erg.FieldByName(QStringLiteral("DuracaoDaProva")).AsDateTime().time();
    r.pLabelTempoMax->Texto = MinutosSegundos(duracao);
    CoresDoBloco(r.pPanelTituloEsforcoMaximo);
    r.ImprimePainel(r.pPanelVentilometriaEsforcoMaximo);
    // 4.
    TClientDataSet &zonas = m->pClientDataSetZonasErgometria;
    if (zonas.Active() && !zonas.IsEmpty()) {
        FormatosTemporarios formatos(zonas, {{"InferiorFC", "0"}, {"SuperiorFC", "0"}});
        CoresDoBloco(r.pPanelTituloZonasTreinamento);
        r.ImprimeTabela(r.pPanelVentilometriaZonasTreinamento1, r.pPanelVentilometriaZonasTreinamento2,
                        r.pPanelVentilometriaZonasTreinamento3, zonas);
    }
}

void TpFrmCentralDeImpressao::ImprimeVentilometriaTabela()
{
    TpFrmRelatorio &r = *pFrmRelatorio;
    TpDataModuleKinvexFirebird *m = pDataModuleKinvexFirebird;
    if (m == nullptr || !m->pClientDataSetVentilometria.Active())
        return;
    TClientDataSet &v = m->pClientDataSetVentilometria;
    FormatosTemporarios formatos(v, {{"Tempo", "nn:ss"}, {"VE", "0.0"}, {"VC", "0.0"}});
    CoresDoBloco(r.pPanelTituloDadosTabulares);
    r.ImprimeTabela(r.pPanelVentilometriaDadosTabulares1, r.pPanelVentilometriaDadosTabulares2,
                    r.pPanelVentilometriaDadosTabulares3, v);
}

void TpFrmCentralDeImpressao::MarcaLimiar(int grafico, TClientDataSet &ventilometria, int limiar, int linha)
{
    TpFrmRelatorio &r = *pFrmRelatorio;
    TnaxGraph *const graficos[] = {r.pGraficoVExTEMPO, r.pGraficoVCFRxTEMPO, r.pGraficoVExCARGA, r.pGraficoVExFC};
    if (grafico < 0 || grafico > 3 || linha < 0 || linha >= ventilometria.RecordCount())
        return;
    TnaxGraph &g = *graficos[grafico];
    const int recNo = ventilometria.RecNo();
    ventilometria.SetRecNo(linha + 1);
    double x = 0;
    if (grafico <= 1)
        x = ventilometria.FieldByName(QStringLiteral("SegundosTotal")).AsFloat() / 60;
    else if (grafico == 2)
        x = ventilometria.FieldByName(QStringLiteral("Potencia")).AsFloat();
    else
        x = ventilometria.FieldByName(QStringLiteral("FC")).AsFloat();
    ventilometria.SetRecNo(recNo);
    g.SetUseSecondYAxis(false);
    g.SetPenColor(limiar == 0 ? platform::canvas::clRed : platform::canvas::clBlue);
    g.SetPenStyle(limiar == 0 ? platform::canvas::psDash : platform::canvas::psDashDotDot);
    const TAxis &y = *g.YAxis();
    g.MoveScaledTo(float(x), float(y.OriginValue()));
    g.LineScaledTo(float(x), float(y.OriginValue() + y.NumberOfDivisions() * y.ScalePerDivision()));
}

void TpFrmCentralDeImpressao::ImprimeGraficosVentilometria()
{
    TpFrmRelatorio &r = *pFrmRelatorio;
    TpDataModuleKinvexFirebird *m = pDataModuleKinvexFirebird;
    if (m == nullptr)
        return;
    TClientDataSet &vent = m->pClientDataSetVentilometria;
    const std::vector<LinhaVentilometria> linhas = LinhasVentilometria(vent);
    TnaxGraph &veTempo = *r.pGraficoVExTEMPO, &vcFr = *r.pGraficoVCFRxTEMPO, &veCarga = *r.pGraficoVExCARGA,
              &veFc = *r.pGraficoVExFC;
    TnaxGraph *const graficos[] = {&veTempo, &vcFr, &veCarga, &veFc};
    // 1.
    for (TnaxGraph *g : graficos) {
        g->SetMinorXGridDivisions(4);
        for (TAxis *a : {g->XAxis(), g->YAxis()})
            a->SetOriginValue(0);
        g->XAxis()->SetScalePerDivision(1.0);
        g->YAxis()->SetScalePerDivision(0.1);
    }
    vcFr.YAxis2()->SetOriginValue(0);
    vcFr.YAxis2()->SetScalePerDivision(0.1);
    // 2.
    const auto razao = [](const LinhaVentilometria &l) {
        return l.VE * 60 / (l.SegundosTotal == 0 ? 1 : l.SegundosTotal);
    };
    if (!linhas.empty()) {
        const LinhaVentilometria &p = linhas.front();
        veTempo.YAxis()->SetOriginValue(p.VE);
        veCarga.YAxis()->SetOriginValue(p.VE);
        veFc.YAxis()->SetOriginValue(p.VE);
        veCarga.XAxis()->SetOriginValue(p.Potencia);
        vcFr.YAxis()->SetOriginValue(p.VC);
        vcFr.YAxis2()->SetOriginValue(p.FreqResp);
        veTempo.XAxis()->SetOriginValue(0);
        vcFr.XAxis()->SetOriginValue(0);
        veFc.XAxis()->SetOriginValue(p.FC);
        // 3.
        double minimo = 2000;
        for (const LinhaVentilometria &l : linhas) {
            AjustaEixo(*veTempo.YAxis(), l.VE);
            AjustaEixo(*veCarga.XAxis(), l.Potencia);
            AjustaEixo(*veCarga.YAxis(), l.VE);
            AjustaEixo(*vcFr.YAxis2(), l.FreqResp);
            AjustaEixo(*vcFr.YAxis(), l.VC);
            AjustaEixo(*veFc.XAxis(), l.FC);
            AjustaEixo(*veFc.YAxis(), l.VE);
            minimo = std::min(minimo, razao(l));
        }
        AjustaEixo(*veTempo.YAxis2(), 2 * minimo);
        veTempo.YAxis2()->SetOriginValue(minimo);
        // 4.
        const int divisoes = std::max(1, veTempo.XAxis()->NumberOfDivisions());
        const double escala = std::max(
            1.0, std::ceil((linhas.back().SegundosTotal / 60.0 + veTempo.XAxis()->OriginValue()) / divisoes));
        veTempo.XAxis()->SetScalePerDivision(escala);
        vcFr.XAxis()->SetScalePerDivision(escala);
    }
    // 5.
    const TConfiguracoesGerais &cfg = Configuracoes();
    for (TnaxGraph *g : graficos) {
        g->Clear();
        g->SetPenStyle(platform::canvas::psSolid);
        g->SetPenColor(platform::canvas::clBlack);
        g->SetPrinterPenWidth(cfg.EspessuraTracoPapel);
    }
    // 6.
    const auto serie = [&](TnaxGraph &g, platform::canvas::TColor cor, bool segundoEixo, auto x, auto y) {
        if (linhas.size() < 2)
            return;
        g.SetUseSecondYAxis(segundoEixo);
        g.SetPenColor(cor);
        g.MoveScaledTo(float(x(linhas[0])), float(y(linhas[0])));
        for (std::size_t i = 1; i < linhas.size(); ++i)
            g.LineScaledTo(float(x(linhas[i])), float(y(linhas[i])));
    };
    const auto tempo = [](const LinhaVentilometria &l) { return l.SegundosTotal / 60.0; };
    serie(veTempo, platform::canvas::clRed, false, tempo, [](const LinhaVentilometria &l) { return l.VE; });
    serie(veTempo, platform::canvas::clBlue, true, tempo, razao);
    serie(veCarga, platform::canvas::clBlack, false, [](const LinhaVentilometria &l) { return l.Potencia; },
          [](const LinhaVentilometria &l) { return l.VE; });
    serie(vcFr, platform::canvas::clBlue, true, tempo, [](const LinhaVentilometria &l) { return l.FreqResp; });
    serie(vcFr, platform::canvas::clRed, false, tempo, [](const LinhaVentilometria &l) { return l.VC; });
    serie(veFc, platform::canvas::clBlack, false, [](const LinhaVentilometria &l) { return l.FC; },
          [](const LinhaVentilometria &l) { return l.VE; });
    // 7.
    const TClientDataSet &erg = m->pClientDataSetErgometrias;
    const int n = int(linhas.size());
    r.RegistroLimiar[0] = Limiar(erg, "NroRegistroLA", n);
    r.RegistroLimiar[1] = Limiar(erg, "NroRegistroLAII", n);
    for (int k = 0; k < 2; ++k) {
        const bool marcado = r.RegistroLimiar[k] != -1;
        (k == 0 ? r.pLegendaLVI : r.pLegendaLVII)->setVisible(marcado);
        (k == 0 ? r.pLabelLegendaLVI : r.pLabelLegendaLVII)->setVisible(marcado);
        if (marcado)
            for (int i = 0; i < 4; ++i)
                MarcaLimiar(i, vent, k, r.RegistroLimiar[k]);
    }
    // 8.
    const bool legenda = !r.pLegendaLVI->isHidden() || !r.pLegendaLVII->isHidden();
    TBlocoRelatorio *fecho = legenda ? r.pPanelLegendaVentilometria : r.pPanelVentilometriaDadosTabulares3;
    if (r.EspacoRestante() < r.AlturaPainel(r.pPanelVentilometriaGraficos) + r.AlturaPainel(fecho))
        r.FimDePagina();
    CoresDoBloco(r.pPanelTituloGraficosVentilometria);
    r.ImprimePainel(r.pPanelVentilometriaGraficos);
    ImprimeGraficoVentilometria(&veTempo, r.pShapeVExTEMPO, r.pPanelVentilometriaGraficos);
    ImprimeGraficoVentilometria(&vcFr, r.pShapeVCFRxTEMPO, r.pPanelVentilometriaGraficos);
    ImprimeGraficoVentilometria(&veCarga, r.pShapeVExCARGA, r.pPanelVentilometriaGraficos);
    ImprimeGraficoVentilometria(&veFc, r.pShapeVExFC, r.pPanelVentilometriaGraficos);
    r.ImprimePainel(fecho);
}

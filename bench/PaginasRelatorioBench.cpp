// Report pages through page images: 50 pages at 300 dpi with the header block, a grid and text,
// composed as page records and swapped out to their TIFF files (BM_PaginasPorImagens), against
// the same drawing with plain QPainter on one reused image and one libtiff write per page.
// Reported: "ratio", the median over the iterations of composer / baseline (target: within 1.5).
//
// BM_DesenhaTracado: 13 traces of 4,400 samples of the synthetic ECG at 600 dpi (25 mm/s, 10
// mm/mV) drawn by the composer on a page image and rasterised band by band, against
// QPainter::drawPolyline of the same points (precomputed) on one image of the same rows.
// Reported: "ratio", the median of composer / baseline.
//
// BM_PicoDeMemoria: the peak resident memory of composing and swapping out pages, each case in a
// process of its own (this program started again with --pico): 1, 10 and 50 pages at 300 dpi
// (flat in the page count), and one page at 300, 600, 1,200 and 2,400 dpi (target: under 128 MB
// at 2,400).
#include "components/TGrade.h"
#include "platform/canvas/TCanvas.h"
#include "platform/image/ArquivosDeImagem.h"
#include "platform/print/Impressoras.h"
#include "reports/TPaginaBitmap.h"
#include "reports/TpFrmRelatorio.h"
#include "settings/TConfiguracoesGerais.h"
#include "tools/ecg/EcgSintetico.h"

#include "bench/MedidasBench.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// The page's content below the header: a 2 cm grid over 10 x 6 cm and 30 lines of text.
void DesenhaConteudo(platform::canvas::TCanvas &c, TGrade &grade, int topo, float pixelsPorCm)
{
    const int esquerda = static_cast<int>(pixelsPorCm);
    grade.Desenha(esquerda, topo, esquerda + static_cast<int>(10 * pixelsPorCm), topo + static_cast<int>(6 * pixelsPorCm), c);
    c.Font.Name = QStringLiteral("Arial");
    c.Font.Size = 10;
    c.Brush.Style = platform::canvas::bsClear;
    const int linha = static_cast<int>(0.6 * pixelsPorCm);
    for (int i = 0; i < 30; ++i)
        c.TextOut(esquerda, topo + static_cast<int>(7 * pixelsPorCm) + i * linha,
                  QStringLiteral("Linha %1 do laudo: frequência cardíaca máxima atingida 182 bpm, 97% da prevista.").arg(i + 1));
}

using medidasbench::Mediana;

// Composes `paginas` pages at `dpi` and swaps every one out, as a job through page images.
void ComponhaPaginas(TpFrmRelatorio &r, int paginas, int dpi)
{
    r.NovaPaginaBitmap(dpi);
    r.IniciaRelatorio(QStringLiteral("Bench"));
    TGrade &grade = *r.PegaGrade();
    for (int i = 0; i < paginas; ++i) {
        r.NovaPagina();
        DesenhaConteudo(*r.CanvasAtual, grade, r.LinhaAtual, r.PixelsPorCmY);
    }
    r.PaginaCorrente->Descarrega(true);
    r.LiberaPaginas();
}

struct Ambiente {
    QTemporaryDir tmp;
    TConfiguracoesGerais config;
    std::unique_ptr<TpFrmRelatorio> relatorio;
    Ambiente()
    {
        qputenv("TMPDIR", tmp.path().toLocal8Bit());
        platform::print::SimulaSemImpressora(true);
        relatorio = std::make_unique<TpFrmRelatorio>(nullptr, &config);
        relatorio->FonteDeDados = {};
    }
};

void BM_PaginasPorImagens(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const int paginas = static_cast<int>(state.range(0));
    Ambiente a;
    TpFrmRelatorio &r = *a.relatorio;
    r.NovaPaginaBitmap(300);
    QImage base(r.LarguraPagina, r.AlturaPagina, QImage::Format_RGB32);
    base.setDotsPerMeterX(qRound(300 / 0.0254));
    base.setDotsPerMeterY(qRound(300 / 0.0254));
    TGrade grade(TGrade::PadraoPapel());
    grade.Redimensiona(236, 236);
    grade.AlteraEspessura(2);
    const QString arquivoBase = a.tmp.filePath(QStringLiteral("base.tif"));
    std::vector<double> razoes;
    for (auto _ : state) {
        auto inicio = Clock::now();
        ComponhaPaginas(r, paginas, 300);
        const double compositor = std::chrono::duration<double>(Clock::now() - inicio).count();
        inicio = Clock::now();
        for (int i = 0; i < paginas; ++i) {
            base.fill(Qt::white);
            {
                QPainter p(&base);
                platform::canvas::TCanvas c(&p);
                PintaBloco(*r.pPanelCabecalho, p, 0, 59, {});
                DesenhaConteudo(c, grade, 59 + r.pPanelCabecalho->height(), r.PixelsPorCmY);
            }
            platform::image::TEscritorTiff tiff(arquivoBase, base.width(), base.height(), 300, 300);
            tiff.EscreveFaixa(base);
            tiff.Conclui();
        }
        const double direto = std::chrono::duration<double>(Clock::now() - inicio).count();
        razoes.push_back(compositor / direto);
        state.SetIterationTime(compositor);
    }
    state.counters["ratio"] = Mediana(razoes);
}
BENCHMARK(BM_PaginasPorImagens)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_DesenhaTracado(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    Ambiente a;
    TpFrmRelatorio &r = *a.relatorio;
    const std::vector<std::int16_t> amostras = ecg::EcgSintetico(ecg::ParametrosEcg{}, 4400);
    r.NovaPaginaBitmap(600);
    const int cm = static_cast<int>(r.PixelsPorCmY);
    const int altura = 13 * cm;
    // The baseline's points: the composer's own rule, computed once.
    std::vector<QPolygon> pontos(13);
    const float s = 600.0f / (600 * 0.04f * 25) * 1.016f, g = (r.PixelsPorCmY / 200) * 10 * 0.1f;
    for (int canal = 0; canal < 13; ++canal) {
        const int esquerda = 100 + 2, n = r.LarguraPagina - 200 - 3;
        const int inicio = 4400 - static_cast<int>(n * s) - 1;
        float indice = 0;
        for (int i = 0; i < n; ++i, indice += s)
            pontos[canal] << QPoint(esquerda + i, static_cast<int>(canal * cm + cm / 2 + 1 - amostras[inicio + static_cast<int>(indice)] * g));
    }
    QImage base(r.LarguraPagina, altura, QImage::Format_RGB32);
    std::vector<double> razoes;
    for (auto _ : state) {
        auto inicio = Clock::now();
        r.NovaPaginaBitmap(600);
        r.UltimoPainel = nullptr;
        for (int canal = 0; canal < 13; ++canal)
            r.DesenhaTracado(100, canal * cm, r.LarguraPagina - 100, (canal + 1) * cm, cm / 2, amostras.data(), 4400, 600,
                             platform::canvas::clBlack, 25, 10);
        const int passo = platform::image::LinhasPorFaixa(r.LarguraPagina);
        for (int y = 0; y < altura; y += passo)
            benchmark::DoNotOptimize(r.PaginaCorrente->LeFaixa(y, std::min(passo, altura - y)));
        const double compositor = std::chrono::duration<double>(Clock::now() - inicio).count();
        inicio = Clock::now();
        base.fill(Qt::white);
        {
            QPainter p(&base);
            p.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
            for (const QPolygon &poligono : pontos)
                p.drawPolyline(poligono);
        }
        benchmark::DoNotOptimize(base.constBits());
        const double direto = std::chrono::duration<double>(Clock::now() - inicio).count();
        razoes.push_back(compositor / direto);
        state.SetIterationTime(compositor);
    }
    state.counters["ratio"] = Mediana(razoes);
}
BENCHMARK(BM_DesenhaTracado)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_PicoDeMemoria(benchmark::State &state)
{
    const struct {
        const char *nome;
        int paginas, dpi;
    } casos[] = {{"pages_1", 1, 300},  {"pages_10", 10, 300},   {"pages_50", 50, 300},    {"dpi_300", 1, 300},
                 {"dpi_600", 1, 600}, {"dpi_1200", 1, 1200}, {"dpi_2400", 1, 2400}};
    for (auto _ : state) {
        for (const auto &c : casos) {
            const double mb = medidasbench::PicoDoFilhoMb({QString::number(c.paginas), QString::number(c.dpi)});
            state.counters[std::string(c.nome) + "_MB"] = mb;
            std::printf("peak resident memory, %d page(s) at %d dpi: %.1f MB\n", c.paginas, c.dpi, mb);
        }
    }
}
BENCHMARK(BM_PicoDeMemoria)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return medidasbench::MainComPico(argc, argv, 2, [](char **valores) {
        Ambiente a;
        ComponhaPaginas(*a.relatorio, std::atoi(valores[0]), std::atoi(valores[1]));
        return true;
    });
}

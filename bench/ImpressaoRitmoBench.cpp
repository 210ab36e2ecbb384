// Printing the whole rhythm of a 30-minute exam (245 blocks of 13 channels, 123 strips on 11
// pages) from the running exam's rhythm file into page images at 300 dpi through the printing
// centre, against reading the same blocks with plain positioned reads and drawing the same
// strips as plain QPainter polylines on one reused page image.
// Reported: ms per print and "ratio", the median over the iterations of print / baseline.
#include "bench/ExameTrintaMinutosBench.h"
#include "records/TBlocoRitmo.h"
#include "reports/TpFrmCentralDeImpressao.h"
#include "reports/TpFrmRelatorio.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "settings/TConfiguracoesGerais.h"

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <chrono>
#include <unistd.h>

using namespace bench_exame;
using Clock = std::chrono::steady_clock;

namespace {

double Segundos(Clock::time_point inicio) { return std::chrono::duration<double>(Clock::now() - inicio).count(); }

// The baseline: every block read once, its rhythm channel's samples cut into strips of 2N and
// drawn as polylines at 12.5 mm/s and 5 mm/mV, twelve strips to an A4 page image at 300 dpi.
int Baseline(int fd, int blocos)
{
    const auto v = TValoresProporcionaisAAmostragem::Instancia();
    const int n = v.GetAmostrasPorBloco(), m = v.GetAmostrasPorMedia();
    const qsizetype tamanho = TBlocoRitmo::TamanhoBloco(n, m);
    std::vector<char> bytes(std::size_t(tamanho), 0);
    std::vector<std::int16_t> faixa;
    QImage pagina(2480, 3508, QImage::Format_Grayscale8);
    const double dx = 300.0 / 25.4 * 12.5 / v.GetAmostragem(), dy = 300.0 / 25.4 * 5.0 / 200.0;
    int faixas = 0;
    QPainter pintor;
    const auto desenha = [&] {
        if (faixas % 12 == 0) {
            if (pintor.isActive())
                pintor.end();
            pagina.fill(Qt::white);
            pintor.begin(&pagina);
        }
        QPolygonF linha;
        linha.reserve(qsizetype(faixa.size()));
        const double base = 300 + (faixas % 12) * 250;
        for (std::size_t i = 0; i < faixa.size(); ++i)
            linha << QPointF(200 + double(i) * dx, base - faixa[i] * dy);
        pintor.drawPolyline(linha);
        faixa.clear();
        ++faixas;
    };
    for (int b = 0; b < blocos; ++b) {
        if (::pread(fd, bytes.data(), bytes.size(), PosicaoBloco(b, n, m)) != tamanho)
            return -1;
        const int canal = qFromLittleEndian<std::int32_t>(bytes.data() + tamanho - 4);
        const char *c = bytes.data() + 2 * qsizetype(canal) * n;
        for (int i = 0; i < n; ++i)
            faixa.push_back(qFromLittleEndian<std::int16_t>(c + 2 * i));
        if (int(faixa.size()) >= 2 * n)
            desenha();
    }
    if (!faixa.empty())
        desenha();
    if (pintor.isActive())
        pintor.end();
    return faixas;
}

void BM_ImprimeTodoRitmo(benchmark::State &state)
{
    ExameNaBase exame;
    pDataModuleKinvexFirebird = &exame.modulo;
    exame.ergometria->Novo();
    Grava(exame.ritmo);
    pRitmoOnLine = &exame.ritmo;
    TConfiguracoesGerais configuracoes;
    TpFrmRelatorio relatorio(nullptr, &configuracoes);
    pFrmRelatorio = &relatorio;
    TpFrmCentralDeImpressao central(nullptr);
    central.DefineConfiguracoes(&configuracoes);
    std::vector<double> razoes;
    for (auto _ : state) {
        state.PauseTiming();
        central.IniciaSaidaBitmap(300);
        central.LimpaSelecao();
        central.ImprimeTodoRitmo = true;
        state.ResumeTiming();
        const auto inicio = Clock::now();
        central.Imprime(QStringLiteral("Ritmo"), false, true, false);
        const double impressao = Segundos(inicio);
        state.PauseTiming();
        const int paginas = relatorio.NumeroPaginas;
        relatorio.LiberaPaginas();
        central.RestauraSaidaImpressora();
        state.ResumeTiming();
        if (paginas != 11) {
            state.SkipWithError("the rhythm did not print on 11 pages");
            break;
        }
        const auto base = Clock::now();
        if (Baseline(exame.ritmo.GetHandle(), exame.ritmo.NumeroBlocos()) != 123) {
            state.SkipWithError("the baseline did not draw 123 strips");
            break;
        }
        razoes.push_back(impressao / Segundos(base));
        state.SetIterationTime(impressao);
    }
    pFrmRelatorio = nullptr;
    pRitmoOnLine = nullptr;
    pDataModuleKinvexFirebird = nullptr;
    state.counters["ratio"] = Mediana(razoes);
}
BENCHMARK(BM_ImprimeTodoRitmo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

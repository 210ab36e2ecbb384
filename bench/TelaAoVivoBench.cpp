// The live screen's trace feed on the window thread: 13 traces fed 60 s of synthetic ECG at
// 50 mm/s (the display scale of bench_tracados: 40 px/cm, 600 Hz) through the unit's display
// queue, the 16 ms drain and AtualizaTracados, in the shown main window (1280 x 1024 asked; the
// window keeps its minimum width) whose panels the event loop paints as on screen. The baseline
// draws the same display points as plain QPainter polylines on images of the trace panels' sizes.
//
// The unit's own work (filters, beat detection) runs on the bench thread between the ticks, as
// its thread would, and is not counted. Counters (per second of ECG):
//  - janela_ms: window-thread time (drain, traces, paint);
//  - base_ms: the plain polylines;
//  - razao: janela_ms / base_ms;
//  - nucleo_pct: the window thread's share of one core (goal: under 5 %).

#include "bench/TelaFixa.h"
#include "components/TCanalECG.h"
#include "components/TKinvex.h"
#include "devices/TEletro.h"
#include "monitor/TpJanelaMonitorECG.h"
#include "platform/canvas/TCanvasPanel.h"
#include "platform/timer/VirtualClock.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalResult.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "tools/ecg/EcgSintetico.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kAmostragem = 600;
constexpr int kSegundos = 60;
constexpr int kConjuntosPorTick = 10; // 16.7 ms of ECG per drain
constexpr int kEnviados[9] = {0, 1, 6, 7, 8, 9, 10, 11, 12};

// A unit fed on the calling thread: each sample set goes through the unit's processing and its
// display points into the queue the window drains. No thread, no messages.
class EletroAlimentado : public TEletro {
public:
    EletroAlimentado() : TEletro(60) { ContagensPorMV = 384; }
    void Calibra() override {}
    void Identifica() override {}
    void VerificaEco() override {}
    void Alimenta(const std::array<std::int16_t, 9> &conjunto)
    {
        for (int k = 0; k < 9; ++k)
            GravaCanal(kEnviados[k], conjunto[std::size_t(k)]);
        ProcessaAmostra();
    }
    void Entrega() { EntregaAmostrasTela(); }

protected:
    void ProcessaDados() override {}
    void ComandoDaUnidade(int) override {}
    void PostaEvento(int, qintptr) override {}
};

// The start-up of the first activation is not what is measured: it stops at once.
class SemCaixas : public platform::ui::MessageBoxService {
public:
    int Show(const platform::ui::MessageBoxRequest &) override { return platform::ui::mrOk; }
};

// The nine sent leads, each with its own R amplitude.
std::vector<std::array<std::int16_t, 9>> Sinal(int n)
{
    std::vector<std::vector<std::int16_t>> leads;
    for (int k = 0; k < 9; ++k) {
        ecg::ParametrosEcg p;
        p.contagensPorMv = 384;
        p.amplitudeR = 0.6 + 0.1 * k;
        leads.push_back(ecg::EcgSintetico(p, n));
    }
    std::vector<std::array<std::int16_t, 9>> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 9; ++k)
            s[std::size_t(i)][std::size_t(k)] = leads[std::size_t(k)][std::size_t(i)];
    return s;
}

using Relogio = std::chrono::steady_clock;

void BM_TelaAoVivo13(benchmark::State &state)
{
    TValoresProporcionaisAAmostragem::CriaInstancia(kAmostragem);
    TKinvex kinvex(std::make_shared<bench::TelaFixa>(1600, 1200, 400, 300)); // 40 px/cm
    pKinvex = &kinvex;
    SemCaixas caixas;
    auto *anterior = platform::ui::SetMessageBoxService(&caixas);
    TpJanelaMonitorECG::GatilhoDeTeste() = [] { throw std::runtime_error("bench"); };
    TpFrmDialogoConfigGerais config;
    pFrmDialogoConfigGerais = &config;
    platform::timer::VirtualClock relogio;
    auto janela = std::make_unique<TpJanelaMonitorECG>(relogio);
    auto *eletro = new EletroAlimentado;
    pEletro = eletro;
    janela->SemEletro = 0;
    janela->CriaTracados();
    janela->CriaMedias();
    janela->pPanelBorda->show();
    janela->resize(1280, 1024);
    janela->show();
    QCoreApplication::processEvents(); // the first activation, stopped by the hook
    janela->ConfiguraCanais(13);
    janela->pMenuItemVelocidadeClick(); // 50 mm/s
    const std::vector<std::array<std::int16_t, 9>> sinal = Sinal(kSegundos * kAmostragem);
    // The unit's blank first second.
    for (int n = 0; n < kAmostragem; ++n)
        eletro->Alimenta({});
    eletro->Entrega();
    janela->DrenaAmostrasTela();
    QCoreApplication::processEvents();

    // The display points of the run, for the baseline: the unit's own output, as the traces
    // receive it.
    std::vector<std::array<std::int32_t, 13>> pontos;
    const QSize esquerdo = janela->pPanelTracadoEsquerdo->size(), direito = janela->pPanelTracadoDireito->size(),
                ritmo = janela->pPanelInferiorRitmo->size();
    std::array<int, 13> linhas{};
    for (int t = 0; t < 13; ++t)
        linhas[std::size_t(t)] = janela->CanaisECG[std::size_t(t)]->LinhaDeBase;

    double janelaS = 0;
    long long desenhados = 0;
    for (auto _ : state) {
        janelaS = 0;
        desenhados = 0;
        for (std::size_t i = 0; i < sinal.size(); i += kConjuntosPorTick) {
            for (std::size_t k = i; k < i + kConjuntosPorTick && k < sinal.size(); ++k)
                eletro->Alimenta(sinal[k]);
            eletro->Entrega();
            const auto inicio = Relogio::now();
            desenhados += janela->DrenaAmostrasTela();
            QCoreApplication::processEvents();
            janelaS += std::chrono::duration<double>(Relogio::now() - inicio).count();
        }
        state.SetIterationTime(janelaS);
    }
    // The same run's points once more, kept for the baseline.
    const QSize tamanho = janela->size();
    pEletro = nullptr;
    delete eletro;
    eletro = new EletroAlimentado;
    eletro->SetVelocidade50();
    for (int n = 0; n < kAmostragem; ++n)
        eletro->Alimenta({});
    eletro->Entrega();
    std::array<std::int32_t, 13> p{};
    while (eletro->LeAmostraTela(reinterpret_cast<int *>(p.data()))) {
    }
    for (const auto &conjunto : sinal) {
        eletro->Alimenta(conjunto);
        eletro->Entrega();
        while (eletro->LeAmostraTela(reinterpret_cast<int *>(p.data())))
            pontos.push_back(p);
    }
    delete eletro;

    // Baseline: each trace a polyline on an image of its panel's size, wrapping at the right
    // edge where a bar is erased, drawn tick by tick as the window draws.
    QImage imagens[3] = {QImage(esquerdo, QImage::Format_RGB32), QImage(direito, QImage::Format_RGB32),
                         QImage(ritmo, QImage::Format_RGB32)};
    for (QImage &img : imagens)
        img.fill(Qt::black);
    const float escala = kinvex.PegaTaxaAmplitudeVideo_Amostra();
    const std::size_t porTick = std::max<std::size_t>(1, pontos.size() / (sinal.size() / kConjuntosPorTick));
    std::array<int, 13> coluna{};
    std::array<QPoint, 13> anteriorPonto{};
    QPolygon polilinha;
    const auto inicioBase = Relogio::now();
    for (std::size_t i = 0; i < pontos.size(); i += porTick) {
        const std::size_t fim = std::min(pontos.size(), i + porTick);
        for (int t = 0; t < 13; ++t) {
            QImage &img = imagens[t < 6 ? 0 : t < 12 ? 1 : 2];
            QPainter pintor(&img);
            pintor.setPen(Qt::green);
            polilinha.clear();
            polilinha << anteriorPonto[std::size_t(t)];
            for (std::size_t k = i; k < fim; ++k) {
                if (t == 12 && k % 2 != 0)
                    continue; // the rhythm strip keeps 25 mm/s
                int &x = coluna[std::size_t(t)];
                if (++x >= img.width()) {
                    x = 0;
                    polilinha.clear();
                }
                const int y = linhas[std::size_t(t)] - int(float(pontos[k][std::size_t(t)]) * escala);
                pintor.fillRect(x + 1, 0, 10, img.height(), Qt::black);
                polilinha << QPoint(x, y);
            }
            pintor.drawPolyline(polilinha);
            anteriorPonto[std::size_t(t)] = polilinha.isEmpty() ? QPoint() : polilinha.back();
        }
    }
    const double baseS = std::chrono::duration<double>(Relogio::now() - inicioBase).count();

    state.counters["pontos"] = double(desenhados);
    state.counters["largura"] = tamanho.width();
    state.counters["altura"] = tamanho.height();
    state.counters["janela_ms"] = 1000.0 * janelaS / kSegundos;
    state.counters["base_ms"] = 1000.0 * baseS / kSegundos;
    state.counters["razao"] = janelaS / baseS;
    state.counters["nucleo_pct"] = 100.0 * janelaS / kSegundos;

    janela->hide();
    janela.reset();
    pFrmDialogoConfigGerais = nullptr;
    TpJanelaMonitorECG::GatilhoDeTeste() = nullptr;
    platform::ui::SetMessageBoxService(anterior);
    pKinvex = nullptr;
}
BENCHMARK(BM_TelaAoVivo13)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

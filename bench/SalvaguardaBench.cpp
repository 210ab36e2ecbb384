// The window thread's share of the unsaved exam's safeguard: building the file's content from a
// live exam of 20 strip records (each with its samples, averages and measures, as a 10-s record
// of 13 channels holds them) and 20 pressure records, before the writer's thread takes it. The
// baseline copies as many bytes once. Reported: the time of each build ("build_ms", the figure
// the window thread spends per record, phase or stage), "ratio" (median of build / copy) and the
// content's size ("content_MB"). Goal: build_ms within 20 ms.
#include "bench/ExameTrintaMinutosBench.h"
#include "platform/ui/ExceptionBoundary.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TErgometria.h"
#include "records/TRitmoOnLine.h"
#include "records/TSalvaguardaDoExame.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"

#include <QDateTime>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace bench_exame;

void BM_MontaSalvaguarda(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    static Base base;
    platform::ui::SetProcessTerminator([](int codigo) {
        std::fprintf(stderr, "the data module ended the program (code %d)\n", codigo);
        std::exit(1);
    });
    SempreSim sim;
    auto *anterior = platform::ui::SetMessageBoxService(&sim);
    TValoresProporcionaisAAmostragem::CriaInstancia(600);
    TpDataModuleKinvexFirebird modulo;
    modulo.ConectaBaseDeDados();
    modulo.pClientDataSetPacientes.Open();
    modulo.pClientDataSetExames.Open();
    modulo.AbreTabelasDoExame();
    TRitmoOnLine ritmo;
    TErgometria ergometria(modulo, nullptr, &ritmo);
    ergometria.Novo();

    constexpr int Canais = 13, Amostragem = 600, Segundos = 10;
    auto &r = modulo.pClientDataSetRegistros;
    auto &p = modulo.pClientDataSetRegistrosPressao;
    for (int i = 1; i <= 20; ++i) {
        r.Append();
        r.FieldByName(QStringLiteral("NumeroRegistro")).SetAsInteger(i);
        r.FieldByName(QStringLiteral("TipoRegistro")).SetAsInteger(0);
        r.FieldByName(QStringLiteral("Fc")).SetAsInteger(120 + i);
        r.FieldByName(QStringLiteral("VelocidadeErgometro")).SetAsFloat(2.7358848 + i / 3.0);
        r.FieldByName(QStringLiteral("Amostras")).SetAsBytes(QByteArray(Canais * Amostragem * Segundos * 2, char(i)));
        r.FieldByName(QStringLiteral("Medias")).SetAsBytes(QByteArray(Canais * Amostragem * 2, char(i + 1)));
        for (const char *medida : {"NivelPTJ", "InclST", "NivelST", "AmplR"})
            r.FieldByName(QLatin1String(medida)).SetAsBytes(QByteArray(Canais * 4, char(i + 2)));
        r.FieldByName(QStringLiteral("Sensibilidade")).SetAsBytes(QByteArray(Canais * 4, '\x0a'));
        r.FieldByName(QStringLiteral("DATAHORA")).SetAsDateTime(QDateTime::currentDateTimeUtc());
        r.Post();
        p.Append();
        p.FieldByName(QStringLiteral("NumeroRegistro")).SetAsInteger(i);
        p.FieldByName(QStringLiteral("Pas")).SetAsInteger(120 + i);
        p.FieldByName(QStringLiteral("Pad")).SetAsInteger(80);
        p.Post();
    }

    std::vector<double> razoes, montagens;
    qsizetype tamanho = 0;
    for (auto _ : state) {
        auto inicio = Clock::now();
        QByteArray conteudo = salvaguarda::Monta(modulo);
        const double monta = std::chrono::duration<double>(Clock::now() - inicio).count();
        tamanho = conteudo.size();
        benchmark::DoNotOptimize(conteudo.data());

        inicio = Clock::now();
        QByteArray copia(tamanho, Qt::Uninitialized);
        std::memcpy(copia.data(), conteudo.constData(), std::size_t(tamanho));
        benchmark::DoNotOptimize(copia.data());
        const double copiaS = std::chrono::duration<double>(Clock::now() - inicio).count();
        razoes.push_back(monta / std::max(copiaS, 1e-9));
        montagens.push_back(monta);
        state.SetIterationTime(monta);
    }
    ergometria.CancelaAlteracoes();
    platform::ui::SetMessageBoxService(anterior);
    std::sort(razoes.begin(), razoes.end());
    std::sort(montagens.begin(), montagens.end());
    state.counters["ratio"] = razoes.empty() ? 0 : razoes[razoes.size() / 2];
    state.counters["build_ms"] = montagens.empty() ? 0 : 1000 * montagens[montagens.size() / 2];
    state.counters["content_MB"] = double(tamanho) / 1e6;
}

} // namespace

BENCHMARK(BM_MontaSalvaguarda)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

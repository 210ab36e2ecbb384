// Saving a 30-minute exam's rhythm on the embedded engine: 245 blocks of the rhythm temporary
// file (about 31 MB of blobs) become RITMO rows through the rhythm reader (SalvaRitmo) and are
// applied with the exam's datasets (AplicaAlteracoes). The baseline reads the same blocks from
// the same file and writes them with one plain prepared INSERT per block in one transaction.
// Reported: the time of each, and "ratio", the median over the iterations of save / baseline
// measured in the same iteration (target: within 1.5).
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/ui/ExceptionBoundary.h"
#include "records/DataModuleKinvexFirebird.h"
#include "bench/ExameTrintaMinutosBench.h"
#include "records/TErgometria.h"
#include "records/TRitmoOffLine.h"
#include "records/TRitmoOnLine.h"
#include "records/TValoresProporcionaisAAmostragem.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace platform::db;

namespace {

using bench_exame::Base;
using bench_exame::Grava;
using bench_exame::kBlocos;
constexpr int C = 13;

// The baseline: every block read from the file and written with one prepared INSERT.
void InsereDireto(TpDataModuleKinvexFirebird &modulo, TRitmoOnLine &ritmo, int exame)
{
    TClientDataSet &d = modulo.pClientDataSetRitmo;
    QStringList colunas, parametros;
    for (int i = 0; i < d.FieldCount(); ++i) {
        colunas << d.Fields(i).FieldName().toUpper();
        parametros << u':' + d.Fields(i).FieldName().toUpper();
    }
    TRitmoOffLine leitor(modulo, ritmo.GetHandle(), ritmo.NumeroBlocos());
    inTransaction(modulo.pDatabaseKinvex, [&](Transaction &t) {
        Statement insert(t, QStringLiteral("INSERT INTO RITMO (%1) VALUES (%2)")
                                .arg(colunas.join(QStringLiteral(", ")), parametros.join(QStringLiteral(", "))));
        auto p = [&](const QString &nome, const Value &valor) { insert.setParam(nome, valor); };
        auto corrida = [](const std::int16_t *origem, int n) {
            QByteArray b(qsizetype(n) * 2, Qt::Uninitialized);
            qToLittleEndian<std::int16_t>(origem, n, b.data());
            return b;
        };
        for (int n = 0; n < ritmo.NumeroBlocos(); ++n) {
            if (!leitor.LeBloco(n))
                continue;
            const TBlocoRitmo &b = leitor.Bloco();
            p("NUMEROEXAME", std::int32_t(exame));
            p("NUMEROAMOSTRA", std::int32_t(n + 1));
            p("FC", std::int32_t(b.FC));
            p("CANALRITMO", std::int32_t(b.CanalRitmo));
            p("NUMEROESTAGIO", std::int32_t(b.NumeroEstagio));
            p("VELOCIDADE", double(b.Velocidade));
            p("ELEVACAO", double(b.Elevacao));
            p("MINUTOS", std::int32_t(b.Minutos));
            p("SEGUNDOS", std::int32_t(b.Segundos));
            p("SEGUNDOSTOTAL", std::int32_t(b.SegundosTotal));
            p("FASE", std::int32_t(b.Fase));
            p("FILTRO60HZ", std::int16_t(b.Filtro60Hz));
            p("FILTROMUSCULAR", std::int16_t(b.FiltroMuscular));
            for (int c = 0; c < C; ++c) {
                const QString s = QString::number(c + 1);
                p("SENSIBILIDADE_" + s, std::int32_t(b.Sensibilidade[std::size_t(c)]));
                p("AMPR_" + s, double(b.AmpR[std::size_t(c)]));
                p("PTJ_" + s, double(b.PTJ[std::size_t(c)]));
                p("NIVELST_" + s, double(b.NivelST[std::size_t(c)]));
                p("INCLST_" + s, double(b.InclST[std::size_t(c)]));
                p("RITMO_" + s, corrida(b.Canal(c), b.N));
                p("MEDIA_" + s, corrida(b.MediaCanal(c), b.M));
            }
            insert.execute();
        }
    });
}

void BM_SalvaRitmoEAplica(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    static Base base;
    platform::ui::SetProcessTerminator([&](int codigo) {
        std::fprintf(stderr, "the data module ended the program (code %d)\n", codigo);
        std::exit(1);
    });
    TValoresProporcionaisAAmostragem::CriaInstancia(600);
    TpDataModuleKinvexFirebird modulo;
    modulo.ConectaBaseDeDados();
    modulo.pClientDataSetPacientes.Open();
    modulo.pClientDataSetExames.Open();
    modulo.AbreTabelasDoExame();
    TRitmoOnLine ritmo;
    TErgometria ergometria(modulo, nullptr, &ritmo);

    std::vector<double> razoes;
    double direto = 0;
    int exameDireto = 1000000;
    for (auto _ : state) {
        state.PauseTiming();
        ergometria.Novo(); // restarts the store for the new exam; recorded outside the timing
        Grava(ritmo);
        state.ResumeTiming();

        auto inicio = Clock::now();
        {
            TRitmoOffLine leitor(modulo, ritmo.GetHandle(), ritmo.NumeroBlocos());
            leitor.SalvaRitmo();
        }
        ergometria.AplicaAlteracoes();
        const double salva = std::chrono::duration<double>(Clock::now() - inicio).count();

        inicio = Clock::now();
        InsereDireto(modulo, ritmo, ++exameDireto);
        const double bruto = std::chrono::duration<double>(Clock::now() - inicio).count();
        direto += bruto;
        razoes.push_back(salva / bruto);
        state.SetIterationTime(salva);
    }
    std::sort(razoes.begin(), razoes.end());
    state.counters["ratio"] = razoes.empty() ? 0 : razoes[razoes.size() / 2];
    state.counters["insert_ms"] = state.iterations() ? 1000 * direto / double(state.iterations()) : 0;
    state.counters["MB"] = double(ritmo.NumeroBlocos()) * 26.0 * (4400 + 480) / 1e6;
}

} // namespace

BENCHMARK(BM_SalvaRitmoEAplica)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);


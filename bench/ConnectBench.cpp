// Connecting the data module (DBC.INI, attach, the schema probes and corrections, the thirteen
// catalogue datasets) and disconnecting it again, on a database holding 10,000 exams, against a
// bare attach and detach of the same database. Reported: the time of each, and "ratio", the
// median over the iterations of connect+disconnect / attach+detach measured in the same
// iteration.
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/ui/ExceptionBoundary.h"
#include "records/DataModuleKinvexFirebird.h"
#include "bench/BaseKinvexBench.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace platform::db;

namespace {

constexpr int kExames = 10000;
constexpr int kPacientes = 2000;

struct Base : TBaseKinvexBench {
    Base()
    {
        Connection c;
        c.open({arquivo, QStringLiteral("SYSDBA"), {}, {}});
        inTransaction(c, [](Transaction &t) {
            Statement paciente(t, QStringLiteral("INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO) "
                                                 "VALUES (:NOME, '1960-01-01', :NUMERO)"));
            for (int i = 1; i <= kPacientes; ++i) {
                paciente.setParam(QStringLiteral("NOME"), QStringLiteral("Paciente %1").arg(i));
                paciente.setParam(QStringLiteral("NUMERO"), std::int32_t(i));
                paciente.execute();
            }
            Statement exame(t, QStringLiteral(
                                   "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE, NUMERO, "
                                   "DCM_EXAMEDICOM, DCM_STATUSEXAME, DCM_STUDYINSTANCEUID) "
                                   "VALUES (:N, 'ERGOMETRIA', :P, :N, :DICOM, :STATUS, 'Exame sem Worklist')"));
            Statement ergometria(t, QStringLiteral("INSERT INTO ERGOMETRIAS (NUMEROEXAME, AMPLITUDE1MV) VALUES (:N, 200)"));
            for (int i = 1; i <= kExames; ++i) {
                exame.setParam(QStringLiteral("N"), std::int32_t(i));
                exame.setParam(QStringLiteral("P"), std::int32_t(1 + i % kPacientes));
                exame.setParam(QStringLiteral("DICOM"), std::int32_t(i % 10 == 0 ? 1 : 0));
                exame.setParam(QStringLiteral("STATUS"), std::int32_t(i % 3));
                exame.execute();
                ergometria.setParam(QStringLiteral("N"), std::int32_t(i));
                ergometria.execute();
            }
        });
    }
};

void BM_ConectaDesconecta(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    static Base base;
    platform::ui::SetProcessTerminator([&](int codigo) {
        std::fprintf(stderr, "the data module ended the program (code %d)\n", codigo);
        std::exit(1);
    });
    TpDataModuleKinvexFirebird modulo;
    modulo.ConectaBaseDeDados(); // the first connection upgrades; the rest only probe
    modulo.DesconectaBaseDeDados();

    std::vector<double> razoes;
    double bruto = 0;
    for (auto _ : state) {
        auto inicio = Clock::now();
        modulo.ConectaBaseDeDados();
        modulo.DesconectaBaseDeDados();
        const double modulo_s = std::chrono::duration<double>(Clock::now() - inicio).count();

        inicio = Clock::now();
        {
            Connection c;
            c.open({base.arquivo, QStringLiteral("SYSDBA"), {}, {}});
            c.close();
        }
        const double ligacao = std::chrono::duration<double>(Clock::now() - inicio).count();
        bruto += ligacao;
        razoes.push_back(modulo_s / ligacao);
        state.SetIterationTime(modulo_s);
    }
    std::sort(razoes.begin(), razoes.end());
    state.counters["ratio"] = razoes.empty() ? 0 : razoes[razoes.size() / 2];
    state.counters["attach_ms"] = state.iterations() ? 1000 * bruto / double(state.iterations()) : 0;
}

} // namespace

BENCHMARK(BM_ConectaDesconecta)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);


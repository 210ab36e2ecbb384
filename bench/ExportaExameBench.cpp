// Exporting a 30-minute exam with its rhythm as an exchange file: 245 RITMO blocks (about 31 MB
// of blobs) and the exam's other rows, already read into the datasets. The baseline writes the
// same number of bytes, held in one buffer, with one write (both end with the file on disk:
// the export's temporary file is synced before its rename, the baseline's file is synced too).
// Reported: the time of each, "ratio" (median of export / baseline over the iterations), and
// the peak memory of each beyond what was in use before it ("export_peak_MB", "write_peak_MB",
// from the process's peak resident size reset before each run). Goal: the export's peak stays
// within about one file size ("file_MB").
#include "bench/ExameTrintaMinutosBench.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/ui/MessageBox.h"
#include "records/TSerializacaoDeExame.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace platform::db;

namespace {

using namespace bench_exame;

void BM_ExportaExame(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    SempreSim sim;
    auto *anterior = platform::ui::SetMessageBoxService(&sim);
    ExameNaBase exame;
    auto &modulo = exame.modulo;
    exame.GravaESalva();
    // The stored exam as the review opens it, its blobs then read once: the loaded exam.
    auto &r = modulo.pClientDataSetRitmo;
    r.Close();
    r.Open();
    for (r.First(); !r.Eof(); r.Next())
        for (int i = 0; i < r.FieldCount(); ++i)
            if (r.Fields(i).DataType() == FieldType::Blob)
                benchmark::DoNotOptimize(r.Fields(i).AsBytes().size());

    const QString exportado = exame.base.pasta.filePath(QStringLiteral("exame.kvn"));
    const QString bruto = exame.base.pasta.filePath(QStringLiteral("bruto.bin"));
    std::vector<double> razoes;
    qint64 picoExporta = 0, picoBruto = 0, tamanho = 0;
    double tempoBruto = 0;
    for (auto _ : state) {
        auto inicio = Clock::now();
        picoExporta = std::max(picoExporta, PicoDe([&] {
                                   TSerializacaoDeExame s(modulo, 0);
                                   s.Executa(exportado);
                               }));
        const double exporta = std::chrono::duration<double>(Clock::now() - inicio).count();
        tamanho = QFile(exportado).size();

        inicio = Clock::now();
        picoBruto = std::max(picoBruto, PicoDe([&] {
                                 const QByteArray dados(tamanho, 'x');
                                 QFile f(bruto);
                                 if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size() || !f.flush() ||
                                     ::fsync(f.handle()) != 0)
                                     state.SkipWithError("the baseline write failed");
                             }));
        const double escrita = std::chrono::duration<double>(Clock::now() - inicio).count();
        tempoBruto += escrita;
        razoes.push_back(exporta / escrita);
        state.SetIterationTime(exporta);
    }
    platform::ui::SetMessageBoxService(anterior);
    state.counters["ratio"] = Mediana(razoes);
    state.counters["write_ms"] = MsPorIteracao(state, tempoBruto);
    state.counters["file_MB"] = double(tamanho) / 1e6;
    state.counters["export_peak_MB"] = double(picoExporta) / 1e6;
    state.counters["write_peak_MB"] = double(picoBruto) / 1e6;
}

} // namespace

BENCHMARK(BM_ExportaExame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

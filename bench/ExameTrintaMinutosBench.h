#pragma once
// What the benchmarks of a stored 30-minute exam share: the workstation's database with one
// patient, the data module on it with the exam's tables open, the rhythm store and the exam
// record, a 30-minute rhythm written block by block, message boxes answered Yes, the median of
// the ratios, and the process's peak memory around a piece of work (Linux). Benchmark thread
// only.

#include "bench/BaseKinvexBench.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TErgometria.h"
#include "records/TRitmoOnLine.h"

#include <QtGlobal>
#include <benchmark/benchmark.h>
#include <functional>
#include <optional>
#include <vector>

namespace bench_exame {

constexpr int kBlocos = 245; // 30 minutes at 7 1/3 s per block

// Every question answered Yes (the rhythm is exported; a note closed).
class SempreSim : public platform::ui::MessageBoxService {
public:
    int Show(const platform::ui::MessageBoxRequest &) override { return platform::ui::mrYes; }
};

// The benchmark database with the patient numbered 1.
struct Base : TBaseKinvexBench {
    Base();
};

// What every benchmark here needs before its data module: the data module's ending of the
// program ends the benchmark with its code, and the sampling constants exist.
void PreparaProcesso();

// Writes kBlocos rhythm blocks of 13 channels through the rhythm store.
void Grava(TRitmoOnLine &ritmo);

// The benchmark's database (made once per program), the process prepared, the data module
// connected with the patients, the exams and the exam's tables open, and the exam record on the
// rhythm store.
struct ExameNaBase {
    ExameNaBase();
    Base &base;
    TpDataModuleKinvexFirebird modulo;
    TRitmoOnLine ritmo;
    std::optional<TErgometria> ergometria; // made once the tables are open
    // A new exam with the 30 minutes recorded, then saved.
    void GravaESalva();
};

// The median of the ratios measured, 0 when there are none.
double Mediana(std::vector<double> razoes);
// `segundos` over the iterations run, in milliseconds per iteration.
double MsPorIteracao(const benchmark::State &state, double segundos);

// Runs `faz` and returns its peak resident memory beyond the memory in use before it, in bytes.
qint64 PicoDe(const std::function<void()> &faz);

} // namespace bench_exame

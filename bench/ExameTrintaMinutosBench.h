#pragma once
// What the exchange-file benchmarks share: the workstation's database with one patient, a
// 30-minute rhythm written block by block, message boxes answered Yes, and the process's peak
// memory around a piece of work (Linux). Benchmark thread only.

#include "bench/BaseKinvexBench.h"
#include "platform/ui/MessageBox.h"

#include <QtGlobal>
#include <functional>

class TRitmoOnLine;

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

// Writes kBlocos rhythm blocks of 13 channels through the rhythm store.
void Grava(TRitmoOnLine &ritmo);

// Runs `faz` and returns its peak resident memory beyond the memory in use before it, in bytes.
qint64 PicoDe(const std::function<void()> &faz);

} // namespace bench_exame

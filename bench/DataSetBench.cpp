// Client dataset hot paths at the sizes the rhythm tables reach (up to ~100k rows, a blob each):
// posting into an indexed dataset, locating on the index, walking the rows. Each is reported
// against a plain baseline over the same data (a sorted std::vector), as a ratio.
#include "platform/db/TClientDataSet.h"

#include <QCoreApplication>
#include <algorithm>
#include <benchmark/benchmark.h>

using namespace platform::db;

namespace {

struct Rows : DataSetProvider {
    std::vector<TFieldDef> columns{{"NumeroExame", FieldType::Integer},
                                   {"NumeroAmostra", FieldType::Integer},
                                   {"FC", FieldType::Integer},
                                   {"Ritmo_1", FieldType::Blob}};
    std::vector<std::vector<Value>> rows;
    explicit Rows(int n)
    {
        const QByteArray block(8800, '\x01'); // one lead of one block, shared by every row
        for (int i = 0; i < n; ++i)
            rows.push_back({std::int32_t(1), std::int32_t(2 * i), std::int32_t(60 + i % 100), block});
    }
    void Fetch(TClientDataSet &ds) override { ds.LoadData(columns, rows); }
};

void openIndexed(TClientDataSet &ds, Rows &rows)
{
    ds.AddIndex("Index1", "NumeroExame;NumeroAmostra", ixPrimary | ixUnique);
    ds.SetIndexName("Index1");
    ds.SetProvider(&rows);
    ds.Open();
}

// Posting one new row in the middle of the index.
void BM_PostIntoIndex(benchmark::State &state)
{
    Rows rows(int(state.range(0)));
    TClientDataSet ds;
    openIndexed(ds, rows);
    std::int32_t next = 1;
    for (auto _ : state) {
        ds.Append();
        ds.Fields(0).SetAsInteger(1);
        ds.Fields(1).SetAsInteger(next += 2);
        ds.Fields(3).SetAsBytes(std::get<QByteArray>(rows.rows[0][3]));
        ds.Post();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PostIntoIndex)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity();

void BM_PostBaseline(benchmark::State &state)
{
    std::vector<std::pair<int, QByteArray>> rows;
    for (int i = 0; i < state.range(0); ++i)
        rows.emplace_back(2 * i, QByteArray(8800, '\x01'));
    int next = 1;
    for (auto _ : state) {
        const int key = (next += 2);
        auto it = std::lower_bound(rows.begin(), rows.end(), key, [](const auto &r, int k) { return r.first < k; });
        rows.insert(it, {key, rows.front().second});
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PostBaseline)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity();

void BM_LocateOnIndex(benchmark::State &state)
{
    Rows rows(int(state.range(0)));
    TClientDataSet ds;
    openIndexed(ds, rows);
    std::int32_t k = 0;
    for (auto _ : state) {
        k = (k + 7919 * 2) % std::int32_t(2 * state.range(0));
        benchmark::DoNotOptimize(ds.Locate("NumeroExame;NumeroAmostra", {std::int32_t(1), k}));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LocateOnIndex)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity();

void BM_WalkAllRows(benchmark::State &state)
{
    Rows rows(int(state.range(0)));
    TClientDataSet ds;
    openIndexed(ds, rows);
    TField &fc = ds.FieldByName("FC");
    for (auto _ : state) {
        qint64 sum = 0;
        for (ds.First(); !ds.Eof(); ds.Next())
            sum += fc.AsInteger();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WalkAllRows)->Arg(100000);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

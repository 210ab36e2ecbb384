// Writing an exam's records on the embedded engine: 2,000 rows carrying 30 MB of blobs in one
// transaction. The plain prepared INSERT loop is the baseline; the dataset layer (rows posted
// into a client dataset, then ApplyUpdates) is held to within 1.5 times of it, reported as the
// counter "ratio": the median over the iterations of dataset apply time / plain loop time, both
// measured in the same iteration.
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSetProvider.h"
#include "platform/db/TSQLDataSet.h"
#include "platform/db/Transaction.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>

using namespace platform::db;

namespace {

constexpr int kRows = 2000;
constexpr qsizetype kBlobBytes = 30 * 1024 * 1024 / kRows;

const QDateTime kWhen(QDate(2024, 5, 6), QTime(10, 11, 12, 345), Qt::UTC);

struct Bench {
    QTemporaryDir dir;
    Connection db;
    std::vector<QByteArray> blobs; // one per row, as recorded strips are

    Bench()
    {
        db.create({dir.filePath(QStringLiteral("bench.fdb")), QStringLiteral("SYSDBA"), {}, {}});
        inTransaction(db, [](Transaction &t) {
            Statement(t, QStringLiteral("CREATE TABLE REGISTROS (NUMEROEXAME INTEGER NOT NULL, "
                                        "NUMEROREGISTRO INTEGER NOT NULL, FASE VARCHAR(20), "
                                        "DATAHORA TIMESTAMP, AMOSTRA BLOB, "
                                        "PRIMARY KEY (NUMEROEXAME, NUMEROREGISTRO))"))
                .execute();
        });
        for (int row = 0; row < kRows; ++row) {
            QByteArray blob(kBlobBytes, Qt::Uninitialized);
            for (qsizetype i = 0; i < blob.size(); ++i)
                blob[i] = char(i * 31 + row);
            blobs.push_back(std::move(blob));
        }
    }

    void plainInsert(int exam)
    {
        inTransaction(db, [&](Transaction &t) {
            Statement insert(t, QStringLiteral(
                                    "INSERT INTO REGISTROS (NUMEROEXAME, NUMEROREGISTRO, FASE, "
                                    "DATAHORA, AMOSTRA) VALUES (:EXAME, :REGISTRO, :FASE, "
                                    ":QUANDO, :AMOSTRA)"));
            insert.setParam(QStringLiteral("EXAME"), std::int32_t(exam));
            insert.setParam(QStringLiteral("FASE"), QStringLiteral("Esforço"));
            insert.setParam(QStringLiteral("QUANDO"), kWhen);
            for (int row = 0; row < kRows; ++row) {
                insert.setParam(QStringLiteral("REGISTRO"), std::int32_t(row));
                insert.setParam(QStringLiteral("AMOSTRA"), blobs[size_t(row)]);
                insert.execute();
            }
        });
    }
};

void BM_PlainPreparedInsert(benchmark::State &state)
{
    Bench bench;
    int exam = 0;
    for (auto _ : state)
        bench.plainInsert(++exam);
    state.counters["rows/s"] =
        benchmark::Counter(double(kRows) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kRows * kBlobBytes);
}

// Times ApplyUpdates only (posting into the dataset is the dataset core's own benchmark), and
// the plain loop of the same rows in the same iteration for the ratio.
void BM_DataSetApply(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    Bench bench;
    int exam = 0;
    std::vector<double> ratios; // per iteration: the disk makes single runs noisy
    for (auto _ : state) {
        // Opened on an empty exam, as a new exam's records are.
        TSQLDataSet query(bench.db);
        query.SetCommandText(QStringLiteral("SELECT * FROM REGISTROS WHERE NUMEROEXAME = -1"));
        TDataSetProvider provider(query);
        TClientDataSet registros(QStringLiteral("pClientDataSetRegistros"));
        registros.AddField({QStringLiteral("NumeroExame"), FieldType::Integer, 0, true, true});
        registros.AddField({QStringLiteral("NumeroRegistro"), FieldType::Integer, 0, true, true});
        registros.AddField({QStringLiteral("Fase"), FieldType::String, 20});
        registros.AddField({QStringLiteral("DATAHORA"), FieldType::DateTime});
        registros.AddField({QStringLiteral("Amostra"), FieldType::Blob});
        registros.SetProvider(&provider);
        registros.Open();
        ++exam;
        for (int row = 0; row < kRows; ++row) {
            registros.Append();
            registros.Fields(0).SetAsInteger(exam);
            registros.Fields(1).SetAsInteger(row);
            registros.Fields(2).SetAsString(QStringLiteral("Esforço"));
            registros.Fields(3).SetAsDateTime(kWhen);
            registros.Fields(4).SetAsBytes(bench.blobs[size_t(row)]);
            registros.Post();
        }

        // Alternately first and second, so neither gains from what the other left behind.
        double apply = 0, loop = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const auto start = Clock::now();
            if ((turn == 0) == (exam % 2 == 0))
                registros.ApplyUpdates(0);
            else
                bench.plainInsert(100000 + exam);
            const double took = std::chrono::duration<double>(Clock::now() - start).count();
            ((turn == 0) == (exam % 2 == 0) ? apply : loop) = took;
        }
        ratios.push_back(apply / loop);
        state.SetIterationTime(apply);
        if (registros.ChangeCount() != 0)
            state.SkipWithError("changes left after the apply");
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kRows * kBlobBytes);
}

} // namespace

BENCHMARK(BM_PlainPreparedInsert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DataSetApply)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK_MAIN();

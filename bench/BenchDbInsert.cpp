// Baseline for the dataset layer's apply: a plain prepared INSERT loop of 2,000 rows carrying
// 30 MB of blobs, in one transaction on the embedded engine.
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace platform::db;

namespace {

constexpr int kRows = 2000;
constexpr qsizetype kBlobBytes = 30 * 1024 * 1024 / kRows;

void BM_PlainPreparedInsert(benchmark::State &state)
{
    QTemporaryDir dir;
    Connection db;
    db.create({dir.filePath(QStringLiteral("bench.fdb")), QStringLiteral("SYSDBA"), {}, {}});
    inTransaction(db, [](Transaction &t) {
        Statement(t, QStringLiteral("CREATE TABLE REGISTROS (NUMEROEXAME INTEGER NOT NULL, "
                                    "NUMEROREGISTRO INTEGER NOT NULL, FASE VARCHAR(20), "
                                    "DATAHORA TIMESTAMP, AMOSTRA BLOB, "
                                    "PRIMARY KEY (NUMEROEXAME, NUMEROREGISTRO))"))
            .execute();
    });
    QByteArray blob(kBlobBytes, Qt::Uninitialized);
    for (qsizetype i = 0; i < blob.size(); ++i)
        blob[i] = char(i * 31);
    const QDateTime when(QDate(2024, 5, 6), QTime(10, 11, 12, 345));

    int exam = 0;
    for (auto _ : state) {
        ++exam;
        inTransaction(db, [&](Transaction &t) {
            Statement insert(t, QStringLiteral(
                                    "INSERT INTO REGISTROS (NUMEROEXAME, NUMEROREGISTRO, FASE, "
                                    "DATAHORA, AMOSTRA) VALUES (:EXAME, :REGISTRO, :FASE, "
                                    ":QUANDO, :AMOSTRA)"));
            insert.setParam(QStringLiteral("EXAME"), std::int32_t(exam));
            insert.setParam(QStringLiteral("FASE"), QStringLiteral("Esforço"));
            insert.setParam(QStringLiteral("QUANDO"), when);
            insert.setParam(QStringLiteral("AMOSTRA"), blob);
            for (int row = 0; row < kRows; ++row) {
                insert.setParam(QStringLiteral("REGISTRO"), std::int32_t(row));
                insert.execute();
            }
        });
    }
    state.counters["rows/s"] =
        benchmark::Counter(double(kRows) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kRows * kBlobBytes);
}

} // namespace

BENCHMARK(BM_PlainPreparedInsert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();

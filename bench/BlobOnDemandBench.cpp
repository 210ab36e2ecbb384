// Opening an exam's recorded rhythm on the embedded engine: 245 blocks (a 30-minute exam), each
// a row with 26 blobs of 4.4 KB (about 28 MB in all). Opened with every blob read with the rows,
// opened with the blobs read on demand, and opened on demand then one block read whole, as the
// rhythm review does when it shows a block.
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSetProvider.h"
#include "platform/db/TSQLDataSet.h"
#include "platform/db/Transaction.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace platform::db;

namespace {

constexpr int kBlocks = 245;
constexpr int kBlobs = 26;
constexpr qsizetype kBlobBytes = 4400;

QString blobName(int i) { return QStringLiteral("B%1").arg(i + 1); }

struct Exam {
    QTemporaryDir dir;
    Connection db;

    Exam()
    {
        db.create({dir.filePath(QStringLiteral("bench.fdb")), QStringLiteral("SYSDBA"), {}, {}});
        QStringList columns, names, params;
        for (int i = 0; i < kBlobs; ++i) {
            columns << blobName(i) + QStringLiteral(" BLOB");
            names << blobName(i);
            params << u':' + blobName(i);
        }
        inTransaction(db, [&](Transaction &t) {
            Statement(t, QStringLiteral("CREATE TABLE RITMO (NUMEROEXAME INTEGER NOT NULL, NUMEROAMOSTRA INTEGER "
                                        "NOT NULL, FC INTEGER, VELOCIDADE DOUBLE PRECISION, %1)")
                             .arg(columns.join(QStringLiteral(", "))))
                .execute();
        });
        inTransaction(db, [&](Transaction &t) {
            Statement insert(t, QStringLiteral("INSERT INTO RITMO (NUMEROEXAME, NUMEROAMOSTRA, FC, VELOCIDADE, %1) "
                                               "VALUES (1, :N, 100, 4.2, %2)")
                                    .arg(names.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
            QByteArray blob(kBlobBytes, '\x05');
            for (int n = 1; n <= kBlocks; ++n) {
                insert.setParam(QStringLiteral("N"), std::int32_t(n));
                blob[0] = char(n);
                for (int i = 0; i < kBlobs; ++i)
                    insert.setParam(blobName(i), blob);
                insert.execute();
            }
        });
    }
};

Exam &exam()
{
    static Exam e;
    return e;
}

struct Chain {
    TSQLDataSet query{exam().db};
    TDataSetProvider provider{query};
    TClientDataSet ds;

    explicit Chain(bool onDemand)
    {
        query.SetCommandType(TSQLCommandType::ctTable);
        query.SetCommandText(QStringLiteral("RITMO"));
        provider.SetFetchBlobsOnDemand(onDemand);
        ds.AddField({QStringLiteral("NumeroExame"), FieldType::Integer});
        ds.AddField({QStringLiteral("NumeroAmostra"), FieldType::Integer});
        ds.AddField({QStringLiteral("FC"), FieldType::Integer});
        ds.AddField({QStringLiteral("Velocidade"), FieldType::Float});
        for (int i = 0; i < kBlobs; ++i)
            ds.AddField({blobName(i), FieldType::Blob});
        ds.SetProvider(&provider);
    }
};

// Argument: 0 reads every blob with the rows, 1 reads them on demand.
void BM_OpenRhythm(benchmark::State &state)
{
    exam(); // made once, outside the timing
    for (auto _ : state) {
        Chain c(state.range(0) != 0);
        c.ds.Open();
        benchmark::DoNotOptimize(c.ds.RecordCount());
    }
}
BENCHMARK(BM_OpenRhythm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OpenRhythmAndReadOneBlock(benchmark::State &state)
{
    exam();
    for (auto _ : state) {
        Chain c(state.range(0) != 0);
        c.ds.Open();
        c.ds.MoveBy(kBlocks / 2);
        qsizetype bytes = 0;
        for (int i = 0; i < kBlobs; ++i)
            bytes += c.ds.FieldByName(blobName(i)).AsBytes().size();
        if (bytes != kBlobs * kBlobBytes)
            state.SkipWithError("a block read short");
    }
}
BENCHMARK(BM_OpenRhythmAndReadOneBlock)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

#include "platform/eventlog/EventLog.h"
#include "platform/eventlog/FileSink.h"
#include "platform/eventlog/MemorySink.h"
#include "platform/eventlog/SyslogSink.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <atomic>
#include <map>
#include <stdexcept>
#include <thread>

using namespace platform::eventlog;

namespace {

class FailingSink : public Sink {
public:
    void Write(const Entry &) override { throw std::runtime_error("sink down"); }
};

QStringList ReadLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// Each test starts with its own sinks and gives the log's own back at the end.
class EventLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        saved_ = ReplaceSinks({memory});
    }
    void TearDown() override { ReplaceSinks(saved_); }

    QTemporaryDir dir;
    std::shared_ptr<MemorySink> memory = std::make_shared<MemorySink>();

private:
    SinkList saved_;
};

} // namespace

TEST_F(EventLogTest, EntriesReachEverySinkAndAFailingSinkIsSkipped)
{
    const QString path = dir.filePath("eventos.log");
    ReplaceSinks({std::make_shared<FailingSink>(), std::make_shared<SyslogSink>(), memory,
                  std::make_shared<FileSink>(path), std::make_shared<FileSink>(dir.filePath("falta/eventos.log"))});

    Write(EntryType::Information, 1, QStringLiteral("Disparou o cronômetro"));
    Write(EntryType::Error, 2, QStringLiteral("Timeout na comunicação\r\nlinha 2 \\ fim"));

    const auto entries = memory->Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].type, EntryType::Information);
    EXPECT_EQ(entries[0].eventId, 1);
    EXPECT_EQ(entries[0].message, QStringLiteral("Disparou o cronômetro"));
    EXPECT_EQ(entries[1].type, EntryType::Error);
    EXPECT_EQ(entries[1].eventId, 2);

    // The file holds one line per entry, read back as written.
    const QStringList lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 2);
    const QStringList first = lines[0].split('\t');
    ASSERT_EQ(first.size(), 4);
    EXPECT_EQ(first.mid(1), (QStringList{"Informação", "1", "Disparou o cronômetro"}));
    EXPECT_EQ(lines[1].split('\t').mid(1),
              (QStringList{"Erro", "2", QStringLiteral("Timeout na comunicação\\r\\nlinha 2 \\\\ fim")}));
}

TEST_F(EventLogTest, AddedSinkGetsLaterEntriesAndReplacedSinksAreReturned)
{
    Write(EntryType::Information, 1, "antes");
    auto added = std::make_shared<MemorySink>();
    AddSink(added);
    AddSink(nullptr);
    Write(EntryType::Information, 2, "depois");

    ASSERT_EQ(added->Entries().size(), 1u);
    EXPECT_EQ(added->Entries()[0].eventId, 2);
    const SinkList replaced = ReplaceSinks({});
    ASSERT_EQ(replaced.size(), 2u);
    EXPECT_EQ(replaced[0], memory);
    EXPECT_EQ(replaced[1], added);
    Write(EntryType::Error, 3, "sem destino"); // no sink at all is no error
    EXPECT_EQ(memory->Entries().size(), 2u);
}

TEST_F(EventLogTest, ConcurrentWritersLoseNothingAndKeepTheirOrder)
{
    constexpr int threads = 8;
    constexpr int perThread = 500;
    const QString path = dir.filePath("eventos.log");
    ReplaceSinks({memory, std::make_shared<FileSink>(path), std::make_shared<FailingSink>()});

    std::atomic<bool> go{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([&, t] {
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < perThread; ++i)
                Write(t % 2 ? EntryType::Error : EntryType::Information, t * perThread + i,
                      QStringLiteral("escritor %1").arg(t));
        });
    // Sinks come and go while the writers run.
    writers.emplace_back([&] {
        while (!go)
            std::this_thread::yield();
        for (int i = 0; i < 50; ++i)
            AddSink(std::make_shared<MemorySink>());
    });
    go = true;
    for (auto &writer : writers)
        writer.join();

    const auto entries = memory->Entries();
    ASSERT_EQ(entries.size(), std::size_t(threads * perThread));
    std::map<int, int> next; // per writer, the next event number expected
    for (const Entry &entry : entries) {
        const int writer = entry.eventId / perThread;
        ASSERT_EQ(entry.eventId, writer * perThread + next[writer]) << "writer " << writer;
        ++next[writer];
        EXPECT_EQ(entry.message, QStringLiteral("escritor %1").arg(writer));
    }
    EXPECT_EQ(ReadLines(path).size(), threads * perThread);
}

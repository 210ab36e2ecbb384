#include "platform/eventlog/EventLog.h"
#include "platform/eventlog/FileSink.h"
#include "platform/eventlog/MemorySink.h"
#include "platform/eventlog/SyslogSink.h"
#include "platform/eventlog/SystemLogSink.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <map>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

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
class EventLogTest : public testsupport::CommonFolderTest {
protected:
    void SetUp() override
    {
        CommonFolderTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        saved_ = ReplaceSinks({memory});
    }
    void TearDown() override
    {
        ReplaceSinks(saved_);
        CommonFolderTest::TearDown();
    }

    QTemporaryDir dir;
    std::shared_ptr<MemorySink> memory = std::make_shared<MemorySink>();
    SinkList saved_;
};

// A system log daemon's socket at a path: datagrams, or a stream whose entries end with a NUL.
class SyslogServer {
public:
    SyslogServer(const QString &path, int type) : path_(QFile::encodeName(path)), type_(type)
    {
        fd_ = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path_.constData(), static_cast<std::size_t>(path_.size()));
        if (::bind(fd_, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
            (type == SOCK_STREAM && ::listen(fd_, 4) != 0))
            throw std::runtime_error("cannot bind the test socket");
    }
    ~SyslogServer()
    {
        if (peer_ >= 0)
            ::close(peer_);
        ::close(fd_);
        ::unlink(path_.constData());
    }
    // The next entry received, waiting up to ten seconds.
    QByteArray Next()
    {
        timeval limit{10, 0};
        if (type_ == SOCK_DGRAM) {
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            char buffer[4096];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
        }
        if (peer_ < 0) {
            peer_ = ::accept(fd_, nullptr, nullptr);
            ::setsockopt(peer_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        }
        while (!pending_.contains('\0')) {
            char buffer[4096];
            const ssize_t n = ::recv(peer_, buffer, sizeof buffer, 0);
            if (n <= 0)
                return {};
            pending_.append(buffer, int(n));
        }
        const qsizetype end = pending_.indexOf('\0');
        const QByteArray entry = pending_.left(end);
        pending_.remove(0, end + 1);
        return entry;
    }

private:
    QByteArray path_;
    int type_;
    int fd_ = -1;
    int peer_ = -1;
    QByteArray pending_;
};

int ModeOf(const QString &path)
{
    struct stat st{};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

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

// The system log reached, by datagram or stream: each entry in the local protocol, nothing in
// the file. When the daemon goes, the entries go to the file; when it is back, to it again.
TEST_F(EventLogTest, TheSystemLogGetsEveryEntryWhileItCanBeReachedAndTheFileTheRest)
{
    for (const int type : {SOCK_DGRAM, SOCK_STREAM}) {
        SCOPED_TRACE(type == SOCK_DGRAM ? "datagram" : "stream");
        const QString socket = dir.filePath("log"), file = dir.filePath("produto/Eventos.log");
        ReplaceSinks({std::make_shared<SystemLogSink>(socket, [&] { return file; })});
        auto server = std::make_unique<SyslogServer>(socket, type);

        Write(EntryType::Information, 7, QStringLiteral("Disparou o cronômetro"));
        Write(EntryType::Error, 8, QStringLiteral("Timeout na comunicação"));
        const QRegularExpression format(QStringLiteral(R"(^<(\d+)>[A-Z][a-z]{2} [ \d]\d \d\d:\d\d:\d\d Kinvex\[%1\]: (.*)$)")
                                            .arg(::getpid()));
        const auto first = format.match(QString::fromUtf8(server->Next()));
        const auto second = format.match(QString::fromUtf8(server->Next()));
        ASSERT_TRUE(first.hasMatch() && second.hasMatch());
        EXPECT_EQ(first.captured(1), QStringLiteral("14")); // user, information
        EXPECT_EQ(first.captured(2), QStringLiteral("[7] Disparou o cronômetro"));
        EXPECT_EQ(second.captured(1), QStringLiteral("11")); // user, error
        EXPECT_EQ(second.captured(2), QStringLiteral("[8] Timeout na comunicação"));
        EXPECT_FALSE(QFile::exists(file));

        server.reset();
        Write(EntryType::Error, 9, QStringLiteral("sem o registro do sistema"));
        ASSERT_EQ(ReadLines(file).size(), 1);
        EXPECT_EQ(ReadLines(file)[0].split('\t').mid(1), (QStringList{"Erro", "9", "sem o registro do sistema"}));

        server = std::make_unique<SyslogServer>(socket, type);
        Write(EntryType::Information, 10, QStringLiteral("de volta"));
        EXPECT_TRUE(format.match(QString::fromUtf8(server->Next())).captured(2).endsWith("[10] de volta"));
        EXPECT_EQ(ReadLines(file).size(), 1);
        server.reset();
        QDir(dir.filePath("produto")).removeRecursively();
    }
}

// No system log to reach, in each way a machine may lack it: every entry is in the file, which
// is the owner's only and made with its folder.
TEST_F(EventLogTest, WithoutTheSystemLogEveryEntryGoesToTheOwnersFile)
{
    const QString regular = dir.filePath("arquivo-comum");
    QFile(regular).open(QIODevice::WriteOnly);
    const QString stale = dir.filePath("socket-morto");
    { // a socket file left behind by a daemon that died
        const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, QFile::encodeName(stale).constData());
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
    }
    const struct {
        const char *name;
        QString socket;
    } cases[] = {
        {"missing", dir.filePath("nao-existe/log")},
        {"not a socket", regular},
        {"refusing", stale},
        {"too long", QString(200, u'x')},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QStringLiteral("caso%1/Kinvex/Eventos.log").arg(++n));
        ReplaceSinks({std::make_shared<SystemLogSink>(c.socket, [&] { return file; })});
        Write(EntryType::Information, 1, QStringLiteral("primeira"));
        Write(EntryType::Error, 2, QStringLiteral("segunda\nlinha"));
        const QStringList lines = ReadLines(file);
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0].split('\t').mid(1), (QStringList{"Informação", "1", "primeira"}));
        EXPECT_EQ(lines[1].split('\t').mid(1), (QStringList{"Erro", "2", "segunda\\nlinha"}));
        EXPECT_EQ(ModeOf(file), 0600);
    }
}

// The log file at its size limit: renamed to ".1" (one previous file kept) and started again;
// no entry is lost at a rotation, and a file that existed open to others is closed to them.
TEST_F(EventLogTest, TheFileIsRotatedAtItsSizeKeepingOnePreviousFile)
{
    const QString path = dir.filePath("Eventos.log");
    {
        QFile existing(path);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    }
    auto sink = std::make_shared<FileSink>(path, 1000);
    EXPECT_EQ(ModeOf(path), 0600);
    ReplaceSinks({sink});
    for (int i = 0; i < 100; ++i)
        Write(EntryType::Information, i, QStringLiteral("entrada número %1 com texto para ocupar espaço").arg(i));

    const QStringList current = ReadLines(path), previous = ReadLines(path + ".1");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"Eventos.log", "Eventos.log.1"}));
    EXPECT_LE(QFileInfo(path).size(), 1000);
    EXPECT_LE(QFileInfo(path + ".1").size(), 1000);
    EXPECT_GT(QFileInfo(path + ".1").size(), 900);
    EXPECT_EQ(ModeOf(path), 0600);
    EXPECT_EQ(ModeOf(path + ".1"), 0600);
    // The two files hold the last entries without a gap.
    const QStringList both = previous + current;
    ASSERT_FALSE(both.isEmpty());
    for (int k = 0; k < both.size(); ++k)
        EXPECT_EQ(both[k].split('\t').value(2), QString::number(100 - both.size() + k));
}

// The program's own log is the system log with the file in the product folder behind it.
TEST_F(EventLogTest, TheProgramsLogFallsBackToTheProductFolder)
{
    ASSERT_EQ(saved_.size(), 1u);
    EXPECT_NE(dynamic_cast<SystemLogSink *>(saved_[0].get()), nullptr);
    EXPECT_EQ(SystemLogSink::DefaultFilePath(), commonFolder() + "/Vestrano/Kinvex/Eventos.log");
}

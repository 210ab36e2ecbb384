#include "platform/ui/MessageNumbers.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/WindowMessageHandlers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace platform::ui;

namespace {

// Lets the window thread's queue run until `done` holds or 10 s pass.
template <typename Done> bool ProcessUntil(Done done)
{
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// A receiver that also sees the window messages its table leaves to it.
class Receiver : public QObject {
public:
    std::vector<unsigned> leftOver;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == WindowMessageEvent::Type()) {
            leftOver.push_back(static_cast<WindowMessageEvent *>(e)->Message());
            return true;
        }
        return QObject::event(e);
    }
};

} // namespace

TEST(WindowMessageTest, MessagesFromSeveralThreadsArriveInOrderPerThreadOnTheWindowThread)
{
    constexpr int threads = 6;
    constexpr int perThread = 2000;
    Receiver receiver;
    auto *handlers = new WindowMessageHandlers(&receiver);
    std::vector<std::vector<qintptr>> received(threads);
    int offThread = 0;
    int total = 0;
    handlers->On(WM_ELETRO, [&](quintptr wparam, qintptr lparam) {
        if (QThread::currentThread() != receiver.thread())
            ++offThread;
        received.at(wparam).push_back(lparam);
        ++total;
    });

    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&receiver, t] {
            for (int i = 0; i < perThread; ++i)
                PostMessage(&receiver, WM_ELETRO, quintptr(t), i);
        });
    for (auto &worker : workers)
        worker.join();

    ASSERT_TRUE(ProcessUntil([&] { return total == threads * perThread; })) << total;
    EXPECT_EQ(offThread, 0);
    for (int t = 0; t < threads; ++t) {
        ASSERT_EQ(received[t].size(), std::size_t(perThread));
        for (int i = 0; i < perThread; ++i)
            ASSERT_EQ(received[t][i], i) << "thread " << t;
    }
    EXPECT_TRUE(receiver.leftOver.empty());
}

TEST(WindowMessageTest, EachNumberReachesItsOwnHandlerAndTheRestReachTheReceiver)
{
    Receiver receiver;
    auto *handlers = new WindowMessageHandlers(&receiver);
    std::vector<std::pair<unsigned, qintptr>> seen;
    handlers->On(WM_SEGUNDO, [&](quintptr, qintptr lparam) { seen.emplace_back(WM_SEGUNDO, lparam); });
    handlers->On(WM_ESTEIRA_PERDIDA, [&](quintptr, qintptr lparam) { seen.emplace_back(WM_ESTEIRA_PERDIDA, lparam); });
    handlers->On(WM_LUBRIFICACAO, [&](quintptr, qintptr lparam) { seen.emplace_back(WM_LUBRIFICACAO, lparam); });
    handlers->On(WM_LUBRIFICACAO, {}); // removed again

    // Full-width parameters survive the trip (a pointer in lparam, negative values).
    const qintptr pointerLike = reinterpret_cast<qintptr>(&receiver);
    EXPECT_TRUE(PostMessage(&receiver, WM_ESTEIRA_PERDIDA, 0, pointerLike));
    EXPECT_TRUE(PostMessage(&receiver, WM_LUBRIFICACAO, 0, 0));
    EXPECT_TRUE(PostMessage(&receiver, WM_SEGUNDO, 0, -1));
    EXPECT_TRUE(PostMessage(&receiver, WM_LAUDO_FECHADO, 0, 0));
    EXPECT_FALSE(PostMessage(nullptr, WM_SEGUNDO, 0, 0));

    ASSERT_TRUE(ProcessUntil([&] { return receiver.leftOver.size() == 2; }));
    const std::vector<std::pair<unsigned, qintptr>> expected{{WM_ESTEIRA_PERDIDA, pointerLike}, {WM_SEGUNDO, -1}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(receiver.leftOver, (std::vector<unsigned>{WM_LUBRIFICACAO, WM_LAUDO_FECHADO}));
}

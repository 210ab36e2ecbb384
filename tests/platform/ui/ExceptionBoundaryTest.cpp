#include "platform/text/Errors.h"
#include "platform/ui/ExceptionBoundary.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

using namespace platform::ui;
using testsupport::ScriptedMessageBoxes;

namespace {

template <typename Done> bool ProcessUntil(Done done)
{
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

void ProcessPending()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// An object whose posted events run the given action.
class Thrower : public QObject {
public:
    std::function<void()> action;
    int delivered = 0;

    static QEvent::Type Type()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != Type())
            return QObject::event(e);
        ++delivered;
        if (action)
            action();
        return true;
    }
};

void Post(QObject *receiver)
{
    QCoreApplication::postEvent(receiver, new QEvent(Thrower::Type()));
}

struct Caught {
    QObject *sender;
    QString message;
    bool onWindowThread;
};

// Installs a handler that records what reaches it; puts the previous one back afterwards.
class ExceptionBoundaryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = SetExceptionHandler([this](QObject *sender, std::exception_ptr e) {
            caught.push_back({sender, ExceptionMessage(e), QThread::currentThread() == qApp->thread()});
        });
    }
    void TearDown() override { SetExceptionHandler(previous_); }

    std::vector<Caught> caught;

private:
    ExceptionHandler previous_;
};

} // namespace

TEST_F(ExceptionBoundaryTest, AbortIsSilentAndOtherExceptionsReachTheHandler)
{
    Thrower thrower;
    int step = 0;
    thrower.action = [&] {
        switch (step++) {
        case 0: platform::Abort();
        case 1: throw std::runtime_error("Aten\xe7\xe3o: falha"); // 8-bit text, as the system raises it
        case 2: throw 42;
        default: return;
        }
    };
    for (int i = 0; i < 4; ++i)
        Post(&thrower);
    ASSERT_TRUE(ProcessUntil([&] { return thrower.delivered == 4; }));

    // The loop went on after each exception; only the two real ones were reported.
    ASSERT_EQ(caught.size(), 2u);
    EXPECT_EQ(caught[0].sender, &thrower);
    EXPECT_EQ(caught[0].message, QStringLiteral("Atenção: falha"));
    EXPECT_EQ(caught[1].message, QStringLiteral("Exceção desconhecida."));
}

TEST_F(ExceptionBoundaryTest, ExceptionInAClickHandlerNamesTheButton)
{
    QPushButton button("&OK");
    QObject::connect(&button, &QPushButton::clicked, [] { throw platform::EConvertError("'abc' is not a valid integer value"); });
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    QTest::mouseClick(&button, Qt::LeftButton);

    ASSERT_EQ(caught.size(), 1u);
    EXPECT_EQ(caught[0].sender, &button);
    EXPECT_EQ(caught[0].message, "'abc' is not a valid integer value");
}

TEST_F(ExceptionBoundaryTest, ExceptionOnAnotherThreadIsHandledOnTheWindowThread)
{
    QThread worker;
    worker.start();
    Thrower thrower;
    thrower.moveToThread(&worker);
    thrower.action = [] { throw std::runtime_error("na linha de trabalho"); };
    Post(&thrower);

    ASSERT_TRUE(ProcessUntil([&] { return !caught.empty(); }));
    worker.quit();
    worker.wait();
    ASSERT_EQ(caught.size(), 1u);
    EXPECT_TRUE(caught[0].onWindowThread);
    EXPECT_EQ(caught[0].sender, nullptr);
    EXPECT_EQ(caught[0].message, "na linha de trabalho");
}

TEST(ExceptionBoundaryDefaultTest, DefaultHandlerShowsTheMessageUnderTheApplicationTitle)
{
    const QString title = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName("Kinvex");
    ScriptedMessageBoxes boxes;
    boxes.Expect("Valor inv\u00e1lido", "Kinvex", mrOk);
    Thrower thrower;
    thrower.action = [] { throw std::runtime_error("Valor inv\xe1lido"); };
    Post(&thrower);
    ProcessUntil([&] { return boxes.Pending() == 0; });
    QGuiApplication::setApplicationDisplayName(title);

    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].icon, MessageIcon::Error);
    EXPECT_EQ(boxes.Shown()[0].buttons, MessageButtons::Ok);
}

TEST(ExceptionBoundaryDefaultTest, HandlerThatFailsEndsTheProgram)
{
    std::vector<int> exitCodes;
    const ProcessTerminator previousTerminator = SetProcessTerminator([&](int code) { exitCodes.push_back(code); });
    const ExceptionHandler previousHandler = SetExceptionHandler([](QObject *, std::exception_ptr) {
        throw std::logic_error("handler broke");
    });

    Thrower thrower;
    thrower.action = [] { throw std::runtime_error("first"); };
    Post(&thrower);
    ProcessUntil([&] { return !exitCodes.empty(); });

    // A handler that aborts silently is no failure.
    SetExceptionHandler([](QObject *, std::exception_ptr) { platform::Abort(); });
    Post(&thrower);
    ProcessPending();

    SetExceptionHandler(previousHandler);
    SetProcessTerminator(previousTerminator);
    EXPECT_EQ(exitCodes, std::vector<int>{1});
}

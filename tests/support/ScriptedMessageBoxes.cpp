#include "tests/support/ScriptedMessageBoxes.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

namespace testsupport {

using platform::ui::MessageBoxRequest;
using platform::ui::MessageText;

namespace {

// An expected text matches the same literal, the same string number, or the text that the
// expected string number reads as.
bool Matches(const MessageText &expected, const MessageText &shown)
{
    if (expected.Id() && shown.Id())
        return *expected.Id() == *shown.Id();
    return expected.Text() == shown.Text();
}

std::string Describe(const MessageText &text)
{
    std::string out = '"' + text.Text().toStdString() + '"';
    if (text.Id())
        out += " (string " + std::to_string(*text.Id()) + ")";
    return out;
}

} // namespace

ScriptedMessageBoxes::ScriptedMessageBoxes() : previous_(platform::ui::SetMessageBoxService(this))
{
}

ScriptedMessageBoxes::~ScriptedMessageBoxes()
{
    platform::ui::SetMessageBoxService(previous_);
    for (const Expected &box : expected_)
        ADD_FAILURE() << "expected message box not shown: " << Describe(box.text);
}

ScriptedMessageBoxes &ScriptedMessageBoxes::Expect(const MessageText &text, int answer)
{
    expected_.push_back(Expected{text, std::nullopt, answer});
    return *this;
}

ScriptedMessageBoxes &ScriptedMessageBoxes::Expect(const MessageText &text, const MessageText &caption, int answer)
{
    expected_.push_back(Expected{text, caption, answer});
    return *this;
}

int ScriptedMessageBoxes::Show(const MessageBoxRequest &request)
{
    shown_.push_back(request);
    const QCoreApplication *app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() != app->thread())
        ADD_FAILURE() << "message box shown outside the window thread: " << Describe(request.text);

    if (expected_.empty()) {
        ADD_FAILURE() << "unexpected message box: " << Describe(request.text) << " caption "
                      << Describe(request.caption);
        return request.defaultButton;
    }
    const Expected next = expected_.front();
    if (!Matches(next.text, request.text) || (next.caption && !Matches(*next.caption, request.caption))) {
        ADD_FAILURE() << "unexpected message box: " << Describe(request.text) << " caption "
                      << Describe(request.caption) << "; expected " << Describe(next.text)
                      << (next.caption ? " caption " + Describe(*next.caption) : std::string());
        return request.defaultButton;
    }
    expected_.pop_front();
    return next.answer;
}

} // namespace testsupport

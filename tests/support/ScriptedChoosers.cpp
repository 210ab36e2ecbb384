#include "tests/support/ScriptedChoosers.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdio>

namespace testsupport {

using platform::ui::FileDialogKind;
using platform::ui::FileRequest;
using platform::ui::MessageText;
using platform::ui::TextInputRequest;

namespace {

std::string Hex(platform::canvas::TColor color)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(color));
    return text;
}

const char *KindName(FileDialogKind kind)
{
    return kind == FileDialogKind::Open ? "open" : "save";
}

bool SameText(const MessageText &expected, const MessageText &shown)
{
    if (expected.Id() && shown.Id())
        return *expected.Id() == *shown.Id();
    return expected.Text() == shown.Text();
}

void CheckThread(const std::string &what)
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() != app->thread())
        ADD_FAILURE() << what << " started outside the window thread";
}

} // namespace

ScriptedChoosers::ScriptedChoosers()
    : previousColor_(platform::ui::SetColorChooserService(this)),
      previousFile_(platform::ui::SetFileChooserService(this)),
      previousText_(platform::ui::SetTextInputService(this)),
      previousFont_(platform::ui::SetFontChooserService(this))
{
}

ScriptedChoosers::~ScriptedChoosers()
{
    platform::ui::SetColorChooserService(previousColor_);
    platform::ui::SetFileChooserService(previousFile_);
    platform::ui::SetTextInputService(previousText_);
    platform::ui::SetFontChooserService(previousFont_);
    for (const Expected &e : expected_) {
        if (const auto *c = std::get_if<Color>(&e))
            ADD_FAILURE() << "expected colour dialog not started" << (c->start ? " on " + Hex(*c->start) : "");
        else if (const auto *f = std::get_if<File>(&e))
            ADD_FAILURE() << "expected " << KindName(f->kind) << " file dialog not started";
        else if (std::holds_alternative<Font>(e))
            ADD_FAILURE() << "expected font dialog not started";
        else
            ADD_FAILURE() << "expected text box not started: \"" << std::get<Text>(e).prompt.Text().toStdString()
                          << '"';
    }
}

ScriptedChoosers &ScriptedChoosers::ExpectColor(std::optional<TColor> answer)
{
    expected_.push_back(Color{std::nullopt, answer});
    return *this;
}

ScriptedChoosers &ScriptedChoosers::ExpectColor(TColor start, std::optional<TColor> answer)
{
    expected_.push_back(Color{start, answer});
    return *this;
}

ScriptedChoosers &ScriptedChoosers::ExpectFile(FileDialogKind kind, std::optional<QString> answer,
                                                std::optional<int> filterIndex)
{
    expected_.push_back(File{kind, std::move(answer), filterIndex});
    return *this;
}

ScriptedChoosers &ScriptedChoosers::ExpectText(const MessageText &prompt, std::optional<QString> answer)
{
    expected_.push_back(Text{prompt, std::move(answer)});
    return *this;
}

ScriptedChoosers &ScriptedChoosers::ExpectFont(std::optional<platform::ui::FontChoice> answer)
{
    expected_.push_back(Font{std::move(answer)});
    return *this;
}

std::optional<platform::ui::FontChoice> ScriptedChoosers::ChooseFont(const platform::ui::FontChoice &start)
{
    fontStarts_.push_back(start);
    CheckThread("font dialog");
    const Font *next = expected_.empty() ? nullptr : std::get_if<Font>(&expected_.front());
    if (next == nullptr) {
        ADD_FAILURE() << "unexpected font dialog on \"" << start.family.toStdString() << '"';
        return std::nullopt;
    }
    const std::optional<platform::ui::FontChoice> answer = next->answer;
    expected_.pop_front();
    return answer;
}

std::optional<platform::canvas::TColor> ScriptedChoosers::ChooseColor(TColor start)
{
    colorStarts_.push_back(start);
    CheckThread("colour dialog");
    const Color *next = expected_.empty() ? nullptr : std::get_if<Color>(&expected_.front());
    if (next == nullptr || (next->start && *next->start != start)) {
        ADD_FAILURE() << "unexpected colour dialog on " << Hex(start)
                      << (next && next->start ? "; expected one on " + Hex(*next->start) : std::string());
        return std::nullopt;
    }
    const std::optional<TColor> answer = next->answer;
    expected_.pop_front();
    return answer;
}

std::optional<platform::ui::FileChoice> ScriptedChoosers::ChooseFile(const FileRequest &request)
{
    fileRequests_.push_back(request);
    CheckThread("file dialog");
    const File *next = expected_.empty() ? nullptr : std::get_if<File>(&expected_.front());
    if (next == nullptr || next->kind != request.kind) {
        ADD_FAILURE() << "unexpected " << KindName(request.kind) << " file dialog \""
                      << request.title.Text().toStdString() << '"';
        return std::nullopt;
    }
    std::optional<platform::ui::FileChoice> answer;
    if (next->answer)
        answer = platform::ui::FileChoice{*next->answer, next->filterIndex.value_or(request.filterIndex)};
    expected_.pop_front();
    return answer;
}

std::optional<QString> ScriptedChoosers::InputText(const TextInputRequest &request)
{
    textRequests_.push_back(request);
    CheckThread("text box");
    const Text *next = expected_.empty() ? nullptr : std::get_if<Text>(&expected_.front());
    if (next == nullptr || !SameText(next->prompt, request.prompt)) {
        ADD_FAILURE() << "unexpected text box \"" << request.prompt.Text().toStdString() << '"'
                      << (next ? "; expected \"" + next->prompt.Text().toStdString() + '"' : std::string());
        return std::nullopt;
    }
    const std::optional<QString> answer = next->answer;
    expected_.pop_front();
    return answer;
}

} // namespace testsupport

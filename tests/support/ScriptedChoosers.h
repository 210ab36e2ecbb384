#pragma once
// Colour, file, text-input and font choosers answered by the test, like ScriptedMessageBoxes: the
// test states the choosers it expects, in order, with the answer of each (a value, or
// std::nullopt for "cancelled"). A chooser that was not expected, or of another kind than the
// next one expected, fails the test and is answered "cancelled"; one expected but never started
// fails the test when the script is destroyed. No real dialog ever opens. The test main installs
// an empty script for the whole run.

#include "platform/ui/Choosers.h"

#include <deque>
#include <optional>
#include <variant>
#include <vector>

namespace testsupport {

class ScriptedChoosers : public platform::ui::ColorChooserService,
                         public platform::ui::FileChooserService,
                         public platform::ui::TextInputService,
                         public platform::ui::FontChooserService {
public:
    using TColor = platform::canvas::TColor;

    // Window thread, like every member. Installs itself for the four choosers; the destructor
    // puts back the services it replaced and checks that every expected chooser was started.
    ScriptedChoosers();
    ~ScriptedChoosers() override;
    ScriptedChoosers(const ScriptedChoosers &) = delete;
    ScriptedChoosers &operator=(const ScriptedChoosers &) = delete;

    // A colour dialog started on any colour / on `start`.
    ScriptedChoosers &ExpectColor(std::optional<TColor> answer);
    ScriptedChoosers &ExpectColor(TColor start, std::optional<TColor> answer);
    // A file dialog of this kind; the request itself is kept in FileRequests(). The filter
    // answered is `filterIndex` (from 1), or the one the dialog started on when not given.
    ScriptedChoosers &ExpectFile(platform::ui::FileDialogKind kind, std::optional<QString> answer,
                                 std::optional<int> filterIndex = std::nullopt);
    // A text-input box with this prompt (a literal or a string number, matched as the message
    // boxes' texts are).
    ScriptedChoosers &ExpectText(const platform::ui::MessageText &prompt, std::optional<QString> answer);
    // A font dialog; the font it started on is kept in FontStarts().
    ScriptedChoosers &ExpectFont(std::optional<platform::ui::FontChoice> answer);

    // What was asked, expected or not, oldest first.
    const std::vector<TColor> &ColorStarts() const { return colorStarts_; }
    const std::vector<platform::ui::FileRequest> &FileRequests() const { return fileRequests_; }
    const std::vector<platform::ui::TextInputRequest> &TextRequests() const { return textRequests_; }
    const std::vector<platform::ui::FontChoice> &FontStarts() const { return fontStarts_; }
    // How many expected choosers are still to come.
    std::size_t Pending() const { return expected_.size(); }

    std::optional<TColor> ChooseColor(TColor start) override;
    std::optional<platform::ui::FileChoice> ChooseFile(const platform::ui::FileRequest &request) override;
    std::optional<QString> InputText(const platform::ui::TextInputRequest &request) override;
    std::optional<platform::ui::FontChoice> ChooseFont(const platform::ui::FontChoice &start) override;

private:
    struct Color {
        std::optional<TColor> start;
        std::optional<TColor> answer;
    };
    struct File {
        platform::ui::FileDialogKind kind;
        std::optional<QString> answer;
        std::optional<int> filterIndex;
    };
    struct Text {
        platform::ui::MessageText prompt;
        std::optional<QString> answer;
    };
    struct Font {
        std::optional<platform::ui::FontChoice> answer;
    };
    using Expected = std::variant<Color, File, Text, Font>;

    platform::ui::ColorChooserService *previousColor_;
    platform::ui::FileChooserService *previousFile_;
    platform::ui::TextInputService *previousText_;
    platform::ui::FontChooserService *previousFont_;
    std::deque<Expected> expected_;
    std::vector<TColor> colorStarts_;
    std::vector<platform::ui::FileRequest> fileRequests_;
    std::vector<platform::ui::TextInputRequest> textRequests_;
    std::vector<platform::ui::FontChoice> fontStarts_;
};

} // namespace testsupport

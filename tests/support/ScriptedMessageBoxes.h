#pragma once
// Message boxes answered by the test: the test states the boxes it expects, in order, with
// the answer of each. A box that was not expected fails the test (with the box's text) and is
// answered with its default button; a box expected but never shown fails the test when the
// script is destroyed. No real dialog ever opens. The test main installs an empty script for
// the whole run, so any box a test does not script fails it.

#include "platform/ui/MessageBox.h"

#include <QString>
#include <deque>
#include <optional>
#include <vector>

namespace testsupport {

class ScriptedMessageBoxes : public platform::ui::MessageBoxService {
public:
    // Window thread, like every member. Installs itself; the destructor puts back the service
    // it replaced and checks that every expected box was shown.
    ScriptedMessageBoxes();
    ~ScriptedMessageBoxes() override;
    ScriptedMessageBoxes(const ScriptedMessageBoxes &) = delete;
    ScriptedMessageBoxes &operator=(const ScriptedMessageBoxes &) = delete;

    // Expects a box with this text (a literal, or a string number: it matches a box given that
    // number or showing that string's text) and, optionally, this caption; answers `answer`.
    ScriptedMessageBoxes &Expect(const platform::ui::MessageText &text, int answer);
    ScriptedMessageBoxes &Expect(const platform::ui::MessageText &text, const platform::ui::MessageText &caption,
                                 int answer);

    // Every box shown while the script was installed, expected or not, oldest first.
    const std::vector<platform::ui::MessageBoxRequest> &Shown() const { return shown_; }
    // How many expected boxes are still to come.
    std::size_t Pending() const { return expected_.size(); }

    int Show(const platform::ui::MessageBoxRequest &request) override;

private:
    struct Expected {
        platform::ui::MessageText text;
        std::optional<platform::ui::MessageText> caption;
        int answer;
    };

    platform::ui::MessageBoxService *previous_;
    std::deque<Expected> expected_;
    std::vector<platform::ui::MessageBoxRequest> shown_;
};

} // namespace testsupport

#pragma once
// Message boxes: text and caption given literally or by string number, an icon, a button set
// and a default button; the answer is the modal result of the pressed button (mrOk, mrYes ...).
// The boxes go through a replaceable service: the program shows real dialogs, tests script
// the answers. No widgets here.

#include "platform/text/StringTable.h"
#include "platform/ui/ModalResult.h"

#include <QString>
#include <optional>
#include <span>

namespace platform::ui {

enum class MessageIcon { None, Information, Warning, Error, Question };

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

// A text as the caller gave it: a literal, or a string number looked up in the string table.
// A value; any thread.
class MessageText {
public:
    MessageText(const QString &text) : text_(text) {}
    MessageText(const char *utf8) : text_(QString::fromUtf8(utf8)) {}
    MessageText(platform::text::StrId id) : text_(platform::text::LoadStr(id.id)), id_(id.id) {}

    const QString &Text() const { return text_; }
    // The string number, when the caller gave one.
    std::optional<int> Id() const { return id_; }

private:
    QString text_;
    std::optional<int> id_;
};

// One box as asked for (a value, any thread); `defaultButton` is already one of its buttons.
struct MessageBoxRequest {
    MessageText text;
    MessageText caption;
    MessageIcon icon;
    MessageButtons buttons;
    int defaultButton;
};

// The modal results of a button set, left to right.
// Any thread; the span refers to static storage.
std::span<const int> ButtonResults(MessageButtons buttons);

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    // Window thread. Shows the box and returns the modal result of the button pressed.
    virtual int Show(const MessageBoxRequest &request) = 0;
};

// Window thread. Shows a box and returns the modal result of the button pressed. The default
// button is given by its modal result (mrNo for "Yes/No, No default"); mrNone, or a result the
// button set does not have, makes the first button the default.
int MessageBox(const MessageText &text, const MessageText &caption,
               MessageIcon icon = MessageIcon::None, MessageButtons buttons = MessageButtons::Ok,
               int defaultButton = mrNone);

// Window thread. Installs the service the boxes go through and returns the one it replaces;
// null puts back the real dialogs. The caller keeps ownership and must restore the previous
// service before destroying its own.
MessageBoxService *SetMessageBoxService(MessageBoxService *service);

} // namespace platform::ui

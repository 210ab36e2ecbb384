#include "platform/ui/MessageBox.h"

#include "platform/ui/QtMessageBoxService.h"

#include <algorithm>
#include <array>

namespace platform::ui {

namespace {

MessageBoxService *installed = nullptr;

MessageBoxService &Service()
{
    if (installed != nullptr)
        return *installed;
    static QtMessageBoxService real;
    return real;
}

} // namespace

std::span<const int> ButtonResults(MessageButtons buttons)
{
    static constexpr std::array ok{mrOk};
    static constexpr std::array okCancel{mrOk, mrCancel};
    static constexpr std::array yesNo{mrYes, mrNo};
    static constexpr std::array yesNoCancel{mrYes, mrNo, mrCancel};
    static constexpr std::array retryCancel{mrRetry, mrCancel};
    static constexpr std::array abortRetryIgnore{mrAbort, mrRetry, mrIgnore};
    switch (buttons) {
    case MessageButtons::Ok: return ok;
    case MessageButtons::OkCancel: return okCancel;
    case MessageButtons::YesNo: return yesNo;
    case MessageButtons::YesNoCancel: return yesNoCancel;
    case MessageButtons::RetryCancel: return retryCancel;
    case MessageButtons::AbortRetryIgnore: return abortRetryIgnore;
    }
    return ok;
}

int MessageBox(const MessageText &text, const MessageText &caption, MessageIcon icon,
               MessageButtons buttons, int defaultButton)
{
    const auto results = ButtonResults(buttons);
    if (std::find(results.begin(), results.end(), defaultButton) == results.end())
        defaultButton = results.front();
    return Service().Show(MessageBoxRequest{text, caption, icon, buttons, defaultButton});
}

MessageBoxService *SetMessageBoxService(MessageBoxService *service)
{
    MessageBoxService *previous = installed;
    installed = service;
    return previous;
}

} // namespace platform::ui

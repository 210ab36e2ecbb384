#pragma once
// The real message boxes: a modal QMessageBox over the active window, with the Portuguese
// button texts.

#include "platform/ui/MessageBox.h"

namespace platform::ui {

class QtMessageBoxService : public MessageBoxService {
public:
    // Window thread.
    int Show(const MessageBoxRequest &request) override;
};

} // namespace platform::ui

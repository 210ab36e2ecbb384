#pragma once
// A dialog that ends with a modal result the way the system's forms do: setting a non-zero
// result closes the dialog once control returns to the event loop that ran the click (not inside
// a question the handler asks), so a click handler may put the result back to mrNone to keep it
// open; Escape and the close box end it with mrCancel;
// any int is a valid result (500, -3 ...).

#include "platform/ui/ModalResult.h"

#include <QDialog>

class QAbstractButton;

namespace platform::ui {

class ModalDialog : public QDialog {
    Q_OBJECT
public:
    // Window thread, like every member below.
    explicit ModalDialog(QWidget *parent = nullptr);

    // Shows the dialog modally and returns its modal result.
    int ShowModal();

    int ModalResult() const { return modalResult_; }
    // Non-zero closes the dialog when control returns to its event loop (when it is showing).
    void SetModalResult(int result);

    // Clicking the button sets the dialog's modal result. Bind it before connecting the
    // button's own click handlers, so that they run after the result is set and may undo it.
    void SetButtonModalResult(QAbstractButton *button, int result);

    // QDialog: closing ends with the result given, without waiting.
    void done(int result) override;
    // QDialog: Escape and the close box.
    void reject() override;

private:
    void CloseIfResult();

    // How often a close that waits for a nested event loop (a question asked by the handler)
    // looks again.
    static constexpr int kNestedLoopRecheckMs = 20;

    int modalResult_ = mrNone;
    bool closePending_ = false;
    int closeLoopLevel_ = 0; // the event loop depth at which the result was set
    int execLoopLevel_ = 0;  // the depth of the dialog's own loop while ShowModal runs; else 0
};

} // namespace platform::ui

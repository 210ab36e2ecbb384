#include "platform/ui/ModalDialog.h"

#include <QAbstractButton>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

namespace platform::ui {

ModalDialog::ModalDialog(QWidget *parent) : QDialog(parent)
{
}

int ModalDialog::ShowModal()
{
    modalResult_ = mrNone;
    const int outer = execLoopLevel_;
    execLoopLevel_ = QThread::currentThread()->loopLevel() + 1;
    const int result = exec();
    execLoopLevel_ = outer;
    return result;
}

void ModalDialog::SetModalResult(int result)
{
    modalResult_ = result;
    if (result == mrNone || closePending_)
        return;
    closePending_ = true;
    closeLoopLevel_ = QThread::currentThread()->loopLevel();
    QMetaObject::invokeMethod(this, &ModalDialog::CloseIfResult, Qt::QueuedConnection);
}

void ModalDialog::CloseIfResult()
{
    // A handler that asks a question after the result was set runs the question's own event
    // loop: the result is not final until the handler returns to the loop that set it.
    const int home = execLoopLevel_ > 0 ? execLoopLevel_ : closeLoopLevel_;
    if (QThread::currentThread()->loopLevel() > home) {
        QTimer::singleShot(kNestedLoopRecheckMs, this, &ModalDialog::CloseIfResult);
        return;
    }
    closePending_ = false;
    if (modalResult_ != mrNone && isVisible())
        done(modalResult_);
}

void ModalDialog::SetButtonModalResult(QAbstractButton *button, int result)
{
    connect(button, &QAbstractButton::clicked, this, [this, result] { SetModalResult(result); });
}

void ModalDialog::done(int result)
{
    modalResult_ = result;
    QDialog::done(result);
}

void ModalDialog::reject()
{
    done(mrCancel);
}

} // namespace platform::ui

#pragma once
// The message table of a receiver: handlers keyed by message number, run when a window
// message reaches the receiver. Create it as a child of the receiver, on the receiver's
// thread; it filters the receiver's events and dies with it.

#include <QObject>
#include <functional>
#include <unordered_map>

namespace platform::ui {

class WindowMessageHandlers : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(quintptr wparam, qintptr lparam)>;

    // Receiver's thread. The receiver owns the table (it is the table's parent).
    explicit WindowMessageHandlers(QObject *receiver);

    // Receiver's thread. Sets (or with an empty handler removes) the handler of a message.
    void On(unsigned message, Handler handler);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unordered_map<unsigned, Handler> handlers_;
};

} // namespace platform::ui

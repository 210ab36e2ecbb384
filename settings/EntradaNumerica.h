#pragma once
// TEntradaNumerica: how the ramp dialogs' edits take a typed number. Watching its edit, it
// turns a typed "," or "." into the system decimal separator and drops a typed "-" (unless it
// watches a mask edit, which keeps its own keys), and runs the edit's leaving step when Enter
// is pressed in it or the focus moves to another control of the window (not when another
// window takes the focus, such as a message box). The entering step runs when the edit
// receives the focus from another control or with its window. An exception raised by either
// step goes to the application's exception handler with the edit as sender, as one raised by
// the edit's own event would.
//
// Window thread only. The edit owns it.

#include <QObject>
#include <functional>

class QLineEdit;

class TEntradaNumerica : public QObject {
    Q_OBJECT
public:
    enum class Teclas { Numero, Mascara };

    TEntradaNumerica(QLineEdit *edit, std::function<void()> aoSair, Teclas teclas = Teclas::Numero,
                     std::function<void()> aoEntrar = {});

    // Runs the leaving step as Enter does.
    void Sai();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void Executa(const std::function<void()> &passo);

    QLineEdit *edit_;
    std::function<void()> aoSair_, aoEntrar_;
    Teclas teclas_;
    bool dentro_ = false; // the edit holds the window's focus
};

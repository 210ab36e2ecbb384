#pragma once
// TSaidaDeControle: a control's leaving step as the class library gives it ("OnExit"): the
// signal Saiu when the focus moves from the control (or from any control inside it, such as the
// buttons of a radio group) to a control outside it in the same window; not when another
// window, a menu or a message box takes the focus. Made before the control's data binding, it
// reports after the binding has written the typed value into its field.
//
// Window thread only. A child of the control it watches.

#include <QObject>

class QWidget;

class TSaidaDeControle : public QObject {
    Q_OBJECT
public:
    explicit TSaidaDeControle(QWidget *controle);
    QWidget *Controle() const { return controle_; }

signals:
    void Saiu();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void Observa(QWidget *w);
    QWidget *controle_;
};

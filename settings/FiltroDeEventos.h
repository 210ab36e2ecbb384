#pragma once
// TFiltroDeEventos: an event filter that hands the events of the objects it watches to a
// function, so a form can take a control's keys, clicks and focus changes before the control
// does (true from the function consumes the event). Window thread only; owned by its parent.

#include <QObject>
#include <functional>
#include <utility>

class TFiltroDeEventos : public QObject {
public:
    using TFuncao = std::function<bool(QObject *observado, QEvent *evento)>;
    TFiltroDeEventos(QObject *pai, TFuncao funcao) : QObject(pai), funcao_(std::move(funcao)) {}

protected:
    bool eventFilter(QObject *observado, QEvent *evento) override { return funcao_(observado, evento); }

private:
    TFuncao funcao_;
};

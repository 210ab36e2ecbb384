#include "review/SaidaDeControle.h"

#include <QApplication>
#include <QChildEvent>
#include <QFocusEvent>
#include <QWidget>

TSaidaDeControle::TSaidaDeControle(QWidget *controle) : QObject(controle), controle_(controle)
{
    Observa(controle);
    for (QWidget *filho : controle->findChildren<QWidget *>())
        Observa(filho);
}

void TSaidaDeControle::Observa(QWidget *w) { w->installEventFilter(this); }

bool TSaidaDeControle::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::ChildAdded && objeto == controle_) {
        if (auto *w = qobject_cast<QWidget *>(static_cast<QChildEvent *>(evento)->child()))
            Observa(w);
    } else if (evento->type() == QEvent::FocusOut) {
        const Qt::FocusReason razao = static_cast<QFocusEvent *>(evento)->reason();
        const QWidget *agora = QApplication::focusWidget();
        const bool outraJanela = razao == Qt::ActiveWindowFocusReason || razao == Qt::PopupFocusReason ||
                                 (agora != nullptr && agora->window() != controle_->window());
        const bool dentro = agora != nullptr && (agora == controle_ || controle_->isAncestorOf(agora));
        if (!outraJanela && !dentro)
            emit Saiu();
    }
    return false;
}

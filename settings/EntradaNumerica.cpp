#include "settings/EntradaNumerica.h"

#include "platform/text/RegionalSettings.h"
#include "platform/ui/ExceptionBoundary.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

TEntradaNumerica::TEntradaNumerica(QLineEdit *edit, std::function<void()> aoSair, Teclas teclas,
                                   std::function<void()> aoEntrar)
    : QObject(edit), edit_(edit), aoSair_(std::move(aoSair)), aoEntrar_(std::move(aoEntrar)), teclas_(teclas)
{
    edit->installEventFilter(this);
}

void TEntradaNumerica::Sai()
{
    Executa(aoSair_);
}

void TEntradaNumerica::Executa(const std::function<void()> &passo)
{
    if (!passo)
        return;
    try {
        passo();
    } catch (...) {
        platform::ui::HandleEscapedException(edit_, std::current_exception());
    }
}

bool TEntradaNumerica::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto != edit_)
        return false;
    switch (evento->type()) {
    case QEvent::KeyPress: {
        const auto *tecla = static_cast<QKeyEvent *>(evento);
        if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
            Sai();
            return true;
        }
        if (teclas_ == Teclas::Mascara || edit_->isReadOnly())
            return false;
        const QString texto = tecla->text();
        if (texto == QStringLiteral("-"))
            return true;
        if (texto == QStringLiteral(",") || texto == QStringLiteral(".")) {
            edit_->insert(QString(platform::text::regionalSettings().decimalSeparator));
            return true;
        }
        return false;
    }
    case QEvent::FocusIn:
        if (!dentro_) {
            dentro_ = true;
            Executa(aoEntrar_);
        }
        return false;
    case QEvent::FocusOut: {
        const Qt::FocusReason razao = static_cast<QFocusEvent *>(evento)->reason();
        if (razao == Qt::ActiveWindowFocusReason || razao == Qt::PopupFocusReason)
            return false;
        dentro_ = false;
        Sai();
        return false;
    }
    case QEvent::Hide:
        dentro_ = false;
        return false;
    default:
        return false;
    }
}

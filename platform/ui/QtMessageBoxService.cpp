#include "platform/ui/QtMessageBoxService.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace platform::ui {

namespace {

struct ButtonInfo {
    int result;
    QMessageBox::StandardButton standard;
    const char *text;
};

// The Portuguese captions of the buttons, as the system's boxes show them.
constexpr ButtonInfo buttonTable[] = {
    {mrOk, QMessageBox::Ok, "OK"},
    {mrCancel, QMessageBox::Cancel, "Cancelar"},
    {mrAbort, QMessageBox::Abort, "&Anular"},
    {mrRetry, QMessageBox::Retry, "&Repetir"},
    {mrIgnore, QMessageBox::Ignore, "&Ignorar"},
    {mrYes, QMessageBox::Yes, "&Sim"},
    {mrNo, QMessageBox::No, "&Não"},
};

const ButtonInfo &Info(int result)
{
    for (const ButtonInfo &info : buttonTable)
        if (info.result == result)
            return info;
    return buttonTable[0];
}

QMessageBox::Icon QtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::None: return QMessageBox::NoIcon;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

int QtMessageBoxService::Show(const MessageBoxRequest &request)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(request.caption.Text());
    // Plain text: texts such as "<@nomepaciente@>" must not be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(request.text.Text());
    box.setIcon(QtIcon(request.icon));

    const auto results = ButtonResults(request.buttons);
    bool hasCancel = false;
    for (int result : results) {
        const ButtonInfo &info = Info(result);
        QPushButton *button = box.addButton(info.standard);
        button->setText(QString::fromUtf8(info.text));
        if (result == request.defaultButton)
            box.setDefaultButton(button);
        hasCancel = hasCancel || result == mrCancel;
    }
    // Escape and the close box answer Cancel where there is one, and OK on a lone OK button.
    if (hasCancel)
        box.setEscapeButton(QMessageBox::Cancel);
    else if (request.buttons == MessageButtons::Ok)
        box.setEscapeButton(QMessageBox::Ok);

    box.exec();
    for (int result : results)
        if (box.clickedButton() == box.button(Info(result).standard))
            return result;
    return hasCancel ? mrCancel : request.defaultButton;
}

} // namespace platform::ui

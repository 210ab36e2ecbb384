#include "platform/ui/ModalDialog.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace platform::ui;

TEST(ModalDialogTest, PlainQDialogEndsWithAnyIntResult)
{
    for (int result : {-3, -1, -4, 500, 800}) {
        QDialog dialog;
        QTimer::singleShot(0, &dialog, [&] { dialog.done(result); });
        EXPECT_EQ(dialog.exec(), result);
    }
}

TEST(ModalDialogTest, ButtonsEndTheDialogWithTheirModalResults)
{
    for (int result : {mrOk, mrCancel, 500, 700, -1, -3, -4}) {
        ModalDialog dialog;
        auto *button = new QPushButton("&Escolher protocolo", &dialog);
        dialog.SetButtonModalResult(button, result);
        QTimer::singleShot(0, button, &QPushButton::click);
        EXPECT_EQ(dialog.ShowModal(), result);
        EXPECT_EQ(dialog.ModalResult(), result);
    }
}

TEST(ModalDialogTest, ClickHandlerCanKeepTheDialogOpen)
{
    ModalDialog dialog;
    auto *ok = new QPushButton("&OK", &dialog);
    dialog.SetButtonModalResult(ok, mrOk);
    int clicks = 0;
    // The first OK is refused (a new protocol without stages, say); the second goes through.
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        if (++clicks == 1) {
            dialog.SetModalResult(mrNone);
            QTimer::singleShot(0, ok, &QPushButton::click);
        }
    });
    QTimer::singleShot(0, ok, &QPushButton::click);
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_EQ(clicks, 2);
}

TEST(ModalDialogTest, EscapeAndTheCloseBoxEndWithCancel)
{
    {
        ModalDialog dialog;
        QTimer::singleShot(0, &dialog, [&] {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&dialog, &escape);
        });
        EXPECT_EQ(dialog.ShowModal(), mrCancel);
    }
    {
        ModalDialog dialog;
        QTimer::singleShot(0, &dialog, [&] { dialog.close(); });
        EXPECT_EQ(dialog.ShowModal(), mrCancel);
    }
}

TEST(ModalDialogTest, ShowingAgainStartsWithoutAResult)
{
    ModalDialog dialog;
    dialog.SetModalResult(600);
    EXPECT_FALSE(dialog.isVisible());
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_EQ(dialog.ModalResult(), mrNone);
        dialog.SetModalResult(-3);
    });
    EXPECT_EQ(dialog.ShowModal(), -3);
}

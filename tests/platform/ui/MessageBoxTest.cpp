#include "platform/ui/MessageBox.h"
#include "platform/ui/QtMessageBoxService.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace platform::ui;
using platform::text::LoadStr;
using platform::text::StrId;
using testsupport::ScriptedMessageBoxes;

TEST(ScriptedMessageBoxesTest, AnswersTheScriptedBoxesInOrder)
{
    ScriptedMessageBoxes boxes;
    boxes.Expect(StrId{48074}, StrId{49941}, mrOk)
        .Expect("Deseja excluir o Exame nº 12?", mrNo)
        .Expect(StrId{15692}, "Atenção", mrYes);

    EXPECT_EQ(MessageBox(StrId{48074}, StrId{49941}, MessageIcon::Warning), mrOk);
    EXPECT_EQ(MessageBox(QStringLiteral("Deseja excluir o Exame nº ") + QString::number(12) + "?", StrId{49941},
                         MessageIcon::Question, MessageButtons::YesNo, mrNo),
              mrNo);
    // A string number in the script also matches a box that shows that string's text.
    EXPECT_EQ(MessageBox(LoadStr(15692), "Atenção", MessageIcon::None, MessageButtons::YesNo), mrYes);

    EXPECT_EQ(boxes.Pending(), 0u);
    ASSERT_EQ(boxes.Shown().size(), 3u);
    EXPECT_EQ(boxes.Shown()[0].caption.Id(), 49941);
    EXPECT_EQ(boxes.Shown()[0].icon, MessageIcon::Warning);
    EXPECT_EQ(boxes.Shown()[1].buttons, MessageButtons::YesNo);
    EXPECT_EQ(boxes.Shown()[1].defaultButton, mrNo);
}

TEST(ScriptedMessageBoxesTest, DefaultButtonOutsideTheSetFallsToTheFirst)
{
    struct Case {
        MessageButtons buttons;
        int asked;
        int expected;
    };
    const Case cases[] = {
        {MessageButtons::YesNo, mrNo, mrNo},
        {MessageButtons::YesNo, mrNone, mrYes},
        {MessageButtons::YesNoCancel, mrCancel, mrCancel},
        {MessageButtons::Ok, mrNo, mrOk},
        {MessageButtons::AbortRetryIgnore, 500, mrAbort},
    };
    ScriptedMessageBoxes boxes;
    for (const Case &c : cases) {
        boxes.Expect("texto", mrOk);
        MessageBox("texto", "Kinvex", MessageIcon::None, c.buttons, c.asked);
        EXPECT_EQ(boxes.Shown().back().defaultButton, c.expected) << "asked " << c.asked;
    }
}

TEST(ScriptedMessageBoxesTest, UnexpectedBoxFailsWithItsTextAndGetsTheDefaultAnswer)
{
    int answer = -1;
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessageBoxes boxes;
            answer = MessageBox("Nenhuma impressora instalada.", "Atenção!", MessageIcon::Warning,
                                MessageButtons::YesNo, mrNo);
        },
        "unexpected message box: \"Nenhuma impressora instalada.\"");
    EXPECT_EQ(answer, mrNo);

    // The wrong text, or the right text under the wrong caption, is unexpected too.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessageBoxes boxes;
            boxes.Expect("Calibração concluída.", mrOk);
            MessageBox("Valores incorretos.", "Calibração Monitor");
            MessageBox("Calibração concluída.", "Kinvex");
        },
        "expected \"Calibração concluída.\"");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessageBoxes boxes;
            boxes.Expect(StrId{15588}, StrId{47322}, mrOk);
            MessageBox(StrId{15588}, StrId{48345});
            MessageBox(StrId{15588}, StrId{47322});
        },
        "(string 48345)");
}

TEST(ScriptedMessageBoxesTest, ExpectedBoxNeverShownFailsAtTheEnd)
{
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessageBoxes boxes;
            boxes.Expect(StrId{43865}, mrOk);
        },
        "expected message box not shown: \"" + LoadStr(43865).toStdString() + "\" (string 43865)");
}

TEST(ScriptedMessageBoxesTest, RestoresTheServiceItReplaced)
{
    ScriptedMessageBoxes outer;
    outer.Expect("depois", mrOk);
    {
        ScriptedMessageBoxes inner;
        inner.Expect("antes", mrCancel);
        EXPECT_EQ(MessageBox("antes", "Kinvex", MessageIcon::None, MessageButtons::OkCancel), mrCancel);
    }
    EXPECT_EQ(MessageBox("depois", "Kinvex"), mrOk);
}

// The real dialog, driven through the offscreen platform: what a user sees and presses.
class QtMessageBoxTest : public ::testing::Test {
protected:
    // Runs `act` on the box once it is up, then returns the service's answer. A box that `act`
    // leaves open is closed, so that a failing check cannot hang the test.
    int ShowAndAct(const MessageBoxRequest &request, const std::function<void(QMessageBox &)> &act)
    {
        bool acted = false;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box == nullptr) {
                ADD_FAILURE() << "no message box came up";
                return;
            }
            acted = true;
            act(*box);
            QTimer::singleShot(0, box, [box] {
                if (!box->isVisible())
                    return;
                ADD_FAILURE() << "the box stayed open";
                box->done(0);
            });
        });
        const int answer = QtMessageBoxService().Show(request);
        EXPECT_TRUE(acted);
        return answer;
    }
};

TEST_F(QtMessageBoxTest, ShowsTheRequestAndReturnsThePressedButton)
{
    struct Case {
        MessageButtons buttons;
        int defaultButton;
        QStringList texts;
        QString press; // a button text, or empty for the Escape key
        int expected;
    };
    const Case cases[] = {
        {MessageButtons::Ok, mrOk, {"OK"}, "OK", mrOk},
        {MessageButtons::Ok, mrOk, {"OK"}, "", mrOk},
        {MessageButtons::YesNo, mrNo, {"&Sim", "&Não"}, "&Sim", mrYes},
        {MessageButtons::YesNoCancel, mrYes, {"&Sim", "&Não", "Cancelar"}, "&Não", mrNo},
        {MessageButtons::YesNoCancel, mrYes, {"&Sim", "&Não", "Cancelar"}, "", mrCancel},
        {MessageButtons::OkCancel, mrCancel, {"OK", "Cancelar"}, "", mrCancel},
        {MessageButtons::RetryCancel, mrRetry, {"&Repetir", "Cancelar"}, "&Repetir", mrRetry},
        {MessageButtons::AbortRetryIgnore, mrIgnore, {"&Anular", "&Repetir", "&Ignorar"}, "&Ignorar", mrIgnore},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.texts.join('/').toStdString() + " pressing " + c.press.toStdString());
        const MessageBoxRequest request{"<@nomepaciente@>\nsegunda linha", StrId{49941}, MessageIcon::Question,
                                        c.buttons, c.defaultButton};
        const int answer = ShowAndAct(request, [&](QMessageBox &box) {
            EXPECT_EQ(box.windowTitle(), LoadStr(49941));
            EXPECT_EQ(box.text(), "<@nomepaciente@>\nsegunda linha");
            EXPECT_EQ(box.textFormat(), Qt::PlainText);
            EXPECT_EQ(box.icon(), QMessageBox::Question);
            QStringList texts;
            QAbstractButton *toPress = nullptr;
            for (QAbstractButton *button : box.buttons()) {
                texts << button->text();
                if (button->text() == c.press)
                    toPress = button;
            }
            texts.sort();
            QStringList expectedTexts = c.texts;
            expectedTexts.sort();
            EXPECT_EQ(texts, expectedTexts);
            ASSERT_NE(box.defaultButton(), nullptr);
            const auto results = ButtonResults(c.buttons);
            const auto position = std::find(results.begin(), results.end(), c.defaultButton) - results.begin();
            EXPECT_EQ(box.defaultButton()->text(), c.texts[position]);
            if (c.press.isEmpty()) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(&box, &escape);
            } else {
                ASSERT_NE(toPress, nullptr);
                toPress->click();
            }
        });
        EXPECT_EQ(answer, c.expected);
    }
}

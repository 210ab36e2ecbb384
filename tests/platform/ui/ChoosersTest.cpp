// The colour, file and text choosers: the filters of the file dialogs, the scripted double the
// tests use, and each real dialog driven once the way a user would, so the double is known to
// stand for something real.
#include "platform/ui/Choosers.h"
#include "platform/ui/FileFilter.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedChoosers.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace platform::ui;
using platform::text::StrId;
using testsupport::ScriptedChoosers;

TEST(FileFilterTest, EntriesAndPatternsInAnyLetterCase)
{
    const QList<FileFilterEntry> entries =
        ParseFileFilter(QStringLiteral("Arquivos BMP|*.bmp|Imagens|*.jpg; *.JPEG|Todos os arquivos|*.*|Sem padrão"));
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0].description, QStringLiteral("Arquivos BMP"));
    EXPECT_EQ(entries[1].patterns, QStringList({"*.jpg", "*.JPEG"}));
    EXPECT_EQ(entries[3].patterns, QStringList({"*"}));
    EXPECT_TRUE(ParseFileFilter(QString()).isEmpty());

    struct Case {
        const char *name;
        QStringList patterns;
        bool matches;
    };
    const Case cases[] = {
        {"EXAME.BMP", {"*.bmp"}, true},        {"exame.Bmp", {"*.BMP"}, true},
        {"exame.bmp.txt", {"*.bmp"}, false},   {"LEIAME", {"*.*"}, true},
        {"foto.jpeg", {"*.jpg", "*.jpeg"}, true}, {"Exame12.kvx", {"exame??.kvx"}, true},
        {"Exame1.kvx", {"exame??.kvx"}, false}, {"ação.TXT", {"AÇÃO.txt"}, true},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(MatchesFilePatterns(name, c.patterns), c.matches) << c.name;
        // The form given to Qt's dialog matches the same names on a case-sensitive file system.
        bool qtMatches = false;
        for (const QString &p : c.patterns)
            qtMatches = qtMatches || QRegularExpression::fromWildcard(CaseInsensitivePattern(p), Qt::CaseSensitive)
                                         .match(name)
                                         .hasMatch();
        EXPECT_EQ(qtMatches, c.matches) << c.name;
    }
}

TEST(ScriptedChoosersTest, AnswersInOrderAndKeepsTheRequests)
{
    ScriptedChoosers choosers;
    choosers.ExpectColor(0x00FFFFFF, 0x00336699)
        .ExpectColor(std::nullopt)
        .ExpectFile(FileDialogKind::Save, QStringLiteral("/tmp/laudo.rtf"))
        .ExpectText(StrId{40012}, QStringLiteral("Esteira"))
        .ExpectText("Nome:", std::nullopt)
        .ExpectFont(FontChoice{QStringLiteral("Arial"), 12, true})
        .ExpectFont(std::nullopt);

    EXPECT_EQ(ChooseColor(0x7FFFFFFF), 0x00336699); // the high byte is no part of the colour
    EXPECT_EQ(ChooseColor(0x000000FF), std::nullopt);
    FileRequest request;
    request.kind = FileDialogKind::Save;
    request.filter = QStringLiteral("Arquivos RTF|*.rtf");
    EXPECT_EQ(ChooseFile(request), QStringLiteral("/tmp/laudo.rtf"));
    EXPECT_EQ(InputQuery("Kinvex", StrId{40012}, QString()), QStringLiteral("Esteira"));
    EXPECT_EQ(InputQuery("Kinvex", "Nome:", QStringLiteral("Bruce")), std::nullopt);
    const FontChoice inicio{QStringLiteral("Times New Roman"), 8};
    EXPECT_EQ(ChooseFont(inicio), (FontChoice{QStringLiteral("Arial"), 12, true}));
    EXPECT_EQ(ChooseFont(inicio), std::nullopt);

    EXPECT_EQ(choosers.Pending(), 0u);
    EXPECT_EQ(choosers.ColorStarts(), (std::vector<platform::canvas::TColor>{0x00FFFFFF, 0x000000FF}));
    ASSERT_EQ(choosers.FileRequests().size(), 1u);
    EXPECT_EQ(choosers.FileRequests()[0].filter, QStringLiteral("Arquivos RTF|*.rtf"));
    EXPECT_EQ(choosers.TextRequests()[1].text, QStringLiteral("Bruce"));
    EXPECT_EQ(choosers.FontStarts(), (std::vector<FontChoice>{inicio, inicio}));
}

TEST(ScriptedChoosersTest, UnexpectedOrMissingChoosersFail)
{
    std::optional<platform::canvas::TColor> answer = 1;
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedChoosers choosers;
            answer = ChooseColor(0x00C0C0C0);
        },
        "unexpected colour dialog on 0x00C0C0C0");
    EXPECT_EQ(answer, std::nullopt);
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedChoosers choosers;
            choosers.ExpectColor(0x00808080, 0x0);
            ChooseColor(0x00C0C0C0);
            ChooseColor(0x00808080);
        },
        "expected one on 0x00808080");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedChoosers choosers;
            choosers.ExpectFile(FileDialogKind::Open, QStringLiteral("/tmp/a.fdb"));
            FileRequest save;
            save.kind = FileDialogKind::Save;
            ChooseFile(save);
            ChooseFile(FileRequest());
        },
        "unexpected save file dialog");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedChoosers choosers;
            choosers.ExpectText("Nome:", QString());
        },
        "expected text box not started: \"Nome:\"");
}

// The real dialogs under the offscreen platform.
class RealChooserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousColor_ = SetColorChooserService(nullptr);
        previousFile_ = SetFileChooserService(nullptr);
        previousText_ = SetTextInputService(nullptr);
        previousFont_ = SetFontChooserService(nullptr);
    }
    void TearDown() override
    {
        SetColorChooserService(previousColor_);
        SetFileChooserService(previousFile_);
        SetTextInputService(previousText_);
        SetFontChooserService(previousFont_);
    }

    // Runs `act` on the dialog once it is up; a dialog `act` leaves open is cancelled, so a
    // failing check cannot hang the test.
    template <typename Dialog>
    void WhenUp(const std::function<void(Dialog &)> &act)
    {
        QTimer::singleShot(0, [act] {
            auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                ADD_FAILURE() << "no dialog came up";
                return;
            }
            act(*dialog);
            QTimer::singleShot(0, dialog, [dialog] {
                if (!dialog->isVisible())
                    return;
                ADD_FAILURE() << "the dialog stayed open";
                dialog->reject();
            });
        });
    }

    static QPushButton *Ok(QWidget &dialog)
    {
        auto *box = dialog.findChild<QDialogButtonBox *>();
        return box != nullptr ? box->button(QDialogButtonBox::Ok) : nullptr;
    }

private:
    ColorChooserService *previousColor_ = nullptr;
    FileChooserService *previousFile_ = nullptr;
    TextInputService *previousText_ = nullptr;
    FontChooserService *previousFont_ = nullptr;
};

TEST_F(RealChooserTest, FontDialogStartsOnTheFontAndAnswersTheOneChosen)
{
    WhenUp<QFontDialog>([](QFontDialog &d) {
        EXPECT_EQ(d.currentFont().pointSize(), 11);
        EXPECT_TRUE(d.currentFont().italic());
        QFont outra = d.currentFont();
        outra.setPointSize(14);
        d.setCurrentFont(outra);
        ASSERT_NE(Ok(d), nullptr);
        EXPECT_EQ(Ok(d)->text(), QStringLiteral("OK"));
        QTest::mouseClick(Ok(d), Qt::LeftButton);
    });
    const FontChoice inicio{QStringLiteral("Liberation Serif"), 11, false, true, true, false, 0x000000FF};
    const std::optional<FontChoice> escolhida = ChooseFont(inicio);
    ASSERT_TRUE(escolhida.has_value());
    EXPECT_EQ(escolhida->pointSize, 14);
    EXPECT_TRUE(escolhida->underline);
    EXPECT_EQ(escolhida->color, 0x000000FFu) << "the colour goes through";

    WhenUp<QFontDialog>([](QFontDialog &d) { QTest::keyClick(&d, Qt::Key_Escape); });
    EXPECT_EQ(ChooseFont(inicio), std::nullopt);
}

TEST_F(RealChooserTest, ColorDialogStartsOnTheColourAndAnswersTheOneTyped)
{
    WhenUp<QColorDialog>([](QColorDialog &d) {
        EXPECT_EQ(d.currentColor(), QColor(0x66, 0x99, 0xCC)); // 0x00CC9966
        QLineEdit *html = nullptr;
        for (QLineEdit *edit : d.findChildren<QLineEdit *>())
            if (edit->text().startsWith(QLatin1Char('#')))
                html = edit;
        ASSERT_NE(html, nullptr);
        html->selectAll();
        QTest::keyClicks(html, QStringLiteral("#996633"));
        ASSERT_NE(Ok(d), nullptr);
        EXPECT_EQ(Ok(d)->text(), QStringLiteral("OK"));
        QTest::mouseClick(Ok(d), Qt::LeftButton);
    });
    EXPECT_EQ(ChooseColor(0x00CC9966), 0x00336699);

    WhenUp<QColorDialog>([](QColorDialog &d) { QTest::keyClick(&d, Qt::Key_Escape); });
    EXPECT_EQ(ChooseColor(0x00CC9966), std::nullopt);
}

TEST_F(RealChooserTest, SaveDialogAddsTheDefaultExtensionInTheFolderGiven)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FileRequest request;
    request.kind = FileDialogKind::Save;
    request.title = QStringLiteral("Salvar imagem");
    request.filter = QStringLiteral("Arquivos BMP|*.bmp");
    request.defaultExt = QStringLiteral("bmp");
    request.initialDir = dir.path();
    WhenUp<QFileDialog>([](QFileDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Salvar imagem"));
        auto *name = d.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        QTest::keyClicks(name, QStringLiteral("laudo"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    EXPECT_EQ(ChooseFile(request), QDir(dir.path()).absoluteFilePath(QStringLiteral("laudo.bmp")));
}

// The dialog starts on the filter asked for and answers the one the user left chosen; the
// scripted double answers the filter it was given, or the one the request started on.
TEST_F(RealChooserTest, SaveDialogAnswersTheFilterChosen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FileRequest request;
    request.kind = FileDialogKind::Save;
    request.filter = QStringLiteral("Bitmaps (*.bmp)|*.bmp|GIF (*.gif)|*.gif");
    request.initialDir = dir.path();
    request.filterIndex = 2;
    WhenUp<QFileDialog>([](QFileDialog &d) {
        auto *tipos = d.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(tipos, nullptr);
        EXPECT_EQ(tipos->currentIndex(), 1);
        tipos->setCurrentIndex(0);
        emit tipos->activated(0);
        auto *name = d.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        QTest::keyClicks(name, QStringLiteral("Registro"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    const std::optional<FileChoice> escolha = ChooseFileAndFilter(request);
    ASSERT_TRUE(escolha);
    EXPECT_EQ(escolha->path, QDir(dir.path()).absoluteFilePath(QStringLiteral("Registro")));
    EXPECT_EQ(escolha->filterIndex, 1);

    ScriptedChoosers choosers;
    choosers.ExpectFile(FileDialogKind::Save, QStringLiteral("/tmp/a"))
        .ExpectFile(FileDialogKind::Save, QStringLiteral("/tmp/b"), 1)
        .ExpectFile(FileDialogKind::Save, std::nullopt, 1);
    EXPECT_EQ(ChooseFileAndFilter(request)->filterIndex, 2);
    EXPECT_EQ(ChooseFileAndFilter(request)->filterIndex, 1);
    EXPECT_FALSE(ChooseFileAndFilter(request));
}

TEST_F(RealChooserTest, TextBoxShowsCaptionPromptAndPresetAndAnswersTheEdit)
{
    WhenUp<QInputDialog>([](QInputDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Protocolo"));
        EXPECT_EQ(d.labelText(), QStringLiteral("Nome do protocolo:"));
        auto *edit = d.findChild<QLineEdit *>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), QStringLiteral("Bruce"));
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("Ellestad"));
        QTest::mouseClick(Ok(d), Qt::LeftButton);
    });
    EXPECT_EQ(InputQuery("Protocolo", "Nome do protocolo:", QStringLiteral("Bruce")), QStringLiteral("Ellestad"));
}

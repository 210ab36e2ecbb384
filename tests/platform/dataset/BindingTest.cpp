// Data-aware controls and the table model: what they show, how edits reach the dataset, and
// which errors reach the application's exception handler.
#include "DataSetFixture.h"

#include "platform/db/ui/DBControlBindings.h"
#include "platform/db/ui/EditMask.h"
#include "platform/db/ui/TDataSetTableModel.h"
#include "platform/text/Errors.h"
#include "platform/ui/ExceptionBoundary.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace dstest;

namespace {

TEST(EditMask, TranslatesTheClassLibraryMasks)
{
    const struct {
        const char *mask;
        const char *qt;
        bool saveLiterals;
    } cases[] = {
        {"00/00/0000", "99/99/9999;_", true},
        {"!90:00;1;_", "09:99;_", true},
        {"!00:00:00;1;_", "99:99:99;_", true},
        {"LL-0;0;*", "AA-9;*", false},
        {">ccc<a", ">xxx<n;_", true},
        {"\\A0_9", "\\A9 0;_", true},
    };
    for (const auto &c : cases) {
        EditMask m(c.mask);
        EXPECT_EQ(m.qtMask(), c.qt) << c.mask;
        EXPECT_EQ(m.saveLiterals(), c.saveLiterals) << c.mask;
    }
    EditMask date("00/00/0000");
    EXPECT_TRUE(date.isBlank("//"));
    EXPECT_FALSE(date.isBlank("1//"));
    EditMask code("LL-0;0;*");
    EXPECT_EQ(code.fieldText("AB-1"), "AB1");
    EXPECT_TRUE(EditMask().empty());
}

// Catches what reaches the application's exception handler.
struct Handler {
    std::vector<std::exception_ptr> errors;
    std::vector<QObject *> senders;
    platform::ui::ExceptionHandler previous;
    Handler()
    {
        previous = platform::ui::SetExceptionHandler([this](QObject *sender, std::exception_ptr e) {
            errors.push_back(e);
            senders.push_back(sender);
        });
    }
    ~Handler() { platform::ui::SetExceptionHandler(previous); }
    template <typename E> bool last() const
    {
        if (errors.empty())
            return false;
        try {
            std::rethrow_exception(errors.back());
        } catch (const E &) {
            return true;
        } catch (...) {
            return false;
        }
    }
};

// Exams: Data (mask), Hora (display and mask), Peso (display), Filtro, Assintomatico, Ergometro.
struct Exams {
    TClientDataSet ds{"pClientDataSetExames"};
    TableProvider provider;
    Exams()
    {
        ds.AddField({"Data", FieldType::Date}).SetEditMask("00/00/0000");
        TField &hora = ds.AddField({"Hora", FieldType::Time});
        hora.SetDisplayFormat("hh:nn:ss");
        hora.SetEditMask("!90:00;1;_");
        ds.AddField({"Peso", FieldType::Float}).SetDisplayFormat("0.0");
        ds.AddField({"FILTRO60HZ", FieldType::SmallInt});
        ds.AddField({"Assintomatico", FieldType::String, 12});
        ds.AddField({"Ergometro", FieldType::String, 30});
        provider.columns = {{"Data", FieldType::Date},     {"Hora", FieldType::Time},
                            {"Peso", FieldType::Float},    {"FILTRO60HZ", FieldType::SmallInt},
                            {"Assintomatico", FieldType::String, 12}, {"Ergometro", FieldType::String, 30}};
        provider.rows = {{QDate(2024, 12, 25), QTime(7, 30, 15), 70.0, std::int16_t(1), QString("Sim"), QString("Esteira")},
                         {QDate(2025, 1, 2), QTime(14, 5), 81.25, std::int16_t(0), QString("Não"), QString("Bicicleta")}};
        ds.SetProvider(&provider);
        ds.Open();
    }
};

void focus(QWidget &w, QEvent::Type type)
{
    QFocusEvent e(type, Qt::TabFocusReason);
    QApplication::sendEvent(&w, &e);
}

void type(QLineEdit &edit, const QString &text)
{
    edit.selectAll();
    QTest::keyClicks(&edit, text);
}

TEST(DBEdit, ShowsDisplayTextAndEditsUnderTheMask)
{
    Exams e;
    QLineEdit hora, data;
    new DBEditBinding(&hora, e.ds, "Hora");
    new DBEditBinding(&data, e.ds, "data");
    EXPECT_EQ(hora.text(), "07:30:15");
    EXPECT_EQ(DBFieldBinding::BoundField(&data), &e.ds.FieldByName("Data"));

    int edits = 0;
    e.ds.BeforeEdit = [&](TClientDataSet &) { ++edits; };
    focus(data, QEvent::FocusIn);
    EXPECT_EQ(data.displayText(), "25/12/2024");
    type(data, "01022025");
    EXPECT_EQ(e.ds.State(), TDataSetState::dsEdit);
    EXPECT_EQ(edits, 1);
    focus(data, QEvent::FocusOut);
    EXPECT_EQ(e.ds.FieldByName("Data").AsVariant(), Value(QDate(2025, 2, 1)));

    focus(hora, QEvent::FocusIn);
    EXPECT_EQ(hora.displayText(), "07:30");
    type(hora, "0945");
    e.ds.Post(); // the typed text is written before the post
    EXPECT_EQ(e.ds.FieldByName("Hora").AsVariant(), Value(QTime(9, 45)));
    focus(hora, QEvent::FocusOut);
    EXPECT_EQ(hora.text(), "09:45:00");

    e.ds.Next(); // the controls follow the row
    EXPECT_EQ(hora.text(), "14:05:00");
    EXPECT_EQ(data.text(), "02/01/2025");
}

TEST(DBEdit, BadTextsGoToTheExceptionHandlerAndChangeNothing)
{
    Exams e;
    Handler handler;
    QLineEdit data;
    new DBEditBinding(&data, e.ds, "Data");

    focus(data, QEvent::FocusIn);
    type(data, "0102");
    focus(data, QEvent::FocusOut);
    EXPECT_TRUE(handler.last<EDBEditError>());
    EXPECT_EQ(handler.senders.back(), &data);
    EXPECT_EQ(data.displayText(), "01/02/____"); // the typed text stays for correction

    type(data, "31022025");
    focus(data, QEvent::FocusOut);
    EXPECT_TRUE(handler.last<platform::EConvertError>());
    EXPECT_EQ(e.ds.FieldByName("Data").AsVariant(), Value(QDate(2024, 12, 25)));

    QTest::keyClick(&data, Qt::Key_Escape); // back to the field's value
    EXPECT_EQ(data.displayText(), "25/12/2024");
    focus(data, QEvent::FocusOut);
    EXPECT_EQ(handler.errors.size(), 2u);

    focus(data, QEvent::FocusIn);
    data.selectAll();
    QTest::keyClick(&data, Qt::Key_Backspace);
    focus(data, QEvent::FocusOut); // an emptied mask clears the field
    EXPECT_TRUE(e.ds.FieldByName("Data").IsNull());
}

TEST(DBEdit, RefusedEditLeavesTheTextAlone)
{
    Exams e;
    Handler handler;
    QLineEdit peso;
    new DBEditBinding(&peso, e.ds, "Peso");
    e.ds.BeforeEdit = [](TClientDataSet &) { platform::Abort(); };
    focus(peso, QEvent::FocusIn);
    EXPECT_EQ(peso.text(), "70,0");
    QTest::keyClicks(&peso, "5");
    EXPECT_EQ(peso.text(), "70,0");
    EXPECT_EQ(e.ds.State(), TDataSetState::dsBrowse);
    EXPECT_TRUE(handler.errors.empty()); // the silent abort is swallowed
}

TEST(DBMemo, TakesAtMostItsLengthAndWritesOnPost)
{
    Exams e;
    QPlainTextEdit memo, semLimite;
    auto *ligacao = new DBMemoBinding(&memo, e.ds, "Ergometro", 10);
    new DBMemoBinding(&semLimite, e.ds, "Assintomatico");
    EXPECT_EQ(memo.toPlainText(), "Esteira");
    EXPECT_EQ(ligacao->MaxLength(), 10);
    EXPECT_EQ(DBFieldBinding::BoundField(&semLimite)->Size(), 12); // the field's size by default

    memo.moveCursor(QTextCursor::End);
    QTest::keyClicks(&memo, " 12345"); // the fourth character past the limit is not taken
    EXPECT_EQ(memo.toPlainText(), "Esteira 12");
    EXPECT_EQ(e.ds.State(), TDataSetState::dsEdit);
    e.ds.Post(); // the text is written before the post
    EXPECT_EQ(e.ds.FieldByName("Ergometro").AsString(), "Esteira 12");

    // A paste is cut at the limit; Escape puts the field's value back.
    memo.selectAll();
    QApplication::clipboard()->setText("Cicloergometro");
    QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(memo.toPlainText(), "Cicloergom");
    QTest::keyClick(&memo, Qt::Key_Escape);
    EXPECT_EQ(memo.toPlainText(), "Esteira 12");

    QTest::keyClicks(&semLimite, "abcdefghijklmn");
    EXPECT_EQ(semLimite.toPlainText().size(), 12);
    e.ds.Cancel();
    e.ds.Next(); // the memo follows the row
    EXPECT_EQ(memo.toPlainText(), "Bicicleta");
}

TEST(DBCheckBoxAndComboBox, WriteTheirFieldsAndFollowTheRow)
{
    Exams e;
    QCheckBox filtro, assintomatico;
    new DBCheckBoxBinding(&filtro, e.ds, "FILTRO60HZ");
    auto *sim = new DBCheckBoxBinding(&assintomatico, e.ds, "Assintomatico");
    sim->SetValueChecked("Sim");
    sim->SetValueUnchecked("Não");
    QComboBox ergometro;
    ergometro.addItems({"Esteira", "Bicicleta"});
    new DBComboBoxBinding(&ergometro, e.ds, "Ergometro");

    EXPECT_TRUE(filtro.isChecked());
    EXPECT_TRUE(assintomatico.isChecked());
    EXPECT_EQ(ergometro.currentText(), "Esteira");

    filtro.click();
    assintomatico.click();
    ergometro.setCurrentIndex(1);
    emit ergometro.activated(1);
    EXPECT_EQ(e.ds.State(), TDataSetState::dsEdit);
    e.ds.Post();
    EXPECT_EQ(e.ds.FieldByName("FILTRO60HZ").AsVariant(), Value(std::int16_t(0)));
    EXPECT_EQ(e.ds.FieldByName("Assintomatico").AsString(), "Não");
    EXPECT_EQ(e.ds.FieldByName("Ergometro").AsString(), "Bicicleta");

    e.ds.Next();
    e.ds.Edit();
    e.ds.FieldByName("FILTRO60HZ").SetAsInteger(1);
    EXPECT_TRUE(filtro.isChecked());
    EXPECT_FALSE(assintomatico.isChecked());
    EXPECT_EQ(ergometro.currentText(), "Bicicleta");
}

TEST(TableModel, ShowsAndEditsThroughTheDataSet)
{
    TClientDataSet ds("pClientDataSetPacientes");
    TableProvider p;
    openWith(ds, p, {patient(1, "Ana", QDate(1970, 1, 1), 70.5), patient(2, "Bia", QDate(1980, 1, 1), 60)});
    ds.FieldByName("Peso").SetDisplayFormat("0.00");
    ds.FieldByName("Nascimento").SetDisplayLabel("Nascimento do paciente");
    TDataSetTableModel model(ds);
    QSignalSpy current(&model, &TDataSetTableModel::currentRowChanged);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "Nascimento do paciente");
    EXPECT_EQ(model.data(model.index(0, 3)).toString(), "70,50");
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), "01/01/1980");

    int scrolls = 0, edits = 0;
    ds.AfterScroll = [&](TClientDataSet &) { ++scrolls; };
    ds.BeforeEdit = [&](TClientDataSet &) { ++edits; };
    model.setCurrentRow(1);
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(scrolls, 1);
    ASSERT_FALSE(current.isEmpty());
    EXPECT_EQ(current.last().at(0).toInt(), 1);

    EXPECT_TRUE(model.setData(model.index(0, 1), "Alice"));
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "Alice");
    ds.Post();
    EXPECT_EQ(ds.ChangeCount(), 1);

    ds.Next();
    ds.Insert(); // shown before the current row while it is being inserted
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.currentRow(), 1);
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "");
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), "Bia");
    ds.Cancel();
    EXPECT_EQ(model.rowCount(), 2);

    Handler handler;
    EXPECT_FALSE(model.setData(model.index(1, 3), "abc"));
    EXPECT_TRUE(handler.last<platform::EConvertError>());
    EXPECT_EQ(handler.senders.back(), &model);
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("Peso").AsFloat(), 60.0);
}

} // namespace

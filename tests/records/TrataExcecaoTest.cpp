// The application's exception handler: which error in which control gets which message, and
// what the control holds afterwards.
#include "records/TrataExcecao.h"

#include "platform/db/DbError.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/ui/DBControlBindings.h"
#include "platform/db/ui/EditMask.h"
#include "platform/text/Errors.h"
#include "platform/ui/ExceptionBoundary.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

using namespace platform::db;
using platform::ui::mrOk;

const QString Esc = QStringLiteral("\n\nUse a tecla 'ESC' para desfazer as alterações.");

enum class Remetente { Nenhum, CaixaDeDados, CaixaSimples, EditorDeCombo, Botao };

// An empty dataset open with one field of each kind the handler tells apart.
struct Campos {
    TClientDataSet ds{"pClientDataSetExames"};
    Campos()
    {
        ds.AddField({"Data", FieldType::Date});
        ds.AddField({"Hora", FieldType::Time});
        ds.AddField({"Momento", FieldType::DateTime});
        ds.AddField({"Carga", FieldType::Integer});
        ds.Open();
    }
    static const char *Nome(FieldType tipo)
    {
        switch (tipo) {
        case FieldType::Date: return "Data";
        case FieldType::Time: return "Hora";
        case FieldType::DateTime: return "Momento";
        default: return "Carga";
        }
    }
};

TEST(TrataExcecao, MessageAndEditTextByErrorClassSenderAndFieldType)
{
    const auto convert = [] { return std::make_exception_ptr(platform::EConvertError("'abc' is not a valid integer value")); };
    const auto database = [] { return std::make_exception_ptr(EDatabaseError("Field 'Data' must have a value")); };
    const auto firebird = [] {
        return std::make_exception_ptr(EFirebirdError("conversion error from string \"abc\"", {335544334}, -413, "22018", false));
    };
    const auto mascara = [] { return std::make_exception_ptr(EDBEditError()); };
    const auto outra = [] { return std::make_exception_ptr(std::runtime_error("List index out of bounds (3)")); };
    const auto semClasse = [] { return std::make_exception_ptr(42); };
    const QString app; // the standard report: the message under the application's title

    const struct {
        const char *caso;
        std::function<std::exception_ptr()> excecao;
        Remetente remetente;
        FieldType tipo;
        QString digitado;
        QString anterior; // TextoAnteriorEdicao
        QString mensagem;
        QString titulo;
        QString depois;
        bool foco;
    } casos[] = {
        {"mask, data-aware", mascara, Remetente::CaixaDeDados, FieldType::Date, "01/02/", "9", "Valor inválido!" + Esc, "Kinvex", "01/02/", false},
        {"mask, no sender", mascara, Remetente::Nenhum, FieldType::Date, "", "", "Valor inválido!" + Esc, "Kinvex", "", false},
        {"convert, date", convert, Remetente::CaixaDeDados, FieldType::Date, "31/02/2025", "9", "31/02/2025 não é uma data válida!" + Esc, "Kinvex", "31/02/2025", false},
        {"database, time", database, Remetente::CaixaDeDados, FieldType::Time, "25:61", "9", "25:61 não é um tempo válido!" + Esc, "Kinvex", "25:61", false},
        {"convert, date and time", convert, Remetente::CaixaDeDados, FieldType::DateTime, "32/01/2025 10:00", "9", "32/01/2025 10:00 não é um valor válido!", "Kinvex", "32/01/2025 10:00", false},
        {"convert, integer", convert, Remetente::CaixaDeDados, FieldType::Integer, "12a", "9", "12a não é um valor válido!", "Kinvex", "12a", false},
        {"driver error, data-aware", firebird, Remetente::CaixaDeDados, FieldType::Date, "31/02/2025", "9", "conversion error from string \"abc\"", app, "31/02/2025", false},
        {"convert, blanks", convert, Remetente::CaixaSimples, {}, "   ", "72", "'Branco' não é um valor válido!", "Kinvex", "72", true},
        {"convert, empty", convert, Remetente::CaixaSimples, {}, "", "72", "'Branco' não é um valor válido!", "Kinvex", "72", true},
        {"database, plain", database, Remetente::CaixaSimples, {}, " 1,2,3 ", "", " 1,2,3  não é um valor válido!", "Kinvex", "", true},
        {"driver error, plain", firebird, Remetente::CaixaSimples, {}, "abc", "72", "conversion error from string \"abc\"", app, "abc", false},
        {"other error, plain", outra, Remetente::CaixaSimples, {}, "abc", "72", "List index out of bounds (3)", app, "abc", false},
        {"convert, combo box editor", convert, Remetente::EditorDeCombo, {}, "abc", "72", "'abc' is not a valid integer value", app, "abc", false},
        {"convert, button", convert, Remetente::Botao, {}, "", "72", "'abc' is not a valid integer value", app, "", false},
        {"convert, no sender", convert, Remetente::Nenhum, {}, "", "72", "'abc' is not a valid integer value", app, "", false},
        {"not a std::exception", semClasse, Remetente::Nenhum, {}, "", "", "Exceção desconhecida.", app, "", false},
    };

    for (const auto &c : casos) {
        Campos campos;
        QWidget janela;
        auto *layout = new QVBoxLayout(&janela);
        auto *outra = new QLineEdit;
        auto *caixa = new QLineEdit;
        auto *combo = new QComboBox;
        combo->setEditable(true);
        auto *botao = new QPushButton("OK");
        for (QWidget *w : {static_cast<QWidget *>(outra), static_cast<QWidget *>(caixa), static_cast<QWidget *>(combo),
                           static_cast<QWidget *>(botao)})
            layout->addWidget(w);
        janela.show();
        outra->setFocus();

        QLineEdit *texto = caixa;
        QObject *remetente = nullptr;
        switch (c.remetente) {
        case Remetente::Nenhum: break;
        case Remetente::CaixaDeDados:
            new DBEditBinding(caixa, campos.ds, Campos::Nome(c.tipo));
            remetente = caixa;
            break;
        case Remetente::CaixaSimples: remetente = caixa; break;
        case Remetente::EditorDeCombo:
            texto = combo->lineEdit();
            remetente = texto;
            break;
        case Remetente::Botao: remetente = botao; break;
        }
        texto->setText(c.digitado);

        {
            testsupport::ScriptedMessageBoxes caixas;
            caixas.Expect(c.mensagem, c.titulo.isNull() ? QGuiApplication::applicationDisplayName() : c.titulo, mrOk);
            TrataExcecao(remetente, c.excecao(), c.anterior);
            ASSERT_EQ(caixas.Shown().size(), 1u) << c.caso;
            EXPECT_EQ(caixas.Shown()[0].icon, platform::ui::MessageIcon::Error) << c.caso;
            EXPECT_EQ(caixas.Pending(), 0u) << c.caso;
        }
        EXPECT_EQ(texto->text(), c.depois) << c.caso;
        EXPECT_EQ(janela.focusWidget(), c.foco ? static_cast<QWidget *>(caixa) : outra) << c.caso;
    }
}

// A row of exams with a masked date, read through a provider.
struct Exames : DataSetProvider {
    TClientDataSet ds{"pClientDataSetExames"};
    Exames()
    {
        ds.AddField({"Data", FieldType::Date}).SetEditMask("00/00/0000");
        ds.SetProvider(this);
        ds.Open();
    }
    void Fetch(TClientDataSet &d) override { d.LoadData({{"Data", FieldType::Date}}, {{QDate(2024, 12, 25)}}); }
};

void Foco(QWidget &w, QEvent::Type tipo)
{
    QFocusEvent e(tipo, Qt::TabFocusReason);
    QApplication::sendEvent(&w, &e);
}

TEST(TrataExcecao, ImpossibleDateTypedIntoADataAwareEditIsNamedAndKept)
{
    Exames exames;
    QLineEdit data;
    new DBEditBinding(&data, exames.ds, "Data");
    const auto anterior = platform::ui::SetExceptionHandler(
        [](QObject *sender, std::exception_ptr e) { TrataExcecao(sender, e, QStringLiteral("01/01/2000")); });

    testsupport::ScriptedMessageBoxes caixas;
    caixas.Expect("31/02/2025 não é uma data válida!" + Esc, "Kinvex", mrOk);
    Foco(data, QEvent::FocusIn);
    data.selectAll();
    QTest::keyClicks(&data, "31022025");
    Foco(data, QEvent::FocusOut);
    platform::ui::SetExceptionHandler(anterior);

    EXPECT_EQ(caixas.Pending(), 0u);
    EXPECT_EQ(data.displayText(), "31/02/2025");
    EXPECT_EQ(exames.ds.FieldByName("Data").AsVariant(), Value(QDate(2024, 12, 25)));
}

} // namespace

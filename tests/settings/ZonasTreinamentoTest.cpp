// The "Ventilometria" page's prescription patterns and training zones without a database: the
// selection step, the zones' validation, the pattern and zone buttons, the grid's keys, and the
// pattern save dialog over the same table.

#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/db/ui/TDBGrid.h"
#include "platform/memtable/TSQLMemTable.h"
#include "platform/text/StringTable.h"
#include "platform/ui/ModalResult.h"
#include "settings/PadroesPrescricao.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "settings/TpFrmSalvarPadraoPrescricao.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedChoosers.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

using platform::db::TClientDataSet;
using platform::db::TDataSetState;
using platform::text::StrId;
using platform::ui::MessageIcon;
using platform::ui::mrNo;
using platform::ui::mrOk;
using platform::ui::mrYes;
using testsupport::ScriptedChoosers;
using testsupport::ScriptedMessageBoxes;

namespace {

struct Zona {
    const char *nome;
    std::optional<double> inf;
    const char *infRef;
    std::optional<double> sup;
    const char *supRef;
};

class ZonasTreinamento : public testsupport::CommonFolderTest {
protected:
    void SetUp() override
    {
        CommonFolderTest::SetUp();
        d = std::make_unique<TpFrmDialogoConfigGerais>();
        pFrmDialogoConfigGerais = d.get();
    }
    void TearDown() override
    {
        pFrmDialogoConfigGerais = nullptr;
        d.reset();
        CommonFolderTest::TearDown();
    }

    platform::memtable::TSQLMemTable &Padroes() { return d->pmemtbPadroesPrescricao; }
    platform::memtable::TSQLMemTable &Todas() { return d->pmemtbZonas; }
    platform::memtable::TSQLMemTable &Atual() { return d->pmemtbZonasAtual; }

    void Padrao(int id, const char *nome, const std::vector<Zona> &zonas = {})
    {
        Padroes().Append();
        Padroes().FieldByName("IdPadraoPrescricao").SetAsInteger(id);
        Padroes().FieldByName("DescPadraoPrescricao").SetAsString(QString::fromUtf8(nome));
        Padroes().Post();
        int ordem = 1;
        for (const Zona &z : zonas) {
            Todas().Append();
            Todas().FieldByName("IdPadraoPrescricao").SetAsInteger(id);
            Todas().FieldByName("Ordem").SetAsInteger(ordem++);
            Preenche(Todas(), z);
            Todas().Post();
        }
    }
    static void Preenche(TClientDataSet &t, const Zona &z)
    {
        t.FieldByName("Zona").SetAsString(QString::fromUtf8(z.nome));
        z.inf ? t.FieldByName("InferiorPorcentagem").SetAsFloat(*z.inf) : t.FieldByName("InferiorPorcentagem").Clear();
        t.FieldByName("InferiorReferencia").SetAsString(QString::fromUtf8(z.infRef));
        z.sup ? t.FieldByName("SuperiorPorcentagem").SetAsFloat(*z.sup) : t.FieldByName("SuperiorPorcentagem").Clear();
        t.FieldByName("SuperiorReferencia").SetAsString(QString::fromUtf8(z.supRef));
    }
    // The user picks pattern `id` in the list.
    void Seleciona(int id)
    {
        d->DefineChavePadraoPrescricao(id);
        d->pDBLookupListBoxPadroesPrescricaoClick();
    }
    static std::vector<int> Coluna(TClientDataSet &t, const char *campo)
    {
        std::vector<int> v;
        for (t.First(); !t.Eof(); t.Next())
            v.push_back(t.FieldByName(campo).AsInteger());
        return v;
    }
    static std::vector<QString> Nomes(TClientDataSet &t)
    {
        std::vector<QString> v;
        for (t.First(); !t.Eof(); t.Next())
            v.push_back(t.FieldByName("Zona").AsString());
        return v;
    }
    static std::vector<Zona> Cinco()
    {
        return {{"Z1", 50, "LV I", 60, "LV I"}, {"Z2", 60, "LV I", 70, "LV I"}, {"Z3", 70, "LV I", 80, "LV I"},
                {"Z4", 80, "LV I", 90, "LV I"}, {"Z5", 90, "LV I", 100, "LV I"}};
    }

    std::unique_ptr<TpFrmDialogoConfigGerais> d;
};

TEST_F(ZonasTreinamento, EachFaultOfAZoneHasItsMessageInOrder)
{
    struct Caso {
        Zona zona;
        int mensagem; // 0: valid
    };
    const Caso casos[] = {
        {{"Z", 90, "LV I", 80, "LV II"}, 0}, // a lower percentage above the upper one, references differ
        {{"Z", 90, "LV I", 80, "LV I"}, 36979},
        {{"Z", 80, "FC Max", 80, "FC Max"}, 36979},
        {{"Z", 70, "FC Max", 80, "FC Max"}, 0},
        {{"", std::nullopt, "", std::nullopt, ""}, 36984},
        {{"Z", std::nullopt, "", std::nullopt, ""}, 36983},
        {{"Z", 10, "", std::nullopt, ""}, 36982},
        {{"Z", 10, "LV I", std::nullopt, ""}, 36981},
        {{"Z", 10, "LV I", 20, ""}, 36980},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.mensagem);
        Atual().EmptyTable();
        Atual().Append();
        Atual().FieldByName("Ordem").SetAsInteger(1);
        Preenche(Atual(), {"A", 10, "LV I", 20, "LV I"});
        Atual().Post();
        Atual().Append();
        Atual().FieldByName("Ordem").SetAsInteger(2);
        Preenche(Atual(), c.zona);
        Atual().Post();
        d->pPageControlConfig->setCurrentIndex(0);
        ScriptedMessageBoxes caixas;
        if (c.mensagem)
            caixas.Expect(StrId(c.mensagem), StrId(49941), mrOk);
        EXPECT_EQ(d->ValidaZonasTreinamento(), c.mensagem == 0);
        if (c.mensagem) {
            EXPECT_EQ(caixas.Shown().at(0).icon, MessageIcon::Error);
            EXPECT_EQ(Atual().RecNo(), 2);
            EXPECT_EQ(d->pPageControlConfig->currentWidget(), d->pTabSheetVentilometria);
        }
    }
    Atual().EmptyTable();
    EXPECT_TRUE(d->ValidaZonasTreinamento());
}

TEST_F(ZonasTreinamento, EqualNamesKeepTheUserOnThePatternAndLetterCaseDiffers)
{
    Padrao(1, "Corrida", {{"Z1", 50, "LV I", 60, "LV I"}, {"Z2", 60, "LV I", 70, "LV I"}});
    Padrao(2, "Ciclismo", {{"C1", 40, "FC Max", 50, "FC Max"}});
    Seleciona(1);
    ASSERT_EQ(d->PadraoPrescricaoAtual, 1);
    Atual().Last();
    Atual().Edit();
    Atual().FieldByName("Zona").SetAsString("Z1");
    Atual().Post();
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(36985), StrId(49941), mrOk);
        Seleciona(2);
    }
    EXPECT_EQ(d->PadraoPrescricaoAtual, 1);
    EXPECT_EQ(d->ChavePadraoPrescricao(), 1);
    EXPECT_EQ(Atual().RecNo(), 1); // the first of the two
    EXPECT_EQ(Nomes(Atual()), (std::vector<QString>{"Z1", "Z1"}));

    Atual().Last();
    Atual().Edit();
    Atual().FieldByName("Zona").SetAsString("z1");
    Atual().Post();
    Seleciona(2);
    EXPECT_EQ(d->PadraoPrescricaoAtual, 2);
    EXPECT_EQ(Nomes(Atual()), (std::vector<QString>{"C1"}));
    // The edited zones went back to pmemtbZonas, in place of the pattern's old ones.
    Seleciona(1);
    EXPECT_EQ(Nomes(Atual()), (std::vector<QString>{"Z1", "z1"}));
    EXPECT_EQ(Todas().RecordCount(), 3);
}

TEST_F(ZonasTreinamento, RemovingAZoneRenumbersTheRowsAfterIt)
{
    Padrao(1, "P", Cinco());
    Seleciona(1);
    Atual().SetRecNo(3);
    d->DialogoAlterado = false;
    d->pBotaoZonasRemover->click();
    EXPECT_EQ(Coluna(Atual(), "Ordem"), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Nomes(Atual()), (std::vector<QString>{"Z1", "Z2", "Z4", "Z5"}));
    EXPECT_TRUE(d->DialogoAlterado);

    Atual().Last();
    d->pBotaoZonasRemover->click();
    Atual().Last();
    d->pBotaoZonasRemover->click(); // the last again: nothing to renumber
    EXPECT_EQ(Coluna(Atual(), "Ordem"), (std::vector<int>{1, 2}));
    EXPECT_EQ(Nomes(Atual()), (std::vector<QString>{"Z1", "Z2"}));

    // "Adicionar linha" leaves a new last row of the pattern open for the user.
    Atual().First();
    d->pBotaoZonasAdicionar->click();
    EXPECT_EQ(Atual().State(), TDataSetState::dsInsert);
    EXPECT_EQ(Atual().FieldByName("Ordem").AsInteger(), 3);
    EXPECT_EQ(Atual().FieldByName("IdPadraoPrescricao").AsInteger(), 1);
}

TEST_F(ZonasTreinamento, MovingAZoneSwapsItWithItsNeighbourButNotPastTheEnds)
{
    Padrao(1, "P", Cinco());
    Seleciona(1);
    Atual().First();
    d->pBotaoMoverCima->click();
    Atual().Last();
    d->pBotaoMoverBaixo->click();
    EXPECT_EQ(Nomes(Atual()), (std::vector<QString>{"Z1", "Z2", "Z3", "Z4", "Z5"}));

    Atual().SetRecNo(2);
    d->pBotaoMoverCima->click();
    EXPECT_EQ(Atual().FieldByName("Zona").AsString(), "Z2");
    EXPECT_EQ(Atual().RecNo(), 1);
    Atual().SetRecNo(4);
    d->pBotaoMoverBaixo->click();
    EXPECT_EQ(Atual().FieldByName("Zona").AsString(), "Z4");
    EXPECT_EQ(Atual().FieldByName("Ordem").AsInteger(), 5);
    EXPECT_EQ(Nomes(Atual()), (std::vector<QString>{"Z2", "Z1", "Z3", "Z5", "Z4"}));
    EXPECT_EQ(Coluna(Atual(), "Ordem"), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(ZonasTreinamento, NewPatternTakesTheLargestIdPlusOneAndRemovingTheLastDisablesTheZones)
{
    ScriptedChoosers escolhas;
    escolhas.ExpectText(StrId(36998), QStringLiteral("Primeiro"));
    d->pBotaoPadroesPrescricaoAdicionar->click();
    EXPECT_EQ(d->PadraoPrescricaoAtual, 1);
    EXPECT_TRUE(d->pDBGridZonasTreinamento->isEnabled());

    // A row added to the empty working table takes the pattern and Ordem 1 however it came.
    Atual().Insert();
    EXPECT_EQ(Atual().FieldByName("IdPadraoPrescricao").AsInteger(), 1);
    EXPECT_EQ(Atual().FieldByName("Ordem").AsInteger(), 1);
    Atual().Cancel();

    Padroes().EmptyTable();
    for (int id : {1, 5, 3})
        Padrao(id, "P");
    Padroes().SetIndexName(QString()); // the order they were loaded in
    EXPECT_EQ(ProximoIdPadraoPrescricao(Padroes()), 6);
    Padroes().SetIndexName(QStringLiteral("IndiceIdPadraoPrescricao"));
    d->PadraoPrescricaoAtual = 0;
    escolhas.ExpectText(StrId(36998), std::nullopt).ExpectText(StrId(36998), QString());
    d->pBotaoPadroesPrescricaoAdicionar->click();
    d->pBotaoPadroesPrescricaoAdicionar->click();
    EXPECT_EQ(Padroes().RecordCount(), 3);

    escolhas.ExpectText(StrId(36997), QStringLiteral("Renomeado"));
    d->pBotaoPadroesPrescricaoRenomear->click();
    EXPECT_EQ(escolhas.TextRequests().back().text, "P");
    EXPECT_EQ(Padroes().FieldByName("DescPadraoPrescricao").AsString(), "Renomeado");

    // Removing every pattern.
    Padroes().EmptyTable();
    Padrao(7, "Único", {{"Z", 10, "LV I", 20, "LV I"}});
    Seleciona(7);
    ASSERT_EQ(Atual().RecordCount(), 1);
    d->pBotaoPadroesPrescricaoRemover->click();
    EXPECT_EQ(d->PadraoPrescricaoAtual, 0);
    EXPECT_EQ(Atual().RecordCount(), 0);
    EXPECT_EQ(Todas().RecordCount(), 0);
    for (QWidget *w : std::initializer_list<QWidget *>{d->pDBGridZonasTreinamento, d->pBotaoZonasAdicionar,
                                                       d->pBotaoZonasRemover, d->pBotaoMoverCima, d->pBotaoMoverBaixo,
                                                       d->pBotaoPadroesPrescricaoRemover,
                                                       d->pBotaoPadroesPrescricaoRenomear})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(d->pBotaoPadroesPrescricaoAdicionar->isEnabled());
}

TEST_F(ZonasTreinamento, ReferenceKeysCycleAndEscapeCancelsTheEditWithTheDialogOpen)
{
    Padrao(1, "Corrida", {{"Z1", 50, "FC Max", 60, "LV I"}, {"Aeróbio", 60, "LV I", 90, "LV I"},
                          {"Limiar", 90, "LV I", 100, "LV II"}, {"Z4", 60, "xyz", 70, "LV I"}});
    Padrao(2, "Ciclismo");
    Seleciona(1);
    d->pPageControlConfig->setCurrentWidget(d->pTabSheetVentilometria);
    d->show();
    QApplication::setActiveWindow(d.get());
    platform::db::TDBGrid *grade = d->pDBGridZonasTreinamento;
    grade->setFocus();
    const auto chave = [&](int coluna, Qt::Key tecla) {
        grade->SetSelectedIndex(coluna);
        QWidget *editor = grade->indexWidget(grade->currentIndex());
        if (!editor) {
            grade->edit(grade->currentIndex());
            editor = grade->indexWidget(grade->currentIndex());
        }
        EXPECT_NE(editor, nullptr);
        if (editor)
            QTest::keyClick(editor, tecla);
    };
    const auto campo = [&](const char *nome) { return Atual().FieldByName(nome).AsString(); };

    Atual().First();
    chave(2, Qt::Key_Down);
    EXPECT_EQ(campo("InferiorReferencia"), "LV I");
    EXPECT_EQ(Atual().State(), TDataSetState::dsEdit);
    chave(4, Qt::Key_Up);
    EXPECT_EQ(campo("SuperiorReferencia"), "FC Max");
    chave(4, Qt::Key_Up);
    EXPECT_EQ(campo("SuperiorReferencia"), "FC Pico");
    EXPECT_EQ(Atual().RecNo(), 1);
    // Enter posts the row (the grid then opens a fresh editor on its current cell).
    QTest::keyClick(grade->indexWidget(grade->currentIndex()), Qt::Key_Return);
    EXPECT_EQ(Atual().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(campo("SuperiorReferencia"), "FC Pico");
    EXPECT_EQ(Atual().RecNo(), 1);

    Atual().Last();
    chave(2, Qt::Key_Down);
    EXPECT_EQ(campo("InferiorReferencia"), "LV I");
    Atual().Post();

    // Typed letters never reach a reference; every key marks the dialog changed.
    d->DialogoAlterado = false;
    grade->SetSelectedIndex(2);
    QTest::keyClicks(grade->indexWidget(grade->currentIndex()), QStringLiteral("F"));
    EXPECT_EQ(campo("InferiorReferencia"), "LV I");
    EXPECT_TRUE(d->DialogoAlterado);

    // Down on the last row appends nothing.
    Atual().Last();
    grade->SetSelectedIndex(0);
    QTest::keyClick(grade->indexWidget(grade->currentIndex()), Qt::Key_Down);
    EXPECT_EQ(Atual().RecordCount(), 4);
    EXPECT_EQ(Atual().State(), TDataSetState::dsBrowse);

    // Escape in the editor: the row goes back and the dialog stays open.
    chave(4, Qt::Key_Down);
    ASSERT_EQ(Atual().State(), TDataSetState::dsEdit);
    ASSERT_EQ(Atual().RecNo(), 4);
    QTest::keyClick(grade->indexWidget(grade->currentIndex()), Qt::Key_Escape);
    EXPECT_EQ(Atual().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(campo("SuperiorReferencia"), "LV I");
    EXPECT_TRUE(d->isVisible());
    QTest::keyClick(grade, Qt::Key_Escape); // no editor open: still the grid's
    EXPECT_TRUE(d->isVisible());

    // Picking the other pattern in the list, by the keys, runs the selection step.
    d->pDBLookupListBoxPadroesPrescricao->setFocus();
    QTest::keyClick(d->pDBLookupListBoxPadroesPrescricao, Qt::Key_Down);
    EXPECT_EQ(d->PadraoPrescricaoAtual, 2);
    EXPECT_EQ(Atual().RecordCount(), 0);
    QTest::keyClick(d->pDBLookupListBoxPadroesPrescricao, Qt::Key_Up);
    EXPECT_EQ(d->PadraoPrescricaoAtual, 1);
    EXPECT_EQ(Atual().RecordCount(), 4);

    testsupport::saveWidgetPng(*d, QStringLiteral("settings-pagina-ventilometria"));
    d->hide();
}

// ---- The pattern save dialog ----

TEST_F(ZonasTreinamento, SaveDialogWithoutPatternsOpensOnANewName)
{
    TpFrmSalvarPadraoPrescricao s;
    EXPECT_TRUE(s.radNovo->isChecked());
    EXPECT_FALSE(s.radAtualizar->isEnabled());
    EXPECT_FALSE(s.lstAtualizar->isEnabled());
    s.show();
    QApplication::setActiveWindow(&s);
    EXPECT_EQ(QApplication::focusWidget(), s.edtNovo);
    s.btnOKClick(); // an empty name: nothing, without a message
    EXPECT_EQ(s.ModalResult(), platform::ui::mrNone);
    QTest::keyClicks(s.edtNovo, QStringLiteral("Novo"));
    s.btnOKClick();
    EXPECT_EQ(s.ModalResult(), mrOk);
}

TEST_F(ZonasTreinamento, SaveDialogListsEveryPatternAndLeavesTheTableWhereItWas)
{
    Padrao(4, "Quatro");
    Padrao(2, "Dois");
    Padrao(9, "Nove");
    Padroes().SetRecNo(2); // "Quatro" in id order
    TpFrmSalvarPadraoPrescricao s;
    EXPECT_EQ(Padroes().RecNo(), 2);
    ASSERT_EQ(s.lstAtualizar->count(), 3);
    EXPECT_EQ(s.lstAtualizar->item(0)->text(), "Dois");
    EXPECT_EQ(s.lstAtualizar->item(2)->data(Qt::UserRole).toInt(), 9);
    EXPECT_TRUE(s.radAtualizar->isChecked());

    s.edtNovo->setText(QStringLiteral("x"));
    EXPECT_TRUE(s.radNovo->isChecked());
    s.show();
    QTest::mouseClick(s.lstAtualizar->viewport(), Qt::LeftButton, {},
                      s.lstAtualizar->visualItemRect(s.lstAtualizar->item(1)).center());
    EXPECT_TRUE(s.radAtualizar->isChecked());
    EXPECT_EQ(s.IdSelecionado(), 4);
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(19553), mrNo).Expect(StrId(19553), mrYes);
        s.btnOKClick();
        EXPECT_EQ(s.ModalResult(), platform::ui::mrNone);
        s.btnOKClick();
        EXPECT_EQ(s.ModalResult(), mrOk);
        EXPECT_EQ(caixas.Shown().at(0).icon, MessageIcon::Question);
    }
    testsupport::saveWidgetPng(s, QStringLiteral("settings-salvar-padrao-prescricao"));
}

} // namespace

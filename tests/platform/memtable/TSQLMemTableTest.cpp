// The in-memory tables as the prescription library uses them: defined by the program,
// filled, searched, reordered by index, copied whole into another table and shown in a grid.

#include "platform/db/DbError.h"
#include "platform/db/ui/TDataSetTableModel.h"
#include "platform/memtable/TSQLMemTable.h"

#include <gtest/gtest.h>

using namespace platform::db;
using platform::memtable::TSQLMemTable;

namespace {

// The zones table: a pattern id, a place in the pattern, a name and a percentage.
void DefineZonas(TSQLMemTable &t)
{
    t.AddFieldDef(QStringLiteral("IdPadraoPrescricao"), FieldType::Integer);
    t.AddFieldDef(QStringLiteral("Ordem"), FieldType::Integer);
    t.AddFieldDef(QStringLiteral("Zona"), FieldType::String, 50);
    t.AddFieldDef({TFieldDef{QStringLiteral("InferiorPorcentagem"), FieldType::Float}, QStringLiteral("0.0%"),
                   QStringLiteral("0.#")});
    t.AddIndex(QStringLiteral("IndiceOrdem"), QStringLiteral("Ordem"));
}

void Adiciona(TSQLMemTable &t, int id, int ordem, const char *zona, double inferior)
{
    t.Append();
    t.FieldByName(QStringLiteral("IdPadraoPrescricao")).SetAsInteger(id);
    t.FieldByName(QStringLiteral("Ordem")).SetAsInteger(ordem);
    t.FieldByName(QStringLiteral("Zona")).SetAsString(QString::fromUtf8(zona));
    t.FieldByName(QStringLiteral("InferiorPorcentagem")).SetAsFloat(inferior);
    t.Post();
}

QStringList Zonas(TSQLMemTable &t)
{
    QStringList nomes;
    const TBookmark marca = t.GetBookmark();
    for (t.First(); !t.Eof(); t.Next())
        nomes << t.FieldByName(QStringLiteral("Zona")).AsString();
    if (!marca.IsEmpty())
        t.GotoBookmark(marca);
    return nomes;
}

} // namespace

TEST(TSQLMemTable, RowsAreEditedSearchedAndReorderedByTheChosenIndex)
{
    TSQLMemTable t(QStringLiteral("pmemtbZonasAtual"));
    DefineZonas(t);
    t.CreateTable();
    ASSERT_TRUE(t.Active());
    EXPECT_EQ(t.RecordCount(), 0);
    Adiciona(t, 1, 3, "Z3", 80);
    Adiciona(t, 1, 1, "Z1", 50);
    Adiciona(t, 1, 2, "Z2", 60);
    EXPECT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(Zonas(t), (QStringList{"Z3", "Z1", "Z2"})); // natural order: as appended

    t.SetIndexName(QStringLiteral("IndiceOrdem"));
    EXPECT_EQ(Zonas(t), (QStringList{"Z1", "Z2", "Z3"}));

    // Swapping two places, as "move up" does, reorders the rows under the index.
    ASSERT_TRUE(t.Locate(QStringLiteral("Ordem"), Value{std::int32_t(3)}));
    const TBookmark z3 = t.GetBookmark();
    t.Edit();
    t.FieldByName(QStringLiteral("Ordem")).SetAsInteger(2);
    t.Post();
    ASSERT_TRUE(t.Locate(QStringLiteral("Zona"), Value{QStringLiteral("Z2")}));
    t.Edit();
    t.FieldByName(QStringLiteral("Ordem")).SetAsInteger(3);
    t.Post();
    EXPECT_EQ(Zonas(t), (QStringList{"Z1", "Z3", "Z2"}));
    t.GotoBookmark(z3);
    EXPECT_EQ(t.FieldByName(QStringLiteral("Zona")).AsString(), QStringLiteral("Z3"));
    EXPECT_EQ(t.FieldByName(QStringLiteral("InferiorPorcentagem")).DisplayText(), QStringLiteral("80,0%"));

    t.Delete();
    EXPECT_EQ(Zonas(t), (QStringList{"Z1", "Z2"}));
    t.EmptyTable();
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_EQ(t.FieldByName(QStringLiteral("InferiorPorcentagem")).DisplayFormat(), QStringLiteral("0.0%"));
}

TEST(TSQLMemTable, StructureChangesOnlyWhileClosed)
{
    TSQLMemTable t;
    EXPECT_THROW(t.CreateTable(), EDatabaseError); // no field yet
    DefineZonas(t);
    t.CreateTable();
    EXPECT_THROW(t.AddFieldDef(QStringLiteral("Outro"), FieldType::Integer), EDatabaseError);
}

TEST(TSQLMemTable, BatchCopyTakesStructureAndRowsAndLeavesTheSourceAlone)
{
    TSQLMemTable origem(QStringLiteral("pmemtbZonas"));
    DefineZonas(origem);
    origem.SetIndexName(QStringLiteral("IndiceOrdem"));
    origem.CreateTable();
    Adiciona(origem, 2, 2, "B", 70);
    Adiciona(origem, 1, 1, "A", 40.5);
    Adiciona(origem, 3, 3, "C", 90);
    ASSERT_TRUE(origem.Locate(QStringLiteral("Zona"), Value{QStringLiteral("B")}));
    int rolagens = 0;
    origem.AfterScroll = [&](TClientDataSet &) { ++rolagens; };

    TSQLMemTable copia(QStringLiteral("CopiaZonas")); // never defined: takes the source's shape
    copia.CopyFrom(origem);
    EXPECT_EQ(rolagens, 0);
    EXPECT_EQ(origem.FieldByName(QStringLiteral("Zona")).AsString(), QStringLiteral("B"));
    ASSERT_TRUE(copia.Active());
    EXPECT_EQ(copia.FieldCount(), 4);
    EXPECT_EQ(copia.IndexName(), QStringLiteral("IndiceOrdem"));
    EXPECT_EQ(copia.RecNo(), 1);
    EXPECT_EQ(Zonas(copia), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(copia.FieldByName(QStringLiteral("InferiorPorcentagem")).AsFloat(), 40.5);
    EXPECT_EQ(copia.ChangeCount(), 0);

    // The copy is independent; copying back restores the source as it was.
    origem.AfterScroll = nullptr;
    origem.EmptyTable();
    Adiciona(origem, 9, 1, "X", 1);
    EXPECT_EQ(Zonas(copia), (QStringList{"A", "B", "C"}));
    origem.CopyFrom(copia);
    EXPECT_EQ(Zonas(origem), (QStringList{"A", "B", "C"}));

    // A row being edited is copied as edited.
    origem.First();
    origem.Edit();
    origem.FieldByName(QStringLiteral("Zona")).SetAsString(QStringLiteral("A2"));
    copia.CopyFrom(origem);
    EXPECT_EQ(Zonas(copia), (QStringList{"A2", "B", "C"}));
    EXPECT_EQ(origem.State(), TDataSetState::dsEdit);
}

TEST(TSQLMemTable, GridModelFollowsTheTableAndDisabledControls)
{
    TSQLMemTable t;
    DefineZonas(t);
    t.CreateTable();
    TDataSetTableModel modelo(t);
    Adiciona(t, 1, 1, "A", 10);
    Adiciona(t, 1, 2, "B", 20);
    EXPECT_EQ(modelo.rowCount(), 2);
    EXPECT_EQ(modelo.data(modelo.index(1, 3)).toString(), QStringLiteral("20,0%"));

    t.DisableControls();
    Adiciona(t, 1, 3, "C", 30);
    EXPECT_EQ(modelo.rowCount(), 2); // not told while disabled
    t.EnableControls();
    EXPECT_EQ(modelo.rowCount(), 3);
    t.EmptyTable();
    EXPECT_EQ(modelo.rowCount(), 0);
}

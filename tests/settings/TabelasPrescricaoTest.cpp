// The prescription patterns and zones between the database and the in-memory tables, and the
// DICOM modality of the CONFIGURACOES row, on the embedded engine with a database made from the
// shipped creation script.

#include "tests/records/DataModuleFixture.h"

#include "platform/db/DbError.h"
#include "platform/ini/TIniFile.h"
#include "platform/paths/Paths.h"
#include "settings/TConfiguracoesGerais.h"
#include "settings/TpFrmModuleServerConfig.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

using namespace platform::db;

namespace {

class Prescricao : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(base = PreparaBaseLocal({
            "INSERT INTO PADROESPRESCRICAO VALUES (1, 'Aeróbico')",
            "INSERT INTO PADROESPRESCRICAO VALUES (2, 'Limiar')",
            "INSERT INTO ZONAS VALUES (1, 'Z2', 2, 80, 'LV I', 90, 'LV II')",
            "INSERT INTO ZONAS VALUES (1, 'Z1', 1, 60, 'LV I', 80, 'LV I')",
            "INSERT INTO ZONAS VALUES (2, 'Única', 1, 90.5, 'FC Pico', 95, 'FC Max')",
        }));
        pFrmModuleServerConfig = &dicom;
        Modulo().ConectaBaseDeDados();
        ASSERT_TRUE(codigosSaida.empty());
    }
    void TearDown() override
    {
        pFrmModuleServerConfig = nullptr;
        DataModuleTest::TearDown();
    }

    // The rows of both tables as text, in pattern and zone order.
    QStringList Banco()
    {
        QStringList linhas;
        for (const Row &r : Consulta(base, "SELECT IDPADRAOPRESCRICAO, DESCPADRAOPRESCRICAO FROM PADROESPRESCRICAO "
                                           "ORDER BY IDPADRAOPRESCRICAO"))
            linhas << QStringLiteral("%1 %2").arg(std::get<std::int32_t>(r[0])).arg(std::get<QString>(r[1]));
        for (const Row &r : Consulta(base, "SELECT IDPADRAOPRESCRICAO, ORDEM, ZONA, INFERIORPORCENTAGEM, "
                                           "INFERIORREFERENCIA, SUPERIORPORCENTAGEM, SUPERIORREFERENCIA FROM ZONAS "
                                           "ORDER BY IDPADRAOPRESCRICAO, ORDEM"))
            linhas << QStringLiteral("%1.%2 %3 %4 %5 %6 %7")
                          .arg(std::get<std::int32_t>(r[0]))
                          .arg(std::get<std::int32_t>(r[1]))
                          .arg(std::holds_alternative<QString>(r[2]) ? std::get<QString>(r[2]) : QStringLiteral("-"))
                          .arg(std::get<double>(r[3]))
                          .arg(std::get<QString>(r[4]))
                          .arg(std::get<double>(r[5]))
                          .arg(std::get<QString>(r[6]));
        return linhas;
    }

    static void Zona(TConfiguracoesGerais &c, int id, int ordem, const QString &zona, double inferior)
    {
        auto &z = c.pmemtbZonas;
        z.Append();
        z.FieldByName("IdPadraoPrescricao").SetAsInteger(id);
        z.FieldByName("Ordem").SetAsInteger(ordem);
        z.FieldByName("Zona").SetAsString(zona);
        z.FieldByName("InferiorPorcentagem").SetAsFloat(inferior);
        z.FieldByName("InferiorReferencia").SetAsString("LV I");
        z.FieldByName("SuperiorPorcentagem").SetAsFloat(inferior + 5);
        z.FieldByName("SuperiorReferencia").SetAsString("LV II");
        z.Post();
    }

    QString base;
    TpFrmModuleServerConfig dicom;
    const QStringList original{"1 Aeróbico",
                               "2 Limiar",
                               "1.1 Z1 60 LV I 80 LV I",
                               "1.2 Z2 80 LV I 90 LV II",
                               "2.1 Única 90.5 FC Pico 95 FC Max"};
};

TEST_F(Prescricao, LoadFillsTheTablesTheDataModuleAndTheModality)
{
    platform::paths::CreateProductFolder();
    platform::ini::TIniFile(CaminhoArquivoIni()).WriteInteger("Geral", "ExameNumeroSequencial", 57);
    platform::ini::TIniFile(CaminhoArquivoIni()).WriteInteger("Ergometro", "TipoErgometro", 1);
    platform::ini::TIniFile(CaminhoArquivoIni()).WriteInteger("Protocolo", "ProtocoloAtivoBicicleta", 8);
    TConfiguracoesGerais c;
    c.LeArquivo();
    EXPECT_EQ(dicom.DcmModality, QByteArray("ECG"));
    EXPECT_EQ(Modulo().ContadorExames, 57);
    EXPECT_EQ(Modulo().ErgometroPadrao, QStringLiteral("Bicicleta"));
    EXPECT_EQ(Modulo().ProtocoloPadraoBicicleta, 8);
    EXPECT_EQ(Modulo().NumeroDerivacoesPadrao, 13);
    // The module now numbers exams from the counter and keeps it in this file; its new-exam rule
    // reads the ergometer type from the store.
    EXPECT_EQ(Modulo().ProximoNumeroExame(), 57);
    EXPECT_EQ(platform::ini::TIniFile(CaminhoArquivoIni()).ReadInteger("Geral", "ExameNumeroSequencial", 0), 57);
    ASSERT_TRUE(Modulo().Servicos.TipoErgometro);
    EXPECT_EQ(Modulo().Servicos.TipoErgometro(), 1);

    auto &p = c.pmemtbPadroesPrescricao;
    ASSERT_EQ(p.RecordCount(), 2);
    EXPECT_EQ(p.RecNo(), 1);
    EXPECT_EQ(p.FieldByName("DescPadraoPrescricao").AsString(), QStringLiteral("Aeróbico"));
    auto &z = c.pmemtbZonas;
    ASSERT_EQ(z.RecordCount(), 3);
    z.First();
    EXPECT_EQ(z.FieldByName("Zona").AsString(), QStringLiteral("Z1")); // in each pattern's order
    z.Last();
    EXPECT_EQ(z.FieldByName("Zona").AsString(), QStringLiteral("Única"));
    EXPECT_EQ(z.FieldByName("InferiorPorcentagem").DisplayText(), QStringLiteral("90,5%"));
}

TEST_F(Prescricao, MissingSettingsRowIsReported)
{
    Executa(base, {"DELETE FROM CONFIGURACOES"});
    dicom.DcmModality = "XA";
    testsupport::ScriptedMessageBoxes caixas;
    caixas.Expect(platform::text::StrId(37034), platform::text::StrId(47322), platform::ui::mrOk);
    TConfiguracoesGerais c;
    c.LeConfiguracoesBaseDeDados();
    EXPECT_EQ(dicom.DcmModality, QByteArray("XA"));
}

TEST_F(Prescricao, ChangedTablesAreRewrittenInTheirOrder)
{
    TConfiguracoesGerais c;
    c.CarregaTabelasPrescricao();
    ASSERT_EQ(Banco(), original);
    auto &p = c.pmemtbPadroesPrescricao;
    p.Append();
    p.FieldByName("IdPadraoPrescricao").SetAsInteger(3);
    p.FieldByName("DescPadraoPrescricao").SetAsString("Novo");
    p.Post();
    Zona(c, 3, 1, "N1", 50);
    ASSERT_TRUE(c.pmemtbZonas.Locate("Zona", Value{QStringLiteral("Z2")}));
    c.pmemtbZonas.Delete();
    c.SalvaTabelasPrescricao();
    EXPECT_EQ(Banco(), (QStringList{"1 Aeróbico", "2 Limiar", "3 Novo", "1.1 Z1 60 LV I 80 LV I",
                                    "2.1 Única 90.5 FC Pico 95 FC Max", "3.1 N1 50 LV I 55 LV II"}));
    EXPECT_TRUE(codigosSaida.empty());
    // The data module's datasets show the rows as written.
    EXPECT_EQ(Modulo().pClientDataSetPadroesPrescricao.RecordCount(), 3);

    // Everything removed: both tables end empty.
    c.pmemtbZonas.EmptyTable();
    c.pmemtbPadroesPrescricao.EmptyTable();
    c.SalvaTabelasPrescricao();
    EXPECT_TRUE(Banco().isEmpty());
}

TEST_F(Prescricao, UnchangedOrNeverReadTablesAreNotRewritten)
{
    TConfiguracoesGerais c;
    c.CarregaTabelasPrescricao();
    Executa(base, {"INSERT INTO PADROESPRESCRICAO VALUES (9, 'De outra estação')"});
    c.SalvaTabelasPrescricao();
    EXPECT_EQ(Banco().size(), original.size() + 1);

    // A store that never read the library does not replace it with what it holds.
    TConfiguracoesGerais semLeitura;
    Zona(semLeitura, 1, 1, "Sozinha", 10);
    semLeitura.SalvaTabelasPrescricao();
    EXPECT_EQ(Banco().size(), original.size() + 1);
}

// The third zone cannot be stored (a zone needs a name): nothing of the rewrite stays, the error
// goes to the error window, and the library in the database is the one it had.
TEST_F(Prescricao, FailedInsertLeavesTheOldRows)
{
    TConfiguracoesGerais c;
    c.CarregaTabelasPrescricao();
    c.pmemtbZonas.EmptyTable();
    Zona(c, 1, 1, "A", 10);
    Zona(c, 1, 2, "B", 20);
    Zona(c, 1, 3, QString(), 30);
    Zona(c, 1, 4, "D", 40);
    FechaJanelasDeErro janelas;
    c.SalvaTabelasPrescricao();
    EXPECT_EQ(Banco(), original);
    ASSERT_EQ(janelas.relatorios.size(), 1u);
    EXPECT_TRUE(janelas.relatorios[0].join('\n').contains(QStringLiteral("Zonas")));
    EXPECT_EQ(codigosSaida.size(), 1u);
}

} // namespace

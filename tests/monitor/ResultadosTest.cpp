// The result windows against a real database: the tables renumber the strip records left after
// a deletion (read back from the database after the save), the rhythm review's records cut from
// the rhythm, and the calculations and graphs windows with the Salvar check after them.

#include "components/TnaxGraph.h"
#include "monitor/TpJanelaMonitorECG.h"
#include "platform/db/TClientDataSet.h"
#include "platform/text/StringTable.h"
#include "platform/timer/VirtualClock.h"
#include "platform/ui/ModalResult.h"
#include "records/TRitmoOnLine.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "review/TpFrmCalculos.h"
#include "review/TpFrmGraficos.h"
#include "review/TpFrmRitmo.h"
#include "review/TpFrmTabela.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "tests/monitor/JanelaFixture.h"
#include "tests/records/DataModuleFixture.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using platform::db::TClientDataSet;
using Linhas = std::vector<std::pair<int, int>>; // NumeroRegistro, Minutos

// Exam 10, stored, with three strip records numbered 1 to 3 (minutes 10, 20, 30), open in the
// window in state 20 with Salvar disabled.
class ResultadosDoExame : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        try {
            TValoresProporcionaisAAmostragem::Instancia();
        } catch (const TObjetoNaoInstanciado &) {
            TValoresProporcionaisAAmostragem::CriaInstancia(600);
        }
        ASSERT_NO_FATAL_FAILURE(base = PreparaBaseLocal({
            "INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO) VALUES ('Ana', '1960-01-01', 1)",
            "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE) VALUES (10, 'ERGOMETRIA', 1)",
            "INSERT INTO ERGOMETRIAS (NUMEROEXAME, PESO, ESTATURA, TIPOPROTOCOLO) VALUES (10, 70, 170, 'Bruce')",
            "INSERT INTO REGISTROS (NUMEROEXAME, NUMEROREGISTRO, TIPOREGISTRO, FASE, ESTAGIO, MINUTOS, FC)"
            " VALUES (10, 1, 1, 30, 1, 10, 100)",
            "INSERT INTO REGISTROS (NUMEROEXAME, NUMEROREGISTRO, TIPOREGISTRO, FASE, ESTAGIO, MINUTOS, FC)"
            " VALUES (10, 2, 1, 30, 1, 20, 120)",
            "INSERT INTO REGISTROS (NUMEROEXAME, NUMEROREGISTRO, TIPOREGISTRO, FASE, ESTAGIO, MINUTOS, FC)"
            " VALUES (10, 3, 1, 30, 2, 30, 140)",
        }));
        auto &m = Modulo();
        config = &janela.Cria(pFrmDialogoConfigGerais);
        janela.Monta(relogio);
        m.pClientDataSetPacientes.Open();
        m.pClientDataSetExames.Open();
        m.AbreTabelasDoExame();
        ASSERT_TRUE(m.pClientDataSetExames.Locate("NumeroExame", 10));
        ASSERT_EQ(R().RecordCount(), 3);
        janela->EstadoExame = 20;
        for (QAction *a : {janela->pMenuItemSalvar, janela->pToolbarButtonSalvar})
            a->setEnabled(false);
        TpFrmCalculos::ZeraContadores();
        TpFrmGraficos::ChamadasMontaGraficos = 0;
    }
    void TearDown() override
    {
        TpFrmRitmo::Roteiro = nullptr;
        TpFrmCalculos::Roteiro = nullptr;
        TpFrmGraficos::Roteiro = nullptr;
        janela.Fecha();
        DataModuleTest::TearDown();
    }

    TClientDataSet &R() { return Modulo().pClientDataSetRegistros; }
    bool Salvar() const { return janela->pMenuItemSalvar->isEnabled() && janela->pToolbarButtonSalvar->isEnabled(); }
    // The records in the dataset's order.
    Linhas NoConjunto()
    {
        Linhas l;
        for (R().First(); !R().Eof(); R().Next())
            l.emplace_back(R().FieldByName("NumeroRegistro").AsInteger(), R().FieldByName("Minutos").AsInteger());
        return l;
    }
    Linhas NaBase()
    {
        Linhas l;
        for (const auto &linha : Consulta(base, QStringLiteral("SELECT NUMEROREGISTRO, MINUTOS FROM REGISTROS "
                                                               "WHERE NUMEROEXAME = 10 ORDER BY NUMEROREGISTRO")))
            l.emplace_back(std::get<std::int32_t>(linha[0]), std::get<std::int32_t>(linha[1]));
        return l;
    }

    QString base;
    platform::timer::VirtualClock relogio;
    TpFrmDialogoConfigGerais *config = nullptr;
    testemonitor::Janela<> janela;
};

struct CasoTabela {
    const char *nome;
    std::vector<int> excluidos; // record numbers the user deletes in the tables
    Linhas restantes;
};

void PrintTo(const CasoTabela &c, std::ostream *os) { *os << c.nome; }

class Tabelas : public ResultadosDoExame, public ::testing::WithParamInterface<CasoTabela> {};

} // namespace

// The records left after deletions in the tables window are numbered 1, 2, 3 ... in their order, and so
// stored; with none left the Registros command is disabled.
TEST_P(Tabelas, TheRecordsLeftAreNumberedFromOneAndStoredSo)
{
    const CasoTabela &c = GetParam();
    // The user deletes the records in the tables window, answering Yes to each question.
    bool mostrada = false;
    QTimer::singleShot(0, [&] {
        auto *tabela = qobject_cast<TpFrmTabela *>(QApplication::activeModalWidget());
        if (tabela == nullptr)
            return;
        mostrada = true;
        for (int n : c.excluidos) {
            EXPECT_TRUE(R().Locate("NumeroRegistro", n)) << n;
            testsupport::ScriptedMessageBoxes caixas;
            caixas.Expect(platform::text::StrId(90200), QStringLiteral("Kinvex"), platform::ui::mrYes);
            tabela->pBotaoDeletarRegistroECG->click();
        }
        EXPECT_EQ(tabela->pBotaoDeletarRegistroECG->isEnabled(), !c.restantes.empty());
        tabela->pBotaoOk->click();
    });
    janela->pMenuItemTabelas->trigger();
    EXPECT_TRUE(mostrada);
    EXPECT_EQ(TpFrmCalculos::ChamadasCalculaResultados, 1);
    EXPECT_EQ(NoConjunto(), c.restantes);
    EXPECT_EQ(janela->pPanelNumRegistros->text(), QString::number(c.restantes.size()));
    EXPECT_EQ(janela->pMenuItemRegistros->isEnabled(), !c.restantes.empty());
    EXPECT_EQ(janela->pToolbarButtonRegistros->isEnabled(), !c.restantes.empty());
    // Salvar needs a record left.
    EXPECT_EQ(Salvar(), !c.restantes.empty());
    ASSERT_EQ(R().ApplyUpdates(0), 0);
    EXPECT_EQ(NaBase(), c.restantes);
    EXPECT_TRUE(codigosSaida.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Exclusoes, Tabelas,
    ::testing::Values(CasoTabela{"nothing deleted", {}, {{1, 10}, {2, 20}, {3, 30}}},
                      CasoTabela{"the first", {1}, {{1, 20}, {2, 30}}},
                      CasoTabela{"the middle one", {2}, {{1, 10}, {2, 30}}},
                      CasoTabela{"all", {1, 2, 3}, {}}),
    [](const ::testing::TestParamInfo<CasoTabela> &i) { return std::to_string(i.index); });

// A record cut from the rhythm brings the Registros command back and the results computed again;
// with no rhythm recorded or stored the Ritmo command goes off.
TEST_F(ResultadosDoExame, RhythmReviewRecordsAndTheRhythmCommand)
{
    for (bool corta : {false, true}) {
        SCOPED_TRACE(corta);
        TpFrmCalculos::ZeraContadores();
        for (QAction *a : {janela->pMenuItemRegistros, janela->pToolbarButtonRegistros})
            a->setEnabled(false);
        janela->pToolbarButtonRitmo->setEnabled(true);
        TpFrmRitmo::Roteiro = [&](TpFrmRitmo &r) {
            if (corta) {
                R().Append();
                R().FieldByName("NumeroExame").SetAsInteger(10);
                R().FieldByName("NumeroRegistro").SetAsInteger(4);
                R().FieldByName("TipoRegistro").SetAsInteger(1);
                R().FieldByName("Minutos").SetAsInteger(40);
                R().Post();
            }
            r.ProximaJanela = 99;
            return platform::ui::mrOk;
        };
        janela->pMenuItemRitmo->setEnabled(true);
        janela->pMenuItemRitmo->trigger();
        EXPECT_EQ(janela->pMenuItemRegistros->isEnabled(), corta);
        EXPECT_EQ(janela->pToolbarButtonRegistros->isEnabled(), corta);
        EXPECT_EQ(TpFrmCalculos::ChamadasCalculaResultados, corta ? 1 : 0);
        EXPECT_EQ(janela->pPanelNumRegistros->text(), corta ? QStringLiteral("4") : QStringLiteral("3"));
        // No rhythm store and no stored rhythm.
        EXPECT_FALSE(janela->pMenuItemRitmo->isEnabled());
        EXPECT_FALSE(janela->pToolbarButtonRitmo->isEnabled());
    }
    EXPECT_TRUE(codigosSaida.empty());
}

// The results window opens on its basic page; the graphs window builds its series before it
// shows. Salvar after them, by the exam's state and changes.
TEST_F(ResultadosDoExame, CalculationsAndGraphsWindows)
{
    QWidget *pagina = nullptr;
    TpFrmCalculos::Roteiro = [&](TpFrmCalculos &c) {
        pagina = c.pPageControlCalculos->currentWidget() == c.pTabSheetCalcBasicos ? c.pTabSheetCalcBasicos : nullptr;
        return platform::ui::mrOk;
    };
    int montadasAoMostrar = -1;
    QString tituloFC;
    TpFrmGraficos::Roteiro = [&](TpFrmGraficos &g) {
        montadasAoMostrar = TpFrmGraficos::ChamadasMontaGraficos;
        tituloFC = g.pSLGgraphFC->Title();
        return platform::ui::mrOk;
    };
    // Graphs with nothing changed: Salvar stays off.
    janela->pToolbarButtonGraficos->trigger();
    EXPECT_EQ(montadasAoMostrar, 1);
    EXPECT_EQ(tituloFC, "FC (bpm)");
    EXPECT_EQ(TpFrmGraficos::Mostradas, 1);
    EXPECT_FALSE(Salvar());
    // The calculations post the exam's values: Salvar in state 20, not while recording (10).
    janela->EstadoExame = 10;
    janela->pToolbarButtonCalculos->trigger();
    EXPECT_NE(pagina, nullptr);
    EXPECT_FALSE(Salvar());
    janela->EstadoExame = 20;
    janela->pMenuItemCalculos->trigger();
    EXPECT_TRUE(Salvar());
    EXPECT_EQ(TpFrmCalculos::Mostradas, 2);
    EXPECT_TRUE(codigosSaida.empty());
}

// "&Cálculos" opens the window on "Básicos"; a peak value changed there and confirmed on closing
// is recomputed, written into the peak exercise record, and Salvar follows.
TEST_F(ResultadosDoExame, PeakValueConfirmedInTheCalculationsWindow)
{
    bool basicos = false;
    TpFrmCalculos::Roteiro = [&](TpFrmCalculos &c) {
        basicos = c.pPageControlCalculos->currentWidget() == c.pTabSheetCalcBasicos;
        c.show();
        c.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&c));
        c.pPageControlCalculos->setCurrentWidget(c.pTabSheetEsfMaximo);
        c.pDBEditFCMaxEditavel->setFocus();
        c.pDBEditFCMaxEditavel->selectAll();
        QTest::keyClicks(c.pDBEditFCMaxEditavel, QStringLiteral("150"));
        c.pDBEditPSMaxEditavel->setFocus();
        return platform::ui::mrOk;
    };
    testsupport::ScriptedMessageBoxes caixas;
    caixas.Expect(platform::text::LoadStr(22115) + platform::text::LoadStr(22114), platform::text::StrId(49941),
                  platform::ui::mrYes);
    caixas.Expect(platform::text::StrId(22123), platform::ui::mrOk); // no age: no fitness class
    janela->pMenuItemCalculos->trigger();
    EXPECT_TRUE(basicos);
    EXPECT_EQ(TpFrmCalculos::ChamadasCalculaResultados, 1);
    auto &g = Modulo().pClientDataSetErgometrias;
    EXPECT_EQ(g.FieldByName("FCMaxAval").AsInteger(), 150);
    EXPECT_EQ(g.FieldByName("PicoDoEsforcoAlterado").AsInteger(), 1);
    R().Last();
    EXPECT_EQ(R().FieldByName("Fc").AsInteger(), 150);
    EXPECT_TRUE(Salvar());
}

// The results window's pages driven as a user drives them (keys, focus, pages, buttons) on an
// open exam of a real database: the units and labels of the ergometer, the key filters, the
// confirmation of edited peak-effort values, the speed and distance boxes, the scores
// recomputed as their inputs are left, the precision notice and the blood-pressure phrases; the
// calculation review dialog. PNGs of the pages and of the dialog.
#include "review/TpFrmCalculos.h"
#include "review/TpFrmRevisaoCalculos.h"

#include "patients/TpFrmBiblioRespostaPA.h"
#include "platform/ini/TIniFile.h"
#include "platform/ui/ModalResult.h"
#include "records/TErgometria.h"
#include "review/DialogosCompartilhados.h"
#include "settings/ControlesConfiguracao.h"
#include "settings/TConfiguracoesGerais.h"
#include "tests/fixtures/ExamFixture.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using platform::db::TClientDataSet;
using platform::db::TDataSetState;
using platform::text::LoadStr;
using platform::text::StrId;
using testsupport::ScriptedMessageBoxes;
namespace ui = platform::ui;

namespace {

// Runs `usuario` on the next modal window that opens (from inside its event loop).
void NoProximoModal(std::function<void(QWidget &)> usuario)
{
    auto *tentativa = new QTimer;
    tentativa->setInterval(10);
    QObject::connect(tentativa, &QTimer::timeout, [tentativa, usuario] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            tentativa->stop();
            tentativa->deleteLater();
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
            usuario(*w);
        }
    });
    tentativa->start();
}

class JanelaCalculos : public examteste::ExamFixture {
protected:
    void SetUp() override
    {
        ExamFixture::SetUp();
        if (HasFatalFailure())
            return;
        configuracoes->UnidadeVelocidade = 1; // km/h
        configuracoes->MostrarPopupEscores = false;
        Altera(Ergometrias(), {{"Idade", std::int32_t(50)},
                               {"DuracaoDaProva", QTime(0, 9, 0)},
                               {"FCMaxAval", std::int32_t(160)},
                               {"FCMaxPrev", std::int32_t(170)},
                               {"FCPreEsf", std::int32_t(80)},
                               {"PSMax", std::int32_t(180)},
                               {"PSPreEsf", std::int32_t(120)},
                               {"PDMax", std::int32_t(90)},
                               {"PDPreEsf", std::int32_t(80)},
                               {"VelocMax", 16.09},
                               {"InclMax", 16.0},
                               {"DistanciaPercorrida", 1.234},
                               {"Tabela", QStringLiteral("Cooper")}});
        AplicaExame();
        TpFrmCalculos::ZeraContadores();
    }

    // The window as ShowModal leaves it for the user: shown, its rows in edit.
    std::unique_ptr<TpFrmCalculos> Abre(QWidget *TpFrmCalculos::*pagina = &TpFrmCalculos::pTabSheetCalcBasicos)
    {
        auto j = std::make_unique<TpFrmCalculos>(nullptr, configuracoes.get());
        j->pPageControlCalculos->setCurrentWidget(j.get()->*pagina);
        j->FormShow();
        j->show();
        j->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(j.get()));
        return j;
    }

    double G(const char *campo) { return Ergometrias().FieldByName(QLatin1String(campo)).AsFloat(); }
    int S(const char *campo) { return Escores().FieldByName(QLatin1String(campo)).AsInteger(); }
};

} // namespace

// The labels and units follow the ergometer, the protocol ("Bruce" in any case, on a treadmill
// only) and the speed unit.
TEST_F(JanelaCalculos, UnitsAndLabelsOfTheErgometer)
{
    struct Caso {
        const char *ergometro, *protocolo;
        int unidade;
        const char *velocidade, *unidadeVelocidade, *caixaVelocidade, *unidadeDistancia, *caixaDistancia;
        bool inclinacao;
        QString tempoDuke, tempoVA;
    } casos[] = {
        {"Cicloergômetro", "Bruce", 1, "Carga máxima", "W", "16,09", "km", "1,23", false, LoadStr(22131), LoadStr(22131)},
        {"Esteira", "BRUCE", 1, "Velocidade máxima", "km/h", "16,09", "km", "1,23", true,
         QString::fromUtf8("Tempo de teste (min) :"), QString::fromUtf8("Tempo de teste (min):")},
        {"Esteira", "Ellestad", 0, "Velocidade máxima", "mph", "10,00", "milhas", "0,77", true, LoadStr(22131),
         LoadStr(22131)},
        {"Cicloergômetro", "Rampa", 0, "Carga máxima", "W", "16,09", "milhas", "0,77", false, LoadStr(22131),
         LoadStr(22131)},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.ergometro + std::string(" ") + c.protocolo);
        configuracoes->UnidadeVelocidade = c.unidade;
        Altera(Ergometrias(), {{"Ergometro", QString::fromUtf8(c.ergometro)}, {"Protocolo", QString::fromUtf8(c.protocolo)}});
        auto j = Abre();
        EXPECT_EQ(j->pLabelVelocidade->text(), QString::fromUtf8(c.velocidade));
        EXPECT_EQ(j->pLabelUnidadeVelocidade->text(), QString::fromUtf8(c.unidadeVelocidade));
        EXPECT_EQ(j->pEditVelocidade->text(), QString::fromUtf8(c.caixaVelocidade));
        EXPECT_EQ(j->pLabelUnidadeDistancia->text(), QString::fromUtf8(c.unidadeDistancia));
        EXPECT_EQ(j->pEditDistancia->text(), QString::fromUtf8(c.caixaDistancia));
        EXPECT_EQ(j->pDBEditInclMax->isHidden(), !c.inclinacao);
        EXPECT_EQ(j->pLabelTempoDuke->text(), c.tempoDuke);
        EXPECT_EQ(j->pLabelTempoVA->text(), c.tempoVA);
        j->FormClose();
    }
}

// Heart rates and pressures are refused key by key outside their range; the decimal boxes take
// "," and "." as the separator and drop other characters; Escape refills a box from the row.
TEST_F(JanelaCalculos, KeyFilters)
{
    auto j = Abre(&TpFrmCalculos::pTabSheetEsfMaximo);
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(LoadStr(49948) + "0" + LoadStr(49947) + "240.", StrId(49946), ui::mrOk);
        j->pDBEditFCMaxEditavel->setFocus();
        j->pDBEditFCMaxEditavel->clear();
        QTest::keyClicks(j->pDBEditFCMaxEditavel, QStringLiteral("250"));
        EXPECT_EQ(j->pDBEditFCMaxEditavel->text(), "25");
        EXPECT_EQ(caixas.Pending(), 0u);
        caixas.Expect(LoadStr(49948) + "0" + LoadStr(49947) + "300.", StrId(49946), ui::mrOk);
        j->pDBEditPDMaxEditavel->setFocus();
        j->pDBEditPDMaxEditavel->clear();
        QTest::keyClicks(j->pDBEditPDMaxEditavel, QStringLiteral("310"));
        EXPECT_EQ(j->pDBEditPDMaxEditavel->text(), "31");
    }
    j->pDBEditPDMaxEditavel->setFocus(); // the peak heart rate left: its value reached the row
    EXPECT_EQ(Ergometrias().FieldByName(QStringLiteral("FCMaxAval")).AsInteger(), 25);

    j->pEditVelocidade->setFocus();
    j->pEditVelocidade->clear();
    QTest::keyClicks(j->pEditVelocidade, QStringLiteral("7a.5-"));
    EXPECT_EQ(j->pEditVelocidade->text(), "7,5");
    QTest::keyClick(j->pEditVelocidade, Qt::Key_Escape);
    EXPECT_EQ(j->pEditVelocidade->text(), "16,09");
    EXPECT_TRUE(j->isVisible()); // Escape closes nothing

    ScriptedMessageBoxes caixas;
    caixas.Expect(LoadStr(22115) + LoadStr(22114), StrId(49941), ui::mrNo); // leaving it after the speed edit
    j->pPageControlCalculos->setCurrentWidget(j->pTabSheetCalcBasicos);
    j->pEditDistancia->setFocus();
    j->pEditDistancia->clear();
    QTest::keyClicks(j->pEditDistancia, QStringLiteral("2."));
    EXPECT_EQ(j->pEditDistancia->text(), "2,");
    j->FormClose();
}

// Closing on "Esforço máximo" after an edit asks; Yes recomputes, marks the peak edited and writes
// the values back into the records; No puts the stored values back.
TEST_F(JanelaCalculos, ClosingOnThePeakEffortPageAsks)
{
    RegistroECG(1, 5, 0, {{"Fc", std::int32_t(70)}});
    RegistroECG(2, 30, 120, {{"Fc", std::int32_t(150)}, {"Estagio", std::int32_t(2)}});
    AplicaExame();
    for (const int resposta : {ui::mrYes, ui::mrNo}) {
        SCOPED_TRACE(resposta);
        TpFrmCalculos::ZeraContadores();
        Altera(Ergometrias(), {{"PicoDoEsforcoAlterado", std::int32_t(0)}, {"FCMaxAval", std::int32_t(160)}});
        TClientDataSet &r = M().pClientDataSetRegistros;
        r.Last();
        const int fcAntes = r.FieldByName(QStringLiteral("Fc")).AsInteger();
        auto j = Abre(&TpFrmCalculos::pTabSheetEsfMaximo);
        j->pDBEditFCMaxEditavel->setFocus();
        j->pDBEditFCMaxEditavel->selectAll();
        QTest::keyClicks(j->pDBEditFCMaxEditavel, QStringLiteral("172"));
        j->pDBEditPSMaxEditavel->setFocus();
        ScriptedMessageBoxes caixas;
        caixas.Expect(LoadStr(22115) + LoadStr(22114), StrId(49941), resposta);
        j->FormClose();
        EXPECT_EQ(caixas.Shown().at(0).icon, ui::MessageIcon::Question);
        const bool sim = resposta == ui::mrYes;
        EXPECT_EQ(G("FCMaxAval"), sim ? 172 : 160);
        EXPECT_EQ(G("PicoDoEsforcoAlterado"), sim ? 1 : 0);
        EXPECT_EQ(TpFrmCalculos::ChamadasCalculaResultados, sim ? 1 : 0);
        EXPECT_EQ(TpFrmCalculos::ChamadasAtualizaRegistrosEsforcoMaximo, sim ? 1 : 0);
        EXPECT_EQ(Ergometrias().State(), TDataSetState::dsBrowse);
        r.Last();
        EXPECT_EQ(r.FieldByName(QStringLiteral("Fc")).AsInteger(), sim ? 172 : fcAntes);
    }
}

// Moving through the speed and distance boxes without typing changes nothing stored (a shown
// value is rounded and converted); a typed value is taken.
TEST_F(JanelaCalculos, SpeedAndDistanceBoxesChangeOnlyWhenTyped)
{
    configuracoes->UnidadeVelocidade = 0; // mph: 16.09 km/h shows as 10,00
    auto j = Abre(&TpFrmCalculos::pTabSheetEsfMaximo);
    j->pEditVelocidade->setFocus();
    QTest::keyClick(j->pEditVelocidade, Qt::Key_Tab);
    j->pDBEditPSMaxEditavel->setFocus();
    EXPECT_DOUBLE_EQ(G("VelocMax"), 16.09);
    j->pPageControlCalculos->setCurrentWidget(j->pTabSheetCalcBasicos); // nothing edited: no question
    j->pEditDistancia->setFocus();
    j->pBotaoGrupoFuncional->setFocus();
    EXPECT_DOUBLE_EQ(G("DistanciaPercorrida"), 1.234);

    j->pEditDistancia->setFocus();
    j->pEditDistancia->selectAll();
    QTest::keyClicks(j->pEditDistancia, QStringLiteral("2"));
    j->pBotaoGrupoFuncional->setFocus();
    EXPECT_NEAR(G("DistanciaPercorrida"), 2 * 1.609344, 1e-9);
    j->FormClose();
}

// The precision notice opens with the page when the setting is on; unticking its box turns the
// setting off and marks the settings modified. The info buttons show their page.
TEST_F(JanelaCalculos, PrecisionNoticeAndInfoButtons)
{
    configuracoes->MostrarPopupEscores = true;
    configuracoes->ConfiguracaoModificada = false;
    auto j = Abre();
    bool mostrado = false;
    NoProximoModal([&](QWidget &w) {
        auto *aviso = qobject_cast<TpFrmPrecisaoEscores *>(&w);
        ASSERT_NE(aviso, nullptr);
        mostrado = aviso->pCheckBoxMostrarPopup->isChecked();
        aviso->pCheckBoxMostrarPopup->click();
        aviso->pBotaoOk->click();
    });
    j->pPageControlCalculos->setCurrentWidget(j->pTabSheetEscores);
    EXPECT_TRUE(mostrado);
    EXPECT_FALSE(configuracoes->MostrarPopupEscores);
    EXPECT_TRUE(configuracoes->ConfiguracaoModificada);

    struct Info {
        QPushButton *botao;
        int titulo, pagina;
    } infos[] = {{j->pBitBtnInfoDuke, 22111, 0}, {j->pBitBtnIfoVA, 22110, 1}, {j->pBitBtnInfoFC, 22109, 2}};
    for (const Info &i : infos) {
        QString titulo;
        int pagina = -1;
        NoProximoModal([&](QWidget &w) {
            auto *info = qobject_cast<TpFrmInfoEscore *>(&w);
            ASSERT_NE(info, nullptr);
            titulo = info->windowTitle();
            pagina = info->pNotebookInfo->currentIndex();
            info->pBotaoOk->click();
        });
        i.botao->click();
        EXPECT_EQ(titulo, LoadStr(i.titulo));
        EXPECT_EQ(pagina, i.pagina);
    }
    j->FormClose();
}

// While the scores page is entered, leaving an input recomputes its scores and the risk
// classes follow; once the page is left, the handlers are detached.
TEST_F(JanelaCalculos, ScoresRecomputedAsTheirInputsAreLeft)
{
    Altera(Escores(), {{"DuracaoDoTeste", std::int32_t(7)},
                       {"DepressaoMaxST", 0.0},
                       {"Angina", std::int32_t(0)},
                       {"VariacaoPAS", std::int32_t(60)},
                       {"InsuficienciaCardiaca", std::int32_t(0)},
                       {"EscoreDuke", std::int32_t(7)},
                       {"EscoreVA", std::int32_t(-7)},
                       {"FCEsforcoMaximo", std::int32_t(150)},
                       {"FCPrimeiroMinuto", std::int32_t(140)}});
    auto j = Abre();
    j->pPageControlCalculos->setCurrentWidget(j->pTabSheetEscores);
    EXPECT_EQ(j->SaidasLigadas(), 7);
    EXPECT_EQ(j->pEditClassificacaoDuke->text(), LoadStr(22107));
    j->pDBEditDepressaoMaxST->setFocus();
    j->pDBEditDepressaoMaxST->selectAll();
    QTest::keyClicks(j->pDBEditDepressaoMaxST, QStringLiteral("1,5"));
    j->pDBEditTempoDeTeste->setFocus();
    EXPECT_EQ(S("EscoreDuke"), 0);  // 7 - 7.5, truncated
    EXPECT_EQ(S("EscoreVA"), -5);   // 1.5 + 0 points - 7, truncated
    EXPECT_EQ(j->pEditClassificacaoDuke->text(), LoadStr(22106));

    // The limiting angina (2): Duke 7 - 7.5 - 8.
    j->pDBRadioGroupAngina->findChildren<QAbstractButton *>().at(2)->setFocus();
    j->pDBRadioGroupAngina->findChildren<QAbstractButton *>().at(2)->click();
    j->pDBEditDeltaPAS->setFocus();
    EXPECT_EQ(S("Angina"), 2);
    EXPECT_EQ(S("EscoreDuke"), -8);

    // The heart-rate recovery: 150 → 140 is "Alterado", 150 → 138 "Normal".
    j->pDBEditFCPrimeiroMinuto->setFocus();
    j->pDBEditFCPrimeiroMinuto->selectAll();
    QTest::keyClicks(j->pDBEditFCPrimeiroMinuto, QStringLiteral("138"));
    j->pDBEditDeltaPAS->setFocus();
    EXPECT_EQ(S("QuedaAnormalFC"), 0);
    EXPECT_EQ(j->pEditAlteracaoFC->text(), LoadStr(22112));

    // Left: the same edit recomputes nothing.
    j->pPageControlCalculos->setCurrentWidget(j->pTabSheetCalcBasicos);
    EXPECT_EQ(j->SaidasLigadas(), 0);
    Altera(Escores(), {{"DepressaoMaxST", 3.0}});
    QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(j->pDBEditDepressaoMaxST, &saida);
    EXPECT_EQ(S("EscoreDuke"), -8);
    j->FormClose();
}

// Choosing a table stores it before classifying by it (age 75 is outside the AHA range); the
// button classifies by the table shown.
TEST_F(JanelaCalculos, ChoosingATableStoresItThenClassifies)
{
    Altera(Ergometrias(), {{"Idade", std::int32_t(75)}, {"VO2Max", 30.0}});
    auto j = Abre();
    ScriptedMessageBoxes caixas;
    caixas.Expect(StrId(22123), StrId(47322), ui::mrOk);
    j->DBComboBoxTabela->setCurrentIndex(1);
    emit j->DBComboBoxTabela->activated(1);
    EXPECT_EQ(caixas.Pending(), 0u);
    EXPECT_EQ(Ergometrias().FieldByName(QStringLiteral("Tabela")).AsString(), "AHA");
    EXPECT_EQ(Ergometrias().FieldByName(QStringLiteral("GrupoFuncional")).AsString(), "");
    j->DBComboBoxTabela->setCurrentIndex(0);
    emit j->DBComboBoxTabela->activated(0);
    EXPECT_EQ(Ergometrias().FieldByName(QStringLiteral("AptidaoCardiorespiratoria")).AsString(), LoadStr(22119));
    EXPECT_EQ(Ergometrias().FieldByName(QStringLiteral("GrupoFuncional")).AsString(), "I");
    EXPECT_EQ(j->pDBComboBoxGrupoFuncional->currentText(), "I");
    j->FormClose();
}

// "Resp PA&S" opens the blood-pressure phrase library; a phrase added there is stored in the
// group 'RespPA' and listed by the combo, which filters the phrases as it takes the focus.
TEST_F(JanelaCalculos, BloodPressurePhrases)
{
    auto j = Abre();
    NoProximoModal([](QWidget &w) {
        auto *b = qobject_cast<TpFrmBiblioRespostaPA *>(&w);
        ASSERT_NE(b, nullptr);
        b->pBotaoInserir->click();
        TClientDataSet &frases = pDataModuleKinvexFirebird->pClientDataSetFrases;
        frases.FieldByName(QStringLiteral("Frase")).SetAsString(QStringLiteral("Resposta fisiológica"));
        b->pBotaoSair->click();
    });
    j->pBotaoRespostaPAS->click();
    j->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(j.get()));
    TClientDataSet &frases = M().pClientDataSetFrases;
    frases.SetFiltered(false);
    ASSERT_TRUE(frases.Locate(QStringLiteral("Frase"), platform::db::Value{QStringLiteral("Resposta fisiológica")}));
    EXPECT_EQ(frases.FieldByName(QStringLiteral("SuperGrupo")).AsString(), "RespPA");
    j->pDBLookupComboBoxRespPAS->setFocus();
    EXPECT_TRUE(frases.Filtered());
    EXPECT_EQ(frases.Filter(), "SuperGrupo = 'RespPA'");
    EXPECT_NE(j->pDBLookupComboBoxRespPAS->findText(QStringLiteral("Resposta fisiológica")), -1);
    j->FormClose();
}

// ---- The review dialog ----

namespace {

class RevisaoCalculos : public JanelaCalculos {
protected:
    // Shows the dialog modally; the user's part runs inside it.
    int Mostra(TpFrmRevisaoCalculos &d, const std::function<void(TpFrmRevisaoCalculos &)> &usuario)
    {
        NoProximoModal([&d, usuario](QWidget &) { usuario(d); });
        return d.ShowModal();
    }
};

} // namespace

// First use writes the setting false; the box writes it at once.
TEST_F(RevisaoCalculos, TheSettingIsWrittenOnFirstUse)
{
    ASSERT_TRUE(configuracoes->ArquivoIni);
    platform::ini::TIniFile &ini = *configuracoes->ArquivoIni;
    ini.DeleteKey(QStringLiteral("Geral"), QStringLiteral("RevisaoCalculos"));
    TpFrmRevisaoCalculos d(nullptr, configuracoes.get());
    bool marcado = true, escrito = false;
    Mostra(d, [&](TpFrmRevisaoCalculos &r) {
        marcado = r.checkboxApresentar->isChecked();
        escrito = ini.ValueExists(QStringLiteral("Geral"), QStringLiteral("RevisaoCalculos"));
        r.checkboxApresentar->click();
        r.btnFechar->click();
    });
    EXPECT_FALSE(marcado);
    EXPECT_TRUE(escrito);
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Geral"), QStringLiteral("RevisaoCalculos"), false));
}

// "Fechar" keeps an edited value and recomputes nothing. The phrase filter and tag are the
// blood-pressure ones while the dialog is active and come back as they were when it closes,
// also after the phrase library (which leaves its own set) was opened from it.
TEST_F(RevisaoCalculos, CloseKeepsTheEditAndGivesTheFilterBack)
{
    TClientDataSet &frases = M().pClientDataSetFrases;
    for (const bool biblioteca : {false, true}) {
        SCOPED_TRACE(biblioteca);
        TpFrmCalculos::ZeraContadores();
        frases.SetFilter(QStringLiteral("SuperGrupo = 'Laudo'"));
        frases.SetFiltered(true);
        frases.SetTag(5);
        TpFrmRevisaoCalculos d(nullptr, configuracoes.get());
        QString filtroAberto;
        int tagAberto = -1;
        const int resultado = Mostra(d, [&](TpFrmRevisaoCalculos &r) {
            filtroAberto = frases.Filter();
            tagAberto = frases.Tag();
            EXPECT_NE(pFrmCalculos, nullptr);
            if (biblioteca) {
                NoProximoModal([](QWidget &w) {
                    auto *b = qobject_cast<TpFrmBiblioRespostaPA *>(&w);
                    ASSERT_NE(b, nullptr);
                    b->pBotaoSair->click();
                });
                r.pBotaoRespostaPAD->click();
                r.activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(&r));
            }
            r.pDBEditFCMaxEditavel->setFocus();
            r.pDBEditFCMaxEditavel->selectAll();
            QTest::keyClicks(r.pDBEditFCMaxEditavel, QStringLiteral("175"));
            r.btnFechar->setFocus();
            r.btnFechar->click();
        });
        EXPECT_EQ(resultado, ui::mrCancel);
        EXPECT_EQ(filtroAberto, "SuperGrupo = 'RespPA'");
        EXPECT_EQ(tagAberto, 4);
        EXPECT_EQ(G("FCMaxAval"), 175);
        EXPECT_EQ(TpFrmCalculos::ChamadasCalculaResultados, 0);
        EXPECT_EQ(TpFrmCalculos::ChamadasClassificaAptidao, 1); // on opening
        EXPECT_EQ(frases.Filter(), "SuperGrupo = 'Laudo'");
        EXPECT_TRUE(frases.Filtered());
        EXPECT_EQ(frases.Tag(), 5);
        EXPECT_EQ(pFrmCalculos, nullptr);
        if (Ergometrias().State() != TDataSetState::dsBrowse)
            Ergometrias().Post();
    }
}

// An age outside the table's range is told as the dialog opens.
TEST_F(RevisaoCalculos, AgeOutsideTheTableIsToldOnOpening)
{
    Altera(Ergometrias(), {{"Idade", std::int32_t(75)}, {"Tabela", QStringLiteral("AHA")}});
    ScriptedMessageBoxes caixas;
    caixas.Expect(StrId(22123), StrId(47322), ui::mrOk);
    TpFrmRevisaoCalculos d(nullptr, configuracoes.get());
    Mostra(d, [](TpFrmRevisaoCalculos &r) { r.btnFechar->click(); });
    EXPECT_EQ(caixas.Pending(), 0u);
    EXPECT_EQ(Ergometrias().FieldByName(QStringLiteral("AptidaoCardiorespiratoria")).AsString(), "");
}

// "Confirmar" recomputes; the records take the peak values only when the results window had
// marked them edited.
TEST_F(RevisaoCalculos, ConfirmRecomputesAndWritesBackOnlyWhenMarked)
{
    RegistroECG(1, 5, 0, {{"Fc", std::int32_t(70)}});
    RegistroECG(2, 30, 120, {{"Fc", std::int32_t(150)}, {"Estagio", std::int32_t(2)}});
    AplicaExame();
    for (const int marca : {0, 1}) {
        SCOPED_TRACE(marca);
        TpFrmCalculos::ZeraContadores();
        Altera(Ergometrias(), {{"PicoDoEsforcoAlterado", std::int32_t(marca)}, {"VO2Max", 0.0}});
        TpFrmRevisaoCalculos d(nullptr, configuracoes.get());
        const int resultado = Mostra(d, [](TpFrmRevisaoCalculos &r) {
            r.pDBEditFCMaxEditavel->setFocus();
            r.pDBEditFCMaxEditavel->selectAll();
            QTest::keyClicks(r.pDBEditFCMaxEditavel, QStringLiteral("165"));
            r.btnConfirmar->setFocus();
            r.btnConfirmar->click();
        });
        EXPECT_EQ(resultado, ui::mrOk);
        EXPECT_EQ(TpFrmCalculos::ChamadasCalculaResultados, 1);
        EXPECT_GT(G("VO2Max"), 0);
        EXPECT_EQ(G("PicoDoEsforcoAlterado"), marca);
        TClientDataSet &r = M().pClientDataSetRegistros;
        r.Last();
        EXPECT_EQ(r.FieldByName(QStringLiteral("Fc")).AsInteger(), marca ? 165 : 150);
        EXPECT_EQ(pFrmCalculos, nullptr);
        if (Ergometrias().State() != TDataSetState::dsBrowse)
            Ergometrias().Post();
    }
}

// ---- Pictures ----

TEST_F(RevisaoCalculos, PicturesOfTheWindowAndTheDialog)
{
    for (const char *ergometro : {"Esteira", "Cicloergômetro"}) {
        Altera(Ergometrias(), {{"Ergometro", QString::fromUtf8(ergometro)}});
        auto j = Abre();
        j->CalculaResultados();
        j->MostraPercentuais();
        const QString sufixo = QString::fromUtf8(ergometro) == "Esteira" ? "esteira-kmh" : "ciclo-w";
        for (QWidget *p : {j->pTabSheetCalcBasicos, j->pTabSheetCalcEstendidos, j->pTabSheetEsfMaximo, j->pTabSheetEscores,
                           j->pTabSheetPrescricao}) {
            j->pPageControlCalculos->blockSignals(true);
            j->pPageControlCalculos->setCurrentWidget(p);
            j->pPageControlCalculos->blockSignals(false);
            testsupport::saveWidgetPng(*j, QStringLiteral("calculos-%1-%2").arg(p->objectName(), sufixo));
        }
        j->pPageControlCalculos->setCurrentWidget(j->pTabSheetCalcBasicos);
        j->FormClose();
    }
    TpFrmRevisaoCalculos d(nullptr, configuracoes.get());
    Mostra(d, [](TpFrmRevisaoCalculos &r) {
        testsupport::saveWidgetPng(r, QStringLiteral("revisao-calculos"));
        r.btnFechar->click();
    });
}

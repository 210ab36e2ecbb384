// The general settings dialog as the store's window: its pages and named controls, the change
// events the load relies on, the controls the load fills and the values the save takes from them.

#include "ArquivoTeste.h"
#include "CatalogoDePortas.h"

#include "components/TComboBoxSeriais.h"
#include "platform/ini/TIniFile.h"
#include "platform/ui/ModalResult.h"
#include "settings/TpFrmConfigurarPA.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace settingstest;
using platform::ini::TIniFile;
using platform::text::StrId;

namespace {

class Dialogo : public testsupport::CommonFolderTest {
protected:
    void SetUp() override
    {
        CommonFolderTest::SetUp();
        platform::paths::CreateProductFolder();
    }
    TIniFile Ini() const { return TIniFile(CaminhoArquivoIni()); }
};

TEST_F(Dialogo, NinePagesHoldTheNamedControls)
{
    TpFrmDialogoConfigGerais d;
    const QStringList paginas{"pTabSheetUsuario",     "pTabSheetErgometros",    "pTabSheetProtocolos",
                              "pTabSheetAptidao",     "pTabSheetAmbiente",      "pTabSheetNomesCanais",
                              "pTabSheetImpressao",   "pTabSheetConfigDicom",   "pTabSheetVentilometria"};
    ASSERT_EQ(d.pPageControlConfig->count(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(d.pPageControlConfig->widget(i)->objectName(), paginas[i]);
        d.pPageControlConfig->setCurrentIndex(i);
        testsupport::saveWidgetPng(d, QStringLiteral("settings-") + paginas[i]);
    }
    EXPECT_EQ(d.pPageControlConfig->tabText(4), QStringLiteral("Ambiente"));
    // A sample of the names other subsystems reach the controls by.
    for (const char *nome :
         {"pCheckBoxFiltroRede", "pRadioGroupNroCanais", "pComboBoxDerivacao3", "pCheckBoxInclSTVisivel",
          "pGroupBoxCronoEstagios", "pEditNomeCanal13_12_13Der", "pEditNomeCanal3_3Der", "pPanelBarraBloco",
          "pShapeVECarga", "bCheckBoxImprimePressaoNoECG", "pCheckBoxCanalCM5", "pComboBoxResolucaoDasImagensAoImprimir",
          "pEditCalledAEEnvio", "pComboBoxTipoDeImagemDicom", "pEditFatorCorrecaoVE", "pRadioGroupSegundoGrafico",
          "pComboBoxSeriaisMedidorPressao", "pMaskEditIncrementoPressao", "pNotebookTabelaAptidao", "pBotaoCooper",
          "pCheckBoxTreinamento", "pGroupBoxErgometro", "pComboBoxLubAutomatica"})
        EXPECT_NE(d.findChild<QWidget *>(QString::fromLatin1(nome)), nullptr) << nome;
    EXPECT_EQ(d.pEditNomeCanal_12_13Der[11]->property("Tag").toInt(), 12);
    EXPECT_FALSE(d.pEditNomeCanal_12_13Der[12]->property("Tag").isValid());
}

// Set by the program, check boxes, radio groups, edits and the notebook raise their change
// event; combo boxes do not.
TEST_F(Dialogo, ProgramSettersRaiseChangeEventsExceptForComboBoxes)
{
    TpFrmDialogoConfigGerais d;
    const auto muda = [&](const std::function<void()> &acao) {
        d.DialogoAlterado = false;
        acao();
        return d.DialogoAlterado;
    };
    EXPECT_FALSE(muda([&] { d.pComboBoxUnidadeVelocidade->setCurrentIndex(1); }));
    EXPECT_FALSE(muda([&] { d.pComboBoxTipoDeImagemDicom->setCurrentIndex(1); }));
    EXPECT_TRUE(muda([&] { d.pComboBoxTipoDeImagemDicom->activated(0); })); // the user's choice
    EXPECT_TRUE(muda([&] { d.pCheckBoxFiltroRede->setChecked(!d.pCheckBoxFiltroRede->isChecked()); }));
    EXPECT_FALSE(muda([&] { d.pCheckBoxFiltroRede->setChecked(d.pCheckBoxFiltroRede->isChecked()); }));
    EXPECT_TRUE(muda([&] { d.pEditServidorEnvio->setText(QStringLiteral("pacs")); }));
    EXPECT_TRUE(muda([&] { d.pRadioGroupRegistroAutomatico->SetItemIndex(1); }));
    EXPECT_TRUE(muda([&] { d.pBotaoCooper->click(); }));
    EXPECT_EQ(d.pNotebookTabelaAptidao->currentIndex(), 1);
    EXPECT_TRUE(muda([&] { d.pEditNomeCanal_3Der[0]->setText(QStringLiteral("X")); })); // its own handler
}

TEST_F(Dialogo, LoadFillsTheControlsRunsTheErgometerRefreshAndSaveGivesTheFileBack)
{
    EscreveIni(Dourado("WinKVX-valores.ini"));
    ModuloSemBase semBase;
    CatalogoDePortas portas({"COM3", "COM4", "COM8"});
    TpFrmDialogoConfigGerais d;
    d.CarregaConfiguracoes();
    EXPECT_TRUE(d.DialogoAlterado); // the controls' events ran
    EXPECT_FALSE(d.ConfiguracaoModificada);
    // New exams take the active protocols as the refresh left them, and the leads loaded.
    EXPECT_EQ(semBase.modulo.ProtocoloPadraoEsteira, 4);
    EXPECT_EQ(semBase.modulo.ProtocoloPadraoBicicleta, 9);
    EXPECT_EQ(semBase.modulo.NumeroDerivacoesPadrao, 12);
    EXPECT_TRUE(d.GetApresentarAlertaDeMedicaoDePressao());
    EXPECT_EQ(d.GetSegundosAlertaAntesDoEstagio(), 30);
    EXPECT_EQ(d.GetSegundosAlertaDepoisDoEstagio(), 10);

    EXPECT_EQ(d.pEditCalledAEEnvio->text(), QString::fromUtf8("PACSÇÃO"));
    EXPECT_EQ(d.pComboBoxTipoDeImagemDicom->currentIndex(), 1);
    EXPECT_EQ(d.pRadioGroupNroCanais->ItemIndex(), 1);
    EXPECT_TRUE(d.pComboBoxDerivacao1->isEnabled());
    EXPECT_EQ(d.pComboBoxDerivacao3->currentText(), QString::fromUtf8("C12é"));
    EXPECT_EQ(d.pRadioGroupFrequenciaRede->ItemIndex(), 0);
    EXPECT_TRUE(d.pCheckBoxNivelPTJVisivel->isChecked());
    EXPECT_TRUE(d.pCheckBoxInclSTVisivel->isChecked());
    EXPECT_FALSE(d.pCheckBoxAmpRVisivel->isChecked());
    EXPECT_FALSE(d.pRadioGroupRegistroAutomatico->isEnabled());
    EXPECT_EQ(d.pRadioGroupRegistroAutomatico->ItemIndex(), 1);
    EXPECT_EQ(d.pComboBoxResolucaoDasImagensAoImprimir->currentIndex(), 2);
    EXPECT_TRUE(d.pComboBoxResolucaoDasImagensAoImprimir->isEnabled());
    EXPECT_FALSE(d.pCheckBoxImpressaoNormal->isChecked());
    EXPECT_EQ(d.pComboBoxEspessura->currentText(), QStringLiteral("7"));
    EXPECT_EQ(d.pShapeFC->BrushColor(), 500);
    EXPECT_EQ(d.pPanelBarraBloco->FontColor(), 803);
    EXPECT_EQ(d.pEditFatorCorrecaoVE->text(), QStringLiteral("1,13"));
    EXPECT_EQ(d.pRadioGroupSegundoGrafico->ItemIndex(), 0);
    EXPECT_EQ(d.pComboBoxSeriaisMedidorPressao->GetSelectedPort(), 8);
    EXPECT_TRUE(d.pEditTempoFimEstagio->isEnabled());
    EXPECT_EQ(d.pNotebookTabelaAptidao->currentIndex(), 1);
    EXPECT_FALSE(d.pCheckBoxDetectarMarcapasso->isEnabled()); // only for version 2

    d.SalvaConfiguracoes();
    EXPECT_EQ(Conteudo(CaminhoArquivoIni()), Dourado("WinKVX-valores.ini"));
}

TEST_F(Dialogo, LoadEdgeCasesOfTheControls)
{
    const struct {
        std::vector<std::tuple<const char *, const char *, const char *>> chaves;
        std::function<void(TpFrmDialogoConfigGerais &)> verifica;
    } casos[] = {
        {{{"Geral", "NumeroDerivacoes", "3"}},
         [](auto &d) {
             EXPECT_EQ(d.pRadioGroupNroCanais->ItemIndex(), 2);
             EXPECT_FALSE(d.pComboBoxDerivacao1->isEnabled());
             EXPECT_FALSE(d.pComboBoxDerivacao3->isEnabled());
         }},
        {{{"Geral", "NumeroDerivacoes", "7"}}, [](auto &d) { EXPECT_EQ(d.pRadioGroupNroCanais->ItemIndex(), 0); }},
        {{{"MedidasEmTela", "Medida0", "2"}, {"MedidasEmTela", "Medida1", "2"}},
         [](auto &d) {
             EXPECT_TRUE(d.pCheckBoxNivelPTJVisivel->isChecked());
             EXPECT_FALSE(d.pCheckBoxAmpRVisivel->isChecked() || d.pCheckBoxNivelSTVisivel->isChecked() ||
                          d.pCheckBoxInclSTVisivel->isChecked());
         }},
        {{{"MedidasEmTela", "Medida0", "9"}}, [](auto &d) { EXPECT_TRUE(d.pCheckBoxNivelSTVisivel->isChecked()); }},
        {{{"Geral", "FrequenciaRede", "60"}}, [](auto &d) { EXPECT_EQ(d.pRadioGroupFrequenciaRede->ItemIndex(), 1); }},
        {{{"Impressao", "ResolucaoAoImprimirPorImagens", "1200"}},
         [](auto &d) {
             EXPECT_EQ(d.pComboBoxResolucaoDasImagensAoImprimir->currentIndex(), 3);
             EXPECT_FALSE(d.pComboBoxResolucaoDasImagensAoImprimir->isEnabled());
             EXPECT_TRUE(d.pCheckBoxImpressaoNormal->isChecked());
         }},
        {{{"Geral", "Versao Eletro Atual", "2"}, {"Geral", "Versao Eletro", "2"}},
         [](auto &d) { EXPECT_TRUE(d.pCheckBoxDetectarMarcapasso->isEnabled()); }},
        {{{"Geral", "Nome Canal 5 13 Derivacoes", "X5"}, {"Registro", "RegistroCurtoCanal0", "4"}},
         [](auto &d) { EXPECT_EQ(d.pComboBoxDerivacao1->currentText(), QStringLiteral("X5")); }},
        {{{"MedidorPressao", "UsarMedidorPressao", "1"}},
         [](auto &d) {
             EXPECT_TRUE(d.pComboBoxSeriaisMedidorPressao->isEnabled());
             EXPECT_FALSE(d.pEditTempoFimEstagio->isEnabled()); // no automatic measurement
         }},
        {{{"Medidas", "PosAutomaticoCampoMedidas", "0"}}, [](auto &d) { EXPECT_FALSE(d.pComboBoxTempoAposY->isEnabled()); }},
    };
    for (const auto &caso : casos) {
        QFile::remove(CaminhoArquivoIni());
        for (const auto &[secao, chave, valor] : caso.chaves)
            Ini().WriteString(secao, chave, valor);
        TpFrmDialogoConfigGerais d;
        d.CarregaConfiguracoes();
        SCOPED_TRACE(std::get<1>(caso.chaves.front()));
        caso.verifica(d);
    }
}

TEST_F(Dialogo, SaveTakesTheValuesThatLiveInControls)
{
    TpFrmDialogoConfigGerais d;
    d.CarregaConfiguracoes();
    d.pCheckBoxCanal[6]->setChecked(false);
    d.pPanelBarraCabecalho->SetColor(0x123456);
    d.pRadioGroupSegundoGrafico->SetItemIndex(0);
    d.pGroupBoxCronoEstagios->SetItemIndex(1);
    d.pCheckBoxApagaArquivos->setChecked(false);
    d.pEditTempoFimEstagio->setText(QStringLiteral("15"));
    d.FiltroRede = false; // a member, written as it stands
    d.pCheckBoxFiltroMuscular->setChecked(false); // a mirror, not read by the save
    d.SalvaConfiguracoes();
    EXPECT_FALSE(Ini().ReadBool("Registro", "CanalV1", true));
    EXPECT_EQ(Ini().ReadInteger("Cores", "BarraTitulo", 0), 0x123456);
    EXPECT_TRUE(Ini().ReadBool("Graficos", "GraficoVECarga", false));
    EXPECT_EQ(Ini().ReadInteger("Geral", "OrdemCronometroEstagios", 0), 1);
    EXPECT_FALSE(Ini().ReadBool("Dicom", "ApagaArquivosEnvio", true));
    EXPECT_EQ(Ini().ReadInteger("MedidorPressao", "TempoFimEstagio", 0), 15);
    EXPECT_FALSE(Ini().ReadBool("Geral", "FiltroRede", true));
    EXPECT_TRUE(Ini().ReadBool("Geral", "FiltroMuscular", false));
}

// The edit takes two digits as typed, but a longer value of the file is shown and saved whole.
TEST_F(Dialogo, StageEndSecondsKeepTheFileValueWhileTypingIsLimited)
{
    Ini().WriteInteger("MedidorPressao", "TempoFimEstagio", 120);
    TpFrmDialogoConfigGerais d;
    d.CarregaConfiguracoes();
    EXPECT_EQ(d.pEditTempoFimEstagio->text(), QStringLiteral("120"));
    d.SalvaConfiguracoes();
    EXPECT_EQ(Ini().ReadInteger("MedidorPressao", "TempoFimEstagio", 0), 120);

    d.pEditTempoFimEstagio->setEnabled(true);
    d.pEditTempoFimEstagio->clear();
    QTest::keyClicks(d.pEditTempoFimEstagio, QStringLiteral("4x56"));
    EXPECT_EQ(d.pEditTempoFimEstagio->text(), QStringLiteral("45"));
}

TEST_F(Dialogo, ExitQuestionSavesOnYesAndClearsTheFlagEitherWay)
{
    TpFrmDialogoConfigGerais d;
    d.CarregaConfiguracoes();
    const QByteArray inicial = Conteudo(CaminhoArquivoIni());
    {
        testsupport::ScriptedMessageBoxes caixas; // nothing to ask
        d.PerguntaSalvarConfiguracoes();
    }
    d.ConfiguracaoModificada = true;
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(37075), StrId(49972), platform::ui::mrNo);
        d.PerguntaSalvarConfiguracoes();
        ASSERT_EQ(caixas.Shown().size(), 1u);
        EXPECT_EQ(caixas.Shown()[0].defaultButton, platform::ui::mrNo);
    }
    EXPECT_FALSE(d.ConfiguracaoModificada);
    EXPECT_EQ(Conteudo(CaminhoArquivoIni()), inicial);
    d.ConfiguracaoModificada = true;
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(37075), StrId(49972), platform::ui::mrYes);
        d.PerguntaSalvarConfiguracoes();
    }
    EXPECT_FALSE(d.ConfiguracaoModificada);
    EXPECT_TRUE(Ini().ValueExists("Impressao", "ResolucaoAoImprimirPorImagens"));
}

// "Avisos": OK takes the switch, and the seconds only when the alert is on; the change is one to
// offer saving at exit, not a change of the dialog's page.
TEST_F(Dialogo, AlertButtonTakesTheChoiceOnOkOnly)
{
    TpFrmDialogoConfigGerais d;
    d.ApresentarAlertaDeMedicaoDePressao = false;
    d.SegundosAlertaAntesDoEstagio = 40;
    d.SegundosAlertaDepoisDoEstagio = 19;
    const auto responde = [&](bool liga, const char *antes, const char *depois, bool ok) {
        QTimer::singleShot(0, &d, [=] {
            ASSERT_NE(pFrmConfigurarPA, nullptr);
            pFrmConfigurarPA->pCheckBoxHabilitarAlertaDeRegistroIminente->setChecked(liga);
            if (liga) {
                pFrmConfigurarPA->pEditSegundosAntesRegistro->setText(QString::fromLatin1(antes));
                pFrmConfigurarPA->pEditSegundosDepoisRegistro->setText(QString::fromLatin1(depois));
            }
            QTest::mouseClick(ok ? pFrmConfigurarPA->Button1 : pFrmConfigurarPA->Button2, Qt::LeftButton);
        });
        d.ConfiguracaoModificada = d.DialogoAlterado = false;
        d.pBotaoAvisos->click();
        EXPECT_EQ(pFrmConfigurarPA, nullptr);
        EXPECT_EQ(d.ConfiguracaoModificada, ok);
        EXPECT_FALSE(d.DialogoAlterado);
    };
    responde(true, "30", "12", false);
    EXPECT_FALSE(d.GetApresentarAlertaDeMedicaoDePressao());
    EXPECT_EQ(d.GetSegundosAlertaAntesDoEstagio(), 40);
    responde(true, "30", "12", true);
    EXPECT_TRUE(d.GetApresentarAlertaDeMedicaoDePressao());
    EXPECT_EQ(d.GetSegundosAlertaAntesDoEstagio(), 30);
    EXPECT_EQ(d.GetSegundosAlertaDepoisDoEstagio(), 12);
    responde(false, "", "", true);
    EXPECT_FALSE(d.GetApresentarAlertaDeMedicaoDePressao());
    EXPECT_EQ(d.GetSegundosAlertaAntesDoEstagio(), 30);
    EXPECT_EQ(d.GetSegundosAlertaDepoisDoEstagio(), 12);
}

} // namespace

// The general settings dialog shown modally and driven as a user would: OK, Cancel, Escape and
// the close box, what reaches WinKVX.ini and the CONFIGURACOES row, what Cancel puts back, the
// page lock, the ideal logo size. Embedded engine, message boxes scripted.

#include "tests/records/DataModuleFixture.h"

#include "CatalogoDePortas.h"
#include "components/TComboBoxSeriais.h"
#include "platform/ini/TIniFile.h"
#include "platform/print/Impressoras.h"
#include "platform/text/StringTable.h"
#include "platform/ui/ExceptionBoundary.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "settings/TpFrmModuleServerConfig.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace platform::db;
using platform::text::LoadStr;
using platform::text::StrId;
using platform::ui::mrCancel;
using platform::ui::mrOk;
using testsupport::ScriptedMessageBoxes;

namespace {

QByteArray Conteudo(const QString &caminho)
{
    QFile arquivo(caminho);
    return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
}

class DialogoConfigGerais : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(base = PreparaBaseLocal({
            "INSERT INTO USUARIOS (NUMERO, NOME, ENDERECO) VALUES (1, 'A', 'Rua 1')",
            "INSERT INTO PADROESPRESCRICAO VALUES (1, 'Aeróbico')",
            "INSERT INTO ZONAS VALUES (1, 'Z1', 1, 60, 'LV I', 80, 'LV II')",
            "INSERT INTO PROTOCOLOS VALUES ('Sem estágios', 50, 'Esteira', 'Estágios', 'km/h')",
        }));
        pFrmModuleServerConfig = &dicom;
        Modulo().ConectaBaseDeDados();
        ASSERT_TRUE(codigosSaida.empty());
        Modulo().ConfirmaExclusao = false;
        erros = std::make_unique<FechaJanelasDeErro>();
        d = std::make_unique<TpFrmDialogoConfigGerais>();
        {
            ScriptedMessageBoxes caixas;
            d->CarregaConfiguracoes();
        }
        d->SalvaConfiguracoes(); // the file as the store holds it
        antes = Conteudo(CaminhoArquivoIni());
    }
    void TearDown() override
    {
        d.reset();
        pFrmModuleServerConfig = nullptr;
        platform::print::UsaImpressoraPdf(QString());
        erros->FalhaPorCadaRelatorio();
        erros.reset();
        DataModuleTest::TearDown();
    }

    // Shows the dialog modally and runs `passos` once it shows; a dialog the steps leave open
    // fails the test and is closed.
    int Mostra(const std::function<void()> &passos)
    {
        bool rodou = false;
        QTimer::singleShot(0, d.get(), [&] {
            passos();
            rodou = true;
            QCoreApplication::processEvents();
            if (d->isVisible()) {
                ADD_FAILURE() << "the dialog was left open";
                d->platform::ui::ModalDialog::done(99);
            }
        });
        const int resultado = d->ShowModal();
        EXPECT_TRUE(rodou);
        return resultado;
    }
    // Clicks and lets the dialog act on its modal result: true while it is still open.
    bool Clica(QPushButton *botao)
    {
        botao->click();
        QCoreApplication::processEvents();
        return d->isVisible();
    }
    // The column as isql-fb reads it from the database file.
    QString Modalidade()
    {
        QProcess isql;
        isql.setProcessChannelMode(QProcess::MergedChannels);
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), base});
        isql.write("SET HEADING OFF; SELECT '[' || DCM_MODALITY || ']' FROM CONFIGURACOES;\n");
        isql.closeWriteChannel();
        EXPECT_TRUE(isql.waitForFinished(60000));
        const QString saida = QString::fromLatin1(isql.readAll());
        const qsizetype a = saida.indexOf(u'['), b = saida.indexOf(u']', a);
        EXPECT_GE(a, 0) << saida.toStdString();
        return a >= 0 && b > a ? saida.mid(a + 1, b - a - 1) : QString();
    }
    int Linhas(platform::memtable::TSQLMemTable &t) { return t.DisplayRowCount(); }

    QString base;
    TpFrmModuleServerConfig dicom;
    settingstest::CatalogoDePortas portas{{"COM1", "COM2", "COM3", "COM4", "COM5"}};
    std::unique_ptr<FechaJanelasDeErro> erros;
    std::unique_ptr<TpFrmDialogoConfigGerais> d;
    QByteArray antes;
};

TEST_F(DialogoConfigGerais, OkAfterOnlyTheAlertButtonSavesTheAlertAndAsksNothingAtExit)
{
    // What the alert button leaves: the store changed, no control.
    d->ApresentarAlertaDeMedicaoDePressao = true;
    d->SegundosAlertaAntesDoEstagio = 33;
    d->ConfiguracaoModificada = true;
    ScriptedMessageBoxes caixas;
    EXPECT_EQ(Mostra([&] { EXPECT_FALSE(Clica(d->pBotaoOk)); }), mrOk);
    platform::ini::TIniFile ini(CaminhoArquivoIni());
    EXPECT_EQ(ini.ReadInteger("Protocolo", "ApresentarAlertaDeMedicaoDePressao", 0), 1);
    EXPECT_EQ(ini.ReadInteger("Protocolo", "SegundosParaAlertaDeMedicaoDePressaoAntesDoEstagio", 0), 33);
    EXPECT_FALSE(d->ConfiguracaoModificada);
    d->PerguntaSalvarConfiguracoes(); // asks nothing
}

// One or three measures: the message, "Ambiente", nothing copied or written; then Cancel leaves
// the file as it was before the dialog showed.
TEST_F(DialogoConfigGerais, RefusedOkWritesNothingAndCancelLeavesTheFileAsItWas)
{
    const bool filtro = d->FiltroRede;
    for (const bool tres : {false, true}) {
        ScriptedMessageBoxes caixas;
        caixas.Expect(LoadStr(37071) + LoadStr(37070) + LoadStr(37069), StrId(49941), mrOk);
        EXPECT_EQ(Mostra([&] {
                      d->pPageControlConfig->setCurrentWidget(d->pTabSheetImpressao);
                      d->pCheckBoxFiltroRede->setChecked(!filtro);
                      d->pCheckBoxAmpRVisivel->setChecked(true);
                      d->pCheckBoxNivelSTVisivel->setChecked(tres);
                      d->pCheckBoxNivelPTJVisivel->setChecked(false);
                      d->pCheckBoxInclSTVisivel->setChecked(tres);
                      EXPECT_TRUE(Clica(d->pBotaoOk));
                      EXPECT_EQ(d->pPageControlConfig->currentWidget(), d->pTabSheetAmbiente);
                      EXPECT_EQ(d->FiltroRede, filtro);
                      EXPECT_EQ(Conteudo(CaminhoArquivoIni()), antes);
                      EXPECT_FALSE(Clica(d->pBotaoCancelar));
                  }),
                  mrCancel);
        EXPECT_EQ(d->FiltroRede, filtro);
        EXPECT_EQ(d->pCheckBoxFiltroRede->isChecked(), filtro);
        EXPECT_EQ(Conteudo(CaminhoArquivoIni()), antes);
    }
}

// A valid OK: the file then holds what the members hold; the mains notice once; 2400 dpi is
// stored as 2400; a DICOM host longer than the edit's typing limit goes back whole.
TEST_F(DialogoConfigGerais, ValidOkWritesWhatAFreshStoreLoadsBack)
{
    const QByteArray host(100, 'h');
    d->ServidorWorklist = host;
    d->pEditServidorWorklist->setText(QString::fromLatin1(host));
    d->FrequenciaRede = 60;
    d->pRadioGroupFrequenciaRede->SetItemIndex(1);
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(37068), "Kinvex", mrOk);
        EXPECT_EQ(Mostra([&] {
                      d->pRadioGroupFrequenciaRede->SetItemIndex(0);
                      d->pComboBoxResolucaoDasImagensAoImprimir->setCurrentIndex(4);
                      d->pCheckBoxFiltroMuscular->setChecked(!d->FiltroMuscular);
                      d->pEditIntervaloDeCaptura->setText(QStringLiteral("25s"));
                      d->pEditFatorCorrecaoVE->setText(QStringLiteral("1,25"));
                      EXPECT_FALSE(Clica(d->pBotaoOk));
                  }),
                  mrOk);
    }
    EXPECT_FALSE(d->ConfiguracaoModificada);
    EXPECT_EQ(d->FrequenciaRede, 50);
    EXPECT_EQ(d->ResolucaoAoImprimirPorImagens, 2400);
    EXPECT_EQ(d->IntervaloCaptura, 25);
    EXPECT_FLOAT_EQ(d->FatorCorrecaoVE, 1.25f);
    TConfiguracoesGerais fresca;
    fresca.LeArquivo();
    EXPECT_EQ(fresca.FrequenciaRede, d->FrequenciaRede);
    EXPECT_EQ(fresca.ResolucaoAoImprimirPorImagens, 2400);
    EXPECT_EQ(fresca.FiltroMuscular, d->FiltroMuscular);
    EXPECT_EQ(fresca.IntervaloCaptura, 25);
    EXPECT_FLOAT_EQ(fresca.FatorCorrecaoVE, 1.25f);
    EXPECT_EQ(fresca.ServidorWorklist, host);
    EXPECT_EQ(fresca.MedidaEmTela, d->MedidaEmTela);
    // Typing still stops at 80 characters; the longer text stays.
    d->pEditServidorWorklist->setText(QString());
    QTest::keyClicks(d->pEditServidorWorklist, QString(90, QLatin1Char('x')));
    EXPECT_EQ(d->pEditServidorWorklist->text().size(), 80);
    // The same OK again: no notice.
    ScriptedMessageBoxes caixas;
    EXPECT_EQ(Mostra([&] { EXPECT_FALSE(Clica(d->pBotaoOk)); }), mrOk);
}

TEST_F(DialogoConfigGerais, ResolutionsTheListDoesNotOfferAreKeptUntilAnItemIsPicked)
{
    d->ArquivoIni->WriteInteger("Impressao", "ResolucaoAoImprimirPorImagens", 900);
    {
        ScriptedMessageBoxes caixas;
        d->CarregaConfiguracoes();
    }
    EXPECT_EQ(d->ResolucaoAoImprimirPorImagens, 900);
    EXPECT_EQ(d->pComboBoxResolucaoDasImagensAoImprimir->currentIndex(), -1);
    ScriptedMessageBoxes caixas;
    EXPECT_EQ(Mostra([&] {
                  d->pCheckBoxFiltroRede->setChecked(!d->FiltroRede);
                  EXPECT_FALSE(Clica(d->pBotaoOk));
              }),
              mrOk);
    EXPECT_EQ(d->ResolucaoAoImprimirPorImagens, 900);
    EXPECT_EQ(platform::ini::TIniFile(CaminhoArquivoIni()).ReadInteger("Impressao", "ResolucaoAoImprimirPorImagens", 0),
              900);
}

TEST_F(DialogoConfigGerais, ThreeLeadsShowTheAveragesSectionInsteadOfTheMeasures)
{
    ScriptedMessageBoxes caixas;
    EXPECT_EQ(Mostra([&] {
                  d->pCheckBoxMedidasVisivel->setChecked(true);
                  EXPECT_FALSE(d->pCheckBoxTendenciasVisivel->isChecked() || d->pCheckBoxMediasVisivel->isChecked());
                  d->pRadioGroupNroCanais->SetItemIndex(2);
                  EXPECT_FALSE(d->pComboBoxDerivacao1->isEnabled());
                  EXPECT_FALSE(Clica(d->pBotaoOk));
              }),
              mrOk);
    EXPECT_EQ(d->NumeroDerivacoes, 3);
    EXPECT_TRUE(d->pCheckBoxMediasVisivel->isChecked());
    EXPECT_FALSE(d->pCheckBoxMedidasVisivel->isChecked());
    EXPECT_FALSE(d->pCheckBoxMedidasVisivel->isEnabled());
}

TEST_F(DialogoConfigGerais, TextThatIsNoNumberAtOkCopiesNothing)
{
    std::vector<QString> erros;
    const auto anterior = platform::ui::SetExceptionHandler(
        [&](QObject *, std::exception_ptr e) { erros.push_back(platform::ui::ExceptionMessage(e)); });
    const bool filtro = d->FiltroRede;
    const float fator = d->FatorCorrecaoVE;
    ScriptedMessageBoxes caixas;
    EXPECT_EQ(Mostra([&] {
                  d->pCheckBoxFiltroRede->setChecked(!filtro);
                  d->pEditFatorCorrecaoVE->setText(QStringLiteral("1,2x"));
                  EXPECT_TRUE(Clica(d->pBotaoOk));
                  EXPECT_EQ(d->FiltroRede, filtro);
                  EXPECT_FLOAT_EQ(d->FatorCorrecaoVE, fator);
                  EXPECT_TRUE(d->DialogoAlterado);
                  EXPECT_FALSE(Clica(d->pBotaoCancelar));
              }),
              mrCancel);
    platform::ui::SetExceptionHandler(anterior);
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_TRUE(erros[0].contains(QStringLiteral("1,2x"))) << erros[0].toStdString();
    EXPECT_EQ(Conteudo(CaminhoArquivoIni()), antes);
}

// Cancel: the controls the copy leaves alone and the pressure-monitor controls as shown, the
// prescription tables as shown.
TEST_F(DialogoConfigGerais, CancelPutsBackTheControlsAndTheTablesAsShown)
{
    ScriptedMessageBoxes caixas;
    int padroes = 0, zonas = 0;
    bool usa = false, autom = false, parar = false, marca = false, apaga = false;
    int modelo = 0, porta = 0, crono = 0, imagem = 0;
    QString tempo;
    EXPECT_EQ(Mostra([&] {
                  padroes = Linhas(d->pmemtbPadroesPrescricao);
                  zonas = Linhas(d->pmemtbZonas);
                  EXPECT_EQ(padroes, 1);
                  usa = d->pCheckBoxUsarMedidorPressao->isChecked();
                  autom = d->pCheckBoxMedirPressaoAuto->isChecked();
                  modelo = d->pComboBoxModeloMedidorPressao->currentIndex();
                  porta = d->pComboBoxSeriaisMedidorPressao->GetSelectedPort();
                  parar = d->pCheckBoxPararInativo->isChecked();
                  marca = d->pCheckBoxDetectarMarcapasso->isChecked();
                  tempo = d->pEditTempoFimEstagio->text();
                  crono = d->pGroupBoxCronoEstagios->ItemIndex();
                  apaga = d->pCheckBoxApagaArquivos->isChecked();
                  imagem = d->pComboBoxTipoDeImagemDicom->currentIndex();

                  d->pCheckBoxUsarMedidorPressao->setChecked(!usa);
                  d->pCheckBoxMedirPressaoAuto->setEnabled(true);
                  d->pCheckBoxMedirPressaoAuto->setChecked(!autom);
                  d->pComboBoxModeloMedidorPressao->setCurrentIndex(modelo == 0 ? 1 : 0);
                  d->pComboBoxSeriaisMedidorPressao->SetSelectedPort(porta == 2 ? 3 : 2);
                  d->pCheckBoxPararInativo->setChecked(!parar);
                  d->pCheckBoxDetectarMarcapasso->setChecked(!marca);
                  d->pEditTempoFimEstagio->setText(QStringLiteral("12"));
                  d->pGroupBoxCronoEstagios->SetItemIndex(1 - crono);
                  d->pCheckBoxApagaArquivos->setChecked(!apaga);
                  d->pComboBoxTipoDeImagemDicom->setCurrentIndex(1 - imagem);

                  auto &p = d->pmemtbPadroesPrescricao;
                  p.Append();
                  p.FieldByName("IdPadraoPrescricao").SetAsInteger(2);
                  p.FieldByName("DescPadraoPrescricao").SetAsString(QStringLiteral("Novo"));
                  p.Post();
                  auto &z = d->pmemtbZonas;
                  z.Append();
                  z.FieldByName("IdPadraoPrescricao").SetAsInteger(2);
                  z.FieldByName("Ordem").SetAsInteger(1);
                  z.FieldByName("Zona").SetAsString(QStringLiteral("Z"));
                  z.FieldByName("InferiorPorcentagem").SetAsFloat(50);
                  z.FieldByName("InferiorReferencia").SetAsString("LV I");
                  z.FieldByName("SuperiorPorcentagem").SetAsFloat(60);
                  z.FieldByName("SuperiorReferencia").SetAsString("LV I");
                  z.Post();
                  EXPECT_FALSE(Clica(d->pBotaoCancelar));
              }),
              mrCancel);
    EXPECT_EQ(d->pCheckBoxUsarMedidorPressao->isChecked(), usa);
    EXPECT_EQ(d->pCheckBoxMedirPressaoAuto->isChecked(), autom);
    EXPECT_EQ(d->pComboBoxModeloMedidorPressao->currentIndex(), modelo);
    EXPECT_EQ(d->pComboBoxSeriaisMedidorPressao->GetSelectedPort(), porta);
    EXPECT_EQ(d->pCheckBoxPararInativo->isChecked(), parar);
    EXPECT_EQ(d->pCheckBoxDetectarMarcapasso->isChecked(), marca);
    EXPECT_EQ(d->pEditTempoFimEstagio->text(), tempo);
    EXPECT_EQ(d->pGroupBoxCronoEstagios->ItemIndex(), crono);
    EXPECT_EQ(d->pCheckBoxApagaArquivos->isChecked(), apaga);
    EXPECT_EQ(d->pComboBoxTipoDeImagemDicom->currentIndex(), imagem);
    EXPECT_EQ(Linhas(d->pmemtbPadroesPrescricao), padroes);
    EXPECT_EQ(Linhas(d->pmemtbZonas), zonas);
    EXPECT_FALSE(d->DialogoAlterado);
    EXPECT_EQ(Conteudo(CaminhoArquivoIni()), antes);
}

TEST_F(DialogoConfigGerais, PagesAreLockedDuringExerciseOrRecoveryOfANewExam)
{
    const struct {
        int estado, fase;
        bool livre;
    } casos[] = {{10, 30, false}, {10, 40, false}, {10, 20, true}, {20, 30, true}};
    for (const auto &c : casos) {
        d->EstadoExame = c.estado;
        d->Fase = c.fase;
        ScriptedMessageBoxes caixas;
        EXPECT_EQ(Mostra([&] {
                      d->pPageControlConfig->setCurrentWidget(d->pTabSheetAmbiente);
                      QTabBar *abas = d->pPageControlConfig->tabBar();
                      QTest::mouseClick(abas, Qt::LeftButton, {}, abas->tabRect(6).center());
                      EXPECT_EQ(d->pPageControlConfig->currentIndex(), c.livre ? 6 : 4)
                          << c.estado << " " << c.fase;
                      EXPECT_FALSE(Clica(d->pBotaoCancelar));
                  }),
                  mrCancel);
    }
}

// A new protocol without stages: Cancel, Escape and the close box each show 37073 and keep the
// dialog open; once it is deleted the dialog closes.
TEST_F(DialogoConfigGerais, NewProtocolWithoutStagesKeepsTheDialogOpenUntilDeleted)
{
    // As "Adicio&nar protocolo" leaves it once the name is posted.
    d->NovoProtocolo = true;
    d->NumeroNovoProtocolo = 50;
    ScriptedMessageBoxes caixas;
    EXPECT_EQ(Mostra([&] {
                  d->pPageControlConfig->setCurrentWidget(d->pTabSheetProtocolos);
                  auto &p = Modulo().pClientDataSetProtocolos;
                  for (int i = 0; i < 3; ++i)
                      caixas.Expect(StrId(37073), StrId(37072), mrOk);
                  EXPECT_TRUE(Clica(d->pBotaoCancelar));
                  QTest::keyClick(d.get(), Qt::Key_Escape);
                  QCoreApplication::processEvents();
                  EXPECT_TRUE(d->isVisible());
                  d->close();
                  QCoreApplication::processEvents();
                  EXPECT_TRUE(d->isVisible());
                  EXPECT_EQ(caixas.Shown().size(), 3u);
                  ASSERT_TRUE(p.Locate(QStringLiteral("Numero"), Value(std::int32_t(50))));
                  d->pBotaoApagaProtocolo->setFocus(); // as a user's click
                  d->pBotaoApagaProtocolo->click();
                  EXPECT_FALSE(d->NovoProtocolo);
                  EXPECT_FALSE(Clica(d->pBotaoCancelar));
              }),
              mrCancel);
}

TEST_F(DialogoConfigGerais, IdealLogoSizeFollowsThePrintersResolution)
{
    platform::print::UsaImpressoraPdf(QDir(commonFolder()).filePath(QStringLiteral("logo.pdf")), 600);
    ScriptedMessageBoxes caixas;
    Mostra([&] {
        EXPECT_EQ(d->pLabelDimIdeais->text(), QString::fromUtf8("Obs: dimensões ideais = 1417 x 566  pontos"));
        d->pBotaoCancelar->click();
    });
    platform::print::UsaImpressoraPdf(QString());
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has printers";
    Mostra([&] {
        EXPECT_TRUE(d->pLabelDimIdeais->text().isEmpty());
        d->pBotaoCancelar->click();
    });
}

// OK writes the modality; one the column cannot hold shows the database's message under "Erro"
// and the column keeps its value; the dialog closes either way.
TEST_F(DialogoConfigGerais, OkWritesTheDicomModalityAndShowsAFailedWrite)
{
    ScriptedMessageBoxes caixas;
    EXPECT_EQ(Mostra([&] {
                  dicom.DcmModality = "XA";
                  EXPECT_FALSE(Clica(d->pBotaoOk));
              }),
              mrOk);
    const auto linhas = Consulta(base, QStringLiteral("SELECT DCM_MODALITY FROM CONFIGURACOES"));
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(std::get<QString>(linhas[0][0]).trimmed(), QStringLiteral("XA"));
    // The database's own words, whatever they are.
    struct Caixas : platform::ui::MessageBoxService {
        std::vector<platform::ui::MessageBoxRequest> mostradas;
        int Show(const platform::ui::MessageBoxRequest &r) override
        {
            mostradas.push_back(r);
            return mrOk;
        }
    } registradas;
    platform::ui::MessageBoxService *anterior = platform::ui::SetMessageBoxService(&registradas);
    EXPECT_EQ(Mostra([&] {
                  dicom.DcmModality = "ABCDE";
                  EXPECT_FALSE(Clica(d->pBotaoOk));
              }),
              mrOk);
    platform::ui::SetMessageBoxService(anterior);
    Modulo().pDatabaseKinvex.Close(); // the file to isql-fb
    EXPECT_EQ(Modalidade(), QStringLiteral("XA"));
    ASSERT_EQ(registradas.mostradas.size(), 1u);
    EXPECT_EQ(registradas.mostradas[0].caption.Text(), LoadStr(47322));
    EXPECT_FALSE(registradas.mostradas[0].text.Text().isEmpty());
}

TEST_F(DialogoConfigGerais, PicturesOfTheNinePagesShownModally)
{
    platform::print::UsaImpressoraPdf(QDir(commonFolder()).filePath(QStringLiteral("paginas.pdf")), 600);
    ScriptedMessageBoxes caixas;
    Mostra([&] {
        for (int i = 0; i < d->pPageControlConfig->count(); ++i) {
            d->pPageControlConfig->setCurrentIndex(i);
            QCoreApplication::processEvents();
            const QString nome = d->pPageControlConfig->widget(i)->objectName();
            testsupport::saveWidgetPng(*d, QStringLiteral("settings-dialogo-%1").arg(nome));
        }
        d->pBotaoCancelar->click();
    });
}

} // namespace

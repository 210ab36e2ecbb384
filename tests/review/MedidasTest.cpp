// The ST measurement window on records of a real exam: the Y point's rules, measurements taken
// on its traces, typed fields, units, 3-lead slots, automatic positioning, record changes and
// what a save writes into the record's blobs and the rows of the same moment.

#include "review/TpFrmMedidas.h"

#include "components/TCanalMedidas.h"
#include "components/TKinvex.h"
#include "components/TNAXCalibradorMonitor.h"
#include "platform/canvas/TCanvasPanel.h"
#include "platform/text/StringTable.h"
#include "platform/ui/ModalResult.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TErgometria.h"
#include "settings/TConfiguracoesGerais.h"
#include "tests/components/AmbienteTracados.h"
#include "tests/fixtures/ExamFixture.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/Espera.h"
#include "tests/support/TestSupport.h"
#include "tools/ecg/EcgSintetico.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QtEndian>

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <optional>

namespace {

using examteste::AmostraDoRegistro;
using examteste::Campos;
using platform::text::StrId;

constexpr int N = 4400; // samples per lead at 600 Hz
constexpr int Q = 480;  // samples per averaged beat

// 13 floats, element k = base + k.
QByteArray Medidas(float base)
{
    QByteArray b(52, '\0');
    for (int k = 0; k < 13; ++k)
        qToLittleEndian<std::uint32_t>(std::bit_cast<std::uint32_t>(base + float(k)), b.data() + 4 * k);
    return b;
}
float Elemento(const QByteArray &b, int k)
{
    return std::bit_cast<float>(qFromLittleEndian<std::uint32_t>(b.constData() + 4 * k));
}

class Medidas_ : public examteste::ExamFixture {
protected:
    void SetUp() override
    {
        ExamFixture::SetUp();
        if (HasFatalFailure())
            return;
        escala.emplace();
        pKinvex->pCalibradorMonitor->AlteraTaxaDeAmostragem(600);
        pKinvex->RecarregaCalibracao();
        pKinvex->pCalibradorMonitor->FAlteraAmplitude1mV(200);
        configuracoes->PosAutomaticoCampoMedidas = false;
        configuracoes->UnidadeAmplitude = 0;
        configuracoes->TempoAposY_MedidaST = 2;
    }
    void TearDown() override
    {
        janela.reset();
        escala.reset();
        ExamFixture::TearDown();
    }
    void Derivacoes(int n) { Altera(Ergometrias(), {{"NumeroDerivacoes", std::int32_t(n)}}); }
    void Registro(int numero, const Campos &extras = {})
    {
        RegistroECG(numero, 30, 60 * numero,
                    examteste::Campos{{"Fc", std::int32_t(100)},
                                      {"NivelPTJ", Medidas(0.0f)},
                                      {"NivelST", Medidas(0.5f)},
                                      {"InclST", Medidas(-4.0f)},
                                      {"AmplR", Medidas(2.0f)}},
                    N, Q);
        if (!extras.empty())
            Altera(M().pClientDataSetRegistros, extras);
    }
    // The window on the data module's current record.
    TpFrmMedidas &Abre()
    {
        janela = std::make_unique<TpFrmMedidas>(nullptr);
        janela->Configuracoes = configuracoes.get();
        janela->FormShow();
        return *janela;
    }
    QLineEdit &Edit(int tipo) { return *janela->Edits[std::size_t(tipo)]; }
    void Campo(int tipo) { janela->Edit4Enter(&Edit(tipo)); }
    // A finished measurement on the average channel at these samples (the Y point after the
    // second by the rule in force), its values read from the channel's samples.
    void Mede(int p1, int p2, std::optional<int> v1 = {}, std::optional<int> v2 = {}, std::optional<int> vy = {})
    {
        TCanalMedidas &c = *janela->CanalMedia;
        c.AmostraInicial = p1;
        c.AmostraFinal = p2;
        c.AmostraY = p2 + c.DeslocamentoY;
        c.ValorInicial = v1.value_or(0);
        c.ValorFinal = v2.value_or(0);
        c.ValorY = vy.value_or(0);
        janela->MostraDeltas();
        janela->ConcluiMedida();
    }
    platform::db::TClientDataSet &Regs() { return M().pClientDataSetRegistros; }

    std::optional<testsupport::EscalaTracados> escala;
    std::unique_ptr<TpFrmMedidas> janela;
};

TEST_F(Medidas_, TheYPointFollowsTheRuleAndTheStoredHeartRate)
{
    Derivacoes(13);
    Registro(1);
    Abre();
    Campo(TpFrmMedidas::TipoST);
    for (const auto &[regra, esperado] : {std::pair{0, 22}, {1, 45}, {2, 48}}) {
        janela->EscolheRegra(regra);
        EXPECT_EQ(janela->CanalTracado->DeslocamentoY, esperado) << regra;
        EXPECT_EQ(janela->CanalMedia->DeslocamentoY, esperado) << regra;
        EXPECT_TRUE(janela->pMenuItemRegra[std::size_t(regra)]->isChecked());
        EXPECT_FALSE(janela->pMenuItemRegra[std::size_t((regra + 1) % 3)]->isChecked());
    }
    // Fields other than ST and InclST measure between the two points only.
    Campo(TpFrmMedidas::TipoAmpR);
    EXPECT_EQ(janela->CanalMedia->DeslocamentoY, 0);
}

TEST_F(Medidas_, HeartRateOverTwoIntervalsAndItsLimit)
{
    Derivacoes(13);
    Registro(1);
    Abre();
    Campo(TpFrmMedidas::TipoFC);
    Mede(100, 600);
    EXPECT_EQ(Edit(TpFrmMedidas::TipoFC).text(), QStringLiteral("144"));
    EXPECT_TRUE(janela->Modificado);
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(49690), StrId(47322), platform::ui::mrOk);
        Mede(100, 340);
    }
    EXPECT_EQ(Edit(TpFrmMedidas::TipoFC).text(), QStringLiteral("144"));
}

TEST_F(Medidas_, StInBothUnitsAndTheSaveInMmStoresMillivolts)
{
    Derivacoes(13);
    Registro(1); // rhythm lead slot 1, the lead shown
    Abre();
    Campo(TpFrmMedidas::TipoST);
    Mede(10, 100, 0, 0, -200);
    EXPECT_EQ(Edit(TpFrmMedidas::TipoST).text(), QStringLiteral("-1,00"));
    EXPECT_EQ(janela->pLabelMedidaDeltaY->text(), QStringLiteral("Delta Y:  -1,00 mV"));
    janela->EscolheUnidade(true);
    Mede(10, 100, 0, 0, -200);
    EXPECT_EQ(Edit(TpFrmMedidas::TipoST).text(), QStringLiteral("-10,00"));
    EXPECT_EQ(janela->pLabelMedidaDeltaY->text(), QStringLiteral("Delta Y:  -10,00 mm"));
    janela->SalvaMedidas();
    EXPECT_FALSE(janela->Modificado);
    Regs().SetRecNo(1);
    EXPECT_FLOAT_EQ(Elemento(Regs().FieldByName(QStringLiteral("NivelST")).AsBytes(), 1), -1.0f);
    EXPECT_FLOAT_EQ(float(Regs().FieldByName(QStringLiteral("NivelSTRitmo")).AsFloat()), -1.0f);
}

TEST_F(Medidas_, TypedNumbersTakeEitherSeparatorAndBadOnesAreRestored)
{
    Derivacoes(13);
    Registro(1);
    Abre();
    QLineEdit &e = Edit(TpFrmMedidas::TipoSTJ);
    Campo(TpFrmMedidas::TipoSTJ);
    ASSERT_EQ(e.text(), QStringLiteral("1,00")); // slot 1 of NivelPTJ
    for (const char *texto : {"0.25", "0,25"}) {
        e.setText(QLatin1String(texto));
        janela->ValidaDecimal(&e);
        EXPECT_EQ(e.text(), QStringLiteral("0,25")) << texto;
        EXPECT_TRUE(janela->Modificado);
    }
    janela->Modificado = false;
    Campo(TpFrmMedidas::TipoSTJ);
    e.setText(QStringLiteral("abc"));
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(47311), StrId(47322), platform::ui::mrOk);
        janela->ValidaDecimal(&e);
    }
    EXPECT_EQ(e.text(), QStringLiteral("0,25"));
    EXPECT_FALSE(janela->Modificado);
    QLineEdit &fc = Edit(TpFrmMedidas::TipoFC);
    Campo(TpFrmMedidas::TipoFC);
    fc.setText(QStringLiteral("1x"));
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(47311), StrId(47322), platform::ui::mrOk);
        janela->ValidaInteiro(&fc);
    }
    EXPECT_EQ(fc.text(), QStringLiteral("100"));
}

// Keys typed into the heart-rate field pass the window's key filter: digits only, and none that
// would take the value past 240.
TEST_F(Medidas_, TheHeartRateFieldTakesOnlyDigitsWithinItsLimit)
{
    Derivacoes(13);
    Registro(1);
    Abre();
    QLineEdit &fc = Edit(TpFrmMedidas::TipoFC);
    ASSERT_EQ(fc.text(), QStringLiteral("100"));
    Campo(TpFrmMedidas::TipoFC);
    fc.selectAll();
    QTest::keyClicks(&fc, QStringLiteral("1a,2-"));
    EXPECT_EQ(fc.text(), QStringLiteral("12"));
    QTest::keyClick(&fc, Qt::Key_5);
    EXPECT_EQ(fc.text(), QStringLiteral("125"));
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(platform::text::LoadStr(49948) + QStringLiteral("0") + platform::text::LoadStr(49947) +
                          QStringLiteral("240."),
                      StrId(49946), platform::ui::mrOk);
        QTest::keyClick(&fc, Qt::Key_0);
    }
    EXPECT_EQ(fc.text(), QStringLiteral("125"));
    QTest::keyClick(&fc, Qt::Key_Backspace);
    QTest::keyClick(&fc, Qt::Key_0);
    EXPECT_EQ(fc.text(), QStringLiteral("120"));
    // Typed at the start, over nothing selected.
    fc.setCursorPosition(0);
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(platform::text::LoadStr(49948) + QStringLiteral("0") + platform::text::LoadStr(49947) +
                          QStringLiteral("240."),
                      StrId(49946), platform::ui::mrOk);
        QTest::keyClick(&fc, Qt::Key_3);
    }
    EXPECT_EQ(fc.text(), QStringLiteral("120"));
}

// Each measure's help page shows its small figure: the beat and the points to click.
TEST_F(Medidas_, EachHelpPageHasItsFigure)
{
    Derivacoes(13);
    Registro(1);
    Abre();
    for (int tipo = TpFrmMedidas::TipoSTJ; tipo <= TpFrmMedidas::TipoFC; ++tipo) {
        Campo(tipo);
        QWidget *pagina = janela->pPageControlAjuda->currentWidget();
        auto *figura = pagina->findChild<QWidget *>(QStringLiteral("pImageAjuda%1").arg(tipo + 1));
        ASSERT_NE(figura, nullptr) << tipo;
        const QImage imagem = figura->grab().toImage();
        int tracado = 0, pontos = 0;
        for (int y = 0; y < imagem.height(); ++y)
            for (int x = 0; x < imagem.width(); ++x) {
                const QColor c = imagem.pixelColor(x, y);
                tracado += c.blue() > 100 && c.red() < 60 && c.green() < 60;
                pontos += c.red() > 150 && c.green() < 60 && c.blue() < 60;
            }
        EXPECT_GT(tracado, 150) << tipo;
        EXPECT_GT(pontos, 20) << tipo;
        testsupport::saveWidgetPng(*pagina, QStringLiteral("medidas-ajuda-%1").arg(tipo + 1));
    }
}

TEST_F(Medidas_, MillimetresScaleLevelsAndAmplitudeButNotTheSlope)
{
    Derivacoes(13);
    Registro(1);
    Abre();
    EXPECT_EQ(Edit(0).text(), QStringLiteral("1,00"));
    EXPECT_EQ(Edit(1).text(), QStringLiteral("1,50"));
    EXPECT_EQ(Edit(2).text(), QStringLiteral("-3,00"));
    EXPECT_EQ(Edit(3).text(), QStringLiteral("3,00"));
    EXPECT_EQ(janela->pLabelInclST->text(), QStringLiteral("InclST (mV/s)"));
    janela->pMenuItemMm->trigger(); // as a click on the menu item
    EXPECT_TRUE(janela->pMenuItemMm->isChecked());
    EXPECT_FALSE(janela->pMenuItemMv->isChecked());
    EXPECT_EQ(Edit(0).text(), QStringLiteral("10,00"));
    EXPECT_EQ(Edit(1).text(), QStringLiteral("15,00"));
    EXPECT_EQ(Edit(2).text(), QStringLiteral("-3,00"));
    EXPECT_EQ(Edit(3).text(), QStringLiteral("30,00"));
    EXPECT_EQ(janela->pLabelInclST->text(), QStringLiteral("InclST (mV/s)"));
    EXPECT_EQ(janela->pLabelAmpR->text(), QStringLiteral("Amp R (mm)"));
    EXPECT_EQ(janela->pLabelMv->text(), QStringLiteral("mm"));
    janela->pMenuItemMm->trigger(); // already in mm: nothing
    EXPECT_TRUE(janela->pMenuItemMm->isChecked());
    EXPECT_EQ(Edit(0).text(), QStringLiteral("10,00"));
    janela->pMenuItemMv->trigger();
    EXPECT_EQ(Edit(0).text(), QStringLiteral("1,00"));
}

TEST_F(Medidas_, TheThirdLeadOfAThreeLeadExamUsesElementSix)
{
    Derivacoes(3);
    Registro(1, {{"CanalRitmo", std::int32_t(6)}});
    Abre();
    ASSERT_EQ(janela->pComboBoxDerivacoes->count(), 3);
    janela->pComboBoxDerivacoes->setCurrentIndex(2);
    EXPECT_EQ(Edit(0).text(), QStringLiteral("6,00"));
    // Its samples are the exam's third block.
    EXPECT_EQ(janela->CanalTracado->Amostras[0], AmostraDoRegistro(6, 0));
    Edit(0).setText(QStringLiteral("-0,50"));
    janela->SalvaMedidas();
    Regs().SetRecNo(1);
    const QByteArray ptj = Regs().FieldByName(QStringLiteral("NivelPTJ")).AsBytes();
    EXPECT_FLOAT_EQ(Elemento(ptj, 6), -0.5f);
    EXPECT_FLOAT_EQ(Elemento(ptj, 2), 2.0f);
    EXPECT_FLOAT_EQ(float(Regs().FieldByName(QStringLiteral("NivelPTJRitmo")).AsFloat()), -0.5f);
}

TEST_F(Medidas_, AutomaticPositioningSkipsTheSlopeAndWraps)
{
    configuracoes->PosAutomaticoCampoMedidas = true;
    Derivacoes(13);
    Registro(1);
    Abre();
    EXPECT_TRUE(janela->pToolbarButtonCampo->isChecked());
    Campo(TpFrmMedidas::TipoST);
    Mede(10, 100, 0, 0, -200);
    EXPECT_EQ(janela->TipoMedida, TpFrmMedidas::TipoAmpR);
    EXPECT_EQ(Edit(TpFrmMedidas::TipoInclST).text(), QStringLiteral("-12,50")); // -1 mV over 80 ms
    Campo(TpFrmMedidas::TipoFC);
    Mede(100, 600);
    EXPECT_EQ(janela->TipoMedida, TpFrmMedidas::TipoSTJ);
}

TEST_F(Medidas_, CancellingTheSaveQuestionKeepsTheRecordShown)
{
    Derivacoes(13);
    Registro(1);
    Registro(2);
    Regs().SetRecNo(1);
    Abre();
    Edit(0).setText(QStringLiteral("0,75"));
    janela->Modificado = true;
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(QString::fromUtf8("As medidas correspondentes à derivação DII do registro 1 foram modificadas.\n"
                                        "Deseja salvar as alterações?"),
                      StrId(47312), platform::ui::mrCancel);
        janela->pComboBoxRegistroNumero->setCurrentIndex(1);
    }
    EXPECT_EQ(janela->pComboBoxRegistroNumero->currentIndex(), 0);
    EXPECT_EQ(Edit(0).text(), QStringLiteral("0,75"));
    EXPECT_TRUE(janela->Modificado);
}

TEST_F(Medidas_, TimeLabelsAreRealMillisecondsAtTheExamsRate)
{
    Derivacoes(13);
    Registro(1);
    Abre();
    QStringList t;
    for (QLabel *l : janela->pLabelTempo)
        t << l->text();
    EXPECT_EQ(t, QStringList({"0", "1833", "3666", "5499", "7333"}));
    EXPECT_EQ(janela->pLabelEscala->text(), platform::text::LoadStr(StrId(47316)));
}

TEST_F(Medidas_, AShortBlobLeavesZerosNotThePreviousRecord)
{
    Derivacoes(13);
    Registro(1);
    Registro(2, {{"Amostras", examteste::AmostrasDoRegistro({0}, 100)}});
    Regs().SetRecNo(1);
    Abre();
    ASSERT_EQ(janela->CanalTracado->Amostras[200], AmostraDoRegistro(1, 200));
    janela->pComboBoxRegistroNumero->setCurrentIndex(1);
    // Lead 1's block lies wholly past the short blob's end.
    for (int i : {0, 200, N - 1})
        EXPECT_EQ(janela->CanalTracado->Amostras[i], 0) << i;
}

TEST_F(Medidas_, SavingTheHeartRateUpdatesTheRowsOfTheSameMomentAndOnlyTheSlot)
{
    Derivacoes(13);
    Registro(1); // phase 30, second 60
    Pressao(1, 30, 60, 120, 80, {{"Fc", std::int32_t(100)}});
    Pressao(2, 30, 120, 130, 80, {{"Fc", std::int32_t(100)}});
    Ventilometria(1, 30, 60, {{"Fc", std::int32_t(100)}});
    Regs().SetRecNo(1);
    const QByteArray antes = Regs().FieldByName(QStringLiteral("NivelST")).AsBytes();
    Abre();
    Edit(TpFrmMedidas::TipoFC).setText(QStringLiteral("110"));
    Edit(TpFrmMedidas::TipoST).setText(QStringLiteral("0,30"));
    janela->SalvaMedidas();
    Regs().SetRecNo(1);
    EXPECT_EQ(Regs().FieldByName(QStringLiteral("Fc")).AsInteger(), 110);
    const QByteArray depois = Regs().FieldByName(QStringLiteral("NivelST")).AsBytes();
    ASSERT_EQ(depois.size(), 52);
    EXPECT_FLOAT_EQ(Elemento(depois, 1), 0.3f);
    EXPECT_EQ(depois.left(4), antes.left(4));
    EXPECT_EQ(depois.mid(8), antes.mid(8));
    EXPECT_EQ(Regs().FieldByName(QStringLiteral("NivelPTJ")).AsBytes(), Medidas(0.0f));
    auto &pressao = M().pClientDataSetRegistrosPressao;
    pressao.First();
    EXPECT_EQ(pressao.FieldByName(QStringLiteral("Fc")).AsInteger(), 110);
    pressao.Next();
    EXPECT_EQ(pressao.FieldByName(QStringLiteral("Fc")).AsInteger(), 100);
    M().pClientDataSetVentilometria.First();
    EXPECT_EQ(M().pClientDataSetVentilometria.FieldByName(QStringLiteral("Fc")).AsInteger(), 110);
}

// The window shown as the user meets it: the heart rate measured with the keyboard on the strip
// (the channel with the focus), two zoom steps dragged on it, and the pictures in mV, mm and zoomed.
TEST_F(Medidas_, KeyboardMeasuresOnTheFocusedStripAndZoomSteps)
{
    Derivacoes(13);
    // A synthetic ECG in every lead and beat, so the pictures show traces.
    const std::vector<std::int16_t> ecg = ecg::EcgSintetico({}, N);
    QByteArray amostras, medias;
    for (int k = 0; k < 13; ++k) {
        amostras.append(reinterpret_cast<const char *>(ecg.data()), qsizetype(2 * N));
        medias.append(reinterpret_cast<const char *>(ecg.data() + ecg::PosicaoR({}, 1) - Q / 3), qsizetype(2 * Q));
    }
    Registro(1, {{"Amostras", amostras}, {"Medias", medias}});
    janela = std::make_unique<TpFrmMedidas>(nullptr);
    janela->Configuracoes = configuracoes.get();
    janela->show();
    janela->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
    testsupport::saveWidgetPng(*janela, QStringLiteral("medidas-mV"));
    EXPECT_LE(janela->width(), TpFrmMedidas::LarguraMaxima);
    EXPECT_LE(janela->height(), TpFrmMedidas::AlturaMaxima);
    TCanalMedidas &faixa = *janela->CanalTracado;
    Campo(TpFrmMedidas::TipoFC);
    faixa.EditTeclado->setFocus();
    ASSERT_TRUE(testsupport::EsperaAte([&] { return faixa.Ativo; }));
    QTest::keyClick(faixa.EditTeclado, Qt::Key_Return);
    for (int i = 0; i < 16; ++i)
        QTest::keyClick(faixa.EditTeclado, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(faixa.EditTeclado, Qt::Key_Return);
    const int dx = std::abs(faixa.AmostraFinal - faixa.AmostraInicial);
    ASSERT_GT(dx, 0);
    const int fc = int(std::trunc(120000.0 / (dx / 0.6) + 0.5));
    ASSERT_LE(fc, 240);
    EXPECT_EQ(Edit(TpFrmMedidas::TipoFC).text(), QString::number(fc));

    janela->EscolheUnidade(true);
    testsupport::saveWidgetPng(*janela, QStringLiteral("medidas-mm"));
    const auto arrasta = [&](int x0, int x1) {
        QWidget *h = janela->pPaintBoxCanal;
        const auto mouse = [h](QEvent::Type tipo, int x, int y, Qt::MouseButton b, Qt::MouseButtons bs) {
            QMouseEvent e(tipo, QPointF(x, y), h->mapToGlobal(QPointF(x, y)), b, bs, Qt::NoModifier);
            QApplication::sendEvent(h, &e);
        };
        mouse(QEvent::MouseButtonPress, x0, 50, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= 5; ++i)
            mouse(QEvent::MouseMove, x0 + (x1 - x0) * i / 5, 50 + 40 * i, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, x1, 250, Qt::LeftButton, Qt::NoButton);
    };
    for (int nivel = 1; nivel <= 2; ++nivel) {
        janela->pToolbarButtonZoomMais->click();
        ASSERT_TRUE(faixa.ModoZoom);
        arrasta(100, 400);
        EXPECT_EQ(janela->NiveisZoom, nivel);
        EXPECT_FALSE(janela->pToolbarButtonZoomMais->isChecked());
        EXPECT_FALSE(faixa.ModoZoom);
        EXPECT_FALSE(janela->CanalMedia->ModoZoom);
    }
    EXPECT_TRUE(janela->pToolbarButtonZoomMenos->isEnabled());
    EXPECT_TRUE(janela->pLabelEscala->text().isEmpty());
    EXPECT_NE(janela->pLabelTempo[0]->text(), QStringLiteral("0"));
    testsupport::saveWidgetPng(*janela, QStringLiteral("medidas-zoom2"));
    janela->ZoomMenos();
    janela->ZoomMenos();
    EXPECT_EQ(janela->pLabelTempo[4]->text(), QStringLiteral("7333"));
    EXPECT_FALSE(janela->pToolbarButtonZoomMenos->isEnabled());

    // Leaving with the unsaved heart rate: "Cancelar" keeps the window open.
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(QString::fromUtf8("As medidas correspondentes à derivação DII do registro 1 foram modificadas.\n"
                                        "Deseja salvar as alterações?"),
                      platform::ui::mrCancel);
        janela->pToolbarButtonSair->click();
        QApplication::processEvents();
    }
    EXPECT_TRUE(janela->isVisible());
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(QString::fromUtf8("As medidas correspondentes à derivação DII do registro 1 foram modificadas.\n"
                                        "Deseja salvar as alterações?"),
                      platform::ui::mrCancel);
        janela->close(); // the close box
    }
    EXPECT_TRUE(janela->isVisible());
    EXPECT_TRUE(janela->Modificado);
    janela->hide();
}

} // namespace

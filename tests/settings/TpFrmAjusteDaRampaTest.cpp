// The in-exam ramp adjustment as the exam monitor window uses it: the treadmill's new speed or
// grade at the same VO2, refused entries falling back to the present set-points, edits passed
// through without a change, and the cycle ergometer's load and cadence.

#include "RampaTeste.h"

#include "platform/ui/ModalResult.h"
#include "settings/TpFrmAjusteDaRampa.h"
#include "settings/TpFrmProtocoloRampa.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

using namespace rampateste;
using platform::ui::mrCancel;
using platform::ui::mrOk;

namespace {

class AjusteDaRampa : public AmbienteRampa {
protected:
    void SetUp() override
    {
        AmbienteRampa::SetUp();
        pFrmProtocoloRampa = &rampa;
    }
    void TearDown() override
    {
        pFrmProtocoloRampa = nullptr;
        AmbienteRampa::TearDown();
    }
    TpFrmProtocoloRampa rampa;
    TpFrmAjusteDaRampa d;
};

TEST_F(AjusteDaRampa, NewSpeedOrGradeOfTheTreadmillKeepsTheEffort)
{
    // Walking at 5.0 km/h and 10 %: 6.0 km/h brings 7.5 %.
    rampa.TipoRampa = 0;
    monitor.esteira = TEsteiraRampa{5, 5, 10};
    Ativa(d);
    EXPECT_EQ(d.pGroupBoxVelocidade->title(), "Velocidade");
    EXPECT_EQ(d.pGroupBoxInclinacao->title(), QString::fromUtf8("Inclinação"));
    EXPECT_EQ(d.pEditVelAtual->text(), "5,0");
    EXPECT_EQ(d.pEditInclinacaoAtual->text(), "10,0");
    testsupport::saveWidgetPng(d, QStringLiteral("ramp-adjustment-treadmill"));
    Digita(d.pEditVelDesejada, "6");
    EXPECT_FLOAT_EQ(d.VelocidadeDesejada, 6);
    EXPECT_FLOAT_EQ(d.InclinacaoDesejada, 7.5f);
    EXPECT_EQ(d.pEditInclinacaoDesejada->text(), "7,5");
    EXPECT_EQ(d.pEditVelAtual->text(), "5,0");
    d.close();

    // Running at 10.0 km/h and 5 %: 10 % brings 8.448 km/h, shown 8,4.
    rampa.TipoRampa = 1;
    monitor.esteira = TEsteiraRampa{10, 10, 5};
    Ativa(d);
    Digita(d.pEditInclinacaoDesejada, "10");
    EXPECT_NEAR(d.VelocidadeDesejada, 8.448f, 1e-3);
    EXPECT_FLOAT_EQ(d.InclinacaoDesejada, 10);
    EXPECT_EQ(d.pEditVelDesejada->text(), "8,4");
    QTest::mouseClick(d.pBotaoOK, Qt::LeftButton);
    EXPECT_EQ(d.ModalResult(), mrOk);
    EXPECT_NEAR(d.VelocidadeDesejada, 8.448f, 1e-3); // passing to OK left the unchanged edit alone
}

TEST_F(AjusteDaRampa, EditsPassedThroughWithoutAChangeChangeNothing)
{
    monitor.esteira = TEsteiraRampa{5.04f, 5.04f, 7.3f}; // shown with fewer decimals
    Ativa(d);
    d.pEditVelDesejada->setFocus(Qt::TabFocusReason);
    d.pEditInclinacaoDesejada->setFocus(Qt::TabFocusReason);
    QTest::keyClick(d.pEditInclinacaoDesejada, Qt::Key_Return);
    d.pBotaoOK->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(d.VelocidadeDesejada, 5.04f);
    EXPECT_EQ(d.InclinacaoDesejada, 7.3f);
}

TEST_F(AjusteDaRampa, RefusedTreadmillEntriesFallBackToThePresentSpeedAndTargetGrade)
{
    configuracoes->UnidadeVelocidade = 0;
    monitor.esteira = TEsteiraRampa{7, 5, 10}; // still approaching 7 km/h
    Ativa(d);
    EXPECT_EQ(d.pLabelUnidadeVelocidadeDesejada->text(), "mph");
    EXPECT_EQ(d.pEditVelDesejada->text(), "4,3"); // 7 km/h
    for (const char *texto : {"0", "10,5"}) { // 10.5 mph is above the 16 km/h maximum
        Digita(d.pEditVelDesejada, texto);
        EXPECT_FLOAT_EQ(d.VelocidadeDesejada, 5) << texto;
        EXPECT_FLOAT_EQ(d.InclinacaoDesejada, 10) << texto;
        EXPECT_EQ(d.pEditVelDesejada->text(), "3,1") << texto;
    }
    Digita(d.pEditInclinacaoDesejada, "21"); // above the 20 % maximum
    EXPECT_FLOAT_EQ(d.VelocidadeDesejada, 5);
    EXPECT_FLOAT_EQ(d.InclinacaoDesejada, 10);

    testsupport::ScriptedMessageBoxes caixas;
    caixas.Expect(QString::fromUtf8("x não é um valor válido!"), "Kinvex", mrOk);
    Digita(d.pEditInclinacaoDesejada, "x");
    EXPECT_EQ(d.pEditInclinacaoDesejada->text(), "10,0");
    EXPECT_FLOAT_EQ(d.InclinacaoDesejada, 10);
}

TEST_F(AjusteDaRampa, CycleLoadWithinTheErgometerAndCadenceAsTyped)
{
    configuracoes->TipoErgometro = 1;
    monitor.ciclo = TCicloergometroRampa{400, 1, 4.0f, 0.01f};
    monitor.carga = 120;
    monitor.cadencia = 60;
    Ativa(d);
    EXPECT_EQ(d.pGroupBoxVelocidade->title(), "Carga");
    EXPECT_EQ(d.pGroupBoxInclinacao->title(), QString::fromUtf8("Cadência"));
    EXPECT_EQ(d.pLabelUnidadeElevacao2->text(), "rpm");
    EXPECT_EQ(d.pEditVelAtual->text(), "120");
    EXPECT_EQ(d.pEditInclinacaoDesejada->text(), "60");
    testsupport::saveWidgetPng(d, QStringLiteral("ramp-adjustment-cycle"));
    Digita(d.pEditVelDesejada, "0");
    EXPECT_EQ(d.CargaDesejada, 0);
    Digita(d.pEditVelDesejada, "401"); // above the model's 400 W: the set-point again
    EXPECT_EQ(d.CargaDesejada, 120);
    EXPECT_EQ(d.pEditVelDesejada->text(), "120");
    Digita(d.pEditInclinacaoDesejada, "72.5");
    EXPECT_FLOAT_EQ(d.CadenciaDesejada, 72.5f);
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_EQ(d.ModalResult(), mrCancel);
    d.close();

    // Torque, and no ergometer object: the store's 5 kgfm.
    monitor.ciclo.reset();
    monitor.unidadeDeCarga = 1;
    monitor.carga = 1.5f;
    Ativa(d);
    EXPECT_EQ(d.TipoCarga, 1);
    EXPECT_EQ(d.pGroupBoxVelocidade->title(), "Torque");
    EXPECT_EQ(d.pEditVelAtual->text(), "1,50");
    Digita(d.pEditVelDesejada, "4,8");
    EXPECT_FLOAT_EQ(d.CargaDesejada, 4.8f);
    Digita(d.pEditVelDesejada, "5,1");
    EXPECT_FLOAT_EQ(d.CargaDesejada, 1.5f);
}

} // namespace

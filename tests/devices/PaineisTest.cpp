// The control panels and the treadmill maintenance dialog as the user meets them: every panel
// button's answer, the maintenance dialog's texts and buttons for each state of the treadmill
// it serves (a KT treadmill simulated in-process stands in for the reset and commanding
// states, which are all the dialog reads of it), and pictures of each form.
#include "devices/TEsteira.h"
#include "devices/TpFrmBicicleta.h"
#include "devices/TpFrmControles.h"
#include "devices/TpFrmP300.h"
#include "platform/text/StringTable.h"
#include "platform/timer/VirtualClock.h"
#include "tests/support/PrintQString.h"
#include "tests/support/TestSupport.h"
#include "tools/sim/InProcessSimulator.h"
#include "tools/sim/ScopedCatalog.h"
#include "tools/sim/TreadmillModel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using platform::text::LoadStr;

namespace {

// Shows the panel modally, clicks the button once the panel runs and returns the answer.
int Clica(platform::ui::ModalDialog &painel, QAbstractButton *botao)
{
    QTimer::singleShot(0, &painel, [botao] { QTest::mouseClick(botao, Qt::LeftButton); });
    return painel.ShowModal();
}

} // namespace

TEST(PaineisTest, EveryButtonAnswersItsModalResult)
{
    TpFrmControles controles;
    TpFrmBicicleta bicicleta;
    EXPECT_EQ(controles.windowTitle(), "Controles");
    EXPECT_EQ(bicicleta.windowTitle(), QString::fromUtf8("Controles do Cicloergômetro"));
    struct Caso {
        platform::ui::ModalDialog &painel;
        const char *botao;
        const char *texto;
        int resultado;
    } casos[] = {
        {controles, "pBotaoEscolheProtocolo", "&Escolher protocolo", 500},
        {controles, "pBotaoAjustaRampa", "&Ajustar rampa", 600},
        {controles, "pButtonReiniciarEsteira", "&Reiniciar Esteira", 700},
        {controles, "pBotaoFimExame", "&Fim de exame", 800},
        {controles, "pBotaoOK", "&OK", platform::ui::mrOk},
        {bicicleta, "pBotaoAvancaEstagio", "&Avançar estágio", 500},
        {bicicleta, "pSpeedButtonCargaRepouso", "Carga de repouso", 600},
        {bicicleta, "pSpeedButtonLimitacao", "Limitar", 700},
        {bicicleta, "pBotaoOK", "&OK", platform::ui::mrOk},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.botao);
        auto *botao = c.painel.findChild<QAbstractButton *>(QString::fromLatin1(c.botao));
        ASSERT_NE(botao, nullptr);
        EXPECT_EQ(botao->text(), QString::fromUtf8(c.texto));
        EXPECT_EQ(Clica(c.painel, botao), c.resultado);
        EXPECT_FALSE(c.painel.isVisible());
    }

    // The beep box is the main window's to read; clicking it answers nothing.
    controles.pCheckBoxBeep->setChecked(false);
    QTimer::singleShot(0, &controles, [&] {
        QTest::mouseClick(controles.pCheckBoxBeep, Qt::LeftButton, {}, QPoint(5, controles.pCheckBoxBeep->height() / 2));
        QTest::qWait(20);
        EXPECT_TRUE(controles.isVisible());
        QTest::mouseClick(controles.pBotaoOK, Qt::LeftButton);
    });
    EXPECT_EQ(controles.ShowModal(), platform::ui::mrOk);
    EXPECT_TRUE(controles.pCheckBoxBeep->isChecked());

    // The cycle panel's two modes stay down while on, at most one at a time: the window reads
    // the button after the panel closed to tell entering a mode from leaving it.
    bicicleta.pSpeedButtonLimitacao->setChecked(false);
    bicicleta.pSpeedButtonCargaRepouso->setChecked(false);
    Clica(bicicleta, bicicleta.pSpeedButtonLimitacao);
    EXPECT_TRUE(bicicleta.pSpeedButtonLimitacao->isChecked());
    Clica(bicicleta, bicicleta.pSpeedButtonCargaRepouso);
    EXPECT_TRUE(bicicleta.pSpeedButtonCargaRepouso->isChecked());
    EXPECT_FALSE(bicicleta.pSpeedButtonLimitacao->isChecked());
    Clica(bicicleta, bicicleta.pSpeedButtonCargaRepouso);
    EXPECT_FALSE(bicicleta.pSpeedButtonCargaRepouso->isChecked());

    controles.show();
    testsupport::saveWidgetPng(controles, QStringLiteral("devices_TpFrmControles"));
    bicicleta.show();
    testsupport::saveWidgetPng(bicicleta, QStringLiteral("devices_TpFrmBicicleta"));
}

TEST(PaineisTest, GlobalsAreNullUntilTheProgramMakesThem)
{
    EXPECT_EQ(pFrmControles, nullptr);
    EXPECT_EQ(pFrmBicicleta, nullptr);
    EXPECT_EQ(pFrmP300, nullptr);
    {
        auto *p = new TpFrmP300;
        pFrmP300 = p;
        delete p;
    }
    EXPECT_EQ(pFrmP300, nullptr);
}

// The maintenance dialog on show, one case per state of the treadmill: automatic lubrication
// on with the reservoir low, on without it, off with the treadmill reset or commanding, off
// otherwise; then without any treadmill.
TEST(P300Test, OnShowTextsAndButtonsFollowTheTreadmill)
{
    platform::timer::VirtualClock relogio;
    sim::InProcessSimulator simulador(QStringLiteral("p300kt"),
                                      std::make_unique<sim::TreadmillModel>(sim::TreadmillModel::Options{}));
    sim::ScopedCatalog catalogo{{QStringLiteral("COM3"), QStringLiteral("sim:p300kt")}};
    TEsteira esteira(nullptr, &relogio);
    esteira.AlteraPorta(3);
    esteira.SelecionaModelo(0);
    TpFrmP300 d;
    d.SetEsteira(&esteira);

    enum Estado { NaoIniciada, Resetada, Comandando };
    const QString baixo = LoadStr(40685) + LoadStr(40684) + LoadStr(40683) + LoadStr(40682);
    const QString manual = LoadStr(40680) + LoadStr(40679);
    struct Caso {
        const char *nome;
        bool automatica;
        bool reservatorioBaixo;
        Estado estado;
        QString mensagem;
        QString botao;
        bool botoes;
        bool horas;
    } casos[] = {
        {"auto_reservatorio_baixo", true, true, Resetada, baixo, "Ignorar", true, true},
        {"auto", true, false, Comandando, manual, "Fechar", true, true},
        {"auto_nao_iniciada", true, false, NaoIniciada, manual, "Fechar", true, false},
        {"manual_resetada", false, false, Resetada, LoadStr(40677) + "Ok.", "Fechar", false, true},
        {"manual_comandando", false, true, Comandando, LoadStr(40677) + "Ok.", "Fechar", false, true},
        {"manual_nao_iniciada", false, false, NaoIniciada, LoadStr(40677) + LoadStr(40675), "Fechar", false,
         false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.estado == NaoIniciada) {
            esteira.AcionaTimer(false); // commanding switched off: neither reset nor commanding
        } else {
            ASSERT_TRUE(esteira.Inicializa());
        }
        if (c.estado == Comandando) {
            ASSERT_TRUE(esteira.AcionaTimer(true));
        }
        ASSERT_EQ(esteira.Resetada(), c.estado == Resetada);
        esteira.SetLubrificacaoAutomatica(c.automatica);
        d.ReservatorioBaixo = c.reservatorioBaixo;

        d.show();
        EXPECT_EQ(d.pLabelMensagem1->text(), c.mensagem);
        EXPECT_EQ(d.Mensagem, c.mensagem);
        EXPECT_EQ(d.BotaoIgnorar->text(), c.botao);
        EXPECT_EQ(d.pBotaoLubrificar->isVisible(), c.botoes);
        EXPECT_EQ(d.pBotaoReservatorioCheio->isVisible(), c.botoes);
        for (QLabel *l : {d.pLabelAvisarHoras1, d.pLabelHoras, d.pLabelAvisarHoras2})
            EXPECT_EQ(l->isVisible(), c.horas);
        testsupport::saveWidgetPng(d, QStringLiteral("devices_TpFrmP300_") + c.nome);

        // "Ignorar" / "Fechar" closes the dialog.
        QTest::mouseClick(d.BotaoIgnorar, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    }
    EXPECT_EQ(d.pBotaoLubrificar->toolTip(), QString::fromUtf8("Iniciar processo de lubrificação da esteira."));
    EXPECT_EQ(d.pBotaoReservatorioCheio->toolTip(),
              QString::fromUtf8("Avisa que o reservatório de silicone está cheio."));

    d.SetEsteira(nullptr);
    d.show();
    EXPECT_EQ(d.Mensagem, LoadStr(40677) + LoadStr(40675));
    EXPECT_FALSE(d.pLabelHoras->isVisible());
    d.close();
}

// The workstation's run against a real database without an acquisition unit: the start-up's
// order as the splash shows it, the window it leaves, a second activation, and the exit codes.

#include "components/TKinvex.h"
#include "devices/TWatchDog.h"
#include "monitor/ProgramaKinvex.h"
#include "monitor/TpFrmSplashKinvex.h"
#include "monitor/TpJanelaMonitorECG.h"
#include "platform/timer/VirtualClock.h"
#include "records/TErgometria.h"
#include "records/TPaciente.h"
#include "records/TRitmoOnLine.h"
#include "records/TpFrmConfigurarBaseDeDados.h"
#include "settings/TpFrmAjusteDaRampa.h"
#include "settings/TpFrmDialogoConfigCanal.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "settings/TpFrmModuleServerConfig.h"
#include "settings/TpFrmProtocoloRampa.h"
#include "settings/TpFrmRecuperacao.h"
#include "tests/records/DataModuleFixture.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class Arranque : public NovaBase {
protected:
    void SetUp() override
    {
        NovaBase::SetUp();
        TpFrmSplashKinvex::ObservadorProgresso() = [this](int p) { posicoes.push_back(p); };
    }
    void TearDown() override
    {
        TpFrmSplashKinvex::ObservadorProgresso() = nullptr;
        TpJanelaMonitorECG::GatilhoDeTeste() = nullptr;
        kinvex::GatilhoDaEntrada() = nullptr;
        // The run leaves its objects to the process's end; a test process frees them.
        delete pJanelaMonitorECG; // with the forms it owns
        pFrmDialogoConfigGerais = nullptr;
        pFrmAjusteDaRampa = nullptr;
        pFrmDialogoConfigCanal = nullptr;
        pFrmProtocoloRampa = nullptr;
        pFrmRecuperacao = nullptr;
        pFrmConfigurarBaseDeDados = nullptr;
        delete pRitmoOnLine;
        pRitmoOnLine = nullptr;
        delete pErgometria;
        pErgometria = nullptr;
        delete pPaciente;
        pPaciente = nullptr;
        delete pFrmModuleServerConfig;
        pFrmModuleServerConfig = nullptr;
        delete pDataModuleKinvexFirebird;
        pDataModuleKinvexFirebird = nullptr;
        NovaBase::TearDown();
    }
    // Runs the workstation; `quandoPronto` runs once the start-up is over, then the window is
    // closed as the user would.
    int Executa(const std::function<void(TpJanelaMonitorECG &)> &quandoPronto = {})
    {
        QTimer espera;
        espera.setInterval(20);
        QObject::connect(&espera, &QTimer::timeout, [&] {
            TpJanelaMonitorECG *j = pJanelaMonitorECG;
            if (j == nullptr || !j->ArranqueConcluido())
                return;
            espera.stop();
            if (quandoPronto)
                quandoPronto(*j);
            j->close();
        });
        espera.start();
        return kinvex::ExecutaKinvex(relogio, false);
    }
    platform::timer::VirtualClock relogio;
    std::vector<int> posicoes;
};

TEST_F(Arranque, WithoutAUnitTheStartUpCompletesWithTheTraceAreaHidden)
{
    bool verificado = false;
    const int codigo = Executa([&](TpJanelaMonitorECG &j) {
        verificado = true;
        EXPECT_TRUE(j.pPanelBorda->isHidden());
        EXPECT_EQ(j.SemEletro, 1);
        for (QWidget *w : std::initializer_list<QWidget *>{j.pCheckBoxFilMusc, j.pCheckBoxFiltroRede, j.pBotaoControles,
                                                          j.pCheckBoxRegistroAutomatico, j.pSpeedButtonCongelar,
                                                          j.pPanelEsquerdoNoteBook})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        for (QAction *a : {j.pMenuItemFiltroMuscular, j.pToolbarButtonMedias, j.pMenuItemTendencias})
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        EXPECT_EQ(j.pEditPAS->text(), QStringLiteral("120"));
        EXPECT_EQ(j.pEditPAD->text(), QStringLiteral("80"));
        EXPECT_EQ(j.pEditFase->text(), QString::fromUtf8("Pré-Esforço"));
        EXPECT_EQ(j.pEditManobraEstagio->text(), QString::fromUtf8("Em Pé"));
        EXPECT_EQ(j.Manobras->size(), 5);
        EXPECT_FALSE(j.pEditNomeProtocolo->text().isEmpty()); // the current protocol's name
        EXPECT_TRUE(pFrmSplashKinvex->isHidden());
        ASSERT_NE(pRitmoOnLine, nullptr);
        EXPECT_NE(j.WatchDog, nullptr); // made paused; acquisition activates it
        testsupport::saveWidgetPng(j, QStringLiteral("monitor-main-window-without-unit"));
        // A later activation does nothing.
        const auto antes = posicoes;
        j.FormActivate();
        EXPECT_EQ(posicoes, antes);
    });
    EXPECT_TRUE(verificado);
    EXPECT_EQ(codigo, kinvex::CodigoFimPeloUsuario);
    EXPECT_EQ(posicoes, (std::vector<int>{20, 30, 40, 0, 100}));
}

TEST_F(Arranque, AnExceptionFromTheEntryEndsWithCode4)
{
    testsupport::ScriptedMessageBoxes caixas;
    caixas.Expect("falha da entrada", 1);
    kinvex::GatilhoDaEntrada() = [] { throw std::runtime_error("falha da entrada"); };
    EXPECT_EQ(Executa(), kinvex::CodigoFalhaNoArranque);
}

TEST_F(Arranque, AnExceptionFromTheStartUpEndsWithCode4)
{
    testsupport::ScriptedMessageBoxes caixas;
    caixas.Expect("falha do arranque", 1);
    TpJanelaMonitorECG::GatilhoDeTeste() = [] { throw std::runtime_error("falha do arranque"); };
    EXPECT_EQ(Executa(), kinvex::CodigoFalhaNoArranque);
    EXPECT_FALSE(pJanelaMonitorECG->PrimeiraAtivacaoPendente());
    EXPECT_FALSE(pJanelaMonitorECG->ArranqueConcluido());
}

} // namespace

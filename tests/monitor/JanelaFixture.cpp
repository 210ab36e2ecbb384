#include "tests/monitor/JanelaFixture.h"

#include "components/TNaxTimer.h"
#include "devices/TWatchDog.h"
#include "devices/TpFrmBicicleta.h"
#include "devices/TpFrmControles.h"
#include "devices/TpFrmLubrificacao.h"
#include "devices/TpFrmP300.h"
#include "monitor/DialogosDoExame.h"
#include "monitor/FrmPaciente2.h"
#include "monitor/ProgramaKinvex.h"
#include "patients/TpFrmAnamnese.h"
#include "platform/canvas/TCanvasPanel.h"
#include "patients/TpFrmAguardeWorklist.h"
#include "patients/TpFrmAlteracaoResponsavel.h"
#include "patients/TpFrmExamesWorklist.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TErgometria.h"
#include "records/TPaciente.h"
#include "records/TRitmoOnLine.h"
#include "records/TpFrmConfigurarBaseDeDados.h"
#include "reports/TpFrmCentralDeImpressao.h"
#include "reports/TpFrmImpressao.h"
#include "reports/TpFrmLaudo.h"
#include "reports/TpFrmRelatorio.h"
#include "review/TCalculoVO2.h"
#include "review/TpFrmAjusteFiduciais.h"
#include "review/TpFrmImpressaoRitmo.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "settings/TpFrmAjusteDaRampa.h"
#include "settings/TpFrmDialogoConfigCanal.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "settings/TpFrmModuleServerConfig.h"
#include "settings/TpFrmProtocoloRampa.h"
#include "settings/TpFrmRecuperacao.h"
#include "tests/devices/EletroTeste.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <QPushButton>
#include <QToolButton>

namespace testemonitor {

const TValoresProporcionaisAAmostragem &Amostragem()
{
    try {
        return TValoresProporcionaisAAmostragem::Instancia();
    } catch (const TObjetoNaoInstanciado &) {
        return TValoresProporcionaisAAmostragem::CriaInstancia(600);
    }
}

void AmostragemNova()
{
    TValoresProporcionaisAAmostragemTestHook::Descarta();
    TValoresProporcionaisAAmostragem::CriaInstancia(600);
}

void DimensionaTracados(TpJanelaMonitorECG &janela)
{
    janela.pPanelTracadoEsquerdo->resize(500, 600);
    janela.pPanelTracadoDireito->resize(500, 600);
    janela.pPanelInferiorRitmo->resize(1000, 150);
}

void SoltaErgometros(TpJanelaMonitorECG *janela)
{
    if (janela == nullptr)
        return;
    janela->Esteira = nullptr;
    janela->Cicloergometro = nullptr;
    if (janela->TimerCronometro != nullptr)
        janela->TimerCronometro->Desabilitar();
}

void LiberaObjetosDoExame()
{
    delete std::exchange(pErgometria, nullptr);
    delete std::exchange(pPaciente, nullptr);
    delete std::exchange(pRitmoOnLine, nullptr);
    delete std::exchange(pCalculoVO2, nullptr);
}

int ExecutaPrograma(platform::timer::Clock &relogio, const std::function<void(TpJanelaMonitorECG &)> &quandoPronto)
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
        j->SaidaSemConfirmacao = true;
        j->close();
    });
    espera.start();
    return kinvex::ExecutaKinvex(relogio, false);
}

void LiberaExecucao()
{
    delete pJanelaMonitorECG; // with the forms it owns; it clears its own pointer
    // The forms the run made into the window, in their order.
    pFrmConfirmacao = nullptr;
    pFrmAjusteFiduciais = nullptr;
    pFrmAjusteDaRampa = nullptr;
    pFrmControles = nullptr;
    pFrmDialogoConfigCanal = nullptr;
    pFrmModuleServerConfig = nullptr;
    pFrmDialogoConfigGerais = nullptr;
    pFrmEsteira = nullptr;
    pFrmBicicleta = nullptr;
    pFrmImpressao = nullptr;
    pFrmNota = nullptr;
    pFrmProtocoloRampa = nullptr;
    pFrmRecuperacao = nullptr;
    pFrmImpressaoRitmo = nullptr;
    pFrmRelatorio = nullptr;
    pFrmCentralDeImpressao = nullptr;
    pFrmLaudo = nullptr;
    pFrmConfigurarBaseDeDados = nullptr;
    pFrmP300 = nullptr;
    pFrmLubrificacao = nullptr;
    pFrmExamesWorklist = nullptr;
    pFrmAguardeWorklist = nullptr;
    pFrmAlteracaoResponsavel = nullptr;
    pFrmProgresso = nullptr;
    LiberaObjetosDoExame();
    delete std::exchange(pDataModuleKinvexFirebird, nullptr);
}

JanelaComGlobais::~JanelaComGlobais() { Fecha(); }

void JanelaComGlobais::AoFechar(std::function<void()> passo) { passos_.push_back(std::move(passo)); }

void JanelaComGlobais::Poe(std::unique_ptr<TpJanelaMonitorECG> janela)
{
    if (janela_)
        reset();
    janela_ = std::move(janela);
}

void JanelaComGlobais::reset()
{
    janela_.reset();
    for (auto &limpa : formasDaJanela_)
        limpa();
    formasDaJanela_.clear();
}

void JanelaComGlobais::Fecha()
{
    reset();
    while (!passos_.empty()) {
        auto passo = std::move(passos_.back());
        passos_.pop_back();
        passo();
    }
}

TpFrmDialogoConfigGerais &MontaJanelaDoExame(Janela<> &janela, TpDataModuleKinvexFirebird &modulo,
                                             platform::timer::Clock &relogio, const QString &pastaRitmo,
                                             IJanelaWatchDog &vigia)
{
    janela.Usa(pDataModuleKinvexFirebird, modulo);
    RegistraExclusaoDeExames(modulo);
    auto &config = janela.Cria(pFrmDialogoConfigGerais);
    config.AssociarWorklist = false;
    config.RaizUID = QStringLiteral("1.2.3.4");
    pRitmoOnLine = new TRitmoOnLine(pastaRitmo); // the program frees it as it closes
    janela.Monta(relogio);
    janela->FormCreate();
    janela.DaJanela(pFrmLaudo);
    auto *eletro = new testedevices::TEletroTeste(true);
    eletro->Comunicacao->NumeroSerie = "AB001234C";
    pEletro = eletro;
    janela->SemEletro = 0;
    janela->pSpeedButtonMonitor->setChecked(true); // monitoring runs
    janela->WatchDog = std::make_unique<TWatchDog>(vigia, &relogio);
    return config;
}

TpFrmDialogoConfigGerais &CriaFormulariosDoExame(Janela<> &janela, TpDataModuleKinvexFirebird &modulo,
                                                 const std::function<void(TpFrmDialogoConfigGerais &)> &antesDaCentral)
{
    TpFrmCentralDeImpressao::ImpressoraDeTeste() = [] { return false; };
    modulo.ECGRepouso = false;
    auto &config = janela.Cria(pFrmDialogoConfigGerais);
    janela.Cria(pFrmControles);
    janela.Cria(pFrmEsteira);
    janela.Cria(pFrmBicicleta);
    janela.Cria(pFrmNota);
    janela.Cria(pFrmImpressao, nullptr);
    janela.Cria(pFrmLaudo, nullptr);
    if (antesDaCentral)
        antesDaCentral(config);
    janela.Cria(pFrmCentralDeImpressao, nullptr);
    return config;
}

void FechaJanelaDoExame(JanelaComGlobais &janela)
{
    FabricaDoFrmPaciente2() = nullptr;
    delete std::exchange(pEletro, nullptr);
    LiberaObjetosDoExame();
    janela.Fecha();
}

void MontaJanelaNoExame(Janela<> &janela, TpDataModuleKinvexFirebird &modulo, platform::timer::Clock &relogio,
                        TpFrmDialogoConfigGerais *&configuracoes)
{
    janela.Monta(relogio); // connects
    ASSERT_TRUE(modulo.pDatabaseKinvex.Connected());
    configuracoes = &janela.Cria(pFrmDialogoConfigGerais);
    configuracoes->ControleAutomaticoEsteira = true;
    configuracoes->ControleAutomaticoCiclo = true;
    configuracoes->UnidadeVelocidade = 1;
    modulo.pClientDataSetPacientes.Open();
    modulo.pClientDataSetExames.Open();
    modulo.AbreTabelasDoExame();
    auto &e = modulo.pClientDataSetExames;
    e.Append();
    e.FieldByName("NumeroExame").SetAsInteger(1);
    e.FieldByName("TipoExame").SetAsString("ERGOMETRIA");
    e.Post();
    modulo.pClientDataSetErgometrias.Append();
    modulo.pClientDataSetErgometrias.Post();
}

void ConfirmaAnamneses::Inicia()
{
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (auto *f = qobject_cast<TpFrmAnamnese *>(QApplication::activeModalWidget())) {
            ++vezes;
            f->pBotaoOk->click();
        }
    });
    timer_.start();
}

} // namespace testemonitor

#include "monitor/ProgramaKinvex.h"
#include "monitor/DeteccaoEletro.h"

#include "devices/ProgressoSplash.h"
#include "devices/TpFrmBicicleta.h"
#include "devices/TpFrmControles.h"
#include "devices/TpFrmLubrificacao.h"
#include "devices/TpFrmP300.h"
#include "monitor/DialogosDoExame.h"
#include "monitor/FrmPaciente2.h"
#include "monitor/TpFrmSplashKinvex.h"
#include "monitor/TpJanelaMonitorECG.h"
#include "patients/TfrmResolucaoDeConflitoDePaciente.h"
#include "patients/TpFrmAguardeWorklist.h"
#include "patients/TpFrmAlteracaoResponsavel.h"
#include "patients/TpFrmExamesWorklist.h"
#include "patients/TpFrmModuleServerConfigDialogo.h"
#include "platform/system/Prioridades.h"
#include "platform/system/SinaisDeTermino.h"
#include "platform/ui/ExceptionBoundary.h"
#include "records/DataModuleKinvexFirebird.h"
#include "reports/TpFrmCentralDeImpressao.h"
#include "reports/TpFrmImpressao.h"
#include "reports/TpFrmLaudo.h"
#include "reports/TpFrmRelatorio.h"
#include "review/TpFrmAjusteFiduciais.h"
#include "review/TpFrmRevisaoCalculos.h"
#include "review/TpFrmImpressaoRitmo.h"
#include "records/TErgometria.h"
#include "records/TpFrmConfigurarBaseDeDados.h"
#include "settings/TpFrmAjusteDaRampa.h"
#include "settings/TpFrmDialogoConfigCanal.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "settings/TpFrmModuleServerConfig.h"
#include "settings/TpFrmProtocoloRampa.h"
#include "settings/TpFrmRecuperacao.h"

#include <QApplication>
#include <QTimer>
#include <memory>
#include <vector>

namespace kinvex {

std::function<void()> &GatilhoDaEntrada()
{
    static std::function<void()> gatilho;
    return gatilho;
}

namespace {
// An end request by signal: on the close box's path once the window runs, questions included,
// as soon as no dialog is open over the window; at once otherwise (the start-up, the first-start
// messages), and at once again for a second request while the first is still being answered.
// Ending at once closes the database first: what is stored stays as it is; an open exam's unsaved
// changes are lost as in a power cut.
class PedidoDeTermino {
public:
    void Recebe(int sinal)
    {
        TpJanelaMonitorECG *janela = pJanelaMonitorECG;
        if (!pendente_ && janela != nullptr && janela->ArranqueConcluido() && janela->isVisible()) {
            pendente_ = true;
            QTimer::singleShot(0, janela, [this, janela] { Fecha(janela); });
            return;
        }
        if (pDataModuleKinvexFirebird != nullptr) {
            try {
                pDataModuleKinvexFirebird->pDatabaseKinvex.Close();
            } catch (...) {
            }
        }
        platform::ui::EndProcess(128 + sinal);
    }

private:
    // A dialog open over the window (the user's exit question, the patient dialog, a message)
    // keeps the window from closing, as it keeps its close box: the request waits until the
    // dialog is answered. Closing the window under it would free what the dialog still works on.
    static constexpr int EsperaPorDialogoMs = 200;
    void Fecha(TpJanelaMonitorECG *janela)
    {
        if (QApplication::activeModalWidget() != nullptr) {
            QTimer::singleShot(EsperaPorDialogoMs, janela, [this, janela] { Fecha(janela); });
            return;
        }
        if (!janela->isVisible()) // closed meanwhile by the user
            return;
        // The signal is the request to end: no exit confirmation, the exam's questions still
        // come.
        janela->SaidaSemConfirmacao = true;
        janela->close();
        // Refused (the user answered a question so): the next request starts again.
        if (janela->isVisible())
            pendente_ = false;
    }
    bool pendente_ = false;
};

// Makes a long-lived form into its global; the main window owns it.
template <class T> void Cria(T *&global, QWidget *owner) { global = new T(owner); }
} // namespace

int ExecutaKinvex(platform::timer::Clock &relogio, bool fixaNoProcessador0)
{
    // 1.
    // Only the name: a display name would be appended by Qt to every window's title ("Atenção —
    // Kinvex"), and the boxes' captions are the system's own.
    QApplication::setApplicationName("Kinvex");
    PedidoDeTermino pedido;
    platform::system::SinaisDeTermino sinais([&pedido](int sinal) { pedido.Recebe(sinal); });

    // 2. Without it, no log and no window: say why and end.
    std::unique_ptr<TpDataModuleKinvexFirebird> dataModule;
    try {
        dataModule = std::make_unique<TpDataModuleKinvexFirebird>();
    } catch (...) {
        platform::ui::ShowException(nullptr, std::current_exception());
        return CodigoSemBaseDeDados;
    }
    pDataModuleKinvexFirebird = dataModule.get();
    RegistraExclusaoDeExames(*dataModule);
    // The exam import asks about a clash of patients through the records' interface.
    TDialogoDeConflitoDePaciente dialogoDeConflito;
    RegistraResolucaoDeConflitoDePaciente(&dialogoDeConflito);

    int codigo = CodigoFalhaNoArranque;
    std::unique_ptr<TpFrmSplashKinvex> splash;
    std::unique_ptr<TpJanelaMonitorECG> janela;
    try {
        // 3.
        splash = std::make_unique<TpFrmSplashKinvex>();
        pFrmSplashKinvex = splash.get();
        splash->setEnabled(false);
        splash->show();
        splash->repaint();
        QApplication::processEvents();
        // The unit's calibration advances the gauge while the splash shows.
        progressosplash::Registra([](int passo) {
            if (pFrmSplashKinvex != nullptr && pFrmSplashKinvex->isVisible())
                pFrmSplashKinvex->IncrementaProgresso(passo, QString());
        });
        // 4. The main window (its constructor connects to the database), then the other
        // long-lived forms in their order.
        janela = std::make_unique<TpJanelaMonitorECG>(relogio);
        pJanelaMonitorECG = janela.get();
        InstalaFrmPaciente2();
        Cria(pFrmConfirmacao, janela.get());
        Cria(pFrmAjusteFiduciais, janela.get());
        Cria(pFrmAjusteDaRampa, janela.get());
        Cria(pFrmControles, janela.get());
        Cria(pFrmDialogoConfigCanal, janela.get());
        auto *moduloDicom = new TpFrmModuleServerConfigDialogo(janela.get());
        pFrmModuleServerConfig = moduloDicom;
        Cria(pFrmDialogoConfigGerais, janela.get());
        pFrmDialogoConfigGerais->MostraConfiguracaoDicom = [moduloDicom] { moduloDicom->ShowModal(); };
        Cria(pFrmEsteira, janela.get());
        Cria(pFrmBicicleta, janela.get());
        Cria(pFrmImpressao, janela.get());
        Cria(pFrmNota, janela.get());
        Cria(pFrmProtocoloRampa, janela.get());
        Cria(pFrmRecuperacao, janela.get());
        Cria(pFrmImpressaoRitmo, janela.get());
        Cria(pFrmRelatorio, janela.get());
        Cria(pFrmCentralDeImpressao, janela.get());
        Cria(pFrmLaudo, janela.get());
        TpFrmLaudo::RevisaoCalculos = [](QWidget *dono) {
            TpFrmRevisaoCalculos revisao(dono);
            revisao.ShowModal();
        };
        Cria(pFrmConfigurarBaseDeDados, janela.get());
        Cria(pFrmP300, janela.get());
        pFrmLubrificacao = new TpFrmLubrificacao(janela.get(), relogio);
        Cria(pFrmExamesWorklist, janela.get());
        Cria(pFrmAguardeWorklist, janela.get());
        Cria(pFrmAlteracaoResponsavel, janela.get());
        Cria(pFrmProgresso, janela.get());
        dataModule->Servicos.Progresso = pFrmProgresso;
        // The window's own objects, once the settings they read exist (the exam record keeps
        // the settings store it is given).
        janela->FormCreate();
        if (GatilhoDaEntrada())
            GatilhoDaEntrada()();
        // 5. Every thread on the first processor (later threads inherit it).
        if (fixaNoProcessador0)
            platform::system::FixaNoProcessador0();
        // 6.
        janela->show();
        codigo = QApplication::exec();
        // The firmware updater the user asked for starts once the program has really closed.
        if (codigo == CodigoFimPeloUsuario)
            ExecutaAtualizadorDeFirmwarePedido();
    } catch (...) {
        platform::ui::ShowException(nullptr, std::current_exception());
        codigo = CodigoFalhaNoArranque;
    }
    // 7.
    progressosplash::Registra({});
    pFrmSplashKinvex = nullptr;
    splash.reset();
    if (pDataModuleKinvexFirebird != nullptr)
        pDataModuleKinvexFirebird->Servicos.Progresso = nullptr; // owned by the window, which may go
    // 8. The loop ended: the user closed the window (0), or the start-up failed (4). No further
    // clean-up of the run: other threads may still hold the program-wide objects.
    (void)janela.release();
    (void)dataModule.release();
    return codigo == CodigoFimPeloUsuario ? CodigoFimPeloUsuario : CodigoFalhaNoArranque;
}

} // namespace kinvex

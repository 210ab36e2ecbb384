// The main window's acquisition controls: starting and stopping the unit's stream, the two
// monitoring buttons, the live-trace feed (a 16 ms window timer drains the unit's display queue)
// with the Bluetooth unit's battery gauges, and the two ECG filters kept equal in the unit, the
// two bars' check boxes, the trace pop-up menu and the settings.
//
// Window thread only: the acquisition thread never touches these controls, it only queues
// display points that the drain takes with TEletro::LeAmostraTela.

#include "monitor/TpJanelaMonitorECG.h"

#include "components/TCanalECG.h"
#include "components/TCanalPanel.h"
#include "components/TNAXCGauge.h"
#include "devices/TEletro.h"
#include "devices/TEletroBluetooth.h"
#include "devices/TWatchDog.h"
#include "platform/canvas/TCanvasPanel.h"
#include "platform/text/StringTable.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalResult.h"
#include "records/DataModuleKinvexFirebird.h"
#include "settings/TpFrmDialogoConfigGerais.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <span>
#include <tuple>

using platform::text::LoadStr;
namespace ui = platform::ui;
namespace cv = platform::canvas;

namespace {
constexpr int TipoEletroUSB = 1;
constexpr int TipoEletroUSBR2 = 2;
constexpr cv::TColor Verde = 32768;
constexpr int IntervaloDrenagemMs = 16;

// Sets a check box without its handler seeing a change when it already holds the value (the
// handlers fire on a change of state only, as the settings dialog's boxes do).
void Marca(QCheckBox *c, bool v)
{
    if (c->isChecked() != v)
        c->setChecked(v);
}
} // namespace

// The controls of this part, added to the bars the shell made.
void TpJanelaMonitorECG::CriaControlesAquisicao()
{
    // The trace areas: the left and right lead panels and the rhythm strip below them.
    for (auto [dono, membro, nome] : {std::tuple{pPanelEsquerdoCanais, &pPanelTracadoEsquerdo, "pPanelTracadoEsquerdo"},
                                      std::tuple{pPanelDireitoCanais, &pPanelTracadoDireito, "pPanelTracadoDireito"}}) {
        auto *l = new QVBoxLayout(dono);
        l->setContentsMargins(0, 0, 0, 0);
        *membro = new cv::TCanvasPanel(dono);
        (*membro)->setObjectName(nome);
        (*membro)->SetColor(cv::clBlack);
        l->addWidget(*membro);
    }
    pPanelInferiorRitmo = new cv::TCanvasPanel(pPanelBorda);
    pPanelInferiorRitmo->setObjectName("pPanelInferiorRitmo");
    pPanelInferiorRitmo->SetColor(cv::clBlack);
    pPanelInferiorRitmo->setMinimumHeight(16);
    if (auto *v = qobject_cast<QBoxLayout *>(centralWidget()->layout()))
        v->insertWidget(v->count() - 1, pPanelInferiorRitmo);

    // The battery gauges and the two unit labels belong to the unit's panels (CriaControlesEletro).
    auto *superior = pPanelBarraFCSuperior->layout();
    pCheckBoxFilMuscBarraSup = new QCheckBox("Filtro muscular", pPanelBarraFCSuperior);
    pCheckBoxFilMuscBarraSup->setObjectName("pCheckBoxFilMuscBarraSup");
    pCheckBoxFilRedeBarraSup = new QCheckBox("Filtro de rede", pPanelBarraFCSuperior);
    pCheckBoxFilRedeBarraSup->setObjectName("pCheckBoxFilRedeBarraSup");
    for (QWidget *w : std::initializer_list<QWidget *>{pCheckBoxFilMuscBarraSup, pCheckBoxFilRedeBarraSup})
        superior->addWidget(w);
    for (QToolButton *b : {pSpeedButtonMonitor, pSpeedButtonMonitorBarraSup}) {
        b->setToolTip(LoadStr(15700));
    }

    pSpeedButtonBase->setCheckable(true);
    pMenuItemFiltroMuscular->setCheckable(true);
    pMenuItemFiltroRede->setCheckable(true);

    connect(pSpeedButtonMonitor, &QToolButton::clicked, this, [this] { pSpeedButtonMonitorClick(); });
    connect(pSpeedButtonMonitorBarraSup, &QToolButton::clicked, this, [this] { pSpeedButtonMonitorBarraSupClick(); });
    connect(pCheckBoxFilMusc, &QCheckBox::toggled, this, [this] { pCheckBoxFilMuscClick(); });
    connect(pCheckBoxFiltroRede, &QCheckBox::toggled, this, [this] { pCheckBoxFiltroRedeClick(); });
    connect(pCheckBoxFilMuscBarraSup, &QCheckBox::toggled, this, [this] { pCheckBoxFilMuscBarraSupClick(); });
    connect(pCheckBoxFilRedeBarraSup, &QCheckBox::toggled, this, [this] { pCheckBoxFilRedeBarraSupClick(); });
    connect(pMenuItemFiltroMuscular, &QAction::triggered, this, [this] { pMenuItemFiltroMuscularClick(); });
    connect(pMenuItemFiltroRede, &QAction::triggered, this, [this] { pMenuItemFiltroRedeClick(); });

    TimerTracados = new QTimer(this);
    TimerTracados->setObjectName("TimerTracados");
    TimerTracados->setInterval(IntervaloDrenagemMs);
    connect(TimerTracados, &QTimer::timeout, this, [this] { DrenaAmostrasTela(); });
}

bool TpJanelaMonitorECG::AtualizaTracados()
{
    TEletro *eletro = pEletro;
    if (eletro == nullptr)
        return false;
    // 1. The battery, every 51st call.
    if (EletroBluetooth == 1 && ++ContadorBateria > 50) {
        ContadorBateria = 0;
        if (auto *bt = dynamic_cast<TEletroBluetooth *>(eletro)) {
            const int nivel = bt->NivelBateria.load();
            const cv::TColor cor = nivel <= 10 ? cv::clRed : nivel > 50 ? cv::clLime : cv::clYellow;
            const QString dica = QString::number(bt->HorasBateria.load()) + LoadStr(15694) +
                                 QString::number(bt->MinutosBateria.load()) + LoadStr(15693);
            for (TNAXCGauge *g : {pDSProgressBatteryLevel, pDSProgressBatteryLevelSup}) {
                g->SetProgress(nivel);
                g->SetForeColor(cor);
                g->setToolTip(dica);
            }
        }
    }
    // 2.
    static_assert(sizeof(int) == sizeof(std::int32_t));
    if (!eletro->LeAmostraTela(reinterpret_cast<int *>(AmostraTela.data())))
        return false;
    const std::span<const std::int32_t> quadro(AmostraTela);
    // 3.
    if (NumeroCanais == 3) {
        for (int t : {0, 1, 6})
            if (CanaisECG[t] != nullptr)
                CanaisECG[t]->AdicionaAmostra(quadro);
    } else {
        for (int t = 0; t < 12; ++t)
            if (CanaisECG[t] != nullptr)
                CanaisECG[t]->AdicionaAmostra(quadro);
    }
    // 4. The rhythm strip keeps 25 mm/s.
    MeiaTaxaRitmo = !MeiaTaxaRitmo;
    if (CanaisECG[12] != nullptr && (Velocidade50 == 0 || MeiaTaxaRitmo))
        CanaisECG[12]->AdicionaAmostra(quadro);
    // 5. The traces drew into their panels' back-buffers; the drain repaints them.
    return true;
}

int TpJanelaMonitorECG::DrenaAmostrasTela()
{
    int n = 0;
    while (AtualizaTracados())
        ++n;
    if (n > 0)
        for (QWidget *p : std::initializer_list<QWidget *>{pPanelTracadoEsquerdo, pPanelTracadoDireito,
                                                          pPanelInferiorRitmo})
            if (p != nullptr && p->isVisible())
                p->update();
    return n;
}

void TpJanelaMonitorECG::IniciarAquisicao()
{
    TEletro *eletro = pEletro;
    // 1.
    if (SemEletro == 1 || eletro == nullptr || eletro->Erro.load() != 0)
        return;
    // 2.
    for (TCanalECG *c : CanaisECG)
        if (c != nullptr)
            c->Mostra();
    for (TCanalPanel *c : CanaisMedia)
        if (c != nullptr)
            c->Mostra();
    // 3.
    AtualizaTracados();
    eletro->Comando(10);
    TimerTracados->start();
    // 4.
    for (QToolButton *b : {pSpeedButtonMonitor, pSpeedButtonMonitorBarraSup}) {
        b->setChecked(true);
        b->setToolTip(LoadStr(15698));
    }
    // 5.
    for (QWidget *w : std::initializer_list<QWidget *>{pSpeedButtonBase, pSpeedButtonCongelar, pBotao1mV,
                                                       pCheckBoxFilMusc, pCheckBoxFiltroRede,
                                                       pCheckBoxFilMuscBarraSup, pCheckBoxFilRedeBarraSup})
        w->setEnabled(true);
    const int tipo = eletro->TipoEletro.load();
    // 6.
    if (tipo == TipoEletroUSBR2 && pFrmDialogoConfigGerais != nullptr &&
        pFrmDialogoConfigGerais->pCheckBoxDetectarMarcapasso->isEnabled() &&
        pFrmDialogoConfigGerais->pCheckBoxDetectarMarcapasso->isChecked()) {
        pLabelBluetoothBarraSuperior->setText(LoadStr(15697));
        pLabelBluetoothBarraSuperior->show();
        pLabelBluetoothBarraLateral->setText(LoadStr(15696));
        pLabelBluetoothBarraLateral->show();
    }
    // 7.
    pLabelFC->setText("0");
    if (tipo == TipoEletroUSBR2) {
        pPanelSaturacao->show();
        pPanelSATBarraSuperior->show();
    }
    // 8. A running new exam may record, but a resting ECG takes no exercise strips.
    if (EstadoExame == 10) {
        const bool repouso = pDataModuleKinvexFirebird != nullptr && pDataModuleKinvexFirebird->ECGRepouso;
        pBotaoRegistroCurto->setEnabled(!repouso);
        pBotaoRegistroLongo->setEnabled(!repouso);
        pBotaoRegistroDeRepouso->setEnabled(true);
        pBotaoNota->setEnabled(true);
    }
    // 9.
    pSpeedButtonBase->setChecked(eletro->ModoBase.load());
    // 10.
    if (WatchDog != nullptr && WatchDog->Suspenso() && EletroBluetooth == 1)
        WatchDog->Ativa();
    // 11. Minutes since midnight, which the inactivity stop compares with the clock.
    eletro->MinutoAtividade.store(MinutosDoDia());
}

void TpJanelaMonitorECG::PararAquisicao()
{
    TEletro *eletro = pEletro;
    // 1.
    if (SemEletro == 1 || eletro == nullptr || eletro->Suspenso())
        return;
    // 2.
    AtualizaTracados();
    eletro->Comando(eletro->Erro.load() == 0 ? 120 : 20);
    TimerTracados->stop();
    // 3.
    for (QToolButton *b : {pSpeedButtonMonitor, pSpeedButtonMonitorBarraSup}) {
        b->setChecked(false);
        b->setToolTip(LoadStr(15700));
    }
    // 4.
    for (QWidget *w : std::initializer_list<QWidget *>{pSpeedButtonBase, pSpeedButtonCongelar, pBotao1mV,
                                                       pCheckBoxFilMusc, pCheckBoxFiltroRede,
                                                       pCheckBoxFilMuscBarraSup, pCheckBoxFilRedeBarraSup})
        w->setEnabled(false);
    // 5.
    if (EstadoExame == 10)
        for (QToolButton *b : {pBotaoRegistroCurto, pBotaoRegistroLongo, pBotaoRegistroDeRepouso, pBotaoNota})
            b->setEnabled(false);
    // 6.
    for (TNAXCGauge *g : {pDSProgressBatteryLevel, pDSProgressBatteryLevelSup, pDSProgressFCMAX,
                          pDSProgressFCMAXBarraSup, pDSProgressFCSUBMAX, pDSProgressFCSUBMAXBarraSup}) {
        g->SetProgress(0);
        g->SetForeColor(cv::clLime);
        g->setProperty("CorDoTexto", cv::clBlack);
    }
    pLabelFC->clear();
    pLabelFCBarraSuperior->clear();
    pPanelSaturacao->hide();
    pPanelSATBarraSuperior->hide();
    // 7.
    const bool r2 = eletro->TipoEletro.load() == TipoEletroUSBR2;
    for (cv::TCanvasPanel *q : {pPanelQualidadeSinalBarraLateral, pPanelQualidadeSinalBarraSuperior}) {
        q->setVisible(!r2);
        if (!r2)
            q->SetColor(Verde);
    }
    // 8.
    for (cv::TCanvasPanel *p : {PanelMA, PanelBD, PanelBE, PanelPE, PanelPD})
        p->SetColor(Verde);
    for (cv::TCanvasPanel *p : PanelV)
        p->SetColor(Verde);
    // 9.
    for (TCanalECG *c : CanaisECG)
        if (c != nullptr) {
            c->LimpaArea();
            c->Reinicia();
        }
    for (TCanalPanel *c : CanaisMedia)
        if (c != nullptr) {
            c->Esconde();
            for (cv::TPoint &ponto : c->Pontos)
                ponto.y = c->LinhaDeBase;
            c->MarcadoresVisiveis = false;
            c->Marcador1 = c->Marcador2 = cv::TPoint{-1, 0};
        }
}

void TpJanelaMonitorECG::SuspendeAquisicao()
{
    if (WatchDog != nullptr && !WatchDog->Suspenso())
        WatchDog->Suspende();
    PararAquisicao();
}

namespace {
// The release of a monitoring button: true when the user confirms the stop.
bool ConfirmaSuspensao()
{
    return ui::MessageBox(LoadStr(15695), LoadStr(49941), ui::MessageIcon::Question, ui::MessageButtons::YesNo) ==
           ui::mrYes;
}
} // namespace

// A unit looked for again and, when it has no error, acquisition started.
void TpJanelaMonitorECG::AbreEletroEInicia()
{
    InicializaEletro();
    if (pEletro == nullptr)
        return;
    pEletro->ContadorQualidade.store(0);
    if (EstadoExame == 0)
        SetEstadoExame(0);
    if (pEletro->Erro.load() == 0)
        IniciarAquisicao();
}

// A monitoring button released: asked first; "No" puts it down again.
void TpJanelaMonitorECG::SoltaMonitoracao(QToolButton *botao)
{
    if (!ConfirmaSuspensao()) {
        botao->setChecked(true);
        return;
    }
    SuspendeAquisicao();
    for (TNAXCGauge *g : {pDSProgressBatteryLevel, pDSProgressBatteryLevelSup})
        g->setToolTip(QString());
}

void TpJanelaMonitorECG::pSpeedButtonMonitorClick()
{
    if (pSpeedButtonMonitor->isChecked()) {
        if (pEletro == nullptr || SemEletro == 1) {
            SuspendeAquisicao();
            AbreEletroEInicia();
        } else {
            pEletro->Erro.store(0);
            IniciarAquisicao();
        }
        if (pEletro == nullptr || pEletro->Erro.load() != 0)
            pSpeedButtonMonitor->setChecked(false);
    } else {
        SoltaMonitoracao(pSpeedButtonMonitor);
    }
    pSpeedButtonMonitorBarraSup->setChecked(pSpeedButtonMonitor->isChecked());
}

void TpJanelaMonitorECG::pSpeedButtonMonitorBarraSupClick()
{
    if (pSpeedButtonMonitorBarraSup->isChecked()) {
        if (pEletro != nullptr) {
            IniciarAquisicao();
        } else {
            AbreEletroEInicia();
        }
        if (pEletro == nullptr || pEletro->Erro.load() != 0)
            pSpeedButtonMonitorBarraSup->setChecked(false);
    } else {
        SoltaMonitoracao(pSpeedButtonMonitorBarraSup);
    }
    pSpeedButtonMonitor->setChecked(pSpeedButtonMonitorBarraSup->isChecked());
}

// ---- Filters: mains and muscle are twins ----

void TpJanelaMonitorECG::AplicaFiltroMuscular()
{
    const bool v = pCheckBoxFilMusc->isChecked();
    pMenuItemFiltroMuscular->setChecked(v);
    Marca(pCheckBoxFilMuscBarraSup, pMenuItemFiltroMuscular->isChecked());
    if (pEletro != nullptr)
        pEletro->FiltroMuscular.store(v);
    if (pFrmDialogoConfigGerais != nullptr) {
        pFrmDialogoConfigGerais->FiltroMuscular = v;
        pFrmDialogoConfigGerais->pCheckBoxFiltroMuscular->setChecked(v);
    }
}

void TpJanelaMonitorECG::AplicaFiltroRede()
{
    const bool v = pCheckBoxFiltroRede->isChecked();
    pMenuItemFiltroRede->setChecked(v);
    Marca(pCheckBoxFilRedeBarraSup, pMenuItemFiltroRede->isChecked());
    if (pEletro != nullptr)
        pEletro->FiltroRede.store(v);
    if (pFrmDialogoConfigGerais != nullptr) {
        pFrmDialogoConfigGerais->FiltroRede = v;
        pFrmDialogoConfigGerais->pCheckBoxFiltroRede->setChecked(v);
    }
}

namespace {
void MarcaModificada()
{
    if (pFrmDialogoConfigGerais != nullptr)
        pFrmDialogoConfigGerais->ConfiguracaoModificada = true;
}
} // namespace

void TpJanelaMonitorECG::pCheckBoxFilMuscClick()
{
    if (pEletro == nullptr)
        return;
    AplicaFiltroMuscular();
    MarcaModificada();
}

void TpJanelaMonitorECG::pCheckBoxFiltroRedeClick()
{
    if (pEletro == nullptr)
        return;
    AplicaFiltroRede();
    MarcaModificada();
}

namespace {
// The top-bar box or the menu item `origem` gives its state to the other controls.
template <typename F>
void CopiaFiltro(bool v, QAction *menu, QCheckBox *lateral, QCheckBox *superior, std::atomic<bool> &daUnidade,
                 F &&configuracao)
{
    menu->setChecked(v);
    Marca(lateral, menu->isChecked());
    Marca(superior, menu->isChecked());
    daUnidade.store(v);
    configuracao(v);
    MarcaModificada();
}
} // namespace

void TpJanelaMonitorECG::pCheckBoxFilMuscBarraSupClick()
{
    if (pEletro == nullptr)
        return;
    CopiaFiltro(pCheckBoxFilMuscBarraSup->isChecked(), pMenuItemFiltroMuscular, pCheckBoxFilMusc, pCheckBoxFilMuscBarraSup,
                pEletro->FiltroMuscular, [](bool v) {
                    if (pFrmDialogoConfigGerais != nullptr) {
                        pFrmDialogoConfigGerais->FiltroMuscular = v;
                        pFrmDialogoConfigGerais->pCheckBoxFiltroMuscular->setChecked(v);
                    }
                });
}

void TpJanelaMonitorECG::pCheckBoxFilRedeBarraSupClick()
{
    if (pEletro == nullptr)
        return;
    CopiaFiltro(pCheckBoxFilRedeBarraSup->isChecked(), pMenuItemFiltroRede, pCheckBoxFiltroRede, pCheckBoxFilRedeBarraSup,
                pEletro->FiltroRede, [](bool v) {
                    if (pFrmDialogoConfigGerais != nullptr) {
                        pFrmDialogoConfigGerais->FiltroRede = v;
                        pFrmDialogoConfigGerais->pCheckBoxFiltroRede->setChecked(v);
                    }
                });
}

// The menu items are checkable actions: the trigger has already flipped the check mark.
void TpJanelaMonitorECG::pMenuItemFiltroMuscularClick()
{
    if (pEletro == nullptr) {
        pMenuItemFiltroMuscular->setChecked(!pMenuItemFiltroMuscular->isChecked());
        return;
    }
    CopiaFiltro(pMenuItemFiltroMuscular->isChecked(), pMenuItemFiltroMuscular, pCheckBoxFilMusc,
                pCheckBoxFilMuscBarraSup, pEletro->FiltroMuscular, [](bool v) {
                    if (pFrmDialogoConfigGerais != nullptr) {
                        pFrmDialogoConfigGerais->FiltroMuscular = v;
                        pFrmDialogoConfigGerais->pCheckBoxFiltroMuscular->setChecked(v);
                    }
                });
}

void TpJanelaMonitorECG::pMenuItemFiltroRedeClick()
{
    if (pEletro == nullptr) {
        pMenuItemFiltroRede->setChecked(!pMenuItemFiltroRede->isChecked());
        return;
    }
    CopiaFiltro(pMenuItemFiltroRede->isChecked(), pMenuItemFiltroRede, pCheckBoxFiltroRede, pCheckBoxFilRedeBarraSup,
                pEletro->FiltroRede, [](bool v) {
                    if (pFrmDialogoConfigGerais != nullptr) {
                        pFrmDialogoConfigGerais->FiltroRede = v;
                        pFrmDialogoConfigGerais->pCheckBoxFiltroRede->setChecked(v);
                    }
                });
}

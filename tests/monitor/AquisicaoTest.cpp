// The main window's live screen with a test unit: starting and stopping acquisition, the
// display points reaching the traces in order and exactly once through the drain, which traces
// move in each channel mode and speed, the monitoring buttons' confirmation, the battery gauges
// and the filters kept equal in their four places.

#include "components/TCanalECG.h"
#include "components/TCanalPanel.h"
#include "components/TKinvex.h"
#include "components/TNAXCGauge.h"
#include "monitor/TpJanelaMonitorECG.h"
#include "platform/text/StringTable.h"
#include "platform/timer/VirtualClock.h"
#include "records/DataModuleKinvexFirebird.h"
#include "platform/ui/ModalResult.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "tests/devices/BluetoothTeste.h"
#include "tests/devices/EletroTeste.h"
#include "tests/monitor/JanelaFixture.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestSupport.h"
#include "tools/ecg/EcgSintetico.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using testedevices::TEletroTeste;

template <typename Pred>
bool Espera(Pred pred, std::chrono::milliseconds limite = 20s)
{
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > fim)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

std::array<std::int16_t, 9> Conjunto(int v)
{
    std::array<std::int16_t, 9> c;
    c.fill(std::int16_t(v));
    return c;
}

class Aquisicao : public ::testing::Test {
protected:
    void SetUp() override
    {
        testemonitor::AmostragemNova();
        IRitmoOnLine::Registra(nullptr);
        janela.Usa(pFrmDialogoConfigGerais, config);
        janela.Monta(relogio);
        testemonitor::DimensionaTracados(*janela);
    }
    void TearDown() override
    {
        janela.reset();
        delete std::exchange(pEletro, nullptr);
        janela.Fecha();
        TValoresProporcionaisAAmostragemTestHook::Descarta();
    }
    // The unit as the detection leaves it, and the traces of the start-up.
    template <typename T>
    T *Abre(T *eletro)
    {
        pEletro = eletro;
        janela->SemEletro = 0;
        janela->CriaTracados();
        janela->CriaMedias();
        eletro->FiltroRede.store(false);
        eletro->FiltroMuscular.store(false);
        return eletro;
    }
    // A unit made without a display scale: one display point per sample.
    template <typename T, typename... A>
    static T *UmPontoPorAmostra(A &&...a)
    {
        TKinvex *k = std::exchange(pKinvex, nullptr);
        T *e = new T(std::forward<A>(a)...);
        pKinvex = k;
        return e;
    }
    // Display points queued on the test thread (the unit's thread not running): the unit's
    // first second shows nothing.
    void Enfileira(TEletroTeste &e, int pontos, int valor = 0)
    {
        const int amostras = std::exchange(primeiroSegundo, 0) + pontos;
        for (int n = 0; n < amostras; ++n)
            e.Injeta(Conjunto(valor));
        e.Entrega();
    }
    int primeiroSegundo = 600;
    std::array<int, 13> Colunas() const
    {
        std::array<int, 13> c{};
        for (int t = 0; t < 13; ++t)
            c[std::size_t(t)] = janela->CanaisECG[std::size_t(t)]->Coluna;
        return c;
    }

    platform::timer::VirtualClock relogio;
    TpFrmDialogoConfigGerais config;
    testemonitor::Janela<> janela;
};

TEST_F(Aquisicao, ARampThroughTheTransportReachesTheTracesOnceAndInOrderEvenWithTheWindowBusy)
{
    auto *e = Abre(UmPontoPorAmostra<TEletroTeste>(true));
    e->Periodo.store(1);
    janela->IniciarAquisicao();
    ASSERT_FALSE(e->Suspenso());
    EXPECT_TRUE(janela->pSpeedButtonMonitor->isChecked());
    EXPECT_TRUE(janela->pSpeedButtonMonitorBarraSup->isChecked());
    EXPECT_EQ(janela->pSpeedButtonMonitor->toolTip(), QStringLiteral("Parar ECG"));
    EXPECT_TRUE(janela->pCheckBoxFilRedeBarraSup->isEnabled());

    // 3 s of ramp after the blank first second and the filters' delay, with the window thread
    // not draining at all: the queue keeps every point.
    const int total = 600 + 260 + 1800;
    for (int n = 0; n < total; ++n)
        e->Transporte->Coloca(Conjunto(n % 4000));
    ASSERT_TRUE(Espera([&] { return e->Transporte->Restantes() == 0; }));
    std::vector<int> pontos;
    ASSERT_TRUE(Espera([&] {
        while (janela->AtualizaTracados())
            pontos.push_back(janela->AmostraTela[6]);
        return pontos.size() >= 1800;
    }));
    for (std::size_t k = 1; k < pontos.size(); ++k)
        ASSERT_EQ((pontos[k] - pontos[k - 1] + 4000) % 4000, 1) << k;
    EXPECT_GT(janela->CanaisECG[6]->Coluna, 0);

    // Stop: paused, controls reset; a second stop while paused sends nothing.
    janela->PararAquisicao();
    EXPECT_TRUE(e->Suspenso());
    EXPECT_FALSE(janela->pSpeedButtonMonitor->isChecked());
    EXPECT_EQ(janela->pSpeedButtonMonitorBarraSup->toolTip(), QStringLiteral("Iniciar ECG"));
    EXPECT_FALSE(janela->pCheckBoxFilMusc->isEnabled());
    EXPECT_EQ(janela->CanaisECG[6]->Coluna, 0);
    const auto comandos = e->ComandosDaUnidade;
    EXPECT_EQ(comandos.back(), 120);
    janela->PararAquisicao();
    EXPECT_EQ(e->ComandosDaUnidade, comandos);

    // Deleting the unit with points queued and the drain running neither waits on the window
    // nor leaves the drain a dangling unit.
    janela->IniciarAquisicao();
    for (int n = 0; n < 1200; ++n)
        e->Transporte->Coloca(Conjunto(n));
    ASSERT_TRUE(Espera([&] { return e->Transporte->Restantes() == 0; }));
    pEletro = nullptr;
    delete e;
    EXPECT_EQ(janela->DrenaAmostrasTela(), 0);
}

TEST_F(Aquisicao, OnlyTheModesTracesMoveAndTheRhythmKeeps25mmPerSecond)
{
    struct Caso {
        int canais;
        bool v50;
        std::vector<int> movem;
    };
    const Caso casos[] = {{13, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
                          {12, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
                          {3, false, {0, 1, 6, 12}},
                          {3, true, {0, 1, 6, 12}}};
    auto *e = Abre(UmPontoPorAmostra<TEletroTeste>(false));
    for (const Caso &caso : casos) {
        SCOPED_TRACE(testing::Message() << caso.canais << (caso.v50 ? " at 50" : " at 25"));
        janela->NumeroCanais = caso.canais;
        janela->Velocidade50 = caso.v50 ? 1 : 0;
        for (TCanalECG *c : janela->CanaisECG)
            c->Reinicia();
        Enfileira(*e, 400);
        EXPECT_EQ(janela->DrenaAmostrasTela(), 400);
        const auto colunas = Colunas();
        for (int t = 0; t < 13; ++t) {
            const bool move = std::find(caso.movem.begin(), caso.movem.end(), t) != caso.movem.end();
            EXPECT_EQ(colunas[std::size_t(t)] > 0, move) << "trace " << t;
        }
        // The rhythm trace takes every second point at 50 mm/s.
        const int referencia = colunas[0];
        if (caso.v50)
            EXPECT_NEAR(colunas[12], referencia / 2, 1);
        else
            EXPECT_EQ(colunas[12], referencia);
    }
}

TEST_F(Aquisicao, ReleasingAMonitoringButtonAsksAndNoKeepsAcquisitionRunning)
{
    auto *e = Abre(new TEletroTeste(true));
    janela->IniciarAquisicao();
    for (QToolButton *b : {janela->pSpeedButtonMonitor, janela->pSpeedButtonMonitorBarraSup}) {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(platform::text::StrId(15695), platform::ui::mrNo);
        b->click();
        EXPECT_FALSE(e->Suspenso());
        EXPECT_TRUE(janela->pSpeedButtonMonitor->isChecked());
        EXPECT_TRUE(janela->pSpeedButtonMonitorBarraSup->isChecked());
    }
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(platform::text::StrId(15695), platform::ui::mrYes);
        janela->pSpeedButtonMonitorBarraSup->click();
    }
    EXPECT_TRUE(e->Suspenso());
    EXPECT_FALSE(janela->pSpeedButtonMonitor->isChecked());

    // A unit in error is never started: the top bar's button goes up again; the details bar's
    // clears the error and retries.
    e->Erro.store(5);
    janela->pSpeedButtonMonitorBarraSup->click();
    EXPECT_TRUE(e->Suspenso());
    EXPECT_FALSE(janela->pSpeedButtonMonitorBarraSup->isChecked());
    janela->pSpeedButtonMonitor->click();
    EXPECT_FALSE(e->Suspenso());
    EXPECT_TRUE(janela->pSpeedButtonMonitorBarraSup->isChecked());
    janela->PararAquisicao();
}

TEST_F(Aquisicao, BatteryGaugesEvery51stPointWithColourAndHint)
{
    testebluetooth::RelogioConduzido conduzido;
    auto *bt = Abre(new testebluetooth::TEletroBluetoothTeste(conduzido.relogio));
    janela->EletroBluetooth = 1;
    const std::pair<int, platform::canvas::TColor> casos[] = {
        {10, platform::canvas::clRed}, {11, platform::canvas::clYellow}, {50, platform::canvas::clYellow},
        {51, platform::canvas::clLime}};
    bt->HorasBateria.store(2);
    bt->MinutosBateria.store(15);
    for (const auto &[nivel, cor] : casos) {
        bt->NivelBateria.store(nivel);
        for (int n = 0; n < 50; ++n)
            janela->AtualizaTracados();
        EXPECT_NE(janela->pDSProgressBatteryLevel->Progress(), nivel) << "not before the 51st call";
        janela->AtualizaTracados();
        for (TNAXCGauge *g : {janela->pDSProgressBatteryLevel, janela->pDSProgressBatteryLevelSup}) {
            EXPECT_EQ(g->Progress(), nivel);
            EXPECT_EQ(g->ForeColor(), cor) << nivel;
            EXPECT_EQ(g->toolTip(), QString::fromUtf8("2 horas e 15 minutos para acabar a bateria, aproximadamente"));
        }
        janela->pDSProgressBatteryLevel->SetProgress(-1);
    }
    delete std::exchange(pEletro, nullptr); // before its clock
}

TEST_F(Aquisicao, EachFilterControlSetsTheOtherThreeTheUnitAndTheSettings)
{
    auto *e = Abre(new TEletroTeste(false));
    struct Controles {
        const char *nome;
        QCheckBox *lateral, *superior;
        QAction *menu;
        QCheckBox *configuracao;
        std::atomic<bool> *unidade;
        bool *ajuste;
    };
    const Controles filtros[] = {
        {"muscular", janela->pCheckBoxFilMusc, janela->pCheckBoxFilMuscBarraSup, janela->pMenuItemFiltroMuscular,
         config.pCheckBoxFiltroMuscular, &e->FiltroMuscular, &config.FiltroMuscular},
        {"rede", janela->pCheckBoxFiltroRede, janela->pCheckBoxFilRedeBarraSup, janela->pMenuItemFiltroRede,
         config.pCheckBoxFiltroRede, &e->FiltroRede, &config.FiltroRede}};
    for (const Controles &f : filtros) {
        for (int origem = 0; origem < 3; ++origem) {
            SCOPED_TRACE(testing::Message() << f.nome << " control " << origem);
            const bool antes = f.lateral->isChecked();
            config.ConfiguracaoModificada = false;
            if (origem == 0)
                f.lateral->click();
            else if (origem == 1)
                f.superior->click();
            else
                f.menu->trigger();
            const bool v = !antes;
            EXPECT_EQ(f.lateral->isChecked(), v);
            EXPECT_EQ(f.superior->isChecked(), v);
            EXPECT_EQ(f.menu->isChecked(), v);
            EXPECT_EQ(f.configuracao->isChecked(), v);
            EXPECT_EQ(f.unidade->load(), v);
            EXPECT_EQ(*f.ajuste, v);
            EXPECT_TRUE(config.ConfiguracaoModificada);
        }
    }
}

} // namespace


namespace {

// A unit whose averaged beats the test publishes: one synthetic beat per lead, the R wave
// growing with the lead so that each panel needs its own baseline.
class EletroComMedias : public TEletroTeste {
public:
    EletroComMedias() : TEletroTeste(true) {}
    void PublicaBatimentos()
    {
        TMedidasEletro atual;
        LeMedidas(atual);
        const int m = int(atual.Medias[0].size());
        for (int c = 0; c < 13; ++c) {
            ecg::ParametrosEcg p;
            p.contagensPorMv = ContagensPorMV;
            p.amplitudeR = 0.5 + 0.05 * c;
            p.frequenciaCardiaca = 60.0 * 600 / m;
            p.primeiroR = double(m / 3) / 600.0;
            Medias[std::size_t(c)] = ecg::EcgSintetico(p, m);
            PicoR[std::size_t(c)] = m / 3;
        }
        ComprimentoMedias = m;
        PublicaMedidas();
    }
};

// The rows the layout gives the window's present sizes.
TpJanelaMonitorECG::GeometriaPaineis Esperadas(TpJanelaMonitorECG &j)
{
    return TpJanelaMonitorECG::CalculaPaineis(j.centralWidget()->height(), j.pPanelTracadoEsquerdo->height(),
                                               j.NumeroCanais);
}

} // namespace

TEST_F(Aquisicao, ResizingTheWindowLaysThePanesOutAgainWhenItsHeightChanges)
{
    Abre(new TEletroTeste(false));
    janela->pPanelBorda->show();
    // Shown, every layout follows a resize at once. No event pass runs, so neither does the
    // start-up.
    janela->resize(1100, 1000);
    janela->show();
    for (int modo : {13, 12, 3}) {
        SCOPED_TRACE(testing::Message() << "mode " << modo);
        janela->ConfiguraCanais(modo);
        janela->resize(1100, 1000);
        const auto g = Esperadas(*janela);
        EXPECT_EQ(janela->pPanelInferiorRitmo->height(), g.alturaRitmo);
        // Measured on the trace panels as they show once the strip took its height.
        for (int t = 0; t < 13; ++t)
            if (g.linhas[std::size_t(t)] >= 0) {
                EXPECT_EQ(janela->CanaisECG[std::size_t(t)]->LinhaDeBase, g.linhas[std::size_t(t)]) << "trace " << t;
            }

        // Wider only: the baselines stay where they are.
        janela->CanaisECG[0]->AlteraLinhaDeBase(-5);
        janela->resize(1200, 1000);
        EXPECT_EQ(janela->CanaisECG[0]->LinhaDeBase, -5);

        // Lower: the strip and the rows follow.
        janela->resize(1200, 900);
        const auto h = Esperadas(*janela);
        EXPECT_LT(h.alturaRitmo, g.alturaRitmo);
        EXPECT_EQ(janela->pPanelInferiorRitmo->height(), h.alturaRitmo);
        for (int t = 0; t < 13; ++t)
            if (h.linhas[std::size_t(t)] >= 0) {
                EXPECT_EQ(janela->CanaisECG[std::size_t(t)]->LinhaDeBase, h.linhas[std::size_t(t)]) << "trace " << t;
            }
        // The button rows level with the traces.
        EXPECT_EQ(janela->pPanelBotaoCanal[1]->height(),
                  janela->pPanelTracadoEsquerdo->height() / (modo == 3 ? 3 : 6));
    }
    janela->hide();
}

// The start-up's order on a shown window: a pass while the trace area is still hidden (the
// frame then has its final height), the trace area shown, the later passes. The rows and the
// baselines must follow the trace panels as they show, not as they were while hidden.
TEST_F(Aquisicao, TheTracesFillTheirPanelsOnceTheTraceAreaShowsInAFrameOfTheSameHeight)
{
    // The traces are made while the trace area is hidden, its panels at their first size.
    janela->pPanelTracadoEsquerdo->resize(100, 30);
    janela->pPanelTracadoDireito->resize(100, 30);
    Abre(new TEletroTeste(false));
    janela->resize(1100, 1200);
    janela->show();
    janela->FormResize();              // step 8: the trace area still hidden
    janela->pPanelBorda->show();       // step 25
    janela->ConfiguraCanais(13);       // step 26
    janela->FormResize();              // step 34
    const auto confere = [&](int modo, const char *quando) {
        SCOPED_TRACE(testing::Message() << quando << ", mode " << modo);
        const int altura = janela->pPanelTracadoEsquerdo->height();
        const int linhas = modo == 3 ? 3 : 6;
        ASSERT_GE(altura / linhas, 45); // a lead button and its sensitivity in each row
        EXPECT_EQ(janela->pPanelBotaoCanal[0]->height(), altura / linhas);
        EXPECT_EQ(janela->pPanelBotaoCanal[std::size_t(linhas - 1)]->height(), altura / linhas);
        const auto g = Esperadas(*janela);
        for (int t = 0; t < 12; ++t)
            if (g.linhas[std::size_t(t)] >= 0) {
                const int linha = janela->CanaisECG[std::size_t(t)]->LinhaDeBase;
                EXPECT_EQ(linha, g.linhas[std::size_t(t)]) << "trace " << t;
                EXPECT_GT(linha, 0) << "trace " << t;
                EXPECT_LT(linha, altura) << "trace " << t;
                // Its points are held inside the panel as it shows, not as it was made.
                EXPECT_EQ(janela->CanaisECG[std::size_t(t)]->AlturaTracado, altura) << "trace " << t;
            }
        // The last row's baseline in the panel's last row.
        EXPECT_GE(janela->CanaisECG[modo == 3 ? 6 : 5]->LinhaDeBase, altura - altura / linhas);
    };
    confere(13, "at start-up");

    // A panel below the traces taller inside the same window: the trace panel is lower, and
    // the pass follows once the event that changed it is over.
    for (int modo : {13, 3}) {
        janela->ConfiguraCanais(modo);
        const int antes = janela->pPanelTracadoEsquerdo->height();
        janela->pPanelInferiorRitmo->setFixedHeight(janela->pPanelInferiorRitmo->height() + 60);
        janela->layout()->activate();
        janela->centralWidget()->layout()->activate();
        ASSERT_LT(janela->pPanelTracadoEsquerdo->height(), antes);
        QCoreApplication::sendPostedEvents(janela->pPanelTracadoEsquerdo, QEvent::MetaCall);
        for (QObject *filho : janela->pPanelTracadoEsquerdo->children())
            QCoreApplication::sendPostedEvents(filho, QEvent::MetaCall);
        confere(modo, "after a change inside the window");
    }
    // A window made too low grows to keep the lead rows readable.
    janela->ConfiguraCanais(13);
    janela->resize(1100, 300);
    EXPECT_GE(janela->pPanelTracadoEsquerdo->height(), 6 * 70);
    confere(13, "in a window made too low");
    janela->hide();
}

TEST_F(Aquisicao, TheAveragesMessageInThreeLeadModeDrawsLeadsZeroOneAndSixFitted)
{
    auto *e = Abre(new EletroComMedias);
    janela->SemEletro = 0;
    janela->ConfiguraCanais(3);
    janela->IniciarAquisicao();
    e->PublicaBatimentos();
    janela->TrataMensagemEletro(platform::ui::EV_MEDIAS, 0);
    TMedidasEletro m;
    e->LeMedidas(m);
    const int paineis[] = {0, 1, 6};
    for (std::size_t k = 0; k < 3; ++k) {
        const int c = paineis[k];
        SCOPED_TRACE(testing::Message() << "lead " << c);
        TCanalPanel &p = *janela->CanaisMedia[std::size_t(c)];
        const auto r = p.PegaRetangulo();
        // Each fills its own panel of the 3-lead page, 4 pixels in.
        const auto *controle = janela->pPanelMedia[k];
        EXPECT_EQ(r, (platform::canvas::TRect{4, 4, controle->width() - 4, controle->height() - 4}));
        EXPECT_EQ(p.LinhaDeBase, p.CalculaLinhaDeBase(m.Medias[std::size_t(c)].data(), m.ComprimentoMedias, 10, r) + 4);
        ASSERT_GT(p.NumeroPontos, 0);
        // The whole beat inside its panel, R wave included.
        const auto [baixo, alto] = std::minmax_element(p.Pontos.begin(), p.Pontos.begin() + p.NumeroPontos,
                                                       [](auto a, auto b) { return a.y < b.y; });
        EXPECT_GT(baixo->y, r.Top);
        EXPECT_LT(alto->y, r.Bottom);
    }
    // The taller R of lead 6 sits lower in its panel than lead 0's.
    EXPECT_GT(janela->CanaisMedia[6]->LinhaDeBase, janela->CanaisMedia[0]->LinhaDeBase);
    for (int c : {2, 7, 12})
        EXPECT_EQ(janela->CanaisMedia[std::size_t(c)]->NumeroPontos, 0) << "panel " << c;
    janela->PararAquisicao();
}

TEST_F(Aquisicao, InANewExamTheRecordButtonsFollowStartAndStopAndARestingEcgTakesNoStrips)
{
    TpDataModuleKinvexFirebird modulo;
    testemonitor::Aponta moduloGlobal(pDataModuleKinvexFirebird, modulo);
    auto *e = Abre(new TEletroTeste(true));
    const std::array<QToolButton *, 4> botoes{janela->pBotaoRegistroCurto, janela->pBotaoRegistroLongo,
                                              janela->pBotaoRegistroDeRepouso, janela->pBotaoNota};
    const auto habilitados = [&] {
        std::array<bool, 4> h{};
        for (std::size_t k = 0; k < 4; ++k)
            h[k] = botoes[k]->isEnabled();
        return h;
    };
    for (QToolButton *b : botoes)
        b->setEnabled(false);
    // Outside a running exam the buttons are the exam state's business.
    janela->EstadoExame = 0;
    janela->IniciarAquisicao();
    EXPECT_EQ(habilitados(), (std::array<bool, 4>{false, false, false, false}));
    janela->PararAquisicao();

    janela->EstadoExame = 10;
    janela->IniciarAquisicao();
    EXPECT_EQ(habilitados(), (std::array<bool, 4>{true, true, true, true}));
    janela->PararAquisicao();
    EXPECT_EQ(habilitados(), (std::array<bool, 4>{false, false, false, false}));

    modulo.ECGRepouso = true;
    janela->IniciarAquisicao();
    EXPECT_EQ(habilitados(), (std::array<bool, 4>{false, false, true, true}));
    janela->PararAquisicao();
    EXPECT_TRUE(e->Suspenso());
}

namespace {

TEST(Paineis, RhythmHeightAndBaselinesForEachModeWithIntegerDivision)
{
    struct Caso {
        int quadro, esquerda, modo, ritmo;
        std::array<int, 13> linhas;
    };
    const Caso casos[] = {
        {100, 84, 12, 16, {7, 21, 35, 49, 63, 77, 7, 21, 35, 49, 63, 77, 10}},
        {240, 200, 13, 40, {16, 48, 80, 112, 144, 176, 16, 48, 80, 112, 144, 176, 26}},
        {100, 75, 3, 25, {12, 36, -1, -1, -1, -1, 60, -1, -1, -1, -1, -1, 16}},
        {240, 180, 3, 60, {30, 90, -1, -1, -1, -1, 150, -1, -1, -1, -1, -1, 40}},
    };
    for (const Caso &c : casos) {
        const auto g = TpJanelaMonitorECG::CalculaPaineis(c.quadro, c.esquerda, c.modo);
        EXPECT_EQ(g.alturaRitmo, c.ritmo) << c.quadro << " in mode " << c.modo;
        EXPECT_EQ(g.linhas, c.linhas) << c.quadro << " in mode " << c.modo;
    }
}

TEST_F(Aquisicao, ChannelModeMovesTraceSixTheRhythmLeadAndTheAveragesPage)
{
    config.NumeroCanalRitmo3Derivacoes = 6;
    config.NumeroCanalFCMedia3Derivacoes = 0;
    auto *e = Abre(new TEletroTeste(false));
    janela->pPanelEsquerdoNoteBook->show();
    janela->pNotebookEsquerdo->setCurrentIndex(1);
    janela->ConfiguraCanais(3);
    EXPECT_EQ(janela->NumeroCanais, 3);
    EXPECT_EQ(janela->pNotebookEsquerdo->currentIndex(), 3);
    EXPECT_TRUE(janela->pPanelDireitoCanais->isHidden());
    EXPECT_EQ(janela->CanaisECG[6]->PegaPainel(), janela->pPanelTracadoEsquerdo);
    EXPECT_EQ(janela->CanaisECG[12]->Derivacao, 6);
    EXPECT_EQ(e->CanalFC.load(), 0);
    EXPECT_EQ(e->NumeroCanais.load(), 3);
    EXPECT_FALSE(janela->pToolbarButtonMedidas->isEnabled());
    const int linha6 = janela->CanaisECG[6]->LinhaDeBase;
    EXPECT_EQ(linha6, 5 * (janela->pPanelTracadoEsquerdo->height() / 6));

    // A change of width only leaves the baselines; a change of mode redoes them.
    janela->CanaisECG[0]->AlteraLinhaDeBase(-5);
    janela->centralWidget()->resize(janela->centralWidget()->width() + 40, janela->centralWidget()->height());
    janela->AjustaPaineis();
    EXPECT_EQ(janela->CanaisECG[0]->LinhaDeBase, -5);

    // The three averages on their own panels; the central buttons hidden, the third button on lead 6.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(janela->CanaisMedia[std::size_t(k < 2 ? k : 6)]->Painel, janela->pPanelMedia[std::size_t(k)]);
    EXPECT_TRUE(janela->pPanelCentralBotoes->isHidden());
    EXPECT_EQ(janela->pBotaoConfiguraCanal[2]->property("Tag").toInt(), 6);
    EXPECT_TRUE(janela->pPanelBotaoCanal[3]->isHidden());
    // One record button: "Registro (F8)".
    EXPECT_TRUE(janela->pBotaoRegistroLongo->isHidden());
    EXPECT_TRUE(janela->pBotaoRegistroDeRepouso->isHidden());
    EXPECT_EQ(janela->pBotaoRegistroCurto->text(), platform::text::LoadStr(15703));

    janela->ConfiguraCanais(13);
    EXPECT_EQ(janela->pNotebookEsquerdo->currentIndex(), 1);
    EXPECT_EQ(janela->CanaisECG[6]->PegaPainel(), janela->pPanelTracadoDireito);
    EXPECT_EQ(janela->CanaisECG[12]->Derivacao, 12);
    EXPECT_EQ(janela->CanaisECG[0]->LinhaDeBase, janela->pPanelTracadoEsquerdo->height() / 12);
    EXPECT_TRUE(janela->pToolbarButtonMedidas->isEnabled());
    // Back on the 12-lead panels at their rows.
    const int h1 = janela->pPanelMedias1->height(), h2 = janela->pPanelMedias2->height();
    EXPECT_EQ(janela->CanaisMedia[0]->Painel, janela->pPanelMedias1);
    EXPECT_EQ(janela->CanaisMedia[0]->LinhaDeBase, h1 / 12);
    EXPECT_EQ(janela->CanaisMedia[1]->LinhaDeBase, 3 * h1 / 12);
    EXPECT_EQ(janela->CanaisMedia[6]->Painel, janela->pPanelMedias2);
    EXPECT_EQ(janela->CanaisMedia[6]->LinhaDeBase, h2 / 12);
    EXPECT_FALSE(janela->pPanelCentralBotoes->isHidden());
    EXPECT_EQ(janela->pBotaoConfiguraCanal[2]->property("Tag").toInt(), 2);
    EXPECT_FALSE(janela->pBotaoRegistroLongo->isHidden());
    EXPECT_EQ(janela->pBotaoRegistroCurto->text(), platform::text::LoadStr(15702));
}

// The names on the buttons, titles and traces in each mode; the sensitivities of each label's
// lead; the heart-rate lead's name.
TEST_F(Aquisicao, NamesAndSensitivitiesReachEveryLabelOfTheMode)
{
    for (int k = 0; k < 13; ++k)
        config.NomeCanal13Derivacoes[std::size_t(k)] = QStringLiteral("L%1").arg(k);
    config.NomeCanal3Derivacoes = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    config.NumeroCanalRitmo3Derivacoes = 6;
    config.NumeroCanalFCMedia3Derivacoes = 1;
    config.NumeroCanalFCMedia13Derivacoes = 4;
    auto *e = Abre(new TEletroTeste(false));
    for (int c = 0; c < 13; ++c)
        e->SetSensibilidade(c, c == 6 ? 20 : c == 12 ? 5 : 10);

    // The screen as the start-up leaves it with a unit (averages page shown).
    // (Not shown: the first activation would run the start-up; the layouts are run by hand.)
    janela->resize(1280, 900);
    janela->pPanelBorda->show();
    janela->pPanelEsquerdoNoteBook->show();
    janela->pNotebookEsquerdo->setCurrentIndex(1);
    janela->layout()->activate();
    janela->ConfiguraCanais(13);
    janela->AplicaNomesCanais();
    testsupport::saveWidgetPng(*janela, QStringLiteral("monitor-channels-13"));
    EXPECT_EQ(janela->pBotaoConfiguraCanal[7]->text(), QStringLiteral("L7"));
    EXPECT_EQ(janela->pStaticTextCanal[11]->text(), QStringLiteral("L11"));
    EXPECT_EQ(janela->pLabelMedida[3]->text(), QStringLiteral("L3"));
    EXPECT_EQ(janela->pBotaoConfiguraCanal[12]->text(), QStringLiteral("L12"));
    EXPECT_EQ(janela->pStaticTextCM5->text(), QStringLiteral("L12"));
    EXPECT_EQ(janela->CanaisECG[12]->PegaRotulo(), "L12");
    EXPECT_EQ(janela->pLabelCanalFCMediaBarraEsq->text(), QStringLiteral("L4"));
    EXPECT_EQ(janela->pLabelNomeCanalFCMediaBarraSup->text(), QStringLiteral("L4"));
    EXPECT_EQ(janela->pLabelSensibilidade[6]->text(), QStringLiteral("20"));
    EXPECT_EQ(janela->pLabelSensibilidade[2]->text(), QStringLiteral("10"));
    EXPECT_EQ(janela->pLabelSensibilidade[12]->text(), QStringLiteral("5"));

    janela->ConfiguraCanais(3);
    janela->AplicaNomesCanais();
    testsupport::saveWidgetPng(*janela, QStringLiteral("monitor-channels-3"));
    EXPECT_EQ(janela->pBotaoConfiguraCanal[2]->text(), QStringLiteral("C"));
    EXPECT_EQ(janela->pStaticTextNomeCanal[2]->text(), QStringLiteral("C"));
    EXPECT_EQ(janela->CanaisECG[6]->PegaRotulo(), "C");
    EXPECT_EQ(janela->pBotaoConfiguraCanal[12]->text(), QStringLiteral("C"));
    EXPECT_EQ(janela->pLabelCanalFCMediaBarraEsq->text(), QStringLiteral("B"));
    // The third label shows lead 6; the rhythm label the rhythm lead.
    EXPECT_EQ(janela->pLabelSensibilidade[2]->text(), QStringLiteral("20"));
    EXPECT_EQ(janela->pLabelSensibilidade[12]->text(), QStringLiteral("20"));
}

TEST(RotulosCanais, ColoursForTheFormsColourAndTheButtonFont)
{
    namespace cv = platform::canvas;
    struct Caso {
        cv::TColor formulario, rotulos, medidas;
    };
    const Caso casos[] = {{cv::clBlack, cv::clWhite, cv::clYellow},
                          {cv::clWhite, cv::clBlack, cv::clBlue},
                          {cv::clYellow, cv::clWhite, cv::clBlack},
                          {cv::clNavy, cv::clWhite, cv::clYellow}};
    for (const Caso &c : casos) {
        EXPECT_EQ(TpJanelaMonitorECG::CorDosRotulos(c.formulario), c.rotulos) << c.formulario;
        EXPECT_EQ(TpJanelaMonitorECG::CorDasMedidas(c.formulario), c.medidas) << c.formulario;
    }
    // The first size whose text height plus 2 reaches the button's height.
    QFont base;
    for (int altura : {4, 12, 20, 33}) {
        const int t = TpJanelaMonitorECG::TamanhoFonteBotao(altura, base);
        QFont f(base);
        f.setPixelSize(t);
        if (t > 2) {
            EXPECT_GE(QFontMetrics(f).height() + 2, altura) << altura;
            f.setPixelSize(t - 1);
            EXPECT_LT(QFontMetrics(f).height() + 2, altura) << altura;
        }
    }
}

} // namespace

namespace {

TEST(NomesDaTela, WithoutAnExamEachModeTakesTheSettingsNames)
{
    std::array<QString, 13> n13;
    for (int k = 0; k < 13; ++k)
        n13[std::size_t(k)] = QStringLiteral("L%1").arg(k);
    const std::array<QString, 3> n3{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    struct Caso {
        int modo, ritmo;
        const char *nome0, *nome3, *nomeRitmo;
    };
    const Caso casos[] = {{13, 1, "L0", "L3", "L12"}, {12, 4, "L0", "L3", "L4"},
                          {3, 6, "A", "", "C"},       {3, 1, "A", "", "L1"}};
    for (const Caso &c : casos) {
        const auto n = TpJanelaMonitorECG::NomesSemExame(c.modo, c.ritmo, n13, n3);
        EXPECT_EQ(n.nomes[0], QString::fromLatin1(c.nome0)) << c.modo;
        EXPECT_EQ(n.nomes[3], QString::fromLatin1(c.nome3)) << c.modo;
        EXPECT_EQ(n.ritmo, QString::fromLatin1(c.nomeRitmo)) << c.modo << " rhythm lead " << c.ritmo;
    }
}

TEST(NomesDaTela, WithAnExamTheExamsNamesAndTheRhythmNameByMode)
{
    std::array<QString, 13> n13;
    for (int k = 0; k < 13; ++k)
        n13[std::size_t(k)] = QStringLiteral("E%1").arg(k);
    const std::array<QString, 3> n3{QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")};
    struct Caso {
        int modo, ritmo;
        const char *nome2, *nome12, *nomeRitmo;
    };
    const Caso casos[] = {{13, 1, "E2", "", "E12"}, {12, 4, "E2", "", "E4"}, {3, 6, "Z", "", "Z"}, {3, 1, "Z", "", "Y"}};
    for (const Caso &c : casos) {
        const auto n = TpJanelaMonitorECG::NomesDoExame(c.modo, c.ritmo, n13, n3);
        EXPECT_EQ(n.nomes[2], QString::fromLatin1(c.nome2)) << c.modo;
        EXPECT_EQ(n.nomes[12], QString::fromLatin1(c.nome12)) << c.modo;
        EXPECT_EQ(n.ritmo, QString::fromLatin1(c.nomeRitmo)) << c.modo << " rhythm lead " << c.ritmo;
    }
}

} // namespace

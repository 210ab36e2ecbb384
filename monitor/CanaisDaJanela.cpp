// The main window's live traces: the 13 sweeping traces made at start-up with a unit open, the
// channel modes (13, 12 or 3) and the pane layout.
//
// Window thread only.

#include "monitor/TpJanelaMonitorECG.h"

#include "components/TCanalECG.h"
#include "devices/TEletro.h"
#include "platform/canvas/TCanvasPanel.h"
#include "records/DataModuleKinvexFirebird.h"
#include "settings/TpFrmDialogoConfigGerais.h"

#include <QAction>
#include <QCheckBox>
#include <QStackedWidget>

namespace cv = platform::canvas;

void TpJanelaMonitorECG::CriaTracados()
{
    if (CanaisECG[0] != nullptr)
        return;
    const TConfiguracoesGerais padrao;
    const TConfiguracoesGerais &cfg =
        pFrmDialogoConfigGerais != nullptr ? static_cast<const TConfiguracoesGerais &>(*pFrmDialogoConfigGerais) : padrao;
    for (int t = 0; t < 13; ++t) {
        cv::TCanvasPanel *painel = t < 6 ? pPanelTracadoEsquerdo : t < 12 ? pPanelTracadoDireito : pPanelInferiorRitmo;
        const int h = painel->height();
        const int linha = t < 12 ? (2 * (t % 6) + 1) * h / 12 : 2 * h / 3;
        tracados_[std::size_t(t)] = std::make_unique<TCanalECG>(
            cfg.NomeCanal13Derivacoes[std::size_t(t)].toLatin1().toStdString(), t, painel, linha,
            cv::TColor(cfg.CorCanalTela[std::size_t(t)]));
        CanaisECG[std::size_t(t)] = tracados_[std::size_t(t)].get();
    }
    for (int t : {0, 6, 12})
        CanaisECG[std::size_t(t)]->LigaBarraDeApagamento(cfg.EspessuraBarraApagadora);
    // The filters as the settings left them (the start-up clears the modified mark after).
    pCheckBoxFilMusc->setChecked(cfg.FiltroMuscular);
    pCheckBoxFiltroRede->setChecked(cfg.FiltroRede);
    AplicaFiltroMuscular();
    AplicaFiltroRede();
}

TpJanelaMonitorECG::GeometriaPaineis TpJanelaMonitorECG::CalculaPaineis(int alturaQuadro, int alturaEsquerda, int modo)
{
    GeometriaPaineis g;
    g.linhas.fill(-1);
    if (modo == 3) {
        g.alturaRitmo = alturaQuadro / 4;
        const int s = alturaEsquerda / 6;
        g.linhas[0] = s;
        g.linhas[1] = 3 * s;
        g.linhas[6] = 5 * s;
    } else {
        g.alturaRitmo = alturaQuadro / 6;
        const int s = alturaEsquerda / 12;
        for (int k = 0; k < 6; ++k)
            g.linhas[std::size_t(k)] = g.linhas[std::size_t(k + 6)] = (2 * k + 1) * s;
    }
    g.linhas[12] = 2 * g.alturaRitmo / 3;
    return g;
}

void TpJanelaMonitorECG::AjustaPaineis()
{
    const QWidget *quadro = centralWidget();
    const bool mudouModo = NumeroCanais != ModoAnterior;
    const bool mudouLargura = mudouModo || quadro->width() != LarguraQuadroAnterior;
    const bool mudouAltura = mudouModo || quadro->height() != AlturaQuadroAnterior;
    if (mudouAltura) {
        const GeometriaPaineis g = CalculaPaineis(quadro->height(), pPanelTracadoEsquerdo->height(), NumeroCanais);
        pPanelInferiorRitmo->setFixedHeight(g.alturaRitmo);
        if (CanaisECG[0] != nullptr)
            for (int t = 0; t < 13; ++t)
                if (g.linhas[std::size_t(t)] >= 0)
                    CanaisECG[std::size_t(t)]->AlteraLinhaDeBase(g.linhas[std::size_t(t)]);
    }
    if ((mudouLargura || mudouAltura) && CanaisECG[0] != nullptr) {
        for (int t = 0; t < 13; ++t)
            if (NumeroCanais != 3 || t == 0 || t == 1 || t == 6 || t == 12) {
                CanaisECG[std::size_t(t)]->LimpaArea();
                CanaisECG[std::size_t(t)]->Reinicia();
            }
    }
    LarguraQuadroAnterior = quadro->width();
    AlturaQuadroAnterior = quadro->height();
    ModoAnterior = NumeroCanais;
}

void TpJanelaMonitorECG::ConfiguraCanais(int modo)
{
    if (modo != 3 && modo != 12)
        modo = 13; // a setting out of range takes the full screen
    const TConfiguracoesGerais padrao;
    const TConfiguracoesGerais &cfg =
        pFrmDialogoConfigGerais != nullptr ? static_cast<const TConfiguracoesGerais &>(*pFrmDialogoConfigGerais) : padrao;
    const bool comUnidade = pEletro != nullptr && SemEletro == 0 && CanaisECG[0] != nullptr;
    const bool usb = pEletro != nullptr && pEletro->TipoEletro.load() == 1;
    const int pagina = !pPanelEsquerdoNoteBook->isHidden() ? pNotebookEsquerdo->currentIndex() : -1;
    if (modo == 3) {
        pPanelDireitoCanais->hide();
        if (!usb && pEletro != nullptr) {
            for (cv::TCanvasPanel *p : {PanelBD, PanelBE, PanelPE, PanelPD, PanelV[0]})
                p->show();
            PanelMA->hide();
            for (int k = 1; k < 6; ++k)
                PanelV[std::size_t(k)]->hide();
        }
        pToolbarButtonMedidas->setEnabled(false);
        pMenuItemMedidas->setEnabled(false);
        CanalTendenciaST = cfg.NumeroCanalRitmo3Derivacoes;
        CanalFC = cfg.NumeroCanalFCMedia3Derivacoes;
        if (comUnidade)
            CanaisECG[6]->AlteraPainel(pPanelTracadoEsquerdo);
        if (pagina == 1 || pagina == 2) {
            pToolbarButtonMedidas->setChecked(false);
            pMenuItemMedidas->setChecked(false);
            pNotebookEsquerdo->setCurrentIndex(3);
            pMenuItemMedias->setChecked(true);
            pToolbarButtonMedias->setChecked(true);
        }
    } else {
        pPanelDireitoCanais->show();
        if (!usb && pEletro != nullptr) {
            for (cv::TCanvasPanel *p : {PanelBD, PanelBE, PanelPE, PanelPD})
                p->show();
            for (cv::TCanvasPanel *p : PanelV)
                p->show();
            PanelMA->setVisible(modo == 13);
        }
        CanalTendenciaST = modo == 12 ? cfg.NumeroCanalRitmo12Derivacoes : 12;
        CanalFC = modo == 12 ? cfg.NumeroCanalFCMedia12Derivacoes : cfg.NumeroCanalFCMedia13Derivacoes;
        if (SemEletro != 1) {
            pToolbarButtonMedidas->setEnabled(true);
            pMenuItemMedidas->setEnabled(true);
        }
        if (comUnidade)
            CanaisECG[6]->AlteraPainel(pPanelTracadoDireito);
        if (pagina == 3)
            pNotebookEsquerdo->setCurrentIndex(1);
    }
    // The settings' channels index the 13 leads: one out of range takes the second lead.
    if (CanalTendenciaST < 0 || CanalTendenciaST > 12)
        CanalTendenciaST = 1;
    if (CanalFC < 0 || CanalFC > 12)
        CanalFC = 1;
    if (comUnidade) {
        CanaisECG[12]->AlteraDerivacao(CanalTendenciaST);
        pEletro->CanalFC.store(CanalFC);
        pEletro->SetCanalRitmo(CanalTendenciaST);
    }
    // 3.
    NumeroCanais = modo;
    AjustaPaineis();
    // 4.
    if (pEletro != nullptr && SemEletro == 0) {
        pEletro->NumeroCanais.store(modo);
        if (!pEletro->Suspenso())
            DesenhaMedias();
    }
}

TpJanelaMonitorECG::NomesDaTela TpJanelaMonitorECG::NomesSemExame(int modo, int canalRitmo,
                                                                  const std::array<QString, 13> &nomes13,
                                                                  const std::array<QString, 3> &nomes3)
{
    NomesDaTela n;
    const int ritmo = canalRitmo >= 0 && canalRitmo <= 12 ? canalRitmo : 1;
    if (modo == 3) {
        for (int k = 0; k < 3; ++k)
            n.nomes[std::size_t(k)] = nomes3[std::size_t(k)];
        n.ritmo = ritmo == 6 ? nomes3[2] : nomes13[std::size_t(ritmo)];
    } else {
        n.nomes = nomes13;
        n.ritmo = modo == 12 ? nomes13[std::size_t(ritmo)] : nomes13[12];
    }
    return n;
}

void TpJanelaMonitorECG::AplicaNomesCanais()
{
    // The names of an open exam come with the exam's records; until then the screen shows the
    // settings' names.
    if (pFrmDialogoConfigGerais == nullptr || EstadoExame != 0)
        return;
    const NomesDaTela n = NomesSemExame(NumeroCanais, CanalTendenciaST, pFrmDialogoConfigGerais->NomeCanal13Derivacoes,
                                        pFrmDialogoConfigGerais->NomeCanal3Derivacoes);
    if (pDataModuleKinvexFirebird != nullptr)
        pDataModuleKinvexFirebird->NomesCanais = n.nomes;
    NomeCanalRitmo = n.ritmo;
    if (pEletro == nullptr || SemEletro != 0 || CanaisECG[0] == nullptr)
        return;
    const auto latim = [](const QString &s) { return s.toLatin1().toStdString(); };
    CanaisECG[0]->AlteraRotulo(latim(n.nomes[0]));
    CanaisECG[1]->AlteraRotulo(latim(n.nomes[1]));
    CanaisECG[6]->AlteraRotulo(latim(n.nomes[NumeroCanais == 3 ? 2 : 6]));
    if (NumeroCanais != 3)
        for (int t : {2, 3, 4, 5, 7, 8, 9, 10, 11})
            CanaisECG[std::size_t(t)]->AlteraRotulo(latim(n.nomes[std::size_t(t)]));
    CanaisECG[12]->AlteraRotulo(latim(n.ritmo));
}

// The main window's live traces: the 13 sweeping traces made at start-up with a unit open.
//
// Window thread only.

#include "monitor/TpJanelaMonitorECG.h"

#include "components/TCanalECG.h"
#include "platform/canvas/TCanvasPanel.h"
#include "settings/TpFrmDialogoConfigGerais.h"

#include <QCheckBox>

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

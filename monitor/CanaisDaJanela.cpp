// The main window's live traces: the 13 sweeping traces made at start-up with a unit open, the
// channel modes (13, 12 or 3) and the pane layout.
//
// Window thread only.

#include "monitor/TpJanelaMonitorECG.h"

#include "components/TCanalECG.h"
#include "components/TCanalPanel.h"
#include "devices/TEletro.h"
#include "platform/canvas/TCanvasPanel.h"
#include "platform/text/StringTable.h"
#include "records/DataModuleKinvexFirebird.h"
#include "settings/TpFrmDialogoConfigGerais.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>

namespace cv = platform::canvas;
using platform::text::LoadStr;

// Moves an average panel onto `controle` with the rectangle (4, 4, W-4, H-4) and the baseline `linha`.
namespace {
constexpr int AlturaMinimaLinhaTracado = 70; // pixels

void MoveMedia(TCanalPanel &canal, cv::TCanvasPanel *controle, int linha)
{
    const int w = std::max(controle->width(), 16), h = std::max(controle->height(), 16);
    // Both panels are cleared and repainted, so that the beat leaves no trace behind.
    if (canal.Painel != controle) {
        if (canal.Painel != nullptr)
            canal.Painel->Invalidate();
        controle->Invalidate();
    }
    canal.Painel = controle;
    canal.AlteraRetangulo({4, 4, w - 4, h - 4});
    canal.AlteraLinhaDeBase(linha);
}
} // namespace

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
    // The layouts apply what changed before this pass (bars and panels shown or hidden) and, below,
    // the strip's new height now rather than on the next event pass, so that the frame and the
    // trace panels are measured as they will show. A window that the strip's height made taller
    // is laid out again here, not from its resize.
    if (AjustandoPaineis)
        return;
    AjustandoPaineis = true;
    // The lead rows of the shown window never lower than a readable trace (about 1.75 mV at
    // 10 mm/mV on a screen of 40 pixels a centimetre): the window grows to that rather than
    // squeeze them.
    if (isVisible())
        pPanelTracadoEsquerdo->setMinimumHeight((NumeroCanais == 3 ? 3 : 6) * AlturaMinimaLinhaTracado);
    const auto aplica = [](QWidget *w) {
        if (QLayout *l = w->layout(); l != nullptr && w->isVisible())
            l->activate();
    };
    if (isVisible())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    aplica(this);
    QWidget *quadro = centralWidget();
    aplica(quadro);
    // The memory holds the frame's size and the trace panels': the panels change on their own
    // when bars or the borders show or hide inside a frame of the same size.
    for (int passe = 0; passe < 4; ++passe) {
        const bool mudouModo = NumeroCanais != ModoAnterior;
        const bool mudouLargura = mudouModo || quadro->width() != LarguraQuadroAnterior ||
                                  pPanelTracadoEsquerdo->width() != LarguraTracadoAnterior;
        const bool mudouAltura = mudouModo || quadro->height() != AlturaQuadroAnterior ||
                                 pPanelTracadoEsquerdo->height() != AlturaTracadoAnterior ||
                                 pPanelTracadoDireito->height() != AlturaTracadoDireitoAnterior;
        if (!mudouLargura && !mudouAltura)
            break;
        if (mudouAltura) {
            pPanelInferiorRitmo->setFixedHeight(CalculaPaineis(quadro->height(), 0, NumeroCanais).alturaRitmo);
            aplica(this);
            aplica(quadro);
            const GeometriaPaineis g = CalculaPaineis(quadro->height(), pPanelTracadoEsquerdo->height(), NumeroCanais);
            // The lead buttons' rows: each button level with its trace's baseline.
            const int b = pBotaoConfiguraCanal[0]->height();
            const int linha = pPanelTracadoEsquerdo->height() / (NumeroCanais == 3 ? 3 : 6);
            const int sobre = std::max(0, (linha - b) / 2);
            pPanelSobreDI->setFixedHeight(sobre);
            pPanelSobreV1->setFixedHeight(sobre);
            for (int c = 0; c < 11; ++c) {
                const bool mostra = NumeroCanais != 3 || c < 3;
                pPanelBotaoCanal[std::size_t(c)]->setVisible(mostra);
                if (mostra)
                    pPanelBotaoCanal[std::size_t(c)]->setFixedHeight(linha);
            }
            // The buttons' font: the largest that fits their height.
            QFont fonte = pBotaoConfiguraCanal[0]->font();
            fonte.setPixelSize(TamanhoFonteBotao(b, fonte));
            for (int c = 0; c < 13; ++c)
                if (NumeroCanais != 3 || c < 3 || c == 12)
                    pBotaoConfiguraCanal[std::size_t(c)]->setFont(fonte);
            // The strip's button and sensitivity, measured again with the new font.
            if (QWidget *ritmo = pBotaoConfiguraCanal[12]->parentWidget(); ritmo->layout() != nullptr)
                ritmo->layout()->invalidate();
            pBotaoConfiguraCanal[12]->parentWidget()->adjustSize();
            if (CanaisECG[0] != nullptr)
                for (int t = 0; t < 13; ++t)
                    if (g.linhas[std::size_t(t)] >= 0)
                        CanaisECG[std::size_t(t)]->AlteraLinhaDeBase(g.linhas[std::size_t(t)]);
            AlturaQuadroAnterior = quadro->height();
        }
        if (CanaisECG[0] != nullptr) {
            for (int t = 0; t < 13; ++t)
                if (NumeroCanais != 3 || t == 0 || t == 1 || t == 6 || t == 12) {
                    // The trace measures its panel as laid out now: its points are held inside it.
                    CanaisECG[std::size_t(t)]->AlteraPainel(CanaisECG[std::size_t(t)]->PegaPainel());
                    CanaisECG[std::size_t(t)]->LimpaArea();
                    CanaisECG[std::size_t(t)]->Reinicia();
                }
        }
        LarguraQuadroAnterior = quadro->width();
        ModoAnterior = NumeroCanais;
        aplica(this);
        aplica(quadro);
        LarguraTracadoAnterior = pPanelTracadoEsquerdo->width();
        AlturaTracadoAnterior = pPanelTracadoEsquerdo->height();
        AlturaTracadoDireitoAnterior = pPanelTracadoDireito->height();
    }
    // 4.
    if (pLabelSimulador != nullptr && pLabelSimulador->parentWidget() == pPanelInferiorRitmo)
        pLabelSimulador->move(pPanelInferiorRitmo->width() - 90, pPanelInferiorRitmo->height() / 2 - 20);
    PosicionaTitulosMedias();
    AjustandoPaineis = false;
}

void TpJanelaMonitorECG::FormResize()
{
    AjustaPaineis();
    pPanelMedias3CanaisResize();
}

void TpJanelaMonitorECG::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // Not while the window is still hidden: its panes have no sizes yet (the start-up lays them
    // out once shown).
    if (pPanelTracadoEsquerdo != nullptr && pBotaoConfiguraCanal[12] != nullptr && isVisible())
        FormResize();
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
        pPanelCentralBotoes->hide();
        pBotaoRegistroLongo->hide();
        pBotaoRegistroDeRepouso->hide();
        pBotaoRegistroCurto->setText(LoadStr(15703));
        pBotaoRegistroCurto->setToolTip(LoadStr(15690));
        if (!usb && pEletro != nullptr) {
            for (cv::TCanvasPanel *p : {PanelBD, PanelBE, PanelPE, PanelPD, PanelV[0]})
                p->show();
            PanelMA->hide();
            for (int k = 1; k < 6; ++k)
                PanelV[std::size_t(k)]->hide();
        }
        pToolbarButtonMedidas->setEnabled(false);
        pMenuItemMedidas->setEnabled(false);
        pBotaoConfiguraCanal[2]->setProperty("Tag", 6);
        CanalTendenciaST = cfg.NumeroCanalRitmo3Derivacoes;
        CanalFC = cfg.NumeroCanalFCMedia3Derivacoes;
        if (comUnidade)
            CanaisECG[6]->AlteraPainel(pPanelTracadoEsquerdo);
        if (comUnidade && CanaisMedia[0] != nullptr) {
            // Each of the three on its own panel, its baseline fitted to the lead's average.
            TMedidasEletro m;
            pEletro->LeMedidas(m);
            const int n = m.ComprimentoMedias;
            for (int k = 0; k < 3; ++k) {
                const int canal = k < 2 ? k : 6;
                TCanalPanel &media = *CanaisMedia[std::size_t(canal)];
                MoveMedia(media, pPanelMedia[std::size_t(k)], media.PegaRetangulo().Height() / 2);
                if (n > 0 && m.Medias[std::size_t(canal)].size() >= std::size_t(n))
                    media.AlteraLinhaDeBase(
                        media.CalculaLinhaDeBase(m.Medias[std::size_t(canal)].data(), n, 10, media.PegaRetangulo()) + 4);
            }
        }
        if (pagina == 1 || pagina == 2) {
            pToolbarButtonMedidas->setChecked(false);
            pMenuItemMedidas->setChecked(false);
            pNotebookEsquerdo->setCurrentIndex(3);
            pMenuItemMedias->setChecked(true);
            pToolbarButtonMedias->setChecked(true);
        }
    } else {
        pBotaoRegistroLongo->show();
        pBotaoRegistroDeRepouso->show();
        pBotaoRegistroCurto->setText(LoadStr(15702));
        pBotaoRegistroCurto->setToolTip(LoadStr(15688));
        pPanelDireitoCanais->show();
        pPanelCentralBotoes->show();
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
        pBotaoConfiguraCanal[2]->setProperty("Tag", 2);
        if (comUnidade)
            CanaisECG[6]->AlteraPainel(pPanelTracadoDireito);
        if (comUnidade && CanaisMedia[0] != nullptr) {
            MoveMedia(*CanaisMedia[0], pPanelMedias1, pPanelMedias1->height() / 12);
            MoveMedia(*CanaisMedia[1], pPanelMedias1, 3 * pPanelMedias1->height() / 12);
            MoveMedia(*CanaisMedia[6], pPanelMedias2, pPanelMedias2->height() / 12);
        }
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
    // The 3-lead page was sized under the other layout: split it for its three panels now.
    pPanelMedias3CanaisResize();
    AtualizaRotulosCanais();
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

TpJanelaMonitorECG::NomesDaTela TpJanelaMonitorECG::NomesDoExame(int modo, int canalRitmo,
                                                                  const std::array<QString, 13> &nomes13,
                                                                  const std::array<QString, 3> &nomes3)
{
    // As without an exam, but the exam's thirteenth name only names the rhythm strip of mode
    // 13, and in mode 3 the rhythm name is one of the screen's names.
    NomesDaTela n = NomesSemExame(modo, canalRitmo, nomes13, nomes3);
    const int ritmo = canalRitmo >= 0 && canalRitmo <= 12 ? canalRitmo : 1;
    if (modo == 3) {
        if (ritmo != 6)
            n.ritmo = n.nomes[std::size_t(ritmo)];
    } else {
        n.nomes[12].clear();
    }
    return n;
}

void TpJanelaMonitorECG::AplicaNomesCanais()
{
    if (pFrmDialogoConfigGerais == nullptr)
        return;
    const TpFrmDialogoConfigGerais &cfg = *pFrmDialogoConfigGerais;
    TpDataModuleKinvexFirebird *dm = pDataModuleKinvexFirebird;
    const auto campo13 = [](int k) { return QStringLiteral("NomeCanal%1_13Der").arg(k + 1); };
    const auto campo3 = [](int k) { return QStringLiteral("NomeCanal%1_3Der").arg(k + 1); };
    // 1. A new exam keeps the names it was recorded with.
    if (EstadoExame == 10 && dm != nullptr) {
        platform::db::TClientDataSet &ergometria = dm->pClientDataSetErgometrias;
        try {
            if (ergometria.State() != platform::db::TDataSetState::dsEdit &&
                ergometria.State() != platform::db::TDataSetState::dsInsert)
                ergometria.Edit();
            for (int k = 0; k < 13; ++k)
                ergometria.FieldByName(campo13(k)).SetAsString(cfg.NomeCanal13Derivacoes[std::size_t(k)]);
            for (int k = 0; k < 3; ++k)
                ergometria.FieldByName(campo3(k)).SetAsString(cfg.NomeCanal3Derivacoes[std::size_t(k)]);
            ergometria.Post();
        } catch (const std::exception &e) {
            dm->MostraErroBaseDeDados(e, ergometria, QStringLiteral("main"), __LINE__);
        }
    }
    // 2.
    NomesDaTela n;
    if (EstadoExame != 0 && dm != nullptr && dm->pClientDataSetErgometrias.Active()) {
        std::array<QString, 13> nomes13;
        std::array<QString, 3> nomes3;
        const platform::db::TClientDataSet &ergometria = dm->pClientDataSetErgometrias;
        for (int k = 0; k < 13; ++k)
            nomes13[std::size_t(k)] = ergometria.FieldByName(campo13(k)).AsString();
        for (int k = 0; k < 3; ++k)
            nomes3[std::size_t(k)] = ergometria.FieldByName(campo3(k)).AsString();
        n = NomesDoExame(NumeroCanais, CanalTendenciaST, nomes13, nomes3);
    } else {
        n = NomesSemExame(NumeroCanais, CanalTendenciaST, cfg.NomeCanal13Derivacoes, cfg.NomeCanal3Derivacoes);
    }
    if (dm != nullptr)
        dm->NomesCanais = n.nomes;
    NomeCanalRitmo = n.ritmo;
    const bool comUnidade = pEletro != nullptr && SemEletro == 0 && CanaisECG[0] != nullptr;
    const auto latim = [](const QString &t) { return t.toLatin1().toStdString(); };
    if (NumeroCanais == 3) {
        // 3.
        if (comUnidade) {
            CanaisECG[0]->AlteraRotulo(latim(n.nomes[0]));
            CanaisECG[1]->AlteraRotulo(latim(n.nomes[1]));
            CanaisECG[6]->AlteraRotulo(latim(n.nomes[2]));
        }
        for (int k = 0; k < 3; ++k) {
            pBotaoConfiguraCanal[std::size_t(k)]->setText(n.nomes[std::size_t(k)]);
            pStaticTextNomeCanal[std::size_t(k)]->setText(n.nomes[std::size_t(k)]);
        }
    } else {
        // 4.
        if (comUnidade)
            for (int t = 0; t < 12; ++t)
                CanaisECG[std::size_t(t)]->AlteraRotulo(latim(n.nomes[std::size_t(t)]));
        for (int k = 0; k < 12; ++k) {
            pBotaoConfiguraCanal[std::size_t(k)]->setText(n.nomes[std::size_t(k)]);
            pLabelMedida[std::size_t(k)]->setText(n.nomes[std::size_t(k)]);
            pStaticTextCanal[std::size_t(k)]->setText(n.nomes[std::size_t(k)]);
        }
    }
    // 5.
    pBotaoConfiguraCanal[12]->setText(n.ritmo);
    pLabelNomeCM5->setText(n.ritmo);
    pStaticTextCM5->setText(n.ritmo);
    if (comUnidade) {
        CanaisECG[12]->AlteraRotulo(latim(n.ritmo));
        AtualizaRotulosFC();
    }
    PosicionaTitulosMedias();
}

// ---- The channel buttons, the sensitivity labels and the average panels ----

namespace {
constexpr const char *NomesPaineisBotao[12] = {"pPanelDI", "pPanelDII", "pPanelDIII", "pPanelAVR", "pPanelAVL",
                                               "pPanelAVF", "pPanelV1",  "pPanelV2",   "pPanelV3",  "pPanelV4",
                                               "pPanelV5",  "pPanelV6"};
constexpr const char *Sufixos[12] = {"DI", "DII", "DIII", "AVR", "AVL", "AVF", "V1", "V2", "V3", "V4", "V5", "V6"};

QLabel *Rotulo(QWidget *pai, const QString &nome, const QString &texto = {})
{
    auto *l = new QLabel(texto, pai);
    l->setObjectName(nome);
    return l;
}

cv::TCanvasPanel *Quadro(QWidget *pai, const char *nome)
{
    auto *p = new cv::TCanvasPanel(pai);
    p->setObjectName(nome);
    p->SetColor(cv::clBlack);
    return p;
}

// Lays the live panes out again after a trace panel changed size inside a window of the
// same size (a bar, a page or the panels' border shown or hidden): once the event that changed it
// is over, never from inside the layouts' own pass.
class SegueTracados : public QObject {
public:
    explicit SegueTracados(TpJanelaMonitorECG &j) : QObject(j.pPanelTracadoEsquerdo), j_(j)
    {
        j.pPanelTracadoEsquerdo->installEventFilter(this);
        j.pPanelTracadoDireito->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Resize && !pendente_ && j_.isVisible()) {
            pendente_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    pendente_ = false;
                    if (j_.isVisible())
                        j_.AjustaPaineis();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    TpJanelaMonitorECG &j_;
    bool pendente_ = false;
};

// A column of lead buttons: the spacer, then one panel per lead holding its button and its
// sensitivity ("10", "mm", "mV").
QFrame *Coluna(TpJanelaMonitorECG &j, int primeiro, const char *nomeEspaco, QFrame *&espaco)
{
    auto *coluna = new QFrame;
    // The rows follow the traces' height: the buttons never hold the traces up.
    coluna->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    auto *v = new QVBoxLayout(coluna);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    espaco = new QFrame(coluna);
    espaco->setObjectName(nomeEspaco);
    v->addWidget(espaco);
    for (int c = primeiro; c < primeiro + 6; ++c) {
        auto *p = new QFrame(coluna);
        p->setObjectName(NomesPaineisBotao[c]);
        auto *l = new QVBoxLayout(p);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        auto *b = new QToolButton(p);
        b->setObjectName(QStringLiteral("pBotaoConfiguraCanal%1").arg(c));
        // The design's height (the font is fitted to it), wider when the name needs it at that font.
        b->setFixedHeight(b->sizeHint().height());
        b->setMinimumWidth(44);
        l->addWidget(b);
        auto *s = new QHBoxLayout;
        s->setSpacing(2);
        j.pLabelSensibilidade[std::size_t(c)] = Rotulo(p, QStringLiteral("pLabelSensibilidade%1").arg(Sufixos[c]));
        j.pLabelMm[std::size_t(c)] = Rotulo(p, QStringLiteral("pLabelMm%1").arg(Sufixos[c]), QStringLiteral("mm"));
        j.pLabelMv[std::size_t(c)] = Rotulo(p, QStringLiteral("pLabelMv%1").arg(Sufixos[c]), QStringLiteral("mV"));
        for (QLabel *r : {j.pLabelSensibilidade[std::size_t(c)], j.pLabelMm[std::size_t(c)], j.pLabelMv[std::size_t(c)]})
            s->addWidget(r);
        s->addStretch(1);
        l->addLayout(s);
        l->addStretch(1);
        j.pBotaoConfiguraCanal[std::size_t(c)] = b;
        j.pPanelBotaoCanal[std::size_t(c)] = p;
        v->addWidget(p);
    }
    v->addStretch(1);
    return coluna;
}
} // namespace

void TpJanelaMonitorECG::CriaControlesCanais()
{
    // The left column of lead buttons beside the left traces, the central column between the
    // two trace panels.
    auto *esquerda = qobject_cast<QBoxLayout *>(pPanelEsquerdoCanais->layout());
    esquerda->removeWidget(pPanelTracadoEsquerdo);
    auto *linha = new QHBoxLayout;
    linha->setSpacing(0);
    QFrame *colunaEsquerda = Coluna(*this, 0, "pPanelSobreDI", pPanelSobreDI);
    colunaEsquerda->setParent(pPanelEsquerdoCanais);
    linha->addWidget(colunaEsquerda);
    linha->addWidget(pPanelTracadoEsquerdo, 1);
    esquerda->addLayout(linha);
    new SegueTracados(*this);
    pPanelCentralBotoes = Coluna(*this, 6, "pPanelSobreV1", pPanelSobreV1);
    pPanelCentralBotoes->setObjectName("pPanelCentralBotoes");
    pPanelCentralBotoes->setParent(pPanelBorda);
    if (auto *borda = qobject_cast<QBoxLayout *>(pPanelBorda->layout()))
        borda->insertWidget(borda->indexOf(pPanelDireitoCanais), pPanelCentralBotoes);
    // The rhythm strip's button and sensitivity, over the strip's left end.
    auto *ritmo = new QFrame(pPanelInferiorRitmo);
    ritmo->setObjectName("pPanelBotaoRitmo");
    {
        auto *l = new QHBoxLayout(ritmo);
        l->setContentsMargins(2, 2, 2, 2);
        // Its own size follows what it holds (the button's name and font, the sensitivity).
        l->setSizeConstraint(QLayout::SetFixedSize);
        pBotaoConfiguraCanal[12] = new QToolButton(ritmo);
        pBotaoConfiguraCanal[12]->setObjectName("pBotaoConfiguraCanal12");
        pBotaoConfiguraCanal[12]->setFixedHeight(pBotaoConfiguraCanal[12]->sizeHint().height());
        pBotaoConfiguraCanal[12]->setMinimumWidth(44);
        l->addWidget(pBotaoConfiguraCanal[12]);
        pLabelSensibilidade[12] = Rotulo(ritmo, "pLabelSensibilidadeRitmo");
        pLabelMm[12] = Rotulo(ritmo, "pLabelMmRitmo", QStringLiteral("mm"));
        pLabelMv[12] = Rotulo(ritmo, "pLabelMvRitmo", QStringLiteral("mV"));
        for (QLabel *r : {pLabelSensibilidade[12], pLabelMm[12], pLabelMv[12]})
            l->addWidget(r);
        ritmo->move(0, 0);
        ritmo->adjustSize();
    }

    // The simulator's notice blinks over the rhythm strip's right end.
    if (pLabelSimulador != nullptr) {
        if (QLayout *l = pLabelSimulador->parentWidget()->layout())
            l->removeWidget(pLabelSimulador);
        const bool visivel = !pLabelSimulador->isHidden();
        pLabelSimulador->setParent(pPanelInferiorRitmo);
        pLabelSimulador->setStyleSheet(QStringLiteral("color: yellow"));
        pLabelSimulador->setVisible(visivel);
    }
    // The heart-rate lead's name beside each heart rate.
    pLabelCanalFCMediaBarraEsq = Rotulo(pPanelBarraDeDetalhes, "pLabelCanalFCMediaBarraEsq");
    if (auto *l = pPanelBarraDeDetalhes->layout())
        l->addWidget(pLabelCanalFCMediaBarraEsq);
    pLabelNomeCanalFCMediaBarraSup = Rotulo(pPanelBarraFCSuperior, "pLabelNomeCanalFCMediaBarraSup");
    if (auto *l = pPanelBarraFCSuperior->layout())
        l->addWidget(pLabelNomeCanalFCMediaBarraSup);

    // Page 1 "Médias": leads 0-5 and 6-11 side by side, the large panel and the doubled one.
    auto *medias = new QWidget;
    medias->setObjectName(QString::fromUtf8("Médias"));
    {
        auto *v = new QVBoxLayout(medias);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        auto *h = new QHBoxLayout;
        h->setSpacing(2);
        pPanelMedias1 = Quadro(medias, "pPanelMedias1");
        pPanelMedias2 = Quadro(medias, "pPanelMedias2");
        h->addWidget(pPanelMedias1);
        h->addWidget(pPanelMedias2);
        v->addLayout(h, 3);
        pPanelMediaCM5 = Quadro(medias, "pPanelMediaCM5");
        pPanelMediaDobrada = Quadro(medias, "pPanelMediaDobrada");
        v->addWidget(pPanelMediaCM5, 1);
        v->addWidget(pPanelMediaDobrada, 1);
        for (int c = 0; c < 12; ++c) {
            pStaticTextCanal[std::size_t(c)] =
                Rotulo(c < 6 ? pPanelMedias1 : pPanelMedias2, QStringLiteral("pStaticText%1").arg(Sufixos[c]));
            pStaticTextCanal[std::size_t(c)]->setStyleSheet(QStringLiteral("color: white"));
        }
        pStaticTextCM5 = Rotulo(pPanelMediaCM5, "pStaticTextCM5");
        pStaticTextCM5->setStyleSheet(QStringLiteral("color: white"));
    }
    // Page 2 "Medidas": the leads' titles.
    auto *medidas = new QWidget;
    medidas->setObjectName("Medidas");
    {
        auto *g = new QGridLayout(medidas);
        for (int c = 0; c < 12; ++c) {
            pLabelMedida[std::size_t(c)] = Rotulo(medidas, QStringLiteral("pLabelMedida%1").arg(Sufixos[c]));
            g->addWidget(pLabelMedida[std::size_t(c)], c % 6, c / 6);
        }
        pLabelNomeCM5 = Rotulo(medidas, "pLabelNomeCM5");
        g->addWidget(pLabelNomeCM5, 6, 0, 1, 2);
        g->setRowStretch(7, 1);
    }
    // Page 3 "Médias 3 Canais": one panel per lead.
    auto *medias3 = new QWidget;
    medias3->setObjectName(QString::fromUtf8("Médias3"));
    {
        auto *v = new QVBoxLayout(medias3);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        for (int k = 0; k < 3; ++k) {
            pPanelMedia[std::size_t(k)] = Quadro(medias3, k == 0 ? "pPanelMedia1" : k == 1 ? "pPanelMedia2" : "pPanelMedia3");
            v->addWidget(pPanelMedia[std::size_t(k)], 1);
            pStaticTextNomeCanal[std::size_t(k)] =
                Rotulo(pPanelMedia[std::size_t(k)], QStringLiteral("pStaticTextNomeCanal%1").arg(k + 1));
            pStaticTextNomeCanal[std::size_t(k)]->setStyleSheet(QStringLiteral("color: white"));
            pStaticTextNomeCanal[std::size_t(k)]->move(6, 2);
        }
    }
    for (auto [indice, pagina] : {std::pair{1, medias}, std::pair{2, medidas}, std::pair{3, medias3}}) {
        QWidget *velha = pNotebookEsquerdo->widget(indice);
        pNotebookEsquerdo->removeWidget(velha);
        delete velha;
        pNotebookEsquerdo->insertWidget(indice, pagina);
    }
    AlteraCorDoFormulario(CorDoFormulario);
}

void TpJanelaMonitorECG::PosicionaTitulosMedias()
{
    for (int c = 0; c < 12; ++c) {
        QLabel *t = pStaticTextCanal[std::size_t(c)];
        const int h = (c < 6 ? pPanelMedias1 : pPanelMedias2)->height();
        t->adjustSize();
        t->move(6, 4 + (c % 6) * (h / 6));
    }
    pStaticTextCM5->adjustSize();
    pStaticTextCM5->move(6, 7);
    for (QLabel *t : pStaticTextNomeCanal)
        t->adjustSize();
}

void TpJanelaMonitorECG::CriaMedias()
{
    if (CanaisMedia[0] != nullptr)
        return;
    const TConfiguracoesGerais padrao;
    const TConfiguracoesGerais &cfg =
        pFrmDialogoConfigGerais != nullptr ? static_cast<const TConfiguracoesGerais &>(*pFrmDialogoConfigGerais) : padrao;
    for (int p = 0; p < 14; ++p) {
        cv::TCanvasPanel *controle = p < 6 ? pPanelMedias1 : p < 12 ? pPanelMedias2 : p == 12 ? pPanelMediaCM5 : pPanelMediaDobrada;
        const int w = std::max(controle->width(), 16), h = std::max(controle->height(), 16);
        const cv::TRect r = p < 12 ? cv::TRect{4, 4, w - 4, h - 4} : cv::TRect{4, 4, w - 8, h - 8};
        const int linha = p < 12 ? (2 * (p % 6) + 1) * h / 12 : 2 * h / 3;
        medias_[std::size_t(p)] = std::make_unique<TCanalPanel>(controle, r, linha);
        medias_[std::size_t(p)]->AlteraCor(cv::TColor(cfg.CorCanalTela[std::size_t(std::min(p, 12))]));
        CanaisMedia[std::size_t(p)] = medias_[std::size_t(p)].get();
    }
    CanaisMedia[13]->AlteraVelocidade(50);
    CanaisMedia[13]->AlteraFatorDeGanho(2);
}

cv::TColor TpJanelaMonitorECG::CorDosRotulos(cv::TColor corDoFormulario)
{
    return (corDoFormulario & 0xFFFFFF) == cv::clWhite ? cv::clBlack : cv::clWhite;
}

cv::TColor TpJanelaMonitorECG::CorDasMedidas(cv::TColor corDoFormulario)
{
    const cv::TColor c = corDoFormulario & 0xFFFFFF;
    return c == cv::clYellow ? cv::clBlack : c == cv::clWhite ? cv::clBlue : cv::clYellow;
}

int TpJanelaMonitorECG::TamanhoFonteBotao(int altura, const QFont &base)
{
    QFont f(base);
    int tamanho = 2;
    // A button too low for any text keeps the smallest size; the search ends at a size no
    // screen font reaches.
    for (; tamanho < 200; ++tamanho) {
        f.setPixelSize(tamanho);
        if (QFontMetrics(f).height() + 2 >= altura)
            break;
    }
    return tamanho;
}

void TpJanelaMonitorECG::AtualizaRotulosCanais()
{
    if (SemEletro == 1 || pEletro == nullptr)
        return;
    const QColor texto = QColor::fromRgb(cv::toQRgb(CorDosRotulos(CorDoFormulario)));
    const auto pinta = [](QLabel *l, const QColor &c) {
        if (l == nullptr)
            return;
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, c);
        l->setPalette(p);
    };
    // 2. The sensitivity of each label's lead.
    std::array<int, 13> derivacao{};
    for (int c = 0; c < 12; ++c)
        derivacao[std::size_t(c)] = c;
    if (NumeroCanais == 3)
        derivacao[2] = 6;
    derivacao[12] = NumeroCanais == 13 ? 12 : std::clamp(CanalTendenciaST, 0, 12);
    for (int c = 0; c < 13; ++c) {
        if (pLabelSensibilidade[std::size_t(c)] == nullptr)
            continue;
        pLabelSensibilidade[std::size_t(c)]->setText(
            QString::number(pEletro->GetSensibilidade(derivacao[std::size_t(c)])));
        for (QLabel *l : {pLabelSensibilidade[std::size_t(c)], pLabelMm[std::size_t(c)], pLabelMv[std::size_t(c)]})
            pinta(l, texto);
    }
    // 3. The lead titles of the measure page.
    for (QLabel *l : pLabelMedida)
        pinta(l, texto);
    pinta(pLabelNomeCM5, texto);
    // 3., 4. The measures' titles and values.
    AtualizaCoresMedidas();
    // 5.
    AtualizaRotulosFC();
}

void TpJanelaMonitorECG::AtualizaRotulosFC()
{
    if (pEletro == nullptr || SemEletro != 0 || CanaisECG[0] == nullptr)
        return;
    const int canal = std::clamp(pEletro->CanalFC.load(), 0, 12);
    const QString nome = QString::fromLatin1(CanaisECG[std::size_t(canal)]->PegaRotulo().c_str());
    pLabelCanalFCMediaBarraEsq->setText(nome);
    pLabelNomeCanalFCMediaBarraSup->setText(nome);
}

void TpJanelaMonitorECG::AlteraCorDoFormulario(cv::TColor cor)
{
    CorDoFormulario = cor;
    const QColor c = QColor::fromRgb(cv::toQRgb(cor));
    // The whole form, its bars and groups in the colour; the texts on it in the labels' colour
    // for it (the controls that set their own text colour keep it).
    {
        QWidget *formulario = centralWidget();
        QPalette p = formulario->palette();
        const QColor texto = QColor::fromRgb(cv::toQRgb(CorDosRotulos(cor)));
        p.setColor(QPalette::Window, c);
        p.setColor(QPalette::Active, QPalette::WindowText, texto);
        p.setColor(QPalette::Inactive, QPalette::WindowText, texto);
        // Dimmed halfway to the background when disabled.
        p.setColor(QPalette::Disabled, QPalette::WindowText,
                   QColor((texto.red() + c.red()) / 2, (texto.green() + c.green()) / 2, (texto.blue() + c.blue()) / 2));
        formulario->setPalette(p);
        formulario->setAutoFillBackground(true);
    }
    for (QWidget *w : {static_cast<QWidget *>(pPanelBorda), static_cast<QWidget *>(pPanelInferiorRitmo)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, c);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    }
    for (cv::TCanvasPanel *t : {pPanelTracadoEsquerdo, pPanelTracadoDireito, pPanelInferiorRitmo})
        t->SetColor(cor);
}

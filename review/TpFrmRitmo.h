#pragma once
// TpFrmRitmo: "Ritmo", the review of the continuous rhythm recorded during the exam. The rhythm
// is read block by block through a TRitmoOffLine (from the running exam's rhythm file while its
// store holds blocks, else from the exam's Ritmo rows) and drawn on one of two pages:
//   page 0 (one lead): 13 lines of continuous rhythm, each block from its own rhythm channel;
//   page 1 (all leads): one line per lead of the exam, the same stretch of time for all.
// A line is cut at block boundaries into up to four segments (13 x 4 TCanalRitmo); one block
// length, the selection, is drawn in the highlight colour. The user marks the start and end
// flags for printing, writes the note of the next strip record, prints, erases the recorded
// rhythm, and leaves the next window to open in ProximaJanela (99 none, 100 the strip-record
// viewer).
//
// The block count B is fixed when the window opens: blocks the store writes afterwards are not
// shown. Positions of the rhythm are block x N + offset in the block (N samples per block).
//
// Window thread only. The caller creates it (the main window as owner), holds it in pFrmRitmo
// while it shows and frees it. While shown it owns pRitmoOffLine and pRegistrosRitmo (created by
// FormShow, freed by FormHide). Opening needs the data module, pKinvex and the sampling
// constants.

#include "platform/canvas/Geometry.h"
#include "review/FormularioDaRevisao.h"
#include "review/TrechoDoRitmo.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenuBar;
class QStackedWidget;
class QToolButton;
class TCanalRitmo;
namespace platform::canvas {
class TCanvasPanel;
}

class TpFrmRitmo : public FormularioDaRevisao<TpFrmRitmo> {
    Q_OBJECT
public:
    static constexpr int Linhas = 13;
    static constexpr int Colunas = 4;
    static constexpr int NumeroSegmentos = Linhas * Colunas;
    static constexpr int NumeroJuncoes = Linhas * (Colunas - 1);
    enum { PaginaUmaDerivacao = 0, PaginaTodasDerivacoes = 1 };

    explicit TpFrmRitmo(QWidget *owner);
    ~TpFrmRitmo() override;

    // Opening and closing (called by the show and hide events).
    void FormShow() override;
    void FormHide() override;

    // Layout, drawing and painting of each page.
    void DistribuiSegmentos1D();
    void DistribuiSegmentos13D();
    void Desenha1D();
    void Desenha13D();
    void Redesenha1D(bool apaga);
    void Redesenha13D(bool apaga);
    void pPaintBoxRitmo1DPaint();
    void pPaintBoxRitmoPaint();
    void AtualizaStatus();
    void PosicionaRotulos();

    // The start and end flags of the one-lead page.
    void LeBandeiras();
    void PosicionaBandeiras();
    void pPaintBoxRitmo1DMouseUp(Qt::MouseButton botao, int x, int y);

    // Commands.
    void pToolbarButtonNotaClick();
    void pToolbarButtonImprime1DClick();
    void pToolbarButtonTelaRegistroClick();
    void pToolbarButtonSairClick();
    void pMenuItemApagarRitmoClick();
    void pToolbarButtonZoomClick();
    void pToolbarButtonRegistro1DClick();
    void pToolbarButtonRegistroCurtoClick();
    void pToolbarButtonRegistroLongoClick();
    // The ECG strip record (0 short, 1 long) cut from the selection and slotted into the exam's
    // records in time order; the lead count is the exam's. Nothing is stored, and the note is
    // kept, when a block cannot be read.
    void GravaRegistroDoRitmo(int tipo);
    // The note dialog centred over `sobre`, showing NotaDoTrecho and replacing it on OK.
    void EditaNota(QWidget &sobre);
    // The selection's pieces in order (first, middle, last; a repeated one taken once).
    std::vector<TPecaDoTrecho> Trecho() const;

    // Selection and paging (both pages) and the keyboard. Each checks its guard (B > 0 and its
    // flag) and ends by redrawing; a search for a visible segment that runs off the table leaves
    // the selection and the view as they were.
    void Anterior();
    void Proximo();
    void PaginaAnterior();
    void ProximaPagina();
    void DeslocaEsquerda();
    void DeslocaDireita();
    // True when the key was taken: Page Up and Up "Acima", Page Down and Down "Abaixo", Left
    // "Anterior" (with Shift the left "Desloca"), Right "Próximo" (with Shift the right
    // "Desloca"), each under its guard.
    bool FormKeyDown(int tecla, Qt::KeyboardModifiers modificadores);
    // Samples per pixel of every segment (a screen scale other than the calibrated one); the
    // page is drawn again from the rhythm's start with the first block selected.
    void AlteraAmostrasPorPixel(float amostrasPorPixel);
    // The page switch (ignored until Exibido): the new page starts at the selection's start
    // with the first block length selected.
    void pNotebookRitmoPageChanged();
    void pToolbarButton13DerivacoesClick();
    void pToolbarButton1DerivacaoClick();

    // The quantities of the page shown: samples per block (N), samples per pixel (S), the trace
    // panel's width and height (W, H) and the block count (B).
    int N() const { return n_; }
    float S() const { return s_; }
    int W() const;
    int H() const;
    int B() const;
    // Segment `coluna` of line `linha`.
    TCanalRitmo &Segmento(int linha, int coluna) { return *Segmentos[std::size_t(linha * Colunas + coluna)]; }
    int NumeroDerivacoes() const { return numeroDerivacoes_; }

    std::array<std::unique_ptr<TCanalRitmo>, NumeroSegmentos> Segmentos;
    std::array<std::array<platform::canvas::TPoint, 2>, NumeroJuncoes> Juncoes{};
    QString NotaDoTrecho;
    std::array<QString, 13> NomesDerivacoes;
    int PrimeiroSelecionado = 0;
    int MeioSelecionado = 0;
    int UltimoSelecionado = 0;
    int BlocoAtual = 0;
    int PixelsPorBloco = 1;
    int UltimoVisivel = -1;
    int PosicaoInicio = -1;
    int PosicaoFim = -1;
    bool TemInicio = false;
    bool TemFim = false;
    bool NoInicio = true;
    bool NoFim = true;
    bool BloqueiaRecuo = true;
    bool BloqueiaAvanco = true;
    bool Exibido = false;
    int ProximaJanela = 99;

    QMenuBar *pMenuRitmo;
    QAction *pMenuItemNota;        // "&Nota sobre o traçado"
    QAction *pMenuItemRegistrar;   // "&Tirar registro do trecho marcado"
    QAction *pMenuItemImprimir;    // "&Imprimir"
    QAction *pMenuItemZoom;        // "&Zoom"
    QAction *pMenuItemApagarRitmo; // "&Apagar o ritmo gravado"
    QStackedWidget *pNotebookRitmo;

    // One-lead page.
    QToolButton *pToolbarButtonAnterior1D, *pToolbarButtonProximo1D, *pToolbarButtonPagAnterior1D,
        *pToolbarButtonProxPagina1D, *pToolbarButtonEsquerda1D, *pToolbarButtonDireita1D, *pToolbarButtonNota1D,
        *pToolbarButtonRegistro1D, *pToolbarButtonSelecao, *pToolbarButtonImprime1D, *pToolbarButtonZoom,
        *pToolbarButton13Derivacoes, *pToolbarButtonTelaRegistro, *pToolbarButtonSair1D;
    QWidget *pPanelTracado1D;
    platform::canvas::TCanvasPanel *pPaintBoxRitmo1D;
    QLabel *pImageBandeiraInicio, *pImageBandeiraFim;
    QWidget *pStatusBarRitmo1D;
    std::array<QLabel *, 6> PaineisStatus1D{};
    QLabel *pPanelCrono1D;

    // All-leads page.
    QToolButton *pToolbarButtonAnterior, *pToolbarButtonProximo, *pToolbarButtonPagAnterior,
        *pToolbarButtonProxPagina, *pToolbarButtonEsquerda, *pToolbarButtonDireita, *pToolbarButtonNota,
        *pToolbarButtonRegistroCurto, *pToolbarButtonRegistroLongo, *pToolbarButton1Derivacao, *pToolbarButtonSair;
    QWidget *pPanelTracado;
    platform::canvas::TCanvasPanel *pPaintBoxRitmo;
    std::array<QLabel *, 13> RotulosCanais{}; // pLabelCanal113 .. pLabelCanal1313
    QWidget *pStatusBarRitmo;
    std::array<QLabel *, 5> PaineisStatus13D{};
    QLabel *pPanelCrono13D;

protected:

private:
    class Eventos;

    bool PaginaTodas() const;
    platform::canvas::TCanvasPanel *PainelAtual() const;
    // The lead rows of the all-leads page (the exam's lead count, taken inside 1..13).
    int LinhasDeDerivacao() const;
    // Steps 1 and 2 of a page's layout for the segments of line 0 (and of every line on the
    // one-lead page), from the view start in segment 0.
    void DistribuiLinha(int linha, int linhaDeBase);
    // Reads segment i's block (unless `le` is false: the block the reader holds), copies its
    // context and draws it from `canal` (-1: the block's own rhythm channel). False when the
    // block cannot be read.
    bool DesenhaSegmento(int i, int canal, bool le);
    void DesenhaJuncoes(bool apaga);
    void RedesenhaSegmentos(bool apaga);
    void HabilitaAcoes(bool habilita);
    void MarcaPrimeiroBloco();
    // Absolute position of the end of segment i (block x N + Inicio + sample count).
    int FimDoSegmento(int i) const;
    // The row of the one-lead page, and where it starts, that shows position `posicao`.
    int LinhaDaPosicao(int posicao, int &inicioDaLinha) const;

    // Selection and paging.
    struct Estado;
    Estado Guarda() const;
    void Restaura(const Estado &e);
    // Runs a navigation step; one that returns false is undone.
    void Navega(bool (TpFrmRitmo::*passo)());
    bool PassoAnterior();
    bool PassoProximo();
    bool PassoPaginaAnterior();
    bool PassoProximaPagina();
    bool PassoDeslocaEsquerda();
    bool PassoDeslocaDireita();
    bool PassoAnterior13D();
    bool PassoProximo13D();
    bool PassoProximaPagina13D();
    bool PassoDeslocaEsquerda13D();
    bool PassoDeslocaDireita13D();
    // Sample count of segment (or first-row column) i; the last index of the page's table.
    int Contagem(int i) const;
    int UltimoIndice() const;
    // The nearest visible index above / below i in the page's table; -1 when there is none.
    int ProximoVisivel(int i) const;
    int AnteriorVisivel(int i) const;
    // The first visible index of `bloco` from `desde` (clamped to the table) up or down; -1.
    int BuscaBloco(int desde, int bloco, bool paraTras) const;
    // "Próximo"'s block: the next one when the last piece ends its block whole, else its own.
    int AlvoDoProximo() const;
    // Some of `bloco` lies beyond the view (never when the view ends the rhythm).
    bool BlocoForaDaVista(int bloco) const;
    // The left "Desloca" of the first piece by d = its InicioDestaque - s; the right one of the
    // last piece to a = s + its length. False when no segment is there to take it.
    bool RecuaPrimeiraPeca(int d, int s);
    bool AvancaUltimaPeca(int a, int s);
    void LimpaDestaque();
    void Marca(int i, int inicio, int comprimento);
    void MarcaInteiro(int i) { Marca(i, 0, Contagem(i)); }
    // All-leads page: every lead row takes the first row's highlight.
    void CopiaDestaque();
    void DefineVista(int bloco, int inicio);
    // The view start moved back by `blocos` (at least 0), as a line back converts it.
    void RecuaVista(double blocos);
    // The first block length of the view selected; false when a piece is missing.
    bool SelecionaPrimeiroBloco();
    // After the first piece: the middle and last pieces that make one block length.
    bool CompletaAposPrimeiro();
    // Before the last piece: the middle and first pieces that make one block length.
    bool CompletaAntesDoUltimo();
    void DesenhaPagina();
    void RedesenhaPagina();

    Eventos *eventos_;
    int n_ = 0;
    float s_ = 1;
    int numeroDerivacoes_ = 13;
    bool modoArquivo_ = false;
};

// The rhythm review while it shows (null otherwise). Not owned.
inline TpFrmRitmo *pFrmRitmo = nullptr;

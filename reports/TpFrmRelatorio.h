#pragma once
// TpFrmRelatorio: the page composer. A form that is never shown ("Relatórios"): it holds the
// designed report blocks and turns them into pages, for the printer (one print job) or as page
// images (TPaginaBitmap) that are printed at the end of the job band by band, or left in Paginas
// for the PDF and PACS road and the picture export. It keeps the page geometry, the current row,
// the header and footer blocks repeated on every page and the output target. A block is scaled
// to the page width and painted at the current row; when it does not fit in the space left a new
// page starts first.
//
// A page image that cannot be written to or read from its temporary file stops the job: a
// message, an event-log entry naming the file and the reason, the remaining pages freed, and
// Cancelado set so that the caller's loops end; until the next job every block then "succeeds"
// without painting, so no caller loops on it.
//
// Window thread only. Long-lived: the program entry creates it into pFrmRelatorio; the main
// window owns it, and it owns the pages in Paginas (a caller that takes one out frees it and
// clears its slot).

#include "platform/canvas/Colors.h"
#include "platform/canvas/Geometry.h"
#include "reports/BlocosDoRelatorio.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QProgressBar;
class TConfiguracoesGerais;
class TDBRichEditRyq;
class TGrade;
class TnaxGraph;
class TPaginaBitmap;
namespace platform::db {
class TClientDataSet;
}
namespace platform::canvas {
class TBitmap;
class TCanvas;
}

class TpFrmRelatorio : public QWidget {
    Q_OBJECT
public:
    // Page 210 x 297 mm, margins 5 mm, portrait, pPanelCabecalho as the header, no pages, printer
    // output; then VerificaImpressora and PreparaSaida. `configuracoes`: the settings store read
    // (null: the general settings dialog's, or the defaults when there is none). Not owned.
    explicit TpFrmRelatorio(QWidget *owner, const TConfiguracoesGerais *configuracoes = nullptr);
    // FormDestroy.
    ~TpFrmRelatorio() override;

    // Frees the grid and every page (LiberaPaginas).
    void FormDestroy();
    bool VerificaImpressora();
    // Sets up the output from the settings: page images through the printer, or the printer.
    void PreparaSaida();
    // Starts a page image in slot NumeroPaginas at that resolution (0: the printer's, 300 when
    // there is no printer) and makes it the output. Owned by the composer.
    TPaginaBitmap *NovaPaginaBitmap(int resolucao);
    // Sizes the current page image to the printer's printable area (without a printer: the page
    // size at the page's resolution).
    void AjustaPaginaImpressora();
    void IniciaRelatorio(const QString &titulo);
    // Ends the job: page images printed through the printer, band by band; printer job ended.
    void FinalizaRelatorio();
    // Frees every page in Paginas; NumeroPaginas 0, PaginaCorrente null.
    void LiberaPaginas();
    // Starts a new page with its headers and footer.
    void NovaPagina();
    // The next block starts a new page.
    void FimDePagina() { LinhaAtual = LimiteInferior; }
    int EspacoRestante() const { return LimiteInferior - LinhaAtual; }
    // Scales the block to the page width when it differs; its height.
    int AlturaPainel(TBlocoRelatorio *painel);
    // Paints a block at the current row; false (and nothing painted) when it does not fit and
    // semQuebra is set. A null block succeeds.
    bool ImprimePainel(TBlocoRelatorio *painel, bool semQuebra = false);
    // Scales a block and its direct children from their current size to the page width.
    void AjustaPainel(TBlocoRelatorio *painel);
    // The font that scales with a control; null for pictures, shapes, paint boxes and charts.
    static TFonteDeBloco *FonteDoControle(TControleDeBloco *controle);
    // Draws the block's pictures at (x, y) onto the current output.
    void ImprimeImagens(TBlocoRelatorio *painel, int x, int y);
    // Pen width of the current output (kept by the page image across swapping).
    void SetLarguraCaneta(int largura);

    // --- Drawing inside the last block ------------------------------------------------------
    // Positions are inside UltimoPainel: x is shifted by DeslocamentoX, y by DeslocamentoY and
    // the row where that block was painted (without a last block y stays as given).
    // Tiles the paper grid over the rectangle.
    void DesenhaGrade(const platform::canvas::TRect &retangulo);
    // One ECG trace in paper units: `velocidade` mm/s, `ganho` mm/mV, `taxa` samples per
    // second; the last samples of the buffer that fit the width (a short buffer centred), the
    // value 10000 ending it; white drawn black. Nothing for a speed or rate of 0 or less.
    void DesenhaTracado(int esquerda, int topo, int direita, int baixo, int linhaDeBase, const std::int16_t *amostras,
                        int numeroAmostras, int taxa, platform::canvas::TColor cor, float velocidade, float ganho);
    // A dashed or dotted line by the canvas pen's style, in millimetres at the page's resolution
    // (dash 4, dot 0.5, gap 3, or 1.8 in the dash-dot patterns), drawn as solid segments.
    void SimulaTracejado(platform::canvas::TCanvas &canvas, int x1, int y1, int x2, int y2);
    // The threshold legend line of the paint box pLegendaLVI (first threshold, red dashes) or
    // pLegendaLVII (second, blue dash-dot-dot), while its threshold is marked.
    void pLegendaLVIPaint(const TControleDeBloco &caixa, platform::canvas::TCanvas &canvas, int largura);
    // A whole table: the header, one row block per dataset row (its data-aware texts show the
    // row), the closing block; the header again at the top of every page.
    void ImprimeTabela(TBlocoRelatorio *cabecalho, TBlocoRelatorio *linha, TBlocoRelatorio *fecho,
                       platform::db::TClientDataSet &dados);
    // Row k (from 1) of `total`: the header before row 1, the closing block after the last.
    void ImprimeLinhaTabela(TBlocoRelatorio *cabecalho, TBlocoRelatorio *linha, TBlocoRelatorio *fecho,
                            platform::db::TClientDataSet &dados, int k, int total);

    // --- The report text, flowing across pages -----------------------------------------------
    // Characters of the rich text (a paragraph mark counts one).
    int TamanhoTexto(const TDBRichEditRyq &texto) const;
    // Height in pixels the text from character `primeiro` to its end needs at the width
    // right - 2 - left, laid out for the current output; 0 for an empty text or primeiro < 0.
    int AlturaTextoRico(const TDBRichEditRyq &texto, int esquerda, int topo, int direita, int baixo, int primeiro);
    // Draws whole lines of the text from PosicaoTexto into the rectangle (inside the last block;
    // without one, below the current row) until the next line would pass its bottom; returns
    // the first character not drawn, or -1 once the whole text is drawn (the next call starts
    // the text again).
    int ImprimeTextoRico(const TDBRichEditRyq &texto, int esquerda, int topo, int direita, int baixo);
    // The same for a text whose next line is taller than the rectangle: that line drawn cut to
    // the rectangle; returns the first character after it (-1 after the last).
    int ImprimeTextoRicoRecortado(const TDBRichEditRyq &texto, int esquerda, int topo, int direita, int baixo);
    int PosicaoTexto = 0; // the next character of the text being drawn; -1: done

    // The paper grid, made from pImageCarimboGrade on first use with 2 cm tiles at the current
    // resolution and the grid thickness of the settings. Owned by the composer.
    TGrade *PegaGrade();
    // The painter of the current output: the page image's, or the running printer job's; null
    // when neither is there.
    QPainter *PintorAtual() const;
    // The dataset of a table name for the data-aware controls (the data module's by default).
    TFonteDeDados FonteDeDados;

    // --- State ---------------------------------------------------------------------------------
    bool TemImpressora = false;
    bool MostraImagens = false;
    int RegistroLimiar[2] = {-1, -1};
    std::vector<TPaginaBitmap *> Paginas; // grows as pages start; null slots are empty
    TPaginaBitmap *PaginaCorrente = nullptr;
    int Orientacao = 0; // 0 portrait, 1 landscape
    std::unique_ptr<TGrade> Grade;
    int LinhaAtual = 0;
    int LimiteInferior = 0;
    int MargemSuperior = 5, MargemInferior = 5;     // mm
    int AlturaPaginaMm = 297, LarguraPaginaMm = 210; // mm
    int LarguraPagina = 0, AlturaPagina = 0;         // pixels
    int NumeroPaginas = 0;
    int DeslocamentoX = 0, DeslocamentoY = 0;
    float ResolucaoX = 300, ResolucaoY = 300;
    float PixelsPorCmX = 0, PixelsPorCmY = 0;
    bool SaidaBitmap = false;
    bool ImpressaoPorImagens = false;
    bool Cancelado = false;
    // A page image was lost and the job stopped (until the next IniciaRelatorio).
    bool Interrompido = false;
    platform::canvas::TCanvas *CanvasAtual = nullptr;
    TBlocoRelatorio *Cabecalho = nullptr, *Cabecalho2 = nullptr, *Rodape = nullptr;
    TBlocoRelatorio *UltimoPainel = nullptr;
    QProgressBar *BarraProgresso = nullptr;

    // --- Designed blocks -------------------------------------------------------------------
    TBlocoRelatorio *pPanelCabecalho = nullptr;
    TBlocoRelatorio *pPanelCopyright = nullptr;
    TBlocoRelatorio *pPanelCopyrightPaisagem = nullptr;
    TControleDeBloco *pLabelTituloRelatorio = nullptr;
    TControleDeBloco *pImageCarimboGrade = nullptr;
    // The sections' blocks: data, anamnesis, calculations, tables, identification, the record
    // pages' patient strips, report text and signature, conditioning programme.
    TBlocoRelatorio *pPanelDados = nullptr, *pPanelAnamnese = nullptr, *pPanelCalculosBasicos = nullptr,
                    *pPanelResPrevXAval = nullptr, *pPanelCalculosEstendidos = nullptr,
                    *pPanelCabecalhoTabelaRegistros = nullptr, *pPanelLinhaTabelaRegistro = nullptr,
                    *pPanelCabecalhoTabelaRegistrosPressao = nullptr, *pPanelLinhaTabelaRegistroPressao = nullptr,
                    *pPanelFechoTabelaRegistroPressao = nullptr, *pPanelIdentificacaoPaciente = nullptr,
                    *pPanelDadosBasicos = nullptr, *pPanelDadosBasicosPaisagem = nullptr,
                    *pPanelLaudoCabecalho = nullptr, *pPanelLaudo = nullptr, *pPanelFechoLaudo = nullptr,
                    *pPanelAssinatura = nullptr, *pPanelCabecalhoCondFisico = nullptr,
                    *pPanelTabelaCondicionamento0_16 = nullptr, *pPanelTabelaCondicionamento16_25 = nullptr,
                    *pPanelTabelaCondicionamento25 = nullptr, *pPanelFechoCondFisico = nullptr;
    TControleDeBloco *pLabelDistanciaPercorrida = nullptr, *pLabelAptidao = nullptr,
                     *pLabelTabRegistrosmV1 = nullptr, *pLabelTabRegistrosmV2 = nullptr,
                     *pLabelTabRegistrosmV3 = nullptr, *pLabelTabelaRegistrosPTJ = nullptr,
                     *pLabelTabelaRegistrosSTY = nullptr, *pLabelTabelaRegistrosAmpR = nullptr,
                     *pPaintBoxLaudo = nullptr, *Image2 = nullptr, *pLabelAssinaturaCRM = nullptr,
                     *pLabelCapacidadeRespiratoria = nullptr;
    TControleDeBloco *pPanelTituloIdentPaciente = nullptr, *pPanelTituloDadosDoAvaliado = nullptr,
                     *pPanelTituloLaudo = nullptr, *pPanelTituloRitmo = nullptr;
    // The data line of the ECG record pages, portrait and landscape.
    TBlocoRelatorio *pPanelDadosRegistro = nullptr, *pPanelDadosRegistroPaisagem = nullptr;
    // The full-page record blocks: long with averages, long without, landscape, and rest.
    TBlocoRelatorio *pPanelRegistroLongo = nullptr, *pPanelRegistroLongoSM = nullptr,
                    *pPanelRegistroLongoPaisagem = nullptr, *pPanelCabecalhoRepouso = nullptr,
                    *pPanelRegistroRepouso = nullptr;
    // The graph section's block and its four chart frames (the trend charts belong to the
    // printing centre).
    TBlocoRelatorio *pPanelGraficos = nullptr;
    TControleDeBloco *pShapeGraficoFC = nullptr, *pShapeGraficoST = nullptr, *pShapeGraficoPA = nullptr,
                     *pShapeGraficoDP = nullptr;
    // The ventilometry section: charts block, legend, threshold, maximal effort, zones and table.
    TBlocoRelatorio *pPanelVentilometriaGraficos = nullptr, *pPanelLegendaVentilometria = nullptr,
                    *pPanelVentilometriaLimiar = nullptr, *pPanelVentilometriaEsforcoMaximo = nullptr,
                    *pPanelVentilometriaZonasTreinamento1 = nullptr, *pPanelVentilometriaZonasTreinamento2 = nullptr,
                    *pPanelVentilometriaZonasTreinamento3 = nullptr, *pPanelVentilometriaDadosTabulares1 = nullptr,
                    *pPanelVentilometriaDadosTabulares2 = nullptr, *pPanelVentilometriaDadosTabulares3 = nullptr;
    TControleDeBloco *pShapeVExTEMPO = nullptr, *pShapeVCFRxTEMPO = nullptr, *pShapeVExCARGA = nullptr,
                     *pShapeVExFC = nullptr, *pLegendaLVI = nullptr, *pLegendaLVII = nullptr,
                     *pLabelLegendaLVI = nullptr, *pLabelLegendaLVII = nullptr;
    TControleDeBloco *pPanelTituloGraficos = nullptr, *pPanelTituloGraficosVentilometria = nullptr,
                     *pPanelTituloLimiar = nullptr, *pPanelTituloEsforcoMaximo = nullptr,
                     *pPanelTituloZonasTreinamento = nullptr, *pPanelTituloDadosTabulares = nullptr;
    TControleDeBloco *pLabelLVFC = nullptr, *pLabelFCMax = nullptr, *pLabelLVCarga = nullptr,
                     *pLabelCargaMax = nullptr, *pLabelTempoLV = nullptr, *pLabelLVVO2 = nullptr,
                     *pLabelVO2Max = nullptr, *pLabelVELV = nullptr, *pLabelEstagioLV = nullptr;
    TControleDeBloco *pLabelEMFCMax = nullptr, *pLabelEMCargaMax = nullptr, *pLabelResevaVentilatoria = nullptr,
                     *pLabelTempoMax = nullptr, *pLabelEMVO2Max = nullptr, *pLabelVEMax = nullptr,
                     *pLabelEstagioMax = nullptr;
    // The ventilometry charts, never shown: the section draws on them and places them on the page.
    TnaxGraph *pGraficoVExTEMPO = nullptr, *pGraficoVCFRxTEMPO = nullptr, *pGraficoVExCARGA = nullptr,
              *pGraficoVExFC = nullptr;
    // Every block title bar, in the order the title colours are applied.
    std::vector<TControleDeBloco *> BarrasDeTitulo;
    // The report text's source: the exam's Laudo field.
    TDBRichEditRyq *pDBRichEditLaudo = nullptr;

    // What the job does, for those who follow it (tests, the progress of a caller): every job
    // started, every block printed, every page started and every printer document begun.
    struct TEvento {
        enum Tipo { Inicio, Painel, Pagina, Documento, Fim } tipo;
        QString nome;   // the job's title, the block's name
        int orientacao; // the composer's (a document: the printer's)
    };
    std::function<void(const TEvento &)> Observador;

private:
    void CriaBlocos();
    void CriaBlocosDasSecoes();
    void CriaBlocosDosRegistros();
    void CriaBlocosDosRegistrosLongos();
    void CriaBlocosDosGraficos();
    void Observa(TEvento::Tipo tipo, const QString &nome = {});
    const TConfiguracoesGerais &Configuracoes() const;
    void CalculaPagina();
    void RedimensionaGrade();
    void PintaBlocoNaSaida(TBlocoRelatorio *painel, int x, int y);
    void ImprimePaginasPorImagens();
    bool ImprimePaginaPorFaixas(TPaginaBitmap &pagina);
    void InterrompeTrabalho(int numeroMensagem, int pagina, const QString &motivo);
    void LiberaPagina(int i);
    int DeslocamentoDoUltimoPainel() const;
    float Amplitude1mV() const;

    const TConfiguracoesGerais *configuracoes_;
    std::unique_ptr<platform::canvas::TBitmap> descarte_; // output of a stopped job
};

extern TpFrmRelatorio *pFrmRelatorio;

#pragma once
// TpFrmRegistros: "Registros", the strip-record viewer. It shows the current ECG strip record of
// the open exam on millimetre paper: every lead's last seconds beside its averaged beat, each
// lead named in a box beside its strip, with the record's speed, filters and note below.
// 3-lead exams get their own page ("3 Canais", three pairs); 12- and 13-lead exams twelve pairs
// in two columns and a bottom strip (lead 13, or the rhythm lead of a 12-lead exam).
//
// The viewer works on its own cursor over the data module's strip records (shared rows and
// change log) and never applies anything to the database: the heart rate, type, note, print
// mark and lead colours it edits are posted into the shared rows (a new heart rate also into
// the pressure and gas-exchange rows of the same moment) and saved with the exam. It prints the
// record through the record print dialog, saves its page as a BMP or GIF picture and opens the
// measurement and report text windows. Closing it leaves the code of the window to open next in
// ProximaJanela (99: none).
//
// Window thread only. The caller creates it (no owner), holds it in pFrmRegistros while it shows,
// shows it modally and frees it. Showing it needs pKinvex and the sampling constants; without the
// data module it shows an empty window.

#include "platform/canvas/Colors.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/Value.h"
#include "review/FormularioDaRevisao.h"

#include <QByteArray>
#include <QCursor>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QStatusBar;
class QToolBar;
class QToolButton;
class QWidget;
class QWindow;
class TCanalPanel;
class TConfiguracoesGerais;
class TpFrmImpressaoRegistros;
namespace platform::canvas {
class TBitmap;
class TCanvas;
class TCanvasPanel;
} // namespace platform::canvas

class TpFrmRegistros : public FormularioDaRevisao<TpFrmRegistros> {
    Q_OBJECT
public:
    // Strips are slots 0 to 12 of Canais, the average of strip i is slot i + 13.
    static constexpr int NumeroSlots = 26;
    static constexpr int PrimeiraMedia = 13;
    // The window never grows beyond this.
    static constexpr int LarguraMaxima = 1036;
    static constexpr int AlturaMaxima = 744;

    // One lead-name box: a panel with four one-letter labels, top to bottom.
    struct CaixaNome {
        QFrame *Painel = nullptr;
        std::array<QLabel *, 4> Letras{};
    };

    // Heart rates the record takes.
    static constexpr int FCMaxima = 240;
    // The picture dialog's filter and its entries.
    static constexpr int FiltroBmp = 1;
    static constexpr int FiltroGif = 2;

    // Allocates the sample buffers, clones the data module's strip records (when it exists),
    // loads the paint-bucket cursor and creates the record print dialog.
    explicit TpFrmRegistros(QWidget *owner);
    // FormDestroy: frees the channels the showing laid out, the buffers and the record print
    // dialog.
    ~TpFrmRegistros() override;

    // The handlers, as the window calls them.
    void FormShow() override;
    void FormHide() override;
    void pToolbarButtonSairClick();
    void pToolbarButtonAnteriorClick();
    void pToolbarButtonProximoClick();
    void pToolbarButtonMedidasClick();
    void pToolbarButtonNotaClick();
    void pToolbarButtonLaudoClick();
    void pToolbarButtonImprimirClick();
    void pToolbarButtonExportarClick();
    void pToolbarButtonSelecaoImpressaoClick();
    void pToolbarButtonSelecaoTipoClick();
    void pComboBoxTipoRegistroChange();
    void pToolbarButtonBaldeClick();
    void pPanelCorClick();
    void pDBEditFCEnter();
    void pDBEditFCExit();
    // A typed character: refused (false) unless the heart rate stays within 0 to FCMaxima.
    bool pDBEditFCKeyPress(QChar tecla);
    void pPaintBoxGrade13MouseMove(int x, int y);
    void pPaintBoxGrade13Click();
    void pPaintBoxGrade13Paint();
    // Before every post of the viewer's row: a changed heart rate reaches the pressure and
    // gas-exchange rows of the same exam, phase and second.
    void pClientDataSetRegistrosBeforePost(platform::db::TClientDataSet &registros);
    // Posts a pending edit, leaves the data module's cursor on the viewer's row, closes the
    // viewer's cursor and prints a short record the print dialog still holds.
    void FormClose();

    // The picture's file name: the chosen path without the extension of its last component
    // (when it has one), then ".gif" for the GIF filter, else ".bmp".
    static QString NomeDaFigura(const QString &escolhido, int filtro);

    // Reads the current row of the viewer's dataset and draws it.
    void CarregaRegistro();
    // The paper-grid tile (two centimetres each way) from the display scale, into ImagemGrade.
    void CriaGrade();
    // Tiles ImagemGrade in squares of its width over the canvas's clip rectangle.
    void DesenhaGrade(platform::canvas::TCanvas &canvas);
    // Places the lead-name boxes of the page in use.
    void PosicionaRotulos();
    // A sample blob read through the record queue into the start of `buffer` (zeroed first): at
    // most `bytes` bytes. The measurement window reads its blobs the same way.
    static void LeBlobAmostras(const QByteArray &blob, std::vector<std::int16_t> &buffer, int bytes);

    // The lead-name box text: the name's first four characters, one per label; L1's height
    // shrinks with the name's length.
    static void MostraNome(CaixaNome &caixa, const QString &nome);
    static int AlturaPrimeiraLetra(const QString &nome) { return 53 - 9 * static_cast<int>(nome.size()); }

    // Controls.
    QToolBar *pToolbarRegistros;
    QToolButton *pToolbarButtonMedidas;
    QToolButton *pToolbarButtonAnterior;
    QToolButton *pToolbarButtonProximo;
    QToolButton *pToolbarButtonNota;
    QToolButton *pToolbarButtonSair;
    QToolButton *pToolbarButtonImprimir;
    QToolButton *pToolbarButtonExportar;
    QToolButton *pToolbarButtonLaudo;
    QToolButton *pToolbarButtonBalde;
    QLabel *pPanelCor;
    QToolButton *pToolbarButtonSelecaoImpressao;
    QToolButton *pToolbarButtonSelecaoTipo;
    QGroupBox *pGroupBoxTipoRegistro;
    QComboBox *pComboBoxTipoRegistro;
    QLabel *pPanelRegistro;
    QLineEdit *pDBEditFC;
    QLineEdit *pDBEditProtocolo;
    QLineEdit *pDBEditEstagio;
    QLineEdit *DBText1;
    QStackedWidget *pNotebookRegistros;
    QWidget *pPanelFundoGrade13;
    platform::canvas::TCanvasPanel *pPaintBoxGrade13;
    QWidget *pPanelFundoGrade3;
    platform::canvas::TCanvasPanel *pPaintBoxGrade3;
    std::array<CaixaNome, 13> pPanel;  // pPanel1 .. pPanel13
    std::array<CaixaNome, 3> pPanel3;  // pPanel3_1 .. pPanel3_3
    QStatusBar *pStatusBarRegistro;
    std::array<QLabel *, 3> PaineisStatus{}; // speed, filters, note

    // The viewer's own cursor over the data module's strip records.
    platform::db::TClientDataSet pClientDataSetRegistros;

    int ProximaJanela = 99;
    std::array<std::unique_ptr<TCanalPanel>, NumeroSlots> Canais;
    std::vector<std::int16_t> BufferAmostras; // 13 x N
    std::vector<std::int16_t> BufferMedias;   // 13 x M
    std::array<platform::canvas::TColor, 13> CoresCanais{};
    int NumeroDerivacoes = 0;
    int NumeroCanais = 0; // pairs laid out: 3, 13, or 0 before a layout
    int CanalRitmo = 0;
    int RegistroExibido = 0;
    // The strip under the mouse: a pair of the layout (0 to 2, or 0 to 12).
    int CanalSobMouse = 0;
    // The swatch's colour, which colouring gives a lead.
    platform::canvas::TColor CorBalde = platform::canvas::clBlue;
    // The paint bucket the paint box, the swatch and the window show while colouring.
    QCursor CursorBalde;
    // The settings read (the general settings dialog's; null: the defaults). Not owned.
    const TConfiguracoesGerais *Configuracoes = nullptr;
    // The record print dialog, owned by the viewer.
    TpFrmImpressaoRegistros *pFrmImpressaoRegistros = nullptr;
    std::array<QString, 13> NomesCanais;
    std::unique_ptr<platform::canvas::TBitmap> ImagemGrade;
    // The paint box of the layout.
    platform::canvas::TCanvasPanel *PaintBoxLayout;

    // Closing by any road (Sair, Escape, the close box) runs FormClose first.
    void done(int result) override;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void AlocaBuffers();
    void LayoutTresDerivacoes();
    void LayoutTrezeCanais();
    void NomesDosCanais();
    // Channel `slot` on the layout's paint box, spanning its height.
    void CriaCanal(int slot, int esquerda, int direita, int linhaDeBase);
    // Reads a sample blob of the current row into the start of `buffer` (zeroed first): at most
    // `bytes` bytes.
    void LeAmostras(const QString &campo, std::vector<std::int16_t> &buffer, int bytes);
    void LeCores();
    // Edits the viewer's row, lets `altera` write it and posts; a database error is reported
    // with the source line given.
    template <typename Altera>
    void GravaRegistro(int linha, Altera altera);
    bool TemRegistro() const;
    void MostraCor();
    // The lead slot whose colour pair i takes.
    int SlotDaCor(int par) const;
    int PaintBoxAltura() const;

    // The report text window's own transient parent while it stands beside the viewer.
    void DevolveLaudo();

    platform::db::Value FCAntesDaEdicao_;
    QPointer<QWindow> DonoDoLaudo_;
    bool LaudoAoLado_ = false;
};

// The viewer while it shows (null otherwise). Not owned.
inline TpFrmRegistros *pFrmRegistros = nullptr;

#pragma once
// TpFrmMedidas: "Medidas", the ST measurement review of one strip record. One lead of the record
// is shown twice on measuring traces, the whole strip and its averaged beat; the user picks a
// measure field (STJ, STY, InclST, Amp R, FC), clicks the isoelectric point and the second point
// on either trace, and the window shows the value and, on request, writes it back into the
// record's measure blobs (13 floats, one per lead slot; mV and mV/s) and heart rate.
//
// The window works on its own cursor over the data module's strip records (shared rows and
// change log); saved values stay in the cache until the exam is saved.
//
// Window thread only. The strip-record viewer creates it on its current record, shows it
// modally and frees it.

#include "platform/db/TClientDataSet.h"
#include "review/FormularioDaRevisao.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QStackedWidget;
class QToolButton;
class TCanalMedidas;
class TConfiguracoesGerais;
namespace platform::canvas {
class TCanvasPanel;
}

class TpFrmMedidas : public FormularioRoteirizado<TpFrmMedidas> {
    Q_OBJECT
public:
    enum Tipo { TipoSTJ = 0, TipoST = 1, TipoInclST = 2, TipoAmpR = 3, TipoFC = 4 };
    static constexpr int LarguraMaxima = 1036;
    static constexpr int AlturaMaxima = 744;
    static constexpr int FCMaxima = 240;

    // Clones the data module's strip records (when they are open).
    explicit TpFrmMedidas(QWidget *owner);
    ~TpFrmMedidas() override;

    // The handlers, as the window calls them.
    void FormShow();
    void CarregaDerivacao();
    void Edit4Enter(QLineEdit *edit);
    void EscolheRegra(int regra);
    void MostraDeltas();
    void ConcluiMedida();
    void ConcluiZoom();
    // Leaving a field: the text read (either decimal separator), else restored, then formatted.
    void ValidaDecimal(QLineEdit *edit);
    void ValidaInteiro(QLineEdit *edit);
    void EscolheUnidade(bool mm);
    void ConverteParaMm();
    void ConverteParaMv();
    void AtualizaEscalas();
    void ZoomMais(bool ligado);
    void ZoomMenos();
    void CursorClick();
    void pComboBoxRegistroNumeroChange();
    void pComboBoxDerivacoesChange();
    // The save question: mrYes (saved), mrNo or mrCancel.
    int PerguntaSalvar();
    void SalvaMedidas();
    void AntesDeGravar(platform::db::TClientDataSet &dataSet);
    // The close rules: false keeps the window open.
    bool PodeFechar();
    // QDialog: the close box and Escape, through the close rules.
    void reject() override;

    // The channel the user is measuring on: the one whose keyboard box has the focus, else the
    // average's.
    TCanalMedidas &CanalMedindo();
    // The measure slot of the lead shown (6 for the third lead of a 3-lead exam).
    int SlotMedidas() const;
    // The Y point's distance after J for ST and InclST, in samples.
    int DeslocamentoDaRegra() const;
    bool EmMm() const;

    // Controls.
    QMenuBar *pMainMenu;
    QAction *pMenuItemMaisZoom, *pMenuItemMenosZoom, *pMenuItemSair;
    QAction *pMenuItemPosAutomatico;
    std::array<QAction *, 3> pMenuItemRegra{}; // R-R/16, R-R/8, 80 ms
    QAction *pMenuItemMv, *pMenuItemMm;
    QToolButton *pToolbarButtonSair, *pToolbarButtonZoomMais, *pToolbarButtonZoomMenos, *pToolbarButtonCursor,
        *pToolbarButtonCampo;
    QComboBox *pComboBoxRegistroNumero;
    QComboBox *pComboBoxDerivacoes;
    std::array<QLineEdit *, 5> Edits{}; // Edit1 .. Edit5, in tab order
    QLabel *pLabelPTJ, *pLabelST, *pLabelInclST, *pLabelAmpR, *pLabelFC;
    QLabel *pLabelMedidaDeltaX, *pLabelMedidaDeltaY;
    std::array<QLabel *, 5> pLabelAmplitude{};  // pLabelAmplitude1_microV .. 5
    std::array<QLabel *, 5> pLabelTempo{};      // pLabelTempo1_ms .. 5
    std::array<QLabel *, 5> pLabelAmplitudeM{}; // pLabelAmplitudeM1_microV .. 5
    std::array<QLabel *, 3> pLabelTempoM{};     // pLabelTempoM1_ms .. 3
    QLabel *pLabelMv, *pLabelMvM, *pLabelEscala;
    QStackedWidget *pPageControlAjuda;
    platform::canvas::TCanvasPanel *pPaintBoxCanal;
    platform::canvas::TCanvasPanel *pPaintBoxMedia;

    platform::db::TClientDataSet pClientDataSetRegistros;
    // The settings in force (the settings dialog's, unless a test gives others).
    const TConfiguracoesGerais *Configuracoes = nullptr;

    std::vector<std::int16_t> BufferAmostras; // 13 x S
    std::vector<std::int16_t> BufferMedias;   // 13 x M
    std::vector<std::int16_t> BufferMedia;    // 2 x M, the averaged beat shown
    std::unique_ptr<TCanalMedidas> CanalTracado;
    std::unique_ptr<TCanalMedidas> CanalMedia;

    int TipoMedida = TipoSTJ;
    int RegraPontoY = 2;
    int FrequenciaCardiaca = 0;
    double ValorAoEntrar = 0;
    bool Modificado = false;
    int Derivacao = 1;
    int NumeroDerivacoes = 0;
    int RegistroCarregado = 0;
    int ComprimentoMedias = 0;
    int NiveisZoom = 0;
    int RegistroExibido = 0;  // record box item shown
    int DerivacaoExibida = 1; // lead box item shown

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void CarregaMedidas();
    void LeAmostras(const QString &campo, std::vector<std::int16_t> &buffer, int bytes);
    QString Formata(double valor) const;
    // The text of a field as a number, trying the other decimal separator once.
    static bool LeNumero(const QString &texto, double &valor);
    double ValorDe(int tipo) const;
    void AjustaDeslocamento();
    void AtualizaBotoesZoom();
    void SairClick();
    double EmMs(int amostras) const;
    int Amplitude1mV = 0;
    int FcAntesDaEdicao = 0;
    // The texts of the field in use and of STY when the field took the focus.
    QString TextoAoEntrar, TextoAoEntrarST;
    bool UnidadeEmMm = false;
};

// The measurement window while it exists (null otherwise). Not owned.
inline TpFrmMedidas *pFrmMedidas = nullptr;

#pragma once
// TpFrmGraficos: "Gráficos", the trends of the open exam. The page "Esforço" holds the heart
// rate, ST level, blood-pressure bars and double product of the exam's 15-second trend blobs and
// its pressure records; the page "Ventilometria" (only when ventilometry is used) five graphs of
// the exam's ventilometry rows, one large in the centre and four small, with the values at the
// two ventilatory threshold marks (LV I, LV II) and at peak effort.
//
// The window reads the exam once: MontaGraficos takes the current Ergometrias row, the pressure
// records and the ventilometry rows (in NumeroRegistro order, on cursors of its own) into Dados
// and draws from there; DesenhaGraficos draws whatever Dados holds. The threshold marks are row
// indexes in that order, -1 when unmarked; the user moves them on the centre graph with CTRL
// held, moves the rulers' points with SHIFT, and brings a small graph to the centre with a
// click. Closing the window (not with "&Cancelar") after a change of the marks posts both into
// the exam row; OK also writes the order of the graphs to the settings file.
//
// Window thread only. The caller creates it (the main window as owner) and frees it. The call
// counter and the showing script are program-wide test hooks.

#include "review/FormularioDaRevisao.h"

#include <QByteArray>
#include <Qt>
#include <QString>
#include <QTime>

#include <array>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;
class TAxis;
class TConfiguracoesGerais;
class TnaxGraph;

// What the window draws, as read from the exam.
struct TDadosGraficos {
    struct Pressao {
        int Fase = 0, SegundosTotal = 0, Pas = 0, Pad = 0, Dp = 0;
    };
    struct Ventilometria {
        int Fase = 0, SegundosTotal = 0;
        QTime Tempo;
        double VE = 0, Potencia = 0, VO2 = 0;
        int FreqResp = 0, FC = 0;
    };
    // The trend blobs as stored (AmostrasFC int32, AmostrasST float32; either may be empty).
    QByteArray AmostrasFC, AmostrasST;
    std::vector<Pressao> Pressoes;        // in dataset order
    std::vector<Ventilometria> Linhas;    // in NumeroRegistro order
    int NroRegistroLA = -1, NroRegistroLAII = -1;
    int FCMaxAval = 0;
    double VO2Max = 0, VVM = 0;
    QTime DuracaoDaProva;
};

// One logical ventilometry graph: the chart showing it now, what its X axis carries and its two
// rulers (points 0 and 1 ruler A, 2 and 3 ruler B, in axis units).
struct TGraficoVentilometria {
    enum EixoX { Tempo = 0, Carga = 1, FrequenciaCardiaca = 2 };
    TnaxGraph *Grafico = nullptr;
    int TipoEixoX = Tempo;
    struct Ponto {
        double x = 0, y = 0;
    };
    std::array<Ponto, 4> Reguas{};
};

class TpFrmGraficos : public FormularioRoteirizado<TpFrmGraficos> {
    Q_OBJECT
public:
    // The settings store is the program's (pFrmDialogoConfigGerais) unless one is given; the
    // exam comes from the program's data module. Either missing: nothing is read.
    explicit TpFrmGraficos(QWidget *owner);
    TpFrmGraficos(QWidget *owner, TConfiguracoesGerais *configuracoes);
    ~TpFrmGraficos() override;


    // Reads the exam into Dados and builds every graph; run once, before ShowModal.
    void MontaGraficos();
    // Builds every graph from Dados.
    void DesenhaGraficos();
    // The effort page and the ventilometry page from Dados.
    void MontaGraficosEsforco();
    void MontaGraficosVentilometria();
    // Brings `valor` into the axis's range: a value above the top widens the scale; one at or
    // below the origin becomes the origin, the top staying.
    static void AjustaEixo(TAxis &eixo, double valor);
    // The five ventilometry graphs with the average of the list, then both panels.
    void DesenhaVentilometria();
    // One logical graph (0 to 4) with the average of the list.
    void DesenhaGraficoVentilometria(int grafico);
    void MostraEsforcoMaximo();
    void MostraLimiares();
    // The mark check boxes' click rules.
    void pCheckBoxMarcarLVIClick();
    void pCheckBoxMarcarLVIIClick();
    void pCheckBoxReguaAuxiliarClick();
    // Writes its state to the setting and to the settings file at once.
    void pCheckBoxExibirLimiarGraficosMenoresClick();

    // ---- Marks, rulers and the graph swap ----
    // Each chart draws them in its own paint, after replaying its drawing: the marks (on the
    // centre chart, or on all five with "Exibir limiar no gráficos menores") and, with "Exibir
    // régua", the centre graph's rulers. They never enter the display list.
    void PintaControle(TnaxGraph *controle);
    // A mark (0 LV I, 1 LV II) on a chart: a dashed exclusive-or line at its row's X value,
    // from the Y origin to the top.
    void DesenhaLimiar(TnaxGraph *controle, int limiar);
    void DesenhaReguas(TnaxGraph *controle);
    // Moves a mark to a row and repaints the charts that show it.
    void MoveLimiar(int limiar, int linha);
    // The X value of a row on a logical graph (its X axis per TipoEixoX).
    double XDaLinha(int grafico, int linha) const;
    // The centre chart's mouse (control pixels): CTRL drags a mark, SHIFT a ruler point.
    void pNaxGraphCentroMouseDown(Qt::KeyboardModifiers teclas, int x, int y);
    void pNaxGraphCentroMouseMove(Qt::KeyboardModifiers teclas, int x, int y);
    void pNaxGraphCentroMouseUp();
    // A click on a small chart brings its logical graph to the centre.
    void TrocaGraficos(TnaxGraph *controle);
    // OK writes the order of the graphs; Cancel keeps the marks as they were stored.
    void pBotaoOkClick();
    void pButtonCancelarClick();
    // When the marks changed (and not after Cancel): both indexes posted into the exam row.
    void FormClose();
    void done(int resultado) override;

    TDadosGraficos Dados;
    std::array<TGraficoVentilometria, 5> GraficosVentilometria;
    int GraficoCentral = 0;
    std::array<int, 2> RegistroLimiar{-1, -1};
    int LimiarArrastado = 2;
    int PontoRegua = 0;
    bool ArrastandoRegua = false;
    bool LimiaresAlterados = false;
    float CargaPico = 0;
    float FCPico = 0;

    QTabWidget *pPageControlGraficos;
    QWidget *pTabSheetGraficosEsforco;  // "Esforço"
    TnaxGraph *pSLGgraphFC;
    TnaxGraph *pSLGgraphPA;
    TnaxGraph *pSLGgraphDP;
    TnaxGraph *pSLGgraphST;
    QWidget *pTabSheetVentilometria;    // "Ventilometria"
    TnaxGraph *pNaxGraphCentro;
    TnaxGraph *pNaxGraph1;
    TnaxGraph *pNaxGraph2;
    TnaxGraph *pNaxGraph3;
    TnaxGraph *pNaxGraph4;
    QCheckBox *pCheckBoxMarcarLVI;
    QCheckBox *pCheckBoxMarcarLVII;
    QCheckBox *pCheckBoxReguaAuxiliar;
    QCheckBox *pCheckBoxExibirLimiarGraficosMenores;
    QComboBox *pComboBoxMedia;
    QLabel *pPanelTempo_LVI, *pPanelFC_LVI, *pPanelCarga_LVI, *pPanelVO2Limiar_LVI, *pPanelVE_LVI,
        *pPanelPercFCMax_LVI, *pPanelPercCargaMax_LVI, *pPanelPercVO2Max_LVI;
    QLabel *pPanelTempo_LVII, *pPanelFC, *pPanelCarga, *pPanelVO2Limiar, *pPanelVE_LVII, *pPanelPercFCMax,
        *pPanelPercCargaMax, *pPanelPercVO2Max;
    QLabel *pPanelTempoMax, *pPanelFCMax, *pPanelCargaMax, *pPanelVO2Max, *pPanelVEMax, *pPanelReservaVent;
    QPushButton *pBotaoOk;
    QPushButton *pButtonCancelar;

    // The five ventilometry charts by position (centre, then 1 to 4).
    std::array<TnaxGraph *, 5> Controles() const;
    // The logical graph a chart shows (-1 for none of the five).
    int GraficoDoControle(const TnaxGraph *controle) const;

    // Tests: calls of MontaGraficos.
    static inline int ChamadasMontaGraficos = 0;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void CriaControles();
    void Prepara();
    void LeExame();
    // The row a mark stands for: -1 is row 0 for LV I and the last row for LV II; an index past
    // the rows is the last row. -1 without rows.
    int LinhaDoLimiar(int limiar) const;
    // The logical graph's X value of a row (or of a group's averages).
    double ValorX(int grafico, double minutos, double carga, int fc) const;
    void Repinta(bool todos);
    bool MarcaVisivel(int limiar) const;

    TConfiguracoesGerais *configuracoes_;
    bool fechado_ = false;
};

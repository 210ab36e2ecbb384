#pragma once
// TpFrmConfigGraficos: the colour dialog of one trend graph: plot-area, major-grid, minor-grid
// and pen colours and the pen width, tried on a small preview graph that draws a sample line.
// The caller sets Grafico to its graph and shows the dialog modally; OK (modal result 1) gives
// the preview's five values to that graph. Shown without a graph it keeps its first look and OK
// changes nothing.
//
// Window thread only. Created on demand with an owner into pFrmConfigGraficos; the caller frees
// it. It owns its controls and the preview, never Grafico.

#include "platform/ui/ModalDialog.h"

class QComboBox;
class QLabel;
class QPushButton;
class TFormaCor;
class TnaxGraph;

class TpFrmConfigGraficos : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    explicit TpFrmConfigGraficos(QWidget *owner = nullptr);
    ~TpFrmConfigGraficos() override;

    // The graph being edited; not owned. Null at construction.
    TnaxGraph *Grafico = nullptr;

    // Runs whenever the dialog is shown: with a graph, the preview, the width list, the shapes
    // and the caption take the graph's values.
    void FormShow();
    void pBotaoCorDoFundoClick();
    void pBotaoGridMaiorClick();
    void pBotaoGridMenorClick();
    void pBotaoTracadoClick();
    void pComboBoxEspessuraClick();
    void pBotaoOkClick();
    // Draws the preview's sample line afresh.
    void DesenhaExemplo();

    // ---- Controls (owned by the dialog) ----
    TnaxGraph *pGraficoEx;
    TFormaCor *pShapeCorFundo, *pShapeCorGridMaior, *pShapeCorGridMenor, *pShapeCorTracado;
    QPushButton *pBotaoCorDoFundo, *pBotaoGridMaior, *pBotaoGridMenor, *pBotaoTracado;
    QLabel *Label1; // "Espessura do traço"
    QComboBox *pComboBoxEspessura;
    QPushButton *pBotaoOk, *pBotaoCancelar;

protected:
    void showEvent(QShowEvent *event) override;
};

// The graph colour dialog while one is open; null otherwise (set and cleared by the caller).
extern TpFrmConfigGraficos *pFrmConfigGraficos;

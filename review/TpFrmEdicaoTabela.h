#pragma once
// TpFrmEdicaoTabela: edits the current row of the record tables' page that opened it, through
// data-aware edits: an ECG strip record (kind 10), a blood-pressure record (20) or a
// ventilometry row (30, also any other kind). Showing it puts the row in edit; Enter in a
// number edit posts and edits again; "&OK" posts and closes with 1, "&Cancelar" cancels and
// closes with 2. For an ECG record every post also writes the edited rhythm-lead measures into
// the record's 13-lead measure arrays (AtualizaMedidasDoCanal). Leaving the pressure or
// ventilometry heart rate asks whether to keep a change the other tables will not see; No
// cancels the row's edit. Leaving the systolic pressure or the pressure heart rate sets the
// double product.
//
// Window thread only. The table window creates it (as owner), sets TipoTabela, shows it modally
// and frees it. It needs pDataModuleKinvexFirebird at construction and does not own it.

#include "review/FormularioDaRevisao.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace platform::db {
class TClientDataSet;
}

class TpFrmEdicaoTabela : public FormularioDaRevisao<TpFrmEdicaoTabela> {
    Q_OBJECT
public:
    static constexpr int TabelaECG = 10;
    static constexpr int TabelaPressao = 20;
    static constexpr int TabelaVentilometria = 30;

    explicit TpFrmEdicaoTabela(QWidget *owner);
    ~TpFrmEdicaoTabela() override;

    // Which row is edited; read when the editor shows.
    int TipoTabela = TabelaECG;
    // The dataset edited, chosen by the kind when the editor shows (null before).
    platform::db::TClientDataSet *DataSetEditado = nullptr;

    QStackedWidget *pPanelFundo;
    QWidget *pPanelRegistroECG;
    QWidget *pPanelRegistroPressao;
    QWidget *pPanelVentilometria;
    // ECG record.
    QLineEdit *pDBEditTempoECG;        // "Tempo", read-only
    QLineEdit *DBEdit10;               // "FC"
    QLineEdit *pDBEditEstagioNomeECG;  // "Estágio"
    QLineEdit *pDBEditSTJ;             // "STJ"
    QLineEdit *pDBEditSTY;             // "STY"
    QLineEdit *pDBEditIncST;           // "IncST"
    QLineEdit *pDBEditAmpR;            // "AmpR"
    QLineEdit *pDBEditVO2;             // "VO2", read-only
    QLineEdit *pDBEditMET;             // "MET", read-only
    // Blood-pressure record.
    QLineEdit *pDBEditEstagioNomePressao; // "Estágio"
    QLineEdit *pDBEditTempoPressao;       // "Tempo", read-only
    QLineEdit *pDBEditPAS;                // "PAS"
    QLineEdit *pDBEditPAD;                // "PAD"
    QLineEdit *pDBEditDP;                 // "DP", read-only
    QLineEdit *pDBEditFCPressao;          // "FC"
    // Ventilometry row.
    QLineEdit *pDBEditFCVentilometria; // "FC"
    QLineEdit *pDBEditFR;              // "FR"
    QLineEdit *pDBEditVC;              // "VC"
    QLineEdit *pDBEditVE;              // "VE"
    QLineEdit *pDBEditTempoVentilometria;   // "Tempo"
    QLineEdit *pDBEditEstagioVentilometria; // "Estágio"
    QPushButton *pBotaoOk;       // "&OK"
    QPushButton *pBotaoCancelar; // "&Cancelar"

    // Writes the STJ, STY, IncST and AmpR edits into element CanalRitmo of the record's
    // NivelPTJ, NivelST, InclST and AmplR arrays (an edit whose text is not a number leaves
    // its element as it was). Every array is read first: one that is not 13 values raises
    // records::EBlobInvalido and none is changed.
    void AtualizaMedidasDoCanal();

    void pBotaoOkClick();
    void pBotaoCancelarClick();
    // Enter in a number edit.
    void DBEdit10KeyDown();
    // Leaving PAS, the pressure heart rate and the ventilometry heart rate.
    void DBEdit10Exit();
    void FcExitRegistroPressao();
    void FcExitVentilometria();

    // Escape and the close box: as "&Cancelar", so no row is left half edited.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow() override;
    bool Editando() const;
    // Dp = Pas × Fc when the pressure row is in edit.
    void CalculaDp(int linha);
    // The heart-rate question; No cancels the edit (reported at `linha`).
    void PerguntaFC(int linha);
    void FocoMudou(QWidget *antes, QWidget *agora);
    // Runs a handler of the user's action; what it raises goes to the application's handler.
    void Executa(QObject *origem, void (TpFrmEdicaoTabela::*handler)());
};

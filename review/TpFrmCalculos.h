#pragma once
// TpFrmCalculos: the results window ("Cálculos"). Its pages hold the exam's results and the
// inputs the computation cannot know; it is also created without being shown only to run the
// computations (CalculaResultados, ClassificaAptidao, AtualizaRegistrosEsforcoMaximo and the
// scores), which it forwards to its own TCalculosExame over the program's data module and
// settings store. Without both (a program not started) the operations do nothing.
//
// Window thread only. The creator owns each instance; while one exists pFrmCalculos refers to it
// (the constructor sets it, the destructor clears it). The call counters and the showing script
// are program-wide test hooks.

#include "platform/memtable/TSQLMemTable.h"
#include "review/FormularioDaRevisao.h"

#include <QMetaObject>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TCalculosExame;
class TConfiguracoesGerais;
class TRadioGroup;
class TSaidaDeControle;
namespace platform::db {
class TDBGrid;
}

class TpFrmCalculos : public FormularioRoteirizado<TpFrmCalculos> {
    Q_OBJECT
public:
    explicit TpFrmCalculos(QWidget *owner);
    // With the settings whose prescription patterns the window lists and adds to (null: none).
    TpFrmCalculos(QWidget *owner, TConfiguracoesGerais *configuracoes);
    ~TpFrmCalculos() override;

    // Shows the window modally and returns its modal result; with a script, the script answers
    // in the user's place. FormShow runs first, FormClose after.
    int ShowModal();

    // ---- The window (TpFrmCalculosPaginas.cpp) ----
    // The percentages, both rows in edit, the units and labels of the exam's ergometer, the
    // members cleared, the prescription loaded.
    void FormShow();
    // Confirms a pending peak-effort change, writes recomputed peak values back into the records,
    // stores the prescription and posts both rows.
    void FormClose();
    // The five percentage panels ("##0.0").
    void MostraPercentuais();
    // The speed (or load) and the distance from the row into their boxes, in the configured unit.
    void MostraVelocidade();
    void MostraDistancia();
    // Asks whether edited peak-effort values stand (22115 + 22114 under 49941, Yes/No); without
    // an edit or on No the row's pending changes go back. True unless the answer is No.
    bool ConfirmaAlteracaoEsforcoMaximo();
    void EditEsforcoMaximoChange();
    void pTabSheetEsfMaximoShow();
    void pTabSheetEsfMaximoHide();
    void pTabSheetCalcBasicosHide();
    // The boxes' text into the row, only when it is no longer the text the window put there.
    void pEditVelocidadeExit();
    void pEditDistanciaExit();
    // Key filters: the distance box and grade edit, the speed box, the heart rates (0-240), the
    // pressures (0-300).
    void pDBEditDistanciaPercorridaKeyPress(QLineEdit &edit, QChar &tecla);
    void pEditVelocidadeKeyPress(QChar &tecla);
    void pDBEditFCMaxEditavelKeyPress(QLineEdit &edit, QChar &tecla);
    void pDBEditPSPreEsfEditavelKeyPress(QLineEdit &edit, QChar &tecla);
    // The blood-pressure response phrases: the library, and the phrase filter on entering a combo.
    void pBotaoRespostaPAClick();
    void pDBLookupComboBoxRespPAEnter();
    void pBotaoGrupoFuncionalClick();
    void DBComboBoxTabelaClick();
    // The scores page: its exit handlers attached on entering and detached on leaving.
    void pTabSheetEscoresEnter();
    void pTabSheetEscoresExit();
    void pTabSheetEscoresShow();
    void RecalculaEscoresDukeVA();
    void RecalculaEscoreVA();
    void RecalculaQuedaFC();
    void pDBEditEscoreDukeChange();
    void pDBEditEscoreVAChange();
    void pBotaoPrecisaoClick();
    // The number of exit handlers attached now (the scores page's inputs).
    int SaidasLigadas() const { return int(saidasEscores_.size()); }

    // ---- The exercise prescription (TpFrmCalculosZonas.cpp) ----
    // The window's zones, in Ordem order once loaded; every post recomputes both heart rates.
    platform::memtable::TSQLMemTable pmemtbZonas{QStringLiteral("pmemtbZonas")};
    // The heart rate of one zone limit: `porcentagem` % of the reference's heart rate ("FC Pico"
    // the predicted maximum, "FC Max" the maximum reached, "LV I"/"LV II" the heart rate of the
    // ventilometry row marked as that threshold, which becomes the current ventilometry row; a
    // row past the last is the last). 0 for an unmarked threshold or any other text.
    double CalculaFCZona(const QString &referencia, double porcentagem);
    // Checks the zones (names unique and filled, both limits given); the first problem is shown,
    // its row made current and the prescription page activated. True when all pass.
    bool ValidaZonas();
    // The pattern choice and the exam's zones into the window.
    void CarregaPrescricao();
    // Refuses while the zones do not pass ValidaZonas.
    bool FormCloseQuery();
    // The pattern choice (when one) and the zones back into the exam.
    void GravaPrescricao();
    void pmemtbZonasBeforePost();
    void pDBLookupComboBoxPadraoPrescricaoClick();
    void pBotaoZonasAdicionarClick();
    void pBotaoZonasRemoverClick();
    void pBotaoMoverCimaClick();
    void pBotaoMoverBaixoClick();
    void pBotaoSalvarPadraoPrescricaoClick();
    // The zone grid's keys, as the settings dialog's zone grid takes them.
    void pDBGridZonasTreinamentoKeyPress(QChar &tecla);
    void pDBGridZonasTreinamentoKeyDown(int &tecla, Qt::KeyboardModifiers estado);
    // The pattern combo's key: the IdPadraoPrescricao shown, 0 for none.
    int ChavePadraoPrescricao() const;
    void DefineChavePadraoPrescricao(int id);

    // QDialog: closing asks FormCloseQuery first.
    void done(int result) override;

    // Computes and posts the exam's derived values and fills the empty score fields.
    void CalculaResultados();
    // Classifies the fitness and functional group (left in edit).
    void ClassificaAptidao();
    // Writes edited peak-effort values back into the records.
    void AtualizaRegistrosEsforcoMaximo();
    // The score operations (the scores row in edit).
    void CalculaEscoreDuke();
    void CalculaEscoreVA();
    void AvaliaRecuperacaoFC();
    void CalculaDepressaoMaxST();
    void BuscaFCPrimeiroMinuto();
    bool IdadeNaFaixa() const;

    // The computations themselves (null without the data module or the settings).
    TCalculosExame *Calculos() const { return calculos_.get(); }

    QTabWidget *pPageControlCalculos;
    QWidget *pTabSheetCalcBasicos;     // "Básicos"
    QWidget *pTabSheetCalcEstendidos;  // "Estendidos"
    QWidget *pTabSheetEsfMaximo;       // "Esforço máximo"
    QWidget *pTabSheetEscores;         // "Escores"
    QWidget *pTabSheetPrescricao;      // "Prescrição de Exercícios"
    QPushButton *pBotaoOk;             // "&OK"

    // "Básicos"
    QLineEdit *pDBEditVO2Max, *pDBEditDuracaoDaProva, *pDBEditFCMax, *pDBEditPSMax, *pDBEditPSPreEsf;
    QComboBox *pDBComboBoxAptidao, *pDBComboBoxGrupoFuncional, *DBComboBoxTabela;
    QLineEdit *pEditDistancia;
    QLabel *pLabelDistancia, *pLabelUnidadeDistancia;
    QPushButton *pBotaoGrupoFuncional; // "&Classificar"
    QPushButton *pBotaoRespostaPAS, *pBotaoRespostaPAD;
    QComboBox *pDBLookupComboBoxRespPAS, *pDBLookupComboBoxRespPAD;
    QLineEdit *pDBEditRespPAS, *pDBEditRespPAD;
    QLineEdit *pDBEditErgometro, *pDBEditProtocolo;
    // "Estendidos"
    QLineEdit *pDBEditMVO2Max, *pDBEditDeficitCrono, *pDBEditReservaCrono, *pDBEditMAI, *pDBEditFAI,
        *pDBEditDeficitFuncVE, *pDBEditVariacaoPAS, *pDBEditVariacaoPAD;
    QLabel *pPanelPercentualFC, *pPanelPercentualDC, *pPanelPercentualDS, *pPanelPercentualDP, *pPanelPercentualMET;
    // "Esforço máximo"
    QLineEdit *pDBEditDuracaoEditavel, *pDBEditFCMaxEditavel, *pDBEditPSMaxEditavel, *pDBEditPSPreEsfEditavel,
        *pDBEditPDMaxEditavel, *pDBEditPDPreEsfEditavel, *pDBEditFCPreEsfEditavel, *pDBEditInclMax;
    QComboBox *pDBComboBoxTabelaEsforco;
    QLineEdit *pEditVelocidade;
    QLabel *pLabelVelocidade, *pLabelUnidadeVelocidade, *pLabelInclinacao, *pLabelUnidadeInclinacao;
    // "Escores"
    QLineEdit *pDBEditTempoDeTeste, *pDBEditDepressaoMaxST, *pDBEditEscoreDuke, *pEditClassificacaoDuke;
    QLineEdit *pDBEditTempoDeEsforco, *pDBEditDepMaxST, *pDBEditDeltaPAS, *pDBEditEscoreVA, *pEditClassificacaoVA;
    QLineEdit *pDBEditFCEsforcoMaximo, *pDBEditFCPrimeiroMinuto, *pEditAlteracaoFC;
    TRadioGroup *pDBRadioGroupAngina, *pDBRadioGroupInsuficiencia;
    QLabel *pLabelTempoDuke, *pLabelTempoVA;
    QPushButton *pBitBtnInfoDuke, *pBitBtnIfoVA, *pBitBtnInfoFC, *pBotaoPrecisao;
    QComboBox *pDBLookupComboBoxPadraoPrescricao;
    platform::db::TDBGrid *pDBGridZonasTreinamento;
    QPushButton *pBotaoZonasAdicionar, *pBotaoZonasRemover, *pBotaoMoverCima, *pBotaoMoverBaixo;
    QPushButton *pBotaoSalvarPadraoPrescricao;

    // Tests: calls counted since ZeraContadores.
    static inline int Criados = 0;
    static inline int ChamadasCalculaResultados = 0;
    static inline int ChamadasClassificaAptidao = 0;
    static inline int ChamadasAtualizaRegistrosEsforcoMaximo = 0;
    static void ZeraContadores();

protected:
    void keyPressEvent(QKeyEvent *evento) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void MontaBasicos();
    void MontaEstendidos();
    void MontaEsforcoMaximo();
    void MontaEscores();
    void PaginaMudou(int indice);
    void MostraPrecisao();
    void MostraInfoEscore(int titulo, int pagina);
    void RadioParaCampo(TRadioGroup *grupo, const char *campo);
    void CamposParaRadios();
    void MontaPrescricao();
    void ListaPadroes();
    void MoveZona(int passo);

    std::unique_ptr<TCalculosExame> calculos_;
    TConfiguracoesGerais *configuracoes_;
    QWidget *paginaAtual_ = nullptr;
    // The texts the window last put in the speed and distance boxes.
    QString velocidadeMostrada_, distanciaMostrada_;
    // The exit signals of the scores page's inputs and the connections attached to them.
    std::vector<std::pair<TSaidaDeControle *, bool>> saidasDosEscores_; // (input, Duke and VA)
    std::vector<QMetaObject::Connection> saidasEscores_;
};

// The results window while one exists (null otherwise). Not owned.
extern TpFrmCalculos *pFrmCalculos;

#pragma once
// TpFrmDialogoConfigGerais: the general settings dialog "Configurações Gerais" and, through
// TConfiguracoesGerais, the workstation's configuration store. Its nine pages hold every control
// that mirrors a setting, named as the rest of the program knows them; other subsystems read
// the store's members and some of these controls directly through pFrmDialogoConfigGerais.
//
// Change events. The class library raises a control's change or click event when the program
// sets its value, and the load relies on that for the dialog's handlers. The same holds here:
//   - check boxes: toggled (any change of the state, by the user or by setChecked);
//   - radio groups (TRadioGroup): Click on any change of the item index;
//   - line edits: textChanged (any change of the text, typed or set);
//   - the fitness notebook: currentChanged of its page;
//   - combo boxes: activated only, so a selection made by the program raises nothing, as with
//     the class library's combo boxes.
// ConfiguracaoAlterada is bound this way to the controls listed with it below.
//
// Window thread only. One instance, made at program start and kept for the whole run in
// pFrmDialogoConfigGerais; it owns its controls, ArquivoIni and the prescription tables.

#include "settings/ControlesConfiguracao.h"
#include "settings/TConfiguracoesGerais.h"

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;

class TpFrmDialogoConfigGerais : public QDialog, public TConfiguracoesGerais {
    Q_OBJECT
public:
    explicit TpFrmDialogoConfigGerais(QWidget *owner = nullptr);
    ~TpFrmDialogoConfigGerais() override;

    // Fills every member and control from WinKVX.ini (see TConfiguracoesGerais::LeArquivo),
    // then runs the ergometer refresh for the kind loaded. Clears ConfiguracaoModificada and
    // leaves DialogoAlterado as the controls' handlers left it.
    void CarregaConfiguracoes();
    // Takes the values that live in controls, then writes the store's keys
    // (TConfiguracoesGerais::EscreveArquivo); a refused write raises EIniFileException.
    void SalvaConfiguracoes();
    // When ConfiguracaoModificada is set, asks whether to save (string 37075, Yes/No, No the
    // default) and saves on Yes; clears the flag either way.
    void PerguntaSalvarConfiguracoes();

    // The blood-pressure measurement alert as the exam monitor window reads it: on or off, and
    // the seconds before and after the registration. Window thread only.
    bool GetApresentarAlertaDeMedicaoDePressao() const { return ApresentarAlertaDeMedicaoDePressao; }
    std::uint8_t GetSegundosAlertaAntesDoEstagio() const { return SegundosAlertaAntesDoEstagio; }
    std::uint8_t GetSegundosAlertaDepoisDoEstagio() const { return SegundosAlertaDepoisDoEstagio; }

    // The ergometer refresh of the "Comunicação" page (model lists, ports, active protocol),
    // registered by that page; without one, only the data module's ErgometroPadrao follows.
    using TAplicaTipoErgometro = std::function<void(bool forcar)>;
    void RegistraAplicaTipoErgometro(TAplicaTipoErgometro aplica) { aplicaTipoErgometro_ = std::move(aplica); }
    void AplicaTipoErgometro(bool forcar);

    // Handlers that belong to the store. FormActivate runs whenever the dialog becomes the
    // active window: the focus goes to the current page, on the fitness page to the button of
    // the table shown.
    void FormActivate();
    void ConfiguracaoAlterada();
    void pBotaoAHAClick();
    void pBotaoCooperClick();

    // ---- Controls ----
    QTabWidget *pPageControlConfig;
    QWidget *pTabSheetUsuario, *pTabSheetErgometros, *pTabSheetProtocolos, *pTabSheetAptidao, *pTabSheetAmbiente,
        *pTabSheetNomesCanais, *pTabSheetImpressao, *pTabSheetConfigDicom, *pTabSheetVentilometria;
    QPushButton *pBotaoOk, *pBotaoCancelar;

    // "Comunicação".
    QCheckBox *pCheckBoxUsarMedidorPressao, *pCheckBoxMedirPressaoAuto;
    QLineEdit *pEditTempoFimEstagio;
    QLabel *pLabelTempoFimEstagio;
    QComboBox *pComboBoxModeloMedidorPressao, *pComboBoxSeriaisMedidorPressao;
    QLineEdit *pMaskEditIncrementoPressao;
    QComboBox *pComboBoxErgometro;
    QGroupBox *pGroupBoxErgometro;
    QComboBox *pComboBoxControlaErgometro, *pComboBoxModeloErgometro, *pComboBoxLubAutomatica,
        *pComboBoxSeriaisErgometro;

    // "Protocolos".
    QCheckBox *pCheckBoxTreinamento;
    QPushButton *pBotaoConfiguraRecuperacao;

    // "Aptidão cardiorespiratória".
    QPushButton *pBotaoAHA, *pBotaoCooper;
    QStackedWidget *pNotebookTabelaAptidao;

    // "Ambiente".
    QCheckBox *pCheckBoxFiltroRede, *pCheckBoxFiltroMuscular;
    TRadioGroup *pRadioGroupNroCanais;
    QComboBox *pComboBoxDerivacao1, *pComboBoxDerivacao2, *pComboBoxDerivacao3;
    QCheckBox *pCheckBoxAmpRVisivel, *pCheckBoxNivelSTVisivel, *pCheckBoxNivelPTJVisivel, *pCheckBoxInclSTVisivel;
    QComboBox *pComboBoxUnidadeVelocidade, *pComboBoxUnidadeAmplitude;
    QCheckBox *pCheckBoxPosAutomaticoCampo;
    QLabel *pLabelTempoPosY;
    QComboBox *pComboBoxTempoAposY;
    QCheckBox *pCheckBoxRegistroAutomaticoAtivo;
    TRadioGroup *pRadioGroupRegistroAutomatico;
    QCheckBox *pCheckBoxRegistroAutomaticoPressao, *pCheckBoxPedirConfirmAntesDeMudarFase;
    QComboBox *pComboBoxVersaoDoEletro;
    QCheckBox *pCheckBoxPararInativo, *pCheckBoxDetectarMarcapasso;
    TRadioGroup *pRadioGroupFrequenciaRede, *pGroupBoxCronoEstagios;
    QCheckBox *pCheckBoxMostraBarraDetalhes, *pCheckBoxMostraBarraFerramentas, *pCheckBoxTendenciasVisivel,
        *pCheckBoxMedidasVisivel, *pCheckBoxMediasVisivel, *pCheckBoxVentilometriaVisivel;

    // "Nomes dos Canais": pEditNomeCanal1_12_13Der .. pEditNomeCanal13_12_13Der and
    // pEditNomeCanal1_3Der .. pEditNomeCanal3_3Der.
    std::array<QLineEdit *, 13> pEditNomeCanal_12_13Der;
    std::array<QLineEdit *, 3> pEditNomeCanal_3Der;

    // "Impressão".
    TPainelCor *pPanelBarraCabecalho, *pPanelBarraBloco;
    TFormaCor *pShapeFC, *pShapePas, *pShapeST, *pShapeDP, *pShapeVE, *pShapeVECarga;
    QComboBox *pComboBoxEspessura;
    QCheckBox *pCheckBoxRegistroComGrade, *pCheckBoxRegistroColorido, *pCheckBoxImpressaoMedias,
        *pCheckBoxImpressaoOnLine, *bCheckBoxImprimePressaoNoECG;
    QComboBox *pComboBoxTipoRegistroLongo, *pComboBoxEspessuraRegistro, *pComboBoxEspessuraDaGrade;
    // pCheckBoxCanalDI .. pCheckBoxCanalCM5, in channel order.
    std::array<QCheckBox *, 13> pCheckBoxCanal;
    QCheckBox *pCheckBoxImpressaoNormal, *pCheckBoxImpressaoPorImagens;
    QComboBox *pComboBoxResolucaoDasImagensAoImprimir;

    // "Dicom".
    QLineEdit *pEditServidorWorklist, *pEditPortaServidorWorklist, *pEditCalledAEWorklist, *pEditLocalAEWorklist;
    QLineEdit *pEditServidorEnvio, *pEditPortaServidorEnvio, *pEditLocalAEEnvio, *pEditCalledAEEnvio;
    QCheckBox *pCheckBoxApagaArquivos;
    QComboBox *pComboBoxTipoDeImagemDicom;

    // "Ventilometria".
    QCheckBox *pCheckBoxVentilometria;
    QLineEdit *pEditFatorCorrecaoVE, *pEditIntervaloDeCaptura;
    QCheckBox *pCheckBoxMonitorVentilometriaRecuperacao;
    TRadioGroup *pRadioGroupSegundoGrafico;

protected:
    void changeEvent(QEvent *event) override;

private:
    // Builders of the pages (TpFrmDialogoConfigGeraisPaginas.cpp).
    void CriaPaginas();
    void CriaUsuario();
    void CriaComunicacao();
    void CriaProtocolos();
    void CriaAptidao();
    void CriaAmbiente();
    void CriaNomesCanais();
    void CriaImpressao();
    void CriaDicom();
    void CriaVentilometria();
    void LigaConfiguracaoAlterada();

    // The load's control steps, in its order, and what the save takes from controls.
    void MostraNosControles();
    void ColheDosControles();

    TAplicaTipoErgometro aplicaTipoErgometro_;
};

// The one settings dialog and store of the run; null before it is made. Window thread only.
extern TpFrmDialogoConfigGerais *pFrmDialogoConfigGerais;

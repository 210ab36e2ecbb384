#pragma once
// TpFrmProtocoloRampa: the dialog "Parâmetros do Protocolo de Rampa", in which the start and
// end values, the test time and the target VO2 of a ramp are set just before exercise starts
// (TProtocoloRampa holds the values and computes the ramp). The exam monitor window writes the
// start values (or -1 in VelocidadeInicial and CargaInicial, so that the dialog takes them from
// the protocol's stage), shows it modally and reads the intervals, start values and step counts
// back; its ramp timers read the step counts at every tick, and only while the dialog is not
// shown.
//
// What the opening reads: the settings store through pFrmDialogoConfigGerais (its
// pGroupBoxCronoEstagios item 1: the stage clock counts down), the current rows of the data
// module's Ergometrias (Peso), Protocolos (Tipo_Velocidade) and Estagios (Velocidade, Elevacao,
// TempoRampaProva), and the exam monitor window through MonitorRampa() (IMonitorRampa.h).
// Without a settings dialog the ramp takes TConfiguracaoRampa's defaults; without a data
// module or a current row, 0 and empty texts.
//
// Window thread only. One instance, made at program start and kept for the whole run in
// pFrmProtocoloRampa; its values persist between showings.

#include "platform/ui/ModalDialog.h"
#include "settings/TProtocoloRampa.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TEntradaNumerica;
class TRadioGroup;

class TpFrmProtocoloRampa : public platform::ui::ModalDialog, public TProtocoloRampa {
    Q_OBJECT
public:
    explicit TpFrmProtocoloRampa(QWidget *owner = nullptr);
    ~TpFrmProtocoloRampa() override;

    // Handlers, as the controls run them; tests may call them directly.
    void FormShow();
    void pEditVelInicialExit();
    void pEditVelFinalExit();
    void pEditInclinacaoInicialExit();
    void pEditInclinacaoFinalExit();
    void pEditVO2CalculadoExit();
    void pEditCadenciaExit();
    void pMaskEditTempoTesteExit();
    void pRadioGroupTipoRampaClick();
    void pBotaoOKClick();

    // ---- Controls, top to bottom ----
    QLineEdit *pMaskEditTempoTeste;
    QGroupBox *pGroupBoxVelocidade;
    QLineEdit *pEditVelInicial, *pEditVelFinal, *pEditRazaoVel;
    QLabel *pLabelUnidadeVelocidadeInicial, *pLabelUnidadeVelocidadeFinal, *pLabelUnidadeRazaoVelocidade;
    QGroupBox *pGroupBoxInclinacao;
    QLineEdit *pEditInclinacaoInicial, *pEditInclinacaoFinal, *pEditRazaoIncl;
    TRadioGroup *pRadioGroupTipoRampa;
    QGroupBox *pGroupBoxCadencia;
    QLineEdit *pEditCadencia;
    QGroupBox *pGroupBoxVO2;
    QLineEdit *pEditVO2Calculado, *pEditVO2Previsto;
    QPushButton *pBotaoOK;

protected:
    void MostraRampa() override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void CriaControles();
    // The window's speed unit: a km/h value as shown, a shown value in km/h.
    float VelocidadeMostrada(float kmh) const;
    float VelocidadeDigitada(float mostrada) const;
    // The field's value, as the edit shows it, kept for the exception handler.
    static void GuardaTextoAnterior(const QString &texto);
    QString TextoCarga(float carga) const;
    void MostraVelocidades();
    void MostraInclinacoes();
    void AvisaTempoInvalido();

    bool tempoInvalidoAoAbrir_ = false;
};

// The one ramp dialog of the run; null before it is made. Window thread only.
extern TpFrmProtocoloRampa *pFrmProtocoloRampa;

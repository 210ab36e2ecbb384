#pragma once
// TpFrmAjusteDaRampa: the dialog "Ajuste do Protocolo de Rampa", in which a running ramp is
// moved to another treadmill speed or grade, or another cycle load or cadence. On the
// treadmill it keeps the patient's effort: a new speed brings the grade, and a new grade the
// speed, of the same VO2 as the treadmill's present speed and grade (AjusteRampa.h). The exam
// monitor window stops its ramp timers, shows it modally and, after OK, reads
// VelocidadeDesejada and InclinacaoDesejada, or CargaDesejada, TipoCarga and CadenciaDesejada;
// Cancel (or Escape) changes nothing.
//
// What it reads: the settings store through pFrmDialogoConfigGerais, the ramp's exercise type
// from pFrmProtocoloRampa, and the exam monitor window through MonitorRampa(); without the
// window's treadmill object the treadmill's set-points are taken as 0, without its cycle
// ergometer object the store's limits apply.
//
// Window thread only. One instance, made at program start and kept for the whole run in
// pFrmAjusteDaRampa.

#include "platform/ui/ModalDialog.h"
#include "settings/IMonitorRampa.h"

#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TpFrmAjusteDaRampa : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    explicit TpFrmAjusteDaRampa(QWidget *owner = nullptr);
    ~TpFrmAjusteDaRampa() override;

    // ---- Values, in declaration order ----
    float VelocidadeDesejada = 0; // km/h
    float InclinacaoDesejada = 0; // %
    float CargaDesejada = 0;      // W or kgfm by TipoCarga
    float CadenciaDesejada = 0;   // rpm
    int TipoCarga = 0;            // 0 power in W, above 0 torque in kgfm
    QString TextoVelocidadeAoEntrar;
    QString TextoInclinacaoAoEntrar;

    // Handlers, as the controls run them; tests may call them directly.
    void FormShow();
    void pEditVelDesejadaEnter();
    void pEditVelDesejadaExit();
    void pEditInclinacaoDesejadaEnter();
    void pEditInclinacaoDesejadaExit();

    // ---- Controls ----
    QGroupBox *pGroupBoxVelocidade;
    QLineEdit *pEditVelAtual, *pEditVelDesejada;
    QLabel *pLabelUnidadeVelocidadeAtual, *pLabelUnidadeVelocidadeDesejada;
    QGroupBox *pGroupBoxInclinacao;
    QLineEdit *pEditInclinacaoAtual, *pEditInclinacaoDesejada;
    QLabel *pLabelUnidadeElevacao1, *pLabelUnidadeElevacao2;
    QPushButton *pBotaoOK, *pBotaoCancelar;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void CriaControles();
    bool Esteira() const;
    bool Milhas() const;
    QString TextoVelocidade(float kmh) const;
    QString TextoCarga(float carga) const;
    TEsteiraRampa EstadoEsteira() const;
    void MostraEsteira();
};

// The one ramp adjustment dialog of the run; null before it is made. Window thread only.
extern TpFrmAjusteDaRampa *pFrmAjusteDaRampa;

#pragma once
// TpFrmRecuperacao: the dialog "Recuperação", which holds how the treadmill is slowed in the
// recovery phase (a fixed speed and grade, or percentages of the last exercise values) and the
// minutes between the automatic records of recovery. Its fields are the stored recovery
// settings: it registers with the settings store when made (IRecuperacao), so the store's load
// fills them and its save writes them; the exam monitor window reads them when recovery starts.
// The speed unit shown follows the settings dialog's pComboBoxUnidadeVelocidade (item 0 mph),
// read at each use; the limits are the store's VelocidadeMaximaEsteira and
// InclinacaoMaximaEsteira. Without a settings dialog: km/h and limits of 0.
//
// OK takes over only what the user changed: a speed or grade is read back from its edit only
// when the edit's text differs from the value the dialog last showed there, so a value shown
// rounded (or converted to mph) is never written back rounded; the minutes change only when
// their text is a whole number from 1 to 9.
//
// Window thread only. One instance, made at program start after the settings dialog and kept
// for the whole run in pFrmRecuperacao.

#include "platform/ui/ModalDialog.h"
#include "settings/IRecuperacao.h"

#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TRadioGroup;

class TpFrmRecuperacao : public platform::ui::ModalDialog, public IRecuperacao {
    Q_OBJECT
public:
    // Registers with pFrmDialogoConfigGerais when it exists; the destructor unregisters.
    explicit TpFrmRecuperacao(QWidget *owner = nullptr);
    ~TpFrmRecuperacao() override;

    // ---- Fields, in declaration order ----
    QString DigitosAceitos = QStringLiteral("0123456789");
    float VelocidadeRecuperacao = 3.0f;      // km/h
    float PercVelocidadeRecuperacao = 40.0f; // % of the last exercise speed
    float InclinacaoRecuperacao = 0.0f;      // %
    float PercInclinacaoRecuperacao = 0.0f;  // % of the last exercise grade
    bool RecuperacaoFixa = true;
    bool Alterado = false;
    int TempoEntreRegistros = 3; // minutes, 1 to 9

    // IRecuperacao: the store's load and save.
    TValoresRecuperacao ValoresRecuperacao() const override;
    void AlteraValoresRecuperacao(const TValoresRecuperacao &valores) override;

    // Handlers, as the controls run them; tests may call them directly. The key handlers set
    // `tecla` to a null character to refuse the key, or change it.
    void FormShow();
    void FormClose(int resultado);
    void pRadioGroupTipoClick();
    void pEditKeyPress(QLineEdit *edit, QChar &tecla);
    void pEditVelocidadeExit();
    void pEditInclinacaoExit();
    void pEditTempoEntreRegistrosKeyPress(QChar &tecla);
    void pEditTempoEntreRegistrosExit();

    // ---- Controls ----
    TRadioGroup *pRadioGroupTipo;
    QGroupBox *pGroupBoxProtocolo;
    QLineEdit *pEditVelocidade, *pEditInclinacao, *pEditTempoEntreRegistros;
    QLabel *pLabelUnidadeVelocidade, *pLabelUnidadeInclinacao;
    QPushButton *pBotaoOk, *pBotaoCancelar;

    void done(int resultado) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void CriaControles();
    bool Milhas() const;
    // Shows a field's value in its edit and remembers the text as the field's.
    void MostraCampo(QLineEdit *edit, const QString &texto);
    void MostraFixo();
    void VoltaFoco(QLineEdit *edit);

    QString mostradoVelocidade_, mostradoInclinacao_; // the texts last shown from the fields
};

// The one recovery dialog of the run; null before it is made. Window thread only.
extern TpFrmRecuperacao *pFrmRecuperacao;

#pragma once
// TpFrmConfigurarPA: "Avisos - Protocolos", the imminent blood-pressure registration alert of the
// protocol page: on or off, and how many seconds before and after the registration the alert is
// given. The caller passes the current values to the constructor, shows the dialog modally and
// on OK (modal result 1) reads them back with the Pega... readers.
//
// The second counts fit one byte: the edits take digits only and refuse any keystroke or paste
// that would make the value larger than 255. An empty edit at OK raises the conversion error
// (platform::EConvertError) to the application's exception handler and the dialog stays open.
// Switched off, the edits are emptied and read-only and the counts given keep their values.
//
// Window thread only. Created for one modal use and freed by the caller; it owns its controls.

#include "platform/ui/ModalDialog.h"

#include <cstdint>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TpFrmConfigurarPA : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    TpFrmConfigurarPA(QWidget *owner, bool habilitado, std::uint8_t segundosAntes, std::uint8_t segundosDepois);
    ~TpFrmConfigurarPA() override;

    void FormShow();
    void pCheckBoxHabilitarAlertaDeRegistroIminenteClick();
    // Enables the labels and edits exactly when the alert is on; on, the edits show the counts,
    // off, they are emptied and read-only.
    void AtualizaControles();
    // OK: with the alert on, takes the two counts from the edits (EConvertError when one is not
    // a number, and the dialog stays open); modal result OK.
    void Button1Click();
    // Cancel.
    void Button2Click();

    bool PegaHabilitado() const { return Habilitado; }
    std::uint8_t PegaSegundosAntes() const { return SegundosAntes; }
    std::uint8_t PegaSegundosDepois() const { return SegundosDepois; }

    // ---- Controls (owned by the dialog) ----
    QCheckBox *pCheckBoxHabilitarAlertaDeRegistroIminente;
    QGroupBox *GroupBox1; // "Aviso de Registro de Pressão Iminente"
    QLabel *Label1;
    QLineEdit *pEditSegundosAntesRegistro;
    QLabel *Label2;
    QLineEdit *pEditSegundosDepoisRegistro;
    QPushButton *Button1; // "&OK"
    QPushButton *Button2; // "&Cancelar"

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool Habilitado;
    std::uint8_t SegundosAntes;
    std::uint8_t SegundosDepois;
};

// The alert dialog while one is open; null otherwise (set and cleared by the caller).
extern TpFrmConfigurarPA *pFrmConfigurarPA;

#pragma once
// TpFrmP300: the maintenance dialog "Configurações da P300" of the maker's own treadmill (model
// 10): the treadmill's usage hours, a lubrication started by hand and the notice that the
// silicone reservoir has been refilled. The main window sets the driver it serves when model 10
// is selected and installs the dialog's reply handler as the driver's OnResposta; the handler
// keeps the usage hours and raises the dialog, once a run, when the treadmill reports the
// reservoir low.
//
// Window thread only. One instance, made by the program entry and kept for the whole run in
// pFrmP300. The driver is not owned: when the main window frees it the dialog serves none.

#include "devices/TEsteira.h"
#include "platform/ui/ModalDialog.h"

#include <QPointer>
#include <QString>

#include <cstdint>

class QLabel;
class QPushButton;

class TpFrmP300 : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    explicit TpFrmP300(QWidget *owner = nullptr);
    ~TpFrmP300() override;

    // The treadmill driver served; null: none (then the dialog says the treadmill is not
    // ready and every command reports it not connected).
    void SetEsteira(TEsteira *esteira) { esteira_ = esteira; }
    TEsteira *Esteira() const { return esteira_; }

    // The handler to install as the driver's OnResposta: the dialog's reply handler while the
    // dialog lives, nothing after.
    TEsteira::TRespostaEvent ManipuladorResposta();

    // Handlers, as the form runs them; tests may call them directly.
    void FormShow();
    void pBotaoLubrificarClick();
    void pBotaoReservatorioCheioClick();
    void BotaoIgnorarClick();
    // A complete reply of the treadmill (bytes as the driver describes them).
    void Resposta(TEsteira *Sender, const std::uint8_t *Resposta, int Quantidade);

    // The treadmill reported its silicone reservoir low in the reply that raised the dialog.
    bool ReservatorioBaixo = false;
    // The message being composed for pLabelMensagem1.
    QString Mensagem;

    // Whether the reply handler has raised the dialog in this run; tests only: forgets it.
    static bool AvisoReservatorioExibido();
    static void EsqueceAvisoReservatorio();

    // ---- Controls (owned by the dialog) ----
    QLabel *pLabelAvisarHoras1, *pLabelHoras, *pLabelAvisarHoras2, *Label2, *pLabelMensagem1;
    QPushButton *BotaoIgnorar, *pBotaoLubrificar, *pBotaoReservatorioCheio;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPointer<TEsteira> esteira_;
};

// The one maintenance dialog of the run; null before the program entry makes it.
extern TpFrmP300 *pFrmP300;

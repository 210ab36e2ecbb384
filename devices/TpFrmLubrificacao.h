#pragma once
// TpFrmLubrificacao: the progress dialog "Lubrificação Esteira Palvera 300" of a lubrication of
// the maker's own treadmill (model 10). Three pages: "Inicio" (the rules of the procedure),
// "Aguarde" (the treadmill is being lubricated: a progress text whose dots cycle and the ratchet
// animation) and "Fim". The treadmill's lubrication notice (WM_LUBRIFICACAO, 1 running, 0
// refused) drives it; the lubrication counts as over 276.5 s after it started, and finishing
// stops the belt (speed 0, grade 0). While a lubrication runs the dialog cannot be closed.
//
// Window thread only. One instance, made by the program entry and kept for the whole run in
// pFrmLubrificacao. Its timer and its start instant run on the clock it is given (a test's
// virtual clock, or the real one), the ticks delivered on the window thread. The treadmill is
// the main window's, set by the main window (not owned; null: none).

#include "platform/timer/Clock.h"
#include "platform/ui/ModalDialog.h"

#include <QPointer>

#include <cstdint>

class QLabel;
class QPushButton;
class QStackedWidget;
class TAnimacao;
class TEsteira;

namespace platform::timer {
class WindowTimer;
}

class TpFrmLubrificacao : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    // The lubrication counts as over this long after it started.
    static constexpr std::int64_t DuracaoLubrificacaoMs = 276500;
    static constexpr int IntervaloTimerMs = 800;

    explicit TpFrmLubrificacao(QWidget *owner = nullptr,
                               platform::timer::Clock &clock = platform::timer::Clock::steady());
    ~TpFrmLubrificacao() override;

    void SetEsteira(TEsteira *esteira) { esteira_ = esteira; }
    TEsteira *Esteira() const { return esteira_; }

    // Handlers, as the form runs them; tests may call them directly.
    void FormShow();
    // WM_LUBRIFICACAO: 1 the treadmill is lubricating, 0 it refused.
    void WMLubrificacao(quintptr wParam);
    void TimerLubrificacaoTimer();
    // The end: timer and animation off, page "Fim", the belt stopped, closing allowed.
    void Finaliza();

    // The instant (ms of the clock) the lubrication started: -1 before any, 0 once finished.
    std::int64_t InicioLubrificacao() const { return inicio_; }
    int Pontos() const { return pontos_; }
    bool PodeFechar() const { return podeFechar_; }
    bool TimerAtivo() const;
    // The page shown: "Inicio", "Aguarde" or "Fim".
    QString PaginaAtual() const;

    // ModalDialog: closing is refused while a lubrication runs; an allowed close lets the
    // treadmill go (no reply handler, no lubrication window).
    void done(int result) override;

    // ---- Controls (owned by the dialog) ----
    QStackedWidget *pNotebookFases;
    QPushButton *Button1, *Button2;
    QLabel *Label11;
    TAnimacao *pCatraca;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void MostraPagina(const char *nome);

    platform::timer::Clock &clock_;
    platform::timer::WindowTimer *timer_;
    QPointer<TEsteira> esteira_;
    std::int64_t inicio_ = -1;
    int pontos_ = 0;
    bool podeFechar_ = true;
};

// The one lubrication dialog of the run; null before the program entry makes it.
extern TpFrmLubrificacao *pFrmLubrificacao;

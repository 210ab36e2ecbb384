#pragma once
// The main window of a test with the long-lived forms and program-wide objects around it, each
// in the global pointer through which the program reaches it. A test sets them here in its own
// order (the window connects to the module that exists when it is made, the forms read the
// settings of their time); Fecha() takes them back in one place: the window first, with the
// pointers of the forms it owns cleared once it is gone, then every other pointer in the reverse
// order of its setting, each cleared before the object it held is deleted.
//
// Window thread only (the test's thread). What the fixture makes it owns until Fecha(), except
// the forms made with DaJanela (after Monta), which the window owns.

#include "devices/IJanelaWatchDog.h"
#include "monitor/TpJanelaMonitorECG.h"

#include <QTimer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TpDataModuleKinvexFirebird;
class TpFrmDialogoConfigGerais;
class TValoresProporcionaisAAmostragem;

namespace testemonitor {

// The sampling constants the window's tests run with (600 samples a second): the instance that
// exists, or a new one. The instance stays for the process.
const TValoresProporcionaisAAmostragem &Amostragem();

// The sampling constants made again for this test (600 samples a second); the test drops them at
// its end with TValoresProporcionaisAAmostragemTestHook::Descarta().
void AmostragemNova();

// The trace areas of a window that is not shown (its first activation would run the start-up),
// sized by hand: the two trace panels 500 x 600, the rhythm's 1000 x 150.
void DimensionaTracados(TpJanelaMonitorECG &janela);

// The ergometers the test lent the window, taken back before they go: the window's pointers to them
// cleared and its chronometer stopped. Without a window (gone already): nothing.
void SoltaErgometros(TpJanelaMonitorECG *janela);

// The objects of an exam that the window makes as the user works (the exam record, the patient,
// the rhythm store, the VO2 calculation): each deleted and its pointer cleared.
void LiberaObjetosDoExame();

// Runs the program as a user starts it, on `relogio`; once its start-up is over `quandoPronto` runs
// on the main window, then the window is closed as the user would (the exit question is not what
// these tests look at). Returns the program's exit code.
int ExecutaPrograma(platform::timer::Clock &relogio, const std::function<void(TpJanelaMonitorECG &)> &quandoPronto = {});

// What a run of the program leaves to the process's end (the window with the forms it owns, the
// exam's objects, the module server's settings, the data module), freed by a test process.
void LiberaExecucao();

// What the watchdog reaches of a window, inert: no unit, no patient record, nothing to stop.
class JanelaWatchDogInerte final : public IJanelaWatchDog {
public:
    TEletro *Eletro() const override { return nullptr; }
    int MinutosDoDia() const override { return 0; }
    bool FichaPacienteAberta() const override { return false; }
    bool PararAposInatividade() const override { return false; }
    void PararAquisicao() override {}
    void SoltaBotaoMonitor() override {}
    void CorQualidadeSinal(platform::canvas::TColor) override {}
};

// A global pointer set to an object of the test's own for one scope, cleared at its end.
template <class T>
class Aponta {
public:
    Aponta(T *&global, T &objeto) : global_(global) { global_ = &objeto; }
    Aponta(const Aponta &) = delete;
    Aponta &operator=(const Aponta &) = delete;
    ~Aponta() { global_ = nullptr; }

private:
    T *&global_;
};

// The window and the pointers set around it; see the top of this file. The base holds what does
// not depend on the window's class.
class JanelaComGlobais {
public:
    JanelaComGlobais() = default;
    JanelaComGlobais(const JanelaComGlobais &) = delete;
    JanelaComGlobais &operator=(const JanelaComGlobais &) = delete;
    ~JanelaComGlobais();

    // A new T made of `args` in `global`; at the end the pointer is cleared and the object
    // deleted.
    template <class T, class... A>
    T &Cria(T *&global, A &&...args)
    {
        T *objeto = new T(std::forward<A>(args)...);
        global = objeto;
        AoFechar([&global, objeto] {
            global = nullptr;
            delete objeto;
        });
        return *objeto;
    }
    // `objeto`, which the test owns, in `global` until the end.
    template <class T, class U>
    U &Usa(T *&global, U &objeto)
    {
        global = &objeto;
        AoFechar([&global] { global = nullptr; });
        return objeto;
    }
    // A long-lived form owned by the window, as the program makes it (the window, then `args`);
    // its pointer is cleared when the window goes.
    template <class T, class... A>
    T &DaJanela(T *&global, A &&...args)
    {
        global = new T(janela_.get(), std::forward<A>(args)...);
        formasDaJanela_.push_back([&global] { global = nullptr; });
        return *global;
    }
    // A step of the test's own at this place of the end.
    void AoFechar(std::function<void()> passo);

    // The window goes now, and the pointers of the forms it owned are cleared; the other
    // pointers stay until Fecha().
    void reset();
    // The window, then everything else set here, as the top of this file says. Again: nothing.
    void Fecha();

    explicit operator bool() const { return janela_ != nullptr; }

protected:
    // The window, made now (an earlier one goes first).
    void Poe(std::unique_ptr<TpJanelaMonitorECG> janela);
    TpJanelaMonitorECG *Atual() const { return janela_.get(); }

private:
    std::unique_ptr<TpJanelaMonitorECG> janela_;
    std::vector<std::function<void()>> formasDaJanela_;
    std::vector<std::function<void()>> passos_;
};

// The window as the test's own class `J` (the main window or a test's subclass of it).
template <class J = TpJanelaMonitorECG>
class Janela : public JanelaComGlobais {
public:
    // The window made of `args` (the clock), at this place of the order.
    template <class... A>
    J &Monta(A &&...args)
    {
        auto janela = std::make_unique<J>(std::forward<A>(args)...);
        J &r = *janela;
        Poe(std::move(janela));
        return r;
    }
    J *get() const { return static_cast<J *>(Atual()); }
    J *operator->() const { return get(); }
    J &operator*() const { return *get(); }
};

// The window as the program's start-up leaves it on a real database, for the exam commands: the
// module (already in its pointer) with the exams' deletion registered, the settings without the
// worklist and with a UID root of the tests, a rhythm store in the folder `pastaRitmo`, the
// window's own objects and its report window, a test unit whose monitoring runs, and a watchdog
// that reaches `vigia`. Returns the settings.
TpFrmDialogoConfigGerais &MontaJanelaDoExame(Janela<> &janela, TpDataModuleKinvexFirebird &modulo,
                                             platform::timer::Clock &relogio, const QString &pastaRitmo,
                                             IJanelaWatchDog &vigia);
// The long-lived forms of an exam's window, made in the program's order before the window is
// mounted: the settings (returned), the control panels, the treadmill and cycle panels, the note,
// the print selection, the report text and the printing centre; `antesDaCentral` makes what a test
// needs between the report text and the printing centre. No printer is installed and `modulo`
// takes no resting ECG.
TpFrmDialogoConfigGerais &CriaFormulariosDoExame(
    Janela<> &janela, TpDataModuleKinvexFirebird &modulo,
    const std::function<void(TpFrmDialogoConfigGerais &)> &antesDaCentral = {});
// Its end once the window has gone: the patient dialog's maker, the unit, the exam's objects, then
// every pointer the window's fixture set.
void FechaJanelaDoExame(JanelaComGlobais &janela);

// The window on a live exam of a real database: made while `modulo` exists (it connects it; the
// test stops when it cannot), then the settings, into `configuracoes`, with both ergometers under
// automatic control and speeds in km/h, and a new stress test (exam 1) current in the exam's
// datasets.
void MontaJanelaNoExame(Janela<> &janela, TpDataModuleKinvexFirebird &modulo, platform::timer::Clock &relogio,
                        TpFrmDialogoConfigGerais *&configuracoes);

// Confirms the anamnesis of a new stress test as it comes, as the user does (OK), and counts
// them, from Inicia() to Para().
class ConfirmaAnamneses {
public:
    void Inicia();
    void Para() { timer_.stop(); }
    int vezes = 0;

private:
    QTimer timer_;
};

} // namespace testemonitor

#pragma once
// What the data module's rules call of the windows and records above it: the exam record's
// delete, the settings store's ergometer type, the settings dialog's protocol buttons and the
// program's progress window. Each is registered at start-up by whoever provides it; until then
// the rules go on without it (no progress shown, treadmill, no buttons to update). Window
// thread only.

#include <QString>
#include <functional>

// The program's progress window as the data and rhythm code drive it.
class IProgresso {
public:
    virtual ~IProgresso() = default;
    virtual void Mostra() = 0;
    virtual void Fecha() = 0;
    // Position of the bar and, when not empty, the text shown above it.
    virtual void AlteraProgresso(int posicao, const QString &texto) = 0;
    // The bar's maximum (100 unless a caller sets another and puts it back).
    virtual void SetMaximo(int maximo) = 0;
    virtual void Avanca() = 0; // one step
};

struct TServicosDoDataModule {
    // Deletes the current exam with every row and applies at once (the exam record's Exclui;
    // RegistraExclusaoDeExames installs it). Patients with exams cannot be deleted without it.
    std::function<void()> ExcluiExame;
    // The settings' ergometer type: 0 treadmill, 1 cycle ergometer.
    std::function<int()> TipoErgometro;
    // The settings dialog, once it exists.
    std::function<void()> AtualizaBotoesProtocolos;
    std::function<void()> CancelaNovoProtocolo;
    IProgresso *Progresso = nullptr; // not owned
};

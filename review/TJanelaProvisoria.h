#pragma once
// TJanelaProvisoria: what the review windows not built yet have in common. Each is a modal
// window with the members its callers use and nothing inside; shown, it answers as the user
// closes it, or as a test's script says.
//
// Window thread only. The caller owns each instance; the script and the count are program-wide.

#include "platform/ui/ModalDialog.h"

#include <functional>

template <typename Janela>
class TJanelaProvisoria : public platform::ui::ModalDialog {
public:
    using platform::ui::ModalDialog::ModalDialog;

    // Shows the window modally and returns its modal result; with a script, the script answers
    // in the user's place (it may change the window's members and the exam's datasets).
    int ShowModal()
    {
        ++Mostradas;
        if (Roteiro)
            return Roteiro(static_cast<Janela &>(*this));
        return platform::ui::ModalDialog::ShowModal();
    }

    // Tests: the user's part (null: the window is really shown) and the number of showings.
    static inline std::function<int(Janela &)> Roteiro;
    static inline int Mostradas = 0;
};

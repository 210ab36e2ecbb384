#pragma once
// The plumbing the review windows share over the modal dialog.
//
// FormularioRoteirizado: ShowModal counts the showings and, when a test has set Roteiro, hands
// the form to it in place of the modal loop (the script plays the user and gives the modal
// result). FormularioDaRevisao adds the form's own show and hide: the program's showing runs
// FormShow once the dialog has shown, its hiding runs FormHide; the window system's (a restore
// from minimised) runs neither.
//
// Window thread only. `Form` is the window that derives from it.

#include "platform/ui/ModalDialog.h"

#include <QHideEvent>
#include <QShowEvent>

#include <functional>

template <class Form>
class FormularioRoteirizado : public platform::ui::ModalDialog {
public:
    explicit FormularioRoteirizado(QWidget *parent = nullptr) : ModalDialog(parent) {}

    // The modal result; Roteiro's when it is set.
    int ShowModal()
    {
        ++Mostradas;
        if (Roteiro)
            return Roteiro(static_cast<Form &>(*this));
        return ModalDialog::ShowModal();
    }

    static inline std::function<int(Form &)> Roteiro;
    static inline int Mostradas = 0;
};

template <class Form>
class FormularioDaRevisao : public FormularioRoteirizado<Form> {
public:
    explicit FormularioDaRevisao(QWidget *parent = nullptr) : FormularioRoteirizado<Form>(parent) {}

protected:
    virtual void FormShow() {}
    virtual void FormHide() {}

    void showEvent(QShowEvent *e) override
    {
        platform::ui::ModalDialog::showEvent(e);
        if (!e->spontaneous())
            FormShow();
    }
    void hideEvent(QHideEvent *e) override
    {
        if (!e->spontaneous())
            FormHide();
        platform::ui::ModalDialog::hideEvent(e);
    }
};

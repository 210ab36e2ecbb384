#pragma once
// TpFrmRitmo: the rhythm review window. For now a stand-in with the members its caller uses:
// the notebook (page 0 the one-lead view) and the code of the window to open next, left when
// it closes (99 none, 100 the strip-record viewer). A script may add strip records cut from the
// rhythm, as the window does.
//
// Window thread only. The caller creates it (the main window as owner), holds it in pFrmRitmo
// while it shows and frees it.

#include "review/TJanelaProvisoria.h"

#include <QStackedWidget>
#include <QVBoxLayout>

class TpFrmRitmo : public TJanelaProvisoria<TpFrmRitmo> {
public:
    explicit TpFrmRitmo(QWidget *owner) : TJanelaProvisoria(owner)
    {
        pNotebookRitmo = new QStackedWidget(this);
        pNotebookRitmo->setObjectName(QStringLiteral("pNotebookRitmo"));
        pNotebookRitmo->addWidget(new QWidget(pNotebookRitmo));
        (new QVBoxLayout(this))->addWidget(pNotebookRitmo);
    }

    QStackedWidget *pNotebookRitmo;
    int ProximaJanela = 99;
};

// The rhythm review while it shows (null otherwise). Not owned.
inline TpFrmRitmo *pFrmRitmo = nullptr;

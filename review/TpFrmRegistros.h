#pragma once
// TpFrmRegistros: the strip-record viewer. For now a stand-in with the members its caller uses:
// the notebook (page 0 for 12 and 13 channels, page 1 for 3 channels) and the code of the
// window to open next, left when it closes (99 none, 100 the viewer again, 200 the report text,
// 400 the rhythm review).
//
// Window thread only. The caller creates it (the application as owner), holds it in
// pFrmRegistros while it shows and frees it.

#include "review/TJanelaProvisoria.h"

#include <QStackedWidget>
#include <QVBoxLayout>

class TpFrmRegistros : public TJanelaProvisoria<TpFrmRegistros> {
public:
    explicit TpFrmRegistros(QWidget *owner) : TJanelaProvisoria(owner)
    {
        pNotebookRegistros = new QStackedWidget(this);
        pNotebookRegistros->setObjectName(QStringLiteral("pNotebookRegistros"));
        pNotebookRegistros->addWidget(new QWidget(pNotebookRegistros));
        pNotebookRegistros->addWidget(new QWidget(pNotebookRegistros));
        (new QVBoxLayout(this))->addWidget(pNotebookRegistros);
    }

    QStackedWidget *pNotebookRegistros;
    int ProximaJanela = 99;
};

// The viewer while it shows (null otherwise). Not owned.
inline TpFrmRegistros *pFrmRegistros = nullptr;

#pragma once
// TpFrmTabela: the record tables window, shown modally; the user may delete strip records in
// it. For now a stand-in: nothing inside; a script may delete records as the user would.
//
// Window thread only. The caller creates it (the main window as owner) and frees it.

#include "review/TJanelaProvisoria.h"

class TpFrmTabela : public TJanelaProvisoria<TpFrmTabela> {
public:
    explicit TpFrmTabela(QWidget *owner) : TJanelaProvisoria(owner) {}
};

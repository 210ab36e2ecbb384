#pragma once
// TpFrmGraficos: the trend graphs window. For now a stand-in: MontaGraficos, which builds the
// series before the window is shown, only counts its calls.
//
// Window thread only. The caller creates it (the main window as owner) and frees it; the
// counter is program-wide.

#include "review/TJanelaProvisoria.h"

class TpFrmGraficos : public TJanelaProvisoria<TpFrmGraficos> {
public:
    explicit TpFrmGraficos(QWidget *owner) : TJanelaProvisoria(owner) {}

    void MontaGraficos() { ++ChamadasMontaGraficos; }

    static inline int ChamadasMontaGraficos = 0;
};

#pragma once
// TpFrmCalculos: the results window. For now a stand-in that the main window can create, run,
// show on its page of basic results and free: it computes nothing and counts the calls of each
// operation, so that callers can be checked for what they ask of it.
//
// Window thread only. The creator owns each instance (made with an owner); the counters and the
// showing script are program-wide.

#include "review/TJanelaProvisoria.h"

#include <QTabWidget>
#include <QVBoxLayout>

class TpFrmCalculos : public TJanelaProvisoria<TpFrmCalculos> {
public:
    explicit TpFrmCalculos(QWidget *owner) : TJanelaProvisoria(owner)
    {
        ++Criados;
        pPageControl = new QTabWidget(this);
        pPageControl->setObjectName(QStringLiteral("pPageControl"));
        pTabSheetCalcBasicos = new QWidget(pPageControl);
        pTabSheetCalcBasicos->setObjectName(QStringLiteral("pTabSheetCalcBasicos"));
        pPageControl->addTab(pTabSheetCalcBasicos, QStringLiteral("Básicos"));
        (new QVBoxLayout(this))->addWidget(pPageControl);
    }

    // Computes and posts the exam's derived values and scores.
    void CalculaResultados() { ++ChamadasCalculaResultados; }
    // Classifies the fitness and functional group and posts them.
    void ClassificaAptidao() { ++ChamadasClassificaAptidao; }
    // Writes edited peak-effort values back into the records.
    void AtualizaRegistrosEsforcoMaximo() { ++ChamadasAtualizaRegistrosEsforcoMaximo; }

    QTabWidget *pPageControl;
    QWidget *pTabSheetCalcBasicos; // "Básicos"

    static inline int Criados = 0;
    static inline int ChamadasCalculaResultados = 0;
    static inline int ChamadasClassificaAptidao = 0;
    static inline int ChamadasAtualizaRegistrosEsforcoMaximo = 0;
    static void ZeraContadores()
    {
        Criados = ChamadasCalculaResultados = ChamadasClassificaAptidao = ChamadasAtualizaRegistrosEsforcoMaximo = 0;
        Mostradas = 0;
    }
};

// The temporary results window while one is held (null otherwise). Not owned.
inline TpFrmCalculos *pFrmCalculos = nullptr;

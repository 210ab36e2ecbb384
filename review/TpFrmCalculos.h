#pragma once
// TpFrmCalculos: the results window. For now a stand-in that the main window can create,
// run and free: it computes nothing and counts the calls of each operation, so that callers
// can be checked for what they ask of it.
//
// Window thread only. The creator owns each instance (made with an owner, never shown here);
// the counters are program-wide.

#include <QWidget>

class TpFrmCalculos : public QWidget {
public:
    explicit TpFrmCalculos(QWidget *owner) : QWidget(owner) { ++Criados; }

    // Computes and posts the exam's derived values and scores.
    void CalculaResultados() { ++ChamadasCalculaResultados; }
    // Classifies the fitness and functional group and posts them.
    void ClassificaAptidao() { ++ChamadasClassificaAptidao; }
    // Writes edited peak-effort values back into the records.
    void AtualizaRegistrosEsforcoMaximo() { ++ChamadasAtualizaRegistrosEsforcoMaximo; }

    static inline int Criados = 0;
    static inline int ChamadasCalculaResultados = 0;
    static inline int ChamadasClassificaAptidao = 0;
    static inline int ChamadasAtualizaRegistrosEsforcoMaximo = 0;
    static void ZeraContadores()
    {
        Criados = ChamadasCalculaResultados = ChamadasClassificaAptidao = ChamadasAtualizaRegistrosEsforcoMaximo = 0;
    }
};

// The temporary results window while one is held (null otherwise). Not owned.
inline TpFrmCalculos *pFrmCalculos = nullptr;

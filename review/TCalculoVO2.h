#pragma once
// TCalculoVO2: the VO2 estimator of the exam (ml/kg/min) from the time, the speed or load and
// the grade or cadence. For now it only holds the program's one instance and its interface:
// the estimating formulas come with the review calculations, and until then CalculaVO2 gives 0
// (no estimate), never a guessed value.
//
// Window thread only. pCalculoVO2 is made by the main window's FormCreate and owned by the
// main window.

class TCalculoVO2 {
public:
    TCalculoVO2() = default;

    // tempo in minutes, velocidadeOuCarga in km/h or the load, inclinacaoOuCadencia in % or rpm.
    float CalculaVO2(float tempo, float velocidadeOuCarga, float inclinacaoOuCadencia) const;
};

extern TCalculoVO2 *pCalculoVO2;

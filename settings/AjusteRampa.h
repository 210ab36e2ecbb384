#pragma once
// The treadmill's new speed and grade of an in-exam ramp adjustment, without any window: a new
// speed brings the grade, and a new grade the speed, that keep the VO2 of the treadmill's
// present speed and grade. The equations are the ACSM running and walking equations with
// 16.75 m/min per km/h; only the ratio of their two coefficients enters the result. Speeds in
// km/h, grades in %. Any thread.

#include "settings/IMonitorRampa.h"

struct TAjusteEsteira {
    float Velocidade = 0;
    float Inclinacao = 0;
};

struct TLimitesEsteira {
    float VelocidadeMaxima = 0;
    float InclinacaoMaxima = 0;
};

// A grade brought to a multiple of 0.5 %: trunc(g x 2 + 0.5) x 0.5, trunc cutting toward zero.
float InclinacaoEmMeiosPorCento(float inclinacao);

// A new speed (0 < v <= the maximum): the grade of the same VO2, as a multiple of 0.5 % within
// 0 and the maximum. Any other speed gives the treadmill's present speed and target grade.
// tipoRampa: 1 running, other values walking.
TAjusteEsteira AjustaPelaVelocidade(float velocidade, int tipoRampa, const TEsteiraRampa &esteira,
                                    const TLimitesEsteira &limites);
// A new grade (0 <= g <= the maximum): the speed of the same VO2, within 0 and the maximum.
// Any other grade gives the treadmill's present speed and target grade.
TAjusteEsteira AjustaPelaInclinacao(float inclinacao, int tipoRampa, const TEsteiraRampa &esteira,
                                    const TLimitesEsteira &limites);

#pragma once
// What the settings store moves between WinKVX.ini and the recovery settings dialog: the
// recovery mode and its speeds, grades and record interval. The recovery dialog registers its
// implementation with the store (TConfiguracoesGerais::RegistraRecuperacao); until it does, the
// store keeps the values itself. Window thread only.

struct TValoresRecuperacao {
    bool RecuperacaoFixa = true;
    float VelocidadeRecuperacao = 3.0f;      // km/h
    float InclinacaoRecuperacao = 0.0f;      // %
    float PercVelocidadeRecuperacao = 40.0f; // % of the last stage's speed
    float PercInclinacaoRecuperacao = 0.0f;  // % of the last stage's grade
    int TempoEntreRegistros = 2;             // minutes
};

class IRecuperacao {
public:
    virtual ~IRecuperacao() = default;
    virtual TValoresRecuperacao ValoresRecuperacao() const = 0;
    virtual void AlteraValoresRecuperacao(const TValoresRecuperacao &valores) = 0;
};

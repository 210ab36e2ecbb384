#pragma once
// Stand-ins for the screen, the open exam and the settings store, for the display-scale and
// calibration tests. Window thread.

#include "components/MetricasDaTela.h"
#include "components/ProvedoresKinvex.h"

#include <memory>
#include <optional>
#include <stdexcept>

namespace testsupport {

class TelaFalsa : public kinvex::MetricasDaTela {
public:
    kinvex::DadosDaTela dados;
    kinvex::DadosDaTela Le() const override { return dados; }

    static std::shared_ptr<TelaFalsa> Cria(int px, int py, double mmx, double mmy)
    {
        auto t = std::make_shared<TelaFalsa>();
        t->dados = {px, py, mmx, mmy, 96, 96, px, py - 40};
        return t;
    }
};

// An exam row; no value means the field cannot be read.
class ExameFalso : public kinvex::IProvedorExame {
public:
    std::optional<int> amplitude;
    int Amplitude1mV() const override
    {
        if (!amplitude)
            throw std::runtime_error("dataset closed");
        return *amplitude;
    }
};

class ConfiguracaoFalsa : public kinvex::IProvedorConfiguracao {
public:
    float padrao = 200.0f;
    int tipo = 0, largura = 0, altura = 0;
    bool modificada = false;
    float Amplitude1mVPadrao() const override { return padrao; }
    int TipoCalibracao() const override { return tipo; }
    void AlteraTipoCalibracao(int v) override { tipo = v; }
    int CalibracaoMonitorLargura() const override { return largura; }
    void AlteraCalibracaoMonitorLargura(int v) override { largura = v; }
    int CalibracaoMonitorAltura() const override { return altura; }
    void AlteraCalibracaoMonitorAltura(int v) override { altura = v; }
    void AlteraConfiguracaoModificada(bool v) override { modificada = v; }
};

// Registers the providers for one test and takes them away afterwards.
struct ProvedoresRegistrados {
    ProvedoresRegistrados(kinvex::IProvedorExame *e, kinvex::IProvedorConfiguracao *c)
    {
        kinvex::RegistraProvedorExame(e);
        kinvex::RegistraProvedorConfiguracao(c);
    }
    ~ProvedoresRegistrados()
    {
        kinvex::RegistraProvedorExame(nullptr);
        kinvex::RegistraProvedorConfiguracao(nullptr);
    }
};

} // namespace testsupport

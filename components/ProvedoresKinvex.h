#pragma once
// What the display scale and the monitor calibrator read of the open exam and of the settings
// store, and the few settings they write back. The exam records and the settings store register
// their providers here when they come into being and remove them (with null) before they go;
// until then the scale runs on its own defaults. No widgets here.

namespace kinvex {

// The current row of the exercise-test dataset.
class IProvedorExame {
public:
    virtual ~IProvedorExame() = default;
    // Window thread. The integer field Amplitude1mV of the current row (counts per mV); throws
    // when no row is open, the dataset is closed or the field cannot be read.
    virtual int Amplitude1mV() const = 0;
};

// The general settings store.
class IProvedorConfiguracao {
public:
    virtual ~IProvedorConfiguracao() = default;
    // Window thread, like every member. The default counts per mV (200.0 until a device sets it).
    virtual float Amplitude1mVPadrao() const = 0;
    // TEnumTipoCalibracao: 0 automatic, 1 manual.
    virtual int TipoCalibracao() const = 0;
    virtual void AlteraTipoCalibracao(int valor) = 0;
    // The two stored sizes in mm. The file's keys are crossed: the key named Altura holds the
    // measured width and the key named Largura the measured height.
    virtual int CalibracaoMonitorLargura() const = 0;
    virtual void AlteraCalibracaoMonitorLargura(int valor) = 0;
    virtual int CalibracaoMonitorAltura() const = 0;
    virtual void AlteraCalibracaoMonitorAltura(int valor) = 0;
    // Marks the configuration in memory as differing from the file.
    virtual void AlteraConfiguracaoModificada(bool valor) = 0;
};

// Window thread. The registered providers, or null when none is; the registrant keeps
// ownership and unregisters (null) before destroying its provider.
IProvedorExame *ProvedorExame();
void RegistraProvedorExame(IProvedorExame *provedor);
IProvedorConfiguracao *ProvedorConfiguracao();
void RegistraProvedorConfiguracao(IProvedorConfiguracao *provedor);

} // namespace kinvex

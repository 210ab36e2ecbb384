#pragma once
// TNAXCalibradorMonitor: finds the screen's pixels per centimetre, from the size the display
// reports (automatic) or from the sizes the user measures with a ruler on the test figure
// (manual), and derives the scale of the ECG traces: 1 mV drawn 1 cm high, 25 mm/s drawn as
// 2.5 cm per second. It holds every value of the calibration, the text of the two size edits
// and the layout of its dialog; the dialog (TpFrmCalibracaoMonitor) only shows and edits them.
// Non-visual: no widgets here. Window thread only.

#include "components/MetricasDaTela.h"
#include "components/ProvedoresKinvex.h"

#include <QString>
#include <functional>
#include <memory>

enum TEnumTipoCalibracao { Automatica = 0, Manual = 1 };

class TNAXCalibradorMonitor {
public:
    // Where the dialog's parts go, in pixels, from the last AjustaLayout. A value.
    struct TLayout {
        int larguraCliente = 0, alturaCliente = 0; // the form's client area
        int figuraEsquerda = 0, figuraTopo = 0, figuraLargura = 0, figuraAltura = 0;
        int larguraPainelPrincipal = 0;
    };

    // Reads the screen through `metricas` (the primary screen when null) and runs the automatic
    // calibration. `registra` receives the notes worth an event-log entry (may be empty).
    explicit TNAXCalibradorMonitor(std::shared_ptr<kinvex::MetricasDaTela> metricas = nullptr,
                                   std::function<void(const QString &)> registra = {});

    // Type only; the dialog's combo box follows when it is next shown.
    void FAlteraTipoCalibracao(TEnumTipoCalibracao tipo);
    TEnumTipoCalibracao FPegaTipoCalibracao() const { return TipoCalibracao; }

    // Counts per mV: recomputes the amplitude scale, then the manual calibration (which warns
    // "Valores incorretos." and keeps the rest when the sizes are missing) or the automatic one.
    void FAlteraAmplitude1mV(int valor);
    int FPegaAmplitude1mV() const;

    // Stores the rate and runs the automatic calibration whatever the type (the manual values
    // come back at the next FAlteraAmplitude1mV).
    void AlteraTaxaDeAmostragem(int valor);
    int PegaTaxaDeAmostragem() const { return TaxaDeAmostragem; }

    float PegaTaxaAmplitudeVideo_Amostra() const { return TaxaAmplitudeVideo_Amostra; }
    float PegaEscalaDeDescarte() const { return EscalaDeDescarte; }
    float PegaLinhaDeBase() const { return LinhaDeBase; }
    float PegaPxPorCm_Altura() const { return PxPorCm_Altura; }
    float PegaPxPorCm_Largura() const { return PxPorCm_Largura; }
    float PegaTamanhoHorizontal() const { return TamanhoHorizontal; }
    float PegaTamanhoVertical() const { return TamanhoVertical; }
    float PegaResolucaoHorizontal() const { return ResolucaoHorizontal; }
    float PegaResolucaoVertical() const { return ResolucaoVertical; }
    int PegaLarguraMedida() const { return LarguraMedida; }
    int PegaAlturaMedida() const { return AlturaMedida; }

    // The measured sizes in mm: put into the edits as text, and read back (0 when the text is
    // not a number).
    void AlteraCalibracaoLargura(int mm);
    void AlteraCalibracaoAltura(int mm);
    int PegaCalibracaoLargura() const;
    int PegaCalibracaoAltura() const;
    // The edits' texts as typed.
    const QString &TextoLargura() const { return FTextoLargura; }
    const QString &TextoAltura() const { return FTextoAltura; }
    void AlteraTextoLargura(const QString &texto) { FTextoLargura = texto; }
    void AlteraTextoAltura(const QString &texto) { FTextoAltura = texto; }

    // Type manual, then Aplica.
    void AplicaCalibracaoManual();
    // The "Aplicar" button for the current type. Manual: sizes missing or 0 warn "Valores
    // incorretos." and change nothing; otherwise the layout and the scale from the typed sizes.
    // Automatic: the automatic calibration, the layout, and both edits emptied.
    void Aplica();
    // The automatic calibration from the screen's reported size; a screen that reports no size
    // is taken at its logical resolution (noted once through `registra`).
    void CalculaAutomatico();
    // The dialog's layout and the measured rectangle (94 % of the figure) for this screen.
    void AjustaLayout();
    const TLayout &Layout() const { return FLayout; }

    // Start-up: the type from the settings and, when manual with both stored sizes above 0,
    // those sizes (crossed keys: width from CalibracaoMonitorAltura, height from
    // CalibracaoMonitorLargura) applied as a manual calibration. Nothing without settings.
    void AplicaConfiguracao();
    // After the dialog's OK: the type and the two sizes go to the settings (same crossed keys)
    // and the configuration is marked modified. Nothing without settings.
    void GuardaConfiguracao() const;

private:
    void CalculaEscalas(double pxPorCmAltura, double pxPorCmLargura);

    std::shared_ptr<kinvex::MetricasDaTela> FMetricas;
    std::function<void(const QString &)> FRegistra;
    bool FReservaRegistrada = false;

    TEnumTipoCalibracao TipoCalibracao = Automatica;
    int LarguraMedida = 0;
    int AlturaMedida = 0;
    int TaxaDeAmostragem = 600;
    float Amplitude1mV = 200.0f;
    float TamanhoVertical = 0;
    float TamanhoHorizontal = 0;
    float ResolucaoVertical = 0;
    float ResolucaoHorizontal = 0;
    float TaxaAmplitudeVideo_Amostra = 0;
    float EscalaDeDescarte = 0;
    float LinhaDeBase = 0;
    float PxPorCm_Altura = 0;
    float PxPorCm_Largura = 0;
    QString FTextoLargura;
    QString FTextoAltura;
    TLayout FLayout;
    int FAreaTrabalhoLargura = 0;
    int FAreaTrabalhoAltura = 0;
};

#pragma once
// TSomatotipo: the Heath-Carter anthropometric somatotype. Endomorphy, mesomorphy and ectomorphy
// from skinfolds, bone diameters, girths, height and weight, and the point of the somatochart.
// Changing an input marks the components that use it, announces the change and, with
// CalculoAutomatico on, recomputes them and announces each new result. A component whose input
// is 0 is 0. Window thread (any one thread per object); the owner (may be null) deletes it.

#include <QObject>

#include <functional>

class TSomatotipo : public QObject {
public:
    // The notifications; the sender is the calculator.
    using TNotifyEvent = std::function<void(TSomatotipo *Sender)>;

    explicit TSomatotipo(QObject *AOwner);

    // Inputs (float32), 0 at construction; a negative value is stored as 0.
    float DobraTriceps_mm() const { return dobraTriceps_; }
    float DobraSubescapular_mm() const { return dobraSubescapular_; }
    float DobraSupraespinhale_mm() const { return dobraSupraespinhale_; }
    float DobraPerna_mm() const { return dobraPerna_; }
    float DiametroUmero_cm() const { return diametroUmero_; }
    float DiametroFemur_cm() const { return diametroFemur_; }
    float PerimetroBraco_cm() const { return perimetroBraco_; }
    float PerimetroPerna_cm() const { return perimetroPerna_; }
    float Altura_cm() const { return altura_; }
    float Peso_kg() const { return peso_; }
    void AjustaDobraTriceps(float value);
    void AjustaDobraSubescapular(float value);
    void AjustaDobraSupraespinhale(float value);
    void AjustaDobraPerna(float value);
    void AjustaDiametroUmero(float value);
    void AjustaDiametroFemur(float value);
    void AjustaPerimetroBraco(float value);
    void AjustaPerimetroPerna(float value);
    void AjustaAltura(float value);
    void AjustaPeso(float value);

    // Recompute on every input change; true at construction.
    bool CalculoAutomatico() const { return calculoAutomatico_; }
    void AjustaCalculoAutomatico(bool value) { calculoAutomatico_ = value; }

    // Results as last computed (0 at construction).
    float Endomorfia() const { return endomorfia_; }
    float Mesomorfia() const { return mesomorfia_; }
    float Ectomorfia() const { return ectomorfia_; }
    float CoordenadaX() const { return coordenadaX_; }
    float CoordenadaY() const { return coordenadaY_; }

    // A component not marked since its last computation is returned as stored; a marked one is
    // computed, stored, the somatochart point recomputed, the mark cleared and its recomputed
    // notification raised.
    float CalcularEndomorfia();
    float CalcularMesomorfia();
    float CalcularEctomorfia();

    TNotifyEvent OnParametroEndomorfiaAlterado;
    TNotifyEvent OnParametroMesomorfiaAlterado;
    TNotifyEvent OnParametroEctomorfiaAlterado;
    TNotifyEvent OnEndomorfiaAlterada;
    TNotifyEvent OnMesomorfiaAlterada;
    TNotifyEvent OnEctomorfiaAlterada;

protected:
    // Each raises the notification of the same name when one is assigned.
    virtual void ParametroEndomorfiaAlterado();
    virtual void ParametroMesomorfiaAlterado();
    virtual void ParametroEctomorfiaAlterado();
    virtual void EndomorfiaAlterada();
    virtual void MesomorfiaAlterada();
    virtual void EctomorfiaAlterada();

private:
    enum Componente { Endo = 1, Meso = 2, Ecto = 4 };
    void ajusta(float &input, float value, int componentes);
    void CalculaCoordSomatocarta();

    float dobraTriceps_ = 0, dobraSubescapular_ = 0, dobraSupraespinhale_ = 0, dobraPerna_ = 0;
    float diametroUmero_ = 0, diametroFemur_ = 0, perimetroBraco_ = 0, perimetroPerna_ = 0;
    float altura_ = 0, peso_ = 0;
    bool calculoAutomatico_ = true;
    float endomorfia_ = 0, mesomorfia_ = 0, ectomorfia_ = 0, coordenadaX_ = 0, coordenadaY_ = 0;
    bool recalcularEndo_ = false, recalcularMeso_ = false, recalcularEcto_ = false;
};

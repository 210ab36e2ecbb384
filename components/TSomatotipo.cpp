/*
 * Keeps ten body measurements and derives from them three ratings and a chart point. Every Ajusta
 * setter goes through ajusta, which stores the value, marks the ratings that depend on it and, in
 * automatic mode, recomputes them at once. A Calcular method works only on a marked rating: it
 * stores the result, refreshes the chart point, clears the mark and then notifies.
 */
#include "components/TSomatotipo.h"

#include <cmath>

TSomatotipo::TSomatotipo(QObject *AOwner) : QObject(AOwner) {}

// componentes is a set of bits, so Endo | Meso reaches two ratings in one call. The mark goes up
// before the notification, so a handler may call the Calcular method itself; the automatic call
// that follows then finds the mark cleared and does not notify twice.
void TSomatotipo::ajusta(float &input, float value, int componentes)
{
    input = value < 0 ? 0.0f : value;
    if (componentes & Endo) {
        recalcularEndo_ = true;
        ParametroEndomorfiaAlterado();
        if (calculoAutomatico_)
            CalcularEndomorfia();
    }
    if (componentes & Meso) {
        recalcularMeso_ = true;
        ParametroMesomorfiaAlterado();
        if (calculoAutomatico_)
            CalcularMesomorfia();
    }
    if (componentes & Ecto) {
        recalcularEcto_ = true;
        ParametroEctomorfiaAlterado();
        if (calculoAutomatico_)
            CalcularEctomorfia();
    }
}

void TSomatotipo::AjustaDobraTriceps(float value) { ajusta(dobraTriceps_, value, Endo | Meso); }
void TSomatotipo::AjustaDobraSubescapular(float value) { ajusta(dobraSubescapular_, value, Endo); }
void TSomatotipo::AjustaDobraSupraespinhale(float value) { ajusta(dobraSupraespinhale_, value, Endo); }
void TSomatotipo::AjustaDobraPerna(float value) { ajusta(dobraPerna_, value, Meso); }
void TSomatotipo::AjustaDiametroUmero(float value) { ajusta(diametroUmero_, value, Meso); }
void TSomatotipo::AjustaDiametroFemur(float value) { ajusta(diametroFemur_, value, Meso); }
void TSomatotipo::AjustaPerimetroBraco(float value) { ajusta(perimetroBraco_, value, Meso); }
void TSomatotipo::AjustaPerimetroPerna(float value) { ajusta(perimetroPerna_, value, Meso); }
void TSomatotipo::AjustaAltura(float value) { ajusta(altura_, value, Endo | Meso | Ecto); }
void TSomatotipo::AjustaPeso(float value) { ajusta(peso_, value, Ecto); }

float TSomatotipo::CalcularEndomorfia()
{
    if (!recalcularEndo_)
        return endomorfia_;
    float value = 0;
    if (dobraTriceps_ != 0 && dobraSubescapular_ != 0 && dobraSupraespinhale_ != 0 && altura_ != 0) {
        const float soma = dobraTriceps_ + dobraSubescapular_ + dobraSupraespinhale_;
        // Scales the skinfold sum to a height of 170.18 cm. Three folds of 10 mm at that height
        // give x = 30 and a rating of about 3.06.
        const double x = float(170.18 / double(altura_) * double(soma));
        value = float(0.1451 * x - 0.7182 - 0.00068 * x * x + 0.0000014 * x * x * x);
    }
    endomorfia_ = value;
    CalculaCoordSomatocarta();
    // Cleared before the notification, so a handler that asks for this rating gets the stored
    // value instead of a second computation.
    recalcularEndo_ = false;
    EndomorfiaAlterada();
    return endomorfia_;
}

float TSomatotipo::CalcularMesomorfia()
{
    if (!recalcularMeso_)
        return mesomorfia_;
    float value = 0;
    // Folds are in millimetres and girths in centimetres, hence the factor 0.1 before the
    // subtraction.
    if (diametroUmero_ != 0 && diametroFemur_ != 0 && perimetroBraco_ != 0 && perimetroPerna_ != 0
        && dobraPerna_ != 0 && dobraTriceps_ != 0 && altura_ != 0)
        value = float(0.858 * diametroUmero_ + 0.601 * diametroFemur_ + 0.188 * (perimetroBraco_ - dobraTriceps_ * 0.1)
                      + 0.161 * (perimetroPerna_ - dobraPerna_ * 0.1) - 0.131 * altura_ + 4.5);
    mesomorfia_ = value;
    CalculaCoordSomatocarta();
    recalcularMeso_ = false;
    MesomorfiaAlterada();
    return mesomorfia_;
}

float TSomatotipo::CalcularEctomorfia()
{
    if (!recalcularEcto_)
        return ectomorfia_;
    float value = 0;
    if (altura_ != 0 && peso_ != 0) {
        // Height over the cube root of weight: 180 cm and 70 kg give about 43.68, which takes the
        // first branch and yields about 3.39.
        const double hwr = float(double(altura_) / std::pow(double(peso_), double(1.0f / 3.0f)));
        if (hwr >= 40.75)
            value = float(0.732 * hwr - 28.58);
        else if (hwr > 38.25)
            value = float(0.463 * hwr - 17.63);
        else
            value = 0.1f;
    }
    ectomorfia_ = value;
    CalculaCoordSomatocarta();
    recalcularEcto_ = false;
    EctomorfiaAlterada();
    return ectomorfia_;
}

void TSomatotipo::CalculaCoordSomatocarta()
{
    // Without endomorphy or ectomorphy the point falls back to the origin; without mesomorphy
    // alone, X is still computed and Y is 0.
    if (endomorfia_ == 0 || ectomorfia_ == 0) {
        coordenadaX_ = 0;
        coordenadaY_ = 0;
        return;
    }
    coordenadaX_ = ectomorfia_ - endomorfia_;
    // Ratings 3, 5 and 2 (endo, meso, ecto) give X = -1 and Y = 10 - 5 = 5.
    coordenadaY_ = mesomorfia_ != 0 ? 2 * mesomorfia_ - (endomorfia_ + ectomorfia_) : 0.0f;
}

void TSomatotipo::ParametroEndomorfiaAlterado()
{
    if (OnParametroEndomorfiaAlterado)
        OnParametroEndomorfiaAlterado(this);
}
void TSomatotipo::ParametroMesomorfiaAlterado()
{
    if (OnParametroMesomorfiaAlterado)
        OnParametroMesomorfiaAlterado(this);
}
void TSomatotipo::ParametroEctomorfiaAlterado()
{
    if (OnParametroEctomorfiaAlterado)
        OnParametroEctomorfiaAlterado(this);
}
void TSomatotipo::EndomorfiaAlterada()
{
    if (OnEndomorfiaAlterada)
        OnEndomorfiaAlterada(this);
}
void TSomatotipo::MesomorfiaAlterada()
{
    if (OnMesomorfiaAlterada)
        OnMesomorfiaAlterada(this);
}
void TSomatotipo::EctomorfiaAlterada()
{
    if (OnEctomorfiaAlterada)
        OnEctomorfiaAlterada(this);
}

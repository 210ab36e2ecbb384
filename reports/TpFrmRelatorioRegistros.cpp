// The designed blocks of the ECG record pages (24 pixels per centimetre; portrait 504 wide,
// landscape 712). Character heights of the design are given as the designer's points (three
// quarters of the height in design units).
#include "reports/TpFrmRelatorio.h"

namespace {

using T = TTipoControle;
constexpr Qt::Alignment E = Qt::AlignLeft | Qt::AlignTop;
constexpr Qt::Alignment C = Qt::AlignHCenter | Qt::AlignTop;
constexpr Qt::Alignment D = Qt::AlignRight | Qt::AlignTop;

// The record's data line: phase, time, stage, paper speed, filters, units, pressure and heart
// rate; the landscape line has the same controls further apart.
constexpr TDesenhoControle DadosRegistro[] = {
    {"pLabelFase", T::Rotulo, 41, 2, 45, 10, 6, false, E, "Recuperação"},
    {"pDBTextTempo", T::TextoDB, 90, 2, 25, 10, 6, false, C, "Registros.Tempo"},
    {"pDBTextEstagio", T::TextoDB, 119, 2, 86, 10, 6, false, C, "Registros.EstagioNome"},
    {"pLabelVelocidade", T::Rotulo, 208, 2, 30, 10, 6, false, E, "25 mm/s"},
    {"pLabelFiltros", T::Rotulo, 244, 2, 60, 10, 6, false, E, "Base 60Hz  Musc"},
    {"pLabelUnidades", T::Rotulo, 315, 5, 62, 7, 5, false, E, "mm  mV/s  mm/mV"},
    {"pLabelLabelUnidades", T::Rotulo, 315, 255, 33, 7, 5, false, E, "Unidades:"},
    {"pLabelPASPAD", T::Rotulo, 374, 0, 46, 14, 8, true, D, "120/120"},
    {"pLabelUnidadePASPAD", T::Rotulo, 422, 4, 21, 7, 5, false, E, "mmHg"},
    {"pLabelFcPasPad", T::Rotulo, 442, 0, 25, 14, 8, true, D, "131"},
    {"Label25", T::Rotulo, 469, 4, 14, 7, 5, false, E, "bpm"},
};
constexpr TDesenhoControle DadosRegistroPaisagem[] = {
    {"pLabelFasePaisagem", T::Rotulo, 57, 2, 45, 10, 6, false, E, "Recuperação"},
    {"pDBTextTempoPaisagem", T::TextoDB, 128, 2, 25, 10, 6, false, C, "Registros.Tempo"},
    {"pDBTextEstagioPaisagem", T::TextoDB, 165, 2, 99, 10, 6, false, C, "Registros.EstagioNome"},
    {"pLabelVelocidadePaisagem", T::Rotulo, 277, 2, 30, 10, 6, false, E, "25 mm/s"},
    {"pLabelFiltrosPaisagem", T::Rotulo, 344, 2, 60, 10, 6, false, E, "Base 60Hz  Musc"},
    {"pLabelUnidadesPaisagem", T::Rotulo, 440, 5, 62, 7, 5, false, E, "mm  mV/s  mm/mV"},
    {"pLabelLabelUnidadesPaisagem", T::Rotulo, 440, 255, 33, 7, 5, false, E, "Unidades:"},
    {"pLabelPASPADPaisagem", T::Rotulo, 527, 0, 46, 14, 8, true, D, "120/120"},
    {"pLabelUnidadePASPADPaisagem", T::Rotulo, 575, 4, 21, 7, 5, false, E, "mmHg"},
    {"pLabelFcPasPadPaisagem", T::Rotulo, 617, 0, 25, 14, 8, true, D, "131"},
    {"Label111", T::Rotulo, 644, 4, 14, 7, 5, false, E, "bpm"},
};

} // namespace

void TpFrmRelatorio::CriaBlocosDosRegistros()
{
    pPanelDadosRegistro = CriaBloco(this, "pPanelDadosRegistro", 504, 12, 0, DadosRegistro);
    pPanelDadosRegistroPaisagem = CriaBloco(this, "pPanelDadosRegistroPaisagem", 712, 12, 0, DadosRegistroPaisagem);
    CriaBlocosDosRegistrosLongos();
    CriaBlocosDosRegistrosCurtos();
}

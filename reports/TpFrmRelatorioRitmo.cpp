// The designed blocks of the rhythm pages: the header with the title bar and the paper speed,
// one strip of the rhythm (its frame is taller than the block, so that the frames of the strips
// of a page join into one column), and one framed rhythm strip record with its data line and
// note. Rectangles in design units (24 per centimetre); font sizes in the designer's points.
#include "reports/TpFrmRelatorio.h"

namespace {

using T = TTipoControle;
constexpr Qt::Alignment E = Qt::AlignLeft | Qt::AlignTop;
constexpr Qt::Alignment C = Qt::AlignHCenter | Qt::AlignTop;

constexpr TDesenhoControle CabecalhoRitmo[] = {
    {"pPanelTituloRitmo", T::Rotulo, 41, 0, 441, 10, 6, true, C, "Traçado do Ritmo"},
    {"Label120", T::Rotulo, 41, 10, 18, 7, 5, false, E, "Vel.:"},
    {"pLabelVelocidadeRitmo", T::Rotulo, 60, 10, 40, 7, 5, false, E, "12,5 mm/s"},
};

constexpr TDesenhoControle Ritmo[] = {
    {"pShapeRitmoTopo", T::Forma, 41, 0, 441, 54, 0, false, E, ""},
    {"pLabelBlocoRitmo", T::Rotulo, 44, 2, 60, 7, 4, false, E, "Esf. 00:00 CM5"},
    {"pLabelBlocoRitmo2", T::Rotulo, 44, 2, 60, 7, 4, false, E, "Esf. 00:00 CM5"},
    {"pLabelBlocoRitmo3", T::Rotulo, 44, 2, 60, 7, 4, false, E, "Esf. 00:00 CM5"},
};

constexpr TDesenhoControle RegistroRitmo[] = {
    {"pShapeRegistroRitmo", T::Forma, 41, 0, 441, 96, 0, false, E, ""},
    {"pLabeDadosRegistroRitmo", T::Rotulo, 44, 2, 300, 8, 5, false, E, ""},
    {"pDBTextNotaRegistroRitmo", T::TextoDB, 44, 86, 434, 8, 4, false, E, "RegRitmo.Nota"},
};

} // namespace

void TpFrmRelatorio::CriaBlocosDoRitmo()
{
    pPanelCabecalhoRitmo = CriaBloco(this, "pPanelCabecalhoRitmo", 504, 17, 0, CabecalhoRitmo);
    pPanelRitmo = CriaBloco(this, "pPanelRitmo", 504, 51, 0, Ritmo);
    pPanelRegistroRitmo = CriaBloco(this, "pPanelRegistroRitmo", 504, 98, 0, RegistroRitmo);
    pPanelRegistroRitmo->Controle(QStringLiteral("pShapeRegistroRitmo"))->LarguraCaneta = 2;
}

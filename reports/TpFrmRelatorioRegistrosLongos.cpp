// The designed blocks of the full-page ECG record layouts: the long record with averaged beats,
// without them, in landscape, and the resting record. Rectangles in design units (24 per
// centimetre); font sizes in the designer's points (three quarters of a character height in
// design units).
#include "reports/ControlesDosRegistros.h"
#include "reports/TpFrmRelatorio.h"

namespace {

using namespace blocosregistro;
using T = TTipoControle;
// All three alignments anchor text to the top of its rectangle, so a label's y is where its first
// line starts whatever the height given.
constexpr Qt::Alignment E = Qt::AlignLeft | Qt::AlignTop;
constexpr Qt::Alignment C = Qt::AlignHCenter | Qt::AlignTop;
constexpr Qt::Alignment D = Qt::AlignRight | Qt::AlignTop;

// Lead labels of a column of six bands.
void RotulosDeColuna(TBlocoRelatorio *b, int primeira, int esquerda, const int (&topos)[6], const char *sufixo)
{
    // The index runs from primeira to primeira + 5, so 0 gives the first six leads and 6 the last
    // six. The suffix tells apart the labels of the three layouts that use this helper.
    for (int k = 0; k < 6; ++k)
        Controle(b, QByteArray("pLabel") + Derivacoes[primeira + k] + sufixo, T::Rotulo, esquerda, topos[k], 80, 7, 4,
                 false, E, Legendas[primeira + k]);
}

// Steps of 82 or 83 spread six bands over the 491-high lead frames. The measure labels use the
// same tops, so changing one value moves both.
constexpr int ToposRetrato[6] = {2, 85, 167, 249, 332, 414};
// The step is 342 / 6 = 57, the landscape frame height shared by six bands, starting 2 units down.
constexpr int ToposPaisagem[6] = {2, 59, 116, 173, 230, 287};

} // namespace

// Fills five blocks one after another. The local b is pointed at each new block before its
// controls are added, so a call moved across one of those assignments would put its control in
// another block.
void TpFrmRelatorio::CriaBlocosDosRegistrosLongos()
{
    // Long record with averaged beats and two measurement columns.
    TBlocoRelatorio *b = pPanelRegistroLongo = new TBlocoRelatorio(this, "pPanelRegistroLongo", 504, 600, 0);
    // Traces and averages alternate across the page with 2 units inside a pair: 41 + 168 = 209,
    // then 211. The second pair ends at 439 + 48 = 487, which the frames below also reach.
    Forma(b, "pShapeCanais0a5", 41, 0, 168, 491);
    Forma(b, "pShapeMedias0a5", 211, 0, 48, 491);
    Forma(b, "pShapeCanais6a11", 269, 0, 168, 491);
    Forma(b, "pShapeMedias6a11", 439, 0, 48, 491);
    Forma(b, "pShapeCM5", 41, 492, 345, 95);
    Forma(b, "pShapeSTY", 388, 492, 99, 95);
    Forma(b, "Shape10", 41, 588, 446, 12);
    Controle(b, "DBText4", T::TextoDB, 46, 590, 437, 8, 5, false, E, "Registros.Nota");
    RotulosDeColuna(b, 0, 44, ToposRetrato, "");
    RotulosDeColuna(b, 6, 272, ToposRetrato, "");
    Controle(b, "pLabelCM5", T::Rotulo, 44, 495, 150, 11, 6, false, E, "CM5");
    for (int k = 0; k < 12; ++k) {
        // Leads 0 to 5 go into the left averages frame and 6 to 11 into the right one. For k = 8,
        // x is 441 and the top is ToposRetrato[2] = 167, level with that lead's label.
        const int x = k < 6 ? 213 : 441;
        Controle(b, "pLabelST" + QByteArray::number(k), T::Rotulo, x, ToposRetrato[k % 6], 22, 10, 5, false, E, "00.00");
        Controle(b, "pLabelAmplR" + QByteArray::number(k), T::Rotulo, x + 22, ToposRetrato[k % 6], 22, 10, 5, false, D,
                 "00.00");
    }
    Controle(b, "pLabelTituloSTY", T::Rotulo, 392, 495, 40, 11, 6, false, E, "STY");
    Controle(b, "pLabelTituloAmpR", T::Rotulo, 457, 495, 30, 11, 6, false, E, "AmpR");
    // Number 12 continues the 0 to 11 of the leads for the rhythm lead, whose values sit under the
    // STY and AmpR titles.
    Controle(b, "pLabelST12", T::Rotulo, 393, 504, 30, 10, 5, false, E, "00.00");
    Controle(b, "pLabelAmplR12", T::Rotulo, 461, 504, 26, 10, 5, false, E, "00.00");

    // Long record, traces only.
    b = pPanelRegistroLongoSM = new TBlocoRelatorio(this, "pPanelRegistroLongoSM", 504, 600, 0);
    Forma(b, "pShapeCanais0a5SM", 41, 1, 217, 490);
    Forma(b, "pShapeCanais6a11SM", 263, 1, 217, 490);
    Forma(b, "pShapeCM5SM", 41, 492, 439, 95);
    Forma(b, "Shape67", 41, 588, 439, 12);
    Controle(b, "DBText17", T::TextoDB, 46, 590, 430, 8, 5, false, E, "Registros.Nota");
    RotulosDeColuna(b, 0, 44, ToposRetrato, "SM");
    RotulosDeColuna(b, 6, 266, ToposRetrato, "SM");
    Controle(b, "pLabelCM5SM", T::Rotulo, 44, 495, 150, 11, 6, false, E, "CM5");

    // Long record in landscape.
    b = pPanelRegistroLongoPaisagem = new TBlocoRelatorio(this, "pPanelRegistroLongoPaisagem", 712, 424, 0);
    // Both columns and the strip below share the edges 57 and 662. Downwards, 1 + 342, 344 + 67
    // and 412 + 12 end exactly at the block height of 424.
    Forma(b, "pShapeCanais0a5Paisagem", 57, 1, 300, 342);
    Forma(b, "pShapeCanais6a11Paisagem", 362, 1, 300, 342);
    Forma(b, "pShapeCM5Paisagem", 57, 344, 605, 67);
    Forma(b, "Shape84", 57, 412, 605, 12);
    Controle(b, "DBText7", T::TextoDB, 62, 414, 595, 8, 5, false, E, "Registros.Nota");
    RotulosDeColuna(b, 0, 60, ToposPaisagem, "Paisagem");
    RotulosDeColuna(b, 6, 365, ToposPaisagem, "Paisagem");
    Controle(b, "pLabelCM5Paisagem", T::Rotulo, 60, 347, 150, 11, 6, false, E, "CM5");

    // Resting record: its header, twelve lead boxes in three columns, the rhythm and the note.
    b = pPanelCabecalhoRepouso = new TBlocoRelatorio(this, "pPanelCabecalhoRepouso", 504, 60, 0);
    Controle(b, "Label114", T::Rotulo, 41, 21, 439, 23, 12, false, C, "ECG de Repouso");
    Controle(b, "Label55", T::Rotulo, 33, 47, 22, 14, 8, true, E, "FC");
    Controle(b, "pLabelFCRep", T::Rotulo, 57, 47, 25, 14, 8, true, D, "");
    Controle(b, "Label90", T::Rotulo, 84, 51, 20, 10, 6, false, E, "bpm");
    Controle(b, "pLabelFiltrosRep", T::Rotulo, 197, 51, 100, 10, 6, false, E, "");
    Controle(b, "pLabelLabelUnidadesRepouso", T::Rotulo, 337, 51, 38, 10, 6, false, E, "Unidades:");
    Controle(b, "pLabelUnidadesRepouso", T::Rotulo, 376, 51, 50, 10, 6, false, E, "mm/mV");
    Controle(b, "pLabelVelRep", T::Rotulo, 444, 51, 40, 10, 6, false, E, "25 mm/s");
    b = pPanelRegistroRepouso = new TBlocoRelatorio(this, "pPanelRegistroRepouso", 504, 552, 0);
    constexpr int esquerdas[3] = {41, 189, 336};
    for (int i = 0; i < 12; ++i) {
        // Leads run across the rows here, not down the columns: i = 7 gives column 1 and row 2, so
        // x = 189 and y = 200. The 96-high boxes leave 4 units between rows.
        const int x = esquerdas[i % 3], y = (i / 3) * 100;
        Forma(b, ("pShape" + QByteArray::number(i + 1) + "rep").constData(), x, y, 144, 96);
        // The label is inset 3 units in the first column and 2 in the others, giving x = 44, 191
        // and 338.
        Controle(b, QByteArray("pLabel") + Derivacoes[i] + "Rep", T::Rotulo, x + 3 - (i % 3 == 0 ? 0 : 1), y + 2, 100, 7,
                 4, false, E, Legendas[i]);
    }
    // Numbered 13 after the twelve lead boxes, it starts at 400, where the four rows of 100 end.
    Forma(b, "pShape13rep", 41, 400, 439, 95);
    Controle(b, "pLabelRitmoRep", T::Rotulo, 44, 402, 150, 11, 6, false, E, "Ritmo");
    Forma(b, "Shape78", 41, 498, 439, 54);
    Controle(b, "DBText6", T::TextoDB, 46, 503, 431, 40, 5, false, E, "Registros.Nota");
}

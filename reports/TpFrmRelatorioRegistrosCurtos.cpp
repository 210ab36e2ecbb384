// The designed blocks of the half-page ECG record layouts: the short record with averaged beats
// and its table of measures, without them, and the 3-lead records with and without averaged
// beats. Each is 125 mm high, so two share a page. Rectangles in design units (24 per
// centimetre); font sizes in the designer's points (three quarters of a character height in
// design units).
#include "reports/ControlesDosRegistros.h"
#include "reports/TpFrmRelatorio.h"

namespace {

using namespace blocosregistro;
using T = TTipoControle;
constexpr Qt::Alignment E = Qt::AlignLeft | Qt::AlignTop;
constexpr Qt::Alignment C = Qt::AlignHCenter | Qt::AlignTop;
constexpr Qt::Alignment D = Qt::AlignRight | Qt::AlignTop;

// The note under a record: its frame and the data-aware text of the record's Nota.
void Nota(TBlocoRelatorio *b, const char *forma, const char *texto, int x, int w)
{
    Forma(b, forma, x, 288, w, 12);
    Controle(b, texto, T::TextoDB, x + 5, 290, w - 10, 8, 4, false, E, "Registros.Nota");
}

} // namespace

void TpFrmRelatorio::CriaBlocosDosRegistrosCurtos()
{
    // Short record: averaged beats of twelve leads, four strips, the magnified beat of the
    // rhythm lead and the table of both measurement columns.
    TBlocoRelatorio *b = pPanelRegistroCurto = new TBlocoRelatorio(this, "pPanelRegistroCurto", 504, 300, 0);
    Forma(b, "pShapeMediasCurto", 41, 0, 144, 287);
    Forma(b, "pShapeCurto", 186, 0, 204, 287);
    Forma(b, "pShapeCM5Curto", 391, 0, 96, 144);
    Forma(b, "Shape15", 391, 144, 96, 143);
    Nota(b, "Shape19", "DBText5", 41, 446);
    constexpr int bandas[4] = {2, 74, 146, 218};
    constexpr const char *faixas[4] = {"pLabelDIICurto", "pLabelAVFCurto", "pLabelV3Curto", "pLabelCM5Curto"};
    constexpr const char *legendasFaixas[4] = {"DII", "aVF", "V3", "CM5"};
    for (int k = 0; k < 4; ++k)
        Controle(b, faixas[k], T::Rotulo, 189, bandas[k], 120, 7, 4, false, E, legendasFaixas[k]);
    constexpr int tercos[3] = {44, 92, 140};
    for (int i = 0; i < 12; ++i)
        Controle(b, QByteArray("pLabel") + Derivacoes[i] + "CurtoMed", T::Rotulo, tercos[i % 3], bandas[i / 3], 44, 7, 4, false,
                 E, Legendas[i]);
    Controle(b, "pLabelCM5CurtoMed", T::Rotulo, 393, 2, 70, 8, 6, false, E, "CM5");
    Controle(b, "pLabelAmpRCM5Med", T::Rotulo, 465, 2, 20, 8, 5, false, D, "0,00");
    Controle(b, "pLabelSTYCM5Med", T::Rotulo, 465, 11, 20, 8, 5, false, D, "0,00");
    constexpr int colunas[3] = {416, 440, 464};
    constexpr int nomes[4] = {148, 184, 220, 256}, sty[4] = {159, 195, 232, 267}, ampR[4] = {168, 204, 241, 276};
    for (int i = 0; i < 12; ++i) {
        const int x = colunas[i % 3], g = i / 3;
        Controle(b, QByteArray("pLabel") + Derivacoes[i] + "CurtoMedida", T::Rotulo, x, nomes[g], 20, 9, 6, false, C,
                 Legendas[i]);
        Controle(b, QByteArray("pLabelSTY") + Derivacoes[i], T::Rotulo, x, sty[g], 20, 8, 5, false, D, "0,00");
        Controle(b, QByteArray("pLabelAmpR") + Derivacoes[i], T::Rotulo, x, ampR[g], 20, 8, 5, false, D, "0,00");
    }
    for (int g = 0; g < 4; ++g) {
        Controle(b, "pLabel" + QByteArray::number(g + 1) + "Medida1Curto", T::Rotulo, 394, sty[g], 22, 8, 5, false, E, "STY");
        Controle(b, "pLabel" + QByteArray::number(g + 1) + "Medida2Curto", T::Rotulo, 394, ampR[g], 22, 8, 5, false, E, "AmpR");
    }

    // Short record without averages: twelve short strips in four columns over the rhythm strip.
    b = pPanelRegistroCurtoSM = new TBlocoRelatorio(this, "pPanelRegistroCurtoSM", 504, 300, 0);
    Forma(b, "pShapeRegistroCurtoSM", 40, 0, 439, 287);
    Controle(b, "pPaintBoxCanais0a2CurtoSM", T::CaixaDePintura, 40, 1, 107, 285, 0, false, E, "");
    Controle(b, "pPaintBoxCanais3a5CurtoSM", T::CaixaDePintura, 150, 1, 107, 286, 0, false, E, "");
    Controle(b, "pPaintBoxCanais6a8CurtoSM", T::CaixaDePintura, 260, 1, 107, 285, 0, false, E, "");
    Controle(b, "pPaintBoxCanais9a11CurtoSM", T::CaixaDePintura, 370, 1, 108, 285, 0, false, E, "");
    Nota(b, "Shape47", "DBText51", 40, 439);
    constexpr int esquerdasSM[4] = {44, 153, 263, 371};
    constexpr int toposSM[3] = {2, 74, 154};
    for (int i = 0; i < 12; ++i)
        Controle(b, QByteArray("pLabel") + Derivacoes[i] + "CurtoSM", T::Rotulo, esquerdasSM[i / 3], toposSM[i % 3], 100,
                 9, 6, false, E, Legendas[i]);
    Controle(b, "pLabelCM5CurtoSM", T::Rotulo, 45, 218, 150, 9, 6, false, E, "CM5");

    // 3-lead record: three strips with their averaged beats and the box of values.
    b = pPanelRegistro3D = new TBlocoRelatorio(this, "pPanelRegistro3D", 504, 300, 0);
    constexpr const char *canais3D[3] = {"CM5", "D2M", "V2M"};
    constexpr int topos3D[3] = {0, 96, 192};
    for (int k = 0; k < 3; ++k) {
        Forma(b, (QByteArray("pShape3D") + canais3D[k]).constData(), 41, topos3D[k], 276, 95);
        Forma(b, (QByteArray("pShape3D") + canais3D[k] + "Med").constData(), 318, topos3D[k], 72, 95);
    }
    Forma(b, "Shape20", 391, 0, 96, 287);
    Nota(b, "Shape11", "DBText13", 41, 446);
    constexpr int toposInfo[3] = {9, 103, 200};
    constexpr const char *sens[3] = {"Label5", "pLabel3D2Medida2Sens", "Label117"};
    for (int k = 0; k < 3; ++k) {
        const int t = toposInfo[k];
        const QByteArray n = QByteArray::number(k);
        const QByteArray m = QByteArray::number(k + 1);
        Controle(b, "pLabel" + n + "_3Der", T::Rotulo, 398, t, 60, 9, 6, false, E, canais3D[k]);
        Controle(b, "pLabel3D" + m + "Medida1", T::Rotulo, 414, t + 22, 28, 8, 5, false, E, "ST:");
        Controle(b, "pLabel3DMedida1" + QByteArray(canais3D[k]), T::Rotulo, 442, t + 22, 42, 8, 5, false, E, "");
        Controle(b, "pLabel3D" + m + "Medida2", T::Rotulo, 414, t + 33, 28, 8, 5, false, E, "AmpR:");
        Controle(b, "pLabel3DMedida2" + QByteArray(canais3D[k]), T::Rotulo, 442, t + 33, 42, 8, 5, false, E, "");
        Controle(b, sens[k], T::Rotulo, 414, t + 44, 28, 8, 5, false, E, "Sens.:");
        Controle(b, "pLabelSens" + QByteArray(canais3D[k]), T::Rotulo, 442, t + 44, 42, 8, 5, false, E, "");
    }

    // 3-lead record without averages: three long strips.
    b = pPanelRegistro3DSM = new TBlocoRelatorio(this, "pPanelRegistro3DSM", 504, 300, 0);
    for (int k = 0; k < 3; ++k) {
        Forma(b, (QByteArray("pShape3D") + canais3D[k] + "SM").constData(), 41, topos3D[k], 445, 95);
        Controle(b, "pLabel3D" + QByteArray(canais3D[k]) + "SM", T::Rotulo, 45, topos3D[k] + 3, 150, 9, 6, false, E,
                 canais3D[k]);
    }
    Nota(b, "Shape65", "DBText66", 41, 445);
}

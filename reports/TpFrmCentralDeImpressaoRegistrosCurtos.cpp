// The half-page ECG record layouts: the short record with averaged beats, the short record
// without them, and the 3-lead record with and without averaged beats. Each prints the data
// line and its record block; the driver pairs them two to a page and prints the footer.
#include "reports/TpFrmCentralDeImpressao.h"

#include "components/TGrade.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "records/DataModuleKinvexFirebird.h"
#include "reports/ControlesDosRegistros.h"
#include "reports/TpFrmRelatorio.h"
#include "settings/TConfiguracoesGerais.h"

#include <QCoreApplication>

namespace {

using blocosregistro::Derivacoes;

// The result is a reference taken from Controle's pointer, so nome has to match a control of the
// given block. A control renamed in a block must be renamed in the strings passed here too.
TControleDeBloco &Filho(TBlocoRelatorio *bloco, const QString &nome) { return *bloco->Controle(nome); }
TControleDeBloco &Filho(TBlocoRelatorio *bloco, const char *nome) { return *bloco->Controle(QString::fromLatin1(nome)); }

// Takes the position as a plain int so that callers can pass -1 for a blank strip, or the record's
// rhythm channel, without a range check of their own; those outside 0..12 give 0.
std::int8_t Sensibilidade(const TpFrmCentralDeImpressao::TRegistroLido &r, int posicao)
{
    return posicao >= 0 && posicao < 13 ? r.Sensibilidade[static_cast<std::size_t>(posicao)] : std::int8_t(0);
}

// A short page's strip label: the name, one blank, the sensitivity and " mm/mV".
QString RotuloDeFaixa(const TpFrmCentralDeImpressao &central, int posicao, std::int8_t sensibilidade)
{
    // A blank strip arrives here as -1 and gets an empty label, and the test also keeps
    // NomesCanais from being indexed out of range.
    if (posicao < 0 || posicao > 12)
        return {};
    // The int8_t promotes to int in QString::number, so a sensitivity of 10 is written as the
    // digits "10" and not as a character.
    return central.NomesCanais[static_cast<std::size_t>(posicao)] + QLatin1Char(' ') + QString::number(sensibilidade) +
           QStringLiteral(" mm/mV");
}

// Positions of the three sample channels of a 3-lead exam in the 13-position entries.
constexpr int PosicaoTresDerivacoes[3] = {0, 1, 6};

} // namespace

// A 13-lead exam has its rhythm lead in position 12; any other count, including the 0 of an exam
// that cannot be read, uses the channel stored with the record. That channel is not range-checked
// here, so callers go through Sensibilidade and CanalImpresso before they index with it.
int TpFrmCentralDeImpressao::CanalDeRitmoCurto(int derivacoes, const TRegistroLido &r)
{
    return derivacoes == 13 ? 12 : r.CanalRitmo;
}

// Texts are set first, then the two blocks are printed, and the grid and traces are drawn last.
// Keep that order: a text changed after ImprimePainel comes too late for this record, and a grid
// drawn after the traces would lie over them.
void TpFrmCentralDeImpressao::ImprimeRegistroCurto()
{
    TpFrmRelatorio &rel = *pFrmRelatorio;
    TBlocoRelatorio *b = rel.pPanelRegistroCurto;
    const TConfiguracoesGerais &cfg = Configuracoes();
    // 1, 2.
    PreencheDadosRegistro();
    // The drawing calls receive pointers into the vectors of this local copy, so it has to live
    // until the last trace is drawn. The second argument is true because the cells and the
    // magnified beat below need r.Medias.
    const TRegistroLido r = LeRegistro(13, true);
    const int c = CanalDeRitmoCurto(DerivacoesDoExame(), r);
    // Positions of the three upper strips; one the settings leave outside 0..12 is blank.
    std::array<int, 3> faixas{};
    for (int k = 0; k < 3; ++k) {
        const int p = cfg.RegistroCurtoCanal[static_cast<std::size_t>(k)];
        // The value -1 marks a blank strip for the rest of the method: RotuloDeFaixa returns no
        // text for it and CanalImpresso refuses it, so neither the label nor the trace needs a
        // special case.
        faixas[static_cast<std::size_t>(k)] = p >= 0 && p <= 12 ? p : -1;
    }
    // 3.
    const char *rotulosFaixas[3] = {"pLabelDIICurto", "pLabelAVFCurto", "pLabelV3Curto"};
    for (int k = 0; k < 3; ++k) {
        const int p = faixas[static_cast<std::size_t>(k)];
        Filho(b, rotulosFaixas[k]).Texto = RotuloDeFaixa(*this, p, Sensibilidade(r, p));
    }
    // 4.
    for (int i = 0; i < 12; ++i) {
        // Each lead fills two controls: the CurtoMed one takes the text built with the
        // sensitivity, the CurtoMedida one the bare channel name.
        Filho(b, QStringLiteral("pLabel") + QLatin1String(Derivacoes[i]) + QStringLiteral("CurtoMed")).Texto =
            TextoDerivacao(i, r.Sensibilidade[static_cast<std::size_t>(i)]);
        Filho(b, QStringLiteral("pLabel") + QLatin1String(Derivacoes[i]) + QStringLiteral("CurtoMedida")).Texto =
            NomesCanais[static_cast<std::size_t>(i)];
    }
    // 5.
    Filho(rel.pPanelDadosRegistro, "pLabelFase").Texto = TextoFase(r.Fase);
    // 6.
    const TColunasMedidas colunas = ColunasDeMedidas(false);
    for (int j = 0; j < 2; ++j) {
        const TColunaMedidas &col = colunas.Coluna[static_cast<std::size_t>(j)];
        // TituloMantido leaves the headings as they already stand in the block.
        if (col.TituloMantido)
            continue;
        // One column title is repeated over four groups of leads. Column j = 0 in group g = 3 goes
        // to pLabel3Medida1Curto, as the controls number their columns from 1.
        for (int g = 1; g <= 4; ++g)
            Filho(b, QStringLiteral("pLabel%1Medida%2Curto").arg(g).arg(j + 1)).Texto = col.Titulo;
    }
    // 7.
    Filho(rel.pPanelDadosRegistro, "pLabelLabelUnidades").show();
    Filho(rel.pPanelDadosRegistro, "pLabelUnidades").Texto = colunas.Unidades;
    // 8.
    const QString rotuloRitmo = TextoDerivacao(c, Sensibilidade(r, c));
    Filho(b, "pLabelCM5Curto").Texto = rotuloRitmo;
    Filho(b, "pLabelCM5CurtoMed").Texto = rotuloRitmo;
    // 9. Texts of a position the settings leave out are already empty.
    for (int i = 0; i < 12; ++i) {
        Filho(b, QStringLiteral("pLabelSTY") + QLatin1String(Derivacoes[i])).Texto =
            colunas.Coluna[0].Textos[static_cast<std::size_t>(i)];
        Filho(b, QStringLiteral("pLabelAmpR") + QLatin1String(Derivacoes[i])).Texto =
            colunas.Coluna[1].Textos[static_cast<std::size_t>(i)];
    }
    // CanalImpresso checks the range as well as the setting, so this flag is also what makes it
    // valid to index Textos and r.Medias with c further down.
    const bool ritmoImpresso = CanalImpresso(c);
    Filho(b, "pLabelSTYCM5Med").Texto = ritmoImpresso ? colunas.Coluna[0].Textos[static_cast<std::size_t>(c)] : QString();
    Filho(b, "pLabelAmpRCM5Med").Texto = ritmoImpresso ? colunas.Coluna[1].Textos[static_cast<std::size_t>(c)] : QString();
    // 10.
    rel.ImprimePainel(rel.pPanelDadosRegistro);
    rel.ImprimePainel(b);
    // Lets Qt handle pending events between drawing steps. Handlers can run here, but the record
    // being printed stays in the local r.
    QCoreApplication::processEvents();
    // 11. The magnified beat's box gets tiles of twice the paper scale.
    rel.SetLarguraCaneta(cfg.EspessuraTracado);
    // Grade tests this setting itself but GradeEm does not, so the outer test is what keeps the
    // magnified box without a grid when grids are off.
    if (cfg.RegistroComGrade) {
        Grade(b, {"pShapeMediasCurto", "pShapeCurto"});
        if (TGrade *grade = rel.PegaGrade()) {
            // The grid object belongs to the report and serves the other boxes too, so its tile
            // size is saved, doubled for this one box and put back. Without the second
            // Redimensiona, later grids would keep the doubled tiles.
            const int largura = grade->PegaLargura(), altura = grade->PegaAltura();
            grade->Redimensiona(2 * largura, 2 * altura);
            GradeEm(Filho(b, "pShapeCM5Curto").geometry());
            grade->Redimensiona(largura, altura);
        }
    }
    // 12.
    TControleDeBloco &tiras = Filho(b, "pShapeCurto");
    const int canais[4] = {faixas[0], faixas[1], faixas[2], c};
    for (int k = 0; k < 4; ++k) {
        // Skips blank strips (-1) and channels switched off in the settings. The index k still
        // advances, so the remaining strips keep their own bands.
        if (!CanalImpresso(canais[k]))
            continue;
        // Puts the baseline in the middle of band k of four: for a height of 800 the strips lie at
        // 100, 300, 500 and 700. Multiplying before dividing keeps the integer rounding small. The
        // area's top is not added.
        Tracado(tiras, tiras.height() * (2 * k + 1) / 8, r.Amostras, canais[k], r.N, r.N, r);
        QCoreApplication::processEvents();
    }
    // 13. Cells in thirds and bands; the left third top to bottom, then the middle, then the right.
    const QRect m = Filho(b, "pShapeMediasCurto").geometry();
    // The right edge is left plus width because QRect::right() is one pixel less.
    const int esquerda = m.left(), direita = m.left() + m.width(), w = m.width();
    // The middle cell starts where the left one ends and takes half of what remains. With esquerda
    // = 0 and w = 100 the cells run 0 to 33, 33 to 66 and 66 to 100.
    const int bordaMeio = esquerda + w / 3;
    const int bordas[3][2] = {{esquerda, esquerda + w / 3},
                              {bordaMeio, bordaMeio + (direita - bordaMeio) / 2},
                              {esquerda + 2 * w / 3, direita}};
    for (int j = 0; j < 3; ++j)
        for (int banda = 0; banda < 4; ++banda) {
            // Leads run across the rows, three to a band, so column j = 1 in band 2 is lead 7.
            const int p = 3 * banda + j;
            if (!CanalImpresso(p))
                continue;
            // The cell has the full height of the box; the four bands are separated by the
            // baseline alone.
            const QRect celula(bordas[j][0], m.top(), bordas[j][1] - bordas[j][0], m.height());
            // M is the distance between channels in r.Medias and ComprimentoMedias the number of
            // samples drawn; TracadoEm draws nothing if the second is the larger.
            TracadoEm(celula, m.height() * (2 * banda + 1) / 8, r.Medias, p, r.M, r.ComprimentoMedias, r, r.Velocidade,
                      10.0f);
            QCoreApplication::processEvents();
        }
    // 14. The magnified beat: 50 mm/s at twice the sensitivity of position 12.
    if (ritmoImpresso) {
        const QRect caixa = Filho(b, "pShapeCM5Curto").geometry();
        const int ganho = 2 * r.Sensibilidade[12];
        // The baseline is worked out with the same gain that the trace is drawn with, so the two
        // must change together. A sensitivity of 10 gives 20 for both.
        const int base = PosicionaLinhaDeBase(r.Medias.data() + static_cast<std::ptrdiff_t>(c) * r.M,
                                              r.ComprimentoMedias, ganho, caixa.top(), caixa.top() + caixa.height());
        TracadoEm(caixa, base, r.Medias, c, r.M, r.ComprimentoMedias, r, 50.0f, static_cast<float>(ganho));
    }
}

// Same sequence as ImprimeRegistroCurto but without averaged beats or measurement columns, so
// r.Medias is not used and the unit shown is the fixed "mm/mV".
void TpFrmCentralDeImpressao::ImprimeRegistroCurtoSM()
{
    TpFrmRelatorio &rel = *pFrmRelatorio;
    TBlocoRelatorio *b = rel.pPanelRegistroCurtoSM;
    const TConfiguracoesGerais &cfg = Configuracoes();
    // 1.
    PreencheDadosRegistro();
    const TRegistroLido r = LeRegistro(13, false);
    const int c = CanalDeRitmoCurto(DerivacoesDoExame(), r);
    // 2.
    for (int i = 0; i < 12; ++i)
        Filho(b, QStringLiteral("pLabel") + QLatin1String(Derivacoes[i]) + QStringLiteral("CurtoSM")).Texto =
            TextoDerivacao(i, r.Sensibilidade[static_cast<std::size_t>(i)]);
    // The data line is one block shared by several layouts, and ImprimeRegistro3D hides this
    // control, so it has to be shown again here.
    Filho(rel.pPanelDadosRegistro, "pLabelLabelUnidades").show();
    Filho(rel.pPanelDadosRegistro, "pLabelUnidades").Texto = QStringLiteral("mm/mV");
    Filho(rel.pPanelDadosRegistro, "pLabelFase").Texto = TextoFase(r.Fase);
    Filho(b, "pLabelCM5CurtoSM").Texto = TextoDerivacao(c, Sensibilidade(r, c));
    // 3.
    rel.ImprimePainel(rel.pPanelDadosRegistro);
    rel.ImprimePainel(b);
    QCoreApplication::processEvents();
    // 4.
    rel.SetLarguraCaneta(cfg.EspessuraTracado);
    Grade(b, {"pShapeRegistroCurtoSM"});
    // 5.
    const char *colunas[4] = {"pPaintBoxCanais0a2CurtoSM", "pPaintBoxCanais3a5CurtoSM", "pPaintBoxCanais6a8CurtoSM",
                              "pPaintBoxCanais9a11CurtoSM"};
    for (int i = 0; i < 12; ++i) {
        if (!CanalImpresso(i))
            continue;
        TControleDeBloco &coluna = Filho(b, colunas[i / 3]);
        // Three leads share a column, yet the divisor is 8, which leaves the lowest quarter free
        // for the rhythm strip. Lead 7 goes to column 2, row 1, at 3/8 of the height: 300 of 800.
        Tracado(coluna, coluna.height() * (2 * (i % 3) + 1) / 8, r.Amostras, i, r.N, r.N, r);
        QCoreApplication::processEvents();
    }
    // 6. The rhythm strip under the columns, at seven eighths of the frame whatever its size.
    if (CanalImpresso(c)) {
        const QRect quadro = Filho(b, "pShapeRegistroCurtoSM").geometry();
        const QRect ultima = Filho(b, colunas[3]).geometry();
        // Widens the strip from the frame's left edge to the right edge of the last column, so
        // that the rhythm runs under all four columns.
        const QRect faixa(quadro.left(), quadro.top(), ultima.left() + ultima.width() - quadro.left(), quadro.height());
        TracadoEm(faixa, quadro.height() * 7 / 8, r.Amostras, c, r.N, r.N, r, r.Velocidade, 10.0f);
    }
}

void TpFrmCentralDeImpressao::TresDerivacoes(TBlocoRelatorio *bloco, std::initializer_list<const char *> faixas,
                                             std::initializer_list<const char *> medias, const TRegistroLido &r)
{
    // Traces of sample channel k with the colour of its position.
    TRegistroLido cores = r;
    // TracadoEm looks the colour up by sample channel, but r.Cores is ordered by position, so the
    // copy gets the colour of position 6 in entry 2. Reading from r and writing to cores keeps the
    // source entries intact.
    for (int k = 0; k < 3; ++k)
        cores.Cores[static_cast<std::size_t>(k)] = r.Cores[static_cast<std::size_t>(PosicaoTresDerivacoes[k])];
    const auto tracos = [&](std::initializer_list<const char *> areas, const std::vector<std::int16_t> &buffer,
                            int porCanal, int quantidade) {
        int k = 0;
        for (const char *nome : areas) {
            // The channel number advances before the setting is tested, so a strip that is
            // switched off does not shift the samples of the ones after it.
            const int canal = k++;
            // Settings go by position while the buffer goes by channel: channel 2 is tested as
            // position 6 but read as the third block of samples.
            if (!CanalImpresso(PosicaoTresDerivacoes[canal]))
                continue;
            const QRect g = Filho(bloco, nome).geometry();
            // The baseline is derived from the samples to be drawn, at the gain of 10 that
            // TracadoEm is given below.
            const int base = PosicionaLinhaDeBase(buffer.data() + static_cast<std::ptrdiff_t>(canal) * porCanal,
                                                  quantidade, 10, g.top(), g.top() + g.height());
            TracadoEm(g, base, buffer, canal, porCanal, quantidade, cores, r.Velocidade, 10.0f);
            QCoreApplication::processEvents();
        }
    };
    tracos(faixas, r.Amostras, r.N, r.N);
    // An empty list means that the layout has no averaged beats; ImprimeRegistro3DSM passes one
    // after reading its record without them.
    if (medias.size() != 0)
        tracos(medias, r.Medias, r.M, r.ComprimentoMedias);
}

void TpFrmCentralDeImpressao::ImprimeRegistro3D()
{
    TpFrmRelatorio &rel = *pFrmRelatorio;
    TBlocoRelatorio *b = rel.pPanelRegistro3D;
    const TConfiguracoesGerais &cfg = Configuracoes();
    // 1, 2.
    const TRegistroLido r = LeRegistro(3, true);
    PreencheDadosRegistro();
    // 3, 4. Element 2 of each column is position 6; mm mode scales all but the slope.
    const TColunasMedidas colunas = ColunasDeMedidas(true);
    const char *nomes[3] = {"CM5", "D2M", "V2M"};
    for (int j = 0; j < 2; ++j) {
        const TColunaMedidas &col = colunas.Coluna[static_cast<std::size_t>(j)];
        if (col.TituloMantido)
            continue;
        // Column j = 1 in group k = 2 goes to pLabel3D2Medida2.
        for (int k = 1; k <= 3; ++k)
            Filho(b, QStringLiteral("pLabel3D%1Medida%2").arg(k).arg(j + 1)).Texto = col.Titulo;
    }
    // 5.
    Filho(rel.pPanelDadosRegistro, "pLabelLabelUnidades").hide();
    // The shared unit is hidden and emptied because each value below carries its own unit. Layouts
    // that print a common unit show the control again.
    Filho(rel.pPanelDadosRegistro, "pLabelUnidades").Texto = QString();
    Filho(rel.pPanelDadosRegistro, "pLabelFase").Texto = TextoFase(r.Fase);
    for (int k = 0; k < 3; ++k) {
        // Sensitivities and measures are taken by position p, channel names by sample channel k.
        const int p = PosicaoTresDerivacoes[k];
        const QString nome = QLatin1String(nomes[k]);
        // 6.
        Filho(b, QStringLiteral("pLabelSens") + nome).Texto =
            QString::number(r.Sensibilidade[static_cast<std::size_t>(p)]) + QStringLiteral("mm/mV");
        Filho(b, QStringLiteral("pLabel%1_3Der").arg(k)).Texto = NomesCanais[static_cast<std::size_t>(k)];
        // 7. The columns' values already carry the mm scaling.
        for (int j = 0; j < 2; ++j) {
            const TColunaMedidas &col = colunas.Coluna[static_cast<std::size_t>(j)];
            // A lead that is switched off loses its unit along with its value, so no lone unit is
            // printed.
            Filho(b, QStringLiteral("pLabel3DMedida%1").arg(j + 1) + nome).Texto =
                CanalImpresso(p) ? col.Textos[static_cast<std::size_t>(p)] + col.Unidade : QString();
        }
    }
    // 8.
    rel.ImprimePainel(rel.pPanelDadosRegistro);
    rel.ImprimePainel(b);
    QCoreApplication::processEvents();
    // 9.
    rel.SetLarguraCaneta(cfg.EspessuraTracado);
    Grade(b, {"pShape3DCM5", "pShape3DCM5Med", "pShape3DD2M", "pShape3DD2MMed", "pShape3DV2M", "pShape3DV2MMed"});
    // 10, 11.
    TresDerivacoes(b, {"pShape3DCM5", "pShape3DD2M", "pShape3DV2M"}, {"pShape3DCM5Med", "pShape3DD2MMed", "pShape3DV2MMed"},
                   r);
}

// Has no measurement columns, so the data line shows the common "mm/mV" again and the labels carry
// just name and sensitivity.
void TpFrmCentralDeImpressao::ImprimeRegistro3DSM()
{
    TpFrmRelatorio &rel = *pFrmRelatorio;
    TBlocoRelatorio *b = rel.pPanelRegistro3DSM;
    // 1.
    const TRegistroLido r = LeRegistro(3, false);
    Filho(rel.pPanelDadosRegistro, "pLabelFase").Texto = TextoFase(r.Fase);
    // 2.
    const char *rotulos[3] = {"pLabel3DCM5SM", "pLabel3DD2MSM", "pLabel3DV2MSM"};
    for (int k = 0; k < 3; ++k)
        Filho(b, rotulos[k]).Texto = NomesCanais[static_cast<std::size_t>(k)] + QStringLiteral("  ") +
                                     QString::number(r.Sensibilidade[static_cast<std::size_t>(PosicaoTresDerivacoes[k])]) +
                                     QStringLiteral(" mm/mV");
    // 3.
    PreencheDadosRegistro();
    Filho(rel.pPanelDadosRegistro, "pLabelLabelUnidades").show();
    Filho(rel.pPanelDadosRegistro, "pLabelUnidades").Texto = QStringLiteral("mm/mV");
    // 4.
    rel.ImprimePainel(rel.pPanelDadosRegistro);
    rel.ImprimePainel(b);
    QCoreApplication::processEvents();
    // 5.
    rel.SetLarguraCaneta(Configuracoes().EspessuraTracado);
    Grade(b, {"pShape3DCM5SM", "pShape3DD2MSM", "pShape3DV2MSM"});
    // 6.
    TresDerivacoes(b, {"pShape3DCM5SM", "pShape3DD2MSM", "pShape3DV2MSM"}, {}, r);
}

// The full-page ECG record layouts: the long record with averaged beats and measurement
// columns, without them, in landscape, and the resting record.
#include "reports/TpFrmCentralDeImpressao.h"

#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/text/RegionalSettings.h"
#include "platform/text/StringTable.h"
#include "records/DataModuleKinvexFirebird.h"
#include "components/TGrade.h"
#include "reports/ControlesDosRegistros.h"
#include "reports/TpFrmRelatorio.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "settings/TConfiguracoesGerais.h"

#include <QCoreApplication>

namespace {

using blocosregistro::Derivacoes;

// Reads from the current row of the record set, so the set must stay positioned on the record
// being printed for as long as a layout still calls this.
const platform::db::TField &Campo(const char *nome)
{
    return pDataModuleKinvexFirebird->pClientDataSetRegistros.FieldByName(QString::fromLatin1(nome));
}

// As in the short layouts, nome must match a control of the block, since the pointer is turned
// straight into a reference.
TControleDeBloco &Filho(TBlocoRelatorio *bloco, const QString &nome) { return *bloco->Controle(nome); }

} // namespace

// Gives 0 when the exam set is closed or empty. As 0 is neither 12 nor 13, the rhythm channel then
// comes from the record, and the long layout leaves out the separate rhythm measures.
int TpFrmCentralDeImpressao::DerivacoesDoExame()
{
    const auto &erg = pDataModuleKinvexFirebird->pClientDataSetErgometrias;
    return erg.Active() && !erg.IsEmpty() ? erg.FieldByName(QStringLiteral("NumeroDerivacoes")).AsInteger() : 0;
}

bool TpFrmCentralDeImpressao::CanalImpresso(int canal) const
{
    // The range is tested before the settings are indexed, so any int may be passed. Callers rely
    // on this: a true result also proves that the channel is within 0..12.
    return canal >= 0 && canal < 13 && Configuracoes().CanalRegistroLongo[static_cast<std::size_t>(canal)];
}

void TpFrmCentralDeImpressao::Tracado(TControleDeBloco &area, int linhaDeBase, const std::vector<std::int16_t> &buffer,
                                      int canal, int porCanal, int quantidade, const TRegistroLido &r)
{
    // Fixes the usual scale, the record's own speed and a gain of 10; a trace on another scale
    // goes to TracadoEm directly.
    TracadoEm(area.geometry(), linhaDeBase, buffer, canal, porCanal, quantidade, r, r.Velocidade, 10.0f);
}

void TpFrmCentralDeImpressao::TracadoEm(const QRect &g, int linhaDeBase, const std::vector<std::int16_t> &buffer,
                                        int canal, int porCanal, int quantidade, const TRegistroLido &r,
                                        float velocidade, float ganho)
{
    // Samples are stored channel after channel, porCanal apart, so channel 2 with 1000 per channel
    // needs a buffer of at least 3000. A count above porCanal would run on into the next channel.
    // A request that does not fit returns without drawing and leaves the strip empty.
    if (canal < 0 || canal > 12 || quantidade > porCanal || (canal + 1) * porCanal > static_cast<int>(buffer.size()))
        return;
    TracadoBruto(g, linhaDeBase, buffer.data() + static_cast<std::ptrdiff_t>(canal) * porCanal, quantidade, canal,
                 r.Cores[static_cast<std::size_t>(canal)], velocidade, ganho);
}

void TpFrmCentralDeImpressao::TracadoBruto(const QRect &g, int linhaDeBase, const std::int16_t *amostras,
                                           int quantidade, int canal, std::int32_t cor, float velocidade, float ganho)
{
    // The observer, when set, is told of the trace in addition to the drawing, not instead of it.
    if (ObservadorDeDesenho) {
        TDesenhoDeRegistro d;
        d.Area = g;
        d.LinhaDeBase = linhaDeBase;
        d.Canal = canal;
        d.Quantidade = quantidade;
        d.Velocidade = velocidade;
        d.Ganho = ganho;
        // This is a pointer into the caller's sample buffer, not a copy, so an observer must not
        // keep it once that buffer is gone.
        d.Amostras = amostras;
        ObservadorDeDesenho(d);
    }
    // Edges are passed as left plus width and top plus height, because QRect's right() and
    // bottom() fall one pixel short of them.
    pFrmRelatorio->DesenhaTracado(g.left(), g.top(), g.left() + g.width(), g.top() + g.height(), linhaDeBase, amostras,
                                  quantidade, TValoresProporcionaisAAmostragem::Instancia().GetAmostragem(), cor,
                                  velocidade, ganho);
}

// Unlike the banded layouts, which set the baseline at a fixed fraction of the height, this lets
// PosicionaLinhaDeBase derive it from the samples, for a lead that has a box to itself.
void TpFrmCentralDeImpressao::TracadoCentrado(TControleDeBloco &area, const std::vector<std::int16_t> &buffer,
                                              int canal, int porCanal, int quantidade, const TRegistroLido &r)
{
    // This test has to come before the pointer below is formed; the one in TracadoEm would run too
    // late for it.
    if (canal < 0 || (canal + 1) * porCanal > static_cast<int>(buffer.size()))
        return;
    const QRect g = area.geometry();
    // The 10 is the gain that Tracado applies; if one changes, the other must follow, or the
    // baseline no longer suits the drawn trace.
    const int base = PosicionaLinhaDeBase(buffer.data() + static_cast<std::ptrdiff_t>(canal) * porCanal, quantidade,
                                          10, g.top(), g.top() + g.height());
    Tracado(area, base, buffer, canal, porCanal, quantidade, r);
}

void TpFrmCentralDeImpressao::Grade(TBlocoRelatorio *bloco, std::initializer_list<const char *> areas)
{
    // The setting is tested here and not in GradeEm, so code that calls GradeEm directly has to
    // test it first.
    if (!Configuracoes().RegistroComGrade)
        return;
    for (const char *nome : areas)
        GradeEm(bloco->Controle(QString::fromLatin1(nome))->geometry());
}

void TpFrmCentralDeImpressao::GradeEm(const QRect &g)
{
    if (ObservadorDeDesenho) {
        TDesenhoDeRegistro d;
        d.Grade = true;
        d.Area = g;
        // Reports the tile width in force at this moment, or 0 when the report has no grid object.
        d.Ladrilho = pFrmRelatorio->PegaGrade() ? pFrmRelatorio->PegaGrade()->PegaLargura() : 0;
        ObservadorDeDesenho(d);
    }
    pFrmRelatorio->DesenhaGrade(platform::canvas::TRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
}

// Twelve leads in two columns of six bands each.
void TpFrmCentralDeImpressao::DozeDerivacoes(TControleDeBloco &coluna0a5, TControleDeBloco &coluna6a11,
                                             const std::vector<std::int16_t> &buffer, int porCanal, int quantidade,
                                             const TRegistroLido &r)
{
    for (int k = 0; k < 12; ++k) {
        if (!CanalImpresso(k))
            continue;
        TControleDeBloco &area = k < 6 ? coluna0a5 : coluna6a11;
        const int banda = k % 6;
        // The baseline is the middle of one of six bands. Lead 8 is band 2 of the second column,
        // at 5/12 of the height: 500 of 1200.
        Tracado(area, area.height() * (2 * banda + 1) / 12, buffer, k, porCanal, quantidade, r);
        QCoreApplication::processEvents();
    }
}

int TpFrmCentralDeImpressao::CanalDeRitmoLongo(const TRegistroLido &r) const
{
    // Reads the member rather than asking the exam set, so NumeroDerivacoesExame must be assigned
    // before the call.
    return NumeroDerivacoesExame == 13 ? 12 : r.CanalRitmo;
}

// Labels and measures are filled in before the blocks are printed, then the grid is laid down and
// the traces are drawn over it: first the samples, then the averaged beats. The method prints its
// own footer and ends its page.
void TpFrmCentralDeImpressao::ImprimeRegistroLongo()
{
    TpFrmRelatorio &rel = *pFrmRelatorio;
    TBlocoRelatorio *b = rel.pPanelRegistroLongo;
    const auto rotulo = [&](const QString &nome) -> TControleDeBloco & { return Filho(b, nome); };
    // 1 - 4.
    PreencheDadosRegistro();
    // Kept in the member because CanalDeRitmoLongo and the 12-lead branch below both depend on it.
    NumeroDerivacoesExame = DerivacoesDoExame();
    const TRegistroLido r = LeRegistro(13, true);
    for (int k = 0; k < 12; ++k)
        rotulo(QStringLiteral("pLabel") + QLatin1String(Derivacoes[k])).Texto =
            TextoDerivacao(k, r.Sensibilidade[static_cast<std::size_t>(k)]);
    Filho(rel.pPanelDadosRegistro, QStringLiteral("pLabelFase")).Texto = TextoFase(r.Fase);
    // 5, 6.
    TColunasMedidas colunas = ColunasDeMedidas(false);
    const char *titulos[2] = {"pLabelTituloSTY", "pLabelTituloAmpR"};
    // A column marked TituloMantido keeps the heading that the block already has.
    for (int j = 0; j < 2; ++j)
        if (!colunas.Coluna[static_cast<std::size_t>(j)].TituloMantido)
            rotulo(QString::fromLatin1(titulos[j])).Texto = colunas.Coluna[static_cast<std::size_t>(j)].Titulo;
    if (NumeroDerivacoesExame == 12) {
        // A 12-lead record keeps the rhythm channel's measures in fields of their own.
        const TConfiguracoesGerais &c = Configuracoes();
        const bool mm = c.UnidadeAmplitude != 0;
        for (int j = 0; j < 2; ++j) {
            // The setting picks the field by index, 0 to 3; any other value leaves entry 12 as
            // ColunasDeMedidas returned it.
            const int medida = c.MedidaEmTela[static_cast<std::size_t>(j)];
            static constexpr const char *campos[4] = {"AmplRRitmo", "NivelSTRitmo", "NivelPTJRitmo", "InclSTRitmo"};
            if (medida < 0 || medida > 3)
                continue;
            float v = static_cast<float>(Campo(campos[medida]).AsFloat());
            // In mm mode the value is multiplied by ten, so 0.15 becomes 1.5 and prints with two
            // decimals. Index 3 is the slope, which keeps its own scale.
            if (mm && medida != 3)
                v *= 10.0f;
            TColunaMedidas &col = colunas.Coluna[static_cast<std::size_t>(j)];
            // Number and text are replaced together so that entry 12 stays consistent; the text is
            // what valor picks up when the rhythm channel is 12.
            col.Valores[12] = v;
            col.Textos[12] = platform::text::FloatToStrF(v, platform::text::ffNumber, 15, 2);
        }
    }
    Filho(rel.pPanelDadosRegistro, QStringLiteral("pLabelUnidades")).Texto = colunas.Unidades;
    Filho(rel.pPanelDadosRegistro, QStringLiteral("pLabelLabelUnidades")).show();
    // 7, 8.
    const int c = CanalDeRitmoLongo(r);
    // The channel stored with a record can lie outside 0..12; the label is then left empty and
    // Sensibilidade is not indexed.
    rotulo(QStringLiteral("pLabelCM5")).Texto =
        c >= 0 && c <= 12 ? TextoDerivacao(c, r.Sensibilidade[static_cast<std::size_t>(c)]) : QString();
    const auto valor = [&](int j, int canal) {
        // Gives an empty text both for a lead that is switched off and for a rhythm channel out of
        // range, so the labels below can be assigned unconditionally and hold nothing from the
        // previous record.
        if (!CanalImpresso(canal))
            return QString();
        return colunas.Coluna[static_cast<std::size_t>(j)].Textos[static_cast<std::size_t>(canal)];
    };
    for (int k = 0; k < 12; ++k) {
        rotulo(QStringLiteral("pLabelST%1").arg(k)).Texto = valor(0, k);
        rotulo(QStringLiteral("pLabelAmplR%1").arg(k)).Texto = valor(1, k);
    }
    // The control is always number 12, but its value comes from channel c, which may be one of the
    // twelve leads.
    rotulo(QStringLiteral("pLabelST12")).Texto = valor(0, c);
    rotulo(QStringLiteral("pLabelAmplR12")).Texto = valor(1, c);
    // 9, 10.
    rel.ImprimePainel(rel.pPanelDadosRegistro);
    rel.ImprimePainel(b);
    QCoreApplication::processEvents();
    rel.SetLarguraCaneta(Configuracoes().EspessuraTracado);
    // The boxes get their grid before any trace, and Grade does nothing when grids are off.
    Grade(b, {"pShapeCanais0a5", "pShapeMedias0a5", "pShapeCanais6a11", "pShapeMedias6a11", "pShapeCM5", "pShapeSTY"});
    // 11, 12.
    DozeDerivacoes(rotulo(QStringLiteral("pShapeCanais0a5")), rotulo(QStringLiteral("pShapeCanais6a11")), r.Amostras,
                   r.N, r.N, r);
    if (CanalImpresso(c))
        TracadoCentrado(rotulo(QStringLiteral("pShapeCM5")), r.Amostras, c, r.N, r.N, r);
    // 13, 14.
    DozeDerivacoes(rotulo(QStringLiteral("pShapeMedias0a5")), rotulo(QStringLiteral("pShapeMedias6a11")), r.Medias,
                   r.M, r.ComprimentoMedias, r);
    if (CanalImpresso(c))
        TracadoCentrado(rotulo(QStringLiteral("pShapeSTY")), r.Medias, c, r.M, r.ComprimentoMedias, r);
    // 15.
    rel.ImprimePainel(rel.pPanelCopyright);
    // The footer has to be printed before this call, since it closes the page.
    rel.FimDePagina();
}

// Serves the portrait and landscape forms with one sequence. The flag selects the record block,
// data line, footer and control suffixes, and these must agree, because the names are looked up
// within the chosen block.
void TpFrmCentralDeImpressao::ImprimeRegistroLongoSemMedias(bool paisagem)
{
    TpFrmRelatorio &rel = *pFrmRelatorio;
    const QString sufixo = paisagem ? QStringLiteral("Paisagem") : QStringLiteral("SM");
    TBlocoRelatorio *b = paisagem ? rel.pPanelRegistroLongoPaisagem : rel.pPanelRegistroLongoSM;
    TBlocoRelatorio *dados = paisagem ? rel.pPanelDadosRegistroPaisagem : rel.pPanelDadosRegistro;
    // The data line needs a suffix of its own: its portrait controls have none, while those of the
    // portrait record block end in "SM".
    const QString sufixoDados = paisagem ? QStringLiteral("Paisagem") : QString();
    // Adds the suffix to each name, so "pLabelCM5" becomes "pLabelCM5SM" or "pLabelCM5Paisagem".
    const auto rotulo = [&](const QString &nome) -> TControleDeBloco & { return Filho(b, nome + sufixo); };
    // 1, 2.
    PreencheDadosRegistro(paisagem);
    NumeroDerivacoesExame = DerivacoesDoExame();
    const TRegistroLido r = LeRegistro(13, false);
    for (int k = 0; k < 12; ++k)
        rotulo(QStringLiteral("pLabel") + QLatin1String(Derivacoes[k])).Texto =
            TextoDerivacao(k, r.Sensibilidade[static_cast<std::size_t>(k)]);
    // Needed in portrait because ImprimeRegistro3D hides this control in the same data block.
    Filho(dados, QStringLiteral("pLabelLabelUnidades") + sufixoDados).show();
    Filho(dados, QStringLiteral("pLabelUnidades") + sufixoDados).Texto = QStringLiteral("mm/mV");
    Filho(dados, QStringLiteral("pLabelFase") + sufixoDados).Texto = TextoFase(r.Fase);
    // Must follow the assignment of NumeroDerivacoesExame above, which decides whether the rhythm
    // is position 12.
    const int c = CanalDeRitmoLongo(r);
    rotulo(QStringLiteral("pLabelCM5")).Texto =
        c >= 0 && c <= 12 ? TextoDerivacao(c, r.Sensibilidade[static_cast<std::size_t>(c)]) : QString();
    // 3, 4.
    rel.ImprimePainel(dados);
    rel.ImprimePainel(b);
    QCoreApplication::processEvents();
    rel.SetLarguraCaneta(Configuracoes().EspessuraTracado);
    if (Configuracoes().RegistroComGrade)
        for (const char *area : {"pShapeCanais0a5", "pShapeCanais6a11", "pShapeCM5"}) {
            const QRect g = rotulo(QString::fromLatin1(area)).geometry();
            // Calls the report directly instead of GradeEm, so the observer hears of this layout's
            // traces but not of its grids.
            rel.DesenhaGrade(platform::canvas::TRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
        }
    // 5.
    DozeDerivacoes(rotulo(QStringLiteral("pShapeCanais0a5")), rotulo(QStringLiteral("pShapeCanais6a11")), r.Amostras,
                   r.N, r.N, r);
    if (CanalImpresso(c))
        TracadoCentrado(rotulo(QStringLiteral("pShapeCM5")), r.Amostras, c, r.N, r.N, r);
    // 6.
    rel.ImprimePainel(paisagem ? rel.pPanelCopyrightPaisagem : rel.pPanelCopyright);
    rel.FimDePagina();
}

void TpFrmCentralDeImpressao::ImprimeRegistroLongoSM() { ImprimeRegistroLongoSemMedias(false); }

void TpFrmCentralDeImpressao::ImprimeRegistroLongoPaisagem() { ImprimeRegistroLongoSemMedias(true); }

// Uses a header block of its own in place of the data line, so speed, filters and heart rate are
// filled in here from the record's fields instead of by PreencheDadosRegistro.
void TpFrmCentralDeImpressao::ImprimeRegistroRepouso()
{
    TpFrmRelatorio &rel = *pFrmRelatorio;
    TBlocoRelatorio *cab = rel.pPanelCabecalhoRepouso, *b = rel.pPanelRegistroRepouso;
    // 1, 2.
    NumeroDerivacoesExame = DerivacoesDoExame();
    const TRegistroLido r = LeRegistro(13, false);
    for (int k = 0; k < 12; ++k)
        Filho(b, QStringLiteral("pLabel") + QLatin1String(Derivacoes[k]) + QStringLiteral("Rep")).Texto =
            TextoDerivacao(k, r.Sensibilidade[static_cast<std::size_t>(k)]);
    // Takes the record's channel whatever the lead count, unlike CanalDeRitmoLongo, which puts
    // 13-lead exams on position 12.
    const int c = r.CanalRitmo;
    Filho(b, QStringLiteral("pLabelRitmoRep")).Texto =
        c >= 0 && c <= 12 ? TextoDerivacao(c, r.Sensibilidade[static_cast<std::size_t>(c)]) : QString();
    // 3.
    Filho(cab, QStringLiteral("pLabelLabelUnidadesRepouso")).show();
    Filho(cab, QStringLiteral("pLabelUnidadesRepouso")).Texto = QStringLiteral("mm/mV");
    Filho(cab, QStringLiteral("pLabelVelRep")).Texto =
        QString::number(Campo("Velocidade").AsInteger()) + QStringLiteral(" mm/s");
    // Builds up the active filters in a fixed order: none, either one or both may appear. The
    // second text starts with two blanks, which separate it from the first.
    QString filtros;
    if (Campo("FILTRO60HZ").AsInteger() != 0)
        filtros += platform::text::LoadStr(48720);
    if (Campo("FILTROMUSCULAR").AsInteger() != 0)
        filtros += QStringLiteral("  32Hz");
    Filho(cab, QStringLiteral("pLabelFiltrosRep")).Texto = filtros;
    Filho(cab, QStringLiteral("pLabelFCRep")).Texto = QString::number(Campo("Fc").AsInteger());
    // 4, 5.
    rel.ImprimePainel(cab);
    rel.ImprimePainel(b);
    QCoreApplication::processEvents();
    rel.SetLarguraCaneta(Configuracoes().EspessuraTracado);
    if (Configuracoes().RegistroComGrade)
        for (int i = 1; i <= 13; ++i) {
            // The boxes are numbered from 1: leads 0 to 11 use 1 to 12 and the rhythm uses 13.
            // Their names end in a small "rep", while the labels end in "Rep".
            const QRect g = Filho(b, QStringLiteral("pShape%1rep").arg(i)).geometry();
            rel.DesenhaGrade(platform::canvas::TRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
        }
    // 6.
    for (int i = 0; i < 12; ++i) {
        if (!CanalImpresso(i))
            continue;
        TControleDeBloco &caixa = Filho(b, QStringLiteral("pShape%1rep").arg(i + 1));
        // Each lead has a box to itself but keeps its baseline at half the height whatever its
        // samples; just the rhythm strip below is placed according to its signal.
        Tracado(caixa, caixa.height() / 2, r.Amostras, i, r.N, r.N, r);
        QCoreApplication::processEvents();
    }
    // 7.
    if (CanalImpresso(c))
        TracadoCentrado(Filho(b, QStringLiteral("pShape13rep")), r.Amostras, c, r.N, r.N, r);
    // 8.
    rel.ImprimePainel(rel.pPanelCopyright);
    rel.FimDePagina();
}

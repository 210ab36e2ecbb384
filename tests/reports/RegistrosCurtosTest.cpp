// The half-page ECG record layouts over an exam of the embedded database: the short record with
// and without averaged beats and the 3-lead record with and without them. What each draws is
// followed through the centre's drawing observer (areas, baselines, channels, speed, gain and
// the grid's tile); the labels are read back from the blocks; the pages go through the PDF
// printer at 600 dpi and are measured on pdftoppm's images.
#include "components/TGrade.h"
#include "tests/reports/CentralNoExame.h"
#include "tests/reports/ComposicaoDeTeste.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>

using namespace centralteste;
using Desenho = TpFrmCentralDeImpressao::TDesenhoDeRegistro;

namespace {

constexpr const char *Nomes13[13] = {"DI", "DII", "DIII", "aVR", "aVL", "aVF", "V1",
                                     "V2", "V3", "V4", "V5", "V6", "CM5"};


class RegistrosCurtos : public CentralNoExame {
protected:
    void SetUp() override
    {
        CentralNoExame::SetUp();
        if (HasFatalFailure())
            return;
        real = std::make_unique<TpFrmCentralDeImpressao>(nullptr);
        real->DefineConfiguracoes(configuracoes.get());
        real->ObservadorDeDesenho = [this](const Desenho &d) { desenhos.push_back(d); };
        Campos nomes;
        for (int i = 0; i < 13; ++i)
            nomes.push_back({QStringLiteral("NomeCanal%1_13Der").arg(i + 1), QString::fromLatin1(Nomes13[i])});
        nomes.push_back({"NomeCanal1_3Der", QStringLiteral("CM5")});
        nomes.push_back({"NomeCanal2_3Der", QStringLiteral("D2M")});
        nomes.push_back({"NomeCanal3_3Der", QStringLiteral("V2M")});
        Altera(Ergometrias(), nomes);
    }
    void TearDown() override
    {
        real.reset();
        CentralNoExame::TearDown();
    }

    // The current record printed alone by the real layouts.
    void ImprimeAtual()
    {
        desenhos.clear();
        real->LimpaSelecao();
        real->ImprimeRegistroAtual = true;
        ASSERT_TRUE(real->Imprime(QStringLiteral("Registro"), false, true, false));
    }

    QString Rotulo(TBlocoRelatorio *b, const QString &nome) const { return b->Controle(nome)->Texto; }
    QRect Area(TBlocoRelatorio *b, const char *nome) const { return b->Controle(QString::fromLatin1(nome))->geometry(); }

    std::vector<Desenho> Tracados() const
    {
        std::vector<Desenho> t;
        for (const Desenho &d : desenhos)
            if (!d.Grade)
                t.push_back(d);
        return t;
    }
    std::vector<Desenho> TracadosEm(const QRect &area) const
    {
        std::vector<Desenho> t;
        for (const Desenho &d : Tracados())
            if (d.Area == area)
                t.push_back(d);
        return t;
    }

    std::unique_ptr<TpFrmCentralDeImpressao> real;
    std::vector<Desenho> desenhos;
};

// The short page's strips, its averaged-beat cells and its magnified beat: the strips of the
// default RegistroCurtoCanal over the rhythm lead; the magnified beat at 50 mm/s with twice
// the sensitivity of position 12 on doubled grid tiles, the tiles set back afterwards.
TEST_F(RegistrosCurtos, ShortPageStripsCellsAndMagnifiedBeat)
{
    const struct {
        const char *caso;
        int derivacoes, canalRitmo, sens12, sensRitmo;
        int ampliado;   // the lead of the magnified beat
        float ganho;
    } casos[] = {
        {"13 leads, sensitivity 10 at position 12", 13, 1, 10, 10, 12, 20.0f},
        {"13 leads, sensitivity 5 at position 12", 13, 1, 5, 5, 12, 10.0f},
        {"12 leads, rhythm lead 3", 12, 3, 10, 7, 3, 20.0f},
    };
    int numero = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        Altera(Ergometrias(), {{"NumeroDerivacoes", std::int32_t(c.derivacoes)}});
        QByteArray sens(13, char(10));
        sens[12] = char(c.sens12);
        sens[c.ampliado] = char(c.sensRitmo);
        Registro(++numero, 0, {{"CanalRitmo", std::int32_t(c.canalRitmo)}, {"Sensibilidade", sens}});
        ImprimeAtual();
        TpFrmRelatorio &r = *relatorio;
        TBlocoRelatorio *b = r.pPanelRegistroCurto;
        EXPECT_EQ(Rotulo(b, QStringLiteral("pLabelDIICurto")), QStringLiteral("DII  10 mm/mV"));
        EXPECT_EQ(Rotulo(b, QStringLiteral("pLabelAVFCurto")), QStringLiteral("aVF  10 mm/mV"));
        EXPECT_EQ(Rotulo(b, QStringLiteral("pLabelV3Curto")), QStringLiteral("V3   10 mm/mV"));
        const QString rotuloRitmo = real->TextoDerivacao(c.ampliado, std::int8_t(c.sensRitmo));
        EXPECT_EQ(Rotulo(b, QStringLiteral("pLabelCM5Curto")), rotuloRitmo);
        EXPECT_EQ(Rotulo(b, QStringLiteral("pLabelCM5CurtoMed")), rotuloRitmo);
        EXPECT_EQ(Rotulo(b, QStringLiteral("pLabelV6CurtoMed")), QStringLiteral("V6    10 mm/mV"));
        EXPECT_EQ(Rotulo(b, QStringLiteral("pLabelAVRCurtoMedida")), QStringLiteral("aVR "));

        // Strips: DII, aVF, V3 and the rhythm lead in four bands.
        const QRect tiras = Area(b, "pShapeCurto");
        const auto faixas = TracadosEm(tiras);
        ASSERT_EQ(faixas.size(), 4u);
        const int canais[4] = {1, 5, 8, c.ampliado};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(faixas[std::size_t(k)].Canal, canais[k]) << k;
            EXPECT_EQ(faixas[std::size_t(k)].LinhaDeBase, tiras.height() * (2 * k + 1) / 8) << k;
            EXPECT_EQ(faixas[std::size_t(k)].Ganho, 10.0f);
        }
        // Cells: the left third top to bottom, then the middle, then the right.
        const QRect medias = Area(b, "pShapeMediasCurto");
        std::vector<int> ordem;
        for (const Desenho &d : Tracados())
            if (d.Area.top() == medias.top() && d.Area.left() >= medias.left() && d.Area.right() <= medias.right()) {
                ordem.push_back(d.Canal);
                EXPECT_NEAR(d.Area.width(), medias.width() / 3, 1);
                EXPECT_EQ(d.LinhaDeBase, medias.height() * (2 * (d.Canal / 3) + 1) / 8);
            }
        EXPECT_EQ(ordem, (std::vector<int>{0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11}));
        // The magnified beat and its grid of doubled tiles (4 cm at 300 dpi).
        const QRect caixa = Area(b, "pShapeCM5Curto");
        const auto ampliado = TracadosEm(caixa);
        ASSERT_EQ(ampliado.size(), 1u);
        EXPECT_EQ(ampliado[0].Canal, c.ampliado);
        EXPECT_EQ(ampliado[0].Velocidade, 50.0f);
        EXPECT_EQ(ampliado[0].Ganho, c.ganho);
        std::vector<int> ladrilhos;
        for (const Desenho &d : desenhos)
            if (d.Grade)
                ladrilhos.push_back(d.Area == caixa ? -d.Ladrilho : d.Ladrilho);
        EXPECT_EQ(ladrilhos, (std::vector<int>{236, 236, -472}));
        EXPECT_EQ(r.PegaGrade()->PegaLargura(), 236);
        EXPECT_EQ(r.PegaGrade()->PegaAltura(), 236);
    }
}

// The table of both columns and the magnified beat's values; a position the settings leave out
// keeps its name, loses its values and its cell.
TEST_F(RegistrosCurtos, ShortPageTableOfMeasures)
{
    Altera(Ergometrias(), {{"NumeroDerivacoes", std::int32_t(13)}});
    configuracoes->MedidaEmTela = {1, 0};
    configuracoes->CanalRegistroLongo[4] = false;
    Registro(1, 0, {{"NivelST", Medidas(0.2f)}, {"AmplR", Medidas(1.0f)}});
    ImprimeAtual();
    TBlocoRelatorio *b = relatorio->pPanelRegistroCurto;
    EXPECT_EQ(Rotulo(b, QStringLiteral("pLabelSTYV6")), QStringLiteral("0,31"));
    EXPECT_EQ(Rotulo(b, QStringLiteral("pLabelAmpRV6")), QStringLiteral("1,11"));
    EXPECT_EQ(Rotulo(b, QStringLiteral("pLabelSTYAVL")), QString());
    EXPECT_EQ(Rotulo(b, QStringLiteral("pLabelAVLCurtoMedida")), QStringLiteral("aVL "));
    EXPECT_EQ(Rotulo(b, QStringLiteral("pLabelSTYCM5Med")), QStringLiteral("0,32"));
    EXPECT_EQ(Rotulo(b, QStringLiteral("pLabelAmpRCM5Med")), QStringLiteral("1,12"));
    for (int g = 1; g <= 4; ++g) {
        EXPECT_EQ(Rotulo(b, QStringLiteral("pLabel%1Medida1Curto").arg(g)), QStringLiteral("STY"));
        EXPECT_EQ(Rotulo(b, QStringLiteral("pLabel%1Medida2Curto").arg(g)), QStringLiteral("AmpR"));
    }
    EXPECT_EQ(relatorio->pPanelDadosRegistro->Controle(QStringLiteral("pLabelUnidades"))->Texto,
              QStringLiteral("mV  mm/mV"));
    for (const Desenho &d : Tracados())
        EXPECT_NE(d.Canal, 4);
}

// Without averages: twelve strips in four columns of three bands, and the rhythm strip over the
// frame up to the last column's right edge, at seven eighths of the frame even when it is too
// tall to fit there.
TEST_F(RegistrosCurtos, ShortPageWithoutAveragesRhythmAtSevenEighths)
{
    configuracoes->ImpressaoMedias = false;
    Altera(Ergometrias(), {{"NumeroDerivacoes", std::int32_t(13)}, {"Amplitude1mV", std::int32_t(200)}});
    const int n = TValoresProporcionaisAAmostragem::Instancia().GetAmostrasPorBloco();
    QByteArray amostras(13 * n * 2, '\0');
    for (int i = 0; i < n; ++i) // position 12: 8 mV peaks, taller than the frame
        qToLittleEndian<std::int16_t>(std::int16_t(i % 300 < 10 ? 1600 : 0), amostras.data() + 2 * (12 * n + i));
    Registro(1, 0, {{"Amostras", amostras}});
    ImprimeAtual();
    TBlocoRelatorio *b = relatorio->pPanelRegistroCurtoSM;
    EXPECT_EQ(Rotulo(b, QStringLiteral("pLabelDICurtoSM")), QStringLiteral("DI    10 mm/mV"));
    EXPECT_EQ(Rotulo(b, QStringLiteral("pLabelCM5CurtoSM")), QStringLiteral("CM5   10 mm/mV"));
    const char *colunas[4] = {"pPaintBoxCanais0a2CurtoSM", "pPaintBoxCanais3a5CurtoSM", "pPaintBoxCanais6a8CurtoSM",
                              "pPaintBoxCanais9a11CurtoSM"};
    const auto t = Tracados();
    ASSERT_EQ(t.size(), 13u);
    for (int i = 0; i < 12; ++i) {
        const QRect coluna = Area(b, colunas[i / 3]);
        EXPECT_EQ(t[std::size_t(i)].Canal, i);
        EXPECT_EQ(t[std::size_t(i)].Area, coluna) << i;
        EXPECT_EQ(t[std::size_t(i)].LinhaDeBase, coluna.height() * (2 * (i % 3) + 1) / 8) << i;
    }
    const QRect quadro = Area(b, "pShapeRegistroCurtoSM"), ultima = Area(b, colunas[3]);
    const Desenho &ritmo = t.back();
    EXPECT_EQ(ritmo.Canal, 12);
    EXPECT_EQ(ritmo.Area, QRect(quadro.left(), quadro.top(), ultima.right() + 1 - quadro.left(), quadro.height()));
    EXPECT_EQ(ritmo.LinhaDeBase, quadro.height() * 7 / 8);
    // The grid on the frame only.
    ASSERT_EQ(desenhos.front().Grade, true);
    EXPECT_EQ(desenhos.front().Area, quadro);
    EXPECT_EQ(std::count_if(desenhos.begin(), desenhos.end(), [](const Desenho &d) { return d.Grade; }), 1);
}

// The 3-lead page: entries of positions 0, 1 and 6 for the three channels, units per column,
// mm scaling but for the slope, and a third channel switched off at position 6 left blank
// whatever positions 2 to 5 say.
TEST_F(RegistrosCurtos, ThreeLeadValuesUnitsAndPositionSix)
{
    Altera(Ergometrias(), {{"NumeroDerivacoes", std::int32_t(3)}});
    configuracoes->UnidadeAmplitude = 1;
    configuracoes->MedidaEmTela = {3, 1};
    QByteArray sens(13, char(10));
    sens[6] = char(5);
    Registro(1, 0, {{"InclST", Medidas(0.85f)}, {"NivelST", Medidas(0.12f)}, {"Sensibilidade", sens}});
    const struct {
        const char *caso;
        bool posicao6;
        const char *inclV2M, *styV2M;
    } casos[] = {{"position 6 on", true, "0,91 mV/s", "1,80 mm"}, {"position 6 off", false, "", ""}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        configuracoes->CanalRegistroLongo.fill(true);
        configuracoes->CanalRegistroLongo[6] = c.posicao6;
        M().pClientDataSetRegistros.First();
        ImprimeAtual();
        TBlocoRelatorio *b = relatorio->pPanelRegistro3D;
        EXPECT_EQ(Rotulo(b, QStringLiteral("pLabel3DMedida1CM5")), QStringLiteral("0,85 mV/s"));
        EXPECT_EQ(Rotulo(b, QStringLiteral("pLabel3DMedida2CM5")), QStringLiteral("1,20 mm"));
        EXPECT_EQ(Rotulo(b, QStringLiteral("pLabel3DMedida1D2M")), QStringLiteral("0,86 mV/s"));
        EXPECT_EQ(Rotulo(b, QStringLiteral("pLabel3DMedida1V2M")), QString::fromUtf8(c.inclV2M));
        EXPECT_EQ(Rotulo(b, QStringLiteral("pLabel3DMedida2V2M")), QString::fromUtf8(c.styV2M));
        EXPECT_EQ(Rotulo(b, QStringLiteral("pLabel3D1Medida1")), QStringLiteral("InclST:"));
        EXPECT_EQ(Rotulo(b, QStringLiteral("pLabel3D3Medida2")), QStringLiteral("STY:"));
        EXPECT_EQ(Rotulo(b, QStringLiteral("pLabelSensCM5")), QStringLiteral("10mm/mV"));
        EXPECT_EQ(Rotulo(b, QStringLiteral("pLabelSensV2M")), QStringLiteral("5mm/mV"));
        EXPECT_EQ(Rotulo(b, QStringLiteral("pLabel2_3Der")), QStringLiteral("V2M "));
        auto *dados = relatorio->pPanelDadosRegistro;
        EXPECT_TRUE(dados->Controle(QStringLiteral("pLabelLabelUnidades"))->isHidden());
        EXPECT_EQ(dados->Controle(QStringLiteral("pLabelUnidades"))->Texto, QString());
        std::vector<int> canais;
        for (const Desenho &d : Tracados())
            canais.push_back(d.Canal);
        EXPECT_EQ(canais, c.posicao6 ? (std::vector<int>{0, 1, 2, 0, 1, 2}) : (std::vector<int>{0, 1, 0, 1}));
    }
    // Without averages: the labels carry the sensitivity of positions 0, 1 and 6.
    configuracoes->ImpressaoMedias = false;
    configuracoes->CanalRegistroLongo.fill(true);
    ImprimeAtual();
    EXPECT_EQ(Rotulo(relatorio->pPanelRegistro3DSM, QStringLiteral("pLabel3DV2MSM")), QStringLiteral("V2M   5 mm/mV"));
    EXPECT_EQ(Tracados().size(), 3u);
}

// The driver pairs the half pages: two short records on one page, the footer after the second,
// a long record on a page of its own.
TEST_F(RegistrosCurtos, TwoShortRecordsShareAPageBeforeALongOne)
{
    Altera(Ergometrias(), {{"NumeroDerivacoes", std::int32_t(13)}});
    configuracoes->TipoRegistroLongo = 0;
    Registro(1, 0);
    Registro(2, 0);
    Registro(3, 1);
    real->ImprimeRegistros = true;
    ASSERT_TRUE(real->Imprime(QStringLiteral("Registros"), false, true, false));
    EXPECT_EQ(eventos, Lista({"inicio Registro curto 0", "documento 0", "pagina", "pPanelDadosRegistro",
                              "pPanelRegistroCurto", "pPanelDadosRegistro", "pPanelRegistroCurto", "pPanelCopyright",
                              "pagina", "pPanelDadosRegistro", "pPanelRegistroLongo", "pPanelCopyright", "fim"}));
}

// Columns of `imagem` whose dark pixels make a vertical line of at least `minimo` pixels, as
// the centres of runs of such columns.
std::vector<double> LinhasVerticais(const QImage &imagem, int minimo)
{
    std::vector<int> escuros(std::size_t(imagem.width()), 0);
    for (int y = 0; y < imagem.height(); ++y) {
        const uchar *linha = imagem.constScanLine(y);
        for (int x = 0; x < imagem.width(); ++x)
            escuros[std::size_t(x)] += linha[x] < 128 ? 1 : 0;
    }
    std::vector<double> centros;
    for (int x = 0; x < imagem.width();) {
        if (escuros[std::size_t(x)] < minimo) {
            ++x;
            continue;
        }
        const int inicio = x;
        while (x < imagem.width() && escuros[std::size_t(x)] >= minimo)
            ++x;
        centros.push_back((inicio + x - 1) / 2.0);
    }
    return centros;
}

// The four half-page layouts, two records to a page, through the PDF printer at 600 dpi: the
// frames measured on the rendered pages within 0.5 mm, the areas without a frame on the
// printed blocks; the pages kept as pictures for a person to look at.
TEST_F(RegistrosCurtos, HalfPageLayoutsOnThePdfPrinter)
{
    platform::print::UsaImpressoraPdf(pdf, 600);
    relatorio = std::make_unique<TpFrmRelatorio>(nullptr, configuracoes.get());
    pFrmRelatorio = relatorio.get();
    TpFrmRelatorio &r = *relatorio;
    Altera(Ergometrias(), {{"Amplitude1mV", std::int32_t(200)}});
    const struct {
        const char *nome;
        int derivacoes;
        bool medias;
        std::vector<double> larguras; // mm between neighbouring frame lines that must be there
    } paginas[] = {
        {"registro-curto", 13, true, {85.0, 40.0}},
        {"registro-curto-sem-medias", 13, false, {182.9}},
        {"registro-3d", 3, true, {115.0, 30.0}},
        {"registro-3d-sem-medias", 3, false, {185.4}},
    };
    const auto mm = [](const QRect &g) { return g.width() * 25.4 / 600.0; };
    int numero = 0;
    for (const auto &p : paginas) {
        SCOPED_TRACE(p.nome);
        Altera(Ergometrias(), {{"NumeroDerivacoes", std::int32_t(p.derivacoes)}});
        configuracoes->ImpressaoMedias = p.medias;
        configuracoes->RegistroComGrade = false; // frame lines alone are long and straight
        const Campos ecg = EcgSinteticoDoRegistro(p.derivacoes == 3 ? 3 : 13);
        while (M().pClientDataSetRegistros.RecordCount() > 0) {
            M().pClientDataSetRegistros.First();
            M().pClientDataSetRegistros.Delete();
        }
        Registro(++numero, 0, ecg);
        Registro(++numero, 0, ecg);
        const QStringList antes = Trabalhos();
        real->LimpaSelecao();
        real->ImprimeRegistros = true;
        ASSERT_TRUE(real->Imprime(QStringLiteral("Registros"), false, true, false));
        const QStringList trabalhos = Trabalhos();
        ASSERT_EQ(trabalhos.size(), antes.size() + 1);
        const QString arquivo = trabalhos.back();
        EXPECT_TRUE(composicao::Roda(QStringLiteral("pdfinfo"), {arquivo}).contains(QRegularExpression("Pages:\\s+1\\n")));
        const QString base = QDir(commonFolder()).filePath(QString::fromLatin1(p.nome));
        composicao::Roda(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-gray"), QStringLiteral("-r"),
                                                      QStringLiteral("600"), QStringLiteral("-singlefile"), arquivo, base});
        // A page at 600 dpi is larger than the image readers' default limit.
        const int limite = QImageReader::allocationLimit();
        QImageReader::setAllocationLimit(256);
        const QImage pagina = QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
        QImageReader::setAllocationLimit(limite);
        ASSERT_FALSE(pagina.isNull());
        // Two frames of 95 design units one above the other at least, per record.
        const std::vector<double> linhas = LinhasVerticais(pagina, 2 * 2000);
        for (double esperado : p.larguras) {
            bool achado = false;
            for (std::size_t i = 1; i < linhas.size(); ++i)
                achado = achado || std::abs((linhas[i] - linhas[i - 1] + 2) * 25.4 / 600.0 - esperado) <= 0.5;
            EXPECT_TRUE(achado) << esperado << " mm";
        }
        pagina.scaledToWidth(1240, Qt::SmoothTransformation)
            .save(QDir(testsupport::outputFolder()).filePath(QStringLiteral("central-%1.png").arg(p.nome)));
    }
    // Areas without a frame of their own, as printed.
    EXPECT_NEAR(mm(r.pPanelRegistroCurto->Controle(QStringLiteral("pShapeMediasCurto"))->geometry()) / 3, 20.0, 0.5);
    EXPECT_NEAR(mm(r.pPanelRegistroCurtoSM->Controle(QStringLiteral("pPaintBoxCanais0a2CurtoSM"))->geometry()), 44.6, 0.5);
    const QRect quadro = r.pPanelRegistroCurtoSM->Controle(QStringLiteral("pShapeRegistroCurtoSM"))->geometry();
    const QRect ultima = r.pPanelRegistroCurtoSM->Controle(QStringLiteral("pPaintBoxCanais9a11CurtoSM"))->geometry();
    EXPECT_NEAR(mm(QRect(quadro.left(), 0, ultima.right() + 1 - quadro.left(), 1)), 182.5, 0.5);
}

} // namespace

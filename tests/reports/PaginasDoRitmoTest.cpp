// The rhythm pages over an exam of the embedded database: the strip reader over the running
// exam's rhythm file (written by the real rhythm store) and over the saved RITMO rows, the whole
// rhythm and the marked stretch with their block labels and page flow, and the rhythm strip
// records. Strips are followed through the centre's drawing observer; pages are compared as
// page images and counted in the PDF printer's files.
#include "records/TRitmoOnLine.h"
#include "records/TRitmoOffLine.h"
#include "reports/TPaginaBitmap.h"
#include "tests/reports/CentralNoExame.h"
#include "tests/reports/ComposicaoDeTeste.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace centralteste;
using examteste::AmostraDoRitmo;
using examteste::BlocoDeRitmo;
using Desenho = TpFrmCentralDeImpressao::TDesenhoDeRegistro;

namespace {

constexpr const char *Nomes13[13] = {"DI", "DII", "DIII", "aVR", "aVL", "aVF", "V1",
                                     "V2", "V3", "V4", "V5", "V6", "CM5"};

// One strip as printed: its block labels (text and left edge) and its samples.
struct Faixa {
    std::array<QString, 3> textos;
    std::array<int, 3> x{}, direita{};
    std::vector<std::int16_t> amostras;
};

class PaginasDoRitmo : public CentralNoExame {
protected:
    void SetUp() override
    {
        CentralNoExame::SetUp();
        if (HasFatalFailure())
            return;
        n = TValoresProporcionaisAAmostragem::Instancia().GetAmostrasPorBloco();
        real = std::make_unique<TpFrmCentralDeImpressao>(nullptr);
        real->DefineConfiguracoes(configuracoes.get());
        real->ObservadorDeDesenho = [this](const Desenho &d) {
            if (d.Grade)
                return;
            Faixa f;
            f.amostras.assign(d.Amostras, d.Amostras + d.Quantidade);
            if (d.Velocidade == 12.5f) {
                TBlocoRelatorio *b = relatorio->pPanelRitmo;
                const char *nomes[3] = {"pLabelBlocoRitmo", "pLabelBlocoRitmo2", "pLabelBlocoRitmo3"};
                for (std::size_t i = 0; i < 3; ++i) {
                    const TControleDeBloco *c = b->Controle(QString::fromLatin1(nomes[i]));
                    f.textos[i] = c->Texto;
                    f.x[i] = c->x();
                    f.direita[i] = c->x() + c->width();
                }
            }
            faixas.push_back(std::move(f));
            if (aposFaixa)
                aposFaixa();
        };
        Campos nomes;
        for (int i = 0; i < 13; ++i)
            nomes.push_back({QStringLiteral("NomeCanal%1_13Der").arg(i + 1), QString::fromLatin1(Nomes13[i])});
        nomes.push_back({"NumeroDerivacoes", std::int32_t(13)});
        Altera(Ergometrias(), nomes);
    }
    void TearDown() override
    {
        pRitmoOnLine = nullptr;
        real.reset();
        arquivo.reset();
        CentralNoExame::TearDown();
    }

    // `quantos` blocks in phase 30 on channel 1, each a second of the chronometer later.
    static std::vector<BlocoDeRitmo> Blocos(int quantos)
    {
        std::vector<BlocoDeRitmo> v(static_cast<std::size_t>(quantos));
        for (int i = 0; i < quantos; ++i) {
            v[std::size_t(i)].Minutos = i / 60;
            v[std::size_t(i)].Segundos = i % 60;
        }
        return v;
    }
    // The blocks as the running exam's rhythm file, the store published in pRitmoOnLine.
    void NoArquivo(const std::vector<BlocoDeRitmo> &blocos)
    {
        arquivo = std::make_unique<TRitmoOnLine>(pasta.path() + QLatin1Char('/'));
        arquivo->Inicia(NumeroExame());
        examteste::GravaRitmo(*arquivo, blocos);
        ASSERT_EQ(arquivo->NumeroBlocos(), int(blocos.size()));
        pRitmoOnLine = arquivo.get();
    }
    // Writes the rhythm channel of block k straight into the file (the store would keep it).
    void CanalNoArquivo(int bloco, std::int32_t canal)
    {
        const int m = TValoresProporcionaisAAmostragem::Instancia().GetAmostrasPorMedia();
        char bytes[4];
        qToLittleEndian(canal, bytes);
        ASSERT_EQ(::pwrite(arquivo->GetHandle(), bytes, 4, PosicaoBloco(bloco + 1, n, m) - 4), 4);
    }
    void Marcas(int inicio, int fim)
    {
        Altera(Ergometrias(), {{"BandeiraInicio", std::int32_t(inicio)}, {"BandeiraFim", std::int32_t(fim)}});
    }
    void Imprime(bool todo)
    {
        faixas.clear();
        eventos.clear();
        real->LimpaSelecao();
        (todo ? real->ImprimeTodoRitmo : real->ImprimeTrechoRitmo) = true;
        ASSERT_TRUE(real->Imprime(QStringLiteral("Ritmo"), false, true, false));
    }
    // The page images of a run rendered at 100 dpi.
    std::vector<QImage> Paginas(bool todo)
    {
        EXPECT_NE(real->IniciaSaidaBitmap(100), nullptr);
        Imprime(todo);
        std::vector<QImage> v;
        for (int i = 0; i < relatorio->NumeroPaginas; ++i)
            v.push_back(relatorio->Paginas[std::size_t(i)]->GetBitmap());
        relatorio->LiberaPaginas();
        real->RestauraSaidaImpressora();
        return v;
    }
    int Contagem(const char *nome) const { return int(std::count(eventos.begin(), eventos.end(), QString::fromLatin1(nome))); }

    int n = 0;
    QTemporaryDir pasta;
    std::unique_ptr<TRitmoOnLine> arquivo;
    std::unique_ptr<TpFrmCentralDeImpressao> real;
    std::vector<Faixa> faixas;
    std::function<void()> aposFaixa;
};

// A strip from the middle of block 1: part of block 1, all of block 2 and the start of block 3,
// each from its own channel, the same from the file and from the rows.
TEST_F(PaginasDoRitmo, AStripFromTheMiddleOfABlockReadsThreeBlocks)
{
    auto blocos = Blocos(5);
    blocos[2].CanalRitmo = 6;
    blocos[3].CanalRitmo = 12;
    blocos[3].Fase = 40;
    NoArquivo(blocos);
    RitmoNaTabela(blocos);
    const int o = n / 2 + 7;
    TRitmoOffLine doArquivo(M(), arquivo->GetHandle(), arquivo->NumeroBlocos());
    TRitmoOffLine daTabela(M(), M().pClientDataSetRitmo.RecordCount());
    std::vector<std::int16_t> lidas[2];
    for (int modo = 0; modo < 2; ++modo) {
        SCOPED_TRACE(modo == 0 ? "file" : "table");
        int inicio = n + o;
        TpFrmCentralDeImpressao::TTrechoRitmo t;
        real->CarregaNomesCanais(13);
        real->LeTrechoRitmo(modo == 0 ? doArquivo : daTabela, lidas[modo], inicio, 5 * n, t);
        const auto &a = lidas[modo];
        ASSERT_EQ(a.size(), std::size_t(2 * n));
        EXPECT_EQ(inicio, n + o + 2 * n);
        EXPECT_EQ(t.Blocos, 3);
        EXPECT_EQ(t.Inicios, (std::array<int, 3>{0, n - o, 2 * n - o}));
        EXPECT_EQ(t.Canais, (std::array<int, 3>{1, 6, 12}));
        EXPECT_EQ(t.Fases, (std::array<int, 3>{30, 30, 40}));
        EXPECT_EQ(t.Tempos[2], QStringLiteral("00:03  "));
        EXPECT_EQ(a[0], AmostraDoRitmo(1, 1, o));
        EXPECT_EQ(a[std::size_t(n - o - 1)], AmostraDoRitmo(1, 1, n - 1));
        EXPECT_EQ(a[std::size_t(n - o)], AmostraDoRitmo(2, 6, 0));
        EXPECT_EQ(a[std::size_t(2 * n - o)], AmostraDoRitmo(3, 12, 0));
        EXPECT_EQ(a.back(), AmostraDoRitmo(3, 12, o - 1));
    }
    EXPECT_EQ(lidas[0], lidas[1]);

    // The end of the rhythm: what is left, then no-data.
    int inicio = 4 * n + o;
    TpFrmCentralDeImpressao::TTrechoRitmo t;
    real->LeTrechoRitmo(doArquivo, lidas[0], inicio, 5 * n, t);
    EXPECT_EQ(inicio, 5 * n);
    EXPECT_EQ(t.Blocos, 1);
    EXPECT_EQ(lidas[0][std::size_t(n - o - 1)], AmostraDoRitmo(4, 1, n - 1));
    EXPECT_EQ(lidas[0][std::size_t(n - o)], TpFrmCentralDeImpressao::SemDado);
}

// A block whose stored channel is outside the 13 positions gives no samples and no name, in
// both stores.
TEST_F(PaginasDoRitmo, AChannelOutsideThePositionsIsNoData)
{
    const auto blocos = Blocos(2);
    NoArquivo(blocos);
    RitmoNaTabela(blocos);
    CanalNoArquivo(1, 20);
    M().pClientDataSetRitmo.Last();
    Altera(M().pClientDataSetRitmo, {{"CanalRitmo", std::int32_t(20)}});
    TRitmoOffLine doArquivo(M(), arquivo->GetHandle(), 2);
    TRitmoOffLine daTabela(M(), 2);
    for (TRitmoOffLine *leitor : {&doArquivo, &daTabela}) {
        std::vector<std::int16_t> a;
        int inicio = 0;
        TpFrmCentralDeImpressao::TTrechoRitmo t;
        real->LeTrechoRitmo(*leitor, a, inicio, 2 * n, t);
        EXPECT_EQ(t.Canais[1], 20);
        EXPECT_EQ(a[std::size_t(n - 1)], AmostraDoRitmo(0, 1, n - 1));
        EXPECT_TRUE(std::all_of(a.begin() + n, a.end(), [](std::int16_t v) { return v == TpFrmCentralDeImpressao::SemDado; }));
        EXPECT_EQ(real->NomeCanal(t.Canais[1]), QString());
    }
    // Printed: the second label shows no channel name.
    Imprime(true);
    ASSERT_EQ(faixas.size(), 1u);
    EXPECT_EQ(faixas[0].textos[1], QString());
}

// The labels of a strip: the first strip shows phase and channel; a change at a block boundary
// inside a strip labels that block at its place with what changed; a label that would overlap
// the one before moves to its end + 0.2 inch.
TEST_F(PaginasDoRitmo, BlockLabelsShowWhatChangedWhereItChanged)
{
    auto blocos = Blocos(6);
    for (std::size_t i = 1; i < blocos.size(); ++i)
        blocos[i].Fase = 40; // phase change inside strip 0
    blocos[3].CanalRitmo = 10; // channel change only, inside strip 1
    NoArquivo(blocos);
    Imprime(true);
    ASSERT_EQ(faixas.size(), 3u);
    const double amostrasPorPixel = TValoresProporcionaisAAmostragem::Instancia().GetAmostragem() * 25.4 /
                                    (relatorio->ResolucaoX * 12.5);
    EXPECT_EQ(faixas[0].textos[0], QStringLiteral("Esf. 00:00  DII "));
    EXPECT_EQ(faixas[0].textos[1], QStringLiteral("Rec. "));
    EXPECT_EQ(faixas[0].x[1], faixas[0].x[0] + int(n / amostrasPorPixel));
    EXPECT_EQ(faixas[0].textos[2], QString());
    EXPECT_EQ(faixas[1].textos[0], QStringLiteral("00:02  "));
    EXPECT_EQ(faixas[1].textos[1], QStringLiteral("V5  "));
    EXPECT_EQ(faixas[2].textos[0], QStringLiteral("00:04  DII "));

    // A stretch whose first block gives ten samples: the second label would sit on the first.
    Marcas(n - 10, 3 * n - 10);
    Imprime(false);
    ASSERT_EQ(faixas.size(), 1u);
    const Faixa &f = faixas[0];
    EXPECT_EQ(f.textos[0], QStringLiteral("Esf. 00:00  DII "));
    EXPECT_EQ(f.textos[1], QStringLiteral("Rec. "));
    EXPECT_EQ(f.x[1], f.direita[0] + int(0.2 * relatorio->ResolucaoX));
    EXPECT_EQ(f.textos[2], QString()); // the third block changes nothing
    EXPECT_EQ(f.amostras[0], AmostraDoRitmo(0, 1, n - 10));
    EXPECT_EQ(f.amostras[10], AmostraDoRitmo(1, 1, 0));
    EXPECT_EQ(f.amostras[std::size_t(2 * n - 1)], AmostraDoRitmo(2, 1, n - 11));
}

// Whole rhythm of exactly twelve strips: one page, the footer after the twelfth.
TEST_F(PaginasDoRitmo, TwelveStripsMakeOnePageWithItsFooter)
{
    NoArquivo(Blocos(24));
    Imprime(true);
    EXPECT_EQ(faixas.size(), 12u);
    const auto primeira = std::find(eventos.begin(), eventos.end(), QStringLiteral("pPanelRitmo"));
    ASSERT_NE(primeira, eventos.end());
    const std::vector<QString> depois(primeira, eventos.end());
    std::vector<QString> esperado(12, QStringLiteral("pPanelRitmo"));
    esperado.push_back(QStringLiteral("pPanelCopyright"));
    esperado.push_back(QStringLiteral("fim"));
    EXPECT_EQ(depois, esperado);
}

// The stretch prints only between set marks in order, and stops at the rhythm's end.
TEST_F(PaginasDoRitmo, StretchNeedsOrderedMarksAndStopsAtTheRhythmsEnd)
{
    NoArquivo(Blocos(4));
    const struct {
        int inicio, fim;
        std::size_t faixas;
    } casos[] = {
        {-1, 2 * 4400, 0}, {3000, 3000, 0}, {3000, 100, 0}, {4400, 100 * 4400, 2}, {0, 4 * 4400, 2},
    };
    ASSERT_EQ(n, 4400);
    for (const auto &c : casos) {
        SCOPED_TRACE(testing::Message() << c.inicio << ".." << c.fim);
        Marcas(c.inicio, c.fim);
        Imprime(false);
        EXPECT_EQ(faixas.size(), c.faixas);
        EXPECT_EQ(Contagem("pPanelRitmo"), int(c.faixas));
    }
    // Beyond the rhythm: the last strip holds what there is, then no data.
    Marcas(4400, 100 * 4400);
    Imprime(false);
    ASSERT_EQ(faixas.size(), 2u);
    EXPECT_EQ(faixas[1].amostras[std::size_t(n - 1)], AmostraDoRitmo(3, 1, n - 1));
    EXPECT_EQ(faixas[1].amostras[std::size_t(n)], TpFrmCentralDeImpressao::SemDado);
}

// The same blocks print the same pages from the file and from the rows; a block the window
// thread appends to the file between two strips changes neither the pages nor the file position.
TEST_F(PaginasDoRitmo, FileAndRowsPrintTheSamePagesWhateverIsAppended)
{
    auto blocos = Blocos(5);
    blocos[2].CanalRitmo = 7;
    blocos[3].Fase = 40;
    NoArquivo(blocos);
    RitmoNaTabela(blocos);
    const std::vector<QImage> doArquivo = Paginas(true);
    ASSERT_EQ(doArquivo.size(), 1u);

    const off_t posicao = ::lseek(arquivo->GetHandle(), 0, SEEK_CUR);
    int acrescentados = 0;
    aposFaixa = [&] {
        if (acrescentados++ == 0)
            examteste::GravaRitmo(*arquivo, Blocos(1), 5);
    };
    const std::vector<QImage> comAcrescimo = Paginas(true);
    aposFaixa = nullptr;
    EXPECT_EQ(arquivo->NumeroBlocos(), 6);
    EXPECT_EQ(::lseek(arquivo->GetHandle(), 0, SEEK_CUR), posicao);
    ASSERT_EQ(comAcrescimo.size(), 1u);
    EXPECT_EQ(composicao::Diferencas(comAcrescimo[0], doArquivo[0]), 0);

    pRitmoOnLine = nullptr;
    const std::vector<QImage> daTabela = Paginas(true);
    ASSERT_EQ(daTabela.size(), 1u);
    EXPECT_EQ(composicao::Diferencas(daTabela[0], doArquivo[0]), 0);
}

// Rhythm strip records: the data line, the speed, the gain and baseline of the record, a short
// blob ending the trace where its data end, the footer after the last.
TEST_F(PaginasDoRitmo, RhythmStripRecords)
{
    RegistroRitmo(1, 5, 10,
                  {{"Minutos", std::int32_t(5)}, {"Segundos", std::int32_t(7)}, {"FC", std::int32_t(120)},
                   {"FiltroMuscular", std::int32_t(1)}, {"Filtro60Hz", std::int32_t(1)}},
                  n);
    RegistroRitmo(2, 30, 1, {{"Sensibilidade", std::int32_t(20)}}, n / 2);
    std::vector<QString> rotulos;
    aposFaixa = [&] {
        rotulos.push_back(relatorio->pPanelRegistroRitmo->Controle(QStringLiteral("pLabeDadosRegistroRitmo"))->Texto);
    };
    std::vector<Desenho> tracos;
    real->ObservadorDeDesenho = [&, anterior = real->ObservadorDeDesenho](const Desenho &d) {
        if (!d.Grade)
            tracos.push_back(d);
        anterior(d);
    };
    real->LimpaSelecao();
    real->ImprimeRegistrosRitmo = true;
    ASSERT_TRUE(real->Imprime(QStringLiteral("Ritmo"), false, true, false));
    ASSERT_EQ(rotulos.size(), 2u);
    EXPECT_EQ(rotulos[0], QStringLiteral("Rep.  05:07  V5    10 mm/mV  120 bpm  Musc.  Rede  "));
    EXPECT_EQ(relatorio->pPanelCabecalhoRitmo->Controle(QStringLiteral("pLabelVelocidadeRitmo"))->Texto,
              QStringLiteral("25 mm/s"));
    ASSERT_EQ(tracos.size(), 2u);
    EXPECT_EQ(tracos[1].Velocidade, 25.0f);
    EXPECT_EQ(tracos[1].Ganho, 20.0f);
    const QRect quadro = relatorio->pPanelRegistroRitmo->Controle(QStringLiteral("pShapeRegistroRitmo"))->geometry();
    EXPECT_EQ(tracos[1].Area, quadro);
    ASSERT_EQ(faixas.size(), 2u);
    const auto &meia = faixas[1].amostras;
    ASSERT_EQ(meia.size(), std::size_t(n));
    EXPECT_EQ(tracos[1].LinhaDeBase,
              real->PosicionaLinhaDeBase(meia.data(), n, 20, quadro.top(), quadro.top() + quadro.height()));
    EXPECT_EQ(meia[std::size_t(n / 2 - 1)], examteste::AmostraDoRegistro(1, n / 2 - 1));
    EXPECT_EQ(meia[std::size_t(n / 2)], TpFrmCentralDeImpressao::SemDado);
    const auto copyright = std::find(eventos.begin(), eventos.end(), QStringLiteral("pPanelCopyright"));
    ASSERT_NE(copyright, eventos.end());
    EXPECT_EQ(*(copyright - 1), QStringLiteral("pPanelRegistroRitmo"));
}

// A 30-minute rhythm (245 blocks) prints 123 strips on 11 pages of the PDF printer; its first
// page is kept as a picture for a person to look at.
TEST_F(PaginasDoRitmo, ThirtyMinutesOnElevenPages)
{
    NoArquivo(Blocos(245));
    Imprime(true);
    EXPECT_EQ(faixas.size(), 123u);
    const QStringList trabalhos = Trabalhos();
    ASSERT_FALSE(trabalhos.isEmpty());
    const QString info = composicao::Roda(QStringLiteral("pdfinfo"), {trabalhos.back()});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+11\\n")))) << info.toStdString();
    const QString png = QDir(testsupport::outputFolder()).filePath(QStringLiteral("central-ritmo"));
    composicao::Roda(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("100"),
                                                  QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                  QStringLiteral("1"), QStringLiteral("-singlefile"), trabalhos.back(),
                                                  png});
    EXPECT_FALSE(QImage(png + QStringLiteral(".png")).isNull());
}

} // namespace

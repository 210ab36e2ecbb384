// The printing centre's runs over an open exam: the order of sections, jobs, titles and
// orientations as the composer reports them, the record loops with the page layouts replaced
// by one block each, the conditioning class, cancel, and the data sections and report text
// printed to the PDF printer and read back by poppler's tools.
#include "components/TDBRichEditRyq.h"
#include "platform/print/Impressoras.h"
#include "records/TErgometria.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "tests/support/TestSupport.h"
#include "tools/ecg/EcgSintetico.h"
#include "reports/TPaginaBitmap.h"
#include "reports/TpFrmCentralDeImpressao.h"
#include "reports/TpFrmRelatorio.h"
#include "settings/TConfiguracoesGerais.h"
#include "tests/fixtures/ExamFixture.h"
#include "tests/reports/CentralNoExame.h"
#include "tests/reports/ComposicaoDeTeste.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPushButton>
#include <QtEndian>
#include <cstring>
#include <map>
#include <set>
#include <gtest/gtest.h>

using examteste::Campos;
using namespace centralteste;

namespace {

// Records only: the job starts at the first record with its kind's title; a landscape long
// record between short ones ends the portrait job, runs its own and a new portrait job follows;
// the footer closes every second short record and the last, odd one.
TEST_F(CentralNoExame, RecordsOnlyTakeTheirKindsJobAndOrientation)
{
    Altera(Ergometrias(), {{"NumeroDerivacoes", std::int32_t(13)}});
    configuracoes->TipoRegistroLongo = 1;
    Registro(1, 0);
    Registro(2, 0);
    Registro(3, 1);
    Registro(4, 0);
    central->ImprimeRegistros = true;
    ASSERT_TRUE(central->Imprime(QStringLiteral("Registros"), false, true, false));

    EXPECT_EQ(eventos, Lista({"inicio Registro curto 0", "documento 0", "pagina", "pPanelMeiaPagina",
                              "pPanelMeiaPagina", "pPanelCopyright", "fim", "inicio Registro Longo Paisagem 1",
                              "documento 1", "pagina", "pPanelPaisagem", "fim", "inicio Registro curto 0",
                              "documento 0", "pagina", "pPanelMeiaPagina", "pPanelCopyright", "fim"}));
    EXPECT_EQ(central->impressos, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(relatorio->Orientacao, 0);
}

// Through page images the same records are one job; the printer's document changes with the
// orientation of the pages.
TEST_F(CentralNoExame, PageImagesKeepOneJobAndTurnThePrinterPerPage)
{
    Altera(Ergometrias(), {{"NumeroDerivacoes", std::int32_t(13)}});
    configuracoes->TipoRegistroLongo = 1;
    configuracoes->UtilizarImpressaoPorImagens = true;
    configuracoes->ResolucaoAoImprimirPorImagens = 100;
    relatorio->PreparaSaida();
    Registro(1, 0);
    Registro(2, 0);
    Registro(3, 1);
    Registro(4, 0);
    central->ImprimeRegistros = true;
    ASSERT_TRUE(central->Imprime(QStringLiteral("Registros"), false, true, false));

    EXPECT_EQ(eventos, Lista({"inicio Registro curto 0", "pagina", "pPanelMeiaPagina", "pPanelMeiaPagina",
                              "pPanelCopyright", "pagina", "pPanelPaisagem", "pagina", "pPanelMeiaPagina",
                              "pPanelCopyright", "fim", "documento 0", "documento 1", "documento 0"}));
}

// Rendering pages for a picture or the PACS: a landscape record between short ones turns its own
// page and keeps the pages before it.
TEST_F(CentralNoExame, RenderedPagesKeepEachItsOrientation)
{
    Altera(Ergometrias(), {{"NumeroDerivacoes", std::int32_t(13)}});
    configuracoes->TipoRegistroLongo = 1;
    Registro(1, 0);
    Registro(2, 1);
    Registro(3, 0);
    relatorio->ImpressaoPorImagens = false;
    ASSERT_NE(central->IniciaSaidaBitmap(100), nullptr);
    central->ImprimeRegistros = true;
    ASSERT_TRUE(central->Imprime(QStringLiteral("Exame"), false, false, false));
    TpFrmRelatorio &r = *relatorio;
    ASSERT_EQ(r.NumeroPaginas, 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(r.Paginas[std::size_t(i)], nullptr) << i;
        EXPECT_EQ(r.Paginas[std::size_t(i)]->Orientacao, i == 1 ? 1 : 0) << i;
    }
    EXPECT_EQ(central->PaginaAtual(), r.Paginas[0]);
    EXPECT_EQ(central->impressos, (std::vector<int>{1, 2, 3}));
    central->RestauraSaidaImpressora();
    r.LiberaPaginas();
}

// With the third argument false a run that ended in landscape leaves the composer there.
TEST_F(CentralNoExame, BackToPortraitOnlyWhenAsked)
{
    Altera(Ergometrias(), {{"NumeroDerivacoes", std::int32_t(12)}});
    configuracoes->TipoRegistroLongo = 1;
    Registro(1, 1);
    for (const bool retrato : {false, true}) {
        SCOPED_TRACE(retrato);
        central->LimpaSelecao();
        central->ImprimeRegistros = true;
        ASSERT_TRUE(central->Imprime(QStringLiteral("Registro"), false, retrato, false));
        EXPECT_EQ(relatorio->Orientacao, retrato ? 0 : 1);
        EXPECT_EQ(central->Paisagem(), !retrato);
    }
}

// Only the rhythm or only the identification: the job starts at once with the caller's title;
// a resting ECG titles the report so.
TEST_F(CentralNoExame, SectionsWithoutRecordsStartWithTheCallersTitle)
{
    Altera(Ergometrias(), {{"TituloDoRelatorio", QString::fromUtf8("Teste Ergométrico")}});
    central->ImprimeTodoRitmo = true;
    ASSERT_TRUE(central->Imprime(QStringLiteral("Ritmo do exame"), false, true, false));
    ASSERT_FALSE(eventos.empty());
    EXPECT_EQ(eventos.front(), QStringLiteral("inicio Ritmo do exame 0"));
    EXPECT_EQ(relatorio->pLabelTituloRelatorio->Texto, QString::fromUtf8("Teste Ergométrico"));

    eventos.clear();
    M().ECGRepouso = true;
    central->LimpaSelecao();
    central->ImprimeIdentificacaoPaciente = true;
    ASSERT_TRUE(central->Imprime(QString::fromUtf8("Identificação"), false, true, false));
    EXPECT_EQ(eventos, Lista({"inicio Identificação 0", "documento 0", "pagina", "pPanelIdentificacaoPaciente", "fim"}));
    EXPECT_EQ(relatorio->pLabelTituloRelatorio->Texto, QStringLiteral("ECG de Repouso"));
    M().ECGRepouso = false;
}

// Marks are by record number: with records 1, 2 and 5, the mark on 5 prints record 5.
TEST_F(CentralNoExame, MarksFollowTheRecordNumbers)
{
    Altera(Ergometrias(), {{"NumeroDerivacoes", std::int32_t(13)}});
    Registro(1, 0, {{"IMPRIME", std::int32_t(0)}});
    Registro(2, 0, {{"IMPRIME", std::int32_t(0)}});
    Registro(5, 0);
    central->CarregaMarcas();
    EXPECT_EQ(central->NumeroMarcas, 3);
    EXPECT_TRUE(central->RegistroMarcado(5));
    EXPECT_FALSE(central->RegistroMarcado(2));
    EXPECT_FALSE(central->RegistroMarcado(6));
    EXPECT_FALSE(central->RegistroMarcado(-1));
    central->ImprimeRegistrosMarcados = true;
    ASSERT_TRUE(central->Imprime(QStringLiteral("Registros"), false, true, false));
    EXPECT_EQ(central->impressos, std::vector<int>{5});
    EXPECT_EQ(eventos.front(), QStringLiteral("inicio Registro Curto 0"));
}

// From a window event inside a run: another run is refused, clearing the selection or asking
// for page images changes nothing; the run prints what it was started with.
TEST_F(CentralNoExame, ARunInProgressKeepsItsFlagsAndOutput)
{
    Altera(Ergometrias(), {{"NumeroDerivacoes", std::int32_t(13)}});
    Registro(1, 0);
    Registro(2, 0);
    Registro(3, 0);
    bool aceito = true;
    TPaginaBitmap *pagina = reinterpret_cast<TPaginaBitmap *>(1);
    central->durante = [&] {
        aceito = central->Imprime(QStringLiteral("Outro"), false, true, false);
        central->LimpaSelecao();
        pagina = central->IniciaSaidaBitmap(300);
    };
    central->ImprimeRegistros = true;
    ASSERT_TRUE(central->Imprime(QStringLiteral("Registros"), false, true, false));
    EXPECT_FALSE(aceito);
    EXPECT_EQ(pagina, nullptr);
    EXPECT_FALSE(relatorio->SaidaBitmap);
    EXPECT_EQ(central->impressos, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(central->Ocupado);
}

// Cancel stops the run at its next check; the job is still ended.
TEST_F(CentralNoExame, CancelStopsAtTheNextCheckAndEndsTheJob)
{
    aoEvento = [this](const TpFrmRelatorio::TEvento &e) {
        if (e.tipo == TpFrmRelatorio::TEvento::Painel && e.nome == QLatin1String("pPanelDados"))
            central->pBotaoCancelar->click();
    };
    central->ImprimeDados = central->ImprimeAnamnese = central->ImprimeCalculosBasicos = true;
    ASSERT_TRUE(central->Imprime(QStringLiteral("Exame"), true, true, false));
    EXPECT_EQ(eventos, Lista({"inicio Exame 0", "documento 0", "pagina", "pPanelDados", "fim"}));
    EXPECT_TRUE(central->FoiCancelado());
    EXPECT_FALSE(central->isVisible());
}

TEST(CondicionamentoFisico, TheClassOfAVO2MaxTakenAsA32BitValue)
{
    const struct {
        float vo2;
        int classe;
    } casos[] = {{0.0f, 0}, {16.9f, 0}, {16.91f, 1}, {25.0f, 1}, {25.01f, 2}};
    for (const auto &c : casos)
        EXPECT_EQ(TpFrmCentralDeImpressao::ClasseCondicionamento(c.vo2), c.classe) << c.vo2;
}

// Title bar colours: equal to those applied, nothing changes; new ones reach every bar.
TEST_F(CentralNoExame, TitleColoursReachEveryBarOnlyWhenTheyChange)
{
    central->AplicaCoresTitulos();
    ASSERT_GE(relatorio->BarrasDeTitulo.size(), 17u);
    for (TControleDeBloco *b : relatorio->BarrasDeTitulo)
        EXPECT_EQ(b->Fundo, QColor(0xC0, 0xC0, 0xC0)) << b->objectName().toStdString();
    // A bar recoloured by its own section keeps that colour while the settings stay.
    relatorio->BarrasDeTitulo.back()->Fundo = Qt::green;
    central->AplicaCoresTitulos();
    EXPECT_EQ(relatorio->BarrasDeTitulo.back()->Fundo, QColor(Qt::green));

    configuracoes->CorBarraTituloBloco = 0x0000FF; // red, as the settings keep colours
    configuracoes->CorFonteBarraTituloBloco = 0xFFFFFF;
    configuracoes->CorBarraTitulo = 0xFF0000;
    central->AplicaCoresTitulos();
    for (TControleDeBloco *b : relatorio->BarrasDeTitulo) {
        EXPECT_EQ(b->Fundo, QColor(Qt::red)) << b->objectName().toStdString();
        EXPECT_EQ(b->Fonte.Cor, QColor(Qt::white)) << b->objectName().toStdString();
    }
    EXPECT_EQ(relatorio->pLabelTituloRelatorio->Fundo, QColor(Qt::blue));
}

// The distance of the basic calculations by speed unit and ergometer.
TEST_F(CentralNoExame, DistanceTextByUnitAndErgometer)
{
    const struct {
        const char *ergometro;
        double distancia;
        int unidade;
        const char *texto;
    } casos[] = {{"Esteira", 12.5, 0, "12,50 km"},
                 {"Esteira", 12.5, 1, "7,77 milhas"},
                 {"Bicicleta", 0, 0, "-"},
                 {"Bicicleta", 3, 0, "3,00 km"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        Altera(Ergometrias(), {{"Ergometro", QString::fromUtf8(c.ergometro)}, {"DistanciaPercorrida", c.distancia}});
        configuracoes->UnidadeVelocidade = c.unidade;
        central->LimpaSelecao();
        central->ImprimeCalculosBasicos = true;
        ASSERT_TRUE(central->Imprime(QStringLiteral("Exame"), false, true, false));
        EXPECT_EQ(relatorio->pLabelDistanciaPercorrida->Texto, QString::fromUtf8(c.texto));
    }
}

QByteArray Rtf(const QString &corpo)
{
    return QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ") + corpo.toLatin1() + "}";
}

QString Paragrafos(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QStringLiteral("Paragrafo %1 do laudo: paciente submetido a teste ergometrico em esteira rolante, sem "
                            "intercorrencias, com resposta pressorica fisiologica.\\par ")
                 .arg(i + 1);
    return s;
}

// Counts the pages of a run's events and the blocks on each.
std::vector<std::vector<QString>> Paginas(const std::vector<QString> &eventos)
{
    std::vector<std::vector<QString>> paginas;
    for (const QString &e : eventos) {
        if (e == QLatin1String("pagina"))
            paginas.emplace_back();
        else if (!paginas.empty() && e.startsWith(QLatin1String("pPanel")))
            paginas.back().push_back(e);
    }
    return paginas;
}

// The report text flows over pages: heading, full frame and closing strip on every page but the
// last, which ends with the signature; a short report after a long one fits on one page.
TEST_F(CentralNoExame, ReportTextFlowsOverPagesAndEndsWithTheSignature)
{
    Altera(Ergometrias(), {{"Laudo", Rtf(Paragrafos(150))}});
    central->ImprimeLaudo = true;
    ASSERT_TRUE(central->Imprime(QStringLiteral("Laudo"), false, true, false));
    const auto paginas = Paginas(eventos);
    ASSERT_GE(paginas.size(), 3u);
    for (std::size_t i = 0; i + 1 < paginas.size(); ++i)
        EXPECT_EQ(paginas[i], Lista({"pPanelLaudoCabecalho", "pPanelLaudo", "pPanelFechoLaudo"})) << i;
    EXPECT_EQ(paginas.back().back(), QStringLiteral("pPanelAssinatura"));

    eventos.clear();
    Altera(Ergometrias(), {{"Laudo", Rtf(QStringLiteral("Exame normal."))}});
    ASSERT_TRUE(central->Imprime(QStringLiteral("Laudo"), false, true, false));
    EXPECT_EQ(Paginas(eventos), std::vector<std::vector<QString>>{Lista({"pPanelLaudoCabecalho", "pPanelLaudo",
                                                                          "pPanelAssinatura"})});
    EXPECT_EQ(relatorio->pPanelLaudo->height(), relatorio->AlturaPainel(relatorio->pPanelLaudo));
}

// Short lines, far below the signature's height, added one at a time: the first text that does
// not end on one page is one whose signature no longer fits under it, so the signature goes to a
// new page after the heading and an empty frame, the full page before it closed by its strip.
TEST_F(CentralNoExame, ASignatureThatDoesNotFitGoesToANewPageAfterAnEmptyFrame)
{
    central->ImprimeLaudo = true;
    const auto paginasCom = [this](int linhas) {
        QString corpo;
        for (int i = 0; i < linhas; ++i)
            corpo += QStringLiteral("Linha %1\\par ").arg(i + 1);
        Altera(Ergometrias(), {{"Laudo", Rtf(corpo)}});
        eventos.clear();
        EXPECT_TRUE(central->Imprime(QStringLiteral("Laudo"), false, true, false));
        return Paginas(eventos);
    };
    int cabe = 1, naoCabe = 400;
    ASSERT_EQ(paginasCom(cabe).size(), 1u);
    ASSERT_GE(paginasCom(naoCabe).size(), 2u);
    while (naoCabe - cabe > 1) {
        const int meio = (cabe + naoCabe) / 2;
        (paginasCom(meio).size() == 1 ? cabe : naoCabe) = meio;
    }
    // Every frame's height, and the signature kept within the page.
    std::vector<int> molduras;
    aoEvento = [this, &molduras](const TpFrmRelatorio::TEvento &e) {
        if (e.tipo != TpFrmRelatorio::TEvento::Painel)
            return;
        if (e.nome == QLatin1String("pPanelLaudo"))
            molduras.push_back(relatorio->pPanelLaudo->height());
        else if (e.nome == QLatin1String("pPanelAssinatura")) {
            EXPECT_LE(relatorio->LinhaAtual, relatorio->LimiteInferior);
        }
    };
    EXPECT_EQ(paginasCom(naoCabe), (std::vector<std::vector<QString>>{
                                       Lista({"pPanelLaudoCabecalho", "pPanelLaudo", "pPanelFechoLaudo"}),
                                       Lista({"pPanelLaudoCabecalho", "pPanelLaudo", "pPanelAssinatura"})}));
    aoEvento = nullptr;
    const int projeto = relatorio->AlturaPainel(relatorio->pPanelLaudo);
    ASSERT_EQ(molduras.size(), 2u);
    EXPECT_GT(molduras[0], projeto);
    EXPECT_EQ(molduras[1], projeto);
    EXPECT_EQ(relatorio->pPanelLaudo->height(), projeto);
}

// A line taller than a whole page is drawn cut on its page and the report goes on to its end.
TEST_F(CentralNoExame, ALineTallerThanThePageEnds)
{
    Altera(Ergometrias(), {{"Laudo", Rtf(QStringLiteral("Antes\\par \\fs3000 X\\par \\fs20 Depois"))}});
    central->ImprimeLaudo = true;
    ASSERT_TRUE(central->Imprime(QStringLiteral("Laudo"), false, true, false));
    const auto paginas = Paginas(eventos);
    ASSERT_FALSE(paginas.empty());
    EXPECT_LE(paginas.size(), 4u);
    EXPECT_EQ(paginas.back().back(), QStringLiteral("pPanelAssinatura"));
}

// A BMP of a signature.
QByteArray Bmp()
{
    QImage assinatura(200, 40, QImage::Format_RGB32);
    assinatura.fill(Qt::white);
    for (int x = 10; x < 190; ++x)
        assinatura.setPixel(x, 20 + (x % 7), qRgb(0, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    assinatura.save(&buffer, "BMP");
    return bytes;
}

// The exam with every data section on the PDF printer, read back by pdftotext; page 1 as PNG.
TEST_F(CentralNoExame, DataSectionsOnThePdfPrinter)
{
    Acrescenta(M().pClientDataSetResponsaveis, {{"Nome", QStringLiteral("Dra. Ana Lima")},
                                                {"CRM", QStringLiteral("12345")},
                                                {"ID", std::int32_t(7)},
                                                {"Assinatura", Bmp()}});
    ASSERT_EQ(M().pClientDataSetResponsaveis.ApplyUpdates(0), 0);
    Altera(M().pClientDataSetExames, {{"CRM", QStringLiteral("12345")},
                                      {"Responsavel", QStringLiteral("Dra. Ana Lima")},
                                      {"ID_RESPONSAVEL", std::int32_t(7)}});
    Altera(Ergometrias(), {{"NumeroDerivacoes", std::int32_t(13)},
                           {"DistanciaPercorrida", 12.5},
                           {"VO2Max", 30.0},
                           {"Laudo", Rtf(QStringLiteral("Teste ergometrico eficaz e negativo."))}});
    configuracoes->UnidadeAmplitude = 1;
    Registro(1, 0, {{"NivelPTJRitmo", 0.12}, {"NivelSTRitmo", -0.05}, {"AmplRRitmo", 1.25}});
    Registro(2, 0, {{"NivelPTJRitmo", 0.2}, {"NivelSTRitmo", 0.1}, {"AmplRRitmo", 1.5}});
    Pressao(1, 2, 60, 150, 90);
    for (bool *f : {&central->ImprimeDados, &central->ImprimeAnamnese, &central->ImprimeCalculosBasicos,
                    &central->ImprimeCalculosEstendidos, &central->ImprimeResPrevAval, &central->ImprimeTabelaRegistros,
                    &central->ImprimeTabelaPressao, &central->ImprimeLaudo, &central->ImprimeProgramaCondFisico})
        *f = true;
    ASSERT_TRUE(central->Imprime(QStringLiteral("Exame"), false, true, false));

    const QStringList trabalhos = Trabalhos();
    ASSERT_EQ(trabalhos.size(), 1);
    const QString texto =
        composicao::Roda(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), trabalhos.front(), QStringLiteral("-")});
    ASSERT_FALSE(texto.isEmpty());
    for (const char *esperado :
         {"Dados do Avaliado", "José Ribamar", "Anamnese", "Cálculos Básicos", "12,50 km", "Cálculos Estendidos",
          "Resultados Avaliados X Previstos", "Tabela de Registros", "[mm]", "1,20", "-0,50", "12,50", "2,00", "15,00",
          "Tabela de Registros de Pressão", "150", "Laudo", "Teste ergometrico eficaz e negativo.", "Dra. Ana Lima",
          "CRM: 12345", "Programa de Condicionamento Físico", "acima de 25,0 ml / kg / min", "5600"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado;
    EXPECT_LT(texto.indexOf(QStringLiteral("Dra. Ana Lima")), texto.indexOf(QStringLiteral("CRM: 12345")));
    EXPECT_FALSE(relatorio->Image2->Figura.isNull());

    const QString png = QDir(commonFolder()).filePath(QStringLiteral("pagina"));
    composicao::Roda(QStringLiteral("pdftoppm"),
                     {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-f"),
                      QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), trabalhos.front(), png});
    const QStringList paginas = QDir(commonFolder()).entryList({QStringLiteral("pagina*.png")});
    ASSERT_EQ(paginas.size(), 1);
    EXPECT_FALSE(QImage(QDir(commonFolder()).filePath(paginas.front())).isNull());
}

// Channel names of four characters, by lead count; an unknown count takes the 13-lead names.
TEST_F(CentralNoExame, ChannelNamesAndLeadLabels)
{
    Altera(Ergometrias(), {{"NomeCanal1_13Der", QStringLiteral("DI")},
                           {"NomeCanal5_13Der", QStringLiteral("aVL12")},
                           {"NomeCanal7_13Der", QStringLiteral("V1")},
                           {"NomeCanal1_3Der", QStringLiteral("CM5")}});
    central->CarregaNomesCanais(13);
    EXPECT_EQ(central->NomesCanais[6], QStringLiteral("V1  "));
    EXPECT_EQ(central->NomesCanais[4], QStringLiteral("aVL1"));
    EXPECT_EQ(central->TextoDerivacao(0, 10), QStringLiteral("DI    10 mm/mV"));
    EXPECT_EQ(central->TextoDerivacao(0, static_cast<std::int8_t>(200)), QStringLiteral("DI    -56 mm/mV"));
    EXPECT_EQ(central->TextoDerivacao(13, 10), QString());
    central->CarregaNomesCanais(3);
    EXPECT_EQ(central->NomesCanais[0], QStringLiteral("CM5 "));
    EXPECT_EQ(central->NumeroDerivacoesExame, 3);
    central->CarregaNomesCanais(0);
    EXPECT_EQ(central->NomesCanais[0], QStringLiteral("DI  "));
}

// The measurement columns by the settings: titles, mm scaling but for the ST slope, units.
TEST_F(CentralNoExame, MeasurementColumnsAndUnits)
{
    Registro(1, 0, {{"InclST", examteste::Floats13(0.5f)}, {"AmplR", examteste::Floats13(1.25f)}});
    M().pClientDataSetRegistros.First();
    const struct {
        int coluna0, coluna1, unidade;
        const char *titulo0, *titulo1, *texto0, *texto1, *unidades;
    } casos[] = {
        {3, 0, 1, "InclST", "AmpR", "0,50", "12,50", "mm  mV/s  mm/mV"},
        {0, 3, 1, "AmpR", "InclST", "12,50", "0,50", "mm  mV/s  mm/mV"},
        {3, 3, 0, "InclST", "InclST", "0,50", "0,50", "mV  mV/s  mm/mV"},
        {0, 1, 0, "AmpR", "STY", "1,25", "0,00", "mV  mm/mV"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.unidades);
        configuracoes->MedidaEmTela = {c.coluna0, c.coluna1};
        configuracoes->UnidadeAmplitude = c.unidade;
        const auto colunas = central->ColunasDeMedidas(false);
        EXPECT_EQ(colunas.Coluna[0].Titulo, QString::fromUtf8(c.titulo0));
        EXPECT_EQ(colunas.Coluna[1].Titulo, QString::fromUtf8(c.titulo1));
        EXPECT_EQ(colunas.Coluna[0].Textos[5], QString::fromUtf8(c.texto0));
        EXPECT_EQ(colunas.Coluna[1].Textos[5], QString::fromUtf8(c.texto1));
        EXPECT_EQ(colunas.Unidades, QString::fromUtf8(c.unidades));
    }
    // A measurement without a column keeps its title and prints zeros; a lead left out of
    // long records prints nothing.
    configuracoes->MedidaEmTela = {7, 0};
    configuracoes->CanalRegistroLongo[2] = false;
    const auto colunas = central->ColunasDeMedidas(true);
    EXPECT_TRUE(colunas.Coluna[0].TituloMantido);
    EXPECT_EQ(colunas.Coluna[0].Textos[0], QStringLiteral("0,00"));
    EXPECT_EQ(colunas.Coluna[1].Titulo, QStringLiteral("AmpR:"));
    EXPECT_EQ(colunas.Coluna[1].Textos[2], QString());
}

// A stored record read as the pages read it: a short blob ends in no-data samples; a stored
// length of the averaged beats beyond M is kept to M.
TEST_F(CentralNoExame, RecordReadingFillsWhatTheBlobsLack)
{
    const auto &a = TValoresProporcionaisAAmostragem::Instancia();
    const int n = a.GetAmostrasPorBloco(), m = a.GetAmostrasPorMedia();
    Altera(Ergometrias(), {{"NumeroDerivacoes", std::int32_t(13)}});
    RegistroECG(1, 2, 60, {{"ComprimentoMedias", std::int32_t(m + 120)}, {"Sensibilidade", QByteArray(13, char(200))}},
                n / 2, m);
    M().pClientDataSetRegistros.First();
    const auto r = central->LeRegistro(13, true);
    ASSERT_EQ(r.Amostras.size(), std::size_t(13 * n));
    EXPECT_EQ(r.Amostras[std::size_t(13 * n / 2 - 1)], examteste::AmostraDoRegistro(12, n / 2 - 1));
    EXPECT_EQ(r.Amostras[std::size_t(13 * n / 2)], TpFrmCentralDeImpressao::SemDado);
    EXPECT_EQ(r.Amostras.back(), TpFrmCentralDeImpressao::SemDado);
    ASSERT_EQ(r.Medias.size(), std::size_t(13 * m));
    EXPECT_EQ(r.Medias[std::size_t(m)], examteste::AmostraDoRegistro(1, 0));
    EXPECT_EQ(r.ComprimentoMedias, m);
    EXPECT_EQ(r.Sensibilidade[0], -56);
    EXPECT_EQ(r.Velocidade, 25.0f);
    EXPECT_NE(r.Cores[0], 0); // stored colours printed
    configuracoes->RegistroColorido = false;
    EXPECT_EQ(central->LeRegistro(13, false).Cores[0], 0);
}

// The baseline of a single strip at 300 dpi and 200 counts per millivolt (118 pixels per
// 200 counts at gain 10).
TEST_F(CentralNoExame, BaselineOfASingleStrip)
{
    Altera(Ergometrias(), {{"Amplitude1mV", std::int32_t(200)}});
    ASSERT_NEAR(relatorio->PixelsPorCmY, 118.11, 0.01);
    using V = std::vector<std::int16_t>;
    const struct {
        V amostras;
        int topo, baixo, esperado;
        const char *caso;
    } casos[] = {
        {V{200, -200}, 100, 500, 200, "fits: centred"},
        {V{10000, 200, -200}, 100, 500, 200, "no-data samples do not raise the maximum"},
        {V{600, -100}, 100, 400, 300 - 59, "too tall, upper larger: lowest on the bottom edge"},
        {V{100, -600}, 100, 400, 59, "too tall, lower larger: highest on the top edge"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(central->PosicionaLinhaDeBase(c.amostras.data(), int(c.amostras.size()), 10, c.topo, c.baixo),
                  c.esperado)
            << c.caso;
    // No stored scale: the default takes its place.
    Altera(Ergometrias(), {{"Amplitude1mV", std::int32_t(0)}});
    const V v{200, -200};
    EXPECT_EQ(central->Amplitude1mV(), configuracoes->Amplitude1mVPadrao);
    EXPECT_EQ(central->PosicionaLinhaDeBase(v.data(), 2, 10, 100, 500), 200);
}


// The long page's rhythm strip: position 12 on a 13-lead exam whatever CanalRitmo says; the
// record's rhythm lead on a 12-lead exam, with that lead's name, sensitivity and values; a lead
// left out of long records leaves its values blank but keeps its name.
TEST_F(CentralNoExame, LongPageRhythmChannelNameAndValues)
{
    TpFrmCentralDeImpressao real(nullptr);
    real.DefineConfiguracoes(configuracoes.get());
    TpFrmRelatorio &r = *relatorio;
    const auto rotulo = [&](const char *nome) { return r.pPanelRegistroLongo->Controle(QString::fromLatin1(nome))->Texto; };
    configuracoes->MedidaEmTela = {1, 0};
    const struct {
        int derivacoes, canalRitmo;
        bool ligado;
        int posicao;             // the lead the rhythm strip shows
        const char *st, *amplR;  // its values in the STY box
    } casos[] = {{13, 3, true, 12, "0,32", "1,12"}, {12, 1, true, 1, "0,21", "1,01"}, {12, 1, false, 1, "", ""}};
    int numero = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.derivacoes * 100 + c.canalRitmo);
        Altera(Ergometrias(), {{"NumeroDerivacoes", std::int32_t(c.derivacoes)},
                               {"NomeCanal2_13Der", QStringLiteral("DII")},
                               {"NomeCanal13_13Der", QStringLiteral("CM5")}});
        configuracoes->CanalRegistroLongo.fill(true);
        configuracoes->CanalRegistroLongo[std::size_t(c.posicao)] = c.ligado;
        Registro(++numero, 1,
                 {{"CanalRitmo", std::int32_t(c.canalRitmo)}, {"NivelST", Medidas(0.2f)}, {"AmplR", Medidas(1.0f)}});
        real.LimpaSelecao();
        real.ImprimeRegistroAtual = true;
        ASSERT_TRUE(real.Imprime(QStringLiteral("Registro"), false, true, false));
        EXPECT_EQ(rotulo("pLabelCM5"), real.TextoDerivacao(c.posicao, 10));
        EXPECT_TRUE(rotulo("pLabelCM5").startsWith(c.posicao == 12 ? QStringLiteral("CM5 ") : QStringLiteral("DII ")));
        EXPECT_EQ(rotulo("pLabelST12"), QString::fromUtf8(c.st));
        EXPECT_EQ(rotulo("pLabelAmplR12"), QString::fromUtf8(c.amplR));
        EXPECT_EQ(rotulo("pLabelTituloSTY"), QStringLiteral("STY"));
        EXPECT_EQ(rotulo("pLabelTituloAmpR"), QStringLiteral("AmpR"));
    }
    // A rhythm lead outside the positions: no label and no values (and no strip).
    configuracoes->CanalRegistroLongo.fill(true);
    Registro(++numero, 1, {{"CanalRitmo", std::int32_t(13)}});
    real.LimpaSelecao();
    real.ImprimeRegistroAtual = true;
    ASSERT_TRUE(real.Imprime(QStringLiteral("Registro"), false, true, false));
    EXPECT_EQ(rotulo("pLabelCM5"), QString());
    EXPECT_EQ(rotulo("pLabelST12"), QString());
    EXPECT_EQ(rotulo("pLabelAmplR12"), QString());
}

// A page printed to the PDF printer, rendered by pdftoppm at 600 dpi in grey.
QImage PaginaA600Dpi(const QString &pdf)
{
    const QString png = pdf + QStringLiteral("-600");
    composicao::Roda(QStringLiteral("pdftoppm"), {QStringLiteral("-gray"), QStringLiteral("-png"), QStringLiteral("-r"),
                                                  QStringLiteral("600"), QStringLiteral("-singlefile"), pdf, png});
    QImageReader leitor(png + QStringLiteral(".png"));
    leitor.setAllocationLimit(0); // a page at 600 dpi is larger than the reader's default allows
    return leitor.read().convertToFormat(QImage::Format_Grayscale8);
}

bool Preto(const QImage &imagem, int x, int y) { return qGray(imagem.pixel(x, y)) < 96; }

// The black horizontal runs of a page at least `minimo` pixels long: (row, first column, length).
std::vector<std::array<int, 3>> TracosHorizontais(const QImage &imagem, int minimo)
{
    std::vector<std::array<int, 3>> tracos;
    for (int y = 0; y < imagem.height(); ++y) {
        const uchar *linha = imagem.constScanLine(y);
        for (int x = 0; x < imagem.width();) {
            if (linha[x] >= 96) {
                ++x;
                continue;
            }
            const int inicio = x;
            while (x < imagem.width() && linha[x] < 96)
                ++x;
            if (x - inicio >= minimo)
                tracos.push_back({y, inicio, x - inicio});
        }
    }
    return tracos;
}

// The lengths in mm of the runs of TracosHorizontais, each edge once (an edge may take more than
// one pixel row: its first counts).
std::vector<double> BordasEmMm(const QImage &imagem, double minimoMm)
{
    const double pxPorMm = 600 / 25.4;
    const auto tracos = TracosHorizontais(imagem, int(minimoMm * pxPorMm));
    std::set<std::pair<int, int>> linhas;
    for (const auto &t : tracos)
        linhas.insert({t[0], t[1]});
    std::vector<double> mm;
    for (const auto &t : tracos)
        if (!linhas.count({t[0] - 1, t[1]}))
            mm.push_back(t[2] / pxPorMm);
    return mm;
}

// The four full-page layouts on the PDF printer at 600 dpi with the synthetic ECG: each record
// block with its data strip or rest header and its footer, each on its own page; the strips
// and averaged-beat columns at their paper sizes; pictures of the pages for a person.
TEST_F(CentralNoExame, FullPageLayoutsOnThePdfPrinter)
{
    platform::print::UsaImpressoraPdf(pdf, 600);
    relatorio = std::make_unique<TpFrmRelatorio>(nullptr, configuracoes.get());
    pFrmRelatorio = relatorio.get();
    relatorio->Observador = [this](const TpFrmRelatorio::TEvento &e) {
        if (e.tipo == TpFrmRelatorio::TEvento::Painel)
            eventos.push_back(e.nome);
        else if (e.tipo == TpFrmRelatorio::TEvento::Pagina)
            eventos.push_back(QStringLiteral("pagina"));
    };
    TpFrmCentralDeImpressao real(nullptr);
    real.DefineConfiguracoes(configuracoes.get());
    Altera(Ergometrias(), {{"NumeroDerivacoes", std::int32_t(13)}, {"Amplitude1mV", std::int32_t(200)}});
    const Campos ecgSintetico = EcgSinteticoDoRegistro(13);
    configuracoes->TipoRegistroLongo = 0;
    configuracoes->ImpressaoMedias = true;
    Registro(1, 1, ecgSintetico);
    real.ImprimeRegistros = true;
    ASSERT_TRUE(real.Imprime(QStringLiteral("Registro Longo"), false, true, false));
    configuracoes->ImpressaoMedias = false;
    ASSERT_TRUE(real.Imprime(QStringLiteral("Registro Longo"), false, true, false));
    configuracoes->TipoRegistroLongo = 1;
    ASSERT_TRUE(real.Imprime(QStringLiteral("Registro Longo Paisagem"), false, true, false));
    M().pClientDataSetRegistros.First();
    Altera(M().pClientDataSetRegistros, {{"TipoRegistro", std::int32_t(2)}});
    ASSERT_TRUE(real.Imprime(QStringLiteral("Registro em Repouso"), false, true, false));

    EXPECT_EQ(eventos, Lista({"pagina", "pPanelDadosRegistro", "pPanelRegistroLongo", "pPanelCopyright",
                              "pagina", "pPanelDadosRegistro", "pPanelRegistroLongoSM", "pPanelCopyright",
                              "pagina", "pPanelDadosRegistroPaisagem", "pPanelRegistroLongoPaisagem",
                              "pPanelCopyrightPaisagem", "pagina", "pPanelCabecalhoRepouso", "pPanelRegistroRepouso",
                              "pPanelCopyright"}));
    // Paper sizes of the areas as printed at 600 dpi (0.5 mm).
    const auto mm = [&](TBlocoRelatorio *b, const char *area) {
        return b->Controle(QString::fromLatin1(area))->width() * 25.4 / 600.0;
    };
    TpFrmRelatorio &r = *relatorio;
    EXPECT_NEAR(mm(r.pPanelRegistroLongo, "pShapeCanais0a5"), 70.0, 0.5);
    EXPECT_NEAR(mm(r.pPanelRegistroLongo, "pShapeMedias0a5"), 20.0, 0.5);
    EXPECT_NEAR(mm(r.pPanelRegistroLongoSM, "pShapeCanais0a5SM"), 90.4, 0.5);
    EXPECT_NEAR(mm(r.pPanelRegistroLongoPaisagem, "pShapeCanais0a5Paisagem"), 125.0, 0.5);
    EXPECT_NEAR(mm(r.pPanelRegistroRepouso, "pShape1rep"), 60.0, 0.5);

    const QStringList trabalhos = Trabalhos();
    ASSERT_EQ(trabalhos.size(), 4);
    // The same sizes measured on the pages rendered at 600 dpi: the edges of the areas (frames
    // and grid lines) run as long as the areas are wide.
    const struct {
        std::vector<double> larguras;
    } medidas[] = {{{70.0, 20.0}}, {{90.4}}, {{125.0}}, {{60.0}}};
    for (int i = 0; i < 4; ++i) {
        const QImage pagina = PaginaA600Dpi(trabalhos[i]);
        ASSERT_FALSE(pagina.isNull()) << i;
        const std::vector<double> bordas = BordasEmMm(pagina, 15);
        for (double largura : medidas[i].larguras)
            EXPECT_GE(std::count_if(bordas.begin(), bordas.end(), [&](double mm) { return std::abs(mm - largura) <= 0.5; }), 2)
                << i << " " << largura;
    }
    const QStringList nomes{QStringLiteral("registro-longo"), QStringLiteral("registro-longo-sem-medias"),
                            QStringLiteral("registro-longo-paisagem"), QStringLiteral("registro-repouso")};
    for (int i = 0; i < 4; ++i) {
        const QString texto = composicao::Roda(QStringLiteral("pdftotext"), {trabalhos[i], QStringLiteral("-")});
        EXPECT_TRUE(texto.contains(QStringLiteral("mm/mV"))) << i;
        const QString png = QDir(testsupport::outputFolder()).filePath(QStringLiteral("central-") + nomes[i]);
        composicao::Roda(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("100"),
                                                      QStringLiteral("-singlefile"), trabalhos[i], png});
        EXPECT_FALSE(QImage(png + QStringLiteral(".png")).isNull()) << i;
    }
}

// The rest page measured on its rendering at 600 dpi: each lead box 60 mm wide; on the rhythm
// strip, 200 counts at the exam's 200 counts per millivolt and 10 mm/mV rise 1 cm, and the
// trace of a blob holding half the samples ends half-way; the leads the blob lacks draw nothing.
TEST_F(CentralNoExame, TheRestPageMeasuredOnItsRendering)
{
    platform::print::UsaImpressoraPdf(pdf, 600);
    relatorio = std::make_unique<TpFrmRelatorio>(nullptr, configuracoes.get());
    pFrmRelatorio = relatorio.get();
    configuracoes->RegistroComGrade = false;
    configuracoes->RegistroColorido = false;
    configuracoes->EspessuraTracado = 1;
    configuracoes->CanalRegistroLongo.fill(true);
    TpFrmCentralDeImpressao real(nullptr);
    real.DefineConfiguracoes(configuracoes.get());
    const int n = TValoresProporcionaisAAmostragem::Instancia().GetAmostrasPorBloco();
    const int taxa = TValoresProporcionaisAAmostragem::Instancia().GetAmostragem();
    // Half a blob: channels 0 to 5 whole and flat, channel 6 (the rhythm lead) half, with a pulse
    // of 200 counts from its first to its second second; channels 7 to 12 missing.
    std::vector<std::int16_t> meio(std::size_t(13 * n / 2), 0);
    for (int i = taxa; i < 2 * taxa; ++i)
        meio[std::size_t(6 * n + i)] = 200;
    const QByteArray amostras(reinterpret_cast<const char *>(meio.data()), qsizetype(2 * meio.size()));
    Altera(Ergometrias(), {{"NumeroDerivacoes", std::int32_t(13)}, {"Amplitude1mV", std::int32_t(200)}});
    Registro(1, 2, {{"Amostras", amostras}, {"CanalRitmo", std::int32_t(6)}});
    real.ImprimeRegistros = true;
    ASSERT_TRUE(real.Imprime(QStringLiteral("Registro em Repouso"), false, true, false));
    const QStringList trabalhos = Trabalhos();
    ASSERT_EQ(trabalhos.size(), 1);
    const QImage pagina = PaginaA600Dpi(trabalhos[0]);
    ASSERT_FALSE(pagina.isNull());
    const double pxPorMm = 600 / 25.4;

    // The frames' top and bottom edges: twelve lead boxes of 60 mm; the rhythm strip's box is
    // the widest, the footer's below it as wide.
    int caixas60 = 0;
    for (double mm : BordasEmMm(pagina, 40))
        caixas60 += std::abs(mm - 60.0) <= 0.5;
    // The 24 edges and the flat traces of the six leads the blob holds whole; nothing in the
    // boxes of the six it lacks.
    EXPECT_EQ(caixas60, 24 + 6);
    const auto tracos = TracosHorizontais(pagina, int(40 * pxPorMm));
    int maisLargo = 0;
    for (const auto &t : tracos)
        maisLargo = std::max(maisLargo, t[2]);
    std::array<int, 3> ritmo{-1, 0, 0}, ritmoBaixo{-1, 0, 0};
    for (const auto &t : tracos) {
        if (t[2] < maisLargo - 4)
            continue;
        if (ritmo[0] < 0)
            ritmo = t;
        else if (ritmoBaixo[0] < 0 && t[0] > ritmo[0] + int(20 * pxPorMm))
            ritmoBaixo = t;
    }
    ASSERT_GE(ritmoBaixo[0], 0);

    // The trace inside the rhythm box, its frame and the lead's label above the trace left out.
    const int x0 = ritmo[1] + 8, x1 = ritmo[1] + ritmo[2] - 8, y0 = ritmo[0] + int(7 * pxPorMm), y1 = ritmoBaixo[0] - 8;
    int primeira = -1, ultima = -1;
    std::map<int, int> linhaMaisBaixa; // column -> lowest black row
    std::map<int, int> linhaMaisAlta;
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y)
            if (Preto(pagina, x, y)) {
                if (primeira < 0)
                    primeira = x;
                ultima = x;
                linhaMaisAlta.try_emplace(x, y);
                linhaMaisBaixa[x] = y;
            }
    ASSERT_GT(primeira, 0);
    // The pulse's edges: the columns where the trace climbs and falls.
    std::vector<int> bordas;
    for (const auto &[x, alto] : linhaMaisAlta)
        if (linhaMaisBaixa.at(x) - alto > int(5 * pxPorMm) && (bordas.empty() || x > bordas.back() + 20))
            bordas.push_back(x);
    ASSERT_EQ(bordas.size(), 2u);
    // One second of samples is 25 mm of paper.
    EXPECT_NEAR((bordas[1] - bordas[0]) / pxPorMm, 25.0, 0.5);
    // 200 counts rise 1 cm: the baseline before the pulse, its top in the middle.
    const int base = linhaMaisAlta.at(bordas[0] - 50);
    const int topo = linhaMaisAlta.at((bordas[0] + bordas[1]) / 2);
    EXPECT_NEAR((base - topo) / pxPorMm, 10.0, 0.5);
    // Half the samples: the trace ends at the blob's last sample, near the middle of the strip.
    EXPECT_NEAR((ultima - bordas[1]) / pxPorMm, double(n / 2 - 2 * taxa) / taxa * 25, 0.5);
    EXPECT_LT(ultima - ritmo[1], ritmo[2] * 0.6);
    pagina.scaled(pagina.width() / 6, pagina.height() / 6, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .save(QDir(testsupport::outputFolder()).filePath(QStringLiteral("central-repouso-meio-blob.png")));
}

TEST(TextosDoRegistro, TimeAndPhaseTexts)
{
    EXPECT_EQ(TpFrmCentralDeImpressao::TextoTempo(5, 7), QStringLiteral("05:07"));
    EXPECT_EQ(TpFrmCentralDeImpressao::TextoTempo(12, 30), QStringLiteral("12:30"));
    EXPECT_EQ(TpFrmCentralDeImpressao::TextoTempo(0, 0), QStringLiteral("00:00"));
    const struct {
        int fase;
        const char *texto;
    } fases[] = {{5, "Rep."}, {10, "Pré-Esf."}, {20, "Trei."}, {30, "Esf."}, {40, "Rec."}, {15, ""}, {0, ""}};
    for (const auto &f : fases)
        EXPECT_EQ(TpFrmCentralDeImpressao::TextoFase(f.fase), QString::fromUtf8(f.texto)) << f.fase;
}

// The record's data line: speed, filters, heart rate, and the pressure taken at the record's
// phase, stage and time when the settings print it.
TEST_F(CentralNoExame, DataLineTakesThePressureOfTheSameMoment)
{
    Registro(1, 0, {{"Fc", std::int32_t(131)}, {"FILTRO60HZ", std::int32_t(1)}, {"FILTROMUSCULAR", std::int32_t(1)}});
    Registro(2, 0, {{"Fc", std::int32_t(140)}, {"FILTRO60HZ", std::int32_t(0)}, {"FILTROMUSCULAR", std::int32_t(1)}});
    Pressao(1, 2, 30, 120, 80);
    Pressao(2, 2, 60, 150, 90);
    TpFrmRelatorio &r = *relatorio;
    const auto texto = [&](const char *nome, bool paisagem = false) {
        TBlocoRelatorio *b = paisagem ? r.pPanelDadosRegistroPaisagem : r.pPanelDadosRegistro;
        return b->Controle(QString::fromLatin1(nome) + (paisagem ? QStringLiteral("Paisagem") : QString()))->Texto;
    };
    M().pClientDataSetRegistros.First();
    central->PreencheDadosRegistro();
    EXPECT_EQ(texto("pLabelVelocidade"), QStringLiteral("25 mm/s"));
    EXPECT_EQ(texto("pLabelFiltros"), QStringLiteral("Base Rede  32Hz"));
    EXPECT_EQ(texto("pLabelFcPasPad"), QStringLiteral("131"));
    EXPECT_EQ(texto("pLabelPASPAD"), QStringLiteral("150/90"));
    EXPECT_EQ(texto("pLabelUnidadePASPAD"), QStringLiteral("mmHg"));

    M().pClientDataSetRegistros.Next(); // taken at 2:00, no pressure then
    central->PreencheDadosRegistroPaisagem();
    EXPECT_EQ(texto("pLabelFiltros", true), QStringLiteral("  32Hz"));
    EXPECT_EQ(texto("pLabelFcPasPad", true), QStringLiteral("140"));
    EXPECT_EQ(texto("pLabelPASPAD", true), QString());
    EXPECT_EQ(texto("pLabelUnidadePASPAD", true), QString());

    configuracoes->ImprimePressaoNoECG = false;
    M().pClientDataSetRegistros.First();
    central->PreencheDadosRegistro();
    EXPECT_EQ(texto("pLabelPASPAD"), QString());
    EXPECT_EQ(texto("pLabelUnidadePASPAD"), QString());
}

} // namespace

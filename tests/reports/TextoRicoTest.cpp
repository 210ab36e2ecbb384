// The report text flowing across the composer's pages, on the PDF printer and on page images at
// 300 dpi.
#include "components/TDBRichEditRyq.h"
#include "platform/print/Impressoras.h"
#include "platform/rtf/FormatRange.h"
#include "reports/TpFrmRelatorio.h"
#include "settings/TConfiguracoesGerais.h"
#include "tests/reports/ComposicaoDeTeste.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace {

class TextoRico : public testsupport::CommonFolderTest {
protected:
    void TearDown() override
    {
        relatorio.reset();
        platform::print::UsaImpressoraPdf({});
        platform::print::SimulaSemImpressora(false);
        CommonFolderTest::TearDown();
    }
    // The report on the PDF printer at 300 dpi, or on page images at 300 dpi without a printer.
    TpFrmRelatorio &Cria(bool porImagens)
    {
        if (porImagens)
            platform::print::SimulaSemImpressora(true);
        else
            platform::print::UsaImpressoraPdf(QDir(commonFolder()).filePath(QStringLiteral("texto.pdf")), 300);
        relatorio = std::make_unique<TpFrmRelatorio>(nullptr, &config);
        relatorio->FonteDeDados = {};
        if (porImagens)
            relatorio->NovaPaginaBitmap(300);
        relatorio->IniciaRelatorio(QStringLiteral("Laudo"));
        return *relatorio;
    }
    static QString Paragrafo(int i)
    {
        return QStringLiteral("Parágrafo %1: paciente submetido a teste ergométrico em esteira rolante, protocolo de "
                              "Bruce, sem intercorrências, com resposta pressórica fisiológica.")
            .arg(i, 3, 10, QLatin1Char('0'));
    }
    // Draws the whole text page by page below the headers; the positions returned.
    static std::vector<int> Desenha(TpFrmRelatorio &r, const TDBRichEditRyq &texto)
    {
        std::vector<int> posicoes;
        for (int pagina = 0; pagina < 50; ++pagina) {
            r.NovaPagina();
            r.UltimoPainel = nullptr;
            const int altura = r.EspacoRestante();
            posicoes.push_back(r.ImprimeTextoRico(texto, 100, 0, r.LarguraPagina - 100, altura));
            if (posicoes.back() == -1)
                break;
        }
        return posicoes;
    }

    TConfiguracoesGerais config;
    std::unique_ptr<TpFrmRelatorio> relatorio;
};

// An empty text is done at the first call; one line measures one line of its font as the edit
// lays it out on the screen, scaled to 300 dpi.
TEST_F(TextoRico, EmptyTextAndTheHeightOfOneLine)
{
    TpFrmRelatorio &r = Cria(true);
    TDBRichEditRyq texto;
    r.NovaPagina();
    EXPECT_EQ(r.TamanhoTexto(texto), 0);
    EXPECT_EQ(r.AlturaTextoRico(texto, 0, 0, 2000, 100, 0), 0);
    EXPECT_EQ(r.ImprimeTextoRico(texto, 0, 0, 2000, 100), -1);
    QFont fonte(QStringLiteral("Liberation Sans"));
    fonte.setPointSize(10);
    texto.document()->setDefaultFont(fonte);
    texto.setPlainText(QStringLiteral("Uma linha só"));
    const double linha =
        QFontMetricsF(fonte, texto.viewport()).lineSpacing() * 300 / platform::rtf::LayoutDpiY(*texto.document());
    EXPECT_NEAR(r.AlturaTextoRico(texto, 0, 0, 2000, 100, 0), linha, 2);
    EXPECT_EQ(r.AlturaTextoRico(texto, 0, 0, 2000, 100, -1), 0);
}

// A text of five pages on the printer: every paragraph once, in order; the same text through page
// images breaks its pages at the same characters.
TEST_F(TextoRico, ATextFlowsOverPagesTheSameOnBothRoads)
{
    TDBRichEditRyq texto;
    QFont fonte(QStringLiteral("Liberation Sans"));
    fonte.setPointSize(11);
    texto.document()->setDefaultFont(fonte);
    QStringList paragrafos;
    for (int i = 1; i <= 120; ++i)
        paragrafos << Paragrafo(i);
    texto.setPlainText(paragrafos.join(QLatin1Char('\n')));

    TpFrmRelatorio &impressora = Cria(false);
    const std::vector<int> naImpressora = Desenha(impressora, texto);
    impressora.FinalizaRelatorio();
    ASSERT_GE(naImpressora.size(), 4u);
    EXPECT_EQ(naImpressora.back(), -1);
    const QString pdf = QDir(commonFolder()).filePath(QStringLiteral("texto-1.pdf"));
    const QString lido = composicao::Roda("pdftotext", {pdf, "-"}).simplified();
    int de = 0;
    for (int i = 1; i <= 120; ++i) {
        const QString chave = QStringLiteral("Parágrafo %1:").arg(i, 3, 10, QLatin1Char('0'));
        EXPECT_EQ(lido.count(chave), 1) << i;
        const int em = lido.indexOf(chave);
        EXPECT_GT(em, de - 1) << i;
        de = em;
    }
    composicao::Roda("pdftoppm", {"-r", "40", "-png", "-f", "1", "-l", "3", pdf, QDir(testsupport::outputFolder()).filePath("reports-texto")});
    relatorio.reset();
    platform::print::UsaImpressoraPdf({});

    TpFrmRelatorio &imagens = Cria(true);
    EXPECT_EQ(Desenha(imagens, texto), naImpressora);
}

} // namespace

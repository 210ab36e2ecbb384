// The database error window: the four-line report, the log it leaves behind when it closes,
// the end of the program with an error code, and the printed report.
#include "records/TpFrmMensagemErro.h"

#include "platform/db/DbError.h"
#include "platform/paths/Paths.h"
#include "platform/ui/ExceptionBoundary.h"
#include "tests/support/PrintQString.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// "Violação de chave primária" as the engine's 8-bit message.
const char *const MensagemCp1252 = "Viola\xE7\xE3o de chave prim\xE1ria";

// Stands in for the end of the process: the codes are recorded in `codigos` and the test goes on.
class MensagemErro : public testsupport::CommonFolderTest {
protected:
    void SetUp() override
    {
        CommonFolderTest::SetUp();
        terminadorAnterior = platform::ui::SetProcessTerminator([this](int codigo) { codigos.push_back(codigo); });
    }
    void TearDown() override
    {
        // The installed function captures this fixture, so it has to be gone before the fixture
        // is.
        platform::ui::SetProcessTerminator(terminadorAnterior);
        CommonFolderTest::TearDown();
    }

    static QString CaminhoLog() { return platform::paths::ProductFolder() + "/WINKVX.LOG"; }

    // Shows the report; `enquantoAberta` runs while the window is up and must close it.
    static void Relata(TpFrmMensagemErro &janela, const std::exception &erro, const QString &componente,
                       const QString &unidade, int linha, const std::function<void()> &enquantoAberta)
    {
        // Queued before MostraErro because that call returns only when the window closes; the
        // timer fires inside its event loop. With the window as context, a pending call is dropped
        // when the window is destroyed.
        QTimer::singleShot(0, &janela, [&] {
            EXPECT_TRUE(janela.isVisible());
            enquantoAberta();
        });
        // Never hang a test whose action did not close the window.
        QTimer::singleShot(10000, &janela, [&] {
            // Hiding the window lets MostraErro return, so the run goes on with the failure
            // recorded.
            ADD_FAILURE() << "the window stayed open";
            janela.hide();
        });
        janela.MostraErro(erro, componente, unidade, linha);
    }

    // One entry for each time the end of the program was asked for.
    std::vector<int> codigos;
    platform::ui::ProcessTerminator terminadorAnterior;
};

TEST_F(MensagemErro, ReportNamesTheErrorTheTableTheUnitAndTheLine)
{
    // The table is what follows the 14 characters of 'pClientDataSet': one character more gives
    // 'X', none gives an empty name. A component without that prefix gives an empty name too, and
    // the line itself stays.
    const struct {
        const char *componente;
        const char *tabela;
    } casos[] = {
        {"pClientDataSetRegistrosPressao", "Tabela : RegistrosPressao"},
        {"pClientDataSetPacientes", "Tabela : Pacientes"},
        {"pClientDataSetX", "Tabela : X"},
        {"pClientDataSet", "Tabela : "}, // 14 characters
        {"pDatabase", "Tabela : "},
        {"", "Tabela : "},
    };
    // The comparison below is exact, so neither 335544665 nor -803 nor 23000 may show up in the
    // report; of the error only the message is used.
    const platform::db::EFirebirdError erro(MensagemCp1252, {335544665}, -803, "23000", false);
    for (const auto &caso : casos) {
        TpFrmMensagemErro janela;
        janela.AbreArquivoLog(CaminhoLog());
        QString relatorio;
        Relata(janela, erro, caso.componente, "TErgometria", 1234, [&] {
            // Read while the window is still up, before the click closes it.
            relatorio = janela.pMemoMensagem->toPlainText();
            janela.pBotaoSair->click();
        });
        EXPECT_EQ(relatorio, QString("Violação de chave primária\n%1\nArquivo : TErgometria\nLinha   : 1234").arg(caso.tabela))
            << caso.componente;
    }
    // Each window asked for the end of the program once.
    EXPECT_EQ(codigos.size(), std::size(casos));
}

TEST_F(MensagemErro, EveryWayOfClosingAppendsTheReportToTheLogAndEndsWithAnErrorCode)
{
    // The product folder does not exist yet: opening the log makes it.
    ASSERT_FALSE(QDir(platform::paths::ProductFolder()).exists());
    // The line numbers differ so that each report in the log can be told from the others; a
    // negative one must be written as it is.
    const struct {
        const char *como;
        std::function<void(TpFrmMensagemErro &)> fecha;
        int linha;
    } fechamentos[] = {
        {"Sair", [](TpFrmMensagemErro &j) { j.pBotaoSair->click(); }, 812},
        {"title bar", [](TpFrmMensagemErro &j) { j.close(); }, 77},
        {"Escape", [](TpFrmMensagemErro &j) { QTest::keyClick(&j, Qt::Key_Escape); }, -5},
    };
    QByteArray esperado;
    bool primeira = true;
    for (const auto &f : fechamentos) {
        // Each run opens the log anew, as each start of the program does.
        TpFrmMensagemErro janela;
        janela.AbreArquivoLog(CaminhoLog());
        if (primeira) {
            // What the log held before stays in front.
            QFile antes(CaminhoLog());
            // Written through a second handle while the window already has the log open. The
            // report must therefore go to the end the file has by then; written at the position
            // where the log was opened, it would overwrite this text.
            ASSERT_TRUE(antes.open(QIODevice::WriteOnly));
            antes.write("relato anterior\r\n");
            esperado += "relato anterior\r\n";
            primeira = false;
        }
        // Compared inside the callback and again after it: no new code while the window is up,
        // exactly one more once it has closed.
        const std::size_t encerramentos = codigos.size();
        Relata(janela, platform::db::EDatabaseError(MensagemCp1252), "pClientDataSetPacientes",
               "DataModuleKinvexFirebird", f.linha, [&] {
                   EXPECT_TRUE(codigos.size() == encerramentos) << "ended before closing";
                   f.fecha(janela);
               });
        EXPECT_FALSE(janela.isVisible()) << f.como;
        ASSERT_EQ(codigos.size(), encerramentos + 1) << f.como;
        EXPECT_NE(codigos.back(), 0) << f.como;
        // The log keeps the message in its original 8-bit bytes and ends each line with CR LF,
        // while the window shows the same four lines as Unicode. The expected text grows with each
        // round, so earlier reports must survive.
        esperado += QByteArray(MensagemCp1252) + "\r\nTabela : Pacientes\r\nArquivo : DataModuleKinvexFirebird\r\nLinha   : "
                    + QByteArray::number(f.linha) + "\r\n";
        // On disk as soon as the window closed, while the log is still open.
        QFile log(CaminhoLog());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_EQ(log.readAll(), esperado) << f.como;
    }
}

TEST_F(MensagemErro, ErrorWhileTheWindowShowsIsAddedAndLoggedWithTheFirst)
{
    TpFrmMensagemErro janela;
    janela.AbreArquivoLog(CaminhoLog());
    bool segundaVoltou = false;
    Relata(janela, platform::db::EDatabaseError("primeiro"), "pClientDataSetExames", "main", 10, [&] {
        // Queued before the inner call for the same reason as in Relata: MostraErro does not
        // return until the window closes, so the click has to come from its event loop.
        QTimer::singleShot(0, &janela, [&] {
            EXPECT_FALSE(segundaVoltou) << "the second caller went on before the window closed";
            janela.pBotaoSair->click();
        });
        janela.MostraErro(platform::db::EDatabaseError("segundo"), "pClientDataSetRegistros", "TRitmo", 20);
        segundaVoltou = true;
    });
    EXPECT_TRUE(segundaVoltou);
    // Two errors in one window end the program once.
    EXPECT_EQ(codigos.size(), 1u);
    QFile log(CaminhoLog());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), "primeiro\r\nTabela : Exames\r\nArquivo : main\r\nLinha   : 10\r\n"
                             "segundo\r\nTabela : Registros\r\nArquivo : TRitmo\r\nLinha   : 20\r\n");
}

TEST_F(MensagemErro, LogThatCannotBeMadeRaisesNamingThePath)
{
    // A file where the product folder should be: no folder can be made under it, even as root.
    QDir().mkpath(commonFolder() + "/Vestrano");
    // The product folder's own name is taken by a plain file.
    QFile arquivo(commonFolder() + "/Vestrano/Kinvex");
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.close();

    TpFrmMensagemErro janela;
    try {
        janela.AbreArquivoLog(CaminhoLog());
        FAIL() << "no error";
    } catch (const platform::paths::EPathError &e) {
        // The error has to name the path, so that whoever reads it knows which folder is in the
        // way.
        EXPECT_TRUE(QString::fromLatin1(e.what()).contains(commonFolder() + "/Vestrano/Kinvex")) << e.what();
    }
    EXPECT_TRUE(codigos.empty());
}

// The words pdftotext finds, with their boxes in points.
struct Palavra {
    QString texto;
    // The left and top edges of the word's box, with y growing down the page.
    double x, y;
};

std::vector<Palavra> PalavrasDoPdf(const QString &pdf)
{
    QProcess p;
    // The final '-' sends the result to standard output, so there is no second file to clean up.
    p.start("pdftotext", {"-bbox", pdf, "-"});
    EXPECT_TRUE(p.waitForFinished(30000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // The groups are xMin, yMin and the word; the attributes between yMin and the '>' are skipped.
    static const QRegularExpression palavra(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]*)</word>)re");
    std::vector<Palavra> palavras;
    for (const auto &m : palavra.globalMatch(html))
        palavras.push_back({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    return palavras;
}

TEST_F(MensagemErro, PrintsTheReportLineByLineOnOnePage)
{
    // The folder is removed together with the PDF when the test ends.
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath("relatorio.pdf");
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setOutputFormat(QPrinter::PdfFormat);
    impressora.setOutputFileName(pdf);

    QMainWindow principal;
    principal.setGeometry(300, 200, 900, 700);
    principal.show();

    TpFrmMensagemErro janela;
    janela.AbreArquivoLog(CaminhoLog());
    Relata(janela, platform::db::EDatabaseError(MensagemCp1252), "pClientDataSetRegistrosPressao", "frmLaudo20", 4321,
           [&] {
               // The window must open centred over the main window; one pixel is allowed for
               // rounding.
               EXPECT_LE((janela.frameGeometry().center() - principal.frameGeometry().center()).manhattanLength(), 1);
               testsupport::saveWidgetPng(janela, "TpFrmMensagemErro");
               EXPECT_TRUE(janela.Imprime(impressora));
               janela.pBotaoSair->click();
           });

    // Run after Relata has returned, when the printing is over and the PDF complete.
    QProcess info;
    info.start("pdfinfo", {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString propriedades = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(propriedades.contains(QRegularExpression("Title: +Mensagem de erro\n"))) << propriedades.toStdString();
    EXPECT_TRUE(propriedades.contains(QRegularExpression("Pages: +1\n"))) << propriedades.toStdString();

    // The first word of each of the four lines, top to bottom, one line height + 10 apart.
    const std::vector<Palavra> palavras = PalavrasDoPdf(pdf);
    std::vector<Palavra> inicios;
    // A word starts a new line when it lies more than 1 point below the last line start; words of
    // one line share the same top and are skipped. This relies on the words coming in order from
    // top to bottom.
    for (const Palavra &p : palavras)
        if (inicios.empty() || p.y > inicios.back().y + 1)
            inicios.push_back(p);
    ASSERT_EQ(inicios.size(), 4u);
    const QStringList esperadas{"Violação", "Tabela", "Arquivo", "Linha"};
    QFont fonte; // the painter's default font, at 12 points, in the printer's units
    fonte.setPointSize(12);
    // A point is 1/72 inch. At 1200 units an inch, for example, the margin of 100 units would be 6
    // points.
    const double pontosPorUnidade = 72.0 / impressora.resolution();
    const double passo = (QFontMetrics(fonte, &impressora).height() + 10) * pontosPorUnidade;
    const QRectF pagina = impressora.pageRect(QPrinter::Point);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(inicios[i].texto, esperadas[i]);
        EXPECT_NEAR(inicios[i].x, pagina.left() + 100 * pontosPorUnidade, 1.0) << i;
        // The first line is already one step below the top of the page: with a step of 20 points
        // the lines would lie at 20, 40, 60 and 80.
        EXPECT_NEAR(inicios[i].y, pagina.top() + passo * (i + 1), 2.0) << i;
    }
    QStringList textos;
    for (const Palavra &p : palavras)
        textos << p.texto;
    // Joining the words with single spaces drops the padding, so 'Linha   :' reads 'Linha :' here.
    EXPECT_EQ(textos.join(' '), "Violação de chave primária Tabela : RegistrosPressao Arquivo : frmLaudo20 Linha : 4321");
}

} // namespace

TEST_F(MensagemErro, TheReportIsInTheLogBeforeTheWindowShowsAndAFailedLogIsSaidInTheWindow)
{
    {
        TpFrmMensagemErro janela;
        janela.AbreArquivoLog(CaminhoLog());
        Relata(janela, platform::db::EDatabaseError("falhou"), "pClientDataSetExames", "main", 3, [&] {
            // A kill now would lose nothing.
            QFile log(CaminhoLog());
            // A fatal failure here leaves only the callback, with the window still up; the
            // ten-second guard in Relata then closes it.
            ASSERT_TRUE(log.open(QIODevice::ReadOnly));
            EXPECT_EQ(log.readAll(), "falhou\r\nTabela : Exames\r\nArquivo : main\r\nLinha   : 3\r\n");
            // Four lines and no fifth: a log that was written adds no remark to the window.
            EXPECT_EQ(janela.pMemoMensagem->toPlainText().split(u'\n').size(), 4);
            janela.pBotaoSair->click();
        });
    }
    // A full disk: the device that refuses every write.
    TpFrmMensagemErro janela;
    // Opening this device succeeds and writing to it fails for lack of space, so the error comes
    // up only when the report is written.
    janela.AbreArquivoLog(QStringLiteral("/dev/full"));
    Relata(janela, platform::db::EDatabaseError("falhou"), "pClientDataSetExames", "main", 3, [&] {
        const QStringList linhas = janela.pMemoMensagem->toPlainText().split(u'\n');
        // The four lines of the report stay whole, and the remark about the log follows as a
        // fifth.
        ASSERT_EQ(linhas.size(), 5);
        EXPECT_TRUE(linhas[4].startsWith(QStringLiteral("Este erro não pôde ser gravado no arquivo de registro /dev/full")))
            << linhas[4].toStdString();
        janela.pBotaoSair->click();
    });
    // The failed log does not stop the second window from ending the program as the first did.
    EXPECT_EQ(codigos.size(), 2u);
}

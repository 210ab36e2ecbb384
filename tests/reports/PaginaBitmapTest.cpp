// Page images: the record drawn band by band, the swap file written and read back by libtiff and
// by tiffinfo, copies of swapped-out pages, write failures of a real full disk.
#include "platform/canvas/TCanvas.h"
#include "platform/image/ArquivosDeImagem.h"
#include "platform/image/FigurasDePagina.h"
#include "platform/paths/Paths.h"
#include "reports/TPaginaBitmap.h"
#include "tests/reports/ComposicaoDeTeste.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using platform::image::EImagemError;

class PaginaBitmap : public testsupport::CommonFolderTest {
protected:
    void SetUp() override
    {
        CommonFolderTest::SetUp();
        tmpAnterior_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", QDir(commonFolder()).filePath(QStringLiteral("tmp")).toLocal8Bit());
        QDir().mkpath(QDir(commonFolder()).filePath(QStringLiteral("tmp")));
    }
    void TearDown() override
    {
        platform::image::FalhaDeEscritaDeTeste() = {};
        qputenv("TMPDIR", tmpAnterior_);
        CommonFolderTest::TearDown();
    }
    QString Arquivo(const QString &nome) const { return QDir(commonFolder()).filePath(nome); }

    // A page of 600 x 900 pixels at 300 dpi with a frame, a diagonal and a text.
    static std::unique_ptr<TPaginaBitmap> Pagina()
    {
        auto p = std::make_unique<TPaginaBitmap>(300, 300);
        p->SetLargura(600);
        p->SetAltura(900);
        auto &c = *p->Canvas();
        c.Pen.Width = 3;
        c.Rectangle(10, 10, 590, 890);
        c.MoveTo(20, 20);
        c.LineTo(580, 870);
        c.Font.Size = 14;
        c.TextOut(40, 400, QStringLiteral("Página"));
        return p;
    }

private:
    QByteArray tmpAnterior_;
};

TEST_F(PaginaBitmap, ANewPageIsOnePixelPortraitPenOneInMemory)
{
    TPaginaBitmap p;
    EXPECT_EQ(p.GetLargura(), 1);
    EXPECT_EQ(p.GetAltura(), 1);
    EXPECT_EQ(p.GetLarguraCaneta(), 1);
    EXPECT_EQ(p.Orientacao, 0);
    EXPECT_FALSE(p.Descarregada());
}

// The swap file holds the page as drawn, at its resolution, read back by libtiff and tiffinfo;
// loading it back and the band reader give the same pixels; the file goes with the page.
TEST_F(PaginaBitmap, SwappedOutPageIsALosslessTiffAtThePagesResolution)
{
    auto p = Pagina();
    p->SetLarguraCaneta(4);
    const QImage antes = p->GetBitmap();
    ASSERT_EQ(antes.size(), QSize(600, 900));
    EXPECT_GT(composicao::Diferencas(antes, QImage(600, 900, QImage::Format_RGB32)), 0);
    p->Descarrega(true);
    ASSERT_TRUE(p->Descarregada());
    const QString arquivo = p->ArquivoTemporario();
    EXPECT_TRUE(arquivo.startsWith(platform::paths::TempFolder())) << arquivo.toStdString();
    EXPECT_EQ(QFile::permissions(arquivo) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    EXPECT_EQ(p->Canvas(), nullptr);
    EXPECT_EQ(p->GetLarguraCaneta(), 4);
    EXPECT_EQ(composicao::Diferencas(p->GetBitmap(), antes), 0);
    EXPECT_EQ(composicao::Diferencas(p->LeFaixa(300, 77), antes.copy(0, 300, 600, 77)), 0);

    const QString info = composicao::Roda(QStringLiteral("tiffinfo"), {arquivo});
    EXPECT_TRUE(info.contains(QStringLiteral("Image Width: 600 Image Length: 900"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Resolution: 300, 300 pixels/inch"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Deflate"))) << info.toStdString();

    p->Descarrega(false);
    EXPECT_FALSE(p->Descarregada());
    EXPECT_FALSE(QFile::exists(arquivo));
    EXPECT_EQ(composicao::Diferencas(p->GetBitmap(), antes), 0);
    p->Descarrega(true);
    const QString segundo = p->ArquivoTemporario();
    EXPECT_NE(segundo, arquivo);
    p.reset();
    EXPECT_FALSE(QFile::exists(segundo));
}

// SalvaPaginaTiff: a page in memory is written at its resolution; a swapped-out one is copied
// byte for byte; CarregaImagemGdiPlus reads both back (through libtiff) and a PNG through Qt.
TEST_F(PaginaBitmap, SavedPagesAreWrittenOrCopiedAndLoadBack)
{
    auto p = Pagina();
    const QImage antes = p->GetBitmap();
    QString motivo;
    ASSERT_TRUE(platform::image::SalvaPaginaTiff(*p, Arquivo("emMemoria.tif"), &motivo)) << motivo.toStdString();
    p->Descarrega(true);
    QFile(Arquivo("copia.tif")).open(QIODevice::WriteOnly); // overwritten
    ASSERT_TRUE(platform::image::SalvaPaginaTiff(*p, Arquivo("copia.tif"), &motivo)) << motivo.toStdString();
    QFile a(p->ArquivoTemporario()), b(Arquivo("copia.tif"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
    for (const char *nome : {"emMemoria.tif", "copia.tif"}) {
        QImage lida;
        ASSERT_TRUE(platform::image::CarregaImagemGdiPlus(lida, Arquivo(nome))) << nome;
        EXPECT_EQ(composicao::Diferencas(lida, antes), 0) << nome;
        EXPECT_EQ(qRound(lida.dotsPerMeterX() * 0.0254), 300);
    }
    ASSERT_TRUE(antes.save(Arquivo("pagina.png")));
    QImage png;
    ASSERT_TRUE(platform::image::CarregaImagemGdiPlus(png, Arquivo("pagina.png")));
    EXPECT_EQ(composicao::Diferencas(png, antes), 0);
    QImage nada(5, 5, QImage::Format_RGB32);
    QFile(Arquivo("lixo.tif")).open(QIODevice::WriteOnly);
    EXPECT_FALSE(platform::image::CarregaImagemGdiPlus(nada, Arquivo("lixo.tif")));
    EXPECT_EQ(nada.size(), QSize(5, 5));
}

// A full disk (/dev/full) and a missing folder fail the write with a reason naming the file;
// a failed swap-out keeps the page in memory and leaves no file behind.
TEST_F(PaginaBitmap, FailedWritesAreReportedAndLoseNothing)
{
    auto p = Pagina();
    const QImage antes = p->GetBitmap();
    for (const QString &destino : {QStringLiteral("/dev/full"), Arquivo("nao/existe/p.tif")}) {
        QString motivo;
        EXPECT_FALSE(platform::image::SalvaPaginaTiff(*p, destino, &motivo)) << destino.toStdString();
        EXPECT_TRUE(motivo.contains(destino)) << motivo.toStdString();
    }
    platform::image::FalhaDeEscritaDeTeste() = [](const QString &) { return ENOSPC; };
    try {
        p->Descarrega(true);
        ADD_FAILURE() << "the swap-out should have failed";
    } catch (const EImagemError &e) {
        EXPECT_TRUE(e.Motivo().contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << e.what();
    }
    EXPECT_FALSE(p->Descarregada());
    EXPECT_TRUE(composicao::ArquivosDePagina().isEmpty());
    EXPECT_EQ(composicao::Diferencas(p->GetBitmap(), antes), 0);
    ASSERT_NE(p->Canvas(), nullptr);
}

// The page saved as the user's picture: 8 bits with the page's own colours, as GIF and BMP, read
// back pixel for pixel; a page of more colours takes the colour cube; a folder that does not
// exist fails with the file's name and leaves nothing.
TEST_F(PaginaBitmap, PicturesAsGifAndBmpKeepThePage)
{
    auto p = Pagina();
    QImage pagina = p->GetBitmap();
    {
        QPainter pintor(&pagina);
        pintor.fillRect(100, 100, 50, 50, QColor(0, 0, 255));
        pintor.fillRect(200, 100, 50, 50, QColor(255, 0, 0));
    }
    const QImage oito = platform::image::Imagem8Bits(pagina);
    ASSERT_EQ(oito.format(), QImage::Format_Indexed8);
    EXPECT_EQ(composicao::Diferencas(oito.convertToFormat(QImage::Format_RGB32), pagina), 0);
    struct Caso {
        const char *nome;
        void (*salva)(const QImage &, const QString &);
    };
    for (const Caso c : {Caso{"p.gif", platform::image::SalvaGif}, Caso{"p.bmp", platform::image::SalvaBmp}}) {
        SCOPED_TRACE(c.nome);
        c.salva(oito, Arquivo(c.nome));
        const QImage lida(Arquivo(c.nome));
        ASSERT_FALSE(lida.isNull());
        EXPECT_EQ(lida.size(), pagina.size());
        EXPECT_EQ(composicao::Diferencas(lida.convertToFormat(QImage::Format_RGB32), pagina), 0);
        const QString destino = Arquivo(QStringLiteral("nao/existe/") + QLatin1String(c.nome));
        try {
            c.salva(oito, destino);
            ADD_FAILURE() << "the write should have failed";
        } catch (const EImagemError &e) {
            EXPECT_TRUE(e.Motivo().contains(destino)) << e.what();
        }
        EXPECT_FALSE(QFile::exists(destino));
    }
    QImage degrade(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            degrade.setPixel(x, y, qRgb(x, y, (x + y) / 2));
    const QImage cubo = platform::image::Imagem8Bits(degrade);
    EXPECT_EQ(cubo.format(), QImage::Format_Indexed8);
    EXPECT_LE(cubo.colorCount(), 256);
    platform::image::SalvaGif(degrade, Arquivo("degrade.gif"));
    EXPECT_EQ(QImage(Arquivo("degrade.gif")).size(), QSize(256, 256));
}

} // namespace

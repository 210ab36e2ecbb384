// The report's pages as files and DICOM objects, read back by outside tools: the PDF and the
// page TIFFs (pdfinfo, pdfimages, tiffinfo), the JPEG pages wrapped as Secondary Capture and
// the PDF as Encapsulated PDF, stored on DCMTK's storescp and read with dcmdump, dcmj2pnm and
// dcm2pdf.

#include "platform/dicom/DicomObjetos.h"
#include "platform/image/ArquivosDeImagem.h"
#include "reports/PdfDasPaginas.h"
#include "reports/TPaginaBitmap.h"
#include "platform/text/StringTable.h"
#include "tests/support/PeersDicom.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

// The output of an outside tool (stdout and stderr); empty when it did not run.
QString Roda(const QString &programa, const QStringList &argumentos, int *codigo = nullptr)
{
    QProcess p;
    // Both streams go into one buffer, so the text shown by a failed check also holds what the
    // tool wrote to stderr.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, argumentos);
    // A tool that does not start within 30 s or end within 120 s gives an empty string and leaves
    // `codigo` as the caller set it.
    if (!p.waitForStarted(30000) || !p.waitForFinished(120000))
        return {};
    if (codigo)
        *codigo = p.exitCode();
    return QString::fromLatin1(p.readAll());
}

// A numbered test page: its number in large text and a grid, at that size and resolution.
TPaginaBitmap *PaginaDeTeste(int numero, int largura, int altura, double dpiX = 300, double dpiY = 300)
{
    // The caller owns the returned page. Most tests put it in the fixture's list, the others in a
    // unique_ptr.
    auto *p = new TPaginaBitmap(dpiX, dpiY);
    p->SetLargura(largura);
    p->SetAltura(altura);
    QPainter *pintor = p->Pintor();
    pintor->fillRect(0, 0, largura, altura, Qt::white);
    pintor->setPen(QPen(QColor(200, 40, 40), 2));
    // The thin coloured lines make a lossy step, a shift or a swapped colour channel show up when
    // pages are compared pixel by pixel.
    for (int x = 0; x < largura; x += 118)
        pintor->drawLine(x, 0, x, altura);
    for (int y = 0; y < altura; y += 118)
        pintor->drawLine(0, y, largura, y);
    QFont f = pintor->font();
    // A tenth of the height, but at least 10: a page 3508 high gets 350, one 100 high gets 10.
    f.setPixelSize(std::max(10, altura / 10));
    pintor->setFont(f);
    pintor->setPen(Qt::black);
    pintor->drawText(QRect(0, 0, largura, altura), Qt::AlignCenter, QStringLiteral("Página %1").arg(numero));
    return p;
}

// QImage's == is false for images of different formats, so both sides of a comparison are first
// brought to RGB888.
QImage Rgb(const QImage &i) { return i.convertToFormat(QImage::Format_RGB888); }

// Holds the pages a test hands to GeraPdfDasPaginas and frees those still left at the end. The
// call sets the entries it consumed to null, so ownership can be read from the list itself.
class PdfDasPaginas : public testsupport::CommonFolderTest {
protected:
    // Path and name without extension shared by the outputs: ".pdf" for the document, "_0.tif" for
    // the first page's TIFF, and so on from zero.
    QString Base() const { return commonFolder() + QStringLiteral("/1.2.3.4.5"); }
    ~PdfDasPaginas() override
    {
        // Entries already consumed are null, and deleting null does nothing, so no page is freed
        // twice.
        for (TPaginaBitmap *p : paginas)
            delete p;
    }
    std::vector<TPaginaBitmap *> paginas;
};

// Three pages (portrait, landscape, and one swapped out to its TIFF): one PDF 1.4 page each,
// sized from pixels and resolution, each image given back unchanged; the TIFFs at 300 dpi (the
// swapped-out page's a byte copy of its file); every page freed and no PNG left.
TEST_F(PdfDasPaginas, EachPageIsOnePdfPageOfItsSizeWithItsImageUnchanged)
{
    testsupport::ScriptedMessageBoxes caixas;
    paginas = {PaginaDeTeste(1, 2480, 3508), PaginaDeTeste(2, 3508, 2480), PaginaDeTeste(3, 2480, 3508)};
    std::vector<QImage> esperadas;
    // Taken before the call, because the pages no longer exist after it, and before page 3 is
    // swapped out.
    for (TPaginaBitmap *p : paginas)
        esperadas.push_back(Rgb(p->GetBitmap()));
    paginas[2]->Descarrega(true);
    QFile descarregada(paginas[2]->ArquivoTemporario());
    ASSERT_TRUE(descarregada.open(QIODevice::ReadOnly));
    // The bytes are kept now: after the call `paginas[2]` is null and can no longer be asked for
    // its file.
    const QByteArray bytesDescarregada = descarregada.readAll();

    ASSERT_TRUE(GeraPdfDasPaginas(paginas, 3, Base()));
    for (TPaginaBitmap *p : paginas)
        EXPECT_EQ(p, nullptr);

    QFile pdf(Base() + QStringLiteral(".pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdf.read(8), QByteArray("%PDF-1.4"));
    // With a page range, pdfinfo prints one "Page N size" line per page, which the patterns below
    // rely on.
    const QString info = Roda(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                           QStringLiteral("3"), pdf.fileName()});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << info.toStdString();
    // Points are pixels / dpi * 72: 2480 / 300 * 72 = 595.2 and 3508 / 300 * 72 = 841.92. The
    // landscape page 2 has them the other way round.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page\\s+1 size:\\s+595.2 x 841.92 pts")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page\\s+2 size:\\s+841.92 x 595.2 pts")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page\\s+3 size:\\s+595.2 x 841.92 pts")))) << info.toStdString();

    const QString imagens = commonFolder() + QStringLiteral("/img");
    Roda(QStringLiteral("pdfimages"), {QStringLiteral("-png"), pdf.fileName(), imagens});
    for (int i = 0; i < 3; ++i) {
        // pdfimages numbers its output from zero in three digits, so i = 2 reads "img-002.png".
        // Image i is page i + 1 only while each page holds exactly one image.
        const QImage extraida(imagens + QStringLiteral("-%1.png").arg(i, 3, 10, QLatin1Char('0')));
        ASSERT_FALSE(extraida.isNull()) << i;
        EXPECT_TRUE(Rgb(extraida) == esperadas[std::size_t(i)]) << "page " << i;
    }
    const QString tiff = Roda(QStringLiteral("tiffinfo"), {Base() + QStringLiteral("_0.tif")});
    EXPECT_TRUE(tiff.contains(QStringLiteral("Resolution: 300, 300 pixels/inch"))) << tiff.toStdString();
    // Suffix _2 is the third page, the one swapped out above.
    QFile copia(Base() + QStringLiteral("_2.tif"));
    ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
    EXPECT_EQ(copia.readAll(), bytesDescarregada);
    EXPECT_TRUE(QDir(commonFolder()).entryList({QStringLiteral("1.2.3.4.5*.png")}).isEmpty());
}

// Unequal resolutions scale each axis alone: 300 x 200 px at 300 x 150 dpi is 72 x 96 pt.
TEST_F(PdfDasPaginas, EachAxisIsScaledByItsOwnResolution)
{
    testsupport::ScriptedMessageBoxes caixas;
    paginas = {PaginaDeTeste(1, 300, 200, 300, 150)};
    ASSERT_TRUE(GeraPdfDasPaginas(paginas, 1, Base()));
    const QString info = Roda(QStringLiteral("pdfinfo"), {Base() + QStringLiteral(".pdf")});
    // With the two resolutions exchanged the page would be 300 / 150 * 72 = 144 by 200 / 300 * 72
    // = 48 points, so this size proves each axis uses its own.
    EXPECT_TRUE(info.contains(QStringLiteral("72 x 96 pts"))) << info.toStdString();
}

// Failures of a TIFF and of the PDF writer fail the call with their message; no PNG and no
// unfinished PDF stay, and the pages not reached stay with the caller.
TEST_F(PdfDasPaginas, AnImageOrWriterFailureFailsTheCallWithItsMessage)
{
    {
        testsupport::ScriptedMessageBoxes caixas;
        const QString alvo = Base() + QStringLiteral("_1.tif");
        // The message counts pages from 1 while file names count from 0, so the failure on
        // "_1.tif" is reported as page 2, followed by the path and the system's text for ENOSPC.
        caixas.Expect(platform::text::LoadStr(90250).arg(2).arg(alvo + QStringLiteral(": ")
                                                                + QString::fromLocal8Bit(std::strerror(ENOSPC))),
                      platform::ui::mrOk);
        paginas = {PaginaDeTeste(1, 200, 300), PaginaDeTeste(2, 200, 300)};
        // The hook returns an errno for the one path that must fail and 0 for the rest, so page 1
        // gets through before page 2 fails.
        platform::image::FalhaDeEscritaDeTeste() = [alvo](const QString &f) { return f == alvo ? ENOSPC : 0; };
        EXPECT_FALSE(GeraPdfDasPaginas(paginas, 2, Base()));
        // The hook outlives this block and must be cleared, or the next call would fail on the
        // TIFF again instead of on the PDF. Only a non-fatal check stands between, so this line is
        // reached even when that check fails.
        platform::image::FalhaDeEscritaDeTeste() = nullptr;
        EXPECT_EQ(paginas[0], nullptr);
        // The page whose TIFF failed was not consumed. It is used again in the next block.
        EXPECT_NE(paginas[1], nullptr);
        EXPECT_FALSE(QFile::exists(Base() + QStringLiteral(".pdf")));
    }
    {
        // The document cannot be written where B.pdf should go.
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(platform::text::StrId{15611}, platform::text::StrId{47322}, platform::ui::mrOk);
        // A directory at the PDF's own path makes it impossible to open that path as a file for
        // writing.
        ASSERT_TRUE(QDir().mkpath(Base() + QStringLiteral(".pdf")));
        // The list still has its first entry null from the block above, so this call also covers a
        // page that is already gone.
        EXPECT_FALSE(GeraPdfDasPaginas(paginas, 2, Base()));
    }
    EXPECT_TRUE(QDir(commonFolder()).entryList({QStringLiteral("*.png")}).isEmpty());
}

// ---- DICOM objects on a real storage server ----

platform::dicom::DadosDoEstudo Dados()
{
    platform::dicom::DadosDoEstudo d;
    d.AccessionNumber = "AC123";
    // A hex escape takes in every hex digit that follows. "O" is not one, so \xc3 stays a single
    // byte; a letter from A to F there would need a split literal.
    d.PatientName = "JO\xc3O^SOUZA"; // "JOÃO" in Windows-1252
    d.PatientID = "RC9";
    d.PatientBirthDate = "19700102";
    d.PatientSex = "M";
    d.PatientSize = "1.75";
    d.PatientWeight = "80.5";
    d.StudyInstanceUID = "1.2.3.4.5";
    d.Modality = "ECG";
    d.StudyDate = d.SeriesDate = "20261218";
    d.StudyTime = d.SeriesTime = "101500";
    d.ReferringPhysicianName = "DR^PEDRO\x80"; // the euro sign has no Latin-1 place
    d.StudyDescription = "TESTE ERGOMETRICO";
    // New UIDs are expected to begin with this root; the series test checks for the prefix
    // "1.2.3.4.".
    d.RaizUID = "1.2.3.4";
    return d;
}

// Adds a real storescp process that writes what it receives into its own folder, apart from the
// files the tests create. The server is started by the tests that need it, not by SetUp.
class DicomDasPaginas : public PdfDasPaginas {
protected:
    void SetUp() override
    {
        PdfDasPaginas::SetUp();
        recebidos = commonFolder() + QStringLiteral("/pacs");
        ASSERT_TRUE(QDir().mkpath(recebidos));
    }
    void IniciaPacs()
    {
        // The option +xa accepts all supported transfer syntaxes; by default storescp takes only
        // uncompressed ones and would not accept the JPEG objects. The ASSERT leaves just this
        // method, hence the ASSERT_NO_FATAL_FAILURE around its calls.
        ASSERT_TRUE(peer.Inicia(QStringLiteral("storescp"),
                                {QStringLiteral("+xa"), QStringLiteral("-aet"), QStringLiteral("PACS"),
                                 QStringLiteral("-od"), recebidos}));
    }
    // Sorted by the names storescp chose, which need not follow page order.
    QStringList Recebidos() const { return QDir(recebidos).entryList(QDir::Files, QDir::Name); }
    QString Dump(const QString &arquivo) const
    {
        // -Un prints UIDs as numbers in brackets instead of names, the form Valor() can read. Each
        // +P limits the dump to one more tag, so a tag that Valor() is asked for must be listed
        // here.
        return Roda(QStringLiteral("dcmdump"), {QStringLiteral("-Un"), QStringLiteral("+P"), QStringLiteral("0002,0010"), QStringLiteral("+P"),
                                                QStringLiteral("0020,0013"), QStringLiteral("+P"), QStringLiteral("0020,000e"),
                                                QStringLiteral("+P"), QStringLiteral("0020,000d"), QStringLiteral("+P"),
                                                QStringLiteral("0008,0050"), QStringLiteral("+P"), QStringLiteral("0010,1020"),
                                                QStringLiteral("+P"), QStringLiteral("0008,0060"), QStringLiteral("+P"),
                                                QStringLiteral("0008,0005"), QStringLiteral("+P"), QStringLiteral("0008,0016"),
                                                QStringLiteral("+P"), QStringLiteral("0028,0301"),
                                                recebidos + u'/' + arquivo});
    }
    static QString Valor(const QString &dump, const QString &tag)
    {
        const auto m = QRegularExpression(QStringLiteral("\\(%1\\) \\w\\w \\[([^\\]]*)\\]").arg(tag)).match(dump);
        return m.hasMatch() ? m.captured(1) : QStringLiteral("<none>");
    }
    QString recebidos;
    testsupport::PeerDicom peer;
};

// Three JPEG pages: three Secondary Capture objects stored as they are (JPEG Baseline), pages 1
// to 3 of one series of the exam's study, with the Latin-1 name; dcmj2pnm renders page 3.
TEST_F(DicomDasPaginas, JpegPagesArriveAsOneSeriesOfSecondaryCaptures)
{
    ASSERT_NO_FATAL_FAILURE(IniciaPacs());
    const auto d = Dados();
    std::vector<std::string> dcms;
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<TPaginaBitmap> p(PaginaDeTeste(i + 1, 620, 877, 75, 75));
        const QString jpg = Base() + QStringLiteral("_%1.jpg").arg(i);
        ASSERT_TRUE(SalvaPaginaJpeg(*p, jpg));
        // Page 1 starts the series with 0 and no reference. Pages 2 and 3 pass 1 and the object
        // made just before, which puts them in the same series.
        ASSERT_EQ(platform::dicom::naxDcmJpg2Dcm(jpg.toStdString(), d, std::to_string(i + 1), i == 0 ? 0 : 1,
                                                 i == 0 ? std::string() : dcms.back()),
                  0);
        // The converter writes its object beside the JPEG with the extension changed, "_0.jpg" to
        // "_0.dcm"; the name is rebuilt here.
        dcms.push_back((Base() + QStringLiteral("_%1.dcm").arg(i)).toStdString());
    }
    ASSERT_EQ(platform::dicom::naxDcmSendFile(dcms, 3, "127.0.0.1", peer.Porta(), "KINVEX", "PACS"), 0);
    const QStringList arquivos = Recebidos();
    ASSERT_EQ(arquivos.size(), 3) << arquivos.join(u' ').toStdString();
    // Sets make the checks independent of arrival order: one series UID must remain, and three
    // different instance numbers.
    QSet<QString> series, numeros;
    for (const QString &a : arquivos) {
        const QString dump = Dump(a);
        // This UID is JPEG Baseline, so the pages were neither decompressed nor re-encoded on the
        // way; the class UID below is Secondary Capture.
        EXPECT_EQ(Valor(dump, QStringLiteral("0002,0010")), QStringLiteral("1.2.840.10008.1.2.4.50")) << dump.toStdString();
        EXPECT_EQ(Valor(dump, QStringLiteral("0008,0016")), QStringLiteral("1.2.840.10008.5.1.4.1.1.7"));
        EXPECT_EQ(Valor(dump, QStringLiteral("0020,000d")), QStringLiteral("1.2.3.4.5"));
        EXPECT_EQ(Valor(dump, QStringLiteral("0008,0050")), QStringLiteral("AC123"));
        EXPECT_EQ(Valor(dump, QStringLiteral("0010,1020")), QStringLiteral("1.75"));
        EXPECT_EQ(Valor(dump, QStringLiteral("0008,0060")), QStringLiteral("ECG"));
        EXPECT_EQ(Valor(dump, QStringLiteral("0008,0005")), QStringLiteral("ISO_IR 100"));
        series.insert(Valor(dump, QStringLiteral("0020,000e")));
        numeros.insert(Valor(dump, QStringLiteral("0020,0013")));
        // The name's bytes as stored: Latin-1.
        QFile f(recebidos + u'/' + a);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // 0xC3 is the same letter in Windows-1252 and Latin-1 and passes unchanged, while 0x80,
        // the euro sign, becomes a question mark.
        EXPECT_TRUE(bytes.contains("JO\xc3O^SOUZA"));
        EXPECT_TRUE(bytes.contains("DR^PEDRO?"));
    }
    EXPECT_EQ(series.size(), 1);
    EXPECT_EQ(numeros, (QSet<QString>{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_TRUE(series.begin()->startsWith(QStringLiteral("1.2.3.4.")));
    // Starts at -1 so that a tool that never ran fails the check for 0.
    int codigo = -1;
    Roda(QStringLiteral("dcmj2pnm"), {QString::fromStdString(dcms[2]), commonFolder() + QStringLiteral("/p3.pnm")}, &codigo);
    EXPECT_EQ(codigo, 0);
    EXPECT_EQ(QImage(commonFolder() + QStringLiteral("/p3.pnm")).size(), QSize(620, 877));
}

// The PDF form: one Encapsulated PDF object whose document dcm2pdf gives back byte for byte.
TEST_F(DicomDasPaginas, ThePdfArrivesAsOneEncapsulatedPdfGivenBackByteForByte)
{
    ASSERT_NO_FATAL_FAILURE(IniciaPacs());
    testsupport::ScriptedMessageBoxes caixas;
    paginas = {PaginaDeTeste(1, 300, 420, 50, 50), PaginaDeTeste(2, 300, 420, 50, 50)};
    ASSERT_TRUE(GeraPdfDasPaginas(paginas, 2, Base()));
    const QString pdf = Base() + QStringLiteral(".pdf");
    // An odd length too, for the padding.
    for (bool impar : {false, true}) {
        SCOPED_TRACE(impar ? "odd length" : "as written");
        QFile f(pdf);
        // The first pass needs an even size and the second an odd one; a newline is added when the
        // parity is wrong. With 1001 bytes, false == false appends and gives 1002, then true ==
        // true gives 1003.
        if (impar == (f.size() % 2 == 0)) {
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write("\n");
            f.close();
        }
        ASSERT_EQ(platform::dicom::naxDcmPdf2Dcm(pdf.toStdString(), Dados(), "1", 4, 0, ""), 0);
        const std::vector<std::string> dcm{(Base() + QStringLiteral(".dcm")).toStdString()};
        // The same server serves both passes, so the object of the first is removed to let the
        // count of 1 speak for this pass alone.
        for (const QString &a : Recebidos())
            QFile::remove(recebidos + u'/' + a);
        ASSERT_EQ(platform::dicom::naxDcmSendFile(dcm, 1, "127.0.0.1", peer.Porta(), "KINVEX", "PACS"), 0);
        const QStringList arquivos = Recebidos();
        ASSERT_EQ(arquivos.size(), 1);
        const QString dump = Dump(arquivos[0]);
        EXPECT_EQ(Valor(dump, QStringLiteral("0008,0016")), QStringLiteral("1.2.840.10008.5.1.4.1.1.104.1"));
        EXPECT_EQ(Valor(dump, QStringLiteral("0028,0301")), QStringLiteral("YES"));
        const QString volta = commonFolder() + QStringLiteral("/volta.pdf");
        // Without this, a dcm2pdf failure in the second pass would leave the first pass's document
        // to be compared.
        QFile::remove(volta);
        Roda(QStringLiteral("dcm2pdf"), {recebidos + u'/' + arquivos[0], volta});
        QFile a(pdf), b(volta);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly));
        ASSERT_TRUE(b.open(QIODevice::ReadOnly));
        // DICOM values have even length, so an odd document is stored with a padding byte; if that
        // came back too, the files would differ by one byte.
        EXPECT_EQ(a.readAll(), b.readAll());
    }
    EXPECT_TRUE(QDir(commonFolder()).entryList({QStringLiteral("*.par")}).isEmpty());
}

// A send fails when no server listens, and bad arguments are refused before any connection.
TEST_F(DicomDasPaginas, ASendWithoutAServerOrWithBadArgumentsFails)
{
    const auto d = Dados();
    std::unique_ptr<TPaginaBitmap> p(PaginaDeTeste(1, 100, 100));
    const QString jpg = Base() + QStringLiteral("_0.jpg");
    ASSERT_TRUE(SalvaPaginaJpeg(*p, jpg));
    // A valid object is made first, so that the send below fails for want of a server and not for
    // want of a file.
    ASSERT_EQ(platform::dicom::naxDcmJpg2Dcm(jpg.toStdString(), d, "1", 0, ""), 0);
    const std::vector<std::string> dcm{(Base() + QStringLiteral("_0.dcm")).toStdString()};
    const int livre = testsupport::PortaLivre();
    EXPECT_NE(platform::dicom::naxDcmSendFile(dcm, 1, "127.0.0.1", livre, "KINVEX", "PACS"), 0);
    // The count of 2 exceeds the one file listed. The exact code is checked, since a plain
    // non-zero result could also come from the failed connection.
    EXPECT_EQ(platform::dicom::naxDcmSendFile(dcm, 2, "127.0.0.1", livre, "KINVEX", "PACS"),
              platform::dicom::DicomArgumentoInvalido);
    EXPECT_EQ(platform::dicom::naxDcmSendFile(dcm, 1, "127.0.0.1", 0, "KINVEX", "PACS"),
              platform::dicom::DicomArgumentoInvalido);
    auto ruim = d;
    // A UID may hold only digits and dots, so the slash and the letter make this one invalid.
    ruim.StudyInstanceUID = "../x";
    EXPECT_EQ(platform::dicom::naxDcmJpg2Dcm(jpg.toStdString(), ruim, "1", 0, ""), platform::dicom::DicomArgumentoInvalido);
    // The arguments are well formed here, but the object whose series should be continued does not
    // exist.
    EXPECT_NE(platform::dicom::naxDcmJpg2Dcm(jpg.toStdString(), d, "2", 1, "/nao/existe.dcm"), 0);
}

} // namespace

#include "reports/PdfDasPaginas.h"

#include "platform/image/ArquivosDeImagem.h"
#include "platform/text/StringTable.h"
#include "platform/ui/MessageBox.h"
#include "reports/TPaginaBitmap.h"

#include <QFile>
#include <QImageWriter>

#include <hpdf.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int TituloErro = 47322;
constexpr int MsgFalhaConcluirPdf = 15611;
constexpr int MsgFalhaEscreverPagina = 15612;
constexpr int MsgFalhaConcluirContexto = 15613;
constexpr int MsgFalhaCriarContexto = 15614;
constexpr int MsgFalhaIniciarPdf = 15616;
constexpr int MsgFalhaImagemDaPagina = 90250; // page number, reason

using platform::image::EImagemError;

// An RGB PNG written top to bottom, a band of rows at a time. Raises EImagemError.
class TEscritorPng {
public:
    TEscritorPng(const QString &caminho, int largura, int altura, double dpiX, double dpiY)
        : caminho_(caminho), largura_(largura)
    {
        arquivo_ = std::fopen(QFile::encodeName(caminho).constData(), "wb");
        if (!arquivo_)
            throw EImagemError(QStringLiteral("%1: %2").arg(caminho, QString::fromLocal8Bit(std::strerror(errno))));
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, &TEscritorPng::Erro, &TEscritorPng::Aviso);
        info_ = png_ ? png_create_info_struct(png_) : nullptr;
        if (!info_)
            Falha(QStringLiteral("sem memória"));
        if (setjmp(png_jmpbuf(png_)))
            Falha(motivo_);
        png_init_io(png_, arquivo_);
        // The PNG lives only until the PDF has taken its rows: quick compression is enough.
        png_set_compression_level(png_, 1);
        png_set_IHDR(png_, info_, png_uint_32(largura), png_uint_32(altura), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_pHYs(png_, info_, png_uint_32(dpiX / 0.0254 + 0.5), png_uint_32(dpiY / 0.0254 + 0.5),
                     PNG_RESOLUTION_METER);
        png_write_info(png_, info_);
        linha_.resize(std::size_t(largura) * 3);
    }
    ~TEscritorPng() { Libera(); }
    TEscritorPng(const TEscritorPng &) = delete;
    TEscritorPng &operator=(const TEscritorPng &) = delete;

    void EscreveFaixa(const QImage &faixa)
    {
        const QImage rgb = faixa.format() == QImage::Format_RGB32 ? faixa : faixa.convertToFormat(QImage::Format_RGB32);
        if (setjmp(png_jmpbuf(png_)))
            Falha(motivo_);
        for (int y = 0; y < rgb.height(); ++y) {
            const auto *p = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
            for (int x = 0; x < largura_; ++x) {
                linha_[std::size_t(x) * 3] = png_byte(qRed(p[x]));
                linha_[std::size_t(x) * 3 + 1] = png_byte(qGreen(p[x]));
                linha_[std::size_t(x) * 3 + 2] = png_byte(qBlue(p[x]));
            }
            png_write_row(png_, linha_.data());
        }
    }
    void Conclui()
    {
        if (setjmp(png_jmpbuf(png_)))
            Falha(motivo_);
        png_write_end(png_, info_);
        png_destroy_write_struct(&png_, &info_);
        png_ = nullptr;
        info_ = nullptr;
        FILE *f = std::exchange(arquivo_, nullptr);
        if (std::fflush(f) != 0 || std::ferror(f)) {
            std::fclose(f);
            Falha(QString::fromLocal8Bit(std::strerror(errno)));
        }
        if (std::fclose(f) != 0)
            Falha(QString::fromLocal8Bit(std::strerror(errno)));
    }

private:
    void Libera()
    {
        if (png_)
            png_destroy_write_struct(&png_, info_ ? &info_ : nullptr);
        png_ = nullptr;
        info_ = nullptr;
        if (arquivo_)
            std::fclose(arquivo_);
        arquivo_ = nullptr;
    }
    [[noreturn]] void Falha(const QString &motivo)
    {
        Libera();
        throw EImagemError(QStringLiteral("%1: %2").arg(caminho_, motivo.isEmpty() ? QStringLiteral("erro de PNG") : motivo));
    }
    static void Erro(png_structp png, png_const_charp mensagem)
    {
        static_cast<TEscritorPng *>(png_get_error_ptr(png))->motivo_ = QString::fromUtf8(mensagem);
        png_longjmp(png, 1);
    }
    static void Aviso(png_structp, png_const_charp) {}

    QString caminho_;
    QString motivo_;
    int largura_;
    FILE *arquivo_ = nullptr;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    std::vector<png_byte> linha_;
};

// The page into its TIFF and its PNG, band by band: a page in memory is drawn a band at a time
// into both; a swapped-out page's TIFF is copied as it is and read strip by strip for the PNG.
void EscreveImagensDaPagina(const TPaginaBitmap &pagina, const QString &tif, const QString &png)
{
    const int largura = pagina.GetLargura(), altura = pagina.GetAltura();
    const int passo = platform::image::LinhasPorFaixa(largura);
    if (pagina.Descarregada()) {
        QString motivo;
        if (!platform::image::SalvaPaginaTiff(pagina, tif, &motivo))
            throw EImagemError(motivo);
        platform::image::TLeitorTiff leitor(tif);
        TEscritorPng saida(png, largura, altura, pagina.ResolucaoX(), pagina.ResolucaoY());
        for (int y = 0; y < altura; y += passo)
            saida.EscreveFaixa(leitor.LeFaixa(y, std::min(passo, altura - y)));
        saida.Conclui();
        return;
    }
    platform::image::TEscritorTiff tiff(tif, largura, altura, pagina.ResolucaoX(), pagina.ResolucaoY());
    TEscritorPng saida(png, largura, altura, pagina.ResolucaoX(), pagina.ResolucaoY());
    for (int y = 0; y < altura; y += passo) {
        const QImage faixa = pagina.LeFaixa(y, std::min(passo, altura - y));
        tiff.EscreveFaixa(faixa);
        saida.EscreveFaixa(faixa);
    }
    tiff.Conclui();
    saida.Conclui();
}

void ErroHpdf(HPDF_STATUS, HPDF_STATUS, void *) {}

void Mostra(const QString &texto)
{
    platform::ui::MessageBox(texto, platform::text::StrId{TituloErro}, platform::ui::MessageIcon::Error);
}

} // namespace

bool GeraPdfDasPaginas(std::vector<TPaginaBitmap *> &paginas, int quantidade, const QString &base)
{
    quantidade = std::clamp(quantidade, 0, int(paginas.size()));
    const QString pdf = base + QStringLiteral(".pdf");
    std::vector<QString> pngs;
    struct Documento {
        HPDF_Doc d = HPDF_New(ErroHpdf, nullptr);
        ~Documento()
        {
            if (d)
                HPDF_Free(d);
        }
    } doc;
    // The PNGs go whatever happens; a PDF that was not finished goes too.
    bool concluido = false;
    struct Limpeza {
        std::vector<QString> &pngs;
        const QString &pdf;
        bool &concluido;
        ~Limpeza()
        {
            for (const QString &p : pngs)
                QFile::remove(p);
            if (!concluido)
                QFile::remove(pdf);
        }
    } limpeza{pngs, pdf, concluido};

    if (!doc.d || HPDF_SetCompressionMode(doc.d, HPDF_COMP_ALL) != HPDF_OK) {
        Mostra(platform::text::LoadStr(MsgFalhaIniciarPdf));
        return false;
    }
    doc.d->pdf_version = HPDF_VER_14;

    for (int i = 0; i < quantidade; ++i) {
        TPaginaBitmap *pagina = paginas[std::size_t(i)];
        if (!pagina)
            continue;
        const QString tif = base + QStringLiteral("_%1.tif").arg(i);
        const QString png = base + QStringLiteral("_%1.png").arg(i);
        pngs.push_back(png);
        try {
            EscreveImagensDaPagina(*pagina, tif, png);
        } catch (const EImagemError &e) {
            Mostra(platform::text::LoadStr(MsgFalhaImagemDaPagina).arg(i + 1).arg(e.Motivo()));
            return false;
        }
        const double dpiX = pagina->ResolucaoX() > 0 ? pagina->ResolucaoX() : 300;
        const double dpiY = pagina->ResolucaoY() > 0 ? pagina->ResolucaoY() : 300;
        const auto largura = HPDF_REAL(pagina->GetLargura() * 72.0 / dpiX);
        const auto altura = HPDF_REAL(pagina->GetAltura() * 72.0 / dpiY);
        // The page is in its files now: its memory goes before the next one is drawn.
        delete pagina;
        paginas[std::size_t(i)] = nullptr;

        HPDF_Page p = HPDF_AddPage(doc.d);
        if (!p || HPDF_Page_SetWidth(p, largura) != HPDF_OK || HPDF_Page_SetHeight(p, altura) != HPDF_OK) {
            Mostra(platform::text::LoadStr(MsgFalhaCriarContexto));
            return false;
        }
        HPDF_Image imagem = HPDF_LoadPngImageFromFile2(doc.d, QFile::encodeName(png).constData());
        if (!imagem) {
            Mostra(platform::text::LoadStr(MsgFalhaEscreverPagina));
            return false;
        }
        if (HPDF_Page_DrawImage(p, imagem, 0, 0, largura, altura) != HPDF_OK) {
            Mostra(platform::text::LoadStr(MsgFalhaConcluirContexto));
            return false;
        }
    }
    if (HPDF_SaveToFile(doc.d, QFile::encodeName(pdf).constData()) != HPDF_OK) {
        Mostra(platform::text::LoadStr(MsgFalhaConcluirPdf));
        return false;
    }
    concluido = true;
    return true;
}

bool SalvaPaginaJpeg(const TPaginaBitmap &pagina, const QString &arquivo, QString *motivo)
{
    try {
        QImage imagem = pagina.GetBitmap();
        imagem.setDotsPerMeterX(int(pagina.ResolucaoX() / 0.0254 + 0.5));
        imagem.setDotsPerMeterY(int(pagina.ResolucaoY() / 0.0254 + 0.5));
        QImageWriter escritor(arquivo, "jpeg");
        escritor.setQuality(90);
        escritor.setOptimizedWrite(false);
        escritor.setProgressiveScanWrite(false);
        if (escritor.write(imagem))
            return true;
        if (motivo)
            *motivo = QStringLiteral("%1: %2").arg(arquivo, escritor.errorString());
    } catch (const EImagemError &e) {
        if (motivo)
            *motivo = e.Motivo();
    }
    QFile::remove(arquivo);
    return false;
}

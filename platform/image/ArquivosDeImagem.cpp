#include "platform/image/ArquivosDeImagem.h"

#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <vector>

namespace platform::image {

namespace {

constexpr qint64 BytesPorFaixa = 16LL * 1024 * 1024;
constexpr int LinhasPorTira = 64;

// libtiff's messages of one file, kept for the exception instead of going to stderr.
struct Mensagens {
    QString ultima;
};

int GuardaMensagem(TIFF *, void *dados, const char *modulo, const char *formato, va_list argumentos)
{
    char texto[512];
    std::vsnprintf(texto, sizeof texto, formato, argumentos);
    auto *m = static_cast<Mensagens *>(dados);
    m->ultima = modulo ? QStringLiteral("%1: %2").arg(QString::fromUtf8(modulo), QString::fromUtf8(texto))
                       : QString::fromUtf8(texto);
    return 1;
}

int IgnoraAviso(TIFF *, void *, const char *, const char *, va_list) { return 1; }

struct Opcoes {
    TIFFOpenOptions *o = TIFFOpenOptionsAlloc();
    explicit Opcoes(Mensagens &m)
    {
        TIFFOpenOptionsSetErrorHandlerExtR(o, GuardaMensagem, &m);
        TIFFOpenOptionsSetWarningHandlerExtR(o, IgnoraAviso, nullptr);
    }
    ~Opcoes() { TIFFOpenOptionsFree(o); }
};

QString Falha(const QString &caminho, const QString &motivo)
{
    if (motivo.startsWith(caminho))
        return motivo;
    return QStringLiteral("%1: %2").arg(caminho, motivo.isEmpty() ? QStringLiteral("erro de TIFF") : motivo);
}

} // namespace

int LinhasPorFaixa(int largura)
{
    if (largura <= 0)
        return 1;
    return static_cast<int>(std::max<qint64>(1, BytesPorFaixa / (4LL * largura)));
}

std::function<int(const QString &)> &FalhaDeEscritaDeTeste()
{
    static std::function<int(const QString &)> f;
    return f;
}

// --- Writing ---------------------------------------------------------------------------------

struct TEscritorTiff::Estado {
    QString caminho;
    Mensagens mensagens;
    TIFF *tif = nullptr;
    int largura = 0, altura = 0, linha = 0;
    std::vector<unsigned char> rgb;

    [[noreturn]] void Erro(const QString &motivo = {}) const
    {
        throw EImagemError(Falha(caminho, motivo.isEmpty() ? mensagens.ultima : motivo));
    }

    void Configura(double dpiX, double dpiY)
    {
        if (!tif)
            Erro();
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(largura));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(altura));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(tif, TIFFTAG_ZIPQUALITY, 1); // pages are mostly white: the fastest level packs them well
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(LinhasPorTira));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(dpiX));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(dpiY));
        rgb.resize(static_cast<std::size_t>(largura) * 3);
    }
};

TEscritorTiff::TEscritorTiff(const QString &caminho, int largura, int altura, double dpiX, double dpiY)
    : d(std::make_unique<Estado>())
{
    d->caminho = caminho;
    d->largura = largura;
    d->altura = altura;
    if (largura <= 0 || altura <= 0)
        d->Erro(QStringLiteral("página sem tamanho"));
    Opcoes opcoes(d->mensagens);
    d->tif = TIFFOpenExt(QFile::encodeName(caminho).constData(), "w", opcoes.o);
    if (!d->tif && d->mensagens.ultima.isEmpty())
        d->mensagens.ultima = QString::fromLocal8Bit(std::strerror(errno));
    d->Configura(dpiX, dpiY);
}

TEscritorTiff::TEscritorTiff(int descritor, const QString &caminho, int largura, int altura, double dpiX, double dpiY)
    : d(std::make_unique<Estado>())
{
    d->caminho = caminho;
    d->largura = largura;
    d->altura = altura;
    Opcoes opcoes(d->mensagens);
    d->tif = TIFFFdOpenExt(descritor, QFile::encodeName(caminho).constData(), "w", opcoes.o);
    if (!d->tif) {
        ::close(descritor);
        d->Erro();
    }
    if (largura <= 0 || altura <= 0)
        d->Erro(QStringLiteral("página sem tamanho"));
    d->Configura(dpiX, dpiY);
}

TEscritorTiff::~TEscritorTiff()
{
    if (d->tif)
        TIFFClose(d->tif);
}

void TEscritorTiff::EscreveFaixa(const QImage &faixa)
{
    if (!d->tif)
        d->Erro(QStringLiteral("arquivo já concluído"));
    if (faixa.width() != d->largura || d->linha + faixa.height() > d->altura)
        d->Erro(QStringLiteral("faixa fora da página"));
    if (const auto &falha = FalhaDeEscritaDeTeste())
        if (const int erro = falha(d->caminho))
            d->Erro(QString::fromLocal8Bit(std::strerror(erro)));
    const QImage origem = faixa.format() == QImage::Format_RGB32 || faixa.format() == QImage::Format_ARGB32
                              ? faixa
                              : faixa.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < origem.height(); ++y) {
        const auto *px = reinterpret_cast<const QRgb *>(origem.constScanLine(y));
        unsigned char *o = d->rgb.data();
        for (int x = 0; x < d->largura; ++x) {
            *o++ = static_cast<unsigned char>(qRed(px[x]));
            *o++ = static_cast<unsigned char>(qGreen(px[x]));
            *o++ = static_cast<unsigned char>(qBlue(px[x]));
        }
        if (TIFFWriteScanline(d->tif, d->rgb.data(), static_cast<uint32_t>(d->linha), 0) < 0)
            d->Erro();
        ++d->linha;
    }
}

void TEscritorTiff::Conclui()
{
    if (!d->tif)
        return;
    if (d->linha != d->altura)
        d->Erro(QStringLiteral("%1 de %2 linhas escritas").arg(d->linha).arg(d->altura));
    const bool escrito = TIFFFlush(d->tif) == 1;
    TIFFClose(d->tif);
    d->tif = nullptr;
    if (!escrito)
        d->Erro();
}

// --- Reading ---------------------------------------------------------------------------------

struct TLeitorTiff::Estado {
    QString caminho;
    Mensagens mensagens;
    TIFF *tif = nullptr;
    uint32_t largura = 0, altura = 0;
    uint16_t amostras = 0, bits = 0, planar = PLANARCONFIG_CONTIG, fotometria = 0;
    float dpiX = 0, dpiY = 0;
    QImage inteira; // pictures of other layouts, read whole once

    [[noreturn]] void Erro(const QString &motivo = {}) const
    {
        throw EImagemError(Falha(caminho, motivo.isEmpty() ? mensagens.ultima : motivo));
    }
    bool Simples() const
    {
        return bits == 8 && planar == PLANARCONFIG_CONTIG && (amostras == 3 || amostras == 4)
               && fotometria == PHOTOMETRIC_RGB && !TIFFIsTiled(tif);
    }
};

TLeitorTiff::TLeitorTiff(const QString &caminho) : d(std::make_unique<Estado>())
{
    d->caminho = caminho;
    Opcoes opcoes(d->mensagens);
    d->tif = TIFFOpenExt(QFile::encodeName(caminho).constData(), "r", opcoes.o);
    if (!d->tif) {
        if (d->mensagens.ultima.isEmpty())
            d->mensagens.ultima = QString::fromLocal8Bit(std::strerror(errno));
        d->Erro();
    }
    TIFFGetField(d->tif, TIFFTAG_IMAGEWIDTH, &d->largura);
    TIFFGetField(d->tif, TIFFTAG_IMAGELENGTH, &d->altura);
    TIFFGetFieldDefaulted(d->tif, TIFFTAG_SAMPLESPERPIXEL, &d->amostras);
    TIFFGetFieldDefaulted(d->tif, TIFFTAG_BITSPERSAMPLE, &d->bits);
    TIFFGetFieldDefaulted(d->tif, TIFFTAG_PLANARCONFIG, &d->planar);
    TIFFGetField(d->tif, TIFFTAG_PHOTOMETRIC, &d->fotometria);
    uint16_t unidade = RESUNIT_INCH;
    TIFFGetFieldDefaulted(d->tif, TIFFTAG_RESOLUTIONUNIT, &unidade);
    TIFFGetField(d->tif, TIFFTAG_XRESOLUTION, &d->dpiX);
    TIFFGetField(d->tif, TIFFTAG_YRESOLUTION, &d->dpiY);
    if (unidade == RESUNIT_CENTIMETER) {
        d->dpiX *= 2.54f;
        d->dpiY *= 2.54f;
    }
    if (d->largura == 0 || d->altura == 0 || d->largura > 1000000 || d->altura > 1000000)
        d->Erro(QStringLiteral("tamanho inválido"));
}

TLeitorTiff::~TLeitorTiff()
{
    if (d->tif)
        TIFFClose(d->tif);
}

int TLeitorTiff::Largura() const { return static_cast<int>(d->largura); }
int TLeitorTiff::Altura() const { return static_cast<int>(d->altura); }
double TLeitorTiff::PontosPorPolegadaX() const { return d->dpiX; }
double TLeitorTiff::PontosPorPolegadaY() const { return d->dpiY; }

QImage TLeitorTiff::LeFaixa(int primeira, int linhas)
{
    const int altura = static_cast<int>(d->altura), largura = static_cast<int>(d->largura);
    primeira = std::clamp(primeira, 0, altura);
    linhas = std::clamp(linhas, 0, altura - primeira);
    QImage faixa(largura, linhas, QImage::Format_RGB32);
    if (faixa.isNull() && linhas > 0)
        d->Erro(QStringLiteral("memória insuficiente"));
    if (d->Simples()) {
        // Strip by strip: each strip that holds wanted rows is decoded once.
        uint32_t linhasPorTira = 0;
        TIFFGetFieldDefaulted(d->tif, TIFFTAG_ROWSPERSTRIP, &linhasPorTira);
        if (linhasPorTira == 0 || linhasPorTira > d->altura)
            linhasPorTira = d->altura;
        const tmsize_t bytesPorLinha = TIFFScanlineSize(d->tif);
        std::vector<unsigned char> tira(static_cast<std::size_t>(TIFFStripSize(d->tif)));
        for (int y = 0; y < linhas;) {
            const uint32_t linha = static_cast<uint32_t>(primeira + y);
            const uint32_t numero = linha / linhasPorTira;
            const uint32_t inicio = numero * linhasPorTira;
            const uint32_t naTira = std::min(linhasPorTira, d->altura - inicio);
            const tmsize_t lidos = TIFFReadEncodedStrip(d->tif, numero, tira.data(), static_cast<tmsize_t>(tira.size()));
            if (lidos < static_cast<tmsize_t>(naTira) * bytesPorLinha)
                d->Erro(d->mensagens.ultima.isEmpty() ? QStringLiteral("faixa %1 incompleta").arg(numero) : QString());
            for (uint32_t l = linha - inicio; l < naTira && y < linhas; ++l, ++y) {
                auto *px = reinterpret_cast<QRgb *>(faixa.scanLine(y));
                const unsigned char *i = tira.data() + static_cast<std::size_t>(l) * static_cast<std::size_t>(bytesPorLinha);
                for (int x = 0; x < largura; ++x, i += d->amostras)
                    px[x] = qRgb(i[0], i[1], i[2]);
            }
        }
        return faixa;
    }
    if (d->inteira.isNull()) {
        QImage inteira(largura, altura, QImage::Format_ARGB32);
        if (inteira.isNull())
            d->Erro(QStringLiteral("memória insuficiente"));
        std::vector<uint32_t> rgba(static_cast<std::size_t>(largura) * altura);
        if (!TIFFReadRGBAImageOriented(d->tif, d->largura, d->altura, rgba.data(), ORIENTATION_TOPLEFT, 0))
            d->Erro();
        for (int y = 0; y < altura; ++y) {
            auto *px = reinterpret_cast<QRgb *>(inteira.scanLine(y));
            for (int x = 0; x < largura; ++x) {
                const uint32_t v = rgba[static_cast<std::size_t>(y) * largura + x];
                px[x] = qRgba(TIFFGetR(v), TIFFGetG(v), TIFFGetB(v), TIFFGetA(v));
            }
        }
        d->inteira = inteira.convertToFormat(QImage::Format_RGB32);
    }
    return d->inteira.copy(0, primeira, largura, linhas);
}

// --- Pages and files ---------------------------------------------------------------------------

bool SalvaPaginaTiff(const IPaginaEmFaixas &pagina, const QString &arquivo, QString *motivo)
{
    try {
        const QString origem = pagina.ArquivoDaPagina();
        if (!origem.isEmpty()) {
            QFile de(origem), para(arquivo);
            if (!de.open(QIODevice::ReadOnly))
                throw EImagemError(Falha(origem, de.errorString()));
            if (!para.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw EImagemError(Falha(arquivo, para.errorString()));
            QByteArray bloco;
            while (!(bloco = de.read(1 << 20)).isEmpty())
                if (para.write(bloco) != bloco.size())
                    throw EImagemError(Falha(arquivo, para.errorString()));
            if (de.error() != QFileDevice::NoError)
                throw EImagemError(Falha(origem, de.errorString()));
            if (!para.flush())
                throw EImagemError(Falha(arquivo, para.errorString()));
            para.close();
            if (para.error() != QFileDevice::NoError)
                throw EImagemError(Falha(arquivo, para.errorString()));
            return true;
        }
        const int largura = pagina.LarguraPixels(), altura = pagina.AlturaPixels();
        TEscritorTiff escritor(arquivo, largura, altura, pagina.PontosPorPolegadaX(), pagina.PontosPorPolegadaY());
        const int passo = LinhasPorFaixa(largura);
        for (int y = 0; y < altura; y += passo)
            escritor.EscreveFaixa(pagina.LeFaixa(y, std::min(passo, altura - y)));
        escritor.Conclui();
        return true;
    } catch (const EImagemError &e) {
        if (motivo)
            *motivo = e.Motivo();
        return false;
    }
}

bool CarregaImagemGdiPlus(QImage &imagem, const QString &arquivo)
{
    QImageReader leitor(arquivo);
    leitor.setAutoTransform(true);
    QImage lida = leitor.read();
    if (lida.isNull()) {
        try {
            TLeitorTiff tiff(arquivo);
            lida = tiff.LeFaixa(0, tiff.Altura());
            if (tiff.PontosPorPolegadaX() > 0 && tiff.PontosPorPolegadaY() > 0) {
                lida.setDotsPerMeterX(qRound(tiff.PontosPorPolegadaX() / 0.0254));
                lida.setDotsPerMeterY(qRound(tiff.PontosPorPolegadaY() / 0.0254));
            }
        } catch (const EImagemError &) {
            return false;
        }
    }
    if (lida.isNull())
        return false;
    imagem = std::move(lida);
    return true;
}

} // namespace platform::image

namespace platform::image {

int ObtemClsidCodificador(const QByteArray &mime, QByteArray *formato)
{
    const QList<QByteArray> tipos = QImageWriter::supportedMimeTypes();
    for (qsizetype i = 0; i < tipos.size(); ++i) {
        if (tipos[i] != mime)
            continue;
        if (formato) {
            const QList<QByteArray> formatos = QImageWriter::imageFormatsForMimeType(mime);
            *formato = formatos.isEmpty() ? QByteArray() : formatos.first();
        }
        return int(i);
    }
    return -1;
}

} // namespace platform::image

#include "platform/image/FigurasDePagina.h"

#include "platform/image/ArquivosDeImagem.h"

#include <QImageWriter>
#include <QSaveFile>

#include <gif_lib.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace platform::image {

namespace {

// GIF sizes are 16-bit.
constexpr int LadoMaximoGif = 65535;

[[noreturn]] void Falha(const QString &arquivo, const QString &motivo)
{
    throw EImagemError(QStringLiteral("%1: %2").arg(arquivo, motivo));
}

// The target's temporary file, open for writing; raises when it cannot be made.
void Abre(QSaveFile &arquivo)
{
    if (!arquivo.open(QIODevice::WriteOnly))
        Falha(arquivo.fileName(), arquivo.errorString());
}

// The temporary file replaces the target; raises when it cannot.
void Conclui(QSaveFile &arquivo)
{
    if (!arquivo.commit())
        Falha(arquivo.fileName(), arquivo.errorString());
}

int EscreveNoArquivo(GifFileType *gif, const GifByteType *dados, int tamanho)
{
    auto *arquivo = static_cast<QSaveFile *>(gif->UserData);
    return static_cast<int>(arquivo->write(reinterpret_cast<const char *>(dados), tamanho));
}

struct FechaGif {
    void operator()(GifFileType *gif) const
    {
        int erro = 0;
        EGifCloseFile(gif, &erro);
    }
};

struct LiberaPaleta {
    void operator()(ColorMapObject *paleta) const { GifFreeMapObject(paleta); }
};

} // namespace

QImage Imagem8Bits(const QImage &imagem)
{
    if (imagem.format() == QImage::Format_Indexed8)
        return imagem;
    return imagem.convertToFormat(QImage::Format_RGB32)
        .convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
}

void SalvaGif(const QImage &imagem, const QString &arquivo)
{
    QImage img = Imagem8Bits(imagem);
    if (img.isNull() || img.width() > LadoMaximoGif || img.height() > LadoMaximoGif)
        Falha(arquivo, QStringLiteral("a figura de %1 x %2 pontos não cabe num GIF").arg(imagem.width()).arg(imagem.height()));
    // The palette fills a power of two of at least two entries.
    const QList<QRgb> cores = img.colorTable();
    int tamanho = 2;
    while (tamanho < cores.size())
        tamanho *= 2;
    std::vector<GifColorType> entradas(static_cast<std::size_t>(tamanho), GifColorType{0, 0, 0});
    for (qsizetype i = 0; i < cores.size(); ++i)
        entradas[static_cast<std::size_t>(i)] = GifColorType{static_cast<GifByteType>(qRed(cores[i])),
                                                             static_cast<GifByteType>(qGreen(cores[i])),
                                                             static_cast<GifByteType>(qBlue(cores[i]))};
    const std::unique_ptr<ColorMapObject, LiberaPaleta> paleta(GifMakeMapObject(tamanho, entradas.data()));
    if (!paleta)
        Falha(arquivo, QStringLiteral("memória insuficiente"));

    QSaveFile saida(arquivo);
    Abre(saida);
    int erro = 0;
    std::unique_ptr<GifFileType, FechaGif> gif(EGifOpen(&saida, EscreveNoArquivo, &erro));
    const auto falhaGif = [&] {
        const int codigo = gif ? gif->Error : erro;
        const char *texto = GifErrorString(codigo);
        // A write refused by the file says why; giflib only that it failed.
        Falha(arquivo, saida.error() != QFileDevice::NoError ? saida.errorString()
                                                              : QString::fromUtf8(texto ? texto : "erro de GIF"));
    };
    if (!gif)
        falhaGif();
    if (EGifPutScreenDesc(gif.get(), img.width(), img.height(), 8, 0, paleta.get()) == GIF_ERROR ||
        EGifPutImageDesc(gif.get(), 0, 0, img.width(), img.height(), false, nullptr) == GIF_ERROR)
        falhaGif();
    std::vector<GifPixelType> linha(static_cast<std::size_t>(img.width()));
    for (int y = 0; y < img.height(); ++y) {
        const uchar *origem = img.constScanLine(y);
        std::copy(origem, origem + img.width(), linha.begin());
        if (EGifPutLine(gif.get(), linha.data(), img.width()) == GIF_ERROR)
            falhaGif();
    }
    GifFileType *aberto = gif.release();
    if (EGifCloseFile(aberto, &erro) == GIF_ERROR) {
        const char *texto = GifErrorString(erro);
        Falha(arquivo, saida.error() != QFileDevice::NoError ? saida.errorString()
                                                              : QString::fromUtf8(texto ? texto : "erro de GIF"));
    }
    Conclui(saida);
}

void SalvaBmp(const QImage &imagem, const QString &arquivo)
{
    QSaveFile saida(arquivo);
    Abre(saida);
    QImageWriter escritor(&saida, "bmp");
    if (!escritor.write(imagem))
        Falha(arquivo, saida.error() != QFileDevice::NoError ? saida.errorString() : escritor.errorString());
    Conclui(saida);
}

} // namespace platform::image

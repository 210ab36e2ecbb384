#pragma once
// Picture files of report pages, standing in for the old graphics library's image files: a page
// written as a lossless TIFF (RGB, 8 bits per sample, Deflate, the page's dots per inch), written
// and read strip by strip so that no whole page need be in memory, and loading any picture file
// that Qt or libtiff reads. No widgets here.
//
// Any one thread at a time per object; the free functions may run on any thread.

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace platform::image {

// A picture file that could not be written or read. The message (UTF-8) names the file and
// the reason.
class EImagemError : public std::runtime_error {
public:
    explicit EImagemError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString Motivo() const { return QString::fromUtf8(what()); }
};

// A page that gives its pixels a band of rows at a time (the report composer's pages).
class IPaginaEmFaixas {
public:
    virtual ~IPaginaEmFaixas() = default;
    virtual int LarguraPixels() const = 0;
    virtual int AlturaPixels() const = 0;
    virtual double PontosPorPolegadaX() const = 0;
    virtual double PontosPorPolegadaY() const = 0;
    // The TIFF file that already holds the page, or empty while the page is in memory.
    virtual QString ArquivoDaPagina() const = 0;
    // Rows [primeira, primeira + linhas) as a Format_RGB32 image of the page's width; raises
    // EImagemError.
    virtual QImage LeFaixa(int primeira, int linhas) const = 0;
};

// Rows of a band of that width that fit in 16 MB at 32 bits per pixel (at least 1).
int LinhasPorFaixa(int largura);

// A TIFF being written, top to bottom. Raises EImagemError on every failure; the file is left
// as it is (the caller deletes it).
class TEscritorTiff {
public:
    // Writes into the file at `caminho` (created or emptied).
    TEscritorTiff(const QString &caminho, int largura, int altura, double dpiX, double dpiY);
    // Writes through `descritor`, an open file the writer takes over and closes; `caminho` names
    // it in messages.
    TEscritorTiff(int descritor, const QString &caminho, int largura, int altura, double dpiX, double dpiY);
    ~TEscritorTiff();
    TEscritorTiff(const TEscritorTiff &) = delete;
    TEscritorTiff &operator=(const TEscritorTiff &) = delete;

    // The next rows: an image of the page's width (any format; converted row by row).
    void EscreveFaixa(const QImage &faixa);
    // Every row written: flushes and closes the file.
    void Conclui();

private:
    struct Estado;
    std::unique_ptr<Estado> d;
};

// A TIFF read band by band. Raises EImagemError on every failure.
class TLeitorTiff {
public:
    explicit TLeitorTiff(const QString &caminho);
    ~TLeitorTiff();
    TLeitorTiff(const TLeitorTiff &) = delete;
    TLeitorTiff &operator=(const TLeitorTiff &) = delete;

    int Largura() const;
    int Altura() const;
    double PontosPorPolegadaX() const; // 0 when the file does not say
    double PontosPorPolegadaY() const;
    // Rows [primeira, primeira + linhas) (limited to the picture) as Format_RGB32.
    QImage LeFaixa(int primeira, int linhas);

private:
    struct Estado;
    std::unique_ptr<Estado> d;
};

// Writes the page into a TIFF at `arquivo` (overwriting it): a page that already lives in its
// own file is copied byte for byte, any other is written band by band at its resolution. False
// on failure, with the reason in `motivo` when given.
bool SalvaPaginaTiff(const IPaginaEmFaixas &pagina, const QString &arquivo, QString *motivo = nullptr);

// Loads any picture file that Qt or libtiff reads into `imagem`. False (and `imagem` untouched)
// when the file cannot be read.
bool CarregaImagemGdiPlus(QImage &imagem, const QString &arquivo);

// Tests: asked before each band is written, with the file's path; a non-zero errno value makes
// that write fail as the system would (ENOSPC: a full disk). Empty: writes go through.
std::function<int(const QString &arquivo)> &FalhaDeEscritaDeTeste();

} // namespace platform::image

namespace platform::image {

// The index of the MIME type (exact, case-sensitive) among the image writers Qt has, with the
// writer's format name in `formato` when given; -1 when no writer has it.
int ObtemClsidCodificador(const QByteArray &mime, QByteArray *formato = nullptr);

} // namespace platform::image

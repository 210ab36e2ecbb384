/*
 * Prints an exam's record to PDF, turns its first page into a 600 dpi grayscale image and measures
 * the dark pixels. The fixture first sets plain printing options; a test then fills the record,
 * may pick the long-record channel, and prints. The free functions take the resulting images, one
 * byte per pixel, and count a pixel below 128 as dark.
 */
#include "tests/reports/PaginaDeRegistro.h"

#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "settings/TConfiguracoesGerais.h"
#include "tests/reports/ComposicaoDeTeste.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <gtest/gtest.h>

namespace paginaregistro {

// The divisor works out to 600, so a sampling rate of 600 gives 1.016 samples per dot.
double AmostrasPorPonto()
{
    const double taxa = TValoresProporcionaisAAmostragem::Instancia().GetAmostragem();
    return taxa / (600.0 * 0.04 * 25.0) * 1.016;
}

// One-directional: swap the arguments to find what is dark in b alone. Images of different sizes
// give the same untouched result as images without a difference, so compare sizes first.
Diferenca EscuroEmAMasNaoEmB(const QImage &a, const QImage &b)
{
    Diferenca d;
    if (a.size() != b.size())
        return d;
    double somaLinhas = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar *la = a.constScanLine(y), *lb = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x) {
            if (la[x] >= 128 || lb[x] < 128)
                continue;
            if (d.pontos == 0 || x < d.esquerda)
                d.esquerda = x;
            d.direita = std::max(d.direita, x);
            somaLinhas += y;
            ++d.pontos;
        }
    }
    // Without this guard, no differing pixel would mean dividing zero by zero.
    if (d.pontos)
        d.linhaMedia = somaLinhas / double(d.pontos);
    return d;
}

// Counts pixel rows, not drawn lines: a horizontal line three pixels thick adds 3.
int LinhasComCorridaDe(const QImage &pagina, double mm)
{
    int linhas = 0;
    for (int y = 0; y < pagina.height(); ++y) {
        const uchar *l = pagina.constScanLine(y);
        bool achou = false;
        for (int x = 0; x < pagina.width() && !achou;) {
            if (l[x] >= 128) {
                ++x;
                continue;
            }
            int fim = x;
            while (fim < pagina.width() && l[fim] < 128)
                ++fim;
            // The whole run must match within 0.5 mm, so a longer line crossing the row does not
            // count.
            achou = std::abs((fim - x) / PontosPorMm - mm) <= 0.5;
            x = fim;
        }
        linhas += achou ? 1 : 0;
    }
    return linhas;
}

void PaginaDeRegistro::SetUp()
{
    ImpressaoNoExame::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so the failure has to
    // be checked here.
    if (HasFatalFailure())
        return;
    configuracoes->RegistroComGrade = false;
    configuracoes->RegistroColorido = false;
    configuracoes->EspessuraTracado = 1;
    Altera(Ergometrias(), {{"NumeroDerivacoes", std::int32_t(13)}, {"Amplitude1mV", std::int32_t(200)}});
}

// Samples are in host byte order; porCanal 2 gives 26 samples, 52 bytes.
QByteArray PaginaDeRegistro::Constante(int porCanal, std::int16_t valor)
{
    QByteArray b;
    for (int i = 0; i < 13 * porCanal; ++i)
        b.append(reinterpret_cast<const char *>(&valor), 2);
    return b;
}

// The record is created on the first call; later calls change that same record.
void PaginaDeRegistro::Registro(const examteste::Campos &campos)
{
    if (registros_ == 0) {
        RegistroECG(1, 2, 60, {{"TipoRegistro", std::int32_t(1)}}, 60, 30);
        registros_ = 1;
    }
    M().pClientDataSetRegistros.First();
    Altera(M().pClientDataSetRegistros, campos);
}

// A negative canal leaves every channel off.
void PaginaDeRegistro::SoOCanal(int canal)
{
    configuracoes->CanalRegistroLongo.fill(false);
    if (canal >= 0)
        configuracoes->CanalRegistroLongo[std::size_t(canal)] = true;
}

// Works on the first record, so call Registro beforehand.
QImage PaginaDeRegistro::Imprime(int tipoRegistro, bool paisagem)
{
    M().pClientDataSetRegistros.First();
    Altera(M().pClientDataSetRegistros, {{"TipoRegistro", std::int32_t(tipoRegistro)}});
    configuracoes->TipoRegistroLongo = paisagem ? 1 : 0;
    const QDir pasta(commonFolder());
    const QStringList antes = pasta.entryList({QStringLiteral("registro-*.pdf")}, QDir::Files);
    central->LimpaSelecao();
    central->ImprimeRegistros = true;
    EXPECT_TRUE(central->Imprime(QStringLiteral("Registro"), false, true, false));
    // The new job is the PDF absent from the listing taken before printing.
    QString trabalho;
    for (const QString &f : pasta.entryList({QStringLiteral("registro-*.pdf")}, QDir::Files))
        if (!antes.contains(f))
            trabalho = pasta.filePath(f);
    EXPECT_FALSE(trabalho.isEmpty());
    const QString png = pasta.filePath(QStringLiteral("pagina%1").arg(++paginas_));
    // Smoothing is off so that edges stay sharp for the threshold of 128, and -singlefile keeps
    // the page number out of the output name.
    composicao::Roda(QStringLiteral("pdftoppm"),
                     {QStringLiteral("-png"), QStringLiteral("-gray"), QStringLiteral("-r"), QStringLiteral("600"),
                      QStringLiteral("-aa"), QStringLiteral("no"), QStringLiteral("-aaVector"), QStringLiteral("no"),
                      QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                      QStringLiteral("-singlefile"), trabalho, png});
    // A page at 600 dpi is larger than the reader takes by default.
    QImageReader::setAllocationLimit(512);
    QImage img(png + QStringLiteral(".png"));
    EXPECT_FALSE(img.isNull());
    QFile::remove(png + QStringLiteral(".png"));
    return img.convertToFormat(QImage::Format_Grayscale8);
}

} // namespace paginaregistro

#include "platform/print/Impressoras.h"

#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

namespace platform::print {
namespace {

QString &ArquivoPdf()
{
    static QString arquivo;
    return arquivo;
}

int &ResolucaoPdf()
{
    static int pontos = 0;
    return pontos;
}

} // namespace

QStringList Impressoras()
{
    if (!ArquivoPdf().isEmpty())
        return {QStringLiteral("PDF")};
    return QPrinterInfo::availablePrinterNames();
}

std::unique_ptr<QPrinter> CriaImpressoraAtual()
{
    if (!ArquivoPdf().isEmpty()) {
        auto impressora = std::make_unique<QPrinter>(QPrinter::HighResolution);
        impressora->setOutputFormat(QPrinter::PdfFormat);
        impressora->setOutputFileName(ArquivoPdf());
        if (ResolucaoPdf() > 0)
            impressora->setResolution(ResolucaoPdf());
        return impressora;
    }
    const QPrinterInfo atual = QPrinterInfo::defaultPrinter();
    if (atual.isNull()) {
        const QStringList nomes = QPrinterInfo::availablePrinterNames();
        if (nomes.isEmpty())
            return nullptr;
        return std::make_unique<QPrinter>(QPrinterInfo::printerInfo(nomes.front()), QPrinter::HighResolution);
    }
    return std::make_unique<QPrinter>(atual, QPrinter::HighResolution);
}

int PixelsPorPolegadaX(const QPrinter &impressora)
{
    return impressora.logicalDpiX();
}

int PixelsPorPolegadaY(const QPrinter &impressora)
{
    return impressora.logicalDpiY();
}

QPoint DeslocamentoFisico(const QPrinter &impressora)
{
    return impressora.pageLayout().paintRectPixels(impressora.resolution()).topLeft();
}

void UsaImpressoraPdf(const QString &arquivo, int pontosPorPolegada)
{
    ArquivoPdf() = arquivo;
    ResolucaoPdf() = pontosPorPolegada;
}

} // namespace platform::print

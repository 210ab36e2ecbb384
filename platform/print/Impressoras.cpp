#include "platform/print/Impressoras.h"

#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

#include <optional>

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

// The set-up's choices; no name: the default printer.
struct Escolha {
    QString nome;
    std::optional<QPageLayout> pagina;
};

Escolha &Escolhida()
{
    static Escolha escolha;
    return escolha;
}

std::unique_ptr<QPrinter> ComAEscolha(std::unique_ptr<QPrinter> impressora)
{
    if (const auto &pagina = Escolhida().pagina)
        impressora->setPageLayout(*pagina);
    return impressora;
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
        return ComAEscolha(std::move(impressora));
    }
    const QStringList nomes = QPrinterInfo::availablePrinterNames();
    if (const QString &nome = Escolhida().nome; !nome.isEmpty() && nomes.contains(nome))
        return ComAEscolha(std::make_unique<QPrinter>(QPrinterInfo::printerInfo(nome), QPrinter::HighResolution));
    const QPrinterInfo atual = QPrinterInfo::defaultPrinter();
    if (atual.isNull()) {
        if (nomes.isEmpty())
            return nullptr;
        return ComAEscolha(std::make_unique<QPrinter>(QPrinterInfo::printerInfo(nomes.front()), QPrinter::HighResolution));
    }
    return ComAEscolha(std::make_unique<QPrinter>(atual, QPrinter::HighResolution));
}

void DefineImpressoraAtual(const QPrinter &impressora)
{
    Escolhida().nome = impressora.outputFormat() == QPrinter::NativeFormat ? impressora.printerName() : QString();
    Escolhida().pagina = impressora.pageLayout();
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
    Escolhida() = {};
}

} // namespace platform::print

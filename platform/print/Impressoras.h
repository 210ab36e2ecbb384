#pragma once
// The printers of this machine, as the class library's printer object offers them: the list of
// installed printers and the current one, with its resolution and the offsets of its printable
// area. Tests replace the machine's printers by one PDF file printer. Window thread only.

#include <QPoint>
#include <QString>
#include <QStringList>
#include <memory>

class QPrinter;

namespace platform::print {

// Names of the installed printers; empty when there is none.
QStringList Impressoras();

// A printer object for the current (default) printer, in high resolution; null when no printer
// is installed. The caller owns it.
std::unique_ptr<QPrinter> CriaImpressoraAtual();

// Dots per inch of the printer's device, horizontally and vertically.
int PixelsPorPolegadaX(const QPrinter &impressora);
int PixelsPorPolegadaY(const QPrinter &impressora);
// Where the printable area begins on the paper, in device pixels (the physical offsets).
QPoint DeslocamentoFisico(const QPrinter &impressora);

// Tests: from now on the machine has one printer, "PDF", printing into `arquivo` (empty: back to
// the real printers), at `pontosPorPolegada` dots per inch (0: the high resolution of the PDF
// engine).
void UsaImpressoraPdf(const QString &arquivo, int pontosPorPolegada = 0);

} // namespace platform::print

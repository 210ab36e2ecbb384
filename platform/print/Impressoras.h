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

// A printer object for the current printer (the one the set-up chose, else the default), in
// high resolution, with the set-up's paper and orientation; null when no printer is installed.
// The caller owns it.
std::unique_ptr<QPrinter> CriaImpressoraAtual();

// The printer set-up's choices become the current printer's for the rest of the run: the
// printer chosen (when it is still installed) with its paper and orientation.
void DefineImpressoraAtual(const QPrinter &impressora);

// Dots per inch of the printer's device, horizontally and vertically.
int PixelsPorPolegadaX(const QPrinter &impressora);
int PixelsPorPolegadaY(const QPrinter &impressora);
// Where the printable area begins on the paper, in device pixels (the physical offsets).
QPoint DeslocamentoFisico(const QPrinter &impressora);

// Tests: from now on the machine has one printer, "PDF", printing into `arquivo` (empty: back to
// the real printers), at `pontosPorPolegada` dots per inch (0: the high resolution of the PDF
// engine). The set-up's choices are forgotten.
void UsaImpressoraPdf(const QString &arquivo, int pontosPorPolegada = 0);

} // namespace platform::print

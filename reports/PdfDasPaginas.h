#pragma once
// The report's page images as files for the PACS: a PDF with one page per page image (each page
// sized from its resolution, its image drawn at (0, 0) at its natural size, lossless and
// Flate-compressed), the TIFF of every page beside it, and the JPEG of one page.
//
// Pages are taken one at a time, in horizontal bands of rows, so memory does not grow with the
// page count: each page goes band by band into its TIFF and into a PNG that the PDF library reads
// only while it writes that image; the PNGs are deleted once the document is written.
//
// Window thread only (failures are shown in message boxes).

#include <QString>
#include <vector>

class TPaginaBitmap;

// Writes B.pdf and the TIFF of every page (B_i.tif, i from 0) for `base` = B. Every page it has
// placed is freed and its entry set to null. False after any failure of the PDF writer or of an
// image file, shown once in a message box (the pages not reached stay in the array); the TIFFs
// written so far stay, an unfinished PDF does not.
bool GeraPdfDasPaginas(std::vector<TPaginaBitmap *> &paginas, int quantidade, const QString &base);

// Writes the page as a baseline JPEG of quality 90 at its resolution; false (and no file) when it
// cannot be written, with the reason in `motivo` when given.
bool SalvaPaginaJpeg(const TPaginaBitmap &pagina, const QString &arquivo, QString *motivo = nullptr);

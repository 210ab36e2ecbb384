#pragma once
// TpFrmRelatorio: the page composer. For now it holds the page array that page-bitmap output
// fills and the PACS rendering reads, and the composer's resolution; composing is not built.
//
// Window thread only. Long-lived: the program entry creates it into pFrmRelatorio; the main
// window owns it, and it owns the pages in Paginas.

#include <QWidget>
#include <array>

class TPaginaBitmap;

class TpFrmRelatorio : public QWidget {
    Q_OBJECT
public:
    static constexpr int MaximoPaginas = 150;

    explicit TpFrmRelatorio(QWidget *owner);
    ~TpFrmRelatorio() override;

    // Frees every page left (null entries skipped) and sets the count to 0.
    void LiberaPaginas();

    std::array<TPaginaBitmap *, MaximoPaginas> Paginas{};
    int NumeroPaginas = 0;
    float ResolucaoHorizontal = 0; // dots per inch
    float ResolucaoVertical = 0;   // dots per inch
    bool PaginaDoTamanhoDaImpressora = false; // page bitmaps sized to the printer page
};

extern TpFrmRelatorio *pFrmRelatorio;

#include "reports/TpFrmRelatorio.h"

#include "reports/TPaginaBitmap.h"

TpFrmRelatorio *pFrmRelatorio = nullptr;

TpFrmRelatorio::TpFrmRelatorio(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName("pFrmRelatorio");
}

TpFrmRelatorio::~TpFrmRelatorio()
{
    LiberaPaginas();
}

void TpFrmRelatorio::LiberaPaginas()
{
    for (TPaginaBitmap *&p : Paginas) {
        delete p;
        p = nullptr;
    }
    NumeroPaginas = 0;
}

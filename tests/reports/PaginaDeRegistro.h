#pragma once
// The full-page record layouts printed to the PDF printer at 600 dpi and read back as pictures:
// an exam of 13 leads at 200 counts per millivolt, no grid, traces in black, one record whose
// blobs the test gives, and the pages rendered by pdftoppm without smoothing so that lengths
// are measured in printer dots. Window thread.

#include "records/TErgometria.h"
#include "reports/TpFrmCentralDeImpressao.h"
#include "tests/reports/ImpressaoNoExame.h"

#include <QImage>
#include <QString>
#include <memory>
#include <vector>

namespace paginaregistro {

constexpr double PontosPorMm = 600.0 / 25.4;
// Samples per printer dot at 25 mm/s, as a trace steps through them.
double AmostrasPorPonto();

// What one picture has dark and another has not: the span of those dots and their mean row.
struct Diferenca {
    int esquerda = -1, direita = -1; // columns of the first and last such dots (-1 when none)
    double linhaMedia = 0;
    long pontos = 0;
    double LarguraMm() const { return pontos ? (direita - esquerda + 1) / PontosPorMm : 0.0; }
};
Diferenca EscuroEmAMasNaoEmB(const QImage &a, const QImage &b);

// Rows of the picture with a horizontal run of dark dots of that length (within 0.5 mm).
int LinhasComCorridaDe(const QImage &pagina, double mm);

class PaginaDeRegistro : public ImpressaoNoExame<TpFrmCentralDeImpressao> {
protected:
    PaginaDeRegistro() : ImpressaoNoExame("registro.pdf", 600) {}
    void SetUp() override;

    // Samples of every one of the 13 slots set to `valor`, `porCanal` each.
    static QByteArray Constante(int porCanal, std::int16_t valor);
    // Stores (or replaces) the only record: a long record with these blobs and fields.
    void Registro(const examteste::Campos &campos);
    // Prints the current record with the centre's real layout of that kind (1 long, 2 rest) and
    // returns the first page in grey levels.
    QImage Imprime(int tipoRegistro, bool paisagem = false);
    // Only this lead slot printed (-1: none).
    void SoOCanal(int canal);

private:
    int registros_ = 0;
    int paginas_ = 0;
};

} // namespace paginaregistro

#pragma once
// The phrase-library package's list of rows, "header.txt": Windows-1252 bytes, the separator
// 0xA4, line ends 0x0A. It reads N, then for each row k = 1..N the bytes A4 0A and
// SuperGrupo A4 Grupo A4 Mnemonico A4 k, then one final A4 with no line end; a row of a group
// without phrases has an empty Mnemonico. Besides it the package holds one file per row, "k.rtf".
//
// Any thread; no widgets. Values.

#include <QByteArray>
#include <QString>
#include <stdexcept>
#include <vector>

namespace frases {

// Column sizes of table FRASES, in bytes (one byte a character).
constexpr int TamanhoSuperGrupo = 30;
constexpr int TamanhoGrupo = 210;
constexpr int TamanhoMnemonico = 210;
constexpr int TamanhoFrase = 720;

// One row of a package: its three key texts as Windows-1252 bytes and its number.
struct TRegistroFrase {
    QByteArray SuperGrupo;
    QByteArray Grupo;
    QByteArray Mnemonico;
    int Numero = 0;
};

// A package that is not what it should be (the text says what).
class EPacoteInvalido : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The header of the rows in this order. Throws EPacoteInvalido for a text the format cannot
// carry (a separator or a line end inside it).
QByteArray EscreveCabecalho(const std::vector<TRegistroFrase> &registros);

// The rows of a header. Refuses (EPacoteInvalido) a count that is not a decimal number or is
// larger than the lines present, a field longer than its column, and a row number outside 1..N;
// a count of 0 gives no rows.
std::vector<TRegistroFrase> LeCabecalho(const QByteArray &cabecalho);

// The row number of a row file's name ("12.rtf"), or 0 for any other name.
int NumeroDoArquivo(const QString &nome);

// The row file's name of number k.
inline QString ArquivoDaLinha(int k) { return QString::number(k) + QStringLiteral(".rtf"); }

inline const QString &NomeDoCabecalho()
{
    static const QString nome = QStringLiteral("header.txt");
    return nome;
}

} // namespace frases

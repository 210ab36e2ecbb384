#include "reports/PacoteDeFrases.h"

#include <QRegularExpression>

namespace frases {

namespace {

constexpr char Separador = char(0xA4);
constexpr char FimDeLinha = '\n';

void ConfereTexto(const QByteArray &texto)
{
    if (texto.contains(Separador) || texto.contains(FimDeLinha))
        throw EPacoteInvalido("um nome contém o separador ou uma quebra de linha");
}

// A decimal number of at most nine digits, or -1.
int Numero(const QByteArray &texto)
{
    if (texto.isEmpty() || texto.size() > 9)
        return -1;
    int n = 0;
    for (char c : texto) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

void ConfereTamanho(const QByteArray &campo, int tamanho, const char *nome)
{
    if (campo.size() > tamanho)
        throw EPacoteInvalido(std::string("campo ") + nome + " maior que a coluna");
}

} // namespace

QByteArray EscreveCabecalho(const std::vector<TRegistroFrase> &registros)
{
    QByteArray saida = QByteArray::number(qsizetype(registros.size()));
    for (const TRegistroFrase &r : registros) {
        ConfereTexto(r.SuperGrupo);
        ConfereTexto(r.Grupo);
        ConfereTexto(r.Mnemonico);
        saida += Separador;
        saida += FimDeLinha;
        saida += r.SuperGrupo + Separador + r.Grupo + Separador + r.Mnemonico + Separador + QByteArray::number(r.Numero);
    }
    saida += Separador;
    return saida;
}

std::vector<TRegistroFrase> LeCabecalho(const QByteArray &cabecalho)
{
    // The count runs up to the first separator or line end; the two bytes after it are skipped.
    qsizetype fim = 0;
    while (fim < cabecalho.size() && cabecalho[fim] != Separador && cabecalho[fim] != FimDeLinha)
        ++fim;
    const int n = Numero(cabecalho.left(fim));
    if (n < 0)
        throw EPacoteInvalido("contagem de linhas inválida");
    const QByteArray resto = cabecalho.mid(fim + 2);
    const QList<QByteArray> linhas = resto.isEmpty() ? QList<QByteArray>() : resto.split(FimDeLinha);
    if (linhas.size() < n)
        throw EPacoteInvalido("menos linhas que a contagem");
    std::vector<TRegistroFrase> registros;
    registros.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const QList<QByteArray> campos = linhas[i].split(Separador);
        if (campos.size() < 4)
            throw EPacoteInvalido("linha incompleta");
        TRegistroFrase r;
        r.SuperGrupo = campos[0];
        r.Grupo = campos[1];
        r.Mnemonico = campos[2];
        ConfereTamanho(r.SuperGrupo, TamanhoSuperGrupo, "SuperGrupo");
        ConfereTamanho(r.Grupo, TamanhoGrupo, "Grupo");
        ConfereTamanho(r.Mnemonico, TamanhoMnemonico, "Mnemonico");
        r.Numero = Numero(campos[3]);
        if (r.Numero < 1 || r.Numero > n)
            throw EPacoteInvalido("número de linha fora da faixa");
        registros.push_back(r);
    }
    return registros;
}

int NumeroDoArquivo(const QString &nome)
{
    static const QRegularExpression padrao(QStringLiteral("^([0-9]{1,9})\\.rtf$"));
    const QRegularExpressionMatch m = padrao.match(nome);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

} // namespace frases

#include "records/BlobsAmostras.h"

#include "platform/text/Cp1252.h"

#include <QString>
#include <QtEndian>

#include <utility>

namespace records {

namespace {

constexpr std::array<int, 13> Canais13 = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
constexpr std::array<int, 12> Canais12 = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr std::array<int, 3> Canais3 = {0, 1, 6};

[[noreturn]] void Falha(const QString &texto)
{
    throw EBlobInvalido(platform::text::toCp1252(texto));
}

void ConfereTamanho(const QByteArray &blob, qsizetype esperado, const QString &conteudo)
{
    if (blob.size() != esperado)
        Falha(QStringLiteral("Blob de %1 com %2 bytes; o formato pede %3 bytes.")
                  .arg(conteudo)
                  .arg(blob.size())
                  .arg(esperado));
}

void ConfereMultiploDe4(const QByteArray &blob, const QString &conteudo)
{
    if (blob.size() % 4 != 0)
        Falha(QStringLiteral("Blob de %1 com %2 bytes; o formato pede um múltiplo de 4 bytes.")
                  .arg(conteudo)
                  .arg(blob.size()));
}

void ConfereAmostrasPorCanal(int amostras)
{
    if (amostras <= 0)
        Falha(QStringLiteral("Número de amostras por canal inválido: %1.").arg(amostras));
}

// Appends one run of exactly `amostras` samples.
void PoeCorrida(QByteArray &blob, const TAmostras &corrida, int amostras, const QString &conteudo)
{
    if (corrida.size() != static_cast<std::size_t>(amostras))
        Falha(QStringLiteral("%1 com %2 amostras; o formato pede %3.")
                  .arg(conteudo)
                  .arg(corrida.size())
                  .arg(amostras));
    const qsizetype inicio = blob.size();
    blob.resize(inicio + 2 * qsizetype(amostras));
    qToLittleEndian<qint16>(corrida.data(), amostras, blob.data() + inicio);
}

TAmostras LeCorrida(const char *origem, int amostras)
{
    TAmostras corrida(static_cast<std::size_t>(amostras));
    qFromLittleEndian<qint16>(origem, amostras, corrida.data());
    return corrida;
}

// 4-byte values (int32 or float32) to and from their little-endian bytes.
template <typename T>
QByteArray Codifica4(const T *valores, qsizetype quantos)
{
    static_assert(sizeof(T) == 4);
    if (quantos == 0)
        return {};
    QByteArray blob(4 * quantos, Qt::Uninitialized);
    qToLittleEndian<quint32>(valores, quantos, blob.data());
    return blob;
}

template <typename T>
void Decodifica4(const QByteArray &blob, T *valores)
{
    static_assert(sizeof(T) == 4);
    if (!blob.isEmpty())
        qFromLittleEndian<quint32>(blob.constData(), blob.size() / 4, valores);
}

QString DescricaoRegistro(const char *coluna, int numeroCanais)
{
    return QStringLiteral("%1 de um registro de %2 canais").arg(QLatin1String(coluna)).arg(numeroCanais);
}

} // namespace

std::span<const int> CanaisDoRegistro(int numeroCanais)
{
    switch (numeroCanais) {
    case 13:
        return Canais13;
    case 12:
        return Canais12;
    case 3:
        return Canais3;
    default:
        Falha(QStringLiteral("Número de canais do registro inválido: %1 (são aceitos 3, 12 e 13).")
                  .arg(numeroCanais));
    }
}

qsizetype TamanhoAmostrasRegistro(int numeroCanais, int amostrasPorBloco)
{
    const auto canais = CanaisDoRegistro(numeroCanais);
    ConfereAmostrasPorCanal(amostrasPorBloco);
    return qsizetype(canais.size()) * 2 * amostrasPorBloco;
}

qsizetype TamanhoMediasRegistro(int numeroCanais, int amostrasPorMedia)
{
    CanaisDoRegistro(numeroCanais);
    ConfereAmostrasPorCanal(amostrasPorMedia);
    const qsizetype batimentos = numeroCanais == 3 ? 3 : NumeroCanais;
    return batimentos * 2 * amostrasPorMedia;
}

QByteArray CodificaAmostrasRegistro(const TAmostrasCanais &amostras, int numeroCanais,
                                    int amostrasPorBloco)
{
    QByteArray blob;
    blob.reserve(TamanhoAmostrasRegistro(numeroCanais, amostrasPorBloco));
    for (const int canal : CanaisDoRegistro(numeroCanais))
        PoeCorrida(blob, amostras[canal], amostrasPorBloco,
                   QStringLiteral("Canal %1 do registro").arg(canal));
    return blob;
}

TAmostrasCanais DecodificaAmostrasRegistro(const QByteArray &blob, int numeroCanais,
                                           int amostrasPorBloco)
{
    ConfereTamanho(blob, TamanhoAmostrasRegistro(numeroCanais, amostrasPorBloco),
                   DescricaoRegistro("Amostras", numeroCanais));
    TAmostrasCanais amostras;
    const char *origem = blob.constData();
    for (const int canal : CanaisDoRegistro(numeroCanais)) {
        amostras[canal] = LeCorrida(origem, amostrasPorBloco);
        origem += 2 * qsizetype(amostrasPorBloco);
    }
    return amostras;
}

QByteArray CodificaMediasRegistro(const TMediasRegistro &medias, int numeroCanais,
                                  int amostrasPorMedia)
{
    QByteArray blob;
    blob.reserve(TamanhoMediasRegistro(numeroCanais, amostrasPorMedia));
    for (const int canal : CanaisDoRegistro(numeroCanais))
        PoeCorrida(blob, medias.Canal[canal], amostrasPorMedia,
                   QStringLiteral("Média do canal %1").arg(canal));
    if (numeroCanais == 12)
        PoeCorrida(blob, medias.CanalTendenciaST, amostrasPorMedia,
                   QStringLiteral("Média do canal de tendência de ST"));
    return blob;
}

TMediasRegistro DecodificaMediasRegistro(const QByteArray &blob, int numeroCanais,
                                         int amostrasPorMedia)
{
    ConfereTamanho(blob, TamanhoMediasRegistro(numeroCanais, amostrasPorMedia),
                   DescricaoRegistro("Medias", numeroCanais));
    TMediasRegistro medias;
    const char *origem = blob.constData();
    for (const int canal : CanaisDoRegistro(numeroCanais)) {
        medias.Canal[canal] = LeCorrida(origem, amostrasPorMedia);
        origem += 2 * qsizetype(amostrasPorMedia);
    }
    if (numeroCanais == 12)
        medias.CanalTendenciaST = LeCorrida(origem, amostrasPorMedia);
    return medias;
}

QByteArray CodificaMedidas(const TMedidasCanais &medidas)
{
    return Codifica4(medidas.data(), NumeroCanais);
}

TMedidasCanais DecodificaMedidas(const QByteArray &blob)
{
    ConfereTamanho(blob, 4 * NumeroCanais, QStringLiteral("medidas dos canais"));
    TMedidasCanais medidas;
    Decodifica4(blob, medidas.data());
    return medidas;
}

QByteArray CodificaSensibilidades(const TSensibilidadesCanais &sensibilidades)
{
    return QByteArray(reinterpret_cast<const char *>(sensibilidades.data()), NumeroCanais);
}

TSensibilidadesCanais DecodificaSensibilidades(const QByteArray &blob)
{
    ConfereTamanho(blob, NumeroCanais, QStringLiteral("sensibilidades dos canais"));
    TSensibilidadesCanais sensibilidades;
    for (int canal = 0; canal < NumeroCanais; ++canal)
        sensibilidades[canal] = static_cast<std::uint8_t>(blob[canal]);
    return sensibilidades;
}

QByteArray CodificaCores(const TCoresCanais &cores)
{
    return Codifica4(cores.data(), NumeroCanais);
}

TCoresCanais DecodificaCores(const QByteArray &blob)
{
    ConfereTamanho(blob, 4 * NumeroCanais, QStringLiteral("cores dos canais"));
    TCoresCanais cores;
    Decodifica4(blob, cores.data());
    return cores;
}

QByteArray CodificaCorrida(const TAmostras &corrida, int amostras)
{
    ConfereAmostrasPorCanal(amostras);
    QByteArray blob;
    PoeCorrida(blob, corrida, amostras, QStringLiteral("Canal"));
    return blob;
}

TAmostras DecodificaCorrida(const QByteArray &blob, int amostras)
{
    ConfereAmostrasPorCanal(amostras);
    ConfereTamanho(blob, 2 * qsizetype(amostras),
                   QStringLiteral("um canal de %1 amostras").arg(amostras));
    return LeCorrida(blob.constData(), amostras);
}

QByteArray CodificaTendenciaFC(const std::vector<std::int32_t> &fc)
{
    return Codifica4(fc.data(), qsizetype(fc.size()));
}

std::vector<std::int32_t> DecodificaTendenciaFC(const QByteArray &blob)
{
    ConfereMultiploDe4(blob, QStringLiteral("tendência de FC"));
    std::vector<std::int32_t> fc(static_cast<std::size_t>(blob.size() / 4));
    Decodifica4(blob, fc.data());
    return fc;
}

QByteArray CodificaTendenciaST(const std::vector<float> &st)
{
    return Codifica4(st.data(), qsizetype(st.size()));
}

std::vector<float> DecodificaTendenciaST(const QByteArray &blob)
{
    ConfereMultiploDe4(blob, QStringLiteral("tendência de ST"));
    std::vector<float> st(static_cast<std::size_t>(blob.size() / 4));
    Decodifica4(blob, st.data());
    return st;
}

} // namespace records

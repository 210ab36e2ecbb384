// Stored sample blobs: hand-made bytes for 3-, 12- and 13-channel strip records and every other
// blob, round trips at the 600 Hz sizes, and blobs of the wrong length.
#include "records/BlobsAmostras.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

using namespace records;

namespace {

constexpr int N600 = 4400;
constexpr int M600 = 480;

QByteArray hex(const std::string &text)
{
    return QByteArray::fromHex(QByteArray::fromStdString(text)); // blanks are skipped
}

TAmostras run(int n, int semente)
{
    TAmostras r(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        r[i] = static_cast<std::int16_t>((i * 7919 + semente * 104729) % 65536 - 32768);
    r.front() = std::numeric_limits<std::int16_t>::min();
    r.back() = std::numeric_limits<std::int16_t>::max();
    return r;
}

TEST(BlobsAmostras, ThreeChannelRecordHoldsChannels0_1And6)
{
    TAmostrasCanais amostras;
    amostras[0] = {1, -2};
    amostras[1] = {0x1234, -32768};
    amostras[2] = {9, 9}; // not held by a 3-channel record
    amostras[6] = {32767, 0};
    const QByteArray blob = hex("0100 feff  3412 0080  ff7f 0000");
    EXPECT_EQ(CodificaAmostrasRegistro(amostras, 3, 2), blob);

    const TAmostrasCanais lidas = DecodificaAmostrasRegistro(blob, 3, 2);
    EXPECT_EQ(lidas[0], amostras[0]);
    EXPECT_EQ(lidas[1], amostras[1]);
    EXPECT_EQ(lidas[6], amostras[6]);
    for (const int canal : {2, 3, 4, 5, 7, 8, 9, 10, 11, 12})
        EXPECT_TRUE(lidas[canal].empty()) << canal;

    TMediasRegistro medias;
    medias.Canal[0] = {5};
    medias.Canal[1] = {-1};
    medias.Canal[6] = {0x0102};
    const QByteArray blobMedias = hex("0500 ffff 0201");
    EXPECT_EQ(CodificaMediasRegistro(medias, 3, 1), blobMedias);
    const TMediasRegistro mediasLidas = DecodificaMediasRegistro(blobMedias, 3, 1);
    EXPECT_EQ(mediasLidas.Canal[6], medias.Canal[6]);
    EXPECT_TRUE(mediasLidas.Canal[12].empty());
    EXPECT_TRUE(mediasLidas.CanalTendenciaST.empty());
}

TEST(BlobsAmostras, TwelveChannelRecordAddsTheStTrendBeatAsThirteenth)
{
    TAmostrasCanais amostras;
    TMediasRegistro medias;
    for (int c = 0; c < 12; ++c) {
        amostras[c] = {static_cast<std::int16_t>(-(c + 1))};
        medias.Canal[c] = {static_cast<std::int16_t>(c)};
    }
    amostras[12] = {999};       // not held
    medias.Canal[12] = {777};   // not held: the thirteenth beat is the ST-trend channel's
    medias.CanalTendenciaST = {0x7fff};

    const QByteArray blob = hex("ffff feff fdff fcff fbff faff f9ff f8ff f7ff f6ff f5ff f4ff");
    const QByteArray blobMedias =
        hex("0000 0100 0200 0300 0400 0500 0600 0700 0800 0900 0a00 0b00  ff7f");
    EXPECT_EQ(CodificaAmostrasRegistro(amostras, 12, 1), blob);
    EXPECT_EQ(CodificaMediasRegistro(medias, 12, 1), blobMedias);

    const TAmostrasCanais lidas = DecodificaAmostrasRegistro(blob, 12, 1);
    const TMediasRegistro mediasLidas = DecodificaMediasRegistro(blobMedias, 12, 1);
    for (int c = 0; c < 12; ++c) {
        EXPECT_EQ(lidas[c], amostras[c]) << c;
        EXPECT_EQ(mediasLidas.Canal[c], medias.Canal[c]) << c;
    }
    EXPECT_TRUE(lidas[12].empty());
    EXPECT_TRUE(mediasLidas.Canal[12].empty());
    EXPECT_EQ(mediasLidas.CanalTendenciaST, medias.CanalTendenciaST);
}

TEST(BlobsAmostras, ThirteenChannelRecordAndItsMeasureBlobs)
{
    TAmostrasCanais amostras;
    TMediasRegistro medias;
    for (int c = 0; c < 13; ++c) {
        amostras[c] = {static_cast<std::int16_t>(256 * c + 1)};
        medias.Canal[c] = {static_cast<std::int16_t>(c), static_cast<std::int16_t>(-1000 * c)};
    }
    const QByteArray blob = hex("0100 0101 0102 0103 0104 0105 0106 0107 0108 0109 010a 010b 010c");
    const QByteArray blobMedias = hex("0000 0000  0100 18fc  0200 30f8  0300 48f4  0400 60f0"
                                      "0500 78ec  0600 90e8  0700 a8e4  0800 c0e0  0900 d8dc"
                                      "0a00 f0d8  0b00 08d5  0c00 20d1");
    EXPECT_EQ(CodificaAmostrasRegistro(amostras, 13, 1), blob);
    EXPECT_EQ(CodificaMediasRegistro(medias, 13, 2), blobMedias);
    EXPECT_EQ(DecodificaAmostrasRegistro(blob, 13, 1), amostras);
    const TMediasRegistro mediasLidas = DecodificaMediasRegistro(blobMedias, 13, 2);
    EXPECT_EQ(mediasLidas.Canal, medias.Canal);
    EXPECT_TRUE(mediasLidas.CanalTendenciaST.empty());

    // AmplR, NivelPTJ, NivelST and InclST share one layout: 13 float32.
    TMedidasCanais medidas{};
    medidas[0] = 1.5f;
    medidas[1] = -0.25f;
    medidas[12] = 100.0f;
    const QByteArray blobMedidas = hex("0000c03f 000080be" + std::string(10 * 8, '0') + "0000c842");
    EXPECT_EQ(CodificaMedidas(medidas), blobMedidas);
    EXPECT_EQ(DecodificaMedidas(blobMedidas), medidas);

    const TSensibilidadesCanais sensibilidades = {5, 10, 20, 10, 10, 10, 10, 10, 10, 10, 10, 10, 20};
    const QByteArray blobSensibilidades = hex("05 0a 14 0a 0a 0a 0a 0a 0a 0a 0a 0a 14");
    EXPECT_EQ(CodificaSensibilidades(sensibilidades), blobSensibilidades);
    EXPECT_EQ(DecodificaSensibilidades(blobSensibilidades), sensibilidades);

    TCoresCanais cores{};
    cores[0] = 0x000000FF;  // red
    cores[1] = 0x00FF0000;  // blue
    cores[12] = -1;
    const QByteArray blobCores = hex("ff000000 0000ff00" + std::string(10 * 8, '0') + "ffffffff");
    EXPECT_EQ(CodificaCores(cores), blobCores);
    EXPECT_EQ(DecodificaCores(blobCores), cores);
}

TEST(BlobsAmostras, SingleChannelRunsAndTrends)
{
    const TAmostras corrida = {1, -1, 300};
    EXPECT_EQ(CodificaCorrida(corrida, 3), hex("0100 ffff 2c01"));
    EXPECT_EQ(DecodificaCorrida(hex("0100 ffff 2c01"), 3), corrida);

    const std::vector<std::int32_t> fc = {72, 150, 181};
    EXPECT_EQ(CodificaTendenciaFC(fc), hex("48000000 96000000 b5000000"));
    EXPECT_EQ(DecodificaTendenciaFC(hex("48000000 96000000 b5000000")), fc);

    const std::vector<float> st = {-1.0f, 0.5f};
    EXPECT_EQ(CodificaTendenciaST(st), hex("000080bf 0000003f"));
    EXPECT_EQ(DecodificaTendenciaST(hex("000080bf 0000003f")), st);

    // An exam without trends stores null blobs.
    EXPECT_TRUE(CodificaTendenciaFC({}).isEmpty());
    EXPECT_TRUE(DecodificaTendenciaFC(QByteArray()).empty());
    EXPECT_TRUE(DecodificaTendenciaST(QByteArray()).empty());
}

TEST(BlobsAmostras, RecordsRoundTripAtTheirFullSizeAt600Hz)
{
    struct Caso {
        int canais;
        qsizetype bytesAmostras, bytesMedias;
    };
    for (const Caso c : {Caso{3, 26400, 2880}, Caso{12, 105600, 12480}, Caso{13, 114400, 12480}}) {
        SCOPED_TRACE(c.canais);
        TAmostrasCanais amostras;
        TMediasRegistro medias;
        for (const int canal : CanaisDoRegistro(c.canais)) {
            amostras[canal] = run(N600, canal);
            medias.Canal[canal] = run(M600, 100 + canal);
        }
        if (c.canais == 12)
            medias.CanalTendenciaST = run(M600, 99);

        const QByteArray blob = CodificaAmostrasRegistro(amostras, c.canais, N600);
        const QByteArray blobMedias = CodificaMediasRegistro(medias, c.canais, M600);
        EXPECT_EQ(blob.size(), c.bytesAmostras);
        EXPECT_EQ(TamanhoAmostrasRegistro(c.canais, N600), c.bytesAmostras);
        EXPECT_EQ(blobMedias.size(), c.bytesMedias);
        EXPECT_EQ(TamanhoMediasRegistro(c.canais, M600), c.bytesMedias);
        EXPECT_EQ(DecodificaAmostrasRegistro(blob, c.canais, N600), amostras);
        const TMediasRegistro lidas = DecodificaMediasRegistro(blobMedias, c.canais, M600);
        EXPECT_EQ(lidas.Canal, medias.Canal);
        EXPECT_EQ(lidas.CanalTendenciaST, medias.CanalTendenciaST);
    }
    // A RITMO channel is the same bytes as that channel's run in a 13-channel record.
    TAmostrasCanais amostras;
    for (int canal = 0; canal < NumeroCanais; ++canal)
        amostras[canal] = run(N600, canal);
    const QByteArray registro = CodificaAmostrasRegistro(amostras, 13, N600);
    EXPECT_EQ(CodificaCorrida(amostras[7], N600), registro.mid(7 * 2 * N600, 2 * N600));
    EXPECT_EQ(DecodificaCorrida(registro.mid(7 * 2 * N600, 2 * N600), N600), amostras[7]);
}

TEST(BlobsAmostras, WrongLengthsAndLayoutsAreRefusedWithTheSizesInTheMessage)
{
    struct Caso {
        const char *nome;
        std::function<void()> decodifica;
        const char *mensagemContem; // the bytes found, then what the layout asks for
    };
    const QByteArray registro13 = QByteArray(13 * 2 * N600, '\0');
    const Caso casos[] = {
        {"Amostras one byte short", [] { DecodificaAmostrasRegistro(QByteArray(26399, 0), 3, N600); }, "26399 bytes; o formato pede 26400"},
        {"Amostras one sample long", [] { DecodificaAmostrasRegistro(QByteArray(26402, 0), 3, N600); }, "26402 bytes; o formato pede 26400"},
        {"13-channel Amostras read as 3", [&] { DecodificaAmostrasRegistro(registro13, 3, N600); }, "114400 bytes; o formato pede 26400"},
        {"Amostras empty", [] { DecodificaAmostrasRegistro(QByteArray(), 13, N600); }, "0 bytes; o formato pede 114400"},
        {"12-channel Medias without the ST beat", [] { DecodificaMediasRegistro(QByteArray(12 * 2 * M600, 0), 12, M600); }, "11520 bytes; o formato pede 12480"},
        {"3-channel Medias with 13 beats", [] { DecodificaMediasRegistro(QByteArray(13 * 2 * M600, 0), 3, M600); }, "12480 bytes; o formato pede 2880"},
        {"measures", [] { DecodificaMedidas(QByteArray(48, 0)); }, "48 bytes; o formato pede 52"},
        {"sensitivities", [] { DecodificaSensibilidades(QByteArray(52, 0)); }, "52 bytes; o formato pede 13"},
        {"colours", [] { DecodificaCores(QByteArray(13, 0)); }, "13 bytes; o formato pede 52"},
        {"rhythm channel", [] { DecodificaCorrida(QByteArray(2 * N600 - 1, 0), N600); }, "8799 bytes; o formato pede 8800"},
        {"averaged beat given as a rhythm channel", [] { DecodificaCorrida(QByteArray(2 * M600, 0), N600); }, "960 bytes; o formato pede 8800"},
        {"heart-rate trend", [] { DecodificaTendenciaFC(QByteArray(7, 0)); }, "7 bytes; o formato pede um m\xfaltiplo de 4"},
        {"ST trend", [] { DecodificaTendenciaST(QByteArray(2, 0)); }, "2 bytes; o formato pede um m\xfaltiplo de 4"},
        {"channel count 5", [] { DecodificaAmostrasRegistro(QByteArray(5 * 2 * N600, 0), 5, N600); }, "inv\xe1lido: 5"},
        {"channel count 0", [] { TamanhoMediasRegistro(0, M600); }, "inv\xe1lido: 0"},
        {"no samples per channel", [] { DecodificaCorrida(QByteArray(), 0); }, "inv\xe1lido: 0"},
        {"coding a short run", [] { CodificaCorrida(TAmostras(N600 - 1), N600); }, "4399 amostras; o formato pede 4400"},
        {"coding a record with a channel missing", [] { CodificaAmostrasRegistro(TAmostrasCanais{}, 3, N600); }, "Canal 0 do registro com 0 amostras"},
        {"coding a 12-channel record without the ST beat",
         [] {
             TMediasRegistro m;
             for (int c = 0; c < 12; ++c)
                 m.Canal[c] = TAmostras(M600);
             CodificaMediasRegistro(m, 12, M600);
         },
         "tend\xeancia de ST com 0 amostras"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        try {
            c.decodifica();
            ADD_FAILURE() << "no exception";
        } catch (const EBlobInvalido &e) {
            EXPECT_NE(std::string(e.what()).find(c.mensagemContem), std::string::npos) << e.what();
        }
    }
}

} // namespace

// TFifo: reads, compaction at the limit, writes that always append, and the way review and
// printing use it (blobs of strip records and rhythm rows passing through one queue).
#include "records/TFifo.h"

#include "records/BlobsAmostras.h"

#include <gtest/gtest.h>

#include <random>

namespace {

QByteArray bytes(int n, int primeiro = 0)
{
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<char>(primeiro + i);
    return b;
}

QByteArray le(TFifo &fifo, int n)
{
    QByteArray b(n, '\0');
    b.resize(fifo.Le(b.data(), n));
    return b;
}

TEST(TFifo, ReadingMoreThanHeldGivesWhatIsHeldThenNothing)
{
    TFifo fifo(100);
    fifo.Escreve(bytes(10));
    EXPECT_EQ(fifo.GetRestante(), 10);
    EXPECT_EQ(le(fifo, 16), bytes(10));
    EXPECT_EQ(fifo.GetRestante(), 0);
    EXPECT_EQ(le(fifo, 16), QByteArray());
    char c;
    EXPECT_EQ(fifo.Le(&c, 0), 0);
    EXPECT_EQ(fifo.Le(&c, -1), 0);
}

TEST(TFifo, CompactsWhenTheReadPositionReachesTheLimit)
{
    struct Caso {
        const char *nome;
        int escritos, lidos;
        int posicao, tamanho; // after the read
    };
    const Caso casos[] = {
        {"below the limit: nothing moves", 12, 7, 7, 12},
        {"at the limit at the end of the data: empty", 8, 8, 0, 0},
        {"at the limit with bytes unread: they move to the start", 12, 8, 0, 4},
        {"past the limit in one read", 12, 10, 0, 2},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TFifo fifo(8);
        fifo.Escreve(bytes(c.escritos));
        EXPECT_EQ(le(fifo, c.lidos), bytes(c.lidos));
        EXPECT_EQ(fifo.GetPosicaoLeitura(), c.posicao);
        EXPECT_EQ(fifo.GetTamanho(), c.tamanho);
        EXPECT_EQ(fifo.GetRestante(), c.escritos - c.lidos);
        // The unread bytes come next, in order.
        EXPECT_EQ(le(fifo, 100), bytes(c.escritos - c.lidos, c.lidos));
    }
}

TEST(TFifo, AWriteAfterAPartialReadAppendsInsteadOfOverwritingUnreadBytes)
{
    {
        TFifo fifo(100);
        fifo.Escreve(bytes(6));
        EXPECT_EQ(le(fifo, 2), bytes(2));
        fifo.Escreve(bytes(4, 50));
        EXPECT_EQ(fifo.GetRestante(), 8);
        EXPECT_EQ(le(fifo, 100), bytes(4, 2) + bytes(4, 50));
    }
    {
        // Just after a compaction the unread tail sits at the start of the queue.
        TFifo fifo(4);
        fifo.Escreve(bytes(6));
        EXPECT_EQ(le(fifo, 4), bytes(4));
        ASSERT_EQ(fifo.GetPosicaoLeitura(), 0);
        fifo.Escreve(bytes(3, 50));
        EXPECT_EQ(le(fifo, 100), bytes(2, 4) + bytes(3, 50));
    }
}

TEST(TFifo, StripRecordBlobsReadInTurn)
{
    // Write a blob, read all of it, then write the next.
    constexpr int N = 4400, M = 480, C = 3;
    records::TAmostrasCanais amostras;
    records::TMediasRegistro medias;
    for (const int canal : records::CanaisDoRegistro(C)) {
        amostras[canal] = records::TAmostras(N, static_cast<std::int16_t>(canal - 1000));
        medias.Canal[canal] = records::TAmostras(M, static_cast<std::int16_t>(canal + 7));
    }
    TFifo fifo(200000);
    for (int registro = 0; registro < 10; ++registro) {
        SCOPED_TRACE(registro);
        fifo.Escreve(records::CodificaAmostrasRegistro(amostras, C, N));
        EXPECT_EQ(records::DecodificaAmostrasRegistro(le(fifo, C * 2 * N), C, N), amostras);
        fifo.Escreve(records::CodificaMediasRegistro(medias, C, M));
        EXPECT_EQ(records::DecodificaMediasRegistro(le(fifo, C * 2 * M), C, M).Canal, medias.Canal);
        EXPECT_LT(fifo.GetTamanho(), 200000 + C * 2 * N);
    }
}

TEST(TFifo, AnyInterleavingOfWritesAndReadsDeliversTheBytesInOrder)
{
    // Rhythm rows of a long strip pass through with reads of other sizes; the queue stays
    // bounded by the limit plus what is unread.
    std::mt19937 gerador(12345);
    std::uniform_int_distribution<int> tamanho(1, 9000);
    constexpr int Limite = 20000;
    TFifo fifo(Limite);
    QByteArray escrito, lido;
    for (int passo = 0; passo < 400; ++passo) {
        if (gerador() % 2 == 0) {
            const QByteArray b = bytes(tamanho(gerador), passo);
            escrito += b;
            fifo.Escreve(b);
        } else {
            lido += le(fifo, tamanho(gerador));
        }
        ASSERT_EQ(fifo.GetRestante(), escrito.size() - lido.size());
        ASSERT_LT(fifo.GetPosicaoLeitura(), Limite);
    }
    lido += le(fifo, static_cast<int>(escrito.size()));
    EXPECT_EQ(lido, escrito);
}

} // namespace

// The exchange file's reader primitives over UTF-16LE text with raw blob bytes: what each one
// consumes, and an early end that throws its message and leaves the position as it was.
#include "platform/text/Cp1252.h"
#include "platform/text/StringTable.h"
#include "records/EValorForaDoIntervaloException.h"
#include "records/TLeitorDeExame.h"
#include "tests/support/PrintQString.h"

#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

namespace {

QByteArray Utf16(QStringView texto)
{
    QByteArray b(2 * texto.size(), Qt::Uninitialized);
    qToLittleEndian<char16_t>(texto.utf16(), texto.size(), b.data());
    return b;
}

TEST(LeitorDeExame, ReadsValuesSeparatorsBlobsAndSkipsWhiteSpaceAndBlocks)
{
    // A field record, a blob of 3 bytes with its pad byte, white space, a block's three line
    // feeds spread over the text, then the next block.
    QByteArray dados = Utf16(u"Obs;4;a;b\n;Amostra;3;");
    dados += QByteArray("\x01\x02\x03\x00", 4);
    dados += Utf16(u";\n\r\t T;x\ny\n\n\nTabela1;\n\n");
    TLeitorDeExame l(dados);

    EXPECT_EQ(l.leAteSeparador(), "Obs");
    EXPECT_EQ(l.leAteSeparador(), "4");
    EXPECT_EQ(l.leNumeroDeCaracteres(4), "a;b\n"); // a ";" inside is part of the value
    EXPECT_EQ(l.leAteSeparador(), "");
    EXPECT_EQ(l.leAteSeparador(), "Amostra");
    EXPECT_EQ(l.leAteSeparador(), "3");
    EXPECT_EQ(l.leNumeroDeBytes(3), QByteArray("\x01\x02\x03", 3));
    EXPECT_EQ(l.leNumeroDeBytes(1), QByteArray(1, '\0'));
    EXPECT_EQ(l.leAteSeparador(), "");
    l.PulaEspacos(); // line feed, carriage return, tab, blank
    EXPECT_EQ(l.leNumeroDeCaracteres(1), "T");
    l.PulaEspacos(); // nothing to pass
    EXPECT_EQ(l.leAteSeparador(), "");
    l.PulaBloco(); // the line feeds after "x" and "y" and the first of the three after "y"
    EXPECT_EQ(l.leNumeroDeCaracteres(1), "\n");
    EXPECT_EQ(l.leAteSeparador(), "Tabela1");
    l.PulaEspacos();
    EXPECT_TRUE(l.Fim());
    l.PulaEspacos(); // at the end: nothing happens
    l.PulaBloco();
    EXPECT_EQ(l.Restante(), 0);
    EXPECT_EQ(l.leNumeroDeCaracteres(0), "");
    EXPECT_EQ(l.leNumeroDeBytes(0), QByteArray());

    TLeitorDeExame semFim(Utf16(u"ab\ncd"));
    semFim.PulaBloco(); // fewer than three line feeds: to the end
    EXPECT_EQ(semFim.Restante(), 0);
}

TEST(LeitorDeExame, AnEarlyEndThrowsItsMessageRestoresTheCursorAndLeavesThePosition)
{
    struct Caso {
        const char *nome;
        QByteArray dados;
        std::function<void(TLeitorDeExame &)> le;
        int mensagem;
    };
    QByteArray kb = Utf16(u"x;");
    kb += QByteArray(1022, 'z'); // 1 KB
    const Caso casos[] = {
        {"no separator", Utf16(u"x;abc"), [](TLeitorDeExame &l) { l.leAteSeparador(); }, 45148},
        {"half a character", Utf16(u"x;") + "a", [](TLeitorDeExame &l) { l.leAteSeparador(); }, 45148},
        {"at the end", Utf16(u"x;"), [](TLeitorDeExame &l) { l.leAteSeparador(); }, 45148},
        {"characters short", Utf16(u"x;abc"), [](TLeitorDeExame &l) { l.leNumeroDeCaracteres(4); }, 45147},
        {"negative characters", Utf16(u"x;abc"), [](TLeitorDeExame &l) { l.leNumeroDeCaracteres(-1); }, 45147},
        {"bytes short", Utf16(u"x;abc"), [](TLeitorDeExame &l) { l.leNumeroDeBytes(7); }, 45146},
        {"4,000,000,000 bytes of 1 KB", kb, [](TLeitorDeExame &l) { l.leNumeroDeBytes(4'000'000'000LL); }, 45146},
        {"negative bytes", Utf16(u"x;abc"), [](TLeitorDeExame &l) { l.leNumeroDeBytes(-2); }, 45146},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        int restauracoes = 0;
        TLeitorDeExame l(c.dados, [&] { ++restauracoes; });
        ASSERT_EQ(l.leAteSeparador(), "x");
        const qint64 antes = l.Posicao();
        try {
            c.le(l);
            ADD_FAILURE() << "no exception";
        } catch (const EValorForaDoIntervaloException &e) {
            EXPECT_EQ(platform::text::fromCp1252(e.what()), platform::text::LoadStr(c.mensagem));
        }
        EXPECT_EQ(restauracoes, 1);
        EXPECT_EQ(l.Posicao(), antes);
    }
    EXPECT_EQ(platform::text::LoadStr(45148), "leAteSeparador: Final do arquivo encontrado precocemente.");
    EXPECT_STREQ(EValorForaDoIntervaloException().what(), "");
}

} // namespace

#include "platform/text/Cp1252.h"

#include <gtest/gtest.h>

using namespace platform::text;

TEST(Cp1252, EveryByteRoundTrips)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(char(b));
    const QString text = fromCp1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(toCp1252(text), all);
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(toCp1252(text.mid(b, 1)), std::string(1, char(b))) << "byte " << b;
}

TEST(Cp1252, BytesMapToTheirCharacters)
{
    const struct {
        unsigned char byte;
        char16_t ch;
    } cases[] = {
        // The five bytes the code page leaves undefined keep their value.
        {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D},
        {0x80, 0x20AC}, {0x95, 0x2022}, {0x9F, 0x0178}, {0xE7, 0x00E7}, {0xA0, 0x00A0},
        {0x41, u'A'},   {0x00, 0x0000},
    };
    for (const auto &c : cases) {
        const QString s = fromCp1252(std::string(1, char(c.byte)));
        ASSERT_EQ(s.size(), 1);
        EXPECT_EQ(s[0].unicode(), c.ch) << "byte " << int(c.byte);
    }
}

TEST(Cp1252, CharactersOutsideThePageBecomeQuestionMarks)
{
    EXPECT_EQ(toCp1252(QStringLiteral("Atenção!")), "Aten\xE7\xE3o!");
    EXPECT_EQ(toCp1252(QString::fromUtf8("a\u4E2Db")), "a?b");
    // A surrogate pair is one character: one '?'.
    EXPECT_EQ(toCp1252(QString::fromUtf8("x\U0001F600y")), "x?y");
    // U+0080 is not in the page (byte 0x80 is the euro sign).
    EXPECT_EQ(toCp1252(QString(QChar(0x0080))), "?");
    EXPECT_EQ(toCp1252(QString::fromUtf8("\u20AC")), "\x80");
}

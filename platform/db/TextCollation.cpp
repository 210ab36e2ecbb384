#include "platform/db/TextCollation.h"

#include <array>

namespace platform::db {

namespace {

// Base letter, folded to small, of the characters up to U+00FF; others are worked out.
struct BaseTable {
    std::array<char16_t, 256> base{};
    BaseTable()
    {
        for (int c = 0; c < 256; ++c) {
            QChar ch(static_cast<char16_t>(c));
            QString d = ch.decomposition();
            QChar b = (ch.decompositionTag() == QChar::Canonical && !d.isEmpty()) ? d.at(0) : ch;
            base[c] = b.toCaseFolded().unicode();
        }
    }
};

const BaseTable &table()
{
    static const BaseTable t;
    return t;
}

char16_t baseOf(char16_t c)
{
    if (c < 256)
        return table().base[c];
    QChar ch(c);
    if (ch.decompositionTag() == QChar::Canonical) {
        QString d = ch.decomposition();
        if (!d.isEmpty())
            return d.at(0).toCaseFolded().unicode();
    }
    return ch.toCaseFolded().unicode();
}

char16_t foldOf(char16_t c) { return QChar(c).toCaseFolded().unicode(); }

template <typename Map> int compareMapped(const QString &a, const QString &b, Map map)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = map(a.at(i).unicode());
        char16_t y = map(b.at(i).unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return 0;
}

} // namespace

int compareText(const QString &a, const QString &b, bool caseInsensitive)
{
    if (int r = compareMapped(a, b, baseOf))
        return r;
    if (int r = compareMapped(a, b, foldOf))
        return r;
    if (caseInsensitive)
        return 0;
    // Same letters and accents: small before capital at the first difference.
    for (qsizetype i = 0; i < a.size(); ++i) {
        QChar x = a.at(i), y = b.at(i);
        if (x != y) {
            if (x.isLower() != y.isLower())
                return x.isLower() ? -1 : 1;
            return x.unicode() < y.unicode() ? -1 : 1;
        }
    }
    return 0;
}

} // namespace platform::db

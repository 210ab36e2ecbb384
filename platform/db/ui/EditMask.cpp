#include "platform/db/ui/EditMask.h"

#include <QStringList>

namespace platform::db {

namespace {

// Characters QLineEdit's input masks give a meaning to.
bool qtSpecial(QChar c)
{
    return QStringLiteral("AaNnXx90Dd#HhBb><![]{}\\;").contains(c);
}

} // namespace

EditMask::EditMask(const QString &mask)
{
    if (mask.isEmpty())
        return;
    // The last two ";" parts, when present, are the literal flag and the blank character.
    QString body = mask;
    QChar blank = QLatin1Char('_');
    const QStringList parts = mask.split(QLatin1Char(';'));
    if (parts.size() >= 3 && parts[parts.size() - 1].size() == 1 && parts[parts.size() - 2].size() <= 1) {
        blank = parts.last().at(0);
        saveLiterals_ = parts[parts.size() - 2] != QLatin1String("0");
        body = parts.mid(0, parts.size() - 2).join(QLatin1Char(';'));
    } else if (parts.size() == 2 && parts[1].size() <= 1) {
        saveLiterals_ = parts[1] != QLatin1String("0");
        body = parts[0];
    }
    const auto literal = [&](QChar c) {
        literals_ += c;
        if (qtSpecial(c))
            qtMask_ += QLatin1Char('\\');
        qtMask_ += c;
    };
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        switch (c.unicode()) {
        case '0': qtMask_ += QLatin1Char('9'); break;
        case '9': qtMask_ += QLatin1Char('0'); break;
        case '#': qtMask_ += QLatin1Char('#'); break;
        case 'L': qtMask_ += QLatin1Char('A'); break;
        case 'l': qtMask_ += QLatin1Char('a'); break;
        case 'A': qtMask_ += QLatin1Char('N'); break;
        case 'a': qtMask_ += QLatin1Char('n'); break;
        case 'C': qtMask_ += QLatin1Char('X'); break;
        case 'c': qtMask_ += QLatin1Char('x'); break;
        case '!': break;
        case '>':
            if (i + 1 < body.size() && body.at(i + 1) == QLatin1Char('<')) {
                qtMask_ += QLatin1Char('!');
                ++i;
            } else {
                qtMask_ += QLatin1Char('>');
            }
            break;
        case '<':
            if (i + 1 < body.size() && body.at(i + 1) == QLatin1Char('>')) {
                qtMask_ += QLatin1Char('!');
                ++i;
            } else {
                qtMask_ += QLatin1Char('<');
            }
            break;
        case '\\':
            if (i + 1 < body.size())
                literal(body.at(++i));
            break;
        case '_': literal(QLatin1Char(' ')); break;
        default: literal(c); break;
        }
    }
    qtMask_ += QLatin1Char(';');
    qtMask_ += blank;
}

bool EditMask::isBlank(const QString &text) const
{
    for (QChar c : text)
        if (!literals_.contains(c) && !c.isSpace())
            return false;
    return true;
}

QString EditMask::fieldText(const QString &text) const
{
    if (saveLiterals_)
        return text;
    QString out;
    for (QChar c : text)
        if (!literals_.contains(c))
            out += c;
    return out;
}

} // namespace platform::db

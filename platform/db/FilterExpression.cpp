#include "platform/db/FilterExpression.h"

#include "platform/db/DataSetError.h"
#include "platform/db/RowOrder.h"
#include "platform/db/TField.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Errors.h"

namespace platform::db {

class FilterParser {
public:
    FilterParser(const QString &text, const FilterExpression::FieldLookup &lookup)
        : text_(text), lookup_(lookup)
    {
    }

    FilterExpression run()
    {
        skipBlanks();
        if (pos_ >= text_.size())
            return out_;
        out_.root_ = expression();
        skipBlanks();
        if (pos_ < text_.size())
            fail(QStringLiteral("unexpected '%1' at position %2").arg(text_.mid(pos_, 12)).arg(pos_ + 1));
        return out_;
    }

private:
    using Node = FilterExpression::Node;

    [[noreturn]] void fail(const QString &what) const
    {
        raiseDataSetError(QStringLiteral("Invalid filter \"%1\": %2").arg(text_, what));
    }

    void skipBlanks()
    {
        while (pos_ < text_.size() && text_.at(pos_).isSpace())
            ++pos_;
    }

    static bool identStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
    static bool identPart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

    // The next word when it is the keyword, consumed.
    bool keyword(const char *word)
    {
        skipBlanks();
        const QString w = QString::fromLatin1(word);
        if (text_.mid(pos_, w.size()).compare(w, Qt::CaseInsensitive) != 0)
            return false;
        const qsizetype end = pos_ + w.size();
        if (end < text_.size() && identPart(text_.at(end)))
            return false;
        pos_ = end;
        return true;
    }

    int add(Node n)
    {
        out_.nodes_.push_back(std::move(n));
        return int(out_.nodes_.size()) - 1;
    }

    int expression()
    {
        int left = term();
        while (keyword("OR")) {
            Node n;
            n.kind = Node::Or;
            n.left = left;
            n.right = term();
            left = add(std::move(n));
        }
        return left;
    }

    int term()
    {
        int left = factor();
        while (keyword("AND")) {
            Node n;
            n.kind = Node::And;
            n.left = left;
            n.right = factor();
            left = add(std::move(n));
        }
        return left;
    }

    int factor()
    {
        skipBlanks();
        if (pos_ >= text_.size())
            fail(QStringLiteral("a condition is missing at the end"));
        if (text_.at(pos_) == QLatin1Char('(')) {
            ++pos_;
            int inner = expression();
            skipBlanks();
            if (pos_ >= text_.size() || text_.at(pos_) != QLatin1Char(')'))
                fail(QStringLiteral("')' expected at position %1").arg(pos_ + 1));
            ++pos_;
            return inner;
        }
        return comparison();
    }

    int comparison()
    {
        const qsizetype start = pos_;
        if (!identStart(text_.at(pos_)))
            fail(QStringLiteral("field name expected at position %1").arg(pos_ + 1));
        while (pos_ < text_.size() && identPart(text_.at(pos_)))
            ++pos_;
        const QString name = text_.mid(start, pos_ - start);
        const TField *field = lookup_(name);
        if (!field)
            fail(QStringLiteral("field '%1' not found").arg(name));
        if (field->DataType() == FieldType::Blob)
            fail(QStringLiteral("field '%1' cannot be compared").arg(name));

        Node n;
        n.field = field->Index();
        skipBlanks();
        if (text_.mid(pos_, 2) == QLatin1String("<>")) {
            n.kind = Node::NotEqual;
            pos_ += 2;
        } else if (pos_ < text_.size() && text_.at(pos_) == QLatin1Char('=')) {
            n.kind = Node::Equal;
            ++pos_;
        } else {
            fail(QStringLiteral("'=' or '<>' expected after '%1'").arg(name));
        }
        n.literal = literal(*field);
        return add(std::move(n));
    }

    Value literal(const TField &field)
    {
        skipBlanks();
        if (pos_ >= text_.size())
            fail(QStringLiteral("a value is missing after '%1'").arg(field.FieldName()));
        const QChar c = text_.at(pos_);
        if (c == QLatin1Char('\'')) {
            QString s;
            ++pos_;
            for (;;) {
                if (pos_ >= text_.size())
                    fail(QStringLiteral("the text after '%1' has no closing quote").arg(field.FieldName()));
                if (text_.at(pos_) == QLatin1Char('\'')) {
                    if (pos_ + 1 < text_.size() && text_.at(pos_ + 1) == QLatin1Char('\'')) {
                        s += QLatin1Char('\'');
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                s += text_.at(pos_++);
            }
            if (field.DataType() == FieldType::String)
                return s; // compared as written, never cut to the field's size
            return converted(field, s);
        }
        if (c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.')) {
            const qsizetype start = pos_;
            if (c == QLatin1Char('-'))
                ++pos_;
            while (pos_ < text_.size() && (text_.at(pos_).isDigit() || text_.at(pos_) == QLatin1Char('.')))
                ++pos_;
            bool ok = false;
            const double v = text_.mid(start, pos_ - start).toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("'%1' is not a number").arg(text_.mid(start, pos_ - start)));
            switch (field.DataType()) {
            case FieldType::Integer:
            case FieldType::SmallInt:
            case FieldType::BigInt:
            case FieldType::Float: return v;
            default: fail(QStringLiteral("field '%1' is not numeric").arg(field.FieldName()));
            }
        }
        fail(QStringLiteral("a quoted text or a number expected after '%1'").arg(field.FieldName()));
    }

    Value converted(const TField &field, const QString &s)
    {
        try {
            return field.Coerce(s);
        } catch (const platform::EConvertError &e) {
            fail(platform::text::fromCp1252(e.what()));
        } catch (const EDatabaseError &e) {
            fail(platform::text::fromCp1252(e.what()));
        }
    }

    const QString &text_;
    const FilterExpression::FieldLookup &lookup_;
    qsizetype pos_ = 0;
    FilterExpression out_;
};

FilterExpression FilterExpression::parse(const QString &text, const FieldLookup &lookup)
{
    return FilterParser(text, lookup).run();
}

bool FilterExpression::eval(int index, const std::vector<Value> &row) const
{
    const Node &n = nodes_[size_t(index)];
    switch (n.kind) {
    case Node::Or: return eval(n.left, row) || eval(n.right, row);
    case Node::And: return eval(n.left, row) && eval(n.right, row);
    case Node::Equal:
    case Node::NotEqual: {
        const Value &v = row[size_t(n.field)];
        const bool equal = !isNull(v) && !isNull(n.literal) && compareValues(v, n.literal, false) == 0;
        return n.kind == Node::Equal ? equal : !equal;
    }
    }
    return false;
}

} // namespace platform::db

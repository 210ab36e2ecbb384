#pragma once
// The filter grammar of client datasets:
//   expression := term { OR term }
//   term       := factor { AND factor }
//   factor     := "(" expression ")" | field ( "=" | "<>" ) literal
//   literal    := 'text' (a quote inside doubled: 'D''Avila') | number (-12, 3.5)
// Keywords and field names ignore letter case. Text compares exactly (letter case counts);
// numbers by value; a date, time or date-time field takes its literal as text in the regional
// format ('25/12/2024'). A null field equals nothing and differs from everything.
// Window thread only (that of the dataset); plain value type.

#include "platform/db/Value.h"

#include <QString>
#include <functional>
#include <vector>

namespace platform::db {

class TField;

class FilterExpression {
public:
    using FieldLookup = std::function<const TField *(const QString &name)>;

    FilterExpression() = default; // accepts every row

    // Raises EDatabaseError naming the text and what is wrong with it.
    static FilterExpression parse(const QString &text, const FieldLookup &lookup);

    bool empty() const { return nodes_.empty(); }
    bool matches(const std::vector<Value> &row) const { return nodes_.empty() || eval(root_, row); }

private:
    friend class FilterParser;
    struct Node {
        enum Kind { Or, And, Equal, NotEqual } kind = Equal;
        int left = -1, right = -1; // Or, And
        int field = -1;            // Equal, NotEqual
        Value literal;
    };
    bool eval(int node, const std::vector<Value> &row) const;

    std::vector<Node> nodes_;
    int root_ = -1;
};

} // namespace platform::db

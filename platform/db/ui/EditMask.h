#pragma once
// The class library's edit masks ("00/00/0000", "!90:00;1;_") on Qt line edits: the mask
// translated to QLineEdit's input-mask syntax, the check of a typed text against it and the
// text a field receives. Window thread only (it serves widgets); plain value type.
//
// Mask characters: 0 digit, 9 optional digit, # optional digit or sign, L letter, l optional
// letter, A letter or digit, a optional one, C any character, c optional one, > upper case,
// < lower case, <> no case change, \ next character literal, ! (optional characters as
// leading blanks: dropped, Qt fills in typing order), _ a blank; anything else is literal.
// After the mask, ";0" keeps the literals out of the field's text (";1", the default, keeps
// them in) and ";x" makes x the blank character ("_" by default).

#include <QString>
#include <stdexcept>

namespace platform::db {

// A typed text that does not fill its edit mask. The class library's class of that error, so
// the application's exception handler tells it apart; the message is 8-bit.
class EDBEditError : public std::runtime_error {
public:
    EDBEditError() : std::runtime_error("Invalid input value.  Use escape key to abandon changes") {}
};

class EditMask {
public:
    explicit EditMask(const QString &mask = QString());

    bool empty() const { return qtMask_.isEmpty(); }
    const QString &qtMask() const { return qtMask_; } // for QLineEdit::setInputMask
    bool saveLiterals() const { return saveLiterals_; }

    // text: what QLineEdit::text() gives under qtMask() (literals, blanks left out).
    bool isBlank(const QString &text) const;          // nothing typed
    QString fieldText(const QString &text) const;     // what the field receives

private:
    QString qtMask_;
    QString literals_; // literal characters of the mask
    bool saveLiterals_ = true;
};

} // namespace platform::db

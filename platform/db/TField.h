#pragma once
// One field of a client dataset: its definition, its display and edit shapes, and typed access
// to its value in the dataset's active row (the current row when browsing, the row being
// edited or inserted, the search key while setting a key). Window thread only (that of its
// dataset); owned by its dataset, which keeps it as long as the dataset lives.

#include "platform/db/TFieldDef.h"
#include "platform/db/Value.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class QIODevice;

namespace platform::db {

class TClientDataSet;

class TField {
public:
    TField(TClientDataSet &dataSet, const TFieldDef &def, int index);
    TField(const TField &) = delete;
    TField &operator=(const TField &) = delete;

    TClientDataSet &DataSet() const { return dataSet_; }
    const QString &FieldName() const { return def_.Name; }
    FieldType DataType() const { return def_.DataType; }
    int Size() const { return def_.Size; }  // characters of a String field
    int Index() const { return index_; }    // position in the dataset's fixed field order
    const TFieldDef &Def() const { return def_; }

    bool Required() const { return def_.Required; }
    void SetRequired(bool required) { def_.Required = required; }
    bool InKey() const { return def_.InKey; }
    void SetInKey(bool inKey) { def_.InKey = inKey; }

    // Shapes used by bound controls: DisplayFormat for showing, EditFormat for the text being
    // edited (numbers), EditMask for typing ("00/00/0000", "!90:00;1;_").
    const QString &DisplayLabel() const { return displayLabel_.isEmpty() ? def_.Name : displayLabel_; }
    void SetDisplayLabel(const QString &label) { displayLabel_ = label; }
    int DisplayWidth() const { return displayWidth_; } // 0: the control decides
    void SetDisplayWidth(int width) { displayWidth_ = width; }
    const QString &DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const QString &format) { displayFormat_ = format; }
    const QString &EditFormat() const { return editFormat_; }
    void SetEditFormat(const QString &format) { editFormat_ = format; }
    const QString &EditMask() const { return editMask_; }
    void SetEditMask(const QString &mask) { editMask_ = mask; }

    bool IsNull() const;
    void Clear();

    // Values. Reading a null gives "", 0, 0.0, an invalid date-time, false or empty bytes.
    // Reading a blob of a row fetched without its blobs (TDataSetProvider::FetchBlobsOnDemand)
    // reads that row's blobs from the database first; EDatabaseError when it cannot.
    // Writing needs the dataset in Edit, Insert or SetKey state. An empty text or byte array
    // writes null. A String field keeps at most Size characters (longer text is cut, as the
    // class library does) and only what Windows-1252 can hold (other characters become '?'),
    // so the value compares as the database will store it. Texts convert through the regional
    // settings; a text that does not convert raises platform::EConvertError and leaves the
    // value as it was.
    Value AsVariant() const;
    void SetAsVariant(const Value &value);
    QString AsString() const;
    void SetAsString(const QString &text);
    qint32 AsInteger() const;
    void SetAsInteger(qint32 value);
    double AsFloat() const;
    void SetAsFloat(double value);
    // Date fields give midnight of their day; time fields the time on 30/12/1899. Date-times
    // are wall-clock values (held with Qt::UTC so no daylight-saving gap can move them).
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime &value);
    // Numbers: not 0. Text: starts with T, t, Y, y, S or s; written as "True" or "False".
    bool AsBoolean() const;
    void SetAsBoolean(bool value);
    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray &bytes);

    // The value this row had when it was fetched (or when its changes were last merged),
    // whatever was cached since; null for a row inserted since then.
    Value OldValue() const;

    // The value shown: DisplayFormat applied (FormatFloat for numbers, FormatDateTime for dates
    // and times), else the plain text.
    QString DisplayText() const;
    // The value as a control edits it (EditFormat for numbers); SetText parses like SetAsString.
    QString Text() const;
    void SetText(const QString &text) { SetAsString(text); }
    // The same for a value of this field held elsewhere (another row shown in a grid).
    QString DisplayTextOf(const Value &value) const;
    QString TextOf(const Value &value) const;

    // Blobs (also String fields, as Windows-1252 bytes): every remaining byte of the stream
    // becomes the value; the value is written at the stream's current position.
    void LoadFromStream(QIODevice &stream);
    void SaveToStream(QIODevice &stream) const;
    qint64 BlobSize() const;

    // The value converted to this field's type and size, as SetAsVariant stores it.
    Value Coerce(const Value &value) const;

private:
    const Value &current() const;
    static QString stringOf(const Value &value);
    void assign(Value value);
    [[noreturn]] void accessError(const char *asType) const;

    TClientDataSet &dataSet_;
    TFieldDef def_;
    int index_;
    QString displayLabel_;
    int displayWidth_ = 0;
    QString displayFormat_;
    QString editFormat_;
    QString editMask_;
};

} // namespace platform::db

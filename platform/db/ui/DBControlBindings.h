#pragma once
// Data-aware controls: a line edit, memo, check box or combo box bound to one field of a client
// dataset, a look-up list over the rows of a dataset and a picture shown from a blob field, as
// the class library's data-aware controls behave. The control shows the field of
// the dataset's active row and follows it; the first change the user makes puts the dataset in
// Edit (through its events: a silent abort there refuses the change); the typed value reaches
// the field when the control loses the focus or the dataset posts. A text that does not fill
// the field's edit mask raises EDBEditError, one that does not convert platform::EConvertError;
// raised from the user's action they go to the application's exception handler
// (platform::ui::HandleEscapedException) with the control as sender, raised from a post they
// reach whoever posted.
//
// Window thread only. A binding is a child of its control (destroyed with it); it does not own
// the dataset, and forgets it when the dataset is destroyed first.

#include "platform/db/DataSetObserver.h"
#include "platform/db/ui/EditMask.h"

#include "platform/db/Value.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace platform::db {

class TClientDataSet;
class TField;

class DBFieldBinding : public QObject, public DataSetObserver {
    Q_OBJECT
public:
    ~DBFieldBinding() override;

    TClientDataSet *DataSet() const { return dataSet_; }
    const QString &FieldName() const { return fieldName_; }
    TField *Field() const; // nullptr when the dataset is closed or lacks the field

    // The field a control is bound to, or nullptr: lets the exception handler word its message
    // by the field's type.
    static TField *BoundField(const QObject *control);

    void DataSetEvent(TClientDataSet &dataSet, DataEvent event, const TField *field) override;

protected:
    DBFieldBinding(QObject *control, TClientDataSet &dataSet, const QString &fieldName);
    // Shows the field's value.
    virtual void refresh() = 0;
    // Writes what the control holds into the field (UpdateRecord).
    virtual void commit() {}
    // Dataset in Edit (or Insert) before the control changes the field; true when it is.
    bool beginEdit();
    void report(); // the current exception to the application's handler
    bool writing_ = false;

private:
    TClientDataSet *dataSet_;
    QString fieldName_;
};

class DBEditBinding : public DBFieldBinding {
    Q_OBJECT
public:
    // Shows DisplayText, and while focused the editable Text under the field's edit mask.
    DBEditBinding(QLineEdit *edit, TClientDataSet &dataSet, const QString &fieldName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void refresh() override;
    void commit() override;

private:
    void showValue();
    QLineEdit *edit_;
    EditMask mask_;
    bool focused_ = false;
    bool modified_ = false;
};

class DBMemoBinding : public DBFieldBinding {
    Q_OBJECT
public:
    // A multi-line text bound to a text field. At most `maxLength` characters are taken
    // (0: the field's size, or no limit for a blob): a typed character past it is dropped and
    // a pasted text cut there. The text reaches the field when the memo loses the focus or the
    // dataset posts; Escape puts back the field's value while the change has not reached it.
    DBMemoBinding(QPlainTextEdit *memo, TClientDataSet &dataSet, const QString &fieldName, int maxLength = 0);
    int MaxLength() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void refresh() override;
    void commit() override;

private:
    void changed();
    QPlainTextEdit *memo_;
    int maxLength_;
    bool modified_ = false;
};

class DBCheckBoxBinding : public DBFieldBinding {
    Q_OBJECT
public:
    // Numeric fields hold 1 or 0; text fields the first of ValueChecked or ValueUnchecked
    // ("True" and "False" unless set; any of the ";"-separated values reads as that state).
    DBCheckBoxBinding(QCheckBox *box, TClientDataSet &dataSet, const QString &fieldName);
    void SetValueChecked(const QString &values) { checked_ = values.split(QLatin1Char(';')); refresh(); }
    void SetValueUnchecked(const QString &values) { unchecked_ = values.split(QLatin1Char(';')); }

protected:
    void refresh() override;

private:
    void clicked(bool checked);
    QCheckBox *box_;
    QStringList checked_{QStringLiteral("True")};
    QStringList unchecked_{QStringLiteral("False")};
};

class DBComboBoxBinding : public DBFieldBinding {
    Q_OBJECT
public:
    // The field holds the chosen item's text (or, in an editable box, the text typed).
    DBComboBoxBinding(QComboBox *box, TClientDataSet &dataSet, const QString &fieldName);

protected:
    void refresh() override;
    void commit() override;

private:
    void chosen();
    QComboBox *box_;
    bool modified_ = false;
};

class DBLookupListBinding : public DBFieldBinding {
    Q_OBJECT
public:
    // Lists `listField` of every row of `dataSet` in its order and shows the active row's item;
    // choosing an item moves the dataset to the row whose `keyField` holds that item's key (a
    // pending edit is posted first, as any move does). A refused move goes to the application's
    // exception handler and the list shows the active row again.
    DBLookupListBinding(QComboBox *box, TClientDataSet &dataSet, const QString &keyField, const QString &listField);

    void DataSetEvent(TClientDataSet &dataSet, DataEvent event, const TField *field) override;

signals:
    // The user chose an item and the dataset moved (or refused to).
    void Chosen();

protected:
    void refresh() override;

private:
    void chosen(int index);
    QComboBox *box_;
    QString listField_;
    std::vector<Value> keys_;
};

class DBImageBinding : public DBFieldBinding {
    Q_OBJECT
public:
    // Shows the picture held by the blob field (any format Qt reads; nothing when empty or
    // unreadable), stretched to the label.
    DBImageBinding(QLabel *label, TClientDataSet &dataSet, const QString &fieldName);

    // The picture shown; null when there is none.
    const QImage &Picture() const { return picture_; }
    // Puts the dataset in Edit when browsing and stores `bytes` (a picture file's contents) in
    // the field; false when there is no row to edit. Dataset errors reach the caller.
    bool LoadPicture(const QByteArray &bytes);
    // As LoadPicture, clearing the field.
    bool ClearPicture();

protected:
    void refresh() override;

private:
    QLabel *label_;
    QImage picture_;
};

} // namespace platform::db

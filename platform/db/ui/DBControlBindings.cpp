#include "platform/db/ui/DBControlBindings.h"

#include "platform/db/TClientDataSet.h"
#include "platform/ui/ExceptionBoundary.h"

#include <QCheckBox>
#include <algorithm>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QSignalBlocker>

namespace platform::db {

// ---- DBFieldBinding

DBFieldBinding::DBFieldBinding(QObject *control, TClientDataSet &dataSet, const QString &fieldName)
    : QObject(control), dataSet_(&dataSet), fieldName_(fieldName)
{
    dataSet.AddObserver(this);
}

DBFieldBinding::~DBFieldBinding()
{
    if (dataSet_)
        dataSet_->RemoveObserver(this);
}

TField *DBFieldBinding::Field() const
{
    return dataSet_ && dataSet_->Active() ? dataSet_->FindField(fieldName_) : nullptr;
}

TField *DBFieldBinding::BoundField(const QObject *control)
{
    const auto *binding = control ? control->findChild<DBFieldBinding *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    return binding ? binding->Field() : nullptr;
}

void DBFieldBinding::DataSetEvent(TClientDataSet &, DataEvent event, const TField *field)
{
    switch (event) {
    case DataEvent::Destroyed:
        dataSet_ = nullptr;
        refresh();
        break;
    case DataEvent::UpdateRecord: commit(); break;
    case DataEvent::FieldChanged:
        if (!writing_ && field && field->FieldName().compare(fieldName_, Qt::CaseInsensitive) == 0)
            refresh();
        break;
    default:
        if (!writing_)
            refresh();
        break;
    }
}

bool DBFieldBinding::beginEdit()
{
    if (!dataSet_ || !dataSet_->Active())
        return false;
    if (dataSet_->State() != TDataSetState::dsBrowse)
        return true;
    // The control keeps what it shows while the dataset enters Edit; a new row is shown afresh.
    writing_ = true;
    try {
        dataSet_->Edit();
    } catch (...) {
        writing_ = false;
        throw;
    }
    writing_ = false;
    if (dataSet_->State() == TDataSetState::dsInsert)
        refresh();
    return true;
}

void DBFieldBinding::report()
{
    platform::ui::HandleEscapedException(parent(), std::current_exception());
}

// ---- DBEditBinding

DBEditBinding::DBEditBinding(QLineEdit *edit, TClientDataSet &dataSet, const QString &fieldName)
    : DBFieldBinding(edit, dataSet, fieldName), edit_(edit)
{
    edit_->installEventFilter(this);
    connect(edit_, &QLineEdit::textEdited, this, [this] { modified_ = true; });
    refresh();
}

void DBEditBinding::showValue()
{
    const QSignalBlocker block(edit_);
    const TField *f = Field();
    if (!f) {
        edit_->setInputMask(QString());
        edit_->clear();
        return;
    }
    if (focused_) {
        mask_ = EditMask(f->EditMask());
        edit_->setInputMask(mask_.qtMask());
        edit_->setMaxLength(f->DataType() == FieldType::String && mask_.empty() ? f->Size() : 32767);
        edit_->setText(f->Text());
    } else {
        mask_ = EditMask();
        edit_->setInputMask(QString());
        edit_->setMaxLength(32767);
        edit_->setText(f->DisplayText());
    }
}

void DBEditBinding::refresh()
{
    modified_ = false;
    showValue();
}

void DBEditBinding::commit()
{
    if (!modified_)
        return;
    TField *f = Field();
    if (!f)
        return;
    const QString text = edit_->text();
    QString value;
    if (mask_.empty())
        value = text;
    else if (!mask_.isBlank(text)) {
        if (!edit_->hasAcceptableInput())
            throw EDBEditError();
        value = mask_.fieldText(text);
    }
    beginEdit();
    writing_ = true;
    try {
        f->SetText(value);
    } catch (...) {
        writing_ = false;
        throw;
    }
    writing_ = false;
    modified_ = false;
}

bool DBEditBinding::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != edit_)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        if (!modified_) { // back after a refused value: the typed text stays
            focused_ = true;
            showValue();
        }
        break;
    case QEvent::FocusOut:
        if (!focused_)
            break;
        try {
            commit();
        } catch (...) {
            report();
            edit_->selectAll();
            edit_->setFocus();
            break;
        }
        focused_ = false;
        showValue();
        break;
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            if (!modified_)
                break;
            refresh(); // the field's value again
            return true;
        }
        const bool changes = (!key->text().isEmpty() && key->text().at(0).isPrint()) || key->key() == Qt::Key_Backspace
                             || key->key() == Qt::Key_Delete || key->matches(QKeySequence::Paste)
                             || key->matches(QKeySequence::Cut);
        if (!changes)
            break;
        try {
            if (!beginEdit())
                return true; // nothing to edit
        } catch (...) {
            report();
            return true; // the key is refused
        }
        break;
    }
    default: break;
    }
    return false;
}

// ---- DBMemoBinding

DBMemoBinding::DBMemoBinding(QPlainTextEdit *memo, TClientDataSet &dataSet, const QString &fieldName, int maxLength)
    : DBFieldBinding(memo, dataSet, fieldName), memo_(memo), maxLength_(std::max(maxLength, 0))
{
    memo_->installEventFilter(this);
    connect(memo_, &QPlainTextEdit::textChanged, this, &DBMemoBinding::changed);
    refresh();
}

int DBMemoBinding::MaxLength() const
{
    if (maxLength_ > 0)
        return maxLength_;
    const TField *f = Field();
    return f && f->DataType() == FieldType::String ? f->Size() : 0;
}

void DBMemoBinding::refresh()
{
    const QSignalBlocker block(memo_);
    const TField *f = Field();
    memo_->setPlainText(f ? f->AsString() : QString());
    modified_ = false;
}

void DBMemoBinding::changed()
{
    modified_ = true;
    const int limite = MaxLength();
    const QString text = memo_->toPlainText();
    if (limite <= 0 || text.size() <= limite)
        return;
    // A paste past the limit: what fits is kept.
    const QSignalBlocker block(memo_);
    memo_->setPlainText(text.left(limite));
    memo_->moveCursor(QTextCursor::End);
}

void DBMemoBinding::commit()
{
    if (!modified_)
        return;
    TField *f = Field();
    if (!f)
        return;
    beginEdit();
    writing_ = true;
    try {
        f->SetAsString(memo_->toPlainText());
    } catch (...) {
        writing_ = false;
        throw;
    }
    writing_ = false;
    modified_ = false;
}

bool DBMemoBinding::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != memo_)
        return false;
    switch (event->type()) {
    case QEvent::FocusOut:
        try {
            commit();
        } catch (...) {
            report();
            memo_->setFocus();
        }
        break;
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            if (!modified_)
                break;
            refresh();
            return true;
        }
        const bool newLine = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool typed = newLine || (!key->text().isEmpty() && key->text().at(0).isPrint());
        const bool changes = typed || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete
                             || key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut);
        if (!changes)
            break;
        const int limite = MaxLength();
        if (typed && limite > 0 && memo_->toPlainText().size() >= limite && !memo_->textCursor().hasSelection())
            return true; // past the limit: the character is not taken
        try {
            if (!beginEdit())
                return true;
        } catch (...) {
            report();
            return true;
        }
        break;
    }
    default: break;
    }
    return false;
}

// ---- DBCheckBoxBinding

DBCheckBoxBinding::DBCheckBoxBinding(QCheckBox *box, TClientDataSet &dataSet, const QString &fieldName)
    : DBFieldBinding(box, dataSet, fieldName), box_(box)
{
    connect(box_, &QCheckBox::clicked, this, &DBCheckBoxBinding::clicked);
    refresh();
}

void DBCheckBoxBinding::refresh()
{
    const QSignalBlocker block(box_);
    const TField *f = Field();
    bool on = false;
    if (f && !f->IsNull()) {
        if (f->DataType() == FieldType::String) {
            const QString value = f->AsString();
            on = std::any_of(checked_.begin(), checked_.end(),
                             [&](const QString &c) { return c.compare(value, Qt::CaseInsensitive) == 0; });
        } else {
            on = f->AsBoolean();
        }
    }
    box_->setChecked(on);
}

void DBCheckBoxBinding::clicked(bool checked)
{
    try {
        if (!beginEdit()) {
            refresh();
            return;
        }
        TField *f = Field();
        writing_ = true;
        if (f->DataType() == FieldType::String)
            f->SetAsString(checked ? checked_.value(0) : unchecked_.value(0));
        else
            f->SetAsBoolean(checked);
        writing_ = false;
    } catch (...) {
        writing_ = false;
        refresh();
        report();
    }
}

// ---- DBComboBoxBinding

DBComboBoxBinding::DBComboBoxBinding(QComboBox *box, TClientDataSet &dataSet, const QString &fieldName)
    : DBFieldBinding(box, dataSet, fieldName), box_(box)
{
    connect(box_, &QComboBox::activated, this, [this] {
        modified_ = true;
        chosen();
    });
    if (QLineEdit *line = box_->lineEdit()) {
        connect(line, &QLineEdit::textEdited, this, [this] { modified_ = true; });
        connect(line, &QLineEdit::editingFinished, this, &DBComboBoxBinding::chosen);
    }
    refresh();
}

void DBComboBoxBinding::refresh()
{
    const QSignalBlocker block(box_);
    const TField *f = Field();
    const QString text = f ? f->Text() : QString();
    if (box_->isEditable())
        box_->setEditText(text);
    else
        box_->setCurrentIndex(box_->findText(text));
    modified_ = false;
}

void DBComboBoxBinding::commit()
{
    if (!modified_)
        return;
    TField *f = Field();
    if (!f)
        return;
    beginEdit();
    writing_ = true;
    try {
        f->SetText(box_->currentText());
    } catch (...) {
        writing_ = false;
        throw;
    }
    writing_ = false;
    modified_ = false;
}

void DBComboBoxBinding::chosen()
{
    try {
        commit();
    } catch (...) {
        refresh();
        report();
    }
}

// ---- DBLookupListBinding

DBLookupListBinding::DBLookupListBinding(QComboBox *box, TClientDataSet &dataSet, const QString &keyField,
                                         const QString &listField)
    : DBFieldBinding(box, dataSet, keyField), box_(box), listField_(listField)
{
    connect(box_, &QComboBox::activated, this, &DBLookupListBinding::chosen);
    refresh();
}

void DBLookupListBinding::DataSetEvent(TClientDataSet &dataSet, DataEvent event, const TField *field)
{
    // Any field of the list changes what it shows.
    if (event == DataEvent::FieldChanged && !writing_ && field
        && field->FieldName().compare(listField_, Qt::CaseInsensitive) == 0) {
        refresh();
        return;
    }
    DBFieldBinding::DataSetEvent(dataSet, event, field);
}

void DBLookupListBinding::refresh()
{
    const QSignalBlocker block(box_);
    box_->clear();
    keys_.clear();
    TClientDataSet *d = DataSet();
    const TField *key = Field();
    const TField *list = d && key ? d->FindField(listField_) : nullptr;
    if (!list)
        return;
    for (int row = 0; row < d->DisplayRowCount(); ++row) {
        box_->addItem(list->DisplayTextOf(d->DisplayValue(row, list->Index())));
        keys_.push_back(d->DisplayValue(row, key->Index()));
    }
    box_->setCurrentIndex(d->ActiveRowIndex());
}

void DBLookupListBinding::chosen(int index)
{
    TClientDataSet *d = DataSet();
    if (d && d->Active() && index >= 0 && size_t(index) < keys_.size()) {
        try {
            const Value key = keys_[size_t(index)];
            d->Locate(FieldName(), std::vector<Value>{key});
        } catch (...) {
            refresh();
            report();
        }
    }
    refresh();
    emit Chosen();
}

// ---- DBImageBinding

DBImageBinding::DBImageBinding(QLabel *label, TClientDataSet &dataSet, const QString &fieldName)
    : DBFieldBinding(label, dataSet, fieldName), label_(label)
{
    label_->setScaledContents(true);
    refresh();
}

void DBImageBinding::refresh()
{
    const TField *f = Field();
    picture_ = QImage();
    if (f && !f->IsNull())
        picture_.loadFromData(f->AsBytes());
    if (picture_.isNull())
        label_->clear();
    else
        label_->setPixmap(QPixmap::fromImage(picture_));
}

bool DBImageBinding::LoadPicture(const QByteArray &bytes)
{
    TField *f = Field();
    if (!f || !beginEdit())
        return false;
    writing_ = true;
    try {
        if (bytes.isEmpty())
            f->Clear();
        else
            f->SetAsBytes(bytes);
    } catch (...) {
        writing_ = false;
        throw;
    }
    writing_ = false;
    refresh();
    return true;
}

bool DBImageBinding::ClearPicture()
{
    return LoadPicture(QByteArray());
}

} // namespace platform::db

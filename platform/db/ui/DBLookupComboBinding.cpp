#include "platform/db/ui/DBLookupComboBinding.h"

#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace platform::db {

DBLookupComboBinding::DBLookupComboBinding(QComboBox *box, TClientDataSet &dataSet, const QString &fieldName,
                                           TClientDataSet &listDataSet, const QString &keyField,
                                           const QString &listField)
    : DBFieldBinding(box, dataSet, fieldName), box_(box), list_(&listDataSet), keyField_(keyField),
      listField_(listField)
{
    list_->AddObserver(this);
    connect(box_, &QComboBox::activated, this, &DBLookupComboBinding::chosen);
    refresh();
}

DBLookupComboBinding::~DBLookupComboBinding()
{
    if (list_)
        list_->RemoveObserver(this);
}

void DBLookupComboBinding::DataSetEvent(TClientDataSet &dataSet, DataEvent event, const TField *field)
{
    if (&dataSet != list_) {
        DBFieldBinding::DataSetEvent(dataSet, event, field);
        return;
    }
    switch (event) {
    case DataEvent::Destroyed:
        list_ = nullptr;
        refresh();
        break;
    case DataEvent::ActiveChanged:
    case DataEvent::DataSetChanged: refresh(); break;
    case DataEvent::FieldChanged:
        if (field && (field->FieldName().compare(listField_, Qt::CaseInsensitive) == 0
                      || field->FieldName().compare(keyField_, Qt::CaseInsensitive) == 0))
            refresh();
        break;
    default: break;
    }
}

void DBLookupComboBinding::refresh()
{
    const QSignalBlocker block(box_);
    box_->clear();
    keys_.clear();
    const TField *key = list_ && list_->Active() ? list_->FindField(keyField_) : nullptr;
    const TField *list = key ? list_->FindField(listField_) : nullptr;
    if (!list)
        return;
    const TField *f = Field();
    const QString atual = f && !f->IsNull() ? f->AsString() : QString();
    int mostrado = -1;
    for (int row = 0; row < list_->DisplayRowCount(); ++row) {
        box_->addItem(list->DisplayTextOf(list_->DisplayValue(row, list->Index())));
        keys_.push_back(list_->DisplayValue(row, key->Index()));
        if (mostrado < 0 && !atual.isEmpty() && key->DisplayTextOf(keys_.back()) == atual)
            mostrado = row;
    }
    box_->setCurrentIndex(mostrado);
}

void DBLookupComboBinding::chosen(int index)
{
    if (!list_ || index < 0 || size_t(index) >= keys_.size())
        return;
    const Value key = keys_[size_t(index)];
    try {
        list_->Locate(keyField_, key);
        TField *f = Field();
        if (f && beginEdit()) {
            writing_ = true;
            f->SetAsVariant(key);
            writing_ = false;
        }
    } catch (...) {
        writing_ = false;
        refresh();
        report();
        return;
    }
    refresh();
    emit Chosen();
}

} // namespace platform::db

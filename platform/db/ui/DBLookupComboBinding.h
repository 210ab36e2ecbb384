#pragma once
// A look-up combo box: a field of one dataset chosen from the rows of another. The box lists
// `listField` of every row of the list dataset and shows the row whose `keyField` equals the
// bound field's value (nothing when no row does); choosing an item moves the list dataset to
// that row, puts the bound dataset in Edit and stores the row's key in the field.
//
// Window thread only. A child of its box; owns neither dataset, and forgets either when it is
// destroyed first.

#include "platform/db/ui/DBControlBindings.h"

namespace platform::db {

class DBLookupComboBinding : public DBFieldBinding {
    Q_OBJECT
public:
    DBLookupComboBinding(QComboBox *box, TClientDataSet &dataSet, const QString &fieldName,
                         TClientDataSet &listDataSet, const QString &keyField, const QString &listField);
    ~DBLookupComboBinding() override;

    void DataSetEvent(TClientDataSet &dataSet, DataEvent event, const TField *field) override;

signals:
    // The user chose an item: the list dataset is on its row and the field holds its key.
    void Chosen();

protected:
    void refresh() override;

private:
    void chosen(int index);
    QComboBox *box_;
    TClientDataSet *list_;
    QString keyField_;
    QString listField_;
    std::vector<Value> keys_;
};

} // namespace platform::db

#pragma once
// A table model over a client dataset for grids: one row per row the dataset shows (a row
// being inserted in its place), one column per field, DisplayText shown and Text edited,
// DisplayLabel as column title. It follows the dataset's current row (currentRowChanged) and
// moves it (setCurrentRow); edits go through the dataset's states and events. An error raised
// by the user's action goes to the application's exception handler with the model as sender.
// Window thread only; it does not own the dataset and forgets it when the dataset is
// destroyed first.

#include "platform/db/DataSetObserver.h"

#include <QAbstractTableModel>

namespace platform::db {

class TClientDataSet;
class TField;

class TDataSetTableModel : public QAbstractTableModel, public DataSetObserver {
    Q_OBJECT
public:
    explicit TDataSetTableModel(TClientDataSet &dataSet, QObject *parent = nullptr);
    ~TDataSetTableModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Moves to the row, puts the dataset in Edit and sets the field's Text.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    TClientDataSet *DataSet() const { return dataSet_; } // null once the dataset is destroyed
    int currentRow() const; // the dataset's active row; -1 when none
    void setCurrentRow(int row);

    void DataSetEvent(TClientDataSet &dataSet, DataEvent event, const TField *field) override;

signals:
    void currentRowChanged(int row);

private:
    void moveTo(int row);
    void reset();

    TClientDataSet *dataSet_;
    int rows_ = 0;
    int columns_ = 0;
};

} // namespace platform::db

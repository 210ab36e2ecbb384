#include "platform/db/ui/TDataSetTableModel.h"

#include "platform/db/TClientDataSet.h"
#include "platform/ui/ExceptionBoundary.h"

namespace platform::db {

TDataSetTableModel::TDataSetTableModel(TClientDataSet &dataSet, QObject *parent)
    : QAbstractTableModel(parent), dataSet_(&dataSet)
{
    dataSet.AddObserver(this);
    rows_ = dataSet.DisplayRowCount();
    columns_ = dataSet.Active() ? dataSet.FieldCount() : 0;
}

TDataSetTableModel::~TDataSetTableModel()
{
    if (dataSet_)
        dataSet_->RemoveObserver(this);
}

int TDataSetTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_; }

int TDataSetTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : columns_; }

QVariant TDataSetTableModel::data(const QModelIndex &index, int role) const
{
    if (!dataSet_ || !index.isValid() || index.row() >= rows_ || index.column() >= columns_)
        return QVariant();
    const TField &field = dataSet_->Fields(index.column());
    const Value &value = dataSet_->DisplayValue(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole: return field.DisplayTextOf(value);
    case Qt::EditRole: return field.TextOf(value);
    default: return QVariant();
    }
}

QVariant TDataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || !dataSet_ || section < 0 || section >= columns_)
        return QAbstractTableModel::headerData(section, orientation, role);
    return dataSet_->Fields(section).DisplayLabel();
}

Qt::ItemFlags TDataSetTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (dataSet_ && index.isValid() && index.column() < columns_
        && dataSet_->Fields(index.column()).DataType() != FieldType::Blob)
        f |= Qt::ItemIsEditable;
    return f;
}

void TDataSetTableModel::moveTo(int row)
{
    const int active = dataSet_->ActiveRowIndex();
    if (row == active)
        return;
    // A row being inserted is not counted by RecNo.
    const bool inserting = dataSet_->State() == TDataSetState::dsInsert;
    dataSet_->SetRecNo(inserting && row > active ? row : row + 1);
}

bool TDataSetTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!dataSet_ || role != Qt::EditRole || !index.isValid() || index.row() >= rows_)
        return false;
    try {
        moveTo(index.row());
        TField &field = dataSet_->Fields(index.column());
        if (dataSet_->State() == TDataSetState::dsBrowse)
            dataSet_->Edit();
        field.SetText(value.toString());
        return true;
    } catch (...) {
        platform::ui::HandleEscapedException(this, std::current_exception());
        emit currentRowChanged(currentRow());
        return false;
    }
}

int TDataSetTableModel::currentRow() const { return dataSet_ ? dataSet_->ActiveRowIndex() : -1; }

void TDataSetTableModel::setCurrentRow(int row)
{
    if (!dataSet_ || !dataSet_->Active() || row < 0 || row >= rows_)
        return;
    try {
        moveTo(row);
    } catch (...) {
        platform::ui::HandleEscapedException(this, std::current_exception());
        emit currentRowChanged(currentRow()); // the view goes back to where the dataset is
    }
}

void TDataSetTableModel::reset()
{
    beginResetModel();
    rows_ = dataSet_ ? dataSet_->DisplayRowCount() : 0;
    columns_ = dataSet_ && dataSet_->Active() ? dataSet_->FieldCount() : 0;
    endResetModel();
    emit currentRowChanged(currentRow());
}

void TDataSetTableModel::DataSetEvent(TClientDataSet &, DataEvent event, const TField *field)
{
    switch (event) {
    case DataEvent::Destroyed:
        dataSet_ = nullptr;
        reset();
        break;
    case DataEvent::UpdateRecord: break;
    case DataEvent::Scrolled: emit currentRowChanged(currentRow()); break;
    case DataEvent::FieldChanged: {
        const int row = currentRow();
        if (row >= 0 && row < rows_ && field)
            emit dataChanged(index(row, field->Index()), index(row, field->Index()));
        break;
    }
    case DataEvent::StateChanged:
        if (dataSet_->DisplayRowCount() == rows_) {
            const int row = currentRow();
            if (row >= 0 && row < rows_)
                emit dataChanged(index(row, 0), index(row, columns_ - 1));
            break;
        }
        reset();
        break;
    default: reset(); break;
    }
}

} // namespace platform::db

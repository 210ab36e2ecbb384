#pragma once
// The source of a client dataset's rows: the provider layer that fetches through the database
// connection implements it. Window thread only; the dataset does not own its provider.

namespace platform::db {

class TClientDataSet;

class DataSetProvider {
public:
    // Open and Refresh call it; it hands the rows over with dataSet.LoadData.
    virtual void Fetch(TClientDataSet &dataSet) = 0;
    // A detail dataset's master moved to another row, and the detail already shows the rows it
    // holds for the new master's link values; the provider may add the rows it lacks with
    // detail.AppendData. By default it adds nothing.
    virtual void MasterChanged(TClientDataSet &detail) { (void)detail; }
    // TClientDataSet::ApplyUpdates: writes the dataset's cached changes; returns the changes
    // that failed. A provider that cannot write raises EDatabaseError.
    virtual int ApplyUpdates(TClientDataSet &dataSet, int maxErrors);

protected:
    ~DataSetProvider() = default;
};

} // namespace platform::db

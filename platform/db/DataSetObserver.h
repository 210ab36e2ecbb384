#pragma once
// What a client dataset tells the objects that follow it (bound controls, table models,
// detail datasets). Window thread only; the dataset does not own its observers, and an
// observer removes itself before it dies (or when told the dataset is destroyed).

namespace platform::db {

class TClientDataSet;
class TField;

enum class DataEvent {
    ActiveChanged,  // opened or closed
    StateChanged,   // Browse, Edit, Insert or SetKey entered
    DataSetChanged, // rows, order, filter or range changed: show everything again
    Scrolled,       // the current row moved
    FieldChanged,   // a field of the active row got a value (field given)
    UpdateRecord,   // write what controls hold into the fields now: a post is coming
    Destroyed,      // the dataset is being destroyed: forget it
};

class DataSetObserver {
public:
    // While the dataset's controls are disabled only UpdateRecord and Destroyed arrive; one
    // DataSetChanged follows when they are enabled again.
    virtual void DataSetEvent(TClientDataSet &dataSet, DataEvent event, const TField *field) = 0;

protected:
    ~DataSetObserver() = default;
};

} // namespace platform::db

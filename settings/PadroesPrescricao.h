#pragma once
// Numbering of the training prescription patterns, shared by the settings dialog and the exam
// review's results window, which both add patterns to the same in-memory table.
//
// Window thread (that of the table).

namespace platform::db {
class TClientDataSet;
}

// The id a new pattern of `padroes` takes: the largest IdPadraoPrescricao + 1, 1 for an empty
// table. The table's rows are in no guaranteed order, so the last row's id is not enough. The
// table's cursor does not move.
int ProximoIdPadraoPrescricao(const platform::db::TClientDataSet &padroes);

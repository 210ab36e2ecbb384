#pragma once
// What the training-zone grids share (the settings dialog's pattern zones and the results
// window's exam zones), over the grid's zone table. The zones' check (ValidaZonas) and the key
// rules:
//  - typed characters never reach the reference columns nor the computed heart rates;
//  - Enter posts the row being edited and leaves the cell editor, otherwise opens the editor
//    (where the column can be edited);
//  - in a reference column with the editor open, Down and Up walk the references ("LV I",
//    "LV II", "FC Pico", "FC Max", round), putting the row in edit;
//  - Down on the last row (or while inserting) and Tab in the upper reference or heart-rate
//    column of the last row (or while inserting) are consumed: the grid never appends a row.
// Escape is left to the caller. Window thread only.

#include <QChar>
#include <QString>

class QTabWidget;
class QWidget;

namespace platform::db {
class TClientDataSet;
class TDBGrid;
}

namespace teclasgradezonas {

// Checks the zones row by row from the first: its name against every later row's (36985), then
// its own name (36984), lower percentage (36983) and reference (36982), upper percentage (36981)
// and reference (36980), and with `limitesCrescentes` a lower percentage not below the upper one
// on the same reference (36979). The first problem is shown (error icon, caption 49941), its row
// becomes current, `pagina` the active page of `paginas` and the grid takes the focus; false.
// True when every row passes (the current row stays). The grid's updates are suspended while
// the rows are read.
bool ValidaZonas(platform::db::TClientDataSet &zonas, platform::db::TDBGrid &grade, QTabWidget &paginas,
                 QWidget &pagina, bool limitesCrescentes);

QString ReferenciaSeguinte(const QString &atual);
QString ReferenciaAnterior(const QString &atual);
bool EditorAberto(const platform::db::TDBGrid &grade);
// Closes the in-place editor of the current cell, when one is open.
void FechaEditor(platform::db::TDBGrid &grade);
void KeyPress(platform::db::TDBGrid &grade, QChar &tecla);
// Sets `tecla` to 0 when the rule consumed it.
void KeyDown(platform::db::TClientDataSet &zonas, platform::db::TDBGrid &grade, int &tecla);

} // namespace teclasgradezonas

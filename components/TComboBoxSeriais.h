#pragma once
// TComboBoxSeriais: a drop-down list of the serial ports of the port catalog, in catalog order,
// from which the settings choose the ports of the ECG unit, the ergometer and the pressure
// monitor by number. A port's number is the whole rest of its name after "COM", so port 1
// never picks COM10 or COM12.
//
// Threads: the window thread only, like every widget.

#include <QComboBox>

namespace platform::serial {
class PortCatalog;
}

class TComboBoxSeriais : public QComboBox {
public:
    // Window thread. A list 100 pixels wide without free text, filled at once from `catalog`
    // (the shared catalog when null; a given catalog must outlive the control).
    explicit TComboBoxSeriais(QWidget *owner = nullptr, const platform::serial::PortCatalog *catalog = nullptr);

    // Fills the items again from the catalog; names given as "0" are left out.
    void EnumeraSeriais();
    // The number of the port shown; -1 when none is shown or its text has no number.
    int GetSelectedPort() const;
    // Selects the first item whose number is `port`; false, with nothing selected, when none is.
    bool SetSelectedPort(int port);

private:
    const platform::serial::PortCatalog *catalog_;
};

/*
 * Fills a drop-down list with port names from a catalog and translates between the item shown and
 * its port number. Both directions go through PortNumber, so ports are matched by number and not
 * by text.
 */
#include "components/TComboBoxSeriais.h"

#include "platform/serial/PortCatalog.h"

using platform::serial::PortNumber;

TComboBoxSeriais::TComboBoxSeriais(QWidget *owner, const platform::serial::PortCatalog *catalog)
    : QComboBox(owner), catalog_(catalog)
{
    setEditable(false);
    setFixedWidth(100);
    EnumeraSeriais();
}

void TComboBoxSeriais::EnumeraSeriais()
{
    // Clearing also drops the selection, so a caller that wants to keep its port must select it
    // again after a refill.
    clear();
    const platform::serial::PortCatalog &catalog = catalog_ ? *catalog_ : platform::serial::Catalog();
    for (const platform::serial::PortEntry &port : catalog.Ports())
        if (port.name != QLatin1String("0"))
            addItem(port.name);
}

int TComboBoxSeriais::GetSelectedPort() const
{
    if (count() == 0)
        return -1;
    return PortNumber(currentText()).value_or(-1);
}

bool TComboBoxSeriais::SetSelectedPort(int port)
{
    // Deselecting first means a failed search leaves no earlier port selected.
    setCurrentIndex(-1);
    for (int i = 0; i < count(); ++i) {
        const std::optional<int> number = PortNumber(itemText(i));
        if (number && *number == port) {
            setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

// The serial-port chooser over a catalog given by the test: listing, and selection by the
// whole port number.
#include "components/TComboBoxSeriais.h"
#include "platform/serial/PortCatalog.h"
#include "tests/support/PrintQString.h"

#include <gtest/gtest.h>

using platform::serial::PortEntry;

namespace {

class FakeCatalog : public platform::serial::PortCatalog {
public:
    std::vector<PortEntry> ports;
    std::vector<PortEntry> Ports() const override { return ports; }
};

} // namespace

TEST(TComboBoxSeriais, ListsTheCatalogAndSelectsByTheWholePortNumber)
{
    FakeCatalog catalog;
    catalog.ports = {{"COM1", "/dev/ttyS0"}, {"COM12", "/dev/ttyUSB0"}, {"0", "/dev/null"}, {"COMx", "/dev/pts/9"}};
    TComboBoxSeriais box(nullptr, &catalog);
    ASSERT_EQ(box.count(), 3) << "the \"0\" value is left out";
    EXPECT_EQ(box.itemText(0), "COM1");
    EXPECT_EQ(box.itemText(1), "COM12");
    EXPECT_FALSE(box.isEditable());

    EXPECT_TRUE(box.SetSelectedPort(12));
    EXPECT_EQ(box.currentText(), "COM12");
    EXPECT_EQ(box.GetSelectedPort(), 12);

    EXPECT_TRUE(box.SetSelectedPort(1));
    EXPECT_EQ(box.currentText(), "COM1") << "port 1 is neither COM12 nor COM10";

    catalog.ports = {{"COM10", "/dev/ttyS9"}, {"COM12", "/dev/ttyUSB0"}, {"com3", "/dev/ttyS2"}};
    box.EnumeraSeriais();
    EXPECT_FALSE(box.SetSelectedPort(1));
    EXPECT_EQ(box.currentIndex(), -1) << "nothing selected when the port is missing";
    EXPECT_EQ(box.GetSelectedPort(), -1);
    EXPECT_TRUE(box.SetSelectedPort(3));
    EXPECT_EQ(box.GetSelectedPort(), 3) << "case does not matter";

    catalog.ports = {{"COMx", "/dev/pts/9"}};
    box.EnumeraSeriais();
    box.setCurrentIndex(0);
    EXPECT_EQ(box.GetSelectedPort(), -1);
    EXPECT_FALSE(box.SetSelectedPort(-1)) << "an item without a number matches nothing";

    catalog.ports.clear();
    box.EnumeraSeriais();
    EXPECT_FALSE(box.SetSelectedPort(1));
    EXPECT_EQ(box.GetSelectedPort(), -1);
}

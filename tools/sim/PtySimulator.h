#pragma once
// A simulated device behind a pseudo-terminal: the program opens the slave (through a port
// alias, "COM9=/dev/pts/4" in the alias file) as it would a machine port; the harness plays the
// device on the master side. The slave is set raw before anything is written (a fresh one
// echoes) and kept open by the harness, so the program may close and reopen its port.
//
// Line check: the rate the program set is read on the master side. Parity, character size and
// the modem lines are not visible there (a pseudo-terminal keeps 8 bits, no parity, no lines):
// tests check those on the program's port.
//
// Threads: as Simulator; the constructor and destructor on the harness's owner thread.

#include "tools/sim/Simulator.h"

#include <QString>

namespace sim {

class PtySimulator : public Simulator {
public:
    // Makes the pseudo-terminal; throws std::runtime_error when it cannot.
    explicit PtySimulator(std::unique_ptr<DeviceModel> model);
    // Removes the alias it wrote and closes the pseudo-terminal.
    ~PtySimulator() override;

    // The slave's path ("/dev/pts/4").
    QString SlavePath() const { return slave_; }
    // Names the slave `port` ("COM9") in the alias file (empty: the default one), owned by this
    // process; the alias is removed again by the destructor. Throws as WriteAlias.
    void WriteAlias(const QString &port, const QString &aliasFile = QString());

protected:
    void readBaud(Line &line) override;
    void settle(Line &line) override;
    void programClosed(Line &line) override;
    void unplug(Line &line) override;

private:
    QString slave_;
    int holder_ = -1; // the harness's own descriptor on the slave
    QString alias_, aliasFile_;
};

} // namespace sim

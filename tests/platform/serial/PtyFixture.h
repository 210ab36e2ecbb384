#pragma once
// A pseudo-terminal listed in a test catalog as COM9: the test plays the device on the master
// side and the code under test opens "COM9".
#include "platform/serial/PortCatalog.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

class PtyFixture : public ::testing::Test, public platform::serial::PortCatalog {
protected:
    void SetUp() override
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        char name[128];
        ASSERT_EQ(::ptsname_r(master, name, sizeof name), 0);
        slavePath = name;
        // A fresh slave echoes: raw before anything is written, through an fd the test keeps,
        // so the master never sees the slave closed.
        holder = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        termios t;
        ASSERT_EQ(::tcgetattr(holder, &t), 0);
        ::cfmakeraw(&t);
        ASSERT_EQ(::tcsetattr(holder, TCSANOW, &t), 0);
        previous = platform::serial::SetCatalog(this);
    }
    void TearDown() override
    {
        platform::serial::SetCatalog(previous);
        unplug();
        if (holder >= 0)
            ::close(holder);
    }
    std::vector<platform::serial::PortEntry> Ports() const override
    {
        return {{QStringLiteral("COM9"), QString::fromLocal8Bit(slavePath)}};
    }
    void unplug()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    void send(const QByteArray &bytes) { ASSERT_EQ(::write(master, bytes.data(), bytes.size()), bytes.size()); }
    // Reads from the master until `count` bytes came (or a generous real limit passed).
    QByteArray receive(int count)
    {
        QByteArray got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (got.size() < count && std::chrono::steady_clock::now() < end) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                char buffer[4096];
                const ssize_t r = ::read(master, buffer, sizeof buffer);
                if (r > 0)
                    got.append(buffer, static_cast<int>(r));
            }
        }
        return got;
    }
    termios settings() const
    {
        termios t{};
        ::tcgetattr(master, &t); // a master reports its slave's settings
        return t;
    }

    int master = -1;
    int holder = -1;
    QByteArray slavePath;
    platform::serial::PortCatalog *previous = nullptr;
};

#pragma once
// TNAXFlowmeter: the flowmeter of the ventilometry, as the exam monitor window uses it. This is
// a stand-in without a device: it has the component's interface, finds no device on Open, and
// counts the Start, Stop and RestartAverage calls it receives so the window's use of it can be checked.
//
// Window thread only. The exam monitor window owns its one instance (QObject parent).

#include <QObject>
#include <QString>

class TNAXFlowmeter : public QObject {
public:
    explicit TNAXFlowmeter(QObject *owner = nullptr) : QObject(owner) {}

    // No device is ever found.
    bool Open() { return false; }
    void Close() {}
    // Starts the breath sums (with a device); sets Active.
    void Start()
    {
        ++Partidas;
        Active = true;
    }
    void Stop()
    {
        ++Paradas;
        Active = false;
    }
    // Restarts the averaging window.
    void RestartAverage() { ++Reinicios; }
    void SendCommand(const QString &) {}
    // Seconds of the averaging period in Time mode.
    void SetInterval(int segundos) { Interval = segundos; }

    bool Ativo() const { return Active; }

    bool Active = false;
    int Interval = 0;
    int Partidas = 0, Paradas = 0, Reinicios = 0; // calls received
};

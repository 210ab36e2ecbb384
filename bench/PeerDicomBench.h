#pragma once
// A DCMTK tool (storescp, wlmscpfs) started as a benchmark's DICOM peer on a free port of the
// loopback: it is used only once it answers an echo, and stopped with the benchmark. A peer that
// cannot be started ends the benchmark program with an error.

#include "platform/dicom/DicomEcho.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace medidasbench {

class PeerDicom {
public:
    PeerDicom() = default;
    PeerDicom(const PeerDicom &) = delete;
    PeerDicom &operator=(const PeerDicom &) = delete;
    ~PeerDicom()
    {
        if (processo_.state() == QProcess::NotRunning)
            return;
        processo_.terminate();
        if (!processo_.waitForFinished(10000))
            processo_.kill();
        processo_.waitForFinished(10000);
    }

    // Starts `programa` with `argumentos` and a port number last, trying other ports while the
    // one drawn is taken, until an echo to `ae` is answered.
    void Inicia(const QString &programa, const QStringList &argumentos, const std::string &ae)
    {
        // Its warnings are not read: they must not fill a pipe and stop it.
        processo_.setStandardOutputFile(QProcess::nullDevice());
        processo_.setStandardErrorFile(QProcess::nullDevice());
        for (int tentativa = 0; tentativa < 20 && porta_ == 0; ++tentativa) {
            const int candidata = 20000 + int(std::chrono::steady_clock::now().time_since_epoch().count() % 30000);
            processo_.start(programa, QStringList(argumentos) << QString::number(candidata));
            if (!processo_.waitForStarted(10000))
                break;
            for (int i = 0; i < 100 && processo_.state() == QProcess::Running; ++i) {
                if (platform::dicom::naxDcmEchoServer("127.0.0.1", candidata, "KINVEX", ae) == 0) {
                    porta_ = candidata;
                    break;
                }
                QThread::msleep(50);
            }
            if (porta_ == 0) {
                processo_.kill();
                processo_.waitForFinished(10000);
            }
        }
        if (porta_ == 0) {
            std::fprintf(stderr, "%s did not start\n", programa.toLocal8Bit().constData());
            std::exit(1);
        }
    }

    int Porta() const { return porta_; }

private:
    QProcess processo_;
    int porta_ = 0;
};

} // namespace medidasbench

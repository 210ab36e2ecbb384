#pragma once
// A workstation's database for benchmarks: a private common folder ($PUBLIC), the database
// made from the shipped creation script under its product folder, and DBC.INI naming it, as the
// run command leaves them. Benchmark thread only; everything goes with the object.

#include <QString>
#include <QTemporaryDir>

struct TBaseKinvexBench {
    TBaseKinvexBench();
    QTemporaryDir pasta;
    QString arquivo; // the database file
};

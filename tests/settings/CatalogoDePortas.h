#pragma once
// A port catalog of fixed names for one scope, so the settings dialogs' serial choosers list
// the same ports on every machine. Made before the dialog (the choosers read it when built).
// Test thread only.

#include "platform/serial/PortCatalog.h"

#include <QStringList>

namespace settingstest {

class CatalogoDePortas : public platform::serial::PortCatalog {
public:
    explicit CatalogoDePortas(const QStringList &nomes) : nomes_(nomes)
    {
        anterior_ = platform::serial::SetCatalog(this);
    }
    ~CatalogoDePortas() override { platform::serial::SetCatalog(anterior_); }
    CatalogoDePortas(const CatalogoDePortas &) = delete;
    CatalogoDePortas &operator=(const CatalogoDePortas &) = delete;

    std::vector<platform::serial::PortEntry> Ports() const override
    {
        std::vector<platform::serial::PortEntry> portas;
        for (const QString &nome : nomes_)
            portas.push_back({nome, QStringLiteral("/dev/pts/") + nome.mid(3)});
        return portas;
    }

private:
    QStringList nomes_;
    platform::serial::PortCatalog *anterior_ = nullptr;
};

} // namespace settingstest

#pragma once
// What the exam record reads of the settings when it starts or opens an exam: the counts per mV
// a new exam takes and the channel names it stores. The settings store implements it and the
// program gives it to the exam record it makes; records/ knows nothing else of the settings.
//
// Window thread, like every member. The implementation is owned by whoever made it and must
// outlive the records it was given to.

#include <QString>

class IConfiguracaoDoExame {
public:
    virtual ~IConfiguracaoDoExame() = default;
    // The default counts per mV (200.0 until a device sets it).
    virtual float ContagensPorMvPadrao() const = 0;
    // The name of channel `canal` of the 13-lead layout (0 to 12) and of the 3-lead one (0 to 2).
    virtual QString NomeCanal13(int canal) const = 0;
    virtual QString NomeCanal3(int canal) const = 0;
};

#include "platform/dicom/DicomUid.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <cstring>

namespace platform::dicom {

namespace {
constexpr std::size_t ComprimentoMaximo = 64;
}

std::string SiteUidRoot() { return SITE_UID_ROOT; }

bool IsValidUID(std::string_view uid)
{
    if (uid.empty() || uid.size() > ComprimentoMaximo)
        return false;
    std::size_t inicio = 0;
    while (true) {
        const std::size_t ponto = uid.find('.', inicio);
        const std::string_view componente =
            uid.substr(inicio, ponto == std::string_view::npos ? std::string_view::npos : ponto - inicio);
        if (componente.empty() || (componente.size() > 1 && componente.front() == '0'))
            return false;
        for (char c : componente)
            if (c < '0' || c > '9')
                return false;
        if (ponto == std::string_view::npos)
            return true;
        inicio = ponto + 1;
    }
}

std::optional<std::string> MakeUID(std::string_view prefix)
{
    if (!IsValidUID(prefix))
        return std::nullopt;
    const std::string raiz(prefix);
    // The library cuts a UID that would pass 64 characters, so a result of exactly 64 may have
    // lost part of what makes it unique: it is refused.
    char uid[100] = {};
    dcmGenerateUniqueIdentifier(uid, raiz.c_str());
    const std::string resultado(uid);
    if (resultado.size() >= ComprimentoMaximo || resultado.size() <= raiz.size() + 1 ||
        resultado.compare(0, raiz.size() + 1, raiz + '.') != 0 || !IsValidUID(resultado))
        return std::nullopt;
    return resultado;
}

} // namespace platform::dicom

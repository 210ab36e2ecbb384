#include "settings/NomeFormulaVO2.h"

#include "platform/text/StringTable.h"
#include "settings/TConfiguracoesGerais.h"

using platform::text::LoadStr;

namespace {

bool SemCorrecao(float termo1, float termo2)
{
    return termo1 == 1.0f && termo2 == 0.0f;
}

// ACSM running (corrida) or walking, plain or modified by the family's terms.
QString ACSM(bool corrida, float termo1, float termo2)
{
    const bool puro = SemCorrecao(termo1, termo2);
    if (corrida)
        return LoadStr(puro ? 37002 : 37003);
    return LoadStr(puro ? 37000 : 37001);
}

} // namespace

QString NomeFormulaVO2(const TConfiguracoesGerais &c, const QString &tipoProtocolo, const QString &nomeProtocolo,
                       bool bicicleta)
{
    if (!bicicleta && tipoProtocolo.toUpper() == QLatin1String("RAMPA")) {
        switch (c.FormulaVO2Rampa) {
        case 0:
            return SemCorrecao(c.FatorCorrecaoRampa1, c.FatorCorrecaoRampa2) ? QStringLiteral("ACSM") : LoadStr(37007);
        case 1: return LoadStr(37006);
        case 2: return LoadStr(37005);
        case 3: return LoadStr(37004);
        default: return {};
        }
    }
    if (bicicleta) {
        switch (c.FormulaVO2Cicloergometro) {
        case 0: return QStringLiteral("Rampa");
        case 1: return QStringLiteral("ACSM - Lea && Febiger");
        case 2: return QStringLiteral("ACSM - Guidelines 2000");
        default: return {};
        }
    }
    if (nomeProtocolo.toUpper() == QLatin1String("BRUCE")) {
        const float a = c.FatorCorrecaoVO2BruceTermo1, b = c.FatorCorrecaoVO2BruceTermo2;
        switch (c.FormulaVO2Bruce) {
        case 0: return QStringLiteral("Bruce");
        case 1: return QStringLiteral("McConnel");
        case 2: return ACSM(true, a, b);
        case 3: return ACSM(false, a, b);
        default: return {};
        }
    }
    const float a = c.FatorCorrecaoVO2OutrosTermo1, b = c.FatorCorrecaoVO2OutrosTermo2;
    switch (c.FormulaVO2Outros) {
    case 0: return QStringLiteral("Balke");
    case 1: return ACSM(true, a, b);
    case 2: return ACSM(false, a, b);
    default: return {};
    }
}

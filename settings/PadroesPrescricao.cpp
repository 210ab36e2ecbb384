#include "settings/PadroesPrescricao.h"

#include "platform/db/TClientDataSet.h"

#include <algorithm>
#include <variant>

int ProximoIdPadraoPrescricao(const platform::db::TClientDataSet &padroes)
{
    if (!padroes.Active())
        return 1;
    const int campo = padroes.FieldByName(QStringLiteral("IdPadraoPrescricao")).Index();
    int maior = 0;
    for (int linha = 0; linha < padroes.DisplayRowCount(); ++linha)
        if (const auto *id = std::get_if<std::int32_t>(&padroes.DisplayValue(linha, campo)))
            maior = std::max(maior, int(*id));
    return maior + 1;
}

#pragma once
// The name of the VO2 formula that applies to a protocol, as the settings dialog shows it
// beside the formula button: chosen by the ergometer shown, the protocol's Tipo ("Rampa" in
// any case) and Nome ("Bruce" in any case), then by the store's formula choice and, for the
// ACSM choices, by whether the correction terms are still 1 and 0. Names with "&&" stand for
// one "&" shown. Any thread; the caller owns the result.

#include <QString>

class TConfiguracoesGerais;

QString NomeFormulaVO2(const TConfiguracoesGerais &configuracoes, const QString &tipoProtocolo,
                       const QString &nomeProtocolo, bool bicicleta);

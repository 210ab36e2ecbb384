#pragma once
// What the designed blocks of the ECG record pages share: the lead positions 0..11 as the labels'
// names spell them and as their design captions show them, and the making of one control of a
// block (shapes with pen width 2). Window thread.
#include "reports/BlocosDoRelatorio.h"

#include <QByteArray>

namespace blocosregistro {

inline constexpr const char *Derivacoes[12] = {"DI", "DII", "DIII", "AVR", "AVL", "AVF",
                                               "V1", "V2", "V3", "V4", "V5", "V6"};
inline constexpr const char *Legendas[12] = {"DI", "DII", "DIII", "aVR", "aVL", "aVF",
                                             "V1", "V2", "V3", "V4", "V5", "V6"};

inline TControleDeBloco *Controle(TBlocoRelatorio *bloco, const QByteArray &nome, TTipoControle tipo, int x, int y,
                                  int w, int h, int fonte, bool negrito, Qt::Alignment alinhamento, const char *texto)
{
    const TDesenhoControle d{nome.constData(), tipo, x, y, w, h, fonte, negrito, alinhamento, texto};
    auto *c = new TControleDeBloco(bloco, d);
    if (tipo == TTipoControle::Forma)
        c->LarguraCaneta = 2;
    return c;
}

inline void Forma(TBlocoRelatorio *bloco, const char *nome, int x, int y, int w, int h)
{
    Controle(bloco, nome, TTipoControle::Forma, x, y, w, h, 0, false, Qt::AlignLeft | Qt::AlignTop, "");
}

} // namespace blocosregistro

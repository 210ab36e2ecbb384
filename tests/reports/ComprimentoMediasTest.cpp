// A stored length of the averaged beats beyond the samples each lead has: the page draws the
// lead's own samples only. Built again under AddressSanitizer, which stops at any read past
// the buffer of averaged beats (the last lead's beat is the one that would run off its end).
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "settings/TConfiguracoesGerais.h"
#include "tests/reports/PaginaDeRegistro.h"

#include <gtest/gtest.h>

using namespace paginaregistro;

#if defined(__SANITIZE_ADDRESS__) || (defined(__has_feature) && __has_feature(address_sanitizer))
// The Firebird client keeps its character-set converters and number buffers for the life of
// the process; the leak check is about our buffers, not the library's caches.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfbclient.so\nleak:libtommath.so\nleak:__gconv_lookup_cache\n";
}
#endif

namespace {

TEST_F(PaginaDeRegistro, AveragedBeatLongerThanItsSamplesDrawsOnlyThem)
{
    const auto &a = TValoresProporcionaisAAmostragem::Instancia();
    const int m = a.GetAmostrasPorMedia();
    configuracoes->ImpressaoMedias = true;
    // No strip samples, so only the averaged beat of the rhythm position (the last one) differs.
    SoOCanal(12);
    Registro({{"Amostras", QByteArray()}, {"Medias", QByteArray()}, {"ComprimentoMedias", std::int32_t(m + m / 4)}});
    const QImage sem = Imprime(1);
    Registro({{"Medias", Constante(m, 0)}});
    const Diferenca batimento = EscuroEmAMasNaoEmB(Imprime(1), sem);
    ASSERT_GT(batimento.pontos, 0);
    EXPECT_NEAR(batimento.LarguraMm(), m / AmostrasPorPonto() / PontosPorMm, 0.5);
}

} // namespace

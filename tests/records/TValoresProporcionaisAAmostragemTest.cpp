// The sampling constants: values at each rate, the single-instance rule and its messages, and
// creation racing with readers on other threads (meant for the ThreadSanitizer build too).
#include "sampling/TValoresProporcionaisAAmostragem.h"

#include "platform/text/Cp1252.h"
#include "platform/text/StringTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <stdexcept>
#include <thread>
#include <vector>

using T = TValoresProporcionaisAAmostragem;

// Test-only access: drops the instance so that every test starts without one.
struct TValoresProporcionaisAAmostragemTestHook {
    // The exchange clears the pointer and hands back the old one under the creation lock; with no
    // instance it deletes null, which does nothing. References obtained earlier dangle after this
    // call.
    static void Descarta()
    {
        const std::lock_guard<std::mutex> lock(T::fCriacao);
        delete T::fInstancia.exchange(nullptr);
    }
};

namespace {

// Dropping on both sides means a test neither inherits an instance nor leaves one to whatever runs
// next in the same process.
class ValoresProporcionaisTest : public ::testing::Test {
protected:
    void SetUp() override { TValoresProporcionaisAAmostragemTestHook::Descarta(); }
    void TearDown() override { TValoresProporcionaisAAmostragemTestHook::Descarta(); }
};

TEST_F(ValoresProporcionaisTest, ValuesAtEachRate)
{
    struct Caso {
        int taxa, proporcao, porBloco, porMedia, limiteFifo, fatorDecaimento;
    };
    // The lengths are the 300 Hz ones times the integer quotient: 1200 / 300 = 4, so 4 * 2200 =
    // 8800 and 4 * 240 = 960, while 599 / 300 = 1 keeps 2200 and 240. The decay factor does not
    // scale this way, so its value is listed for each rate.
    const Caso casos[] = {
        {300, 1, 2200, 240, 100000, 130200},
        {600, 2, 4400, 480, 200000, 130635},
        // Not a multiple of 300: the integer quotient gives the 300 Hz lengths.
        {500, 1, 2200, 240, 100000, 130200},
        {599, 1, 2200, 240, 100000, 130200},
        {1200, 4, 8800, 960, 400000, 130853},
    };
    EXPECT_EQ(T::GetAmostragemBase(), 300);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.taxa);
        // Without this the second case would throw, since creation is refused while an instance
        // exists.
        TValoresProporcionaisAAmostragemTestHook::Descarta();
        const T &criada = T::CriaInstancia(c.taxa);
        const T v = T::Instancia(); // users take a copy
        EXPECT_EQ(&criada, &T::Instancia());
        EXPECT_EQ(v.GetAmostragem(), c.taxa);
        EXPECT_EQ(v.GetProporcao(), c.proporcao);
        EXPECT_EQ(v.GetAmostrasPorBloco(), c.porBloco);
        EXPECT_EQ(v.GetAmostrasPorMedia(), c.porMedia);
        EXPECT_EQ(v.GetLimiteFifo(), c.limiteFifo);
        EXPECT_EQ(v.GetFatorDecaimento(), c.fatorDecaimento);
    }
}

TEST_F(ValoresProporcionaisTest, InstanciaBeforeCreationThrowsWithItsText)
{
    try {
        T::Instancia();
        FAIL() << "no exception";
    } catch (const TObjetoNaoInstanciado &e) {
        // Windows-1252, ten blanks before "para".
        EXPECT_STREQ(e.what(), "N\xe3o h\xe1 inst\xe2ncia de TValoresProporcionaisAAmostragem"
                               "          para ser retornada.");
    }
}

TEST_F(ValoresProporcionaisTest, SecondCreationIsRefusedAndTheFirstStays)
{
    const T &primeira = T::CriaInstancia(600);
    // The list starts with the rate already in use: asking again for 600 is refused just like a
    // different rate.
    for (const int taxa : {600, 300, 1200}) {
        SCOPED_TRACE(taxa);
        try {
            T::CriaInstancia(taxa);
            FAIL() << "no exception";
        } catch (const TImpossivelCriarDuplicata &e) {
            // The text is checked twice, against the string table entry converted to Windows-1252
            // and against literal bytes, so a change in either the table or the conversion shows
            // up.
            EXPECT_EQ(std::string(e.what()),
                      platform::text::toCp1252(platform::text::LoadStr(44480)));
            EXPECT_STREQ(e.what(), "Imposs\xedvel criar uma segunda inst\xe2ncia de "
                                   "TValoresProporcionaisAAmostragem.");
        }
        // The same address and the 600 Hz values show that the refused call neither replaced nor
        // altered the first instance.
        EXPECT_EQ(&T::Instancia(), &primeira);
        EXPECT_EQ(T::Instancia().GetAmostragem(), 600);
        EXPECT_EQ(T::Instancia().GetAmostrasPorBloco(), 4400);
    }
}

TEST_F(ValoresProporcionaisTest, RateWithoutUsableLengthsCreatesNothing)
{
    // The quotient is 0 for 0 and 299, and -2 for -600. For INT_MAX it is 7158278, and 7158278 *
    // 2200 no longer fits in a 32-bit int.
    for (const int taxa : {0, -600, 299, INT_MAX}) {
        SCOPED_TRACE(taxa);
        EXPECT_THROW(T::CriaInstancia(taxa), std::invalid_argument);
        EXPECT_THROW(T::Instancia(), TObjetoNaoInstanciado);
    }
    // A rejected rate must not block later creation: after four failures a valid rate still
    // succeeds.
    EXPECT_EQ(T::CriaInstancia(600).GetProporcao(), 2);
}

TEST_F(ValoresProporcionaisTest, ReadersOnOtherThreadsSeeTheFilledInstanceAndOneCreatorWins)
{
    // Holds all seven threads until they have been started, so that reads and creations overlap as
    // much as possible.
    std::atomic<bool> partida{false};
    std::atomic<int> criadas{0}, recusadas{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            while (!partida)
                std::this_thread::yield();
            // A reader retries while there is no instance and leaves after one successful copy. It
            // accepts only complete 600 Hz values, so a pointer published before its fields were
            // filled would fail here. The loop relies on one creator succeeding.
            for (;;) {
                try {
                    const T v = T::Instancia();
                    EXPECT_EQ(v.GetAmostrasPorBloco(), 4400);
                    EXPECT_EQ(v.GetFatorDecaimento(), 130635);
                    return;
                } catch (const TObjetoNaoInstanciado &) {
                    std::this_thread::yield();
                }
            }
        });
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&] {
            while (!partida)
                std::this_thread::yield();
            // Each creator ends in exactly one counter. Any other exception would leave the thread
            // function and terminate the process.
            try {
                T::CriaInstancia(600);
                ++criadas;
            } catch (const TImpossivelCriarDuplicata &) {
                ++recusadas;
            }
        });
    partida = true;
    // The threads use this function's locals by reference, so they must be joined before the
    // counters are checked and the locals go away.
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(criadas, 1);
    EXPECT_EQ(recusadas, 2);
}

} // namespace

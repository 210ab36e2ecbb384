// The blood-pressure monitor's replies as byte strings fed to its receive logic: which events
// fire, with what, and the state left behind, whatever way the bytes are split into deliveries.
#include "devices/TTangoRecepcao.h"

#include "platform/eventlog/EventLog.h"
#include "platform/eventlog/MemorySink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string Inicio = "INITR\n\r00000\n\r00000\n\r00000\n\r";
const std::string Medida = "0000T\n\r00120\n\r00080\n\r00072\n\r";

// Records the callbacks as text: "Pronto", "Medida 120 80 72 000".
struct Registro {
    std::vector<std::string> eventos;
    void Liga(TTangoRecepcao &r)
    {
        r.Pronto = [this] { eventos.push_back("Pronto"); };
        r.Medida = [this](int pas, int pad, int fc, char a, char b, char c) {
            eventos.push_back("Medida " + std::to_string(pas) + " " + std::to_string(pad) + " " + std::to_string(fc) +
                              " " + std::string{a, b, c});
        };
    }
};

enum class Forma { Inteira, ByteAByte, CortadaAposLF };

// The deliveries of `bytes` in the given form.
std::vector<std::string> Entregas(const std::string &bytes, Forma forma)
{
    std::vector<std::string> r;
    switch (forma) {
    case Forma::Inteira:
        r.push_back(bytes);
        break;
    case Forma::ByteAByte:
        for (char c : bytes)
            r.emplace_back(1, c);
        break;
    case Forma::CortadaAposLF: { // every LF ends a delivery, so its CR starts the next one
        std::string atual;
        for (char c : bytes) {
            atual.push_back(c);
            if (c == '\n') {
                r.push_back(atual);
                atual.clear();
            }
        }
        if (!atual.empty())
            r.push_back(atual);
        break;
    }
    }
    return r;
}

struct Caso {
    const char *nome;
    TTangoStatus status; // as a command left it
    int etapa;
    std::string bytes;
    std::vector<std::string> eventos;
    TTangoStatus statusFinal;
    int etapaFinal;
};

TEST(TangoRecepcao, RepliesGiveTheirEventsAndStateHoweverTheyAreDelivered)
{
    using S = TTangoStatus;
    const std::vector<Caso> casos = {
        {"start-of-test reply, step 1", S::Aguardando_Initr, 1, Inicio, {"Pronto"}, S::Pronto, 3},
        {"start-of-test reply, step 2", S::Em_Teste, 2, Inicio, {"Pronto"}, S::Pronto, 3},
        {"start-of-test reply, step 0", S::Parado, 0, Inicio, {"Pronto"}, S::Pronto, 3},
        {"measurement, step 1", S::Aguardando_Initr, 1, Medida, {"Pronto", "Medida 120 80 72 000"}, S::Aguardando_Initr, 3},
        {"measurement, step 2", S::Em_Teste, 2, Medida, {"Medida 120 80 72 000"}, S::Em_Teste, 3},
        {"measurement, step 3", S::Pronto, 3, Medida, {}, S::Pronto, 3},
        {"measurement, step 0", S::Parado, 0, Medida, {}, S::Parado, 0},
        {"status characters passed through", S::Em_Teste, 2, "0000T\n\r1A120\n\r00080\n\rE0072\n\r",
         {"Medida 120 80 72 10E"}, S::Em_Teste, 3},
        {"values with fewer digits", S::Em_Teste, 2, "0000T\n\r0095\n\r006\n\r00072\n\r",
         {"Medida 95 6 72 000"}, S::Em_Teste, 3},
        {"other first line ignored", S::Em_Teste, 2, "0000X\n\r00120\n\r00080\n\r00072\n\r", {}, S::Em_Teste, 2},
        {"three lines are no reply yet", S::Em_Teste, 2, "0000T\n\r00120\n\r00080\n\r", {}, S::Em_Teste, 2},
        {"two replies in one go", S::Aguardando_Initr, 1, Inicio + Medida, {"Pronto"}, S::Pronto, 3},
        {"measurement after a stray line is misaligned", S::Em_Teste, 2, "xx\n\r" + Medida, {}, S::Em_Teste, 2},
    };
    for (const auto &caso : casos) {
        for (Forma forma : {Forma::Inteira, Forma::ByteAByte, Forma::CortadaAposLF}) {
            SCOPED_TRACE(std::string(caso.nome) + ", form " + std::to_string(int(forma)));
            TTangoRecepcao r;
            Registro reg;
            reg.Liga(r);
            r.Define(caso.status, caso.etapa);
            for (const auto &entrega : Entregas(caso.bytes, forma))
                r.Recebe(entrega);
            EXPECT_EQ(reg.eventos, caso.eventos);
            EXPECT_EQ(r.Status(), caso.statusFinal);
            EXPECT_EQ(r.Etapa(), caso.etapaFinal);
        }
    }
}

TEST(TangoRecepcao, LinesOfTheLastReplyAreKept)
{
    TTangoRecepcao r;
    r.Define(TTangoStatus::Em_Teste, 2);
    r.Recebe(Medida + "00");
    EXPECT_EQ(r.Linha1(), "0000T");
    EXPECT_EQ(r.Linha2(), "00120");
    EXPECT_EQ(r.Linha3(), "00080");
    EXPECT_EQ(r.Linha4(), "00072");
    EXPECT_EQ(r.LinhaAtual(), "00");
    EXPECT_EQ(r.LinhasRecebidas(), 0);
}

class TangoRecepcaoLog : public ::testing::Test {
protected:
    void SetUp() override { salvos = platform::eventlog::ReplaceSinks({memoria}); }
    void TearDown() override { platform::eventlog::ReplaceSinks(salvos); }

    std::shared_ptr<platform::eventlog::MemorySink> memoria = std::make_shared<platform::eventlog::MemorySink>();
    platform::eventlog::SinkList salvos;
};

TEST_F(TangoRecepcaoLog, NonNumericValueDropsTheMeasurementWithOneErrorLine)
{
    for (int etapa : {1, 2}) {
        SCOPED_TRACE(etapa);
        memoria->Clear();
        TTangoRecepcao r;
        Registro reg;
        reg.Liga(r);
        r.Define(etapa == 1 ? TTangoStatus::Aguardando_Initr : TTangoStatus::Em_Teste, etapa);
        EXPECT_NO_THROW(r.Recebe("0000T\n\r00120\n\r00 80\n\r00072\n\r"));
        // Step 1 announces the monitor ready before the values are read.
        EXPECT_EQ(reg.eventos, etapa == 1 ? std::vector<std::string>{"Pronto"} : std::vector<std::string>{});
        EXPECT_EQ(r.Etapa(), etapa);
        const auto entradas = memoria->Entries();
        ASSERT_EQ(entradas.size(), 1u);
        EXPECT_EQ(entradas[0].type, platform::eventlog::EntryType::Error);

        reg.eventos.clear();
        r.Recebe(Medida);
        EXPECT_EQ(reg.eventos.back(), "Medida 120 80 72 000");
        EXPECT_EQ(r.Etapa(), 3);
    }
}

TEST(TangoRecepcao, ALineWithoutEndIsBounded)
{
    TTangoRecepcao r;
    Registro reg;
    reg.Liga(r);
    r.Define(TTangoStatus::Em_Teste, 2);
    r.Recebe(std::string(10 * 1024, 'A'));
    EXPECT_EQ(r.LinhaAtual().size(), TTangoRecepcao::TamanhoMaximoLinha);
    // The overlong line ends with the next LF; the three lines after it complete that reply,
    // and the next reply is understood.
    r.Recebe("\n\r1\n\r2\n\r3\n\r");
    EXPECT_EQ(r.Linha1(), std::string(TTangoRecepcao::TamanhoMaximoLinha, 'A'));
    r.Recebe(Medida);
    EXPECT_EQ(reg.eventos, std::vector<std::string>{"Medida 120 80 72 000"});
}

} // namespace

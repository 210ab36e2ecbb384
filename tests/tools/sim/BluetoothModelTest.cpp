// The simulated Bluetooth unit's beat train as kvsim's options set it: the sample values of a
// sent channel against the synthetic beat they stand for, and the options' bad values.

#include "tools/ecg/EcgSintetico.h"
#include "tools/sim/BluetoothModel.h"
#include "tools/sim/ModelRegistry.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

std::unique_ptr<sim::DeviceModel> Unidade(std::map<std::string, std::string> valores)
{
    sim::ModelOptions o;
    o.values = std::move(valores);
    return sim::FindModel("bluetooth")->make(o);
}

TEST(BluetoothModel, TheBeatTrainIsTheSyntheticBeatWithTheSetRAmplitudeAndSTShift)
{
    auto unidade = Unidade({{"bpm", "96"}, {"amp-r", "1.5"}, {"st", "-0.1"}});
    const std::uint8_t o = 'O';
    unidade->Receive(&o, 1, sim::Time(0));
    std::vector<sim::Bytes> quadros;
    unidade->Advance(std::chrono::seconds(2), quadros);

    ecg::ParametrosEcg p;
    p.frequenciaCardiaca = 96;
    p.contagensPorMv = 384;
    p.amplitudeR = 1.5;
    p.desvioST = -0.1;
    const auto esperado = ecg::EcgSintetico(p, 1200);
    std::vector<std::int16_t> dii, cm5; // sent channels 1 and 8 carry the whole beat
    for (const auto &q : quadros) {
        if (q.size() != 190)
            continue; // an event frame
        for (int s = 0; s < 10; ++s)
            for (auto [canal, destino] : {std::pair{1, &dii}, std::pair{8, &cm5}}) {
                const std::size_t i = 10 + std::size_t(s * 9 + canal) * 2;
                destino->push_back(std::int16_t(q[i] | (q[i + 1] << 8)));
            }
    }
    ASSERT_EQ(dii.size(), esperado.size());
    for (std::size_t i = 0; i < esperado.size(); ++i) {
        ASSERT_NEAR(dii[i], esperado[i], 1) << "set " << i;
        ASSERT_NEAR(cm5[i], esperado[i], 1) << "set " << i;
    }
}

TEST(BluetoothModel, BadMillivoltOptionsAreRefused)
{
    for (auto [opcao, valor] : {std::pair{"amp-r", "x"}, std::pair{"amp-r", "9"}, std::pair{"amp-r", "1.5mV"},
                                std::pair{"st", "-3"}, std::pair{"st", ""}}) {
        SCOPED_TRACE(std::string(opcao) + " " + valor);
        if (*valor == '\0')
            EXPECT_NO_THROW(Unidade({{opcao, valor}})); // empty: the default
        else
            EXPECT_THROW(Unidade({{opcao, valor}}), std::invalid_argument);
    }
}

} // namespace

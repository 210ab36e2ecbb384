#pragma once
// The display scale the trace tests draw at: sampling constants at 600 Hz and pKinvex on a
// screen of 40 px/cm both ways (1600 x 1200 px over 400 x 300 mm) with the calibrator's 200
// counts per mV, so 25 mm/s is 6 samples per column and a row is 5 counts. Window thread.

#include "components/TKinvex.h"
#include "components/TNAXCalibradorMonitor.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "tests/components/FakesKinvex.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace testsupport {

// The scale itself, for fixtures built on another test class: made at 40 px/cm, pKinvex cleared
// when it goes.
class EscalaTracados {
public:
    EscalaTracados()
    {
        CriaAmostragem();
        UsaTela(1600, 1200, 400, 300);
    }
    ~EscalaTracados() { pKinvex = nullptr; }
    EscalaTracados(const EscalaTracados &) = delete;
    EscalaTracados &operator=(const EscalaTracados &) = delete;

    static void CriaAmostragem()
    {
        try {
            TValoresProporcionaisAAmostragem::CriaInstancia(600);
        } catch (const TImpossivelCriarDuplicata &) {
            // Made by an earlier suite of this program.
        }
    }

    void UsaTela(int px, int py, double mmx, double mmy)
    {
        pKinvex = nullptr;
        kinvex_ = std::make_unique<TKinvex>(TelaFalsa::Cria(px, py, mmx, mmy));
        pKinvex = kinvex_.get();
    }
    // That screen with the calibrator at the exam's sampling rate, as the main window sets it.
    void UsaTelaDoExame(int px, int py, double mmx, double mmy)
    {
        UsaTela(px, py, mmx, mmy);
        pKinvex->pCalibradorMonitor->AlteraTaxaDeAmostragem(600);
        pKinvex->RecarregaCalibracao();
    }

private:
    std::unique_ptr<TKinvex> kinvex_;
};

class AmbienteTracados : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EscalaTracados::CriaAmostragem(); }
    void SetUp() override { escala_.emplace(); }
    void TearDown() override { escala_.reset(); }

    void UsaTela(int px, int py, double mmx, double mmy) { escala_->UsaTela(px, py, mmx, mmy); }

private:
    std::optional<EscalaTracados> escala_;
};

} // namespace testsupport

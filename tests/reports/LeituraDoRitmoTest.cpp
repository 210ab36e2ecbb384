// The rhythm strip reader and the whole-rhythm pages over a running exam's rhythm file, without
// a database (a data module that never connects): built with the address and undefined-behaviour
// sanitizers too, so that a block whose stored lead is outside the 13 positions, a strip at the
// rhythm's end or a stretch past it reads nothing outside a block or a strip.
#include "records/DataModuleKinvexFirebird.h"
#include "records/TRitmoOffLine.h"
#include "records/TRitmoOnLine.h"
#include "reports/TpFrmCentralDeImpressao.h"
#include "reports/TpFrmRelatorio.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "settings/TConfiguracoesGerais.h"
#include "tests/fixtures/ExamFixture.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <unistd.h>

using examteste::AmostraDoRitmo;

namespace {

using Desenho = TpFrmCentralDeImpressao::TDesenhoDeRegistro;

class LeituraDoRitmo : public testing::Test {
protected:
    void SetUp() override
    {
        try {
            TValoresProporcionaisAAmostragem::Instancia();
        } catch (const std::exception &) {
            TValoresProporcionaisAAmostragem::CriaInstancia(600);
        }
        const auto &v = TValoresProporcionaisAAmostragem::Instancia();
        n = v.GetAmostrasPorBloco();
        m = v.GetAmostrasPorMedia();
        modulo = std::make_unique<TpDataModuleKinvexFirebird>();
        pDataModuleKinvexFirebird = modulo.get();
        arquivo = std::make_unique<TRitmoOnLine>(pasta.path() + QLatin1Char('/'));
        arquivo->Inicia(7);
        std::vector<examteste::BlocoDeRitmo> blocos(4);
        blocos[2].CanalRitmo = 12;
        examteste::GravaRitmo(*arquivo, blocos);
        ASSERT_EQ(arquivo->NumeroBlocos(), 4);
        // Block 1 stores a lead outside the 13 positions.
        char bytes[4];
        qToLittleEndian(std::int32_t(20), bytes);
        ASSERT_EQ(::pwrite(arquivo->GetHandle(), bytes, 4, PosicaoBloco(2, n, m) - 4), 4);
        pRitmoOnLine = arquivo.get();
        relatorio = std::make_unique<TpFrmRelatorio>(nullptr, &configuracoes);
        pFrmRelatorio = relatorio.get();
        central = std::make_unique<TpFrmCentralDeImpressao>(nullptr);
        central->DefineConfiguracoes(&configuracoes);
    }
    void TearDown() override
    {
        central.reset();
        pFrmRelatorio = nullptr;
        relatorio.reset();
        pRitmoOnLine = nullptr;
        arquivo.reset();
        pDataModuleKinvexFirebird = nullptr;
        modulo.reset();
    }

    int n = 0, m = 0;
    QTemporaryDir pasta;
    std::unique_ptr<TpDataModuleKinvexFirebird> modulo;
    std::unique_ptr<TRitmoOnLine> arquivo;
    TConfiguracoesGerais configuracoes;
    std::unique_ptr<TpFrmRelatorio> relatorio;
    std::unique_ptr<TpFrmCentralDeImpressao> central;
};

// Strips from every kind of start: the lead outside the positions gives no data, the end of the
// rhythm ends the strip, a range past the stored blocks reads no further.
TEST_F(LeituraDoRitmo, StripsNeverReadOutsideABlockOrTheStrip)
{
    TRitmoOffLine leitor(*modulo, arquivo->GetHandle(), arquivo->NumeroBlocos());
    const struct {
        int inicio, fim;
        int tomadas;          // samples taken
        int blocos;
    } casos[] = {
        {0, 4 * 4400, 2 * 4400, 2},        {4400 - 1, 4 * 4400, 2 * 4400, 3}, {4400 + 5, 4 * 4400, 2 * 4400, 3},
        {3 * 4400 + 5, 4 * 4400, 4400 - 5, 1}, {3 * 4400, 100 * 4400, 4400, 1}, {4 * 4400, 100 * 4400, 0, 0},
    };
    ASSERT_EQ(n, 4400);
    for (const auto &c : casos) {
        SCOPED_TRACE(testing::Message() << c.inicio << ".." << c.fim);
        std::vector<std::int16_t> a;
        TpFrmCentralDeImpressao::TTrechoRitmo t;
        int inicio = c.inicio;
        central->LeTrechoRitmo(leitor, a, inicio, c.fim, t);
        ASSERT_EQ(a.size(), std::size_t(2 * n));
        EXPECT_EQ(inicio - c.inicio, c.tomadas);
        EXPECT_EQ(t.Blocos, c.blocos);
        for (int i = 0; i < 2 * n; ++i) {
            const int posicao = c.inicio + i, bloco = posicao / n;
            std::int16_t esperado = TpFrmCentralDeImpressao::SemDado;
            if (i < c.tomadas && bloco != 1)
                esperado = AmostraDoRitmo(bloco, bloco == 2 ? 12 : 1, posicao % n);
            ASSERT_EQ(a[std::size_t(i)], esperado) << i;
        }
    }
}

// The whole rhythm printed into page images: two strips of 2N samples each, the lead outside
// the positions blank and its label without a name.
TEST_F(LeituraDoRitmo, TheWholeRhythmPrintsIntoPageImages)
{
    std::vector<std::vector<std::int16_t>> faixas;
    std::vector<QString> rotulos;
    central->ObservadorDeDesenho = [&](const Desenho &d) {
        if (d.Grade)
            return;
        faixas.emplace_back(d.Amostras, d.Amostras + d.Quantidade);
        rotulos.push_back(relatorio->pPanelRitmo->Controle(QStringLiteral("pLabelBlocoRitmo2"))->Texto);
    };
    ASSERT_NE(central->IniciaSaidaBitmap(100), nullptr);
    central->ImprimeTodoRitmo = true;
    ASSERT_TRUE(central->Imprime(QStringLiteral("Ritmo"), false, true, false));
    EXPECT_EQ(relatorio->NumeroPaginas, 1);
    relatorio->LiberaPaginas();
    central->RestauraSaidaImpressora();
    ASSERT_EQ(faixas.size(), 2u);
    EXPECT_EQ(faixas[0].size(), std::size_t(2 * n));
    EXPECT_EQ(faixas[0][std::size_t(n - 1)], AmostraDoRitmo(0, 1, n - 1));
    EXPECT_EQ(faixas[0][std::size_t(n)], TpFrmCentralDeImpressao::SemDado);
    EXPECT_EQ(rotulos[0], QString());
    EXPECT_EQ(faixas[1][0], AmostraDoRitmo(2, 12, 0));
}

} // namespace

// Random walks over the rhythm review's selection: every move on both pages and page switches,
// with a whole and a non-whole scale, the selection's invariant checked after every step. Without
// a database (the rhythm is read from the store's file), so that it also runs under the address
// and undefined-behaviour sanitizers: no search may leave the segment table.
#include "components/TKinvex.h"
#include "platform/canvas/TCanvasPanel.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TRitmoOnLine.h"
#include "review/TpFrmRitmo.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "tests/components/FakesKinvex.h"
#include "tests/fixtures/ExamFixture.h"
#include "tests/review/SelecaoRitmo.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>

using examteste::GravaRitmo;
using selecaoritmo::Invariante;
using selecaoritmo::Pecas;

namespace {

// Each test builds its own data module, TKinvex and store. The members own them, while the globals
// set in SetUp only point at them, so each global is valid only as long as its member.
class PasseioRitmo : public testsupport::CommonFolderTest {
protected:
    // The instance outlives a suite: when one already exists in the process, creating it throws
    // TImpossivelCriarDuplicata, and the existing one is kept.
    static void SetUpTestSuite()
    {
        try {
            TValoresProporcionaisAAmostragem::CriaInstancia(600);
        } catch (const TImpossivelCriarDuplicata &) {
        }
    }
    void SetUp() override
    {
        CommonFolderTest::SetUp();
        modulo = std::make_unique<TpDataModuleKinvexFirebird>();
        pDataModuleKinvexFirebird = modulo.get();
        kinvex = std::make_unique<TKinvex>(testsupport::TelaFalsa::Cria(1600, 1200, 400, 300));
        pKinvex = kinvex.get();
        loja = std::make_unique<TRitmoOnLine>(pasta.path() + QLatin1Char('/'));
        pRitmoOnLine = loja.get();
    }
    // The window and the store go first, while pKinvex and the data module still exist; pKinvex is
    // cleared before its object is freed.
    void TearDown() override
    {
        selecaoritmo::FechaLoja(janela, loja);
        pKinvex = nullptr;
        kinvex.reset();
        modulo.reset();
        CommonFolderTest::TearDown();
    }
    static std::pair<int, int> Vista(TpFrmRitmo &j) { return {j.Segmentos[0]->Bloco, j.Segmentos[0]->Inicio}; }

    // Declared first and so destroyed last: the folder outlasts the store whose path lies in it.
    QTemporaryDir pasta;
    std::unique_ptr<TpDataModuleKinvexFirebird> modulo;
    std::unique_ptr<TKinvex> kinvex;
    std::unique_ptr<TRitmoOnLine> loja;
    std::unique_ptr<TpFrmRitmo> janela;
};

// Random walks: every operation and page switches, with a whole and a non-whole scale; the
// invariant after every step.
TEST_F(PasseioRitmo, RandomWalkKeepsTheInvariant)
{
    // KINVEX_SEMENTE replays a walk.
    const unsigned semente = qEnvironmentVariableIsSet("KINVEX_SEMENTE")
                                 ? unsigned(qEnvironmentVariableIntValue("KINVEX_SEMENTE"))
                                 : unsigned(QDateTime::currentMSecsSinceEpoch() & 0xffffff);
    std::printf("random walk seed %u\n", semente);
    // One generator runs through all four cases, so a seed replays a walk only with the same
    // cases, step counts and order.
    std::mt19937 gerador(semente);
    struct Caso {
        int blocos;
        float escala;
        int passos;
    };
    // A block of 4400 samples takes 366 columns at 12 samples per column (4400 / 12 = 366.67) and
    // 382 at 11.5. Two blocks therefore fit one 1000-column line, while twenty need line breaks
    // and, on the all-leads page, paging.
    for (const Caso c : {Caso{2, 12.0f, 2500}, Caso{20, 12.0f, 2500}, Caso{2, 11.5f, 2500}, Caso{20, 11.5f, 2500}}) {
        SCOPED_TRACE(testing::Message() << "seed " << semente << " B " << c.blocos << " S " << c.escala);
        loja->Inicia(1);
        GravaRitmo(*loja, std::vector<examteste::BlocoDeRitmo>(std::size_t(c.blocos)));
        janela = std::make_unique<TpFrmRitmo>(nullptr);
        // Both panels are sized before FormShow, because the walk also switches to the page that
        // is not showing at first.
        for (auto *p : {janela->pPaintBoxRitmo1D, janela->pPaintBoxRitmo})
            p->resize(1000, 520);
        janela->FormShow();
        TpFrmRitmo &j = *janela;
        ASSERT_EQ(j.B(), c.blocos);
        if (c.escala != 12.0f)
            j.AlteraAmostrasPorPixel(c.escala);
        ASSERT_EQ(Invariante(j), "");
        for (int passo = 0; passo < c.passos; ++passo) {
            // Values 0 to 7 are equally likely; 5 and 6 both shift right, so the walk drifts
            // towards the rhythm's end.
            const int op = int(gerador() % 8);
            bool troca = false;
            const auto antes = Pecas(j);
            const auto vistaAntes = Vista(j);
            const int paginaAntes = j.pNotebookRitmo->currentIndex();
            // Moves are also called at the rhythm's ends, where they must leave a valid selection.
            switch (op) {
            case 0: j.Anterior(); break;
            case 1: j.Proximo(); break;
            case 2: j.PaginaAnterior(); break;
            case 3: j.ProximaPagina(); break;
            case 4: j.DeslocaEsquerda(); break;
            case 5: j.DeslocaDireita(); break;
            case 6: j.DeslocaDireita(); break;
            default:
                // Tells the check that this step was a page switch, which leaves BlocoAtual
                // unchanged.
                troca = true;
                j.pNotebookRitmo->setCurrentIndex(1 - j.pNotebookRitmo->currentIndex());
                break;
            }
            const std::string e = Invariante(j, troca);
            ASSERT_EQ(e, "") << "step " << passo << " operation " << op << " on page " << paginaAntes << " from view ("
                             << vistaAntes.first << ", " << vistaAntes.second << ") pieces "
                             << testing::PrintToString(antes) << " to view (" << Vista(j).first << ", "
                             << Vista(j).second << ") pieces " << testing::PrintToString(Pecas(j));
        }
        // The window goes before the next case restarts the store it reads from.
        janela.reset();
    }
}

} // namespace

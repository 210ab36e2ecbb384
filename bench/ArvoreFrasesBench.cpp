// Building the report window's phrase tree from a library of 5,000 phrases in 200 groups
// (MontaArvore over the data module's phrase dataset), against filling a QTreeWidget directly
// from one ordered SELECT of the same rows. Reported: "ratio", the median over the iterations of
// MontaArvore / direct fill measured in the same iteration.
#include "bench/BaseKinvexBench.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/ui/ExceptionBoundary.h"
#include "records/DataModuleKinvexFirebird.h"
#include "reports/TpFrmLaudo.h"

#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace platform::db;

namespace {

constexpr int kGrupos = 200;
constexpr int kFrasesPorGrupo = 25;

struct Base : TBaseKinvexBench {
    Base()
    {
        Connection c;
        c.open({arquivo, QStringLiteral("SYSDBA"), {}, {}});
        inTransaction(c, [](Transaction &t) {
            Statement frase(t, QStringLiteral("INSERT INTO FRASES (SUPERGRUPO, GRUPO, MNEMONICO, TEXTO) "
                                              "VALUES ('Laudo', :G, :M, :T)"));
            for (int g = 0; g < kGrupos; ++g)
                for (int f = 0; f < kFrasesPorGrupo; ++f) {
                    frase.setParam(QStringLiteral("G"), QStringLiteral("Grupo de frases %1").arg(g, 3, 10, QLatin1Char('0')));
                    frase.setParam(QStringLiteral("M"), QStringLiteral("Frase %1").arg(f, 2, 10, QLatin1Char('0')));
                    frase.setParam(QStringLiteral("T"), QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 "
                                                                   "Teste ergometrico sem alteracoes.}"));
                    frase.execute();
                }
        });
    }
};

// The same tree straight from the database: one ordered SELECT, a node per new group.
void PreencheDireto(QTreeWidget &arvore, Connection &c)
{
    arvore.clear();
    inTransaction(
        c,
        [&](Transaction &t) {
            Statement s(t, QStringLiteral("SELECT GRUPO, MNEMONICO FROM FRASES WHERE SUPERGRUPO = 'Laudo' "
                                          "ORDER BY GRUPO, MNEMONICO"));
            s.open();
            Row r;
            QTreeWidgetItem *grupo = nullptr;
            while (s.fetch(r)) {
                const QString nome = std::get<QString>(r[0]);
                if (!grupo || grupo->text(0) != nome)
                    grupo = new QTreeWidgetItem(&arvore, QStringList{nome});
                if (const auto *m = std::get_if<QString>(&r[1]); m && !m->isEmpty())
                    new QTreeWidgetItem(grupo, QStringList{*m});
            }
        },
        Transaction::Access::ReadOnly);
}

void BM_MontaArvore_ContraSelect(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    static Base base;
    platform::ui::SetProcessTerminator([](int codigo) {
        std::fprintf(stderr, "the data module ended the program (code %d)\n", codigo);
        std::exit(1);
    });
    TpDataModuleKinvexFirebird modulo;
    pDataModuleKinvexFirebird = &modulo;
    modulo.ConectaBaseDeDados();
    Connection direta;
    direta.open({base.arquivo, QStringLiteral("SYSDBA"), {}, {}});
    {
        TpFrmLaudo janela(nullptr);
        QTreeWidget arvore;
        std::vector<double> razoes;
        for (auto _ : state) {
            auto inicio = Clock::now();
            janela.MontaArvore();
            const double monta = std::chrono::duration<double>(Clock::now() - inicio).count();
            inicio = Clock::now();
            PreencheDireto(arvore, direta);
            const double direto = std::chrono::duration<double>(Clock::now() - inicio).count();
            if (janela.pArvoreFrases->topLevelItemCount() != kGrupos || arvore.topLevelItemCount() != kGrupos)
                state.SkipWithError("the trees differ from the library");
            razoes.push_back(direto > 0 ? monta / direto : 0);
        }
        std::sort(razoes.begin(), razoes.end());
        state.counters["ratio"] = razoes.empty() ? 0 : razoes[razoes.size() / 2];
        state.counters["phrases"] = kGrupos * kFrasesPorGrupo;
    }
    modulo.DesconectaBaseDeDados();
    pDataModuleKinvexFirebird = nullptr;
}
BENCHMARK(BM_MontaArvore_ContraSelect)->Unit(benchmark::kMillisecond);

} // namespace

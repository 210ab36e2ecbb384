// Saving a 30-minute exam's rhythm on the embedded engine: 245 blocks of the rhythm temporary
// file (about 31 MB of blobs) become RITMO rows through the rhythm reader (SalvaRitmo) and are
// applied with the exam's datasets (AplicaAlteracoes). The baseline reads the same blocks from
// the same file and writes them with one plain prepared INSERT per block in one transaction.
// Reported: the time of each, and "ratio", the median over the iterations of save / baseline
// measured in the same iteration (target: within 1.5).
//
// BM_FechaExameDaJanela: the same rhythm with a whole exam's rows (30 strip records, pressure
// rows, trend blobs) saved as the user does it, through the main window's close of a live exam
// answered Yes twice, the reconnection included (the anamnesis each new exam opens is confirmed
// as it comes). The baseline writes the same rows and blocks
// with one plain prepared INSERT per row on the same engine.
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "monitor/TpJanelaMonitorECG.h"
#include "patients/TpFrmAnamnese.h"
#include "platform/timer/VirtualClock.h"
#include "platform/ui/ExceptionBoundary.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalResult.h"
#include "records/TPaciente.h"
#include "review/TCalculoVO2.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "records/DataModuleKinvexFirebird.h"
#include "bench/ExameTrintaMinutosBench.h"
#include "records/TErgometria.h"
#include "records/TRitmoOffLine.h"
#include "records/TRitmoOnLine.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace platform::db;

namespace {

using namespace bench_exame;
constexpr int C = 13;

// The baseline: every block read from the file and written with one prepared INSERT.
void InsereDireto(TpDataModuleKinvexFirebird &modulo, TRitmoOnLine &ritmo, int exame)
{
    TClientDataSet &d = modulo.pClientDataSetRitmo;
    QStringList colunas, parametros;
    for (int i = 0; i < d.FieldCount(); ++i) {
        colunas << d.Fields(i).FieldName().toUpper();
        parametros << u':' + d.Fields(i).FieldName().toUpper();
    }
    TRitmoOffLine leitor(modulo, ritmo.GetHandle(), ritmo.NumeroBlocos());
    inTransaction(modulo.pDatabaseKinvex, [&](Transaction &t) {
        Statement insert(t, QStringLiteral("INSERT INTO RITMO (%1) VALUES (%2)")
                                .arg(colunas.join(QStringLiteral(", ")), parametros.join(QStringLiteral(", "))));
        auto p = [&](const QString &nome, const Value &valor) { insert.setParam(nome, valor); };
        auto corrida = [](const std::int16_t *origem, int n) {
            QByteArray b(qsizetype(n) * 2, Qt::Uninitialized);
            qToLittleEndian<std::int16_t>(origem, n, b.data());
            return b;
        };
        for (int n = 0; n < ritmo.NumeroBlocos(); ++n) {
            if (!leitor.LeBloco(n))
                continue;
            const TBlocoRitmo &b = leitor.Bloco();
            p("NUMEROEXAME", std::int32_t(exame));
            p("NUMEROAMOSTRA", std::int32_t(n + 1));
            p("FC", std::int32_t(b.FC));
            p("CANALRITMO", std::int32_t(b.CanalRitmo));
            p("NUMEROESTAGIO", std::int32_t(b.NumeroEstagio));
            p("VELOCIDADE", double(b.Velocidade));
            p("ELEVACAO", double(b.Elevacao));
            p("MINUTOS", std::int32_t(b.Minutos));
            p("SEGUNDOS", std::int32_t(b.Segundos));
            p("SEGUNDOSTOTAL", std::int32_t(b.SegundosTotal));
            p("FASE", std::int32_t(b.Fase));
            p("FILTRO60HZ", std::int16_t(b.Filtro60Hz));
            p("FILTROMUSCULAR", std::int16_t(b.FiltroMuscular));
            for (int c = 0; c < C; ++c) {
                const QString s = QString::number(c + 1);
                p("SENSIBILIDADE_" + s, std::int32_t(b.Sensibilidade[std::size_t(c)]));
                p("AMPR_" + s, double(b.AmpR[std::size_t(c)]));
                p("PTJ_" + s, double(b.PTJ[std::size_t(c)]));
                p("NIVELST_" + s, double(b.NivelST[std::size_t(c)]));
                p("INCLST_" + s, double(b.InclST[std::size_t(c)]));
                p("RITMO_" + s, corrida(b.Canal(c), b.N));
                p("MEDIA_" + s, corrida(b.MediaCanal(c), b.M));
            }
            insert.execute();
        }
    });
}

void BM_SalvaRitmoEAplica(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    ExameNaBase exame;
    auto &modulo = exame.modulo;
    auto &ritmo = exame.ritmo;
    auto &ergometria = *exame.ergometria;

    std::vector<double> razoes;
    double direto = 0;
    int exameDireto = 1000000;
    for (auto _ : state) {
        state.PauseTiming();
        ergometria.Novo(); // restarts the store for the new exam; recorded outside the timing
        Grava(ritmo);
        state.ResumeTiming();

        auto inicio = Clock::now();
        {
            TRitmoOffLine leitor(modulo, ritmo.GetHandle(), ritmo.NumeroBlocos());
            leitor.SalvaRitmo();
        }
        ergometria.AplicaAlteracoes();
        const double salva = std::chrono::duration<double>(Clock::now() - inicio).count();

        inicio = Clock::now();
        InsereDireto(modulo, ritmo, ++exameDireto);
        const double bruto = std::chrono::duration<double>(Clock::now() - inicio).count();
        direto += bruto;
        razoes.push_back(salva / bruto);
        state.SetIterationTime(salva);
    }
    state.counters["ratio"] = Mediana(razoes);
    state.counters["insert_ms"] = MsPorIteracao(state, direto);
    state.counters["MB"] = double(ritmo.NumeroBlocos()) * 26.0 * (4400 + 480) / 1e6;
}

// The rows a dataset holds now, as field names and values.
struct Linhas {
    QString tabela;
    QStringList campos;
    std::vector<std::vector<Value>> valores;
};

Linhas Copia(TClientDataSet &d, const QString &tabela, int exame)
{
    Linhas l{tabela, {}, {}};
    for (int i = 0; i < d.FieldCount(); ++i)
        l.campos << d.Fields(i).FieldName().toUpper();
    TClientDataSet cursor;
    cursor.CloneCursor(d, true);
    for (cursor.First(); !cursor.Eof(); cursor.Next()) {
        if (cursor.FieldByName(QStringLiteral("NumeroExame")).AsInteger() != exame)
            continue; // the patient's earlier exams
        std::vector<Value> v;
        for (int i = 0; i < cursor.FieldCount(); ++i)
            v.push_back(cursor.Fields(i).AsVariant());
        l.valores.push_back(std::move(v));
    }
    return l;
}

// The baseline's rows: one prepared INSERT per row, the exam numbers moved to `exame`.
void InsereLinhas(TpDataModuleKinvexFirebird &modulo, const std::vector<Linhas> &tabelas, int exame)
{
    inTransaction(modulo.pDatabaseKinvex, [&](Transaction &t) {
        for (const Linhas &l : tabelas) {
            QStringList parametros;
            for (const QString &c : l.campos)
                parametros << u':' + c;
            Statement insert(t, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(l.tabela, l.campos.join(QStringLiteral(", ")),
                                         parametros.join(QStringLiteral(", "))));
            for (const auto &linha : l.valores) {
                for (int i = 0; i < l.campos.size(); ++i) {
                    const QString &c = l.campos[i];
                    const bool numero = c == QLatin1String("NUMEROEXAME") || (l.tabela == QLatin1String("EXAMES") && c == QLatin1String("NUMERO"));
                    insert.setParam(c, numero ? Value(std::int32_t(exame)) : linha[std::size_t(i)]);
                }
                insert.execute();
            }
        }
    });
}

void BM_FechaExameDaJanela(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    static Base base;
    PreparaProcesso();
    SempreSim sim;
    platform::ui::MessageBoxService *anterior = platform::ui::SetMessageBoxService(&sim);
    auto modulo = std::make_unique<TpDataModuleKinvexFirebird>();
    pDataModuleKinvexFirebird = modulo.get();
    auto config = std::make_unique<TpFrmDialogoConfigGerais>();
    pFrmDialogoConfigGerais = config.get();
    config->AssociarWorklist = true;
    pRitmoOnLine = new TRitmoOnLine();
    platform::timer::VirtualClock relogio;
    auto janela = std::make_unique<TpJanelaMonitorECG>(relogio);
    janela->FormCreate();
    janela->pSpeedButtonMonitor->setChecked(true);
    // A new stress test opens the anamnesis: confirmed as it comes, as the user does.
    QTimer respondeAnamnese;
    respondeAnamnese.setInterval(5);
    QObject::connect(&respondeAnamnese, &QTimer::timeout, [] {
        if (auto *f = qobject_cast<TpFrmAnamnese *>(QApplication::activeModalWidget()))
            f->pBotaoOk->click();
    });
    respondeAnamnese.start();
    auto &m = *modulo;
    {
        TPaciente p(m);
        if (!m.pClientDataSetPacientes.Active())
            m.pClientDataSetPacientes.Open();
    }
    const QByteArray amostras(13 * 4400 * 2, 'a'), medias(13 * 480 * 2, 'm'), tendencia(120 * 4, 't');

    std::vector<double> razoes;
    double direto = 0;
    int exameDireto = 2000000;
    for (auto _ : state) {
        state.PauseTiming();
        if (!m.pClientDataSetPacientes.Active())
            m.pClientDataSetPacientes.Open();
        m.pClientDataSetPacientes.First();
        if (!m.pClientDataSetExames.Active())
            m.pClientDataSetExames.Open();
        m.AbreTabelasDoExame();
        janela->IniciaExame(-1);
        auto &g = m.pClientDataSetErgometrias;
        g.Edit();
        g.FieldByName("AmostrasFC").SetAsVariant(Value(tendencia));
        g.FieldByName("AmostrasST").SetAsVariant(Value(tendencia));
        g.Post();
        auto &r = m.pClientDataSetRegistros;
        for (int n = 1; n <= 30; ++n) {
            r.Append();
            r.FieldByName("NumeroRegistro").SetAsInteger(n);
            r.FieldByName("TipoRegistro").SetAsInteger(n % 2);
            r.FieldByName("Fase").SetAsInteger(10);
            r.FieldByName("Amostras").SetAsVariant(Value(amostras));
            r.FieldByName("Medias").SetAsVariant(Value(medias));
            r.Post();
        }
        auto &pr = m.pClientDataSetRegistrosPressao;
        for (int n = 1; n <= 12; ++n) {
            pr.Append();
            pr.FieldByName("NumeroRegistro").SetAsInteger(n);
            pr.FieldByName("Pas").SetAsInteger(120 + n);
            pr.FieldByName("Pad").SetAsInteger(80);
            pr.Post();
        }
        Grava(*pRitmoOnLine);
        const int exame = pErgometria->GetNumeroExame();
        const std::vector<Linhas> linhas{Copia(m.pClientDataSetExames, "EXAMES", exame),
                                         Copia(g, "ERGOMETRIAS", exame), Copia(m.pClientDataSetEscores, "ESCORES", exame),
                                         Copia(r, "REGISTROS", exame), Copia(pr, "REGISTROSPRESSAO", exame)};
        state.ResumeTiming();

        // The baseline first: the window's save restarts the rhythm file.
        auto inicio = Clock::now();
        ++exameDireto;
        InsereLinhas(m, linhas, exameDireto);
        InsereDireto(m, *pRitmoOnLine, exameDireto);
        const double bruto = std::chrono::duration<double>(Clock::now() - inicio).count();

        inicio = Clock::now();
        const int resposta = janela->FechaExame();
        const double salva = std::chrono::duration<double>(Clock::now() - inicio).count();
        if (resposta != platform::ui::mrYes) {
            state.SkipWithError("the exam was not saved");
            break;
        }
        direto += bruto;
        razoes.push_back(salva / bruto);
        state.SetIterationTime(salva);
    }
    state.counters["ratio"] = Mediana(razoes);
    state.counters["insert_ms"] = MsPorIteracao(state, direto);
    janela.reset();
    delete std::exchange(pErgometria, nullptr);
    delete std::exchange(pPaciente, nullptr);
    delete std::exchange(pRitmoOnLine, nullptr);
    delete std::exchange(pCalculoVO2, nullptr);
    pFrmDialogoConfigGerais = nullptr;
    config.reset();
    pDataModuleKinvexFirebird = nullptr;
    modulo.reset();
    platform::ui::SetMessageBoxService(anterior);
}

} // namespace

BENCHMARK(BM_SalvaRitmoEAplica)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_FechaExameDaJanela)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);


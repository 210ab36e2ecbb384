// Importing the exchange file of a 30-minute exam with its rhythm (245 RITMO blocks, about
// 31 MB) into the embedded engine, against a plain prepared INSERT loop of the same rows and
// blobs in one transaction (the rows already in memory, as the import's are once read). Each
// import joins the exam to the patient already stored, as a user answering the conflict would.
// Reported: the time of each, "ratio" (median of import / INSERT loop over the iterations; goal:
// within 1.5), and the peak memory of each beyond what was in use before it ("import_peak_MB",
// "insert_peak_MB") beside the file's size ("file_MB").
#include "bench/ExameTrintaMinutosBench.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/ui/MessageBox.h"
#include "records/ResolucaoDeConflitoDePaciente.h"
#include "records/TSerializacaoDeExame.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace platform::db;

namespace {

using namespace bench_exame;

// The clash with the stored patient answered "integrate".
class Integra : public IResolucaoDeConflitoDePaciente {
public:
    TRespostaConflitoDePaciente Mostra(const QString &) override { return {platform::ui::mrOk, 0, {}}; }
};

const char *const Tabelas[10] = {"PACIENTES", "EXAMES",         "ERGOMETRIAS", "ESCORES",       "REGISTROS",
                                 "REGISTROSPRESSAO", "REGISTROSRITMO", "RITMO", "VENTILOMETRIA", "ZONASERGOMETRIAS"};

struct Linhas {
    QStringList campos;
    std::vector<std::vector<Value>> valores;
};

void BM_ImportaExame(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    SempreSim sim;
    auto *anterior = platform::ui::SetMessageBoxService(&sim);
    Integra integra;
    auto *dialogoAnterior = RegistraResolucaoDeConflitoDePaciente(&integra);
    ExameNaBase exame;
    auto &modulo = exame.modulo;
    exame.GravaESalva();
    modulo.pClientDataSetRitmo.Close();
    modulo.pClientDataSetRitmo.Open();

    const QString arquivo = exame.base.pasta.filePath(QStringLiteral("exame.kvn"));
    TSerializacaoDeExame(modulo, 0).Executa(arquivo);
    const qint64 tamanho = QFile(arquivo).size();

    // The exam's rows as the INSERT loop writes them: every field, blobs read.
    std::array<Linhas, 10> linhas;
    {
        TSerializacaoDeExame s(modulo, 0);
        for (int n = 0; n < 10; ++n) {
            TClientDataSet &d = s.GetTabela(n);
            for (int i = 0; i < d.FieldCount(); ++i)
                linhas[std::size_t(n)].campos << d.Fields(i).FieldName();
            auto guarda = [&] {
                std::vector<Value> v;
                for (int i = 0; i < d.FieldCount(); ++i) {
                    const TField &f = d.Fields(i);
                    v.push_back(f.DataType() == FieldType::Blob ? (f.IsNull() ? Value() : Value(f.AsBytes()))
                                                                : f.AsVariant());
                }
                linhas[std::size_t(n)].valores.push_back(std::move(v));
            };
            if (n <= 3) {
                if (!d.IsEmpty())
                    guarda();
            } else {
                for (d.First(); !d.Eof(); d.Next())
                    guarda();
            }
        }
    }

    std::vector<double> razoes;
    qint64 picoImporta = 0, picoInsert = 0;
    double tempoInsert = 0;
    int rodada = 0;
    for (auto _ : state) {
        auto inicio = Clock::now();
        bool importado = false;
        picoImporta = std::max(picoImporta, PicoDe([&] {
                                   TSerializacaoDeExame s(modulo, 1);
                                   s.Executa(arquivo);
                                   importado = s.Resultado;
                               }));
        const double importa = std::chrono::duration<double>(Clock::now() - inicio).count();
        if (!importado)
            state.SkipWithError("the import failed");

        ++rodada;
        inicio = Clock::now();
        picoInsert = std::max(picoInsert, PicoDe([&] {
                                  inTransaction(modulo.pDatabaseKinvex, [&](Transaction &t) {
                                      for (int n = 0; n < 10; ++n) {
                                          const Linhas &l = linhas[std::size_t(n)];
                                          if (l.valores.empty())
                                              continue;
                                          QStringList parametros;
                                          for (int i = 0; i < l.campos.size(); ++i)
                                              parametros << QStringLiteral(":P%1").arg(i);
                                          Statement insere(t, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                                  .arg(QLatin1String(Tabelas[n]), l.campos.join(u','),
                                                                       parametros.join(u',')));
                                          for (const auto &linha : l.valores) {
                                              for (int i = 0; i < l.campos.size(); ++i) {
                                                  Value v = linha[std::size_t(i)];
                                                  const QString &campo = l.campos[i];
                                                  // New numbers and a new name, as the import gives.
                                                  if (campo.compare("NumeroExame", Qt::CaseInsensitive) == 0)
                                                      v = std::int32_t(9000000 + rodada);
                                                  else if (n == 0 && campo.compare("Numero", Qt::CaseInsensitive) == 0)
                                                      v = std::int32_t(9000000 + rodada);
                                                  else if (n == 0 && campo.compare("Nome", Qt::CaseInsensitive) == 0)
                                                      v = QStringLiteral("Paciente %1").arg(rodada);
                                                  insere.setParam(QStringLiteral("P%1").arg(i), v);
                                              }
                                              insere.execute();
                                          }
                                      }
                                  });
                              }));
        const double insercao = std::chrono::duration<double>(Clock::now() - inicio).count();
        tempoInsert += insercao;
        razoes.push_back(importa / insercao);
        state.SetIterationTime(importa);
    }
    RegistraResolucaoDeConflitoDePaciente(dialogoAnterior);
    platform::ui::SetMessageBoxService(anterior);
    state.counters["ratio"] = Mediana(razoes);
    state.counters["insert_ms"] = MsPorIteracao(state, tempoInsert);
    state.counters["file_MB"] = double(tamanho) / 1e6;
    state.counters["import_peak_MB"] = double(picoImporta) / 1e6;
    state.counters["insert_peak_MB"] = double(picoInsert) / 1e6;
}

} // namespace

BENCHMARK(BM_ImportaExame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// Exporting a 30-minute exam with its rhythm as an exchange file: 245 RITMO blocks (about 31 MB
// of blobs) and the exam's other rows, already read into the datasets. The baseline writes the
// same number of bytes, held in one buffer, with one write (both end with the file on disk:
// the export's temporary file is synced before its rename, the baseline's file is synced too).
// Reported: the time of each, "ratio" (median of export / baseline over the iterations), and
// the peak memory of each beyond what was in use before it ("export_peak_MB", "write_peak_MB",
// from the process's peak resident size reset before each run). Goal: the export's peak stays
// within about one file size ("file_MB").
#include "bench/BaseKinvexBench.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/ui/ExceptionBoundary.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TErgometria.h"
#include "records/TRitmoOnLine.h"
#include "records/TSerializacaoDeExame.h"
#include "records/TValoresProporcionaisAAmostragem.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace platform::db;

namespace {

constexpr int kBlocos = 245; // 30 minutes at 7 1/3 s per block
constexpr int C = 13;

// Every question answered Yes (the rhythm is exported).
class SempreSim : public platform::ui::MessageBoxService {
public:
    int Show(const platform::ui::MessageBoxRequest &) override { return platform::ui::mrYes; }
};

struct Base : TBaseKinvexBench {
    Base()
    {
        qputenv("TMPDIR", QFile::encodeName(pasta.path()));
        Connection c;
        c.open({arquivo, QStringLiteral("SYSDBA"), {}, {}});
        inTransaction(c, [](Transaction &t) {
            Statement(t, QStringLiteral("INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO) "
                                        "VALUES ('Paciente', '1960-01-01', 1)"))
                .execute();
        });
    }
};

void Grava(TRitmoOnLine &ritmo)
{
    const auto v = TValoresProporcionaisAAmostragem::Instancia();
    const int N = v.GetAmostrasPorBloco(), M = v.GetAmostrasPorMedia();
    std::array<std::int16_t, C> amostra{};
    std::array<const std::int16_t *, C> aneis;
    for (int c = 0; c < C; ++c)
        aneis[std::size_t(c)] = &amostra[std::size_t(c)];
    std::vector<std::int16_t> media(std::size_t(M), 100);
    std::array<const std::int16_t *, C> medias;
    medias.fill(media.data());
    std::array<int, C> sens;
    sens.fill(10);
    std::array<float, C> medidas;
    medidas.fill(0.5f);
    ritmo.Habilita();
    for (long s = 0; s < long(kBlocos) * N; ++s) {
        for (int c = 0; c < C; ++c)
            amostra[std::size_t(c)] = std::int16_t((s * (c + 3)) % 4000 - 2000);
        if (ritmo.AdicionaAmostra(aneis.data(), 0)) {
            ritmo.DefineContextoBloco({130, 1, 1, 0, sens.data(), medias.data(), medidas.data(), medidas.data(),
                                       medidas.data(), medidas.data()});
            ritmo.GravaBloco();
        }
    }
    ritmo.Desabilita();
}

// Resident memory now and the peak since the last reset, in bytes (Linux).
qint64 Memoria(const char *campo)
{
    std::ifstream status("/proc/self/status");
    std::string linha;
    while (std::getline(status, linha))
        if (linha.rfind(campo, 0) == 0)
            return std::atoll(linha.c_str() + std::string(campo).size()) * 1024;
    return 0;
}

// Runs `faz` and returns its peak memory beyond the memory in use before it.
template <typename F> qint64 PicoDe(F &&faz)
{
    { std::ofstream("/proc/self/clear_refs") << "5"; } // the peak starts again from now
    const qint64 antes = Memoria("VmRSS:");
    faz();
    return Memoria("VmHWM:") - antes;
}

void BM_ExportaExame(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    static Base base;
    platform::ui::SetProcessTerminator([&](int codigo) {
        std::fprintf(stderr, "the data module ended the program (code %d)\n", codigo);
        std::exit(1);
    });
    SempreSim sim;
    auto *anterior = platform::ui::SetMessageBoxService(&sim);
    TValoresProporcionaisAAmostragem::CriaInstancia(600);
    TpDataModuleKinvexFirebird modulo;
    modulo.ConectaBaseDeDados();
    modulo.pClientDataSetPacientes.Open();
    modulo.pClientDataSetExames.Open();
    modulo.AbreTabelasDoExame();
    TRitmoOnLine ritmo;
    TErgometria ergometria(modulo, nullptr, &ritmo);
    ergometria.Novo();
    Grava(ritmo);
    ergometria.SalvaExame(true);
    // The stored exam as the review opens it, its blobs then read once: the loaded exam.
    auto &r = modulo.pClientDataSetRitmo;
    r.Close();
    r.Open();
    for (r.First(); !r.Eof(); r.Next())
        for (int i = 0; i < r.FieldCount(); ++i)
            if (r.Fields(i).DataType() == FieldType::Blob)
                benchmark::DoNotOptimize(r.Fields(i).AsBytes().size());

    const QString exportado = base.pasta.filePath(QStringLiteral("exame.kvn"));
    const QString bruto = base.pasta.filePath(QStringLiteral("bruto.bin"));
    std::vector<double> razoes;
    qint64 picoExporta = 0, picoBruto = 0, tamanho = 0;
    double tempoBruto = 0;
    for (auto _ : state) {
        auto inicio = Clock::now();
        picoExporta = std::max(picoExporta, PicoDe([&] {
                                   TSerializacaoDeExame s(modulo, 0);
                                   s.Executa(exportado);
                               }));
        const double exporta = std::chrono::duration<double>(Clock::now() - inicio).count();
        tamanho = QFile(exportado).size();

        inicio = Clock::now();
        picoBruto = std::max(picoBruto, PicoDe([&] {
                                 const QByteArray dados(tamanho, 'x');
                                 QFile f(bruto);
                                 if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size() || !f.flush() ||
                                     ::fsync(f.handle()) != 0)
                                     state.SkipWithError("the baseline write failed");
                             }));
        const double escrita = std::chrono::duration<double>(Clock::now() - inicio).count();
        tempoBruto += escrita;
        razoes.push_back(exporta / escrita);
        state.SetIterationTime(exporta);
    }
    platform::ui::SetMessageBoxService(anterior);
    std::sort(razoes.begin(), razoes.end());
    state.counters["ratio"] = razoes.empty() ? 0 : razoes[razoes.size() / 2];
    state.counters["write_ms"] = state.iterations() ? 1000 * tempoBruto / double(state.iterations()) : 0;
    state.counters["file_MB"] = double(tamanho) / 1e6;
    state.counters["export_peak_MB"] = double(picoExporta) / 1e6;
    state.counters["write_peak_MB"] = double(picoBruto) / 1e6;
}

} // namespace

BENCHMARK(BM_ExportaExame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

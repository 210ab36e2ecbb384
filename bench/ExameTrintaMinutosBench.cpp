#include "bench/ExameTrintaMinutosBench.h"

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/ui/ExceptionBoundary.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace platform::db;

namespace bench_exame {

namespace {

constexpr int C = 13;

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

} // namespace

Base::Base()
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

void PreparaProcesso()
{
    platform::ui::SetProcessTerminator([](int codigo) {
        std::fprintf(stderr, "the data module ended the program (code %d)\n", codigo);
        std::exit(1);
    });
    try {
        TValoresProporcionaisAAmostragem::Instancia();
    } catch (const TObjetoNaoInstanciado &) {
        TValoresProporcionaisAAmostragem::CriaInstancia(600);
    }
}

namespace {

Base &BaseDoPrograma()
{
    static Base base;
    PreparaProcesso();
    return base;
}

} // namespace

ExameNaBase::ExameNaBase() : base(BaseDoPrograma())
{
    modulo.ConectaBaseDeDados();
    modulo.pClientDataSetPacientes.Open();
    modulo.pClientDataSetExames.Open();
    modulo.AbreTabelasDoExame();
    ergometria.emplace(modulo, nullptr, &ritmo);
}

void ExameNaBase::GravaESalva()
{
    ergometria->Novo();
    Grava(ritmo);
    ergometria->SalvaExame(true);
}

double Mediana(std::vector<double> razoes)
{
    if (razoes.empty())
        return 0;
    std::sort(razoes.begin(), razoes.end());
    return razoes[razoes.size() / 2];
}

double MsPorIteracao(const benchmark::State &state, double segundos)
{
    return state.iterations() ? 1000 * segundos / double(state.iterations()) : 0;
}

qint64 PicoDe(const std::function<void()> &faz)
{
    { std::ofstream("/proc/self/clear_refs") << "5"; } // the peak starts again from now
    const qint64 antes = Memoria("VmRSS:");
    faz();
    return Memoria("VmHWM:") - antes;
}

} // namespace bench_exame

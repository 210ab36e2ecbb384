// Typing a five-letter name into the patient dialog's search box over 20,000 patients with 5
// exams each: each keystroke moves the patients dataset to the nearest key and re-reads the
// patient's exams. Against it, a plain parameterised SELECT of the first patient at or after the
// text plus one of its exams, on a connection of its own. Reported: the time per keystroke of
// each, and "ratio", the median over the iterations of dialog / plain measured in the same
// iteration.
#include "patients/TpFrmPaciente2.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/Transaction.h"
#include "platform/ui/ExceptionBoundary.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TPaciente.h"
#include "bench/BaseKinvexBench.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace platform::db;

namespace {

constexpr int kPacientes = 20000;
constexpr int kExamesPorPaciente = 5;
const QString kTexto = QStringLiteral("Silva");

struct Base : TBaseKinvexBench {
    Base()
    {
        static const char *const prenomes[] = {"Ana", "Bruno", "Carla", "Davi", "Elisa", "Fabio", "Gil", "Helena",
                                               "Silas", "Silvana", "Silvio", "Sonia", "Tiago", "Vera"};
        static const char *const sobrenomes[] = {"Souza", "Lima", "Ramos", "Silva", "Costa", "Neto", "Dias"};
        Connection c;
        c.open({arquivo, QStringLiteral("SYSDBA"), {}, {}});
        inTransaction(c, [](Transaction &t) {
            Statement paciente(t, QStringLiteral("INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO, SEXO) "
                                                 "VALUES (:NOME, '1960-01-01', :NUMERO, 'Masculino')"));
            Statement exame(t, QStringLiteral("INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE, NUMERO, DATA) "
                                              "VALUES (:N, 'ERGOMETRIA', :P, :N, '2020-01-01')"));
            int numeroExame = 0;
            for (int i = 1; i <= kPacientes; ++i) {
                const QString nome = QStringLiteral("%1 %2 %3")
                                         .arg(QString::fromLatin1(prenomes[i % 14]),
                                              QString::fromLatin1(sobrenomes[(i / 14) % 7]))
                                         .arg(i);
                paciente.setParam(QStringLiteral("NOME"), nome);
                paciente.setParam(QStringLiteral("NUMERO"), std::int32_t(i));
                paciente.execute();
                for (int e = 0; e < kExamesPorPaciente; ++e) {
                    exame.setParam(QStringLiteral("N"), std::int32_t(++numeroExame));
                    exame.setParam(QStringLiteral("P"), std::int32_t(i));
                    exame.execute();
                }
            }
        });
    }
};

// One keystroke as the keyboard gives it to the focused search box.
void Tecla(QLineEdit *caixa, QChar c)
{
    QKeyEvent aperta(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(caixa, &aperta);
    QKeyEvent solta(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(caixa, &solta);
    QCoreApplication::processEvents(); // the enabling rules that follow the datasets
}

void BM_BuscaDigitada(benchmark::State &state)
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
    TPaciente paciente(modulo);
    pPaciente = &paciente;
    {
        TpFrmPaciente2 dialogo(nullptr);
        TClientDataSet &pacientes = modulo.pClientDataSetPacientes;
        pacientes.SetCommandText(QStringLiteral("SELECT * FROM PACIENTES ORDER BY NOME,DATANASCIMENTO"));
        pacientes.Open();
        dialogo.show();
        QLineEdit *caixa = dialogo.pEditNomePacienteSelecionado;
        caixa->setFocus();

        Connection c;
        c.open({base.arquivo, QStringLiteral("SYSDBA"), {}, {}});

        std::vector<double> razoes;
        double totalDialogo = 0, totalSimples = 0;
        int encontrados = 0;
        for (auto _ : state) {
            caixa->setText(QString()); // the program's text: no search
            auto inicio = Clock::now();
            for (QChar letra : kTexto)
                Tecla(caixa, letra);
            const double tempoDialogo = std::chrono::duration<double>(Clock::now() - inicio).count();
            if (paciente.GetNome().startsWith(kTexto.left(1)))
                ++encontrados;

            inicio = Clock::now();
            for (int n = 1; n <= kTexto.size(); ++n) {
                inTransaction(
                    c,
                    [&](Transaction &t) {
                        Statement primeiro(t, QStringLiteral("SELECT FIRST 1 NUMERO, NOME FROM PACIENTES WHERE NOME >= :T "
                                                             "ORDER BY NOME, DATANASCIMENTO"));
                        primeiro.setParam(QStringLiteral("T"), kTexto.left(n));
                        const auto linhas = primeiro.fetchAll();
                        Statement exames(t, QStringLiteral("SELECT NUMERO,DATA,NUMEROEXAME FROM EXAMES "
                                                           "WHERE NUMEROPACIENTE=:N"));
                        exames.setParam(QStringLiteral("N"), linhas.empty() ? Value(std::int32_t(0)) : linhas[0][0]);
                        benchmark::DoNotOptimize(exames.fetchAll());
                    },
                    Transaction::Access::ReadOnly);
            }
            const double tempoSimples = std::chrono::duration<double>(Clock::now() - inicio).count();
            totalDialogo += tempoDialogo;
            totalSimples += tempoSimples;
            razoes.push_back(tempoDialogo / tempoSimples);
            state.SetIterationTime(tempoDialogo / double(kTexto.size()));
        }
        std::sort(razoes.begin(), razoes.end());
        const double iteracoes = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
        state.counters["ratio"] = razoes.empty() ? 0 : razoes[razoes.size() / 2];
        state.counters["dialog_ms_per_key"] = 1000 * totalDialogo / iteracoes / double(kTexto.size());
        state.counters["plain_ms_per_key"] = 1000 * totalSimples / iteracoes / double(kTexto.size());
        state.counters["found"] = encontrados;
        dialogo.hide();
    }
    modulo.DesconectaBaseDeDados();
    pPaciente = nullptr;
    pDataModuleKinvexFirebird = nullptr;
}

} // namespace

BENCHMARK(BM_BuscaDigitada)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

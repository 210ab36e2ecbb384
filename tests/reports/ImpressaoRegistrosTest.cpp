// The record print dialog over an exam's strip records: what each sequence of choices prints,
// as the printing centre's runs see it (title and record numbers of each run), and what stays
// held for pairing.
#include "platform/db/TField.h"
#include "platform/text/StringTable.h"
#include "platform/ui/ModalResult.h"
#include "records/TErgometria.h"
#include "reports/TpFrmCentralDeImpressao.h"
#include "reports/TpFrmImpressaoRegistros.h"
#include "settings/TConfiguracoesGerais.h"
#include "tests/fixtures/ExamFixture.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using examteste::Campos;

namespace {

struct Corrida {
    QString titulo;
    std::vector<int> registros;
    bool operator==(const Corrida &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Corrida &c)
{
    os << c.titulo.toStdString() << " {";
    for (int n : c.registros)
        os << ' ' << n;
    return os << " }";
}

class DialogoDeRegistros : public examteste::ExamFixture {
protected:
    void SetUp() override
    {
        ExamFixture::SetUp();
        if (HasFatalFailure())
            return;
        Altera(Ergometrias(), {{"NumeroDerivacoes", std::int32_t(13)}});
        central = std::make_unique<TpFrmCentralDeImpressao>(nullptr);
        pFrmCentralDeImpressao = central.get();
        TpFrmCentralDeImpressao::ImpressaoDeTeste() = [this](TpFrmCentralDeImpressao &c, const QString &titulo) {
            corridas.push_back({titulo, Impressos(c)});
            if (durante) {
                auto f = std::move(durante);
                durante = nullptr;
                f();
            }
        };
        dialogo = std::make_unique<TpFrmImpressaoRegistros>(nullptr);
    }
    void TearDown() override
    {
        TpFrmCentralDeImpressao::ImpressaoDeTeste() = nullptr;
        dialogo.reset();
        pFrmCentralDeImpressao = nullptr;
        central.reset();
        ExamFixture::TearDown();
    }

    // A record of that number, short (tipo 0) or long (1), marked for printing or not.
    void Registro(int numero, int tipo, bool marcado = true)
    {
        RegistroECG(numero, 2, 60 * numero,
                    {{"TipoRegistro", std::int32_t(tipo)}, {"IMPRIME", std::int32_t(marcado ? 1 : 0)}}, 60, 30);
    }

    // The records a run prints, as the centre's record loop chooses them.
    static std::vector<int> Impressos(const TpFrmCentralDeImpressao &c)
    {
        const SelecaoDeImpressao &s = c.SelecaoDaCorrida();
        platform::db::TClientDataSet &ds = pDataModuleKinvexFirebird->pClientDataSetRegistros;
        const auto numero = [&ds] { return ds.FieldByName(QStringLiteral("NumeroRegistro")).AsInteger(); };
        if (s.ImprimeRegistroAtual)
            return {numero()};
        std::vector<int> v;
        platform::db::TClientDataSet copia;
        copia.CloneCursor(ds);
        for (copia.First(); !copia.Eof(); copia.Next()) {
            const int n = copia.FieldByName(QStringLiteral("NumeroRegistro")).AsInteger();
            if ((s.ImprimeRegistrosMarcados && c.RegistroMarcado(n)) ||
                (s.ImprimeRegistros && copia.FieldByName(QStringLiteral("IMPRIME")).AsInteger() != 0))
                v.push_back(n);
        }
        return v;
    }

    // The viewer on record `numero` of that kind; the user's choice and OK, as the viewer
    // shows the dialog.
    void Escolhe(int numero, int tipo, bool apenasAtual)
    {
        ASSERT_TRUE(M().pClientDataSetRegistros.Locate(QStringLiteral("NumeroRegistro"), numero));
        dialogo->ImprimeSozinho = tipo != 0;
        dialogo->RegistroAtual = numero;
        TpFrmImpressaoRegistros::Roteiro = [apenasAtual](TpFrmImpressaoRegistros &d) {
            (apenasAtual ? d.pRadioButtonAtual : d.pRadioButtonTodos)->setChecked(true);
            d.pBotaoOk->click();
            return d.ModalResult();
        };
        EXPECT_EQ(dialogo->ShowModal(), platform::ui::mrOk);
        TpFrmImpressaoRegistros::Roteiro = nullptr;
        EXPECT_EQ(dialogo->RegistroAtual, 0);
    }

    std::unique_ptr<TpFrmCentralDeImpressao> central;
    std::unique_ptr<TpFrmImpressaoRegistros> dialogo;
    std::vector<Corrida> corridas;
    std::function<void()> durante;
};

QString Titulo(int n) { return platform::text::LoadStr(n); }

TEST_F(DialogoDeRegistros, StartsWithEveryRecordChosenAndNothingHeld)
{
    EXPECT_EQ(dialogo->windowTitle(), QString::fromUtf8("Impressão de Registros"));
    EXPECT_TRUE(dialogo->pRadioButtonTodos->isChecked());
    EXPECT_FALSE(dialogo->pRadioButtonAtual->isChecked());
    EXPECT_EQ(dialogo->RegistroGuardado, 0);
}

// Each sequence of choices, from nothing held: the runs made and what is held at the end.
TEST_F(DialogoDeRegistros, ChoicesPrintAndPairAsExpected)
{
    Registro(3, 0);
    Registro(5, 0);
    Registro(7, 1, false);
    Registro(9, 0, false);
    enum Acao { Apenas, Todos, Fecha };
    struct Passo {
        Acao acao;
        int numero;
        int tipo;
    };
    struct Caso {
        const char *nome;
        std::vector<Passo> passos;
        std::vector<Corrida> esperadas;
        int guardado;
    };
    const QString registros = Titulo(48751), registro = Titulo(48746);
    const std::vector<Caso> casos = {
        {"two short records pair", {{Apenas, 3, 0}, {Apenas, 5, 0}}, {{registros, {3, 5}}}, 0},
        {"one short record is held", {{Apenas, 3, 0}}, {}, 3},
        {"every record drops the held one", {{Apenas, 3, 0}, {Todos, 5, 0}}, {{registros, {3, 5}}}, 0},
        {"a long record alone prints at once", {{Apenas, 7, 1}}, {{registro, {7}}}, 0},
        {"a held short record pairs with a long one", {{Apenas, 3, 0}, {Apenas, 7, 1}}, {{registros, {3, 7}}}, 0},
        {"the same record twice prints once", {{Apenas, 3, 0}, {Apenas, 3, 0}}, {{registros, {3}}}, 0},
        {"closing the viewer prints the held record", {{Apenas, 3, 0}, {Fecha, 0, 0}}, {{registros, {3}}}, 0},
        {"closing with nothing held prints nothing", {{Fecha, 0, 0}}, {}, 0},
        // Numbers above the record count: 9 of four records.
        {"record numbers beyond the count", {{Apenas, 9, 0}, {Apenas, 3, 0}}, {{registros, {3, 9}}}, 0},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        corridas.clear();
        dialogo->RegistroGuardado = 0;
        for (const Passo &p : caso.passos) {
            if (p.acao == Fecha)
                dialogo->ImprimeRegistrosMarcados();
            else
                Escolhe(p.numero, p.tipo, p.acao == Apenas);
        }
        EXPECT_EQ(corridas, caso.esperadas);
        EXPECT_EQ(dialogo->RegistroGuardado, caso.guardado);
        if (caso.guardado == 0) {
            for (std::uint8_t m : central->MarcasRegistros)
                EXPECT_EQ(m, 0);
        }
    }
}

// Cancel, the button or Escape, prints nothing and keeps the held record.
TEST_F(DialogoDeRegistros, CancelKeepsTheHeldRecord)
{
    Registro(3, 0);
    Registro(5, 0);
    Escolhe(3, 0, true);
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape);
        dialogo->RegistroAtual = 5;
        TpFrmImpressaoRegistros::Roteiro = [escape](TpFrmImpressaoRegistros &d) {
            d.pRadioButtonAtual->setChecked(true);
            if (escape)
                d.reject();
            else
                d.pBotaoCancelar->click();
            return d.ModalResult();
        };
        EXPECT_EQ(dialogo->ShowModal(), platform::ui::mrCancel);
        TpFrmImpressaoRegistros::Roteiro = nullptr;
        EXPECT_EQ(dialogo->RegistroAtual, 0);
        EXPECT_EQ(dialogo->RegistroGuardado, 3);
    }
    EXPECT_TRUE(corridas.empty());
}

// While the centre is busy with another run, the pair is refused with a word to the user, the
// running run's marks are left alone and the held record stays held for later.
TEST_F(DialogoDeRegistros, ABusyCentreRefusesAndKeepsTheHeldRecord)
{
    Registro(3, 0);
    Registro(5, 0);
    Registro(7, 0);
    Escolhe(3, 0, true);
    testsupport::ScriptedMessageBoxes caixas;
    caixas.Expect(platform::text::StrId(48076), platform::text::StrId(48075), platform::ui::mrOk);
    std::vector<std::uint8_t> marcasDaCorrida;
    durante = [&] {
        Escolhe(5, 0, true);
        marcasDaCorrida = central->MarcasRegistros;
    };
    central->LimpaSelecao();
    central->CarregaMarcas();
    const std::vector<std::uint8_t> marcas = central->MarcasRegistros;
    central->ImprimeRegistrosMarcados = true;
    ASSERT_TRUE(central->Imprime(QStringLiteral("Outra"), false, true, false));
    ASSERT_EQ(corridas.size(), 1u);
    EXPECT_EQ(corridas[0], (Corrida{QStringLiteral("Outra"), {3, 5, 7}}));
    EXPECT_EQ(marcasDaCorrida, marcas);
    ASSERT_EQ(caixas.Shown().size(), 1u);
    EXPECT_EQ(caixas.Shown()[0].icon, platform::ui::MessageIcon::Warning);
    EXPECT_EQ(dialogo->RegistroGuardado, 3);

    // Once the centre is free the held record pairs with the next one.
    Escolhe(7, 0, true);
    ASSERT_EQ(corridas.size(), 2u);
    EXPECT_EQ(corridas[1], (Corrida{Titulo(48751), {3, 7}}));
}

} // namespace

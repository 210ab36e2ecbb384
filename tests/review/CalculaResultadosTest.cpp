// The exam's derived values, the filling of the scores row, the percentages, the speed and
// distance units and the peak-effort write-back, on an open exam of a real database.
#include "tests/review/CalculosFixture.h"

#include "platform/text/RegionalSettings.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TErgometria.h"
#include "review/TCalculosExame.h"
#include "settings/TConfiguracoesGerais.h"
#include "tests/support/PrintQString.h"

#include <QProcess>
#include <QTime>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using platform::db::TClientDataSet;
using platform::db::TDataSetState;
using platform::db::Value;

namespace {

const Value Nulo{};

class CalculaResultados : public examteste::CalculosFixture {
protected:
    void SetUp() override
    {
        CalculosFixture::SetUp();
        if (HasFatalFailure())
            return;
        configuracoes->FormulaVO2Bruce = 0;
        // The reference exam: a man of 50, active, 80 kg, Bruce for 9:00.
        Altera(Ergometrias(), {{"Idade", std::int32_t(50)},
                               {"Peso", 80.0},
                               {"DuracaoDaProva", QTime(0, 9, 0)},
                               {"FCMaxAval", std::int32_t(160)},
                               {"FCMaxPrev", std::int32_t(170)},
                               {"FCPreEsf", std::int32_t(80)},
                               {"PSMax", std::int32_t(180)},
                               {"PSPreEsf", std::int32_t(120)},
                               {"PDMax", std::int32_t(90)},
                               {"PDPreEsf", std::int32_t(80)}});
    }
    double G(const char *campo) { return Ergometrias().FieldByName(QLatin1String(campo)).AsFloat(); }
    std::optional<int> E(const char *campo)
    {
        const auto &f = Escores().FieldByName(QLatin1String(campo));
        return f.IsNull() ? std::nullopt : std::optional<int>(f.AsInteger());
    }
    // The values in the exam-test row (posted) and a fresh computation.
    void Calcula(const examteste::Campos &campos = {})
    {
        if (Ergometrias().State() != TDataSetState::dsBrowse)
            Ergometrias().Post();
        if (!campos.empty())
            Altera(Ergometrias(), campos);
        calculos->CalculaResultados();
    }

};

TEST_F(CalculaResultados, TheReferenceExamEveryField)
{
    calculos->CalculaResultados();
    const struct {
        const char *campo;
        double valor;
    } esperados[] = {
        {"VO2Max", 34.21},          {"METMaxAval", 9.774},      {"METMaxPrev", 11.14},
        {"DebitoCardiacoPrev", 18.00}, {"DebitoCardiacoAval", 17.90}, {"DebitoSistolicoPrev", 93.85},
        {"DebitoSistolicoAval", 111.87}, {"ReservaCrono", 80},    {"DeficitCrono", 5.88},
        {"VariacaoPAS", 6.14},      {"VariacaoPAD", 1.02},      {"DPMaxAval", 28800},
        {"DPMaxPrev", 33300},       {"MVO2Max", 34.02},         {"MAI", -1.55},
        {"DeficitFuncVE", 13.51},   {"FAI", 12.26},
    };
    for (const auto &e : esperados)
        EXPECT_NEAR(G(e.campo), e.valor, 0.01) << e.campo;
    // Bruce, Kusumi and Hosmer's predicted VO2max lines (Am Heart J 1973): active men
    // 69.7 − 0.612 a, sedentary men 57.8 − 0.445 a, active women 44.4 − 0.343 a, sedentary women
    // 41.2 − 0.343 a. The system's follow them except the active men's slope, 0.6142, on which
    // its own example (11.14 METs at 50 years) rests: 38.99 in place of 39.10 at 50 years.
    const struct {
        const char *sexo, *condicionamento;
        double publicado, doSistema; // ml/kg/min at 50 years
    } linhas[] = {
        {"Masculino", "Ativo", 69.7 - 0.612 * 50, 69.7 - 0.6142 * 50},
        {"Masculino", "Sedentário", 57.8 - 0.445 * 50, 57.8 - 0.445 * 50},
        {"Feminino", "Ativo", 44.4 - 0.343 * 50, 44.4 - 0.343 * 50},
        {"Feminino", "Sedentário", 41.2 - 0.343 * 50, 41.2 - 0.343 * 50},
    };
    Ergometrias().Post();
    for (const auto &l : linhas) {
        SCOPED_TRACE(testing::Message() << l.sexo << " " << l.condicionamento);
        Altera(Pacientes(), {{"Sexo", QString::fromUtf8(l.sexo)}});
        Calcula({{"Condicionamento", QString::fromUtf8(l.condicionamento)}});
        EXPECT_NEAR(G("METMaxPrev") * 3.5, l.doSistema, 0.01);
        EXPECT_NEAR(l.doSistema, l.publicado, 0.12);
    }
    Altera(Pacientes(), {{"Sexo", QStringLiteral("Masculino")}});
    Calcula({{"Condicionamento", QStringLiteral("Ativo")}});
    // Bruce's own definition of the functional aerobic impairment (Bruce, Kusumi and Hosmer, Am
    // Heart J 1973): the per cent by which the observed VO2max falls short of the one predicted
    // for age, sex and activity, here (38.99 − 34.21) / 38.99. Their line for active men is
    // 69.7 − 0.612 × age; the system's slope is 0.6142 (38.99 in place of 39.10 at 50 years,
    // FAI 12.26 in place of 12.51), and the system's value is asserted.
    EXPECT_NEAR((69.7 - 0.6142 * 50 - 34.21) * 100 / (69.7 - 0.6142 * 50), G("FAI"), 0.01);
    EXPECT_EQ(E("DuracaoDoTeste"), 9);
    EXPECT_EQ(E("VariacaoPAS"), 60);
    EXPECT_EQ(E("FCEsforcoMaximo"), 160);
    const TCalculosExame::Percentuais p = calculos->CalculaPercentuais();
    EXPECT_EQ(platform::text::FormatFloat(QStringLiteral("##0.0"), p.FC), QStringLiteral("94,1"));
    EXPECT_EQ(platform::text::FormatFloat(QStringLiteral("##0.0"), p.DP), QStringLiteral("86,5"));
    EXPECT_NEAR(p.MET, 9.774 / 11.14 * 100, 0.05);
    // Both rows posted and left in edit; the edited-peak mark untouched.
    EXPECT_EQ(Ergometrias().State(), TDataSetState::dsEdit);
    EXPECT_EQ(Escores().State(), TDataSetState::dsEdit);
    EXPECT_FALSE(Ergometrias().Modified());
    EXPECT_EQ(Ergometrias().FieldByName("PicoDoEsforcoAlterado").AsInteger(), 0);
    // A change of the peak values is recorded once and the member cleared.
    calculos->EsforcoMaximoAlterado = true;
    Calcula();
    EXPECT_EQ(Ergometrias().FieldByName("PicoDoEsforcoAlterado").AsInteger(), 1);
    EXPECT_FALSE(calculos->EsforcoMaximoAlterado);
}

TEST_F(CalculaResultados, EdgeCases)
{
    // A woman "Cardiopata": the cardiac k and c, the women's predicted VO2 (Bruce's cardiac line
    // 2.33 × 9 + 9.48 = 30.45).
    Altera(Pacientes(), {{"Sexo", QStringLiteral("Feminino")}});
    Calcula({{"Condicionamento", QStringLiteral("Cardiopata")}});
    EXPECT_NEAR(G("DebitoCardiacoAval"), 30.45 * 80 * 0.0046 + 3.1, 0.01);
    EXPECT_NEAR(G("METMaxPrev"), (41.2 - 0.343 * 50) / 3.5, 0.01);
    EXPECT_NEAR(G("DebitoCardiacoPrev"), 15 - 0.071 * 50, 0.01);
    Altera(Pacientes(), {{"Sexo", QStringLiteral("Masculino")}});

    // A sedentary man of 50.
    Calcula({{"Condicionamento", QString::fromUtf8("Sedentário")}});
    EXPECT_NEAR(G("METMaxPrev"), 10.16, 0.01);

    // FCMaxAval 0: stroke volume and reserve 0 (not −FCPreEsf).
    Calcula({{"Condicionamento", QStringLiteral("Ativo")}, {"FCMaxAval", std::int32_t(0)}});
    EXPECT_EQ(G("DebitoSistolicoAval"), 0.0);
    EXPECT_EQ(G("ReservaCrono"), 0.0);
    Calcula({{"FCMaxAval", std::int32_t(160)}});

    // DPMaxPrev is 36000 − 54 a exactly for every whole age.
    for (int idade = 20; idade <= 80; ++idade) {
        Calcula({{"Idade", std::int32_t(idade)}});
        ASSERT_EQ(Ergometrias().FieldByName("DPMaxPrev").AsInteger(), 36000 - 54 * idade) << idade;
    }
    Calcula({{"Idade", std::int32_t(50)}});

    // METMaxAval 0 (a cycle ergometer without cadence): the pressure rises per MET are 0.
    Calcula({{"Ergometro", QStringLiteral("Cicloergometro")}, {"VelocMax", 100.0}, {"InclMax", 0.0}});
    EXPECT_EQ(G("METMaxAval"), 0.0);
    EXPECT_EQ(G("VariacaoPAS"), 0.0);
    EXPECT_EQ(G("VariacaoPAD"), 0.0);
    Calcula({{"Ergometro", QStringLiteral("Esteira")}});
}

// DuracaoDoTeste: minutes on Bruce (any letter case), METs on other protocols; only an empty
// score field is computed, a stored 0 is kept.
TEST_F(CalculaResultados, TheScoresRowFillsOnlyEmptyFields)
{
    const struct {
        const char *nome;
        const char *protocolo;
        QTime duracao;
        double velocidade; // km/h (Balke on other protocols)
        int duracaoDoTeste;
    } casos[] = {
        {"Bruce 8:59", "Bruce", QTime(0, 8, 59), 0, 8},
        {"BRUCE 8:59", "BRUCE", QTime(0, 8, 59), 0, 8},
        {"Bruce 9:00", "Bruce", QTime(0, 9, 0), 0, 9},
        // 15.66 km/h flat by Balke's line: 34.3 ml/kg/min, 9.8 METs.
        {"Ellestad, 9.8 METs", "Ellestad", QTime(0, 12, 0), 15.66, 9},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        Altera(Escores(), {{"DuracaoDoTeste", Nulo}});
        Calcula({{"Protocolo", QString::fromLatin1(c.protocolo)}, {"DuracaoDaProva", c.duracao}, {"VelocMax", c.velocidade}});
        EXPECT_EQ(E("DuracaoDoTeste"), c.duracaoDoTeste);
        if (QLatin1String(c.protocolo) == QLatin1String("Ellestad")) {
            EXPECT_NEAR(G("METMaxAval"), 9.8, 0.01);
        }
        Escores().Post();
    }
    // A stored 0 stays; a null is computed; the scores follow the values kept.
    Calcula({{"Protocolo", QStringLiteral("Bruce")}, {"DuracaoDaProva", QTime(0, 9, 0)}});
    Escores().Post();
    Altera(Escores(), {{"DuracaoDoTeste", std::int32_t(0)}, {"VariacaoPAS", Nulo}, {"FCEsforcoMaximo", std::int32_t(0)},
                       {"EscoreDuke", Nulo}});
    Calcula();
    EXPECT_EQ(E("DuracaoDoTeste"), 0);
    EXPECT_EQ(E("VariacaoPAS"), 60);
    EXPECT_EQ(E("FCEsforcoMaximo"), 0);
    EXPECT_EQ(E("EscoreDuke"), 0); // 0 − 5 × 0 − 4 × 0
    // The recovery rule runs always: a first-minute heart rate of 150 after a peak held as 0.
    EXPECT_EQ(E("QuedaAnormalFC"), std::nullopt); // no first-minute rate yet
}

TEST_F(CalculaResultados, SpeedAndDistanceUnits)
{
    const QString esteira = QStringLiteral("Esteira"), ciclo = QStringLiteral("Cicloergometro");
    EXPECT_EQ(TCalculosExame::TextoVelocidade(16.09, 0, esteira), QStringLiteral("10,00"));
    EXPECT_EQ(TCalculosExame::TextoVelocidade(16.09, 1, esteira), QStringLiteral("16,09"));
    EXPECT_EQ(TCalculosExame::TextoVelocidade(150, 0, ciclo), QStringLiteral("150,00")); // a load
    EXPECT_EQ(TCalculosExame::TextoDistancia(10, 0), QStringLiteral("6,21"));
    EXPECT_EQ(TCalculosExame::TextoDistancia(10, 1), QStringLiteral("10,00"));
    const struct {
        const char *texto;
        int unidade;
        const QString &ergometro;
        std::optional<double> velocidade, distancia;
    } casos[] = {
        {"10,5", 1, esteira, 10.5, 10.5},
        {"10.5", 1, esteira, 10.5, 10.5},
        {"10", 0, esteira, 16.09344, 16.09344},
        {"10", 0, ciclo, 10.0, 16.09344},
        {"abc", 1, esteira, std::nullopt, std::nullopt}, // the box is refilled
        {"", 0, esteira, std::nullopt, std::nullopt},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(testing::Message() << c.texto << " " << c.unidade << " " << c.ergometro.toStdString());
        const auto v = TCalculosExame::VelocidadeDoTexto(QString::fromLatin1(c.texto), c.unidade, c.ergometro);
        const auto d = TCalculosExame::DistanciaDoTexto(QString::fromLatin1(c.texto), c.unidade);
        ASSERT_EQ(v.has_value(), c.velocidade.has_value());
        ASSERT_EQ(d.has_value(), c.distancia.has_value());
        if (v) {
            EXPECT_NEAR(*v, *c.velocidade, 1e-9);
        }
        if (d) {
            EXPECT_NEAR(*d, *c.distancia, 1e-9);
        }
    }
    // From the row and the settings.
    configuracoes->UnidadeVelocidade = 0;
    Altera(Ergometrias(), {{"VelocMax", 16.09}, {"DistanciaPercorrida", 10.0}});
    EXPECT_EQ(calculos->TextoVelocidade(), QStringLiteral("10,00"));
    EXPECT_EQ(calculos->TextoDistancia(), QStringLiteral("6,21"));
}

// ---- The write-back of edited peak values ----

class EscritaDoPico : public CalculaResultados {
protected:
    void SetUp() override
    {
        CalculaResultados::SetUp();
        if (HasFatalFailure())
            return;
        Altera(Ergometrias(), {{"PicoDoEsforcoAlterado", std::int32_t(1)},
                               {"FCMaxAval", std::int32_t(165)},
                               {"FCPreEsf", std::int32_t(72)},
                               {"VelocMax", 6.8},
                               {"InclMax", 16.0},
                               {"PSMax", std::int32_t(190)},
                               {"PSPreEsf", std::int32_t(125)},
                               {"PDMax", std::int32_t(95)},
                               {"PDPreEsf", std::int32_t(82)}});
    }
    int Fc(TClientDataSet &d, int linha)
    {
        TClientDataSet c;
        c.CloneCursor(d);
        c.SetRecNo(linha);
        return c.FieldByName("Fc").AsInteger();
    }
    QString Linha(TClientDataSet &d, int linha, const char *campos)
    {
        TClientDataSet c;
        c.CloneCursor(d);
        c.SetRecNo(linha);
        QStringList v;
        for (const QString &f : QString::fromLatin1(campos).split(u';'))
            v << c.FieldByName(f).AsString();
        return v.join(u' ');
    }
    TClientDataSet &Registros() { return Modulo().pClientDataSetRegistros; }
    TClientDataSet &Pressoes() { return Modulo().pClientDataSetRegistrosPressao; }
    TClientDataSet &Ventilacao() { return Modulo().pClientDataSetVentilometria; }
};

TEST_F(EscritaDoPico, TheFirstAndThePeakRecordsTakeTheEditedValues)
{
    // Rest, three exercise records (the last two in stages), one of recovery.
    RegistroECG(1, 10, 30, {{"Fc", std::int32_t(70)}, {"Estagio", std::int32_t(0)}});
    RegistroECG(2, 30, 120, {{"Fc", std::int32_t(120)}, {"Estagio", std::int32_t(1)}});
    RegistroECG(3, 30, 300, {{"Fc", std::int32_t(150)}, {"Estagio", std::int32_t(2)}});
    RegistroECG(4, 40, 400, {{"Fc", std::int32_t(130)}, {"Estagio", std::int32_t(0)}});
    // Pressures: rest, two exercise records with the same highest Pas, one with the highest Pad.
    Pressao(1, 10, 30, 120, 80, {{"Estagio", std::int32_t(0)}, {"Fc", std::int32_t(77)}});
    Pressao(2, 30, 120, 170, 92, {{"Estagio", std::int32_t(1)}, {"Fc", std::int32_t(77)}});
    Pressao(3, 30, 200, 170, 85, {{"Estagio", std::int32_t(1)}, {"Fc", std::int32_t(77)}});
    Pressao(4, 30, 300, 160, 88, {{"Estagio", std::int32_t(2)}, {"Fc", std::int32_t(77)}});
    Pressao(5, 40, 400, 150, 80, {{"Estagio", std::int32_t(0)}, {"Fc", std::int32_t(77)}});
    Ventilometria(1, 30, 300, {{"FC", std::int32_t(77)}});
    Ventilometria(2, 30, 120, {{"FC", std::int32_t(77)}});
    Registros().SetRecNo(2);
    Pressoes().SetRecNo(3);
    Ergometrias().Post();

    calculos->AtualizaRegistrosEsforcoMaximo();

    EXPECT_EQ(Linha(Registros(), 1, "Fc"), QStringLiteral("72"));
    EXPECT_EQ(Linha(Registros(), 2, "Fc;VelocidadeErgometro"), QStringLiteral("120 ")); // untouched (null)
    EXPECT_EQ(Linha(Registros(), 3, "Fc;VelocidadeErgometro;ElevacaoErgometro"), QStringLiteral("165 6,8 16"));
    EXPECT_EQ(Linha(Registros(), 4, "Fc"), QStringLiteral("130"));
    // The later of the equal Pas, the highest Pad; the rest record takes the pre-exercise values.
    EXPECT_EQ(Linha(Pressoes(), 1, "Pas;Pad"), QStringLiteral("125 82"));
    EXPECT_EQ(Linha(Pressoes(), 2, "Pas;Pad"), QStringLiteral("170 95"));
    EXPECT_EQ(Linha(Pressoes(), 3, "Pas;Pad"), QStringLiteral("190 85"));
    EXPECT_EQ(Linha(Pressoes(), 4, "Pas;Pad"), QStringLiteral("160 88"));
    // The peak record's moment (30, 300 s): its pressure and gas-exchange rows, no other row.
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(Fc(Pressoes(), i), i == 4 ? 165 : 77) << i;
    EXPECT_EQ(Linha(Ventilacao(), 1, "FC"), QStringLiteral("165"));
    EXPECT_EQ(Linha(Ventilacao(), 2, "FC"), QStringLiteral("77"));
    // Every change posted; the module's cursors where they were.
    EXPECT_EQ(Registros().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Pressoes().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Registros().RecNo(), 2);
    EXPECT_EQ(Pressoes().RecNo(), 3);
}

TEST_F(EscritaDoPico, NothingWithoutTheMarkOrWithoutStageRecords)
{
    RegistroECG(1, 10, 30, {{"Fc", std::int32_t(70)}, {"Estagio", std::int32_t(0)}});
    RegistroECG(2, 30, 120, {{"Fc", std::int32_t(120)}, {"Estagio", std::int32_t(0)}});
    Pressao(1, 30, 120, 170, 92, {{"Estagio", std::int32_t(0)}, {"Fc", std::int32_t(77)}});
    Ventilometria(1, 30, 120, {{"FC", std::int32_t(77)}});

    // PicoDoEsforcoAlterado 0: nothing changes.
    Altera(Ergometrias(), {{"PicoDoEsforcoAlterado", std::int32_t(0)}});
    calculos->AtualizaRegistrosEsforcoMaximo();
    EXPECT_EQ(Linha(Registros(), 1, "Fc"), QStringLiteral("70"));

    // Exercise records without a stage: only the first record's Fc; no heart rate copied.
    Altera(Ergometrias(), {{"PicoDoEsforcoAlterado", std::int32_t(1)}});
    calculos->AtualizaRegistrosEsforcoMaximo();
    EXPECT_EQ(Linha(Registros(), 1, "Fc"), QStringLiteral("72"));
    EXPECT_EQ(Linha(Registros(), 2, "Fc"), QStringLiteral("120"));
    EXPECT_EQ(Linha(Pressoes(), 1, "Pas;Pad;Fc"), QStringLiteral("170 92 77"));
    EXPECT_EQ(Linha(Ventilacao(), 1, "FC"), QStringLiteral("77"));
}

} // namespace

namespace {

// The reference exam computed, saved and closed: the database holds the values.
TEST_F(CalculaResultados, TheSavedExamHoldsTheResults)
{
    calculos->CalculaResultados();
    ergometria->AplicaAlteracoes();
    Modulo().DesconectaBaseDeDados();
    const auto numero = [this](const char *sql) { return Isql(QString::fromLatin1(sql)).toDouble(); };
    const struct {
        const char *sql;
        double valor;
    } esperados[] = {
        {"SELECT VO2MAX FROM ERGOMETRIAS", 34.21},
        {"SELECT METMAXAVAL FROM ERGOMETRIAS", 9.774},
        {"SELECT METMAXPREV FROM ERGOMETRIAS", 11.14},
        {"SELECT DEBITOSISTOLICOAVAL FROM ERGOMETRIAS", 111.87},
        {"SELECT DPMAXAVAL FROM ERGOMETRIAS", 28800},
        {"SELECT DPMAXPREV FROM ERGOMETRIAS", 33300},
        {"SELECT MAI FROM ERGOMETRIAS", -1.55},
        {"SELECT FAI FROM ERGOMETRIAS", 12.26},
        {"SELECT DURACAODOTESTE FROM ESCORES", 9},
        {"SELECT VARIACAOPAS FROM ESCORES", 60},
        {"SELECT FCESFORCOMAXIMO FROM ESCORES", 160},
    };
    for (const auto &e : esperados)
        EXPECT_NEAR(numero(e.sql), e.valor, 0.01) << e.sql << ": " << Isql(QString::fromLatin1(e.sql)).toStdString();
}


// A database error of the computation or of the write-back goes to the data module's error
// window, naming the table and this unit; without an exam open there is nothing to do.
TEST_F(CalculaResultados, ADatabaseErrorGoesToTheErrorWindow)
{
    Ergometrias().Post();
    Escores().Close();
    {
        FechaJanelasDeErro janelas;
        calculos->CalculaResultados();
        ASSERT_EQ(janelas.relatorios.size(), 1u);
        const QString relatorio = janelas.relatorios[0].join(u'\n');
        EXPECT_TRUE(relatorio.contains(QStringLiteral("Escores"))) << relatorio.toStdString();
        EXPECT_TRUE(relatorio.contains(QStringLiteral("frmResultados"))) << relatorio.toStdString();
    }
    Altera(Ergometrias(), {{"PicoDoEsforcoAlterado", std::int32_t(1)}});
    Modulo().pClientDataSetRegistrosPressao.Close();
    {
        FechaJanelasDeErro janelas;
        calculos->AtualizaRegistrosEsforcoMaximo();
        ASSERT_EQ(janelas.relatorios.size(), 1u);
        const QString relatorio = janelas.relatorios[0].join(u'\n');
        EXPECT_TRUE(relatorio.contains(QStringLiteral("RegistrosPressao"))) << relatorio.toStdString();
    }
    // No exam open (the exam-test dataset closed): nothing to compute, no error.
    Ergometrias().Post();
    Ergometrias().Close();
    {
        FechaJanelasDeErro janelas;
        calculos->CalculaResultados();
        calculos->AtualizaRegistrosEsforcoMaximo();
        EXPECT_TRUE(janelas.relatorios.empty());
    }
}

} // namespace

// The exam states of the main window against a real database: the controls of each state
// against a checked-in table, the finished exam's row read back with isql-fb after the save,
// the state rules, and the summary values (resting ECG, age check, pre-exercise and peak).

#include "components/TKinvex.h"
#include "components/TNaxTimer.h"
#include "devices/IRitmoOnLine.h"
#include "devices/TNAXFlowmeter.h"
#include "devices/TpFrmBicicleta.h"
#include "devices/TpFrmControles.h"
#include "monitor/DialogosDoExame.h"
#include "monitor/TpJanelaMonitorECG.h"
#include "platform/db/ui/TDBGrid.h"
#include "platform/timer/VirtualClock.h"
#include "platform/ui/ModalResult.h"
#include "records/TErgometria.h"
#include "records/TPaciente.h"
#include "records/TRitmoOnLine.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "reports/TpFrmCentralDeImpressao.h"
#include "reports/TpFrmImpressao.h"
#include "reports/TpFrmLaudo.h"
#include "review/TpFrmCalculos.h"
#include "settings/ControlesConfiguracao.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "tests/devices/EletroTeste.h"
#include "tests/monitor/JanelaFixture.h"
#include "tests/monitor/VentrelSimulado.h"
#include "tests/records/DataModuleFixture.h"
#include "tests/support/Espera.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using platform::db::TClientDataSet;
using platform::db::TField;

using testemonitor::Amostragem;

// Writes `blocos` rhythm blocks into the store as the acquisition and the window thread do.
void GravaRitmo(TRitmoOnLine &ritmo, int blocos)
{
    constexpr int C = 13;
    const int N = Amostragem().GetAmostrasPorBloco(), M = Amostragem().GetAmostrasPorMedia();
    std::array<std::vector<std::int16_t>, C> aneis;
    std::array<const std::int16_t *, C> ponteiros;
    for (int c = 0; c < C; ++c) {
        aneis[std::size_t(c)].assign(1, 0);
        ponteiros[std::size_t(c)] = aneis[std::size_t(c)].data();
    }
    std::array<std::vector<std::int16_t>, C> medias;
    std::array<const std::int16_t *, C> pm;
    std::array<int, C> sens;
    std::array<float, C> zeros{};
    for (int c = 0; c < C; ++c) {
        medias[std::size_t(c)].assign(std::size_t(M), 0);
        pm[std::size_t(c)] = medias[std::size_t(c)].data();
        sens[std::size_t(c)] = 10;
    }
    ritmo.Habilita();
    for (long s = 0; s < long(blocos) * N; ++s) {
        if (!ritmo.AdicionaAmostra(ponteiros.data(), 0))
            continue;
        TMedidasBlocoRitmo m{100, 1, 1, 0, sens.data(), pm.data(), zeros.data(), zeros.data(), zeros.data(), zeros.data()};
        ritmo.DefineContextoBloco(m);
        ritmo.GravaBloco();
    }
    ritmo.Desabilita();
}

// A strip or pressure record of the exam: phase, stage, heart rate (or systolic), speed (or
// diastolic), grade.
struct Linha {
    int fase, estagio, a;
    double b = 0, c = 0;
};

class EstadoDoExame : public NovaBase {
public:
    using NovaBase::Modulo;
    void SetUp() override
    {
        NovaBase::SetUp();
        if (HasFatalFailure())
            return;
        Amostragem();
        IRitmoOnLine::Registra(nullptr);
        ASSERT_NO_FATAL_FAILURE(Conecta());
        Monta();
    }
    // The window, its forms and the exam objects, made again for each case.
    void Monta()
    {
        TpFrmCalculos::ZeraContadores();
        config = &testemonitor::CriaFormulariosDoExame(janela, Modulo());
        ritmo = &janela.Cria(pRitmoOnLine, dirRitmo.path() + u'/');
        // The window connects the module it finds: it is given the module once it is made.
        janela.Monta(relogio);
        pDataModuleKinvexFirebird = &Modulo();
        pPaciente = new TPaciente(Modulo());
        pErgometria = new TErgometria(Modulo(), config, ritmo);
        ventrel = std::make_unique<testemonitor::VentrelSimulado>(*janela->pVentrel);
        ASSERT_TRUE(ventrel->Aberto());
    }
    void Desmonta()
    {
        if (pErgometria != nullptr && Modulo().pClientDataSetExames.Active())
            pErgometria->CancelaAlteracoes();
        janela.reset();
        ventrel.reset();
        delete std::exchange(pEletro, nullptr);
        delete std::exchange(pErgometria, nullptr);
        delete std::exchange(pPaciente, nullptr);
        janela.Fecha();
        config = nullptr;
        ritmo = nullptr;
        // After the settings, which leave the module they were read with when they go.
        pDataModuleKinvexFirebird = nullptr;
        TpFrmCentralDeImpressao::ImpressoraDeTeste() = nullptr;
        TpFrmCentralDeImpressao::ImpressaoDeTeste() = nullptr;
    }
    void TearDown() override
    {
        Desmonta();
        NovaBase::TearDown();
    }

    // A patient saved and current.
    void NovoPaciente(const QDate &nascimento = QDate(1980, 6, 15))
    {
        TPaciente p(Modulo());
        p.Insere();
        p.SetNome(QStringLiteral("Ana Souza %1").arg(++pacientes));
        p.SetDataNascimento(QDateTime(nascimento, QTime(0, 0), Qt::UTC));
        p.SetSexo(QStringLiteral("Feminino"));
        p.Grava({});
    }
    // A patient saved and current, and a new exam of `derivacoes` leads for them.
    void NovoExame(int derivacoes = 13, const QDate &nascimento = QDate(1980, 6, 15))
    {
        NovoPaciente(nascimento);
        Modulo().pClientDataSetExames.Open();
        Modulo().AbreTabelasDoExame();
        pErgometria->Novo();
        Ergo().Edit();
        Ergo().FieldByName("NumeroDerivacoes").SetAsInteger(derivacoes);
        Ergo().Post();
    }
    TClientDataSet &Ergo() { return Modulo().pClientDataSetErgometrias; }
    TClientDataSet &Registros() { return Modulo().pClientDataSetRegistros; }
    TClientDataSet &Pressoes() { return Modulo().pClientDataSetRegistrosPressao; }
    void Registro(const Linha &l)
    {
        TClientDataSet &r = Registros();
        r.Append();
        r.FieldByName("NumeroRegistro").SetAsInteger(r.RecordCount() + 1);
        r.FieldByName("TipoRegistro").SetAsInteger(0);
        r.FieldByName("Fase").SetAsInteger(l.fase);
        r.FieldByName("Estagio").SetAsInteger(l.estagio);
        r.FieldByName("Fc").SetAsInteger(l.a);
        r.FieldByName("VelocidadeErgometro").SetAsFloat(l.b);
        r.FieldByName("ElevacaoErgometro").SetAsFloat(l.c);
        r.Post();
    }
    void Pressao(const Linha &l)
    {
        TClientDataSet &r = Pressoes();
        r.Append();
        r.FieldByName("NumeroRegistro").SetAsInteger(r.RecordCount() + 1);
        r.FieldByName("Fase").SetAsInteger(l.fase);
        r.FieldByName("Estagio").SetAsInteger(l.estagio);
        r.FieldByName("Pas").SetAsInteger(l.a);
        r.FieldByName("Pad").SetAsInteger(int(l.b));
        r.Post();
    }
    void ComEletro()
    {
        pEletro = new testedevices::TEletroTeste();
        janela->SemEletro = 0;
        // Monitoring runs already: entering an exam does not start it again.
        janela->pSpeedButtonMonitor->setChecked(true);
    }

    // The enabled, visible and checked state of every control the states switch, one a line,
    // with the settings tabs, the channel item, the caption and the record count.
    QString Quadro() const
    {
        QString t;
        for (const auto &[nome, o] : janela->ControlesDoEstadoDoExame()) {
            bool hab = false, vis = false, marc = false;
            if (auto *w = qobject_cast<QWidget *>(o)) {
                hab = w->isEnabled();
                vis = !w->isHidden();
                if (auto *b = qobject_cast<QAbstractButton *>(w))
                    marc = b->isChecked();
            } else if (auto *a = qobject_cast<QAction *>(o)) {
                hab = a->isEnabled();
                vis = a->isVisible();
                marc = a->isChecked();
            }
            t += QStringLiteral("%1 %2%3%4\n").arg(nome).arg(hab ? 'E' : '-').arg(vis ? 'V' : '-').arg(marc ? 'C' : '-');
        }
        QTabWidget *abas = config->pPageControlConfig;
        t += QStringLiteral("aba Ergometros %1\n").arg(abas->isTabVisible(abas->indexOf(config->pTabSheetErgometros)));
        t += QStringLiteral("aba Ventilometria %1\n").arg(abas->isTabVisible(abas->indexOf(config->pTabSheetVentilometria)));
        t += QStringLiteral("pRadioGroupNroCanais %1\n").arg(config->pRadioGroupNroCanais->ItemIndex());
        t += QStringLiteral("pBotaoRegistroCurto \"%1\"\n").arg(janela->pBotaoRegistroCurto->text());
        t += QStringLiteral("caption \"%1\"\n").arg(janela->windowTitle());
        for (auto *r : std::initializer_list<QLabel *>{janela->pLabelFCMAX, janela->pLabelFCSUBMAX, janela->pLabelFCMAX2,
                                                       janela->pLabelFCSUBMAX2})
            t += QStringLiteral("%1 \"%2\"\n").arg(r->objectName(), r->text());
        t += QStringLiteral("pEditPAS \"%1\" pEditPAD \"%2\"\n").arg(janela->pEditPAS->text(), janela->pEditPAD->text());
        t += QStringLiteral("pPanelNumRegistros \"%1\"\n").arg(janela->pPanelNumRegistros->text());
        t += QStringLiteral("EstadoExame %1 Fase %2 NumeroCanais %3 ExameNaoSalvo %4\n")
                 .arg(janela->EstadoExame)
                 .arg(janela->Fase)
                 .arg(janela->NumeroCanais)
                 .arg(int(janela->ExameNaoSalvo));
        return t;
    }

    // The test's database read back by isql-fb, as a person would check it.
    QString Isql(const QString &sql)
    {
        QFile script(dirRitmo.path() + QStringLiteral("/consulta.sql"));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write((QStringLiteral("SET HEADING OFF;\n") + sql + QStringLiteral(";\n")).toUtf8());
        script.close();
        QProcess isql;
        isql.setProcessChannelMode(QProcess::MergedChannels);
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                               QStringLiteral("-i"), script.fileName(), base});
        EXPECT_TRUE(isql.waitForFinished(120000));
        return QString::fromUtf8(isql.readAll()).simplified();
    }

    int pacientes = 0;
    platform::timer::VirtualClock relogio;
    QTemporaryDir dirRitmo;
    TpFrmDialogoConfigGerais *config = nullptr;
    TRitmoOnLine *ritmo = nullptr;
    std::unique_ptr<testemonitor::VentrelSimulado> ventrel; // the window's flowmeter on its device
    testemonitor::Janela<> janela;
};

// ---- The controls of each state against the checked-in table ----

TEST_F(EstadoDoExame, EachStateLeavesItsControlsAsTheCheckedInTableLists)
{
    struct Caso {
        const char *nome;
        std::function<void(EstadoDoExame &)> prepara;
        std::vector<int> estados;
    };
    const std::vector<Caso> casos = {
        {"estado 0 sem eletro", [](EstadoDoExame &) {}, {0}},
        {"estado 0 com eletro e pacientes",
         [](EstadoDoExame &t) {
             t.NovoPaciente();
             t.ComEletro();
         },
         {0}},
        {"estado 10 esforco sem eletro", [](EstadoDoExame &t) { t.NovoExame(); }, {10}},
        {"estado 10 esforco com eletro sem impressora",
         [](EstadoDoExame &t) {
             t.NovoExame();
             t.ComEletro();
         },
         {10}},
        {"estado 10 esforco com eletro com impressora",
         [](EstadoDoExame &t) {
             t.NovoExame();
             t.ComEletro();
             TpFrmCentralDeImpressao::ImpressoraDeTeste() = [] { return true; };
             t.config->ImpressaoOnLine = true;
             t.config->RegistroAutomaticoAtivo = false;
         },
         {10}},
        {"estado 10 repouso sem eletro",
         [](EstadoDoExame &t) {
             t.NovoExame(12);
             t.Modulo().ECGRepouso = true;
         },
         {10}},
        {"estado 10 repouso com eletro com impressora",
         [](EstadoDoExame &t) {
             t.NovoExame(12);
             t.Modulo().ECGRepouso = true;
             t.ComEletro();
             TpFrmCentralDeImpressao::ImpressoraDeTeste() = [] { return true; };
         },
         {10}},
        {"estado 20 3 derivacoes sem ritmo",
         [](EstadoDoExame &t) {
             t.NovoExame(3);
             t.Registro({30, 1, 120});
             t.config->pCheckBoxMedidasVisivel->setChecked(true);
         },
         {20}},
        {"estado 20 12 derivacoes com ritmo",
         [](EstadoDoExame &t) {
             t.NovoExame(12);
             TClientDataSet &r = t.Modulo().pClientDataSetRitmo;
             r.Append();
             r.FieldByName("NumeroExame").SetAsInteger(pErgometria->GetNumeroExame());
             r.FieldByName("NumeroAmostra").SetAsInteger(1);
             r.Post();
         },
         {20}},
        {"estado 20 13 derivacoes sem ritmo", [](EstadoDoExame &t) { t.NovoExame(13); }, {20}},
        {"estado 30",
         [](EstadoDoExame &t) {
             t.NovoExame();
             t.ComEletro();
             t.Registro({30, 1, 120});
         },
         {10, 30}},
    };
    QString tudo;
    for (const Caso &c : casos) {
        Desmonta();
        Monta();
        janela->SetEstadoExame(0); // as the first activation does
        c.prepara(*this);
        for (int e : c.estados)
            janela->SetEstadoExame(e);
        tudo += QStringLiteral("== %1\n").arg(QString::fromLatin1(c.nome)) + Quadro();
        janela->resize(1036, 744);
        testsupport::saveWidgetPng(*janela, QStringLiteral("EstadoDoExame - %1").arg(QString::fromLatin1(c.nome)));
    }
    const QString referencia = QStringLiteral(KINVEX_TEST_SOURCE_DIR "/EstadoDoExame.txt");
    if (qEnvironmentVariableIsSet("KINVEX_GRAVA_REFERENCIAS")) {
        QFile f(referencia);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(tudo.toUtf8());
    }
    QFile f(referencia);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << referencia.toStdString();
    const QString esperado = QString::fromUtf8(f.readAll());
    const QStringList a = esperado.split(u'\n'), b = tudo.split(u'\n');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
        ASSERT_EQ((i < a.size() ? a[i] : QString()).toStdString(), (i < b.size() ? b[i] : QString()).toStdString())
            << "line " << i + 1;
}

// ---- The finished exam ----

// An exam run from state 0 through 10 to 30, with `amostras` trend samples.
// A resting ECG is marked as New marks it, after state 0.
void Termina(EstadoDoExame &t, bool repouso = false, int amostras = 5)
{
    t.janela->SetEstadoExame(0);
    t.Modulo().ECGRepouso = repouso;
    t.janela->SetEstadoExame(10);
    // 12:05 of exercise on the chronometer: the recovery entry takes it as the duration.
    t.janela->Horas = 0;
    t.janela->Minutos = 12;
    t.janela->Segundos = 5;
    t.janela->DistanciaPercorrida = 1.25f;
    if (t.janela->TendenciaFC) {
        for (int i = 0; i < amostras; ++i) {
            const std::int32_t fc = 100 + i;
            const float st = -0.1f * float(i);
            t.janela->TendenciaFC->append(reinterpret_cast<const char *>(&fc), sizeof fc);
            if (i + 1 < amostras) // a stored exam's ST stream may be shorter
                t.janela->TendenciaST->append(reinterpret_cast<const char *>(&st), sizeof st);
        }
    }
    t.janela->SetEstadoExame(30);
}

TEST_F(EstadoDoExame, TheFinishedExamsRowReadsBackWithItsDurationTrendsAndTable)
{
    struct Caso {
        int tabelaAtiva;
        bool repouso;
        const char *tabela;      // as read back
        const char *amostrasFC;  // bytes, as read back
        const char *amostrasST;
    };
    const Caso casos[] = {
        {0, false, "AHA", "20", "16"},
        {1, false, "Cooper", "20", "16"},
        {2, false, "Anterior", "20", "16"},
        {1, true, "Cooper", "<null>", "<null>"},
    };
    std::vector<int> numeros;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tabela + std::string(c.repouso ? " repouso" : ""));
        NovoExame(c.repouso ? 12 : 13);
        Ergo().Edit();
        Ergo().FieldByName("Tabela").SetAsString(QStringLiteral("Anterior"));
        Ergo().FieldByName("PicoDoEsforcoAlterado").SetAsInteger(1);
        Ergo().Post();
        config->TabelaAtiva = c.tabelaAtiva;
        Termina(*this, c.repouso);
        EXPECT_EQ(Ergo().FieldByName("PicoDoEsforcoAlterado").AsInteger(), 0);
        EXPECT_EQ(janela->ExameNaoSalvo, 1);
        numeros.push_back(pErgometria->GetNumeroExame());
        pErgometria->AplicaAlteracoes();
        janela->SetEstadoExame(0);
    }
    // The engine of this process lets the file go before isql-fb reads it.
    janela.reset();
    Modulo().DesconectaBaseDeDados();
    for (std::size_t i = 0; i < numeros.size(); ++i) {
        const Caso &c = casos[i];
        SCOPED_TRACE(c.tabela + std::string(c.repouso ? " repouso" : ""));
        EXPECT_EQ(Isql(QStringLiteral("SELECT DURACAODAPROVA, OCTET_LENGTH(AMOSTRASFC), OCTET_LENGTH(AMOSTRASST), "
                                      "TABELA, DISTANCIAPERCORRIDA, PICODOESFORCOALTERADO FROM ERGOMETRIAS "
                                      "WHERE NUMEROEXAME = %1")
                           .arg(numeros[i]))
                      .toStdString(),
                  QStringLiteral("00:12:05.0000 %1 %2 %3 1.250000000000000 0")
                      .arg(QString::fromLatin1(c.amostrasFC), QString::fromLatin1(c.amostrasST),
                           QString::fromLatin1(c.tabela))
                      .toStdString());
    }
}

// The flowmeter's readings of an exercise and of its recovery (recorded when so configured) are
// rows of the exam, numbered from 1, read back with isql-fb after the save.
TEST_F(EstadoDoExame, VentilometryRowsOfExerciseAndRecoveryReadBack)
{
    NovoExame();
    Ergo().Edit();
    Ergo().FieldByName("Peso").SetAsFloat(70);
    Ergo().FieldByName("VVM").SetAsFloat(120);
    Ergo().Post();
    config->UtilizarVentilometria = true;
    config->pCheckBoxMonitorVentilometriaRecuperacao->setChecked(true);
    janela->TimerCronometro->Habilitar();
    QStringList esperado;
    int n = 0;
    for (const int fase : {30, 40}) {
        janela->Fase = fase;
        for (int i = 1; i <= 3; ++i) {
            const int s = (fase == 30 ? 0 : 600) + 15 * i;
            janela->ContadorSegundos = s;
            janela->Minutos = std::uint16_t(s / 60);
            janela->Segundos = std::uint16_t(s % 60);
            float volume = 1.5f, fluxo = 30.0f + float(n);
            int frequencia = 20;
            janela->pVentrelNewFlow(janela->pVentrel, volume, fluxo, frequencia);
            ASSERT_TRUE(testsupport::EsperaAte([&] { return Modulo().pClientDataSetVentilometria.RecordCount() == n + 1; }));
            float v1 = 0, v2 = 0;
            janela->ValoresErgometro(v1, v2);
            esperado << QStringLiteral("%1 %2 %3 %4 %5")
                            .arg(++n)
                            .arg(fase)
                            .arg(s)
                            .arg(QString::number(double(janela->VO2DoMomento(v1, v2)), 'f', 2), janela->MontaNomeEstagio(0, v1, v2));
        }
    }
    janela->TimerCronometro->Desabilitar();
    const int numero = pErgometria->GetNumeroExame();
    pErgometria->AplicaAlteracoes();
    janela.reset();
    Modulo().DesconectaBaseDeDados();
    EXPECT_EQ(Isql(QStringLiteral("SELECT NUMEROREGISTRO, FASE, SEGUNDOSTOTAL, CAST(VO2 AS NUMERIC(9, 2)), ESTAGIO "
                                  "FROM VENTILOMETRIA WHERE NUMEROEXAME = %1 ORDER BY NUMEROREGISTRO")
                       .arg(numero))
                  .toStdString(),
              esperado.join(u' ').simplified().toStdString());
}

TEST_F(EstadoDoExame, EnviarNeedsADicomExamWithAWorklistStudyAndRecords)
{
    struct Caso {
        int dicom;
        const char *uid;
        bool registros;
        bool enviar;
    };
    const Caso casos[] = {{1, "1.2.76.1.1", true, true},
                          {1, "Exame sem Worklist", true, false},
                          {0, "1.2.76.1.1", true, false},
                          {1, "1.2.76.1.1", false, false}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.uid) + (c.registros ? " com registros" : " sem registros"));
        NovoExame();
        Modulo().pClientDataSetExames.Edit();
        pErgometria->SetDcmExameDicom(c.dicom);
        pErgometria->SetDcmStudyInstanceUID(c.uid);
        Modulo().pClientDataSetExames.Post();
        if (c.registros)
            Registro({30, 1, 120});
        janela->SetEstadoExame(0);
        EXPECT_FALSE(janela->pToolbarButtonEnviarExameAoPACS->isEnabled());
        janela->SetEstadoExame(20);
        EXPECT_EQ(janela->pToolbarButtonEnviarExameAoPACS->isEnabled(), c.enviar);
        EXPECT_EQ(janela->pToolbarButtonRegistros->isEnabled(), c.registros);
        EXPECT_EQ(janela->pMenuItemRegistros->isEnabled(), c.registros);
        janela->SetEstadoExame(0);
    }
}

TEST_F(EstadoDoExame, RitmoOfAFinishedExamFollowsTheRhythmStoresBlocks)
{
    for (int blocos : {0, 1}) {
        SCOPED_TRACE(blocos);
        NovoExame();
        ritmo->Inicia(pErgometria->GetNumeroExame());
        GravaRitmo(*ritmo, blocos);
        ASSERT_EQ(ritmo->NumeroBlocos(), blocos);
        Termina(*this);
        EXPECT_EQ(janela->pToolbarButtonRitmo->isEnabled(), blocos > 0);
        EXPECT_EQ(janela->pMenuItemRitmo->isEnabled(), blocos > 0);
        janela->SetEstadoExame(0);
    }
}

TEST_F(EstadoDoExame, ClosingARestingEcgGivesTheAveragesPrintingBack)
{
    for (bool antes : {true, false}) {
        SCOPED_TRACE(antes);
        config->ImpressaoMedias = antes;
        config->pCheckBoxImpressaoMedias->setChecked(antes);
        NovoExame(12);
        janela->SetEstadoExame(0);
        Modulo().ECGRepouso = true;
        janela->SetEstadoExame(10);
        EXPECT_FALSE(config->ImpressaoMedias);
        EXPECT_FALSE(config->pCheckBoxImpressaoMedias->isChecked());
        EXPECT_EQ(janela->Fase, 5);
        EXPECT_EQ(janela->NumeroCanais, 12);
        janela->SetEstadoExame(30);
        janela->SetEstadoExame(0);
        EXPECT_EQ(config->ImpressaoMedias, antes);
        EXPECT_EQ(config->pCheckBoxImpressaoMedias->isChecked(), antes);
        EXPECT_FALSE(Modulo().ECGRepouso);
        EXPECT_EQ(Modulo().NumeroDerivacoesPadrao, janela->NumeroCanais);
    }
}

TEST_F(EstadoDoExame, FinishingStopsTheChronometerTheFlowmeterAndEndsInPhaseZero)
{
    NovoExame();
    config->UtilizarVentilometria = true;
    janela->SetEstadoExame(0);
    janela->SetEstadoExame(10);
    janela->pVentrel->Start();
    janela->TimerCronometro->Habilitar();
    janela->SetFase(30);
    janela->AlertaPressao = 1; // a pressure alert pending, the labels red
    QPalette vermelho = janela->pLabelPAS->palette();
    vermelho.setColor(QPalette::WindowText, Qt::red);
    janela->pLabelPAS->setPalette(vermelho);
    janela->SetEstadoExame(30);
    EXPECT_EQ(janela->AlertaPressao, 0);
    EXPECT_EQ(janela->pLabelPAS->palette().color(QPalette::WindowText), QColor(255, 255, 170)); // the normal light yellow
    EXPECT_FALSE(janela->TimerCronometro->Habilitado());
    EXPECT_EQ(janela->Fase, 0);
    EXPECT_FALSE(janela->pVentrel->Active());
    const std::string comandos = ventrel->Comandos(); // stopped (the phase's end stops it too)
    EXPECT_EQ(comandos.substr(0, 2), "SP");
    EXPECT_EQ(comandos.find_first_not_of('P', 1), std::string::npos) << comandos;
    EXPECT_EQ(janela->pBtnMonitorVentilometria->text(), "OFF");
    EXPECT_FALSE(janela->pBtnMonitorVentilometria->isEnabled());
}

// An exam under way with online printing on, a printer, and a record waiting for its partner;
// the recovery entry takes 61 s from the chronometer.
void ExameComRegistroAguardando(EstadoDoExame &t)
{
    t.NovoExame();
    t.ComEletro();
    TpFrmCentralDeImpressao::ImpressoraDeTeste() = [] { return true; };
    t.janela->SetEstadoExame(0);
    t.janela->SetEstadoExame(10);
    t.janela->pCheckBoxImpressaoOnLine->setChecked(true);
    t.janela->RegistroAguardandoImpressao = 1;
    t.janela->Minutos = 1;
    t.janela->Segundos = 1;
}

TEST_F(EstadoDoExame, AWaitingRecordIsPrintedAloneAndAFailedPrintStillStoresTheRow)
{
    ExameComRegistroAguardando(*this);
    pFrmCentralDeImpressao->ImprimeDados = true;
    janela->SetEstadoExame(30);
    EXPECT_TRUE(pFrmCentralDeImpressao->ImprimeRegistroAtual);
    EXPECT_FALSE(pFrmCentralDeImpressao->ImprimeDados);
    EXPECT_EQ(Ergo().FieldByName("DuracaoDaProva").AsVariant(), platform::db::Value(QTime(0, 1, 1)));
}

// The exam ends while the user's print run goes on (a window event inside it): the waiting
// record is printed after that run, not dropped and not inside it.
TEST_F(EstadoDoExame, AWaitingRecordWaitsForTheRunInProgress)
{
    ExameComRegistroAguardando(*this);
    struct Corrida {
        bool registroAtual, dados;
        int aninhamento;
    };
    std::vector<Corrida> corridas;
    int emCorrida = 0;
    TpFrmCentralDeImpressao::ImpressaoDeTeste() = [&](TpFrmCentralDeImpressao &c, const QString &) {
        corridas.push_back({c.SelecaoDaCorrida().ImprimeRegistroAtual, c.SelecaoDaCorrida().ImprimeDados, emCorrida});
        ++emCorrida;
        if (corridas.size() == 1)
            janela->SetEstadoExame(30);
        --emCorrida;
    };
    TpFrmCentralDeImpressao &central = *pFrmCentralDeImpressao;
    central.LimpaSelecao();
    central.ImprimeDados = true;
    EXPECT_TRUE(central.Imprime(QStringLiteral("Exame"), true, true, false));
    ASSERT_EQ(corridas.size(), 1u) << "nothing printed inside the user's run";
    EXPECT_TRUE(corridas[0].dados);
    EXPECT_EQ(Ergo().FieldByName("DuracaoDaProva").AsVariant(), platform::db::Value(QTime(0, 1, 1)));
    EXPECT_TRUE(testsupport::EsperaAte([&] {
        QCoreApplication::sendPostedEvents();
        return corridas.size() == 2;
    }));
    ASSERT_EQ(corridas.size(), 2u);
    EXPECT_TRUE(corridas[1].registroAtual);
    EXPECT_FALSE(corridas[1].dados);
    EXPECT_EQ(corridas[1].aninhamento, 0);
}

TEST_F(EstadoDoExame, ResultsAreComputedOnFinishingAndFitnessOnlyWhenNotDiscarding)
{
    for (int descartando : {0, 1}) {
        SCOPED_TRACE(descartando);
        TpFrmCalculos::ZeraContadores();
        NovoExame();
        janela->DescartandoExame = std::uint8_t(descartando);
        Termina(*this);
        // Once by the recovery entry that finishing makes, once by finishing.
        EXPECT_EQ(TpFrmCalculos::Criados, 2);
        EXPECT_EQ(TpFrmCalculos::ChamadasCalculaResultados, 2);
        EXPECT_EQ(TpFrmCalculos::ChamadasClassificaAptidao, descartando ? 0 : 1);
        EXPECT_EQ(pFrmCalculos, nullptr);
        // The fields written: the results on both runs, the functional group only when classified.
        EXPECT_FALSE(Ergo().FieldByName("DPMaxPrev").IsNull());
        EXPECT_FALSE(Modulo().pClientDataSetEscores.FieldByName("DuracaoDoTeste").IsNull());
        EXPECT_EQ(Ergo().FieldByName("GrupoFuncional").IsNull(), descartando != 0);
        janela->DescartandoExame = 0;
        janela->SetEstadoExame(0);
    }
}

TEST_F(EstadoDoExame, SaveIsOfferedAfterFinishingOnlyWithRecords)
{
    for (bool registros : {false, true}) {
        SCOPED_TRACE(registros);
        NovoExame();
        if (registros)
            Registro({30, 1, 120});
        Termina(*this);
        EXPECT_EQ(janela->pToolbarButtonSalvar->isEnabled(), registros);
        EXPECT_EQ(janela->pMenuItemSalvar->isEnabled(), registros);
        EXPECT_TRUE(janela->pToolbarButtonFechar->isEnabled());
        janela->SetEstadoExame(0);
        EXPECT_FALSE(janela->pToolbarButtonFechar->isEnabled());
    }
}

TEST_F(EstadoDoExame, EachStateSetsTheReportAndPrintWindowsTheTrendsAndTheMembersItOwns)
{
    NovoExame();
    ComEletro();
    pFrmLaudo->DesabilitaAtualizaArvore();
    pFrmNota->pEditNota->setText(QStringLiteral("nota antiga"));
    janela->VO2MaxPrevisto = 35;
    janela->PressaoSistolica = 150;
    janela->CronometroPausado = 1;
    janela->SetEstadoExame(0);
    EXPECT_TRUE(pFrmNota->pEditNota->text().isEmpty());
    EXPECT_EQ(janela->VO2MaxPrevisto, 0);
    EXPECT_EQ(janela->PressaoSistolica, 120);
    EXPECT_EQ(janela->PressaoDiastolica, 80);
    EXPECT_EQ(janela->CronometroPausado, 0);
    EXPECT_FALSE(pFrmImpressao->CalculosDisponiveis);
    EXPECT_TRUE(pEletro->PedidoReinicioMedias.load());
    EXPECT_EQ(config->EstadoExame, 0);

    janela->DuracaoEsforco = 99;
    janela->RegistroAguardandoImpressao = 1;
    janela->SetEstadoExame(10);
    EXPECT_EQ(pFrmLaudo->Exame, pErgometria);
    EXPECT_FALSE(pFrmImpressao->CalculosDisponiveis);
    ASSERT_NE(janela->TendenciaFC, nullptr);
    ASSERT_NE(janela->TendenciaST, nullptr);
    EXPECT_TRUE(janela->TendenciaFC->isEmpty());
    EXPECT_EQ(janela->DuracaoEsforco, 0);
    EXPECT_EQ(janela->RegistroAguardandoImpressao, 0);
    EXPECT_TRUE(config->EdicaoProtocolosBloqueada);
    EXPECT_TRUE(config->pDBGridProtocoloEsteira->ReadOnly());
    EXPECT_EQ(config->EstadoExame, 10);

    janela->SetEstadoExame(30);
    EXPECT_TRUE(pFrmImpressao->CalculosDisponiveis);
    EXPECT_TRUE(pFrmLaudo->pMenuItemAtualizarArvore->isEnabled());
    EXPECT_FALSE(config->EdicaoProtocolosBloqueada);
    EXPECT_FALSE(config->pDBGridProtocoloEsteira->ReadOnly());
    EXPECT_EQ(janela->pEditVelocidade->text(), "0.0");
    EXPECT_NE(janela->TendenciaFC, nullptr); // kept for the save

    janela->SetEstadoExame(0);
    EXPECT_EQ(janela->TendenciaFC, nullptr);
    EXPECT_EQ(janela->TendenciaST, nullptr);
    pFrmLaudo->Exame = nullptr;
    janela->SetEstadoExame(20);
    EXPECT_EQ(pFrmLaudo->Exame, pErgometria);
    EXPECT_TRUE(pFrmImpressao->CalculosDisponiveis);
    EXPECT_EQ(janela->Fase, 0);
    EXPECT_EQ(janela->TendenciaFC, nullptr);
}

TEST_F(EstadoDoExame, ANewExamStartsMonitoringWhenTheMonitorButtonIsReleased)
{
    NovoExame();
    pEletro = new testedevices::TEletroTeste();
    janela->SemEletro = 0;
    janela->SetEstadoExame(0);
    ASSERT_FALSE(janela->pSpeedButtonMonitor->isChecked());
    janela->SetEstadoExame(10);
    EXPECT_TRUE(janela->pSpeedButtonMonitor->isChecked());
    EXPECT_TRUE(janela->pSpeedButtonMonitorBarraSup->isChecked());
    EXPECT_TRUE(janela->TimerTracados->isActive());
    janela->SuspendeAquisicao();
}

// ---- Summary values ----

TEST_F(EstadoDoExame, AResting12LeadExamHasEveryRecordAtRest)
{
    struct Caso {
        const char *nome;
        int derivacoes;
        std::vector<int> fases;
        bool repouso;
    };
    const Caso casos[] = {
        {"12, all at rest", 12, {5, 5, 5}, true},
        {"12, one in exercise", 12, {5, 30, 5}, false},
        {"3, all at rest", 3, {5, 5}, false},
        {"13, all at rest", 13, {5, 5}, false},
        {"12, no records", 12, {}, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        NovoExame(c.derivacoes);
        for (int f : c.fases)
            Registro({f, -1, 70});
        if (!c.fases.empty())
            Registros().SetRecNo(2 <= int(c.fases.size()) ? 2 : 1);
        const int posicao = Registros().RecNo();
        Modulo().ECGRepouso = !c.repouso;
        EXPECT_EQ(janela->VerificaECGDeRepouso(), c.repouso);
        EXPECT_EQ(Modulo().ECGRepouso, c.repouso);
        EXPECT_EQ(Registros().RecNo(), posicao);
        pErgometria->CancelaAlteracoes();
    }
}

TEST_F(EstadoDoExame, PreExerciseAndPeakValuesComeFromTheRecords)
{
    struct Caso {
        const char *nome;
        std::vector<Linha> registros, pressoes;
        int fcPre, fcMax;
        double vel, incl;
        int psPre, pdPre, psMax, pdMax;
    };
    // Before each case: FCPreEsf 1, PSPreEsf 2, PDPreEsf 3, PSMax 111, PDMax 77.
    const Caso casos[] = {
        {"the last exercise record wins whatever its rate",
         {{5, -1, 80}, {30, 1, 150, 5, 10}, {30, 2, 110, 6, 12}, {40, -8, 100}},
         {{5, -1, 130, 85}, {30, 1, 150, 80}, {30, 2, 170, 90}, {30, 3, 160, 95}, {40, -8, 200, 100}},
         80, 110, 6, 12, 130, 85, 170, 95},
        {"stage 0 never counts; a zero rate is skipped",
         {{10, 0, 80}, {30, 0, 150, 3, 0}, {30, 1, 120, 4, 2}, {30, 2, 0, 5, 3}},
         {{30, 0, 220, 120}},
         80, 120, 4, 2, 2, 3, 111, 77},
        {"the walk stops at the first other record past exercise",
         {{30, 1, 120, 4, 2}, {40, -8, 100}, {30, 2, 160, 7, 14}},
         {{30, 1, 150, 80}, {40, -8, 100, 60}, {30, 2, 210, 110}},
         1, 120, 4, 2, 2, 3, 150, 80},
        {"no records at all", {}, {}, 0, 0, 0, 0, 2, 3, 111, 77},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        NovoExame();
        Ergo().Edit();
        for (auto [campo, valor] : {std::pair{"FCPreEsf", 1}, std::pair{"PSPreEsf", 2}, std::pair{"PDPreEsf", 3},
                                    std::pair{"PSMax", 111}, std::pair{"PDMax", 77}, std::pair{"FCMaxAval", 9}})
            Ergo().FieldByName(campo).SetAsInteger(valor);
        Ergo().Post();
        for (const Linha &l : c.registros)
            Registro(l);
        for (const Linha &l : c.pressoes)
            Pressao(l);
        janela->AtualizaValoresDoEsforco();
        EXPECT_EQ(Ergo().State(), platform::db::TDataSetState::dsBrowse);
        EXPECT_EQ(Ergo().FieldByName("FCPreEsf").AsInteger(), c.fcPre);
        EXPECT_EQ(Ergo().FieldByName("FCMaxAval").AsInteger(), c.fcMax);
        EXPECT_DOUBLE_EQ(Ergo().FieldByName("VelocMax").AsFloat(), c.vel);
        EXPECT_DOUBLE_EQ(Ergo().FieldByName("InclMax").AsFloat(), c.incl);
        EXPECT_EQ(Ergo().FieldByName("PSPreEsf").AsInteger(), c.psPre);
        EXPECT_EQ(Ergo().FieldByName("PDPreEsf").AsInteger(), c.pdPre);
        EXPECT_EQ(Ergo().FieldByName("PSMax").AsInteger(), c.psMax);
        EXPECT_EQ(Ergo().FieldByName("PDMax").AsInteger(), c.pdMax);
        pErgometria->CancelaAlteracoes();
    }
}

TEST_F(EstadoDoExame, PeakValuesEditedByHandStay)
{
    NovoExame();
    Ergo().Edit();
    Ergo().FieldByName("PicoDoEsforcoAlterado").SetAsInteger(1);
    Ergo().FieldByName("FCMaxAval").SetAsInteger(171);
    Ergo().FieldByName("PSMax").SetAsInteger(188);
    Ergo().FieldByName("FCPreEsf").SetAsInteger(66);
    Ergo().Post();
    Registro({5, -1, 80});
    Registro({30, 1, 150, 5, 10});
    Pressao({30, 1, 200, 100});
    janela->AtualizaValoresDoEsforco();
    EXPECT_EQ(Ergo().FieldByName("FCMaxAval").AsInteger(), 171);
    EXPECT_EQ(Ergo().FieldByName("PSMax").AsInteger(), 188);
    EXPECT_EQ(Ergo().FieldByName("FCPreEsf").AsInteger(), 66);
}

TEST_F(EstadoDoExame, TheAgeQuestionComesOnlyWhenTheStoredAgeDiffers)
{
    struct Caso {
        const char *nome;
        QDate nascimento, exame;
        int guardada;
        int resposta; // 0: no question expected
        bool repouso;
        int idade, fcMaxPrev, calculos;
    };
    const QDate n(1980, 6, 15);
    const Caso casos[] = {
        {"on the birthday", n, QDate(2020, 6, 15), 40, 0, false, 40, 100, 0},
        {"the day before", n, QDate(2020, 6, 14), 39, 0, false, 39, 100, 0},
        {"the day after", n, QDate(2020, 6, 16), 40, 0, false, 40, 100, 0},
        {"born on the exam day", QDate(2020, 6, 15), QDate(2020, 6, 15), 0, 0, false, 0, 100, 0},
        {"differs, Yes", n, QDate(2020, 6, 15), 39, platform::ui::mrYes, false, 40, 180, 1},
        {"differs, Yes, resting ECG", n, QDate(2020, 6, 15), 39, platform::ui::mrYes, true, 40, 180, 0},
        {"differs, No", n, QDate(2020, 6, 14), 40, platform::ui::mrNo, false, 40, 100, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TpFrmCalculos::ZeraContadores();
        NovoExame(c.repouso ? 12 : 13, c.nascimento);
        Modulo().pClientDataSetExames.Edit();
        pErgometria->SetData(QDateTime(c.exame, QTime(9, 0), Qt::UTC));
        Modulo().pClientDataSetExames.Post();
        Ergo().Edit();
        Ergo().FieldByName("Idade").SetAsInteger(c.guardada);
        Ergo().FieldByName("FCMaxPrev").SetAsInteger(100);
        Ergo().Post();
        Modulo().ECGRepouso = c.repouso;
        {
            testsupport::ScriptedMessageBoxes caixas;
            if (c.resposta != 0)
                caixas.Expect(platform::text::StrId{15701}, platform::text::StrId{49941}, c.resposta);
            janela->VerificaDataNascimento();
            EXPECT_EQ(caixas.Shown().size(), c.resposta != 0 ? 1u : 0u);
        }
        EXPECT_EQ(Ergo().FieldByName("Idade").AsInteger(), c.idade);
        EXPECT_EQ(Ergo().FieldByName("FCMaxPrev").AsInteger(), c.fcMaxPrev);
        EXPECT_EQ(TpFrmCalculos::ChamadasCalculaResultados, c.calculos);
        EXPECT_EQ(TpFrmCalculos::ChamadasClassificaAptidao, c.calculos);
        if (c.calculos != 0) {
            // The new age's results, class and group survive the cancel that ends the check.
            EXPECT_EQ(Ergo().FieldByName("DPMaxPrev").AsInteger(), 36000 - 54 * c.idade);
            EXPECT_FALSE(Ergo().FieldByName("AptidaoCardiorespiratoria").IsNull());
            EXPECT_FALSE(Ergo().FieldByName("GrupoFuncional").IsNull());
        }
        pErgometria->CancelaAlteracoes();
    }
}

} // namespace

// The report print selection over an exam of the embedded database: which boxes the exam's data
// allows, the settings file read and written (read back from the file), the runs handed to the
// printing centre, and two copies printed to the PDF printer and counted by pdfinfo.
#include "platform/ini/TIniFile.h"
#include "platform/print/Impressoras.h"
#include "platform/text/Errors.h"
#include "records/TErgometria.h"
#include "platform/text/RegionalSettings.h"
#include "platform/ui/ModalResult.h"
#include "reports/TpFrmCentralDeImpressao.h"
#include "reports/TpFrmImpressao.h"
#include "reports/TpFrmRelatorio.h"
#include "settings/TConfiguracoesGerais.h"
#include "tests/fixtures/ExamFixture.h"
#include "tests/reports/ComposicaoDeTeste.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace ui = platform::ui;

namespace {

struct Corrida {
    QString titulo;
    SelecaoDeImpressao selecao;
    bool laudoNaMesmaPagina;
};

QByteArray Rtf(const char *corpo)
{
    return QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ") + corpo + "}";
}

class Impressao : public examteste::ExamFixture {
protected:
    void SetUp() override
    {
        ExamFixture::SetUp();
        if (HasFatalFailure())
            return;
        central = std::make_unique<TpFrmCentralDeImpressao>(nullptr);
        central->DefineConfiguracoes(configuracoes.get());
        pFrmCentralDeImpressao = central.get();
        TpFrmCentralDeImpressao::ImpressoraDeTeste() = [] { return true; };
        TpFrmCentralDeImpressao::ImpressaoDeTeste() = [this](TpFrmCentralDeImpressao &c, const QString &titulo) {
            corridas.push_back({titulo, c.SelecaoDaCorrida(), c.LaudoNaMesmaPaginaDaCorrida()});
        };
        dialogo = std::make_unique<TpFrmImpressao>(nullptr);
        dialogo->DefineConfiguracoes(configuracoes.get());
        ini().WriteString(QStringLiteral("Outra"), QStringLiteral("Chave"), QStringLiteral("1"));
    }
    void TearDown() override
    {
        dialogo.reset();
        TpFrmCentralDeImpressao::ImpressoraDeTeste() = nullptr;
        TpFrmCentralDeImpressao::ImpressaoDeTeste() = nullptr;
        pFrmCentralDeImpressao = nullptr;
        central.reset();
        ExamFixture::TearDown();
    }

    platform::ini::TIniFile &ini() { return *configuracoes->ArquivoIni; }
    QByteArray Arquivo()
    {
        QFile f(ini().FileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The [Impressao] keys as the file holds them, read by a reader of its own.
    std::optional<bool> Chave(const char *nome)
    {
        platform::ini::TIniFile outro(ini().FileName());
        const QString v = outro.ReadString(QStringLiteral("Impressao"), QLatin1String(nome), QStringLiteral("?"));
        if (v == QStringLiteral("?"))
            return std::nullopt;
        return v == QStringLiteral("1");
    }
    void Grava(std::initializer_list<std::pair<const char *, bool>> chaves)
    {
        for (const auto &[k, v] : chaves)
            ini().WriteBool(QStringLiteral("Impressao"), QLatin1String(k), v);
    }
    // A stored exam with calculations, records, pressures and a report text.
    void ExameCompleto()
    {
        RegistroECG(1, 2, 60);
        Pressao(1, 2, 60, 150, 90);
        Altera(Ergometrias(), {{"Laudo", Rtf("Exame normal.")}});
    }
    std::vector<QCheckBox *> Secoes() const
    {
        const TpFrmImpressao &d = *dialogo;
        return {d.pCheckBoxDados, d.pCheckBoxAnamnese, d.pCheckBoxCalculosBasicos, d.pCheckBoxCalculosEstendidos,
                d.pCheckBoxResPrevistosXAvaliados, d.pCheckBoxRegistros, d.pCheckBoxTabelaRegistros,
                d.pCheckBoxTabelaPressao, d.pCheckBoxLaudo, d.pCheckBoxGraficos, d.pCheckBoxCondicionamento,
                d.pCheckBoxTodaDerivacaoRitmo, d.pCheckBoxTrechoDerivacaoRitmo, d.pCheckBoxRegistrosRitmo,
                d.pCheckBoxVentilometria, d.pCheckBoxVentilometriaGraficos, d.pCheckBoxVentilometriaDadosTabulares,
                d.pCheckBoxIdentificacaoPaciente};
    }
    void SoEstas(std::initializer_list<QCheckBox *> marcadas)
    {
        for (QCheckBox *c : Secoes())
            c->setChecked(std::find(marcadas.begin(), marcadas.end(), c) != marcadas.end());
    }

    std::unique_ptr<TpFrmCentralDeImpressao> central;
    std::unique_ptr<TpFrmImpressao> dialogo;
    std::vector<Corrida> corridas;
};

bool AlgumaSecao(const SelecaoDeImpressao &s)
{
    return s.ImprimeDados || s.ImprimeAnamnese || s.ImprimeCalculosBasicos || s.ImprimeCalculosEstendidos ||
           s.ImprimeResPrevAval || s.ImprimeRegistros || s.ImprimeTabelaRegistros || s.ImprimeTabelaPressao ||
           s.ImprimeLaudo || s.ImprimeGraficos || s.ImprimeProgramaCondFisico || s.ImprimeTodoRitmo ||
           s.ImprimeTrechoRitmo || s.ImprimeRegistrosRitmo || s.ImprimeVentilometria ||
           s.ImprimeVentilometriaGraficos || s.ImprimeVentilometriaDadosTabulares || s.ImprimeIdentificacaoPaciente;
}

// What the exam holds decides which boxes can be chosen; a box that cannot is also unchecked,
// whatever the file says.
TEST_F(Impressao, TheExamsDataEnablesTheBoxes)
{
    Grava({{"Registros", true}, {"TabelaRegistros", true}, {"Graficos", true}, {"Laudo", true},
           {"TodoRitmo", true}, {"TrechoRitmo", true}, {"RegistrosRitmo", true}, {"Ventilometria", true}});
    TpFrmImpressao &d = *dialogo;
    d.CalculosDisponiveis = false;
    d.FormShow();
    for (QCheckBox *c : {d.pCheckBoxRegistros, d.pCheckBoxTabelaRegistros, d.pCheckBoxTabelaPressao, d.pCheckBoxLaudo,
                         d.pCheckBoxGraficos, d.pCheckBoxTodaDerivacaoRitmo, d.pCheckBoxTrechoDerivacaoRitmo,
                         d.pCheckBoxRegistrosRitmo, d.pCheckBoxVentilometria, d.pCheckBoxCalculosBasicos,
                         d.pCheckBoxCalculosEstendidos, d.pCheckBoxResPrevistosXAvaliados}) {
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
        EXPECT_FALSE(c->isChecked()) << c->objectName().toStdString();
    }
    EXPECT_FALSE(d.pBotaoImprimirLaudo->isEnabled());
    EXPECT_TRUE(d.pCheckBoxDados->isChecked() && d.pCheckBoxAnamnese->isChecked() &&
                d.pCheckBoxIdentificacaoPaciente->isChecked()); // their defaults
    EXPECT_FALSE(d.pCheckBoxCondicionamento->isChecked());

    ExameCompleto();
    RitmoNaTabela({examteste::BlocoDeRitmo{}});
    RegistroRitmo(1, 2, 1);
    Ventilometria(1, 2, 60);
    d.CalculosDisponiveis = true;
    d.FormShow();
    for (QCheckBox *c : {d.pCheckBoxRegistros, d.pCheckBoxTabelaRegistros, d.pCheckBoxLaudo, d.pCheckBoxGraficos,
                         d.pCheckBoxTodaDerivacaoRitmo, d.pCheckBoxRegistrosRitmo, d.pCheckBoxVentilometria})
        EXPECT_TRUE(c->isEnabled() && c->isChecked()) << c->objectName().toStdString();
    EXPECT_TRUE(d.pBotaoImprimirLaudo->isEnabled());
    // The rhythm stretch needs both flags.
    EXPECT_FALSE(d.pCheckBoxTrechoDerivacaoRitmo->isEnabled());
    Altera(Ergometrias(), {{"BandeiraInicio", 10}, {"BandeiraFim", 20}});
    d.FormShow();
    EXPECT_TRUE(d.pCheckBoxTrechoDerivacaoRitmo->isEnabled() && d.pCheckBoxTrechoDerivacaoRitmo->isChecked());

    // A resting ECG has no graphs; an empty report text nothing to print alone.
    M().ECGRepouso = true;
    Altera(Ergometrias(), {{"Laudo", QByteArray()}});
    d.FormShow();
    EXPECT_FALSE(d.pCheckBoxGraficos->isEnabled());
    EXPECT_FALSE(d.pCheckBoxLaudo->isEnabled());
    EXPECT_FALSE(d.pBotaoImprimirLaudo->isEnabled());
    M().ECGRepouso = false;
}

// "Exame completo" from the file checks every enabled box, also when it was checked already;
// clearing it brings back the individual choice, which was never overwritten.
TEST_F(Impressao, ExameCompletoChecksEveryEnabledBoxAndClearingItRestoresTheChoice)
{
    ExameCompleto();
    Ventilometria(1, 2, 60);
    Grava({{"ExameCompleto", true}, {"Anamnese", false}, {"Ventilometria", false}});
    TpFrmImpressao &d = *dialogo;
    for (int vez = 0; vez < 2; ++vez) { // the second showing finds the box checked already
        SoEstas({});
        d.FormShow();
        ASSERT_TRUE(d.pCheckBoxExameCompleto->isChecked());
        for (QCheckBox *c : Secoes())
            EXPECT_EQ(c->isChecked(), c->isEnabled()) << vez << " " << c->objectName().toStdString();
        EXPECT_TRUE(d.pCheckBoxVentilometriaGraficos->isChecked() && d.pCheckBoxVentilometriaDadosTabulares->isChecked());
    }
    d.pBotaoSalvarClick();
    EXPECT_EQ(Chave("ExameCompleto"), true);
    EXPECT_EQ(Chave("Anamnese"), false); // untouched by the save
    d.pCheckBoxExameCompleto->setChecked(false);
    EXPECT_FALSE(d.pCheckBoxAnamnese->isChecked());
    EXPECT_FALSE(d.pCheckBoxVentilometria->isChecked());
    EXPECT_FALSE(d.pCheckBoxVentilometriaGraficos->isEnabled());
}

// Copies: the identification once, then each copy with the sections and without it; the choice
// written after the runs, the ventilation sub-keys only with "Ventilometria".
TEST_F(Impressao, CopiesPrintTheIdentificationOnceThenTheSections)
{
    ExameCompleto();
    Ventilometria(1, 2, 60);
    TpFrmImpressao &d = *dialogo;
    struct Caso {
        const char *copias;
        bool identificacao, secoes, ventilometria;
        int corridas;
    };
    for (const Caso c : {Caso{"2", true, true, true, 3}, Caso{"2", true, false, false, 3}, Caso{"0", true, true, false, 1},
                         Caso{"1", false, true, false, 1}}) {
        SCOPED_TRACE(std::string(c.copias) + (c.identificacao ? " ident" : "") + (c.secoes ? " secoes" : ""));
        corridas.clear();
        d.FormShow();
        SoEstas({});
        d.pCheckBoxIdentificacaoPaciente->setChecked(c.identificacao);
        d.pCheckBoxTabelaPressao->setChecked(c.secoes);
        d.pCheckBoxLaudo->setChecked(c.secoes);
        d.pCheckBoxVentilometria->setChecked(c.ventilometria);
        d.pCheckBoxVentilometriaGraficos->setChecked(c.ventilometria);
        d.pCheckBoxVentilometriaDadosTabulares->setChecked(true); // counts only with "Ventilometria"
        d.pEditNCopias->setText(QLatin1String(c.copias));
        d.pBotaoImprimirClick();
        EXPECT_EQ(d.ModalResult(), ui::mrOk);
        EXPECT_FALSE(d.pBotaoImprimir->isEnabled());
        ASSERT_EQ(int(corridas.size()), c.corridas);
        size_t i = 0;
        if (c.identificacao) {
            SelecaoDeImpressao s = corridas[0].selecao;
            EXPECT_TRUE(s.ImprimeIdentificacaoPaciente);
            s.ImprimeIdentificacaoPaciente = false;
            EXPECT_FALSE(AlgumaSecao(s)); // the identification alone
            ++i;
        }
        for (; i < corridas.size(); ++i) {
            const Corrida &r = corridas[i];
            EXPECT_EQ(r.titulo, QString::fromUtf8("Prova Kinvex - José Ribamar"));
            EXPECT_FALSE(r.laudoNaMesmaPagina);
            EXPECT_FALSE(r.selecao.ImprimeIdentificacaoPaciente);
            EXPECT_EQ(r.selecao.ImprimeTabelaPressao, c.secoes);
            EXPECT_EQ(r.selecao.ImprimeLaudo, c.secoes);
            EXPECT_EQ(r.selecao.ImprimeVentilometria, c.ventilometria);
            EXPECT_EQ(r.selecao.ImprimeVentilometriaGraficos, c.ventilometria);
            EXPECT_EQ(r.selecao.ImprimeVentilometriaDadosTabulares, c.ventilometria);
            EXPECT_FALSE(r.selecao.ImprimeDados);
            if (!c.secoes) {
                EXPECT_FALSE(AlgumaSecao(r.selecao));
            }
        }
        EXPECT_EQ(Chave("IdentificacaoPaciente"), c.identificacao);
        EXPECT_EQ(Chave("TabelaPressao"), c.secoes);
        EXPECT_EQ(Chave("Dados"), false);
        EXPECT_EQ(Chave("ExameCompleto"), false);
        // The sub-keys are written only with "Ventilometria" checked (the first case): the later
        // cleared box leaves the key as it was.
        EXPECT_EQ(Chave("VentilometriaGraficos"), true);
        EXPECT_EQ(Chave("VentilometriaDadosTabulares"), true);
    }
}

// The report text alone: one run of data and text on one page, and the file unchanged; nothing
// selected: the message and no run; an empty copies edit: the identification, then the
// conversion error and nothing written.
TEST_F(Impressao, ReportTextAloneNothingSelectedAndNoCopies)
{
    ExameCompleto();
    TpFrmImpressao &d = *dialogo;
    d.FormShow();
    const QByteArray antes = Arquivo();
    d.BotaoImprimirLaudoClick();
    ASSERT_EQ(corridas.size(), 1u);
    EXPECT_EQ(corridas[0].titulo, QString::fromUtf8("Laudo Kinvex - José Ribamar"));
    EXPECT_TRUE(corridas[0].laudoNaMesmaPagina);
    EXPECT_TRUE(corridas[0].selecao.ImprimeDados && corridas[0].selecao.ImprimeLaudo);
    corridas[0].selecao.ImprimeDados = corridas[0].selecao.ImprimeLaudo = false;
    EXPECT_FALSE(AlgumaSecao(corridas[0].selecao));
    EXPECT_EQ(d.ModalResult(), ui::mrOk);
    EXPECT_EQ(Arquivo(), antes);

    corridas.clear();
    d.FormShow();
    SoEstas({d.pCheckBoxVentilometriaGraficos}); // a sub-box alone selects nothing
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(platform::text::StrId{90130}, QStringLiteral("Kinvex"), ui::mrOk);
        d.pBotaoImprimirClick();
        ASSERT_EQ(caixas.Shown().size(), 1u);
        EXPECT_EQ(caixas.Shown()[0].icon, ui::MessageIcon::Error);
    }
    EXPECT_TRUE(corridas.empty());
    EXPECT_EQ(d.ModalResult(), ui::mrOk);
    EXPECT_EQ(Arquivo(), antes);

    d.FormShow();
    SoEstas({d.pCheckBoxIdentificacaoPaciente, d.pCheckBoxDados});
    d.pEditNCopias->setText(QString());
    EXPECT_THROW(d.pBotaoImprimirClick(), platform::EConvertError);
    ASSERT_EQ(corridas.size(), 1u);
    EXPECT_TRUE(corridas[0].selecao.ImprimeIdentificacaoPaciente);
    EXPECT_EQ(Chave("IdentificacaoPaciente"), true);
    EXPECT_EQ(Chave("Dados"), std::nullopt);
    EXPECT_EQ(Chave("ExameCompleto"), std::nullopt);
}

// A print already running (an online print) would refuse the run: the dialog says so, stays
// open, and neither prints nor writes. "Cancelar" after changes leaves the file as it was.
TEST_F(Impressao, BusyCentreAndCancelLeaveEverythingAsItWas)
{
    ExameCompleto();
    TpFrmImpressao &d = *dialogo;
    d.FormShow();
    const QByteArray antes = Arquivo();
    d.pCheckBoxCondicionamento->setChecked(true);
    d.pCheckBoxDados->setChecked(false);
    central->Ocupado = true;
    for (QPushButton *b : {d.pBotaoImprimir, d.pBotaoImprimirLaudo}) {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(platform::text::StrId{48076}, platform::text::StrId{48075}, ui::mrOk);
        b->click();
        ASSERT_EQ(caixas.Shown().size(), 1u);
        EXPECT_EQ(caixas.Shown()[0].icon, ui::MessageIcon::Warning);
        EXPECT_EQ(d.ModalResult(), ui::mrNone);
        EXPECT_TRUE(d.pBotaoImprimir->isEnabled());
    }
    central->Ocupado = false;
    EXPECT_TRUE(corridas.empty());
    EXPECT_EQ(Arquivo(), antes);

    // Shown and cancelled with Escape.
    QTimer::singleShot(0, &d, [&] {
        d.pCheckBoxAnamnese->setChecked(false);
        d.pEditNCopias->setText(QStringLiteral("3"));
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(d.ShowModal(), ui::mrCancel);
    EXPECT_EQ(Arquivo(), antes);
    EXPECT_TRUE(corridas.empty());
}

// The copies edit takes two digits and nothing else; the dialog as the user sees it.
TEST_F(Impressao, CopiesEditAndPicture)
{
    ExameCompleto();
    Ventilometria(1, 2, 60);
    TpFrmImpressao &d = *dialogo;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.pEditNCopias->clear();
    QTest::keyClicks(d.pEditNCopias, QStringLiteral("a1-2,34"));
    EXPECT_EQ(d.pEditNCopias->text(), QStringLiteral("12"));
    QTest::keyClick(d.pEditNCopias, Qt::Key_Backspace);
    EXPECT_EQ(d.pEditNCopias->text(), QStringLiteral("1"));
    d.pCheckBoxVentilometria->setChecked(true);
    testsupport::saveWidgetPng(d, QStringLiteral("impressao-dialogo"));
    d.hide();
}

// Two copies of a stored exam with the identification, on the real centre and composer: the
// identification job, then two section jobs of the same page count.
TEST_F(Impressao, TwoCopiesOnThePdfPrinter)
{
    TpFrmCentralDeImpressao::ImpressaoDeTeste() = nullptr;
    ExameCompleto();
    const QString tmpAnterior = qEnvironmentVariable("TMPDIR");
    qputenv("TMPDIR", commonFolder().toLocal8Bit());
    platform::print::UsaImpressoraPdf(QDir(commonFolder()).filePath(QStringLiteral("relatorio.pdf")), 150);
    auto relatorio = std::make_unique<TpFrmRelatorio>(nullptr, configuracoes.get());
    pFrmRelatorio = relatorio.get();

    TpFrmImpressao &d = *dialogo;
    d.FormShow();
    SoEstas({d.pCheckBoxIdentificacaoPaciente, d.pCheckBoxDados, d.pCheckBoxTabelaPressao, d.pCheckBoxLaudo});
    d.pEditNCopias->setText(QStringLiteral("2"));
    d.pBotaoImprimirClick();

    pFrmRelatorio = nullptr;
    relatorio.reset();
    platform::print::UsaImpressoraPdf({});
    qputenv("TMPDIR", tmpAnterior.toLocal8Bit());

    QStringList trabalhos =
        QDir(commonFolder()).entryList({QStringLiteral("relatorio-*.pdf")}, QDir::Files, QDir::Name);
    ASSERT_EQ(trabalhos.size(), 3) << trabalhos.join(u' ').toStdString();
    auto paginas = [&](const QString &arquivo) {
        const QString info = composicao::Roda(QStringLiteral("pdfinfo"), {QDir(commonFolder()).filePath(arquivo)});
        const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    auto texto = [&](const QString &arquivo) {
        return composicao::Roda(QStringLiteral("pdftotext"), {QDir(commonFolder()).filePath(arquivo), QStringLiteral("-")});
    };
    EXPECT_GE(paginas(trabalhos[0]), 1);
    EXPECT_GE(paginas(trabalhos[1]), 1);
    EXPECT_EQ(paginas(trabalhos[1]), paginas(trabalhos[2]));
    EXPECT_TRUE(texto(trabalhos[1]).contains(QStringLiteral("Exame normal.")));
    EXPECT_FALSE(texto(trabalhos[0]).contains(QStringLiteral("Exame normal.")));
}

} // namespace

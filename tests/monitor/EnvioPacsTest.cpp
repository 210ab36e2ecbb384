// "Enviar" of the main window against a real database and DCMTK's storescp: the report's numbered
// test pages rendered on the real composer through the printing centre's test run, sent in each
// image form, what arrives read with dcmdump, the exam's DICOM status read back with isql-fb, and
// the failures with their message, status and the files left in the temporary folder.

#include "devices/TpFrmBicicleta.h"
#include "devices/IRitmoOnLine.h"
#include "devices/TpFrmControles.h"
#include "monitor/DialogosDoExame.h"
#include "monitor/TpJanelaMonitorECG.h"
#include "patients/TpFrmExamesWorklist.h"
#include "platform/ini/TIniFile.h"
#include "platform/text/StringTable.h"
#include "platform/timer/VirtualClock.h"
#include "platform/ui/ModalResult.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TErgometria.h"
#include "records/TPaciente.h"
#include "records/TRitmoOnLine.h"
#include "reports/TPaginaBitmap.h"
#include "reports/TpFrmCentralDeImpressao.h"
#include "reports/TpFrmImpressao.h"
#include "reports/TpFrmLaudo.h"
#include "reports/TpFrmRelatorio.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "settings/TpFrmModuleServerConfig.h"
#include "tests/monitor/JanelaFixture.h"
#include "tests/records/DataModuleFixture.h"
#include "tests/support/PeersDicom.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

using platform::db::TClientDataSet;
using testsupport::ScriptedMessageBoxes;
namespace ui = platform::ui;

// Runs a program to its end and returns its standard output and error together. A program that
// cannot start or needs more than two minutes gives an empty string. The exit code is not looked
// at, so callers judge by the text. Latin-1 maps each byte to one character, whatever the tool's
// encoding.
QString Roda(const QString &programa, const QStringList &argumentos)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, argumentos);
    if (!p.waitForFinished(120000))
        return {};
    return QString::fromLatin1(p.readAll());
}

QString Valor(const QString &dump, const char *tag)
{
    const auto m =
        QRegularExpression(QStringLiteral("\\(%1\\) \\w\\w \\[([^\\]]*)\\]").arg(QLatin1String(tag))).match(dump);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("<none>");
}

// Study UID of the stored exams, and also the stem of the file names expected in the temporary
// folder.
constexpr const char *Uid = "1.2.76.1.1";

// The database value may arrive in any of three integer widths, so each is tried. Anything else, a
// null included, gives -1, which differs from the statuses 0 and 2 that the tests expect.
int Inteiro(const platform::db::Value &v)
{
    if (const auto *i = std::get_if<std::int32_t>(&v))
        return *i;
    if (const auto *i = std::get_if<std::int16_t>(&v))
        return *i;
    if (const auto *i = std::get_if<std::int64_t>(&v))
        return int(*i);
    return -1;
}

// Builds the whole sending path around a real database and a storescp peer. A test stores an exam
// with ExameGuardado, presses the command with Envia, then looks at the peer's folder, the
// temporary folder and the exam's row. The report run is replaced by a hook that records how it
// was called in corridas, titulos and selecao.
class EnvioPacs : public NovaBase {
public:
    using NovaBase::Modulo;
    void SetUp() override
    {
        NovaBase::SetUp();
        // A fatal failure inside the base SetUp returns from that function alone, so it has to be
        // checked before building on a half-made database.
        if (HasFatalFailure())
            return;
        testemonitor::Amostragem();
        IRitmoOnLine::Registra(nullptr);
        // The server starts before the database is opened, so that it holds none of its files.
        recebidos = dirRitmo.path() + QStringLiteral("/pacs");
        ASSERT_TRUE(QDir().mkpath(recebidos));
        // +xa makes storescp accept all the transfer syntaxes it supports, which the JPEG objects
        // need. -od puts what arrives in a folder of its own, so its file count is the number of
        // objects received.
        ASSERT_TRUE(peer.Inicia(QStringLiteral("storescp"),
                                {QStringLiteral("+xa"), QStringLiteral("-aet"), QStringLiteral("PACS"),
                                 QStringLiteral("-od"), recebidos}));
        ASSERT_NO_FATAL_FAILURE(Conecta());
        // The report form takes the configuration form as an argument, so it is created in the
        // callback that receives that form.
        config = &testemonitor::CriaFormulariosDoExame(
            janela, Modulo(), [this](TpFrmDialogoConfigGerais &c) { janela.Cria(pFrmRelatorio, nullptr, &c); });
        janela.Cria(pFrmModuleServerConfig);
        janela.Cria(pFrmExamesWorklist, nullptr);
        janela.Cria(pFrmProgresso, nullptr);
        ritmo = &janela.Cria(pRitmoOnLine, dirRitmo.path() + u'/');
        janela.Monta(relogio);
        pDataModuleKinvexFirebird = &Modulo();
        // The patient and exam globals are owned by this fixture and deleted in TearDown. The exam
        // object keeps pointers to config and ritmo, which must outlive it.
        pPaciente = new TPaciente(Modulo());
        pErgometria = new TErgometria(Modulo(), config, ritmo);

        // The "Dicom" page's send address, JPEG, files kept; the data section chosen.
        Envio(QStringLiteral("127.0.0.1"), QString::number(testsupport::PortaLivre()));
        config->LocalAEEnvio = "KINVEX";
        config->CalledAEEnvio = "PACS";
        config->pCheckBoxApagaArquivos->setChecked(false);
        // Index 0 is the JPEG form and 1 the PDF form; tests that want PDF change it after SetUp.
        config->pComboBoxTipoDeImagemDicom->setCurrentIndex(0);
        config->RaizUID = QStringLiteral("1.2.3.4");

        // Stands in for the report run: it notes the title and the sections asked for, then draws
        // the test pages on the real composer. It captures this fixture, so TearDown has to clear
        // it.
        TpFrmCentralDeImpressao::ImpressaoDeTeste() = [this](TpFrmCentralDeImpressao &c, const QString &titulo) {
            ++corridas;
            titulos.push_back(titulo);
            selecao = c.SelecaoDaCorrida();
            Paginas(*pFrmRelatorio);
        };
    }
    void TearDown() override
    {
        // Pending edits are dropped while the tables are still open. The null test comes first
        // because SetUp may have stopped before creating the exam, and a test may already have
        // disconnected the database.
        if (pErgometria != nullptr && Modulo().pClientDataSetExames.Active())
            pErgometria->CancelaAlteracoes();
        janela.reset();
        // The main window goes first, then the exam and the patient, then the remaining forms, so
        // nothing is destroyed while a later object still points to it. std::exchange clears each
        // global before the delete runs.
        delete std::exchange(pErgometria, nullptr);
        delete std::exchange(pPaciente, nullptr);
        janela.Fecha();
        pDataModuleKinvexFirebird = nullptr;
        // These hooks are static and would outlive the fixture, leaving the next test with a call
        // into a destroyed object.
        TpFrmCentralDeImpressao::ImpressoraDeTeste() = nullptr;
        TpFrmCentralDeImpressao::ImpressaoDeTeste() = nullptr;
        NovaBase::TearDown();
    }

    // Sets both the edits of the configuration form and the values held beside them, so the two
    // cannot disagree whichever one the send reads.
    void Envio(const QString &servidor, const QString &porta)
    {
        config->pEditServidorEnvio->setText(servidor);
        config->pEditPortaServidorEnvio->setText(porta);
        config->ServidorEnvio = servidor.toLatin1();
        config->PortaServidorEnvio = porta.toLatin1();
    }
    // SetUp chooses a free port where no server is expected, so a test that wants its objects to
    // arrive must call this first.
    void IniciaPacs() { Envio(QStringLiteral("127.0.0.1"), QString::number(peer.Porta())); }

    // Three numbered pages on the composer, as a report run leaves them: text and a grid; the
    // second landscape; the third swapped out to its TIFF.
    void Paginas(TpFrmRelatorio &r)
    {
        for (int i = 0; i < numeroPaginas; ++i) {
            // The counter is set to the index of the page about to be created. After the last pass
            // it stands at 2, so it is set to the total, 3, once the loop is done.
            r.NumeroPaginas = i;
            TPaginaBitmap *p = r.NovaPaginaBitmap(300);
            // Pages 1 and 3 are 400 by 566 and page 2 is 566 by 400, which makes the send handle a
            // change of orientation in the middle of the report.
            p->SetLargura(i == 1 ? 566 : 400);
            p->SetAltura(i == 1 ? 400 : 566);
            QPainter *pintor = p->Pintor();
            pintor->fillRect(0, 0, p->GetLargura(), p->GetAltura(), Qt::white);
            for (int x = 0; x < p->GetLargura(); x += 40)
                pintor->drawLine(x, 0, x, p->GetAltura());
            pintor->drawText(QRect(0, 0, p->GetLargura(), p->GetAltura()), Qt::AlignCenter,
                             QStringLiteral("Página %1").arg(i + 1));
            // Swapping the last page out makes the send cope with a page that is no longer held in
            // memory.
            if (i == 2)
                p->Descarrega(true);
        }
        r.NumeroPaginas = numeroPaginas;
    }

    // A stored exam of a new patient open in state 20: a worklist study, size "0" with a height
    // of 175 cm, an accented name, `registros` strip records.
    void ExameGuardado(int registros = 1, int status = 0, const QByteArray &uid = Uid)
    {
        // A local patient, separate from the global pPaciente. The running number makes each
        // call's patient distinct: the first is "João Souza 1" with record "RC1", the second "João
        // Souza 2" with "RC2". Tests use this to tell whose exam arrived.
        TPaciente p(Modulo());
        p.Insere();
        ++pacientes;
        p.SetNome(QStringLiteral("João Souza %1").arg(pacientes));
        p.SetRegistroClinico(QStringLiteral("RC%1").arg(pacientes));
        p.SetDataNascimento(QDateTime(QDate(1970, 1, 2), QTime(0, 0), Qt::UTC));
        p.SetSexo(QStringLiteral("Masculino"));
        p.Grava({});
        Modulo().pClientDataSetExames.Open();
        Modulo().AbreTabelasDoExame();
        pErgometria->Novo();
        // The DICOM fields are set between Edit and Post so that they belong to the exam row; the
        // height and weight below go the same way through the ergometry table.
        Modulo().pClientDataSetExames.Edit();
        pErgometria->SetDcmExameDicom(1);
        pErgometria->SetDcmStudyInstanceUID(uid);
        pErgometria->SetDcmAccessionNumber("AC77");
        // The name is given in Latin-1 bytes, 0xC3 being the letter Ã. The escape ends before the
        // O because O is not a hex digit; a letter from A to F there would be absorbed into it.
        pErgometria->SetDcmPatientName("JO\xc3O^SOUZA");
        // A size of "0" stands for an unknown one. With the height of 175 cm set below, the
        // objects are expected to carry 1.75 metres instead.
        pErgometria->SetDcmPatientSize("0");
        pErgometria->SetDcmStatusExame(status);
        Modulo().pClientDataSetExames.Post();
        TClientDataSet &g = Modulo().pClientDataSetErgometrias;
        g.Edit();
        pErgometria->Anamnese->SetEstatura(175);
        pErgometria->Anamnese->SetPeso(80.5f);
        g.Post();
        TClientDataSet &r = Modulo().pClientDataSetRegistros;
        // With registros at 0 the loop adds nothing, which gives the exam without records used by
        // one of the failure cases.
        for (int i = 0; i < registros; ++i) {
            r.Append();
            r.FieldByName("NumeroRegistro").SetAsInteger(i + 1);
            r.FieldByName("TipoRegistro").SetAsInteger(0);
            r.FieldByName("Fase").SetAsInteger(30);
            r.FieldByName("Estagio").SetAsInteger(1);
            r.FieldByName("Fc").SetAsInteger(120);
            r.Post();
        }
        // The changes must reach the database before the window opens the exam, since the tests
        // later read the row with separate queries.
        pErgometria->AplicaAlteracoes();
        // Going through 0 first makes 20 a real change of state even when an earlier call left the
        // window in 20 with another exam.
        janela->SetEstadoExame(0);
        janela->SetEstadoExame(20);
        numeroExame = pErgometria->GetNumeroExame();
    }

    QString Temp() const { return commonFolder() + QStringLiteral("/Vestrano/Kinvex/Dicom/Temp"); }
    // Folders are listed as well as files: the PDF failure case leaves a folder named like the PDF
    // and expects to find it here. Sorting by name lets the result be compared with a fixed list.
    QStringList ArquivosEmTemp() const { return QDir(Temp()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name); }
    QStringList Recebidos() const { return QDir(recebidos).entryList(QDir::Files, QDir::Name); }
    // -Un prints UIDs as numbers. Without it dcmdump replaces the known ones by names without
    // brackets, which Valor would not match.
    QString Dump(const QString &arquivo) const
    {
        return Roda(QStringLiteral("dcmdump"), {QStringLiteral("-Un"), recebidos + u'/' + arquivo});
    }

    // Calls the button's handler directly, so the send runs to its end inside this call; message
    // boxes must be scripted beforehand.
    void Envia() { janela->pToolbarButtonEnviarExameAoPACSClick(); }

    // Declared before janela, so the clock handed to the window is destroyed after it.
    platform::timer::VirtualClock relogio;
    QTemporaryDir dirRitmo;
    QString recebidos;
    testsupport::PeerDicom peer;
    TpFrmDialogoConfigGerais *config = nullptr;
    TRitmoOnLine *ritmo = nullptr;
    testemonitor::Janela<> janela;
    int numeroPaginas = 3;
    int pacientes = 0;
    int corridas = 0;
    int numeroExame = 0;
    std::vector<QString> titulos;
    SelecaoDeImpressao selecao;
};

// JPEG form: three Secondary Captures of one series, pages 1 to 3 of the exam's study with its
// accession number, the size from the height, "ECG", the name in Latin-1; message 15599, the
// exam closed, its DICOM status 2 in the database; the temporary files gone as configured.
TEST_F(EnvioPacs, JpegFormSendsEveryPageAndMarksTheExamExported)
{
    ASSERT_NO_FATAL_FAILURE(IniciaPacs());
    config->pCheckBoxApagaArquivos->setChecked(true);
    ExameGuardado();
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(platform::text::StrId{15599}, QStringLiteral("Kinvex"), ui::mrOk);
        Envia();
    }
    EXPECT_EQ(corridas, 1);
    ASSERT_EQ(titulos.size(), 1u);
    EXPECT_EQ(titulos[0], platform::text::LoadStr(49173) + QStringLiteral("João Souza 1"));
    EXPECT_FALSE(selecao.ImprimeIdentificacaoPaciente);
    EXPECT_TRUE(selecao.ImprimeDados);
    EXPECT_EQ(janela->EstadoExame, 0);
    // The send leaves the composer without pages and, although page 2 was landscape, the printing
    // centre in portrait.
    EXPECT_EQ(pFrmRelatorio->NumeroPaginas, 0);
    EXPECT_FALSE(pFrmCentralDeImpressao->Paisagem());
    EXPECT_EQ(ArquivosEmTemp(), QStringList());
    // The folder holds patient images: reading by the group, and reading or entering by others,
    // must all be off.
    EXPECT_EQ(QFile::permissions(Temp()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());

    const QStringList arquivos = Recebidos();
    ASSERT_EQ(arquivos.size(), 3);
    // Sets make the checks independent of the order of arrival: a shared series UID collapses to
    // one entry, while a repeated page number would leave fewer than three.
    QSet<QString> series, numeros;
    for (const QString &a : arquivos) {
        const QString dump = Dump(a);
        // JPEG Baseline, so the pages travelled compressed and were stored as sent.
        EXPECT_EQ(Valor(dump, "0002,0010"), QStringLiteral("1.2.840.10008.1.2.4.50"));
        EXPECT_EQ(Valor(dump, "0020,000d"), QString::fromLatin1(Uid));
        EXPECT_EQ(Valor(dump, "0008,0050"), QStringLiteral("AC77"));
        EXPECT_EQ(Valor(dump, "0010,1020"), QStringLiteral("1.75"));
        EXPECT_EQ(Valor(dump, "0010,1030"), QStringLiteral("80.5"));
        EXPECT_EQ(Valor(dump, "0008,0060"), QStringLiteral("ECG"));
        EXPECT_EQ(Valor(dump, "0010,0040"), QStringLiteral("M"));
        EXPECT_EQ(Valor(dump, "0010,0020"), QStringLiteral("RC1"));
        EXPECT_EQ(Valor(dump, "0008,0005"), QStringLiteral("ISO_IR 100"));
        series.insert(Valor(dump, "0020,000e"));
        numeros.insert(Valor(dump, "0020,0013"));
        QFile f(recebidos + u'/' + a);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Looks for the name in the raw file, where Ã must be the single Latin-1 byte promised by
        // ISO_IR 100; a UTF-8 name would have two bytes there.
        EXPECT_TRUE(f.readAll().contains("JO\xc3O^SOUZA"));
    }
    EXPECT_EQ(series.size(), 1);
    EXPECT_EQ(numeros, (QSet<QString>{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));

    // The engine of this process lets the file go before isql-fb reads it.
    janela.reset();
    Modulo().DesconectaBaseDeDados();
    QFile script(dirRitmo.path() + QStringLiteral("/status.sql"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // With headings off and the banner silenced by -q, the output shrinks to "2" once simplified.
    // Roda merges in the error output, so a failed query cannot pass for a status.
    script.write(QStringLiteral("SET HEADING OFF;\nSELECT DCM_STATUSEXAME FROM EXAMES WHERE NUMEROEXAME = %1;\n")
                     .arg(numeroExame)
                     .toUtf8());
    script.close();
    EXPECT_EQ(Roda(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                                QStringLiteral("-i"), script.fileName(), base})
                  .simplified(),
              QStringLiteral("2"));
}

// PDF form with "Exame completo" stored: every enabled section is asked of the report; one
// Encapsulated PDF arrives; the TIFFs, the PDF and the object stay in the folder, no PNG.
TEST_F(EnvioPacs, PdfFormSendsOneEncapsulatedPdfOfTheCompleteExam)
{
    ASSERT_NO_FATAL_FAILURE(IniciaPacs());
    config->pComboBoxTipoDeImagemDicom->setCurrentIndex(1);
    ASSERT_NE(config->ArquivoIni, nullptr);
    // Written to the settings file rather than ticked on the form, so the send has to pick up the
    // stored option by itself.
    config->ArquivoIni->WriteBool(QStringLiteral("Impressao"), QStringLiteral("ExameCompleto"), true);
    ExameGuardado();
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(platform::text::StrId{15599}, ui::mrOk);
        Envia();
    }
    // Every section the exam allows (its box enabled) was asked of the report.
    const TpFrmImpressao &d = *pFrmImpressao;
    const std::pair<QCheckBox *, bool SelecaoDeImpressao::*> secoes[] = {
        {d.pCheckBoxDados, &SelecaoDeImpressao::ImprimeDados},
        {d.pCheckBoxAnamnese, &SelecaoDeImpressao::ImprimeAnamnese},
        {d.pCheckBoxCalculosBasicos, &SelecaoDeImpressao::ImprimeCalculosBasicos},
        {d.pCheckBoxResPrevistosXAvaliados, &SelecaoDeImpressao::ImprimeResPrevAval},
        {d.pCheckBoxCalculosEstendidos, &SelecaoDeImpressao::ImprimeCalculosEstendidos},
        {d.pCheckBoxLaudo, &SelecaoDeImpressao::ImprimeLaudo},
        {d.pCheckBoxRegistros, &SelecaoDeImpressao::ImprimeRegistros},
        {d.pCheckBoxTabelaRegistros, &SelecaoDeImpressao::ImprimeTabelaRegistros},
        {d.pCheckBoxTabelaPressao, &SelecaoDeImpressao::ImprimeTabelaPressao},
        {d.pCheckBoxGraficos, &SelecaoDeImpressao::ImprimeGraficos},
        {d.pCheckBoxCondicionamento, &SelecaoDeImpressao::ImprimeProgramaCondFisico},
        {d.pCheckBoxRegistrosRitmo, &SelecaoDeImpressao::ImprimeRegistrosRitmo},
        {d.pCheckBoxTodaDerivacaoRitmo, &SelecaoDeImpressao::ImprimeTodoRitmo},
        {d.pCheckBoxTrechoDerivacaoRitmo, &SelecaoDeImpressao::ImprimeTrechoRitmo},
        {d.pCheckBoxVentilometria, &SelecaoDeImpressao::ImprimeVentilometria}};
    int habilitadas = 0;
    for (const auto &[caixa, flag] : secoes) {
        // Compared in both directions: a section whose box is enabled must be asked for, and one
        // whose box is disabled must not be.
        EXPECT_EQ(selecao.*flag, caixa->isEnabled()) << caixa->objectName().toStdString();
        habilitadas += caixa->isEnabled() ? 1 : 0;
    }
    // Guards the loop above, which would also pass if all the boxes were disabled and nothing had
    // been asked for.
    EXPECT_GE(habilitadas, 4);
    EXPECT_FALSE(selecao.ImprimeIdentificacaoPaciente);
    const QStringList arquivos = Recebidos();
    ASSERT_EQ(arquivos.size(), 1);
    // The SOP class of Encapsulated PDF Storage.
    EXPECT_EQ(Valor(Dump(arquivos[0]), "0008,0016"), QStringLiteral("1.2.840.10008.5.1.4.1.1.104.1"));
    const QString b = QString::fromLatin1(Uid);
    // SetUp turned deletion off, so the intermediate files remain. Page files count from 0, and
    // "." sorts before "_", which puts the object and the PDF ahead of the TIFFs.
    EXPECT_EQ(ArquivosEmTemp(), (QStringList{b + ".dcm", b + ".pdf", b + "_0.tif", b + "_1.tif", b + "_2.tif"}));
    const QString info = Roda(QStringLiteral("pdfinfo"), {Temp() + u'/' + b + QStringLiteral(".pdf")});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << info.toStdString();
}

// The failures: message, DICOM status, whether the exam stays open and the files left in the
// temporary folder (files are kept: nothing is deleted by configuration).
TEST_F(EnvioPacs, FailuresShowTheirMessageAndLeaveTheStatus)
{
    const QString b = QString::fromLatin1(Uid);
    const QStringList jpegs{b + "_0.dcm", b + "_0.jpg", b + "_1.dcm", b + "_1.jpg", b + "_2.dcm", b + "_2.jpg"};
    // One failure and what it must leave behind. The defaults describe a single send that got as
    // far as the report run: one run, the exam still open in state 20 and its status still 0.
    struct Caso {
        const char *nome;
        std::function<void()> prepara;
        std::vector<int> mensagens; // in order; 15607 answered No
        int registros = 1, status = 0;
        QByteArray uid = Uid;
        bool lote = false;
        int corridas = 1;
        int estado = 20;
        int statusDepois = 0;
        QStringList arquivos;
    };
    // The rows are positional, so the order of the fields in Caso matters. A runs count of 0 marks
    // a send stopped before any page was drawn, as with the bad UID or port. With no server
    // listening the run does happen, and the six page files stay.
    std::vector<Caso> casos = {
        {"storescp not running", [] {}, {15598}, 1, 0, Uid, false, 1, 20, 0, jpegs},
        {"empty send edits", [this] { Envio(QString(), QString()); }, {15598}, 1, 0, Uid, false, 0, 20, 0, {}},
        {"UID ../x", [] {}, {15598}, 1, 0, "../x", false, 0, 20, 0, {}},
        {"port abc", [this] { Envio(QStringLiteral("127.0.0.1"), QStringLiteral("abc")); }, {15598}, 1, 0, Uid, false,
         0, 20, 0, {}},
        {"PDF writer failure",
         [this, b] {
             config->pComboBoxTipoDeImagemDicom->setCurrentIndex(1);
             // A folder where the PDF should go makes writing it fail. The TIFFs are already there
             // by then, no .dcm follows, and two messages appear in order: 15611, then 15598.
             QDir().mkpath(Temp() + u'/' + b + QStringLiteral(".pdf"));
         },
         {15611, 15598}, 1, 0, Uid, false, 1, 20, 0,
         QStringList{b + ".pdf", b + "_0.tif", b + "_1.tif", b + "_2.tif"}},
        {"already exported, No", [] {}, {15607}, 1, 2, Uid, false, 0, 20, 2, {}},
        {"no records", [] {}, {}, 0, 0, Uid, false, 0, 20, 0, {}},
        {"batch failure", [] {}, {15598}, 1, 0, Uid, true, 1, 0, 0, jpegs},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case starts from an empty folder, an address where nothing listens and the JPEG
        // form. prepara runs after these defaults and after the exam is stored, so that its
        // changes are not overwritten.
        QDir(Temp()).removeRecursively();
        Envio(QStringLiteral("127.0.0.1"), QString::number(testsupport::PortaLivre()));
        config->pComboBoxTipoDeImagemDicom->setCurrentIndex(0);
        corridas = 0;
        ExameGuardado(c.registros, c.status, c.uid);
        c.prepara();
        pFrmExamesWorklist->EnviandoTodos = c.lote;
        {
            ScriptedMessageBoxes caixas;
            // Answering No to 15607 leaves an exam already exported alone: no run, no files, and
            // the status still 2.
            for (int m : c.mensagens)
                caixas.Expect(platform::text::StrId{m}, m == 15607 ? ui::mrNo : ui::mrOk);
            Envia();
        }
        pFrmExamesWorklist->EnviandoTodos = false;
        EXPECT_EQ(corridas, c.corridas);
        EXPECT_EQ(janela->EstadoExame, c.estado);
        EXPECT_EQ(ArquivosEmTemp(), c.arquivos);
        EXPECT_EQ(pFrmRelatorio->NumeroPaginas, 0);
        const auto linhas = Consulta(base, QStringLiteral("SELECT DCM_STATUSEXAME FROM EXAMES WHERE NUMEROEXAME = %1")
                                               .arg(numeroExame));
        // Fatal because the next line indexes the first row; unlike the EXPECT checks, a failure
        // here ends the remaining cases too.
        ASSERT_EQ(linhas.size(), 1u);
        EXPECT_EQ(Inteiro(linhas[0][0]), c.statusDepois);
        // The next case creates a new exam, so one left open is closed first. The batch case
        // arrives here already in state 0, since a batch closes the exam even on failure.
        if (janela->EstadoExame != 0)
            janela->pMenuItemFecharClick();
    }
}

// Batch success: nothing shown, the exam closed and exported.
TEST_F(EnvioPacs, ABatchSuccessClosesTheExamSilently)
{
    ASSERT_NO_FATAL_FAILURE(IniciaPacs());
    ExameGuardado();
    pFrmExamesWorklist->EnviandoTodos = true;
    {
        // No box is scripted, as a batch success is expected to show none.
        ScriptedMessageBoxes caixas;
        Envia();
    }
    pFrmExamesWorklist->EnviandoTodos = false;
    EXPECT_EQ(janela->EstadoExame, 0);
    EXPECT_EQ(Recebidos().size(), 3);
    const auto linhas =
        Consulta(base, QStringLiteral("SELECT DCM_STATUSEXAME FROM EXAMES WHERE NUMEROEXAME = %1").arg(numeroExame));
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(Inteiro(linhas[0][0]), 2);
}

// The worklist's batch step: the exam its hidden labels name is opened and sent silently, and
// closed; labels naming an exam of another patient refuse the send (15598) and send nothing.
TEST_F(EnvioPacs, TheWorklistStepOpensTheExamOfItsLabelsAndSendsIt)
{
    ASSERT_NO_FATAL_FAILURE(IniciaPacs());
    ExameGuardado();
    // Both numbers are taken before the second exam is stored, because that call overwrites
    // numeroExame and puts another patient in the window.
    const int exame = numeroExame;
    const int paciente = pPaciente->GetNumero();
    ExameGuardado(); // another patient's exam is the open one
    janela->pMenuItemFecharClick();
    ASSERT_EQ(janela->EstadoExame, 0);
    TpFrmExamesWorklist &w = *pFrmExamesWorklist;
    w.EnviandoTodos = true;
    // One more than the owner's number, so the labels name a patient and an exam that do not
    // belong together.
    w.pLabelNumeroPaciente->setText(QString::number(paciente + 1));
    w.pLabelNumeroExame->setText(QString::number(exame));
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(platform::text::StrId{15598}, ui::mrOk);
        janela->EnviarExameDaWorklist();
    }
    EXPECT_EQ(corridas, 0);
    w.pLabelNumeroPaciente->setText(QString::number(paciente));
    {
        ScriptedMessageBoxes caixas;
        janela->EnviarExameDaWorklist();
    }
    w.EnviandoTodos = false;
    EXPECT_EQ(corridas, 1);
    EXPECT_EQ(janela->EstadoExame, 0);
    const QStringList arquivos = Recebidos();
    ASSERT_EQ(arquivos.size(), 3);
    // "RC1" is the first patient's record. "RC2" would mean that the exam open most recently was
    // sent instead of the one named by the labels.
    EXPECT_EQ(Valor(Dump(arquivos[0]), "0010,0020"), QStringLiteral("RC1"));
    // Asks for exame, not numeroExame, which by now holds the second exam's number.
    const auto linhas =
        Consulta(base, QStringLiteral("SELECT DCM_STATUSEXAME FROM EXAMES WHERE NUMEROEXAME = %1").arg(exame));
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(Inteiro(linhas[0][0]), 2);
}

// Nothing chosen to print: message 15610 and nothing else.
TEST_F(EnvioPacs, NothingSelectedStopsWithItsMessage)
{
    ExameGuardado();
    // The choice kept in the settings: no section.
    TpFrmImpressao &d = *pFrmImpressao;
    d.CarregaOpcoes();
    // The complete-exam option goes off first, because while it is set it asks for all enabled
    // sections whatever the single boxes say.
    d.pCheckBoxExameCompleto->setChecked(false);
    for (QCheckBox *c : d.findChildren<QCheckBox *>())
        if (c != d.pCheckBoxExameCompleto)
            c->setChecked(false);
    // Saving is what carries the empty choice to the send, which works from the stored options as
    // in the PDF test.
    d.pBotaoSalvarClick();
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(platform::text::StrId{15610}, QStringLiteral("Kinvex"), ui::mrOk);
        Envia();
    }
    EXPECT_EQ(corridas, 0);
}

} // namespace

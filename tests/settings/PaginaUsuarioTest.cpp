// The settings dialog's clinic page and its ergometer choice on the embedded engine: a database
// from the shipped creation script with three clinic users and a cycle ramp protocol, message
// boxes and the file chooser scripted. Also the pictures of the six pages.

#include "tests/records/DataModuleFixture.h"

#include "CatalogoDePortas.h"
#include "components/TComboBoxSeriais.h"
#include "components/TKinvex.h"
#include "platform/canvas/FontFaces.h"
#include "platform/eventlog/MemorySink.h"
#include "platform/text/StringTable.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedChoosers.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace platform::db;
using platform::text::LoadStr;
using platform::text::StrId;
using platform::ui::FileDialogKind;
using platform::ui::mrCancel;
using platform::ui::mrNo;
using platform::ui::mrOk;
using platform::ui::mrYes;
using testsupport::ScriptedChoosers;
using testsupport::ScriptedMessageBoxes;

namespace {

// Works the clinic page against a real database and checks both sides: what the controls show and
// what a separate SQL query finds stored. SetUp fills the tables, connects the data module and
// only then makes the dialog, which shares the module's users dataset with the tests. A test
// usually places the dataset on a user, queues the answers for message boxes or the file chooser,
// acts through clicks, keys or signals, and posts the row before looking in the database. TearDown
// takes the dialog down first, while the error-window watcher and the module still exist.
class PaginaUsuario : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        // The assignment sits inside the macro because a fatal failure in a called function only
        // leaves that function; this way it also ends SetUp before anything uses an unfinished
        // base.
        ASSERT_NO_FATAL_FAILURE(base = PreparaBaseLocal({
            "INSERT INTO USUARIOS (NUMERO, NOME, ENDERECO) VALUES (1, 'A', 'Rua 1')",
            "INSERT INTO USUARIOS (NUMERO, NOME, ENDERECO) VALUES (2, 'B', 'Rua 2')",
            "INSERT INTO USUARIOS (NUMERO, NOME, ENDERECO) VALUES (3, 'C', 'Rua 3')",
            "INSERT INTO PROTOCOLOS VALUES ('Rampa Ciclo', 12, 'Bicicleta', 'Rampa', 'kgfm')",
            "INSERT INTO ESTAGIOS VALUES (12, 1, '00:30', 1.25, 60, '10:00')",
        }));
        Modulo().ConectaBaseDeDados();
        ASSERT_TRUE(codigosSaida.empty());
        erros = std::make_unique<FechaJanelasDeErro>();
        d = std::make_unique<TpFrmDialogoConfigGerais>();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the dialog goes while the watcher is still there, so an error
        // window raised by its closing is counted too.
        d.reset();
        // Null when SetUp stopped at one of its asserts, since gtest runs TearDown even then.
        if (erros)
            erros->FalhaPorCadaRelatorio();
        erros.reset();
        DataModuleTest::TearDown();
    }

    // A reference to the module's own dataset, so moving or editing it here moves and edits what
    // the dialog shows.
    TClientDataSet &U() { return Modulo().pClientDataSetUsuarios; }
    // The assert leaves only this helper: when the number is not found the test is marked failed
    // but its next lines still run.
    void VaiAoUsuario(int numero) { ASSERT_TRUE(U().Locate(QStringLiteral("Numero"), Value(std::int32_t(numero)))); }
    // Queries the base rather than the dataset, so a row still being inserted is not in the list.
    // Sorted by number, which lets tests compare it with a plain vector.
    std::vector<int> NumerosNoBanco()
    {
        std::vector<int> numeros;
        for (const Row &r : Consulta(base, QStringLiteral("SELECT NUMERO FROM USUARIOS ORDER BY NUMERO")))
            numeros.push_back(std::get<std::int32_t>(r[0]));
        return numeros;
    }
    QByteArray LogotipoNoBanco(int numero)
    {
        const auto linhas = Consulta(base, QStringLiteral("SELECT LOGOTIPO FROM USUARIOS WHERE NUMERO = %1").arg(numero));
        // A missing user and a NULL logo both come back as an empty array. The type is checked
        // first because std::get throws on a variant holding something else.
        return linhas.empty() || !std::holds_alternative<QByteArray>(linhas[0][0]) ? QByteArray()
                                                                                   : std::get<QByteArray>(linhas[0][0]);
    }
    // A BMP file of that size with a mark drawn on it.
    QString Bmp(int largura, int altura)
    {
        QImage imagem(largura, altura, QImage::Format_RGB32);
        imagem.fill(Qt::white);
        QPainter p(&imagem);
        p.setPen(QPen(Qt::darkBlue, altura / 20));
        // The inset keeps the thick outline inside the picture: at a height of 566 the pen is 28
        // wide and the margin 56.
        p.drawEllipse(imagem.rect().adjusted(altura / 10, altura / 10, -altura / 10, -altura / 10));
        p.setFont(QFont(platform::canvas::faceFor(QStringLiteral("Arial")), altura / 4));
        p.drawText(imagem.rect(), Qt::AlignCenter, QStringLiteral("Clínica"));
        p.end();
        // The size is part of the name, so pictures of different sizes from one test do not
        // overwrite each other.
        const QString caminho = QStringLiteral("%1/logo-%2x%3.bmp").arg(commonFolder()).arg(largura).arg(altura);
        EXPECT_TRUE(imagem.save(caminho, "BMP"));
        return caminho;
    }
    // "Alterar logotipo" with the file chooser answering `arquivo`.
    void EscolheLogotipo(const QString &arquivo)
    {
        // Has to exist with its answer queued before the click, because the button's handler asks
        // for the file during click().
        ScriptedChoosers arquivos;
        arquivos.ExpectFile(FileDialogKind::Open, arquivo);
        d->pBotaoAlterarLogotipoClinica->click();
        // Exactly one request, checked before element 0 is read below.
        ASSERT_EQ(arquivos.FileRequests().size(), 1u);
        EXPECT_EQ(arquivos.FileRequests()[0].title.Text(), QStringLiteral("Abrir Arquivo Logotipo"));
        EXPECT_EQ(arquivos.FileRequests()[0].filter, QStringLiteral("Arquivos BMP|*.bmp"));
    }

    QString base;
    std::unique_ptr<FechaJanelasDeErro> erros; // any error window is closed and fails the test
    std::unique_ptr<TpFrmDialogoConfigGerais> d;
};

TEST_F(PaginaUsuario, NewUserTakesTheLargestNumberPlusOneAndDeletingTheLastDisablesDelete)
{
    EXPECT_EQ(d->pDBLookupComboBoxNomeClinica->count(), 3);
    VaiAoUsuario(2);
    {
        ScriptedMessageBoxes caixas;
        // Two answers used in order: the first click is cancelled and must leave all three users,
        // the second is accepted and removes user 2.
        caixas.Expect(StrId(37026), StrId(49941), mrCancel).Expect(StrId(37026), StrId(49941), mrOk);
        d->pBotaoDeletar->click();
        EXPECT_EQ(NumerosNoBanco(), (std::vector<int>{1, 2, 3}));
        d->pBotaoDeletar->click();
        EXPECT_EQ(caixas.Shown()[0].icon, platform::ui::MessageIcon::Warning);
    }
    EXPECT_EQ(NumerosNoBanco(), (std::vector<int>{1, 3}));
    EXPECT_EQ(d->pDBLookupComboBoxNomeClinica->count(), 2);

    d->pBotaoInserir->click();
    EXPECT_EQ(U().State(), TDataSetState::dsInsert);
    // Users 1 and 3 are left, so the new number is 3 + 1 = 4; the gap at 2 is not filled.
    EXPECT_EQ(U().FieldByName(QStringLiteral("Numero")).AsInteger(), 4);
    U().FieldByName(QStringLiteral("Nome")).SetAsString(QStringLiteral("D"));
    U().Post();
    EXPECT_EQ(NumerosNoBanco(), (std::vector<int>{1, 3, 4}));

    // Deleting a row being inserted only cancels it.
    d->pBotaoInserir->click();
    EXPECT_EQ(U().FieldByName(QStringLiteral("Numero")).AsInteger(), 5);
    {
        ScriptedMessageBoxes caixas;
        // Four confirmations: one for the row being inserted and one for each of the three stored
        // users.
        for (int i = 0; i < 4; ++i)
            caixas.Expect(StrId(37026), StrId(49941), mrOk);
        d->pBotaoDeletar->click();
        // The first click dropped only the pending user 5; users 1, 3 and 4 are all still there.
        EXPECT_EQ(U().RecordCount(), 3);
        for (int i = 0; i < 3; ++i) {
            // Checked before each click, so the button must stay enabled for as long as a row
            // remains, including the last one.
            EXPECT_TRUE(d->pBotaoDeletar->isEnabled());
            d->pBotaoDeletar->click();
        }
    }
    EXPECT_TRUE(NumerosNoBanco().empty());
    EXPECT_FALSE(d->pBotaoDeletar->isEnabled());
    d->pBotaoInserir->click();
    // With no users left the numbering starts again at 1, and the pending row alone is enough to
    // enable deletion.
    EXPECT_EQ(U().FieldByName(QStringLiteral("Numero")).AsInteger(), 1);
    EXPECT_TRUE(d->pBotaoDeletar->isEnabled());
}

TEST_F(PaginaUsuario, ChoosingANameMovesToItsRow)
{
    VaiAoUsuario(1);
    // The opposite direction first: moving the dataset changes the name shown in the list.
    EXPECT_EQ(d->pDBLookupComboBoxNomeClinica->currentText(), QStringLiteral("A"));
    d->pDBLookupComboBoxNomeClinica->setCurrentIndex(2);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits it
    // to run the handler.
    emit d->pDBLookupComboBoxNomeClinica->activated(2);
    EXPECT_EQ(U().FieldByName(QStringLiteral("Numero")).AsInteger(), 3);
    EXPECT_EQ(d->pDBEditEnderecoClinica->text(), QStringLiteral("Rua 3"));
    // User 3 was inserted without a logo, which the title shows as a size of 0 x 0.
    EXPECT_EQ(d->pGroupBoxLogotipo->title(), LoadStr(37025) + QStringLiteral("0 x 0") + LoadStr(37024));
}

// 1417 x 566 loads at once; one pixel more either way asks first, and No keeps the logo held.
TEST_F(PaginaUsuario, LogoWithinTheIdealSizeLoadsOtherwiseAsks)
{
    // The rows depend on their order, as all of them work on user 2: the refused 1418 x 566 must
    // leave the 1417 x 566 stored by the row before it. `resposta` is queued only when `pergunta`
    // is set.
    const struct {
        int largura, altura;
        bool pergunta;
        int resposta;
        int larguraFinal;
    } casos[] = {{1417, 566, false, mrOk, 1417}, {1418, 566, true, mrNo, 1417}, {1417, 567, true, mrYes, 1417}};
    VaiAoUsuario(2);
    for (const auto &c : casos) {
        SCOPED_TRACE(testing::Message() << c.largura << "x" << c.altura);
        ScriptedMessageBoxes caixas;
        if (c.pergunta)
            caixas.Expect(StrId(37028), StrId(49941), c.resposta);
        EscolheLogotipo(Bmp(c.largura, c.altura));
        if (c.pergunta) {
            // No is the default, so pressing Enter by habit does not load an oversized logo.
            EXPECT_EQ(caixas.Shown()[0].defaultButton, mrNo);
        }
        U().Post();
        const QByteArray bytes = LogotipoNoBanco(2);
        EXPECT_TRUE(bytes.startsWith("BM"));
        const QImage lida = QImage::fromData(bytes);
        // After No the height is still the 566 of the first row; otherwise it is that of the
        // chosen file, 567 in the last row.
        const int altura = c.resposta == mrNo ? 566 : c.altura;
        EXPECT_EQ(lida.size(), QSize(c.larguraFinal, altura));
        EXPECT_EQ(d->pGroupBoxLogotipo->title(),
                  LoadStr(37025) + QStringLiteral("%1 x %2").arg(c.larguraFinal).arg(altura) + LoadStr(37024));
    }

    // A file that is not a BMP picture leaves the logo as it was, without a word.
    QFile texto(commonFolder() + QStringLiteral("/falso.bmp"));
    ASSERT_TRUE(texto.open(QIODevice::WriteOnly));
    // The extension passes the chooser's filter, so only the content can give the file away.
    texto.write("not a picture");
    texto.close();
    EscolheLogotipo(texto.fileName());
    // Leaves any edit state before the query, so a logo changed by mistake would show up in the
    // database.
    U().CheckBrowseMode();
    // Still the picture accepted in the last row of the table above.
    EXPECT_EQ(QImage::fromData(LogotipoNoBanco(2)).size(), QSize(1417, 567));

    // Delete on the logo asks; No keeps it, Yes clears it.
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(37027), StrId(49941), mrNo).Expect(StrId(37027), StrId(49941), mrYes);
        QTest::keyClick(d->pDBImageClinicaLogotipo, Qt::Key_Delete);
        EXPECT_FALSE(LogotipoNoBanco(2).isEmpty());
        QTest::keyClick(d->pDBImageClinicaLogotipo, Qt::Key_Delete);
    }
    // The logo is cleared in the current row only; posting carries that to the database.
    U().Post();
    EXPECT_TRUE(LogotipoNoBanco(2).isEmpty());
}

// The name is refused a character that would make it wider than the report's line.
TEST_F(PaginaUsuario, NameStopsAtTheReportLineWidth)
{
    VaiAoUsuario(1);
    // Removes the stored \"A\", so that the field holds nothing but the typed letters.
    QTest::keyClick(d->pDBEditNome, Qt::Key_Backspace);
    QTest::keyClicks(d->pDBEditNome, QString(30, u'W'));
    // Must be the same face, size and weight the dialog measures with, or the count below would
    // not match the field.
    QFont fonte(platform::canvas::faceFor(QStringLiteral("Times New Roman")));
    fonte.setPixelSize(15);
    fonte.setBold(true);
    const QFontMetrics medida(fonte);
    int cabem = 0;
    // Finds the largest number of W's no wider than 304 pixels, measured at run time because it
    // depends on the installed face. If a W were 14 pixels wide, 21 of them (294) would fit and 22
    // (308) would not, giving 21.
    while (medida.horizontalAdvance(QString(cabem + 1, u'W')) <= 304)
        ++cabem;
    // The 30 typed letters must exceed what fits, or no key would have been refused.
    ASSERT_LT(cabem, 30);
    EXPECT_EQ(d->pDBEditNome->text(), QString(cabem, u'W'));
    U().Post();
    EXPECT_EQ(U().FieldByName(QStringLiteral("Nome")).AsString(), QString(cabem, u'W'));
}

// With the cycle ramp active, automatic control cannot be turned off; the treadmill's settings
// come back from the store.
TEST_F(PaginaUsuario, ErgometerChoiceFollowsTheProtocolLibrary)
{
    auto memoria = std::make_shared<platform::eventlog::MemorySink>();
    // Returns the sinks in use until now, which are put back below. Up to that point only EXPECT
    // is used: an ASSERT would return early and leave the global sinks and pKinvex changed for
    // later tests.
    const auto sinks = platform::eventlog::ReplaceSinks({memoria});
    TKinvex kinvex;
    pKinvex = &kinvex;
    d->ProtocoloAtivoEsteira = 2;
    d->ProtocoloAtivoBicicleta = 12;
    d->ControleAutomaticoCiclo = true;
    d->ModeloEsteira = 4;
    // Applies the treadmill first, which writes the first of the three \"Mudou\" entries expected
    // below.
    d->AplicaTipoErgometro(false);
    d->pComboBoxErgometro->setCurrentIndex(1);
    emit d->pComboBoxErgometro->activated(1);
    EXPECT_EQ(Modulo().ErgometroPadrao, QStringLiteral("Bicicleta"));
    // Protocol 12 is the cycle ramp inserted in SetUp, so the change of ergometer keeps it as the
    // active one.
    EXPECT_EQ(d->ProtocoloAtivoBicicleta, 12);
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(LoadStr(37015) + LoadStr(37014), StrId(49941), mrOk);
        // Item 0 is \"Não\". The handler shows the message and puts the list back on \"Sim\", so
        // the model stays enabled.
        d->pComboBoxControlaErgometro->setCurrentIndex(0);
        emit d->pComboBoxControlaErgometro->activated(0);
    }
    EXPECT_EQ(d->pComboBoxControlaErgometro->currentText(), QStringLiteral("Sim"));
    EXPECT_TRUE(d->pComboBoxModeloErgometro->isEnabled());

    d->pComboBoxErgometro->setCurrentIndex(0);
    emit d->pComboBoxErgometro->activated(0);
    // kinvex is a local object, so the global pointer must be cleared before the test returns.
    pKinvex = nullptr;
    platform::eventlog::ReplaceSinks(sinks);
    EXPECT_EQ(Modulo().ErgometroPadrao, QStringLiteral("Esteira"));
    EXPECT_EQ(d->ProtocoloAtivoEsteira, 2);
    EXPECT_EQ(U().Active(), true);
    // Returning to the treadmill also moves the protocols dataset to that ergometer's active
    // protocol.
    EXPECT_EQ(Modulo().pClientDataSetProtocolos.FieldByName(QStringLiteral("Numero")).AsInteger(), 2);
    EXPECT_EQ(d->pComboBoxModeloErgometro->currentText(), QStringLiteral("KT - SATL"));
    EXPECT_FALSE(d->pComboBoxModeloErgometro->isEnabled()); // no automatic treadmill control stored
    QStringList mudancas;
    // Other events are logged as well, so only the entries about the ergometer are compared, in
    // order.
    for (const auto &e : memoria->Entries())
        if (e.message.startsWith(QStringLiteral("Mudou")))
            mudancas << e.message;
    EXPECT_EQ(mudancas, QStringList({QString::fromUtf8("Mudou o ergômetro para Esteira"),
                                     QString::fromUtf8("Mudou o ergômetro para Bicicleta"),
                                     QString::fromUtf8("Mudou o ergômetro para Esteira")}));
    // Turning control off is free again under a treadmill protocol of stages.
    d->pComboBoxControlaErgometro->setCurrentIndex(0);
    emit d->pComboBoxControlaErgometro->activated(0);
    EXPECT_EQ(d->pComboBoxControlaErgometro->currentText(), QStringLiteral("Não"));
}

TEST_F(PaginaUsuario, PicturesOfTheSixPages)
{
    settingstest::CatalogoDePortas portas({"COM3", "COM4"});
    // The dialog was made in SetUp, before this catalog existed, so both lists have to be filled
    // again, and before the load, which selects the stored ports in them.
    d->pComboBoxSeriaisErgometro->EnumeraSeriais();
    d->pComboBoxSeriaisMedidorPressao->EnumeraSeriais();
    d->CarregaConfiguracoes();
    // Set after the load, which reads the stored settings into the dialog.
    d->ControleAutomaticoCiclo = true;
    d->pCheckBoxUsarMedidorPressao->setChecked(true);
    VaiAoUsuario(1);
    // Exactly the ideal size, so no question appears and no message box has to be scripted.
    EscolheLogotipo(Bmp(1417, 566));
    U().Post();
    d->pComboBoxErgometro->setCurrentIndex(1);
    emit d->pComboBoxErgometro->activated(1);
    d->resize(960, 700);
    // Each page with the ending of its picture's name: \"usuario\" gives settings-pagina-usuario.
    const std::pair<QWidget *, const char *> paginas[] = {
        {d->pTabSheetUsuario, "usuario"},     {d->pTabSheetErgometros, "comunicacao"},
        {d->pTabSheetAptidao, "aptidao"},     {d->pTabSheetAmbiente, "ambiente"},
        {d->pTabSheetNomesCanais, "canais"},  {d->pTabSheetImpressao, "impressao"},
    };
    for (const auto &[pagina, nome] : paginas) {
        // A tab widget shows only its current page, so each one is brought forward before its
        // picture is taken.
        d->pPageControlConfig->setCurrentWidget(pagina);
        testsupport::saveWidgetPng(*d, QStringLiteral("settings-pagina-") + QString::fromLatin1(nome));
    }
    // Switches the fitness page to its other table, which gets a seventh picture.
    d->pBotaoCooper->click();
    d->pPageControlConfig->setCurrentWidget(d->pTabSheetAptidao);
    testsupport::saveWidgetPng(*d, QStringLiteral("settings-pagina-aptidao-cooper"));
    EXPECT_EQ(d->pGroupBoxLogotipo->title(), LoadStr(37025) + QStringLiteral("1417 x 566") + LoadStr(37024));
}

} // namespace

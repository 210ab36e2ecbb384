// The record tables and the record editor as the user drives them, on the shared exam: keys in
// the editor's edits, the measure arrays written back, the double product, the heart-rate
// question, the buttons per page, the ventilometry page and the threshold marks kept through a
// deletion; then what the saved exam holds, read back by isql-fb.

#include "platform/db/TClientDataSet.h"
#include "platform/db/ui/TDBGrid.h"
#include "platform/text/StringTable.h"
#include "platform/ui/ModalResult.h"
#include "records/BlobsAmostras.h"
#include "records/TErgometria.h"
#include "review/TpFrmEdicaoTabela.h"
#include "review/TpFrmTabela.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "tests/fixtures/ExamFixture.h"
#include "tests/support/Espera.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using platform::db::TClientDataSet;
using platform::db::TDataSetState;
using platform::text::LoadStr;
using platform::text::StrId;
using testsupport::ScriptedMessageBoxes;
namespace ui = platform::ui;

namespace {

constexpr int Exercicio = 30;

// Measures of a record: element k of each array is base + k / 100, so each slot is told apart.
records::TMedidasCanais Medidas(float base)
{
    records::TMedidasCanais m;
    for (int k = 0; k < records::NumeroCanais; ++k)
        m[std::size_t(k)] = base + float(k) / 100.0f;
    return m;
}

QString MensagemFaixa(int maximo)
{
    return LoadStr(49948) + u'0' + LoadStr(49947) + QString::number(maximo) + u'.';
}

// The open exam with two strip records (the first on rhythm lead slot 4, heart rate 120), the
// pressure and gas-exchange rows of their moments, and the settings window with ventilometry on.
class Tabela : public examteste::ExamFixture {
protected:
    void SetUp() override
    {
        ExamFixture::SetUp();
        if (HasFatalFailure())
            return;
        config = std::make_unique<TpFrmDialogoConfigGerais>();
        config->UtilizarVentilometria = true;
        pFrmDialogoConfigGerais = config.get();
        for (int n : {1, 2}) {
            const float base = float(n);
            RegistroECG(n, Exercicio, 60 * n,
                        {{"CanalRitmo", std::int32_t(n == 1 ? 4 : 0)},
                         {"Fc", std::int32_t(100 + 20 * n)},
                         {"EstagioNome", QStringLiteral("Estágio %1").arg(n)},
                         {"NivelPTJ", records::CodificaMedidas(Medidas(base))},
                         {"NivelST", records::CodificaMedidas(Medidas(base + 0.5f))},
                         {"InclST", records::CodificaMedidas(Medidas(base + 0.25f))},
                         {"AmplR", records::CodificaMedidas(Medidas(base + 1.0f))},
                         {"NivelPTJRitmo", double(base + 0.04f)},
                         {"NivelSTRitmo", double(base + 0.54f)},
                         {"InclSTRitmo", double(base + 0.29f)},
                         {"AmplRRitmo", double(base + 1.04f)}});
            Pressao(n, Exercicio, 60 * n, 140, 80, {{"Fc", std::int32_t(100 + 20 * n)}, {"Dp", std::int32_t(0)}});
            Ventilometria(n, Exercicio, 60 * n, {{"FC", std::int32_t(100 + 20 * n)}});
        }
        Registros().First();
        Pressoes().First();
        Gases().First();
    }
    void TearDown() override
    {
        pFrmDialogoConfigGerais = nullptr;
        config.reset();
        ExamFixture::TearDown();
    }

    TClientDataSet &Registros() { return M().pClientDataSetRegistros; }
    TClientDataSet &Pressoes() { return M().pClientDataSetRegistrosPressao; }
    TClientDataSet &Gases() { return M().pClientDataSetVentilometria; }

    // The editor of that kind shown (not modally) and active, as its window would show it.
    std::unique_ptr<TpFrmEdicaoTabela> Editor(int tipo)
    {
        auto e = std::make_unique<TpFrmEdicaoTabela>(nullptr);
        e->TipoTabela = tipo;
        e->show();
        e->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(e.get()));
        return e;
    }
    // Replaces an edit's text as the user would: everything selected, then typed.
    static void Digita(QLineEdit *edit, const QString &texto)
    {
        edit->setFocus();
        edit->selectAll();
        if (texto.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, texto);
    }
    static records::TMedidasCanais Lidas(TClientDataSet &d, const char *campo)
    {
        return records::DecodificaMedidas(d.FieldByName(QLatin1String(campo)).AsBytes());
    }

    std::unique_ptr<TpFrmDialogoConfigGerais> config;
};

} // namespace

// What the editor's edits take: whole numbers within their range (the key that would leave it
// refused with the range message), the regional decimal separator for "." and ",", and a sign
// everywhere but in AmpR.
TEST_F(Tabela, TheEditorsEditsTakeOnlyWhatTheirFieldsHold)
{
    const struct {
        int tipo;
        QLineEdit *TpFrmEdicaoTabela::*edit;
        const char *teclas;
        const char *texto;
        int maximoRecusado; // 0: no message
    } casos[] = {
        {TpFrmEdicaoTabela::TabelaECG, &TpFrmEdicaoTabela::DBEdit10, "241", "24", 240},
        {TpFrmEdicaoTabela::TabelaECG, &TpFrmEdicaoTabela::DBEdit10, "2x40", "240", 0},
        {TpFrmEdicaoTabela::TabelaPressao, &TpFrmEdicaoTabela::pDBEditPAS, "301", "30", 300},
        {TpFrmEdicaoTabela::TabelaPressao, &TpFrmEdicaoTabela::pDBEditPAD, "300", "300", 0},
        {TpFrmEdicaoTabela::TabelaPressao, &TpFrmEdicaoTabela::pDBEditFCPressao, "250", "25", 240},
        {TpFrmEdicaoTabela::TabelaECG, &TpFrmEdicaoTabela::pDBEditSTY, "-0.15", "-0,15", 0},
        {TpFrmEdicaoTabela::TabelaECG, &TpFrmEdicaoTabela::pDBEditSTJ, "0,1", "0,1", 0},
        {TpFrmEdicaoTabela::TabelaECG, &TpFrmEdicaoTabela::pDBEditAmpR, "-1.5", "1,5", 0},
        {TpFrmEdicaoTabela::TabelaECG, &TpFrmEdicaoTabela::pDBEditIncST, "1.234567", "1,234", 0},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.teclas);
        auto editor = Editor(c.tipo);
        QLineEdit *edit = (*editor).*c.edit;
        ScriptedMessageBoxes caixas;
        if (c.maximoRecusado > 0)
            caixas.Expect(MensagemFaixa(c.maximoRecusado), StrId(49946), ui::mrOk);
        Digita(edit, QString::fromUtf8(c.teclas));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.texto));
        EXPECT_EQ(caixas.Pending(), 0u);
        editor->pBotaoCancelar->click();
    }
    EXPECT_EQ(Registros().State(), TDataSetState::dsBrowse);
}

// OK writes the edited STY into the rhythm lead's element of NivelST and leaves every other
// element as it was, byte for byte; an emptied STY changes no element; Enter posts and edits on.
TEST_F(Tabela, TheEditedMeasureReachesTheRhythmLeadsElementOnly)
{
    for (const char *sty : {"0.25", ""}) {
        SCOPED_TRACE(sty);
        Registros().First();
        const QByteArray antes = Registros().FieldByName(QStringLiteral("NivelST")).AsBytes();
        const QByteArray ptjAntes = Registros().FieldByName(QStringLiteral("NivelPTJ")).AsBytes();
        auto editor = Editor(TpFrmEdicaoTabela::TabelaECG);
        EXPECT_EQ(editor->windowTitle(), QStringLiteral("Editando Registro de ECG"));
        EXPECT_EQ(editor->pPanelFundo->currentWidget(), editor->pPanelRegistroECG);
        EXPECT_EQ(editor->DataSetEditado, &Registros());
        EXPECT_EQ(Registros().State(), TDataSetState::dsEdit);
        Digita(editor->pDBEditSTY, QString::fromUtf8(sty));
        // Enter posts and puts the row in edit again.
        QTest::keyClick(editor->pDBEditSTY, Qt::Key_Return);
        EXPECT_EQ(Registros().State(), TDataSetState::dsEdit);
        editor->pBotaoOk->click();
        EXPECT_EQ(editor->ModalResult(), ui::mrOk);
        EXPECT_EQ(Registros().State(), TDataSetState::dsBrowse);

        const QByteArray depois = Registros().FieldByName(QStringLiteral("NivelST")).AsBytes();
        ASSERT_EQ(depois.size(), 52);
        for (int k = 0; k < 13; ++k) {
            if (k != 4) {
                EXPECT_EQ(depois.mid(4 * k, 4), antes.mid(4 * k, 4)) << k;
            }
        }
        if (*sty) {
            EXPECT_FLOAT_EQ(Lidas(Registros(), "NivelST")[4], 0.25f);
            EXPECT_DOUBLE_EQ(Registros().FieldByName(QStringLiteral("NivelSTRitmo")).AsFloat(), 0.25);
        } else {
            EXPECT_EQ(depois, antes);
            EXPECT_TRUE(Registros().FieldByName(QStringLiteral("NivelSTRitmo")).IsNull());
        }
        // The untouched STJ writes what it shows into its element: the others stay.
        const QByteArray ptj = Registros().FieldByName(QStringLiteral("NivelPTJ")).AsBytes();
        for (int k = 0; k < 13; ++k) {
            if (k != 4) {
                EXPECT_EQ(ptj.mid(4 * k, 4), ptjAntes.mid(4 * k, 4)) << k;
            }
        }
        EXPECT_NEAR(Lidas(Registros(), "NivelPTJ")[4], 1.04f, 1e-6);
    }
}

// A measure array that is not thirteen values: the message, nothing posted, the editor still
// open with the row in edit; every array as it was.
TEST_F(Tabela, ADamagedMeasureArrayStopsThePostWithAMessage)
{
    Registros().First();
    Altera(Registros(), {{"NivelST", QByteArray(40, '\x01')}});
    const QByteArray ptj = Registros().FieldByName(QStringLiteral("NivelPTJ")).AsBytes();
    QString mensagem;
    try {
        records::DecodificaMedidas(QByteArray(40, '\x01'));
    } catch (const records::EBlobInvalido &e) {
        mensagem = QString::fromLatin1(e.what());
    }
    ASSERT_FALSE(mensagem.isEmpty());
    auto editor = Editor(TpFrmEdicaoTabela::TabelaECG);
    Digita(editor->pDBEditSTJ, QStringLiteral("0,3"));
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(mensagem, ui::mrOk);
        editor->pBotaoOk->click();
    }
    EXPECT_EQ(editor->ModalResult(), ui::mrNone);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(Registros().State(), TDataSetState::dsEdit);
    EXPECT_EQ(Registros().FieldByName(QStringLiteral("NivelPTJ")).AsBytes(), ptj);
    editor->pBotaoCancelar->click();
    EXPECT_EQ(editor->ModalResult(), ui::mrCancel);
    EXPECT_EQ(Registros().State(), TDataSetState::dsBrowse);
    EXPECT_DOUBLE_EQ(Registros().FieldByName(QStringLiteral("NivelPTJRitmo")).AsFloat(), double(1.04f));
}

// Leaving PAS sets the double product; leaving the heart rate asks, Yes keeps the edit (and
// sets the product again), No cancels the whole row's edit.
TEST_F(Tabela, ThePressureEditorsDoubleProductAndHeartRateQuestion)
{
    auto editor = Editor(TpFrmEdicaoTabela::TabelaPressao);
    EXPECT_EQ(editor->windowTitle(), QString::fromUtf8("Editando Registro da Pressão"));
    EXPECT_EQ(editor->DataSetEditado, &Pressoes());
    Digita(editor->pDBEditPAS, QStringLiteral("150"));
    editor->pDBEditPAD->setFocus();
    EXPECT_EQ(Pressoes().FieldByName(QStringLiteral("Dp")).AsInteger(), 18000);
    EXPECT_EQ(editor->pDBEditDP->text(), QStringLiteral("18000"));
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(90201), StrId(49941), ui::mrYes);
        Digita(editor->pDBEditFCPressao, QStringLiteral("100"));
        editor->pDBEditPAS->setFocus();
    }
    EXPECT_EQ(Pressoes().FieldByName(QStringLiteral("Dp")).AsInteger(), 15000);
    EXPECT_EQ(Pressoes().State(), TDataSetState::dsEdit);
    {
        ScriptedMessageBoxes caixas;
        // Asked on every leave, changed or not.
        caixas.Expect(StrId(90201), StrId(49941), ui::mrNo);
        editor->pDBEditFCPressao->setFocus();
        editor->pDBEditPAD->setFocus();
    }
    EXPECT_EQ(Pressoes().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Pressoes().FieldByName(QStringLiteral("Dp")).AsInteger(), 0);
    EXPECT_EQ(Pressoes().FieldByName(QStringLiteral("Pas")).AsInteger(), 140);
    EXPECT_EQ(Pressoes().FieldByName(QStringLiteral("Fc")).AsInteger(), 120);
    editor->pBotaoOk->click();
    EXPECT_EQ(editor->ModalResult(), ui::mrOk);
    // The pressure heart rate reached no other table.
    EXPECT_EQ(Registros().FieldByName(QStringLiteral("Fc")).AsInteger(), 120);
}

// The ventilometry heart rate asks as well; No cancels.
TEST_F(Tabela, TheVentilometryHeartRateQuestion)
{
    auto editor = Editor(57); // any kind but 10 and 20
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Editando Registro de Ventilometria"));
    EXPECT_EQ(editor->DataSetEditado, &Gases());
    EXPECT_TRUE(editor->pPanelVentilometria->isVisible());
    Digita(editor->pDBEditFCVentilometria, QStringLiteral("99"));
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(90201), StrId(49941), ui::mrNo);
        editor->pDBEditVE->setFocus();
    }
    EXPECT_EQ(Gases().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Gases().FieldByName(QStringLiteral("FC")).AsInteger(), 120);
    EXPECT_EQ(editor->pDBEditFCVentilometria->text(), QStringLiteral("120"));
    // Typing puts the row in edit again; the close box cancels it as "&Cancelar" does.
    Digita(editor->pDBEditFR, QStringLiteral("33"));
    EXPECT_EQ(Gases().State(), TDataSetState::dsEdit);
    editor->close();
    EXPECT_EQ(editor->ModalResult(), ui::mrCancel);
    EXPECT_EQ(Gases().State(), TDataSetState::dsBrowse);
    EXPECT_TRUE(Gases().FieldByName(QStringLiteral("FreqResp")).IsNull());
}

// An ECG record's heart rate edited here reaches the pressure and gas rows of its moment, and
// only those.
TEST_F(Tabela, TheECGHeartRateReachesThePressureAndGasRowsOfItsMoment)
{
    auto editor = Editor(TpFrmEdicaoTabela::TabelaECG);
    Digita(editor->DBEdit10, QStringLiteral("130"));
    editor->pBotaoOk->click();
    EXPECT_EQ(Registros().FieldByName(QStringLiteral("Fc")).AsInteger(), 130);
    for (TClientDataSet *d : {&Pressoes(), &Gases()}) {
        ASSERT_TRUE(d->Locate(QStringLiteral("SegundosTotal"), std::int32_t(60)));
        EXPECT_EQ(d->FieldByName(QStringLiteral("FC")).AsInteger(), 130);
        ASSERT_TRUE(d->Locate(QStringLiteral("SegundosTotal"), std::int32_t(120)));
        EXPECT_EQ(d->FieldByName(QStringLiteral("FC")).AsInteger(), 140);
    }
}

// The pages: grids and titles, the buttons by each page's rows, the question before a delete,
// the ventilometry page only with ventilometry on; each page's editor from its button or a
// double click.
TEST_F(Tabela, ThePagesTheirButtonsAndDeletions)
{
    TpFrmTabela tabela(nullptr);
    tabela.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tabela));
    EXPECT_EQ(tabela.windowTitle(), QStringLiteral("Tabela de Resumo dos Registros"));
    EXPECT_EQ(tabela.pPageControlTabela->currentIndex(), 0);
    QStringList titulos;
    for (int i = 0; i < tabela.pDBGridTabelaRegistros->ColumnCount(); ++i)
        titulos << tabela.pDBGridTabelaRegistros->model()->headerData(i, Qt::Horizontal).toString();
    EXPECT_EQ(titulos.join(u'|'), QString::fromUtf8("Estágio|Tempo|FC|STJ|STY|IncST|AmpR|VO2|MET"));
    EXPECT_TRUE(tabela.pDBGridTabelaPressao->ReadOnly());
    // The whole row of the dataset's current record is selected, and follows it.
    for (platform::db::TDBGrid *grade : {tabela.pDBGridTabelaRegistros, tabela.pDBGridTabelaPressao, tabela.DBGrid1}) {
        grade->DataSet()->Last();
        EXPECT_TRUE(grade->selectionModel()->isRowSelected(1, {})) << grade->objectName().toStdString();
        EXPECT_EQ(grade->selectionModel()->selectedIndexes().size(), grade->ColumnCount());
        grade->DataSet()->First();
    }
    EXPECT_TRUE(tabela.pPageControlTabela->isTabVisible(2));
    testsupport::saveWidgetPng(tabela, QStringLiteral("tabela-registros-ecg"));
    tabela.pPageControlTabela->setCurrentIndex(1);
    testsupport::saveWidgetPng(tabela, QStringLiteral("tabela-registros-pressao"));
    tabela.pPageControlTabela->setCurrentIndex(2);
    testsupport::saveWidgetPng(tabela, QStringLiteral("tabela-ventilometria"));

    // Each page's button opens the editor of its kind on the page's row.
    const struct {
        QPushButton *botao;
        int tipo;
        const char *figura;
    } editores[] = {{tabela.pBotaoEditarRegistroECG, 10, "edicao-tabela-ecg"},
                    {tabela.pBotaoEditarRegistroPressao, 20, "edicao-tabela-pressao"},
                    {tabela.pBotaoEditarRegistroVentilometria, 30, "edicao-tabela-ventilometria"}};
    for (const auto &e : editores) {
        int tipo = 0;
        QTimer::singleShot(0, [&] {
            auto *editor = qobject_cast<TpFrmEdicaoTabela *>(QApplication::activeModalWidget());
            if (!editor)
                return;
            tipo = editor->TipoTabela;
            testsupport::saveWidgetPng(*editor, QLatin1String(e.figura));
            editor->pBotaoCancelar->click();
        });
        e.botao->click();
        EXPECT_EQ(tipo, e.tipo);
    }
    // A double click on the pressure grid edits too.
    int duplo = 0;
    QTimer::singleShot(0, [&] {
        if (auto *editor = qobject_cast<TpFrmEdicaoTabela *>(QApplication::activeModalWidget())) {
            duplo = editor->TipoTabela;
            editor->pBotaoCancelar->click();
        }
    });
    emit tabela.pDBGridTabelaPressao->doubleClicked(tabela.pDBGridTabelaPressao->model()->index(0, 0));
    EXPECT_EQ(duplo, 20);

    // No to the question deletes nothing; deleting the pressure rows disables that page's
    // buttons only.
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(90200), QStringLiteral("Kinvex"), ui::mrNo);
        tabela.pBotaoDeletarRegistroPressao->click();
    }
    EXPECT_EQ(Pressoes().RecordCount(), 2);
    for (int restantes : {1, 0}) {
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(90200), QStringLiteral("Kinvex"), ui::mrYes);
        tabela.pBotaoDeletarRegistroPressao->click();
        EXPECT_EQ(Pressoes().RecordCount(), restantes);
    }
    EXPECT_FALSE(tabela.pBotaoEditarRegistroPressao->isEnabled());
    EXPECT_FALSE(tabela.pBotaoDeletarRegistroPressao->isEnabled());
    for (QPushButton *b : {tabela.pBotaoEditarRegistroECG, tabela.pBotaoDeletarRegistroECG,
                           tabela.pBotaoEditarRegistroVentilometria, tabela.pBotaoDeletarRegistroVentilometria})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    // A disabled button does nothing, even when called.
    tabela.pBotaoDeletarRegistroPressaoClick();
    tabela.pBotaoEditarRegistroPressaoClick();
    tabela.pBotaoOk->click();
    EXPECT_EQ(tabela.ModalResult(), ui::mrOk);
}

TEST_F(Tabela, WithoutVentilometryItsPageCannotBeReached)
{
    config->UtilizarVentilometria = false;
    TpFrmTabela tabela(nullptr);
    tabela.show();
    EXPECT_FALSE(tabela.pPageControlTabela->isTabVisible(2));
    EXPECT_FALSE(tabela.pPageControlTabela->isTabEnabled(2));
    // Ctrl+Tab from the pressure page goes round to the first.
    tabela.pPageControlTabela->setCurrentIndex(1);
    QTest::keyClick(tabela.pPageControlTabela, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabela.pPageControlTabela->currentIndex(), 0);
    EXPECT_FALSE(tabela.pTabSheetVentilometria->isVisible());
}

namespace {

struct CasoMarcas {
    int excluida; // position of the deleted gas row
    int la, la2;  // the marks afterwards
};

class MarcasDosLimiares : public Tabela, public ::testing::WithParamInterface<CasoMarcas> {};

} // namespace

// The threshold marks are positions of gas rows: a deletion keeps them on the rows they marked,
// and a deleted marked row leaves its threshold unmarked.
TEST_P(MarcasDosLimiares, FollowTheirRowsThroughADeletion)
{
    const CasoMarcas &c = GetParam();
    for (int n = 3; n <= 9; ++n)
        Ventilometria(n, Exercicio, 60 * n);
    ASSERT_EQ(Gases().RecordCount(), 9);
    Altera(Ergometrias(), {{"NroRegistroLA", std::int32_t(3)}, {"NroRegistroLAII", std::int32_t(7)}});
    TpFrmTabela tabela(nullptr);
    tabela.show();
    Gases().SetRecNo(c.excluida + 1);
    const int numero = Gases().FieldByName(QStringLiteral("NumeroRegistro")).AsInteger();
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(90200), QStringLiteral("Kinvex"), ui::mrYes);
        tabela.pBotaoDeletarRegistroVentilometria->click();
    }
    EXPECT_FALSE(Gases().Locate(QStringLiteral("NumeroRegistro"), numero));
    EXPECT_EQ(Ergometrias().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Ergometrias().FieldByName(QStringLiteral("NroRegistroLA")).AsInteger(), c.la);
    EXPECT_EQ(Ergometrias().FieldByName(QStringLiteral("NroRegistroLAII")).AsInteger(), c.la2);
}

INSTANTIATE_TEST_SUITE_P(Exclusoes, MarcasDosLimiares,
                         ::testing::Values(CasoMarcas{5, 3, 6}, CasoMarcas{3, -1, 6}, CasoMarcas{1, 2, 6},
                                           CasoMarcas{8, 3, 7}, CasoMarcas{7, 3, -1}),
                         [](const ::testing::TestParamInfo<CasoMarcas> &i) {
                             return "Row" + std::to_string(i.param.excluida);
                         });


// What the editor and the deletions changed reaches the database when the exam is saved.
TEST_F(Tabela, TheSavedExamHoldsTheEditedRowsAndArrays)
{
    Ventilometria(3, Exercicio, 180);
    Altera(Ergometrias(), {{"NroRegistroLA", std::int32_t(2)}, {"NroRegistroLAII", std::int32_t(-1)}});
    {
        auto editor = Editor(TpFrmEdicaoTabela::TabelaECG);
        Digita(editor->pDBEditSTY, QStringLiteral("-0,75"));
        Digita(editor->DBEdit10, QStringLiteral("135"));
        editor->pBotaoOk->click();
    }
    records::TMedidasCanais esperado = Medidas(1.5f);
    esperado[4] = -0.75f;
    const QByteArray blob = records::CodificaMedidas(esperado);
    {
        TpFrmTabela tabela(nullptr);
        tabela.show();
        Gases().First();
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(90200), QStringLiteral("Kinvex"), ui::mrYes);
        tabela.pBotaoDeletarRegistroVentilometria->click();
    }
    AplicaExame();
    Modulo().DesconectaBaseDeDados();
    EXPECT_EQ(Isql(QStringLiteral("SELECT CAST(NIVELST AS VARCHAR(52) CHARACTER SET OCTETS) FROM REGISTROS "
                                        "WHERE NUMEROREGISTRO = 1")),
              QString::fromLatin1(blob.toHex().toUpper()));
    EXPECT_EQ(Isql(QStringLiteral("SELECT FC, CAST(NIVELSTRITMO * 100 AS INTEGER) FROM REGISTROS "
                                        "WHERE NUMEROREGISTRO = 1")),
              QStringLiteral("135 -75"));
    EXPECT_EQ(Isql(QStringLiteral("SELECT FC FROM REGISTROSPRESSAO WHERE SEGUNDOSTOTAL = 60")),
              QStringLiteral("135"));
    EXPECT_EQ(Isql(QStringLiteral("SELECT COUNT(*), MIN(FC) FROM VENTILOMETRIA")), QStringLiteral("2 140"));
    EXPECT_EQ(Isql(QStringLiteral("SELECT NROREGISTROLA, NROREGISTROLAII FROM ERGOMETRIAS")),
              QStringLiteral("1 -1"));
}

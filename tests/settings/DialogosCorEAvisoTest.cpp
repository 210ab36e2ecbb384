// The channel, graph and pressure-alert dialogs: what their callers put in and read back, the
// colour buttons through the scripted colour chooser, the preview graph, and the second counts
// that must fit one byte.
#include "components/TnaxGraph.h"
#include "platform/text/Errors.h"
#include "platform/text/StringTable.h"
#include "platform/ui/ExceptionBoundary.h"
#include "platform/ui/ModalResult.h"
#include "settings/ControlesConfiguracao.h"
#include "settings/TpFrmConfigGraficos.h"
#include "settings/TpFrmConfigurarPA.h"
#include "settings/TpFrmDialogoConfigCanal.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedChoosers.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace platform::canvas;
using platform::ui::mrCancel;
using platform::ui::mrNone;
using platform::ui::mrOk;
using testsupport::ScriptedChoosers;

namespace {

// A heart-rate trend graph as the exam monitor window has one.
void GraficoFC(TnaxGraph &g)
{
    // The dialog joins this title to its own caption, so the first test expects "Configurando
    // Gráfico Frequência Cardíaca".
    g.SetTitle(QStringLiteral("Frequência Cardíaca"));
    g.XAxis()->SetScalePerDivision(2);
    g.XAxis()->SetNumberOfDivisions(6);
    // With an origin of 40 and four divisions of 40 each, the Y axis reaches 200.
    g.YAxis()->SetOriginValue(40);
    g.YAxis()->SetScalePerDivision(40);
    g.YAxis()->SetNumberOfDivisions(4);
    // The tests name these colours and the pen width again, either as the colour a chooser must
    // open on or as the value that must survive a cancel. A change here has to be repeated there.
    g.SetPlotAreaColor(clBlack);
    g.SetMajorGridColor(clGreen);
    g.SetMinorGridColor(0x00303030);
    g.SetPenColor(clYellow);
    g.SetPenWidth(2);
}

// QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the helper sends
// the signal itself. The index is set first, so that a slot reading the combo box already finds
// the new entry.
void Escolhe(QComboBox &combo, int indice)
{
    combo.setCurrentIndex(indice);
    emit combo.activated(indice);
}

} // namespace

// ---- Graph dialog ------------------------------------------------------------------------------

TEST(TpFrmConfigGraficos, ShowTakesTheGraphAndOkGivesThePreviewsValuesBack)
{
    TnaxGraph grafico;
    GraficoFC(grafico);
    TpFrmConfigGraficos d;
    EXPECT_EQ(d.Grafico, nullptr);
    // The graph is handed over before show(), because showing the dialog is what fills the title,
    // the shapes and the preview from it.
    d.Grafico = &grafico;
    d.show();
    QCoreApplication::processEvents(); // the preview's pending redraw
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Configurando Gráfico Frequência Cardíaca"));
    EXPECT_EQ(d.pComboBoxEspessura->currentText(), QStringLiteral("2"));
    EXPECT_EQ(d.pShapeCorFundo->BrushColor(), clBlack);
    EXPECT_EQ(d.pShapeCorTracado->BrushColor(), clYellow);
    testsupport::saveWidgetPng(d, QStringLiteral("settings-TpFrmConfigGraficos"));

    ScriptedChoosers cores;
    // Each entry gives the colour the chooser must start on and the answer it returns, with
    // nullopt standing for a cancel. The entries follow the order of the clicks below.
    cores.ExpectColor(clGreen, 0x00336699).ExpectColor(clYellow, std::nullopt);
    d.pBotaoGridMaior->click();
    d.pBotaoTracado->click(); // cancelled: shape and preview unchanged
    // The width entries count from 1, so index 3 means a pen 4 pixels wide, just as the graph's
    // width of 2 was shown as "2" on opening.
    Escolhe(*d.pComboBoxEspessura, 3);
    EXPECT_EQ(d.pShapeCorGridMaior->BrushColor(), 0x00336699);
    EXPECT_EQ(d.pGraficoEx->MajorGridColor(), 0x00336699);
    EXPECT_EQ(d.pShapeCorTracado->BrushColor(), clYellow);
    EXPECT_EQ(d.pGraficoEx->PenColor(), clYellow);
    EXPECT_EQ(d.pGraficoEx->PenWidth(), 4);
    // Nothing reaches the graph before OK.
    EXPECT_EQ(grafico.MajorGridColor(), clGreen);
    // The edits so far live in the shapes and in pGraficoEx only. The caller's graph must stay
    // untouched until OK, or Cancel would have something to undo.
    EXPECT_EQ(grafico.PenWidth(), 2);

    QTest::mouseClick(d.pBotaoOk, Qt::LeftButton);
    EXPECT_EQ(d.ModalResult(), mrOk);
    EXPECT_EQ(grafico.MajorGridColor(), 0x00336699);
    EXPECT_EQ(grafico.PenWidth(), 4);
    // The cancelled pen colour and the two colours never touched are also checked after OK, so a
    // write-back that mixed up or reset a field would show here.
    EXPECT_EQ(grafico.PenColor(), clYellow);
    EXPECT_EQ(grafico.PlotAreaColor(), clBlack);
    EXPECT_EQ(grafico.MinorGridColor(), 0x00303030);
}

TEST(TpFrmConfigGraficos, CancelLeavesTheGraphAsItWas)
{
    TnaxGraph grafico;
    GraficoFC(grafico);
    TpFrmConfigGraficos d;
    d.Grafico = &grafico;
    ScriptedChoosers cores;
    // The chooser is answered with white, so the preview really changes, and the black found at
    // the end proves that the change was dropped.
    cores.ExpectColor(clBlack, clWhite);
    // ShowModal blocks until the dialog closes, so the actions are queued beforehand and run
    // inside its event loop. The last one must close the dialog, otherwise the test would never
    // return.
    QTimer::singleShot(0, &d, [&] {
        d.pBotaoCorDoFundo->click();
        // Index 0 is width 1, which differs from the graph's 2. Picking the current width would
        // make the last check pass whatever Cancel did.
        Escolhe(*d.pComboBoxEspessura, 0);
        QTest::mouseClick(d.pBotaoCancelar, Qt::LeftButton);
    });
    EXPECT_EQ(d.ShowModal(), mrCancel);
    EXPECT_EQ(grafico.PlotAreaColor(), clBlack);
    EXPECT_EQ(grafico.PenWidth(), 2);
}

TEST(TpFrmConfigGraficos, WithoutAGraphKeepsItsFirstLookAndOkChangesNothing)
{
    TpFrmConfigGraficos d;
    // Title and brush are read before show(), so the comparison is with the look the constructor
    // gave and not with one that showing has already altered.
    const QString titulo = d.windowTitle();
    const TColor fundo = d.pShapeCorFundo->BrushColor();
    d.show();
    EXPECT_EQ(d.windowTitle(), titulo);
    EXPECT_EQ(d.pShapeCorFundo->BrushColor(), fundo);
    EXPECT_EQ(d.pGraficoEx->MajorGridColor(), clSilver);
    EXPECT_EQ(d.pGraficoEx->MinorGridColor(), clGray);
    EXPECT_EQ(d.pGraficoEx->MinorGridDivisions(), 5);
    EXPECT_TRUE(d.pGraficoEx->Title().isEmpty());
    EXPECT_TRUE(d.pGraficoEx->Comandos().isEmpty()); // no sample line drawn
    // Grafico is still null here, so OK must close with mrOk without writing to a graph.
    QTest::mouseClick(d.pBotaoOk, Qt::LeftButton);
    EXPECT_EQ(d.ModalResult(), mrOk);
}

// The sample line is drawn inside the plot area in the pen colour and nowhere outside it.
TEST(TpFrmConfigGraficos, PreviewDrawsTheSampleLineInThePlotArea)
{
    TnaxGraph grafico;
    GraficoFC(grafico);
    grafico.SetPenColor(0x00123456); // a colour nothing else in the preview has
    TpFrmConfigGraficos d;
    d.Grafico = &grafico;
    d.show();
    QCoreApplication::processEvents(); // the preview's pending redraw: background, grid, list
    TnaxGraph &p = *d.pGraficoEx;
    // RGB32 pixels read back fully opaque, so they can be compared directly with the converted pen
    // colour.
    const QImage imagem = p.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The RealX2Canvas and RealY2Canvas positions are used below as image coordinates, which holds
    // only while one widget pixel is one image pixel. A scaled grab would be larger, so the test
    // stops here rather than look up the wrong pixels.
    ASSERT_EQ(imagem.size(), p.size());
    const QRgb caneta = toQRgb(0x00123456);
    // The point (1.5, 1.5) in axis units lies on the sample line. It ties the drawing to the axis
    // scaling, which counting pixels alone would not do.
    EXPECT_EQ(imagem.pixel(p.RealX2Canvas(1.5f), p.RealY2Canvas(1.5f)), caneta);
    int fora = 0, dentro = 0;
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x) {
            if (imagem.pixel(x, y) != caneta)
                continue;
            // Canvas rows grow downwards, so the end of the Y axis has the smaller row and its
            // origin the larger one. The edges themselves count as inside.
            const bool naArea = x >= p.Xorigin() && x <= p.Xend() && y >= p.Yend() && y <= p.Yorigin();
            // The conditional yields one of the two variables itself, so the increment goes to the
            // counter chosen.
            ++(naArea ? dentro : fora);
        }
    EXPECT_EQ(fora, 0);
    // Two segments of 40 steps at a width of two would give about 160 pixels. Asking for more than
    // 80 leaves room for overlap and line ends, but fails if a segment is missing or the line is
    // one pixel wide.
    EXPECT_GT(dentro, 2 * 40); // two diagonal segments of 40 pixels, two pixels wide
    // The picture is the whole graph: the plot area in its colour round the line.
    EXPECT_EQ(imagem.pixel(p.RealX2Canvas(2.5f), p.RealY2Canvas(0.5f)), toQRgb(clBlack));
}

// ---- Channel dialog ----------------------------------------------------------------------------

TEST(TpFrmDialogoConfigCanal, CallerValuesReadBackAfterOkOrCancel)
{
    // The expectations are the same for both results: Cancel does not put the controls back. A
    // caller therefore has to look at the modal result before it takes any value from them.
    for (const int resultado : {mrOk, mrCancel}) {
        TpFrmDialogoConfigCanal d;
        // The caller's side, through the names it knows the controls by.
        d.setWindowTitle(QStringLiteral("Canal V5"));
        // findChild matches both the object name and the type, and gives null when either differs.
        // Renaming one of these controls breaks the lookup at run time, not at compile time.
        d.findChild<TFormaCor *>(QStringLiteral("pShapeCorTracadoTela"))->SetBrushColor(clLime);
        d.findChild<TFormaCor *>(QStringLiteral("pShapeCorTracadoPapel"))->SetBrushColor(clBlue);
        // Index 2 has to stay the "20 mm/mV" entry, since the position is set here and the text is
        // read back below.
        d.findChild<QComboBox *>(QStringLiteral("pComboBoxSensibilidade"))->setCurrentIndex(2);
        auto *ritmo = d.findChild<QCheckBox *>(QStringLiteral("pCheckBoxRitmo"));
        auto *fcMedia = d.findChild<QCheckBox *>(QStringLiteral("pCheckBoxFCMedia"));
        ritmo->setChecked(true);
        // The box is checked and disabled at once, to show that neither state is lost while the
        // dialog runs.
        ritmo->setEnabled(false);
        fcMedia->setChecked(false);
        QTimer::singleShot(0, &d, [&] {
            testsupport::saveWidgetPng(d, QStringLiteral("settings-TpFrmDialogoConfigCanal"));
            QTest::mouseClick(resultado == mrOk ? d.pBotaoOK : d.pBotaoCancelar, Qt::LeftButton);
        });
        EXPECT_EQ(d.ShowModal(), resultado);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Canal V5"));
        EXPECT_EQ(d.pShapeCorTracadoTela->BrushColor(), clLime);
        EXPECT_EQ(d.pShapeCorTracadoPapel->BrushColor(), clBlue);
        EXPECT_EQ(d.pComboBoxSensibilidade->currentText(), QStringLiteral("20 mm/mV"));
        EXPECT_TRUE(d.pCheckBoxRitmo->isChecked());
        EXPECT_FALSE(d.pCheckBoxRitmo->isEnabled());
        EXPECT_FALSE(d.pCheckBoxFCMedia->isChecked());
    }
}

TEST(TpFrmDialogoConfigCanal, ColourButtonsStartOnTheShapesColourAndKeepItWhenCancelled)
{
    TpFrmDialogoConfigCanal d;
    d.pShapeCorTracadoTela->SetBrushColor(clLime);
    d.pShapeCorTracadoPapel->SetBrushColor(clBlue);
    ScriptedChoosers cores;
    // The first chooser returns a new colour and the second is cancelled, so one pass covers both
    // outcomes. The start colours differ, which would expose a button wired to the other shape.
    cores.ExpectColor(clLime, 0x00336699).ExpectColor(clBlue, std::nullopt);
    QTest::mouseClick(d.pBotaoAlterarCorTela, Qt::LeftButton);
    QTest::mouseClick(d.pBotaoAlterarCorPapel, Qt::LeftButton);
    EXPECT_EQ(d.pShapeCorTracadoTela->BrushColor(), 0x00336699);
    EXPECT_EQ(d.pShapeCorTracadoPapel->BrushColor(), clBlue);
    // Choosing colours must not end the dialog, so its result is still mrNone.
    EXPECT_EQ(d.ModalResult(), mrNone);
}

// ---- Pressure-alert dialog ---------------------------------------------------------------------

TEST(TpFrmConfigurarPA, AlertOnTakesTheTypedSeconds)
{
    // After the parent come the enabled flag, the seconds before the recording and the seconds
    // after it.
    TpFrmConfigurarPA d(nullptr, true, 30, 10);
    d.show();
    EXPECT_TRUE(d.pCheckBoxHabilitarAlertaDeRegistroIminente->isChecked());
    EXPECT_EQ(d.pEditSegundosAntesRegistro->text(), QStringLiteral("30"));
    EXPECT_EQ(d.pEditSegundosDepoisRegistro->text(), QStringLiteral("10"));
    testsupport::saveWidgetPng(d, QStringLiteral("settings-TpFrmConfigurarPA"));
    // Selecting the text makes the typing replace it. Without this, typing 40 after "30" would try
    // 304 and then 300, both above 255, and the edit would still show "30".
    d.pEditSegundosAntesRegistro->selectAll();
    QTest::keyClicks(d.pEditSegundosAntesRegistro, QStringLiteral("40"));
    d.pEditSegundosDepoisRegistro->selectAll();
    QTest::keyClicks(d.pEditSegundosDepoisRegistro, QStringLiteral("19"));
    // Button1 is the one that closes with mrOk, and Button2 the one that closes with mrCancel.
    QTest::mouseClick(d.Button1, Qt::LeftButton);
    EXPECT_EQ(d.ModalResult(), mrOk);
    EXPECT_TRUE(d.PegaHabilitado());
    EXPECT_EQ(d.PegaSegundosAntes(), 40);
    EXPECT_EQ(d.PegaSegundosDepois(), 19);
}

TEST(TpFrmConfigurarPA, AlertSwitchedOffEmptiesTheEditsAndKeepsTheCounts)
{
    TpFrmConfigurarPA d(nullptr, true, 40, 19);
    d.show();
    // The space key toggles the box the way a user does, so whatever is connected to it runs as
    // well.
    QTest::keyClick(d.pCheckBoxHabilitarAlertaDeRegistroIminente, Qt::Key_Space);
    for (QLineEdit *e : {d.pEditSegundosAntesRegistro, d.pEditSegundosDepoisRegistro}) {
        EXPECT_TRUE(e->text().isEmpty());
        EXPECT_TRUE(e->isReadOnly());
        EXPECT_FALSE(e->isEnabled());
    }
    EXPECT_FALSE(d.Label1->isEnabled());
    QTest::mouseClick(d.Button1, Qt::LeftButton);
    EXPECT_EQ(d.ModalResult(), mrOk);
    EXPECT_FALSE(d.PegaHabilitado());
    // With the alert off, OK must not convert the emptied edits. The counts stay at the
    // constructor's 40 and 19, ready for the alert to be switched on again.
    EXPECT_EQ(d.PegaSegundosAntes(), 40);
    EXPECT_EQ(d.PegaSegundosDepois(), 19);

    // Switched on again, the edits show the counts.
    TpFrmConfigurarPA desligado(nullptr, false, 5, 6);
    desligado.show();
    // A dialog created with the alert off starts with locked edits, although it was given the
    // counts 5 and 6.
    EXPECT_TRUE(desligado.pEditSegundosAntesRegistro->isReadOnly());
    QTest::keyClick(desligado.pCheckBoxHabilitarAlertaDeRegistroIminente, Qt::Key_Space);
    EXPECT_EQ(desligado.pEditSegundosAntesRegistro->text(), QStringLiteral("5"));
    EXPECT_FALSE(desligado.pEditSegundosDepoisRegistro->isReadOnly());
    QTest::mouseClick(desligado.Button2, Qt::LeftButton);
    EXPECT_EQ(desligado.ModalResult(), mrCancel);
}

// A keystroke or paste that would take a count past one byte is refused.
TEST(TpFrmConfigurarPA, SecondsEditsTakeDigitsUpTo255)
{
    struct Caso {
        const char *digitado;
        const char *fica;
    };
    // The limit is applied at each keystroke: "256" passes as 2 and 25, then the 6 is refused and
    // "25" stays. A refused character does not stop the next ones, so "-1" leaves "1".
    const Caso casos[] = {{"255", "255"}, {"256", "25"}, {"300", "30"}, {"4a", "4"}, {"-1", "1"}, {"0", "0"}};
    TpFrmConfigurarPA d(nullptr, true, 0, 0);
    d.show();
    QLineEdit &e = *d.pEditSegundosAntesRegistro;
    for (const Caso &c : casos) {
        e.clear();
        QTest::keyClicks(&e, QString::fromLatin1(c.digitado));
        EXPECT_EQ(e.text(), QString::fromLatin1(c.fica)) << "typed " << c.digitado;
    }
    // Pasted whole (QLineEdit::paste inserts this way).
    e.clear();
    // An insertion is accepted or refused as a whole, so "300" leaves the edit empty, whereas
    // typing it left "30".
    e.insert(QStringLiteral("300"));
    EXPECT_EQ(e.text(), QString());
    e.insert(QStringLiteral("200"));
    EXPECT_EQ(e.text(), QStringLiteral("200"));
    QTest::mouseClick(d.Button1, Qt::LeftButton);
    EXPECT_EQ(d.PegaSegundosAntes(), 200);
}

TEST(TpFrmConfigurarPA, EmptyEditAtOkRaisesTheConversionErrorAndStaysOpen)
{
    // An exception raised by the button's slot goes to the installed handler and not to this test,
    // so the handler collects it for the checks below.
    std::vector<std::exception_ptr> erros;
    const auto anterior =
        platform::ui::SetExceptionHandler([&](QObject *, std::exception_ptr e) { erros.push_back(e); });
    TpFrmConfigurarPA d(nullptr, true, 40, 19);
    d.show();
    d.pEditSegundosAntesRegistro->selectAll();
    // The first edit holds a valid new value and only the second is empty. This catches an OK that
    // stores the first count before it fails on the second.
    QTest::keyClicks(d.pEditSegundosAntesRegistro, QStringLiteral("50"));
    d.pEditSegundosDepoisRegistro->clear();
    QTest::mouseClick(d.Button1, Qt::LeftButton);
    QCoreApplication::processEvents();
    // The earlier handler is put back before the assertions. ASSERT_EQ may leave the function, and
    // the lambda would then refer to a vector that no longer exists.
    platform::ui::SetExceptionHandler(anterior);

    // This is an ASSERT because calling front() on an empty vector is undefined.
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_THROW(std::rethrow_exception(erros.front()), platform::EConvertError);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.ModalResult(), mrNone);
    EXPECT_EQ(d.PegaSegundosAntes(), 40); // nothing taken
    EXPECT_EQ(d.PegaSegundosDepois(), 19);
}

// The strip-record viewer's work on a record of the shared exam, driven as the user drives it:
// the heart rate and the rows of the same moment, the note, type and print mark, colouring a
// lead with the bucket, printing through the record print dialog, the record page saved as a
// picture (read back by ImageMagick's identify) and what closing leaves behind.

#include "tests/review/RegistrosFixture.h"

#include "platform/db/DbError.h"
#include "platform/print/Impressoras.h"
#include "platform/text/StringTable.h"
#include "platform/ui/ExceptionBoundary.h"
#include "platform/ui/ModalResult.h"
#include "reports/TpFrmCentralDeImpressao.h"
#include "reports/TpFrmImpressaoRegistros.h"
#include "reports/TpFrmLaudo.h"
#include "reports/TpFrmRelatorio.h"
#include "review/DialogosCompartilhados.h"
#include "settings/TConfiguracoesGerais.h"
#include "tests/support/Espera.h"
#include "tests/support/ScriptedChoosers.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QToolButton>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using examteste::Campos;
using platform::text::StrId;
using registrosteste::CoresDistintas;
namespace cv = platform::canvas;

// One print run as the printing centre saw it: its title, whether it printed the marked records
// or the current one, and the record numbers marked.
struct Corrida {
    QString titulo;
    bool marcados = false, atual = false;
    std::vector<int> marcas;
    bool operator==(const Corrida &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Corrida &c)
{
    os << c.titulo.toStdString() << (c.marcados ? " marcados" : "") << (c.atual ? " atual" : "") << " {";
    for (int n : c.marcas)
        os << ' ' << n;
    return os << " }";
}

class Acoes : public registrosteste::Registros {
protected:
    void SetUp() override
    {
        Registros::SetUp();
        if (HasFatalFailure())
            return;
        tmpAnterior_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", commonFolder().toLocal8Bit());
        platform::print::UsaImpressoraPdf(Arquivo(QStringLiteral("impressora.pdf")), 300);
        configuracoes->ResolucaoAoImprimirPorImagens = 300;
        relatorio = std::make_unique<TpFrmRelatorio>(nullptr, configuracoes.get());
        pFrmRelatorio = relatorio.get();
        central = std::make_unique<TpFrmCentralDeImpressao>(nullptr);
        central->DefineConfiguracoes(configuracoes.get());
        pFrmCentralDeImpressao = central.get();
        TpFrmCentralDeImpressao::ImpressoraDeTeste() = [this] { return impressora; };
    }
    void TearDown() override
    {
        viewer.reset();
        TpFrmImpressaoRegistros::Roteiro = nullptr;
        TpFrmCentralDeImpressao::ImpressaoDeTeste() = nullptr;
        TpFrmCentralDeImpressao::ImpressoraDeTeste() = nullptr;
        pFrmCentralDeImpressao = nullptr;
        central.reset();
        pFrmRelatorio = nullptr;
        relatorio.reset();
        platform::print::UsaImpressoraPdf({});
        qputenv("TMPDIR", tmpAnterior_);
        Registros::TearDown();
    }

    QString Arquivo(const QString &nome) const { return QDir(commonFolder()).filePath(nome); }

    // The viewer shown for real on the data module's current record, active.
    TpFrmRegistros &Mostra()
    {
        viewer = std::make_unique<TpFrmRegistros>(nullptr);
        viewer->Configuracoes = configuracoes.get();
        viewer->resize(TpFrmRegistros::LarguraMaxima, TpFrmRegistros::AlturaMaxima);
        viewer->show();
        viewer->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(viewer.get()));
        return *viewer;
    }

    // The centre's runs are recorded instead of printed.
    void GravaCorridas()
    {
        TpFrmCentralDeImpressao::ImpressaoDeTeste() = [this](TpFrmCentralDeImpressao &c, const QString &titulo) {
            Corrida r{titulo, c.SelecaoDaCorrida().ImprimeRegistrosMarcados, c.SelecaoDaCorrida().ImprimeRegistroAtual, {}};
            for (int n = 1; n <= 10; ++n)
                if (r.marcados && c.RegistroMarcado(n))
                    r.marcas.push_back(n);
            if (r.atual)
                r.marcas.push_back(M().pClientDataSetRegistros.FieldByName(QStringLiteral("NumeroRegistro")).AsInteger());
            corridas.push_back(r);
        };
    }

    // A click of the left button on the paint box at (x, y).
    static void Clica(QWidget *caixa, int x, int y)
    {
        const auto mouse = [caixa, x, y](QEvent::Type tipo, Qt::MouseButton b, Qt::MouseButtons bs) {
            QMouseEvent e(tipo, QPointF(x, y), caixa->mapToGlobal(QPointF(x, y)), b, bs, Qt::NoModifier);
            QApplication::sendEvent(caixa, &e);
        };
        mouse(QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
        mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    }

    platform::db::TClientDataSet &Regs() { return M().pClientDataSetRegistros; }
    int Inteiro(const char *campo) { return Regs().FieldByName(QLatin1String(campo)).AsInteger(); }

    // ImageMagick's view of a picture file: "format width height".
    static QString Identify(const QString &arquivo)
    {
        QProcess p;
        p.start(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h"), arquivo});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return QStringLiteral("identify failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    }

    std::unique_ptr<TpFrmRelatorio> relatorio;
    std::unique_ptr<TpFrmCentralDeImpressao> central;
    std::vector<Corrida> corridas;
    bool impressora = true;

private:
    QByteArray tmpAnterior_;
};

// Fc 120 -> 125 typed into the edit and left: the pressure and gas-exchange rows of the same exam,
// phase and second follow, the others keep theirs. A keystroke that would make 241 is refused
// with the range message. The note alone touches no other dataset.
TEST_F(Acoes, TheHeartRateReachesTheRowsOfTheSameMomentAndStaysInRange)
{
    Derivacoes(13);
    Registro(1, {{"Fc", std::int32_t(120)}}); // phase 30, second 60
    Pressao(1, 30, 60, 120, 80, {{"Fc", std::int32_t(120)}});
    Pressao(2, 30, 120, 130, 80, {{"Fc", std::int32_t(120)}});
    Ventilometria(1, 30, 60, {{"Fc", std::int32_t(120)}});
    Ventilometria(2, 20, 60, {{"Fc", std::int32_t(120)}});
    AplicaExame();
    Mostra();
    QLineEdit *fc = viewer->pDBEditFC;
    fc->setFocus();
    ASSERT_TRUE(testsupport::EsperaAte([&] { return fc->hasFocus(); }));
    EXPECT_EQ(viewer->pClientDataSetRegistros.State(), platform::db::TDataSetState::dsEdit);
    QTest::mouseClick(fc, Qt::LeftButton);
    EXPECT_EQ(fc->selectedText(), QStringLiteral("120"));
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(QString::fromUtf8("O valor digitado deve estar entre 0 e 240."), StrId(49946), platform::ui::mrOk);
        QTest::keyClicks(fc, QStringLiteral("241"));
        EXPECT_EQ(caixas.Pending(), 0u);
    }
    EXPECT_EQ(fc->text(), QStringLiteral("24"));
    fc->selectAll();
    QTest::keyClicks(fc, QStringLiteral("125"));
    viewer->pComboBoxTipoRegistro->setFocus();
    ASSERT_TRUE(testsupport::EsperaAte([&] { return !fc->hasFocus(); }));
    EXPECT_EQ(viewer->pClientDataSetRegistros.State(), platform::db::TDataSetState::dsBrowse);
    Regs().First();
    EXPECT_EQ(Inteiro("Fc"), 125);
    const auto fcs = [](platform::db::TClientDataSet &d) {
        std::vector<int> v;
        for (d.First(); !d.Eof(); d.Next())
            v.push_back(d.FieldByName(QStringLiteral("Fc")).AsInteger());
        return v;
    };
    EXPECT_EQ(fcs(M().pClientDataSetRegistrosPressao), (std::vector<int>{125, 120}));
    EXPECT_EQ(fcs(M().pClientDataSetVentilometria), (std::vector<int>{125, 120}));

    // The note: the dialog centred by integer halves; OK posts into this row alone.
    AplicaExame();
    TpFrmNota nota;
    pFrmNota = &nota;
    viewer->setGeometry(101, 51, 901, 601);
    nota.layout()->activate(); // its fixed size, as shown
    QTimer::singleShot(0, &nota, [&nota] {
        nota.pEditNota->setText(QStringLiteral("dor precordial"));
        nota.SetModalResult(platform::ui::mrOk);
    });
    viewer->pToolbarButtonNota->click();
    pFrmNota = nullptr;
    EXPECT_EQ(nota.x(), viewer->x() + viewer->width() / 2 - nota.width() / 2);
    EXPECT_EQ(nota.y(), viewer->y() + viewer->height() / 2 - nota.height() / 2);
    EXPECT_EQ(viewer->PaineisStatus[2]->text(), QStringLiteral("dor precordial"));
    EXPECT_TRUE(nota.pEditNota->text().isEmpty());
    Regs().First();
    EXPECT_EQ(Regs().FieldByName(QStringLiteral("Nota")).AsString(), QStringLiteral("dor precordial"));
    EXPECT_EQ(Regs().ChangeCount(), 1);
    EXPECT_EQ(M().pClientDataSetRegistrosPressao.ChangeCount(), 0);
    EXPECT_EQ(M().pClientDataSetVentilometria.ChangeCount(), 0);
    EXPECT_EQ(Ergometrias().ChangeCount(), 0);
}

// The type box, the hidden type toggle and the print mark each post the row with their value;
// choosing the type the record already has posts nothing.
TEST_F(Acoes, TypeAndPrintMarkArePosted)
{
    Derivacoes(13);
    Registro(1, {{"TipoRegistro", std::int32_t(0)}});
    AplicaExame();
    Abre();
    TpFrmRegistros &v = *viewer;
    const auto escolhe = [&v](int indice) {
        v.pComboBoxTipoRegistro->setCurrentIndex(indice);
        emit v.pComboBoxTipoRegistro->activated(indice);
    };
    escolhe(0);
    EXPECT_EQ(Regs().ChangeCount(), 0);
    escolhe(2);
    EXPECT_EQ(Inteiro("TipoRegistro"), 2);
    v.pToolbarButtonSelecaoTipo->click(); // down: short
    EXPECT_EQ(Inteiro("TipoRegistro"), 0);
    EXPECT_EQ(v.pToolbarButtonSelecaoTipo->text(), platform::text::LoadStr(StrId(23347)));
    v.pToolbarButtonSelecaoTipo->click(); // up: long
    EXPECT_EQ(Inteiro("TipoRegistro"), 1);
    EXPECT_EQ(v.pToolbarButtonSelecaoTipo->text(), platform::text::LoadStr(StrId(23346)));
    ASSERT_TRUE(v.pToolbarButtonSelecaoImpressao->isChecked());
    v.pToolbarButtonSelecaoImpressao->click();
    EXPECT_EQ(Inteiro("Imprime"), 0);
    EXPECT_EQ(v.pToolbarButtonSelecaoImpressao->text(), platform::text::LoadStr(StrId(23348)));
    v.pToolbarButtonSelecaoImpressao->click();
    EXPECT_EQ(Inteiro("Imprime"), 1);
    EXPECT_EQ(v.pToolbarButtonSelecaoImpressao->text(), platform::text::LoadStr(StrId(23349)));
    EXPECT_EQ(v.pClientDataSetRegistros.State(), platform::db::TDataSetState::dsBrowse);
}

// Colouring: the bucket cursor on the paint box, the swatch's colour from the colour dialog, and
// a click on a strip writes the lead slot it is drawn from into the record's 52-byte Cores.
TEST_F(Acoes, AClickWhileColouringWritesTheSlotTheStripIsDrawnFrom)
{
    constexpr cv::TColor verde = 0x0000A000;
    struct Caso {
        int derivacoes;
        double x, y; // fractions of the paint box
        int slot;    // written
        std::vector<int> canais; // channels drawn in the colour afterwards
    };
    const Caso casos[] = {
        {13, 0.1, 0.95, 12, {12, 25}},     // the lowest seventh: the bottom strip
        {12, 0.1, 0.95, 4, {12, 25, 4, 17}}, // the bottom strip is rhythm lead 4
        {3, 0.5, 0.9, 6, {2, 15}},           // the third pair keeps slot 6
        {13, 0.75, 0.05, 6, {6, 19}},        // top right: lead 7
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << c.derivacoes << " leads, slot " << c.slot);
        for (auto &r = Regs(); !r.IsEmpty();)
            r.Delete();
        Derivacoes(c.derivacoes);
        const std::vector<int> slotsDoExame = examteste::SlotsDoExame(c.derivacoes);
        Registro(1, {{"Amostras", registrosteste::Sintetico(slotsDoExame, registrosteste::N)},
                     {"Medias", registrosteste::Sintetico(slotsDoExame, registrosteste::Q)},
                     {"Cores", CoresDistintas()},
                     {"CanalRitmo", std::int32_t(4)}});
        const QByteArray antes = Regs().FieldByName(QStringLiteral("Cores")).AsBytes();
        Mostra();
        cv::TCanvasPanel *caixa = viewer->PaintBoxLayout;
        {
            testsupport::ScriptedChoosers escolhas;
            escolhas.ExpectColor(cv::clBlue, verde);
            QTest::mouseClick(viewer->pPanelCor, Qt::LeftButton);
        }
        EXPECT_EQ(viewer->CorBalde, verde);
        // Not colouring: a click changes nothing.
        Clica(caixa, int(c.x * caixa->width()), int(c.y * caixa->height()));
        EXPECT_EQ(Regs().FieldByName(QStringLiteral("Cores")).AsBytes(), antes);
        viewer->pToolbarButtonBalde->click();
        EXPECT_EQ(caixa->cursor().pixmap().cacheKey(), viewer->CursorBalde.pixmap().cacheKey());
        EXPECT_EQ(viewer->cursor().pixmap().cacheKey(), viewer->CursorBalde.pixmap().cacheKey());
        Clica(caixa, int(c.x * caixa->width()), int(c.y * caixa->height()));
        const QByteArray depois = Regs().FieldByName(QStringLiteral("Cores")).AsBytes();
        ASSERT_EQ(depois.size(), 52);
        for (int k = 0; k < 13; ++k)
            EXPECT_EQ(depois.mid(4 * k, 4), k == c.slot ? QByteArray("\x00\xA0\x00\x00", 4) : antes.mid(4 * k, 4)) << k;
        caixa->Repaint();
        for (int canal : c.canais)
            EXPECT_EQ(viewer->Canais[std::size_t(canal)]->Cor, verde) << canal;
        if (c.derivacoes != 12)
            testsupport::saveWidgetPng(*viewer, QStringLiteral("registros-%1-colorindo").arg(c.derivacoes));
        viewer->pToolbarButtonBalde->click();
        EXPECT_EQ(caixa->cursor().shape(), Qt::ArrowCursor);
        viewer.reset();
    }
}

// Every post of the viewer that the database refuses goes to the error window, naming the table,
// this unit and the post's line.
TEST_F(Acoes, ARefusedPostNamesTheUnitAndItsLine)
{
    Derivacoes(13);
    Registro(1);
    Abre();
    TpFrmNota nota;
    pFrmNota = &nota;
    viewer->pClientDataSetRegistros.BeforePost = [](platform::db::TClientDataSet &) {
        throw platform::db::EDatabaseError("recusado");
    };
    TpFrmRegistros &v = *viewer;
    struct Caso {
        int linha;
        std::function<void()> acao;
    };
    const Caso casos[] = {
        {422,
         [&] {
             QTimer::singleShot(0, &nota, [&nota] { nota.SetModalResult(platform::ui::mrOk); });
             v.pToolbarButtonNota->click();
         }},
        {635,
         [&] {
             v.pToolbarButtonBalde->setChecked(true);
             v.pPaintBoxGrade13Click();
         }},
        {1082, [&] { v.pToolbarButtonSelecaoImpressao->click(); }},
        {1107, [&] { v.pToolbarButtonSelecaoTipo->click(); }},
        {1183,
         [&] {
             v.pComboBoxTipoRegistro->setCurrentIndex(1);
             emit v.pComboBoxTipoRegistro->activated(1);
         }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.linha);
        FechaJanelasDeErro janelas;
        c.acao();
        v.pClientDataSetRegistros.Cancel();
        ASSERT_EQ(janelas.relatorios.size(), 1u);
        const QString relatorio = janelas.relatorios[0].join(u'\n');
        for (const QString &linha : {platform::text::LoadStr(StrId(49950)) + QStringLiteral("frmRegistros.cpp"),
                                     platform::text::LoadStr(StrId(49949)) + QString::number(c.linha),
                                     platform::text::LoadStr(StrId(49953)) + QStringLiteral("Registros")})
            EXPECT_TRUE(janelas.relatorios[0].contains(linha)) << relatorio.toStdString();
    }
    pFrmNota = nullptr;
}

// The picture's name: only the last component's extension gives way to the filter's.
TEST(NomeDaFigura, OnlyTheLastComponentsExtensionGoes)
{
    struct Caso {
        const char *escolhido;
        int filtro;
        const char *nome;
    } casos[] = {
        {"/x/exames.2024/Registro.v2", 2, "/x/exames.2024/Registro.gif"},
        {"/x/Registro.png", 2, "/x/Registro.gif"},
        {"/x/Registro.gif", 1, "/x/Registro.bmp"},
        {"/x/a.b/Registro", 1, "/x/a.b/Registro.bmp"},
        {"/x/Registro.tar.gz", 1, "/x/Registro.tar.bmp"},
        {"/x/.oculto", 2, "/x/.oculto.gif"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(TpFrmRegistros::NomeDaFigura(QString::fromUtf8(c.escolhido), c.filtro), QString::fromUtf8(c.nome))
            << c.escolhido;
}

// The record page as a picture: GIF into a folder with a dot in its name, nothing beside it; a
// short record's BMP cut to six inches at 300 dpi; both read back by identify; the centre and the
// composer back to their printer output afterwards.
TEST_F(Acoes, TheRecordPageSavedAsGifAndBmp)
{
    if (QStandardPaths::findExecutable(QStringLiteral("identify")).isEmpty())
        GTEST_SKIP() << "ImageMagick's identify is not installed";
    Derivacoes(13);
    Registro(1, {{"TipoRegistro", std::int32_t(1)},
                 {"Amostras", registrosteste::Sintetico(examteste::SlotsDoExame(13), registrosteste::N)},
                 {"Medias", registrosteste::Sintetico(examteste::SlotsDoExame(13), registrosteste::Q)}});
    Registro(2, {{"TipoRegistro", std::int32_t(0)}, {"Imprime", std::int32_t(0)}});
    Regs().First();
    Abre();
    ASSERT_TRUE(QDir(commonFolder()).mkpath(QStringLiteral("exames.2024")));
    {
        testsupport::ScriptedChoosers escolhas;
        escolhas.ExpectFile(platform::ui::FileDialogKind::Save, Arquivo(QStringLiteral("exames.2024/Registro.v2")),
                            TpFrmRegistros::FiltroGif);
        viewer->pToolbarButtonExportar->click();
        ASSERT_EQ(escolhas.FileRequests().size(), 1u);
        const platform::ui::FileRequest &pedido = escolhas.FileRequests()[0];
        EXPECT_EQ(pedido.title.Text(), QStringLiteral("Salvando registro como figura"));
        EXPECT_EQ(pedido.fileName, QStringLiteral("Registro"));
        EXPECT_EQ(pedido.filter, QStringLiteral("Bitmaps (*.bmp)|*.bmp|GIF (*.gif)|*.gif"));
    }
    EXPECT_EQ(Identify(Arquivo(QStringLiteral("exames.2024/Registro.gif"))), QStringLiteral("GIF 2480 3507"));
    EXPECT_EQ(QDir(commonFolder()).entryList({QStringLiteral("*.gif"), QStringLiteral("exames*")}),
              QStringList{QStringLiteral("exames.2024")});
    EXPECT_EQ(QDir(Arquivo(QStringLiteral("exames.2024"))).entryList(QDir::Files),
              QStringList{QStringLiteral("Registro.gif")});
    // The record's trace is on the picture.
    const QImage gif(Arquivo(QStringLiteral("exames.2024/Registro.gif")));
    gif.scaledToWidth(gif.width() / 3, Qt::SmoothTransformation)
        .save(QDir(testsupport::outputFolder()).filePath(QStringLiteral("registros-figura.png")));
    int escuros = 0;
    for (int y = 0; y < gif.height(); y += 2)
        for (int x = 0; x < gif.width(); x += 2)
            escuros += qGray(gif.pixel(x, y)) < 64 ? 1 : 0;
    EXPECT_GT(escuros, 1000);
    EXPECT_FALSE(relatorio->SaidaBitmap);
    EXPECT_EQ(relatorio->NumeroPaginas, 0);
    EXPECT_FALSE(central->ExportaFigura);
    EXPECT_EQ(relatorio->Orientacao, 0);

    viewer->pToolbarButtonProximo->click();
    {
        testsupport::ScriptedChoosers escolhas;
        escolhas.ExpectFile(platform::ui::FileDialogKind::Save, Arquivo(QStringLiteral("curto.gif")),
                            TpFrmRegistros::FiltroBmp);
        viewer->pToolbarButtonExportar->click();
    }
    EXPECT_EQ(Identify(Arquivo(QStringLiteral("curto.bmp"))), QStringLiteral("BMP3 2480 1800"));
    EXPECT_FALSE(QFile::exists(Arquivo(QStringLiteral("curto.gif"))));
}

// A folder that cannot be written: the application's handler shows why, no file is left, and the
// viewer and the centre go on as before.
TEST_F(Acoes, APictureThatCannotBeWrittenIsReportedAndChangesNothing)
{
    Derivacoes(13);
    Registro(1, {{"TipoRegistro", std::int32_t(1)}});
    Mostra();
    QString mensagem;
    platform::ui::ExceptionHandler anterior =
        platform::ui::SetExceptionHandler([&mensagem](QObject *, std::exception_ptr e) {
            mensagem = platform::ui::ExceptionMessage(e);
        });
    const QString destino = Arquivo(QStringLiteral("nao existe/Registro"));
    {
        testsupport::ScriptedChoosers escolhas;
        escolhas.ExpectFile(platform::ui::FileDialogKind::Save, destino, TpFrmRegistros::FiltroBmp);
        QTest::mouseClick(viewer->pToolbarButtonExportar, Qt::LeftButton);
    }
    platform::ui::SetExceptionHandler(anterior);
    EXPECT_TRUE(mensagem.startsWith(QString::fromUtf8("A figura não pôde ser gravada:\n"))) << mensagem.toStdString();
    EXPECT_TRUE(mensagem.contains(destino + QStringLiteral(".bmp"))) << mensagem.toStdString();
    EXPECT_FALSE(QFile::exists(destino + QStringLiteral(".bmp")));
    EXPECT_FALSE(relatorio->SaidaBitmap);
    EXPECT_FALSE(central->ExportaFigura);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(viewer->pToolbarButtonExportar->isEnabled());
    {
        testsupport::ScriptedChoosers escolhas;
        escolhas.ExpectFile(platform::ui::FileDialogKind::Save, Arquivo(QStringLiteral("Registro")), TpFrmRegistros::FiltroBmp);
        QTest::mouseClick(viewer->pToolbarButtonExportar, Qt::LeftButton);
    }
    EXPECT_TRUE(QFile::exists(Arquivo(QStringLiteral("Registro.bmp"))));
}

// "Imprimir": enabled only with a printer; no printer or a busy centre says so and prints
// nothing; otherwise the record print dialog gets the shown record and whether it prints alone,
// with the data module on the viewer's row.
TEST_F(Acoes, PrintGoesThroughTheRecordPrintDialog)
{
    Derivacoes(13);
    Registro(1, {{"TipoRegistro", std::int32_t(0)}});
    Registro(2, {{"TipoRegistro", std::int32_t(1)}});
    Regs().First();
    GravaCorridas();
    int dialogos = 0;
    TpFrmImpressaoRegistros::Roteiro = [&](TpFrmImpressaoRegistros &) {
        ++dialogos;
        return platform::ui::mrCancel;
    };

    impressora = false;
    Abre();
    EXPECT_FALSE(viewer->pToolbarButtonImprimir->isEnabled());
    struct Caso {
        bool impressora, ocupado;
        int texto, titulo;
    };
    for (const Caso c : {Caso{false, false, 48074, 49941}, Caso{true, true, 48076, 48075}}) {
        impressora = c.impressora;
        central->Ocupado = c.ocupado;
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(c.texto), StrId(c.titulo), platform::ui::mrOk);
        viewer->pToolbarButtonImprimirClick();
        EXPECT_EQ(caixas.Pending(), 0u) << c.texto;
    }
    central->Ocupado = false;
    EXPECT_EQ(dialogos, 0);
    EXPECT_TRUE(corridas.empty());

    impressora = true;
    Abre();
    EXPECT_TRUE(viewer->pToolbarButtonImprimir->isEnabled());
    EXPECT_EQ(viewer->pFrmImpressaoRegistros->parent(), viewer.get());
    bool sozinho = true;
    int atual = 0, linhaDoModulo = 0;
    TpFrmImpressaoRegistros::Roteiro = [&](TpFrmImpressaoRegistros &d) {
        sozinho = d.ImprimeSozinho;
        atual = d.RegistroAtual;
        linhaDoModulo = Regs().RecNo();
        return platform::ui::mrCancel;
    };
    Regs().Last();
    viewer->pToolbarButtonImprimir->click();
    EXPECT_FALSE(sozinho);
    EXPECT_EQ(atual, 1);
    EXPECT_EQ(linhaDoModulo, 1);
    viewer->pToolbarButtonProximo->click();
    Regs().First();
    viewer->pToolbarButtonImprimir->click();
    EXPECT_TRUE(sozinho);
    EXPECT_EQ(atual, 2);
    EXPECT_EQ(linhaDoModulo, 2);
}

// Closing: a short record the print dialog holds for pairing is printed alone; the pending edit is
// posted, the data module's cursor left on the viewer's row and the viewer's own cursor closed.
TEST_F(Acoes, ClosingPrintsTheHeldShortRecordAndLeavesTheModuleOnTheViewersRow)
{
    Derivacoes(13);
    for (int n = 1; n <= 3; ++n)
        Registro(n, {{"TipoRegistro", std::int32_t(0)}, {"Fc", std::int32_t(100)}});
    Regs().SetRecNo(2);
    GravaCorridas();
    TpFrmImpressaoRegistros::Roteiro = [](TpFrmImpressaoRegistros &d) {
        d.pRadioButtonAtual->setChecked(true);
        d.pBotaoOk->click();
        return platform::ui::mrOk;
    };
    viewer = std::make_unique<TpFrmRegistros>(nullptr);
    viewer->resize(TpFrmRegistros::LarguraMaxima, TpFrmRegistros::AlturaMaxima);
    QTimer::singleShot(0, viewer.get(), [this] {
        viewer->pToolbarButtonImprimir->click();
        EXPECT_TRUE(corridas.empty()); // held for pairing
        viewer->pToolbarButtonProximo->click();
        viewer->pClientDataSetRegistros.Edit();
        viewer->pClientDataSetRegistros.FieldByName(QStringLiteral("Fc")).SetAsInteger(110);
        Regs().First();
        viewer->pToolbarButtonSair->click();
    });
    EXPECT_EQ(viewer->ShowModal(), 1);
    EXPECT_EQ(corridas, (std::vector<Corrida>{{QStringLiteral("Registros"), true, false, {2}}}));
    EXPECT_EQ(Regs().RecNo(), 3);
    EXPECT_EQ(Inteiro("Fc"), 110);
    EXPECT_FALSE(viewer->pClientDataSetRegistros.Active());
    EXPECT_EQ(viewer->ProximaJanela, 99);
}

// "Laudo" shows the report text window beside the modal viewer, and the user can work in it:
// the viewer's modality does not block it.
TEST_F(Acoes, LaudoShowsTheReportTextWindowUsableBesideTheViewer)
{
    Derivacoes(13);
    Registro(1);
    QWidget principal; // the main window, its owner
    principal.show();
    TpFrmLaudo laudo(&principal);
    pFrmLaudo = &laudo;
    // Whether the window is blocked, as the modality tells it.
    struct Bloqueios : QObject {
        bool bloqueada = false;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::WindowBlocked || e->type() == QEvent::WindowUnblocked)
                bloqueada = e->type() == QEvent::WindowBlocked;
            return false;
        }
    } bloqueios;
    laudo.installEventFilter(&bloqueios);
    viewer = std::make_unique<TpFrmRegistros>(nullptr);
    bool visivel = false, bloqueado = true;
    QTimer::singleShot(0, viewer.get(), [&] {
        EXPECT_TRUE(viewer->pToolbarButtonLaudo->isEnabled());
        viewer->pToolbarButtonLaudo->click();
        visivel = laudo.isVisible();
        bloqueado = bloqueios.bloqueada;
        viewer->pToolbarButtonSair->click();
    });
    viewer->ShowModal();
    EXPECT_TRUE(visivel);
    EXPECT_FALSE(bloqueado);
    // Once the viewer is gone the window belongs to its owner again.
    viewer.reset();
    ASSERT_NE(laudo.windowHandle(), nullptr);
    EXPECT_EQ(laudo.windowHandle()->transientParent(), principal.windowHandle());
    laudo.hide();
    pFrmLaudo = nullptr;
}

} // namespace

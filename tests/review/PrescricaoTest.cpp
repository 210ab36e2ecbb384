// The results window's exercise prescription on an open exam of a real database: zone heart
// rates from the exam's references, the zone checks, the pattern choice and saving, the row
// commands, and the zones written back to the exam and read back by isql-fb once saved.
#include "review/TpFrmCalculos.h"

#include "platform/db/ui/TDBGrid.h"
#include "platform/ui/ModalResult.h"
#include "records/TErgometria.h"
#include "review/DialogosCompartilhados.h"
#include "review/TpFrmGraficos.h"
#include "settings/TConfiguracoesGerais.h"
#include "settings/TpFrmSalvarPadraoPrescricao.h"
#include "tests/fixtures/ExamFixture.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using platform::db::TClientDataSet;
using platform::text::StrId;
using testsupport::ScriptedMessageBoxes;
namespace ui = platform::ui;

namespace {

const QString LV1 = QStringLiteral("LV I"), LV2 = QStringLiteral("LV II"), Pico = QStringLiteral("FC Pico"),
              Max = QStringLiteral("FC Max");

class ZonasDoExame : public examteste::ExamFixture {
protected:
    void SetUp() override
    {
        ExamFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Four ventilometry rows, heart rates 100, 110, 120 and 130.
        for (int i = 0; i < 4; ++i)
            Ventilometria(i + 1, 30, 30 * (i + 1), {{"FC", std::int32_t(100 + 10 * i)}});
        Altera(Ergometrias(), {{"FCMaxPrev", std::int32_t(170)},
                               {"FCMaxAval", std::int32_t(160)},
                               {"NroRegistroLA", std::int32_t(-1)},
                               {"NroRegistroLAII", std::int32_t(-1)}});
        AplicaExame();
    }

    std::unique_ptr<TpFrmCalculos> Abre()
    {
        auto j = std::make_unique<TpFrmCalculos>(nullptr, configuracoes.get());
        j->FormShow();
        return j;
    }

    // A zone of the exam, limits and references given.
    void ZonaDoExame(int ordem, const QString &nome, double inf, const QString &infRef, double sup,
                     const QString &supRef)
    {
        Zona(ordem, nome,
             {{"InferiorPorcentagem", inf}, {"InferiorReferencia", infRef}, {"SuperiorPorcentagem", sup},
              {"SuperiorReferencia", supRef}});
    }

    // A pattern of the settings with its zones (lower and upper percentages of "FC Pico").
    void Padrao(int id, const QString &nome, const std::vector<std::pair<double, double>> &zonas = {})
    {
        Acrescenta(configuracoes->pmemtbPadroesPrescricao,
                   {{"IdPadraoPrescricao", std::int32_t(id)}, {"DescPadraoPrescricao", nome}});
        int ordem = 0;
        for (const auto &[inf, sup] : zonas)
            Acrescenta(configuracoes->pmemtbZonas,
                       {{"IdPadraoPrescricao", std::int32_t(id)},
                        {"Ordem", std::int32_t(++ordem)},
                        {"Zona", QStringLiteral("Z%1").arg(ordem)},
                        {"InferiorPorcentagem", inf},
                        {"InferiorReferencia", Pico},
                        {"SuperiorPorcentagem", sup},
                        {"SuperiorReferencia", Pico}});
    }

    static std::vector<QString> Nomes(TClientDataSet &t)
    {
        std::vector<QString> nomes;
        for (t.First(); !t.Eof(); t.Next())
            nomes.push_back(QStringLiteral("%1:%2").arg(t.FieldByName(QStringLiteral("Ordem")).AsInteger())
                                .arg(t.FieldByName(QStringLiteral("Zona")).AsString()));
        return nomes;
    }

    static double Campo(TClientDataSet &t, const char *nome) { return t.FieldByName(QLatin1String(nome)).AsFloat(); }
};

} // namespace

// Each reference gives its heart rate; an unmarked threshold gives 0, a mark past the last
// ventilometry row the last row's.
TEST_F(ZonasDoExame, TheReferencesGiveTheirHeartRates)
{
    Altera(Ergometrias(), {{"NroRegistroLA", std::int32_t(-1)}, {"NroRegistroLAII", std::int32_t(9)}});
    auto j = Abre();
    struct Caso {
        QString referencia;
        double porcentagem, esperado;
    } casos[] = {{Pico, 80, 136}, {Max, 80, 128}, {LV1, 100, 0}, {LV2, 50, 65}, {QStringLiteral("fc pico"), 80, 0},
                 {QString(), 80, 0}};
    for (const Caso &c : casos)
        EXPECT_DOUBLE_EQ(j->CalculaFCZona(c.referencia, c.porcentagem), c.esperado) << c.referencia.toStdString();
    Altera(Ergometrias(), {{"NroRegistroLA", std::int32_t(2)}});
    EXPECT_DOUBLE_EQ(j->CalculaFCZona(LV1, 100), 120);
    EXPECT_EQ(M().pClientDataSetVentilometria.RecNo(), 3);
}

// Loading recomputes the heart rates from the exam's current marks and orders the zones.
TEST_F(ZonasDoExame, LoadingRecomputesTheHeartRatesInOrder)
{
    ZonaDoExame(2, QStringLiteral("B"), 100, LV2, 90, Pico);
    ZonaDoExame(1, QStringLiteral("A"), 100, LV1, 80, Max);
    Altera(Ergometrias(), {{"NroRegistroLAII", std::int32_t(1)}});
    auto j = Abre();
    EXPECT_EQ(Nomes(j->pmemtbZonas), (std::vector<QString>{"1:A", "2:B"}));
    j->pmemtbZonas.First();
    EXPECT_DOUBLE_EQ(Campo(j->pmemtbZonas, "InferiorFC"), 0); // no first threshold marked
    EXPECT_DOUBLE_EQ(Campo(j->pmemtbZonas, "SuperiorFC"), 128);
    j->pmemtbZonas.Next();
    EXPECT_DOUBLE_EQ(Campo(j->pmemtbZonas, "InferiorFC"), 110);
    EXPECT_DOUBLE_EQ(Campo(j->pmemtbZonas, "SuperiorFC"), 153);

    // The grid shows the unknown heart rate as "-", the heart rates read-only and bold.
    QAbstractItemModel &grade = *j->pDBGridZonasTreinamento->model();
    EXPECT_EQ(grade.index(0, 3).data().toString(), "-");
    EXPECT_EQ(grade.index(0, 6).data().toString(), "128");
    EXPECT_EQ(grade.index(1, 3).data().toString(), "110");
    EXPECT_FALSE(grade.flags(grade.index(0, 3)) & Qt::ItemIsEditable);
    EXPECT_TRUE(grade.flags(grade.index(0, 4)) & Qt::ItemIsEditable);
    EXPECT_TRUE(grade.index(0, 6).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(grade.index(0, 6).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 248, 179));
}

TEST_F(ZonasDoExame, TheChecksFindTheFirstProblem)
{
    struct Caso {
        std::vector<QString> nomes;
        int erro; // 0: valid
        int linha;
    } casos[] = {{{"A", "B", "A"}, 36985, 1}, {{"A", "A"}, 36985, 1}, {{"A", "a"}, 0, 0}, {{"A", ""}, 36984, 2}};
    for (const Caso &c : casos) {
        auto j = Abre();
        j->pmemtbZonas.EmptyTable();
        int ordem = 0;
        for (const QString &nome : c.nomes)
            Acrescenta(j->pmemtbZonas, {{"Ordem", std::int32_t(++ordem)},
                                        {"Zona", nome},
                                        {"InferiorPorcentagem", 50.0},
                                        {"InferiorReferencia", Pico},
                                        {"SuperiorPorcentagem", 60.0},
                                        {"SuperiorReferencia", Pico}});
        j->pPageControlCalculos->setCurrentWidget(j->pTabSheetCalcBasicos);
        ScriptedMessageBoxes caixas;
        if (c.erro)
            caixas.Expect(StrId(c.erro), StrId(49941), ui::mrOk);
        EXPECT_EQ(j->FormCloseQuery(), c.erro == 0) << c.nomes.size();
        EXPECT_EQ(caixas.Pending(), 0u);
        if (c.erro) {
            EXPECT_EQ(caixas.Shown().at(0).icon, ui::MessageIcon::Error);
            EXPECT_EQ(j->pmemtbZonas.RecNo(), c.linha);
            EXPECT_EQ(j->pPageControlCalculos->currentWidget(), j->pTabSheetPrescricao);
        }
    }
    // Each missing field in its turn.
    const char *campos[] = {"InferiorPorcentagem", "InferiorReferencia", "SuperiorPorcentagem", "SuperiorReferencia"};
    const int erros[] = {36983, 36982, 36981, 36980};
    for (int i = 0; i < 4; ++i) {
        auto j = Abre();
        j->pmemtbZonas.EmptyTable();
        examteste::Campos zona{{"Ordem", std::int32_t(1)},         {"Zona", QStringLiteral("A")},
                               {"InferiorPorcentagem", 50.0},      {"InferiorReferencia", Pico},
                               {"SuperiorPorcentagem", 60.0},      {"SuperiorReferencia", Pico}};
        Acrescenta(j->pmemtbZonas, zona);
        j->pmemtbZonas.Edit();
        j->pmemtbZonas.FieldByName(QLatin1String(campos[i])).Clear();
        j->pmemtbZonas.Post();
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(erros[i]), StrId(49941), ui::mrOk);
        EXPECT_FALSE(j->ValidaZonas()) << campos[i];
        EXPECT_EQ(caixas.Pending(), 0u);
    }
}

// Removing renumbers; moving exchanges places and keeps the moved zone current; the ends do not
// move; adding appends after the last.
TEST_F(ZonasDoExame, TheRowCommandsKeepTheOrderWithoutGaps)
{
    for (int i = 1; i <= 5; ++i)
        ZonaDoExame(i, QStringLiteral("Z%1").arg(i), 50, Pico, 60, Pico);
    auto j = Abre();
    TClientDataSet &t = j->pmemtbZonas;
    t.SetRecNo(3);
    j->pBotaoZonasRemoverClick();
    EXPECT_EQ(t.FieldByName(QStringLiteral("Zona")).AsString(), "Z4");
    EXPECT_EQ(Nomes(t), (std::vector<QString>{"1:Z1", "2:Z2", "3:Z4", "4:Z5"}));

    t.First();
    j->pBotaoMoverCimaClick();
    t.Last();
    j->pBotaoMoverBaixoClick();
    EXPECT_EQ(Nomes(t), (std::vector<QString>{"1:Z1", "2:Z2", "3:Z4", "4:Z5"}));

    t.SetRecNo(2);
    j->pBotaoMoverBaixoClick();
    EXPECT_EQ(t.FieldByName(QStringLiteral("Zona")).AsString(), "Z2");
    EXPECT_EQ(t.RecNo(), 3);
    j->pBotaoMoverCimaClick();
    j->pBotaoMoverCimaClick();
    EXPECT_EQ(t.FieldByName(QStringLiteral("Zona")).AsString(), "Z2");
    EXPECT_EQ(Nomes(t), (std::vector<QString>{"1:Z2", "2:Z1", "3:Z4", "4:Z5"}));

    t.Last();
    j->pBotaoZonasRemoverClick();
    j->pBotaoZonasAdicionarClick();
    t.FieldByName(QStringLiteral("Zona")).SetAsString(QStringLiteral("N"));
    j->pBotaoZonasAdicionarClick(); // posts the pending one first
    t.Cancel();
    EXPECT_EQ(Nomes(t), (std::vector<QString>{"1:Z2", "2:Z1", "3:Z4", "4:N"}));
}

// The grid's keys never append a zone: Down on the last row, Tab in its last column.
TEST_F(ZonasDoExame, TheGridKeysAppendNoZone)
{
    ZonaDoExame(1, QStringLiteral("A"), 50, Pico, 60, Pico);
    ZonaDoExame(2, QStringLiteral("B"), 60, Pico, 70, Pico);
    auto j = Abre();
    j->show();
    platform::db::TDBGrid &grade = *j->pDBGridZonasTreinamento;
    grade.setFocus();
    j->pmemtbZonas.Last();
    grade.SetSelectedIndex(1);
    QTest::keyClick(&grade, Qt::Key_Down);
    grade.SetSelectedIndex(6);
    QTest::keyClick(&grade, Qt::Key_Tab);
    EXPECT_EQ(j->pmemtbZonas.State(), platform::db::TDataSetState::dsBrowse);
    EXPECT_EQ(Nomes(j->pmemtbZonas), (std::vector<QString>{"1:A", "2:B"}));
}

// A pattern replaces the zones; an upper limit below its lower one is shown in the highlighted
// warning and that zone stays current.
TEST_F(ZonasDoExame, ChoosingAPatternReplacesTheZones)
{
    ZonaDoExame(1, QStringLiteral("Antiga"), 50, Pico, 60, Pico);
    Padrao(4, QStringLiteral("Cardíacos"), {{50, 60}, {80, 70}, {90, 95}});
    auto j = Abre();
    j->DefineChavePadraoPrescricao(4);
    QString aviso;
    QTimer::singleShot(0, [&] {
        if (auto *m = qobject_cast<TpFrmMensagemDestacada *>(QApplication::activeModalWidget())) {
            aviso = m->pLabelMensagem->text();
            m->Button1->click();
        }
    });
    j->pDBLookupComboBoxPadraoPrescricaoClick();
    EXPECT_EQ(aviso, platform::text::LoadStr(22104));
    EXPECT_EQ(j->pmemtbZonas.FieldByName(QStringLiteral("Zona")).AsString(), "Z2");
    EXPECT_EQ(Nomes(j->pmemtbZonas), (std::vector<QString>{"1:Z1", "2:Z2", "3:Z3"}));
}

// A new pattern takes the largest id + 1 (ids loaded out of order), 1 with none; its zones
// have no heart rates; the settings are marked modified and the combo shows it.
TEST_F(ZonasDoExame, SavingANewPatternTakesTheNextId)
{
    ZonaDoExame(1, QStringLiteral("A"), 50, Pico, 60, Max);
    for (const std::vector<int> &ids : {std::vector<int>{}, std::vector<int>{1, 5, 3}}) {
        configuracoes->pmemtbPadroesPrescricao.EmptyTable();
        configuracoes->pmemtbZonas.EmptyTable();
        configuracoes->ConfiguracaoModificada = false;
        for (int id : ids)
            Padrao(id, QStringLiteral("P%1").arg(id));
        auto j = Abre();
        QTimer::singleShot(0, [&] {
            if (auto *d = qobject_cast<TpFrmSalvarPadraoPrescricao *>(QApplication::activeModalWidget())) {
                d->radNovo->setChecked(true);
                d->edtNovo->setText(QStringLiteral("Novo"));
                d->btnOKClick();
            }
        });
        j->pBotaoSalvarPadraoPrescricaoClick();
        const int esperado = ids.empty() ? 1 : 6;
        EXPECT_EQ(j->ChavePadraoPrescricao(), esperado);
        EXPECT_EQ(j->pDBLookupComboBoxPadraoPrescricao->currentText(), "Novo");
        EXPECT_TRUE(configuracoes->ConfiguracaoModificada);
        TClientDataSet &z = configuracoes->pmemtbZonas;
        ASSERT_EQ(z.RecordCount(), 1);
        z.First();
        EXPECT_EQ(z.FieldByName(QStringLiteral("IdPadraoPrescricao")).AsInteger(), esperado);
        EXPECT_EQ(z.FieldByName(QStringLiteral("SuperiorReferencia")).AsString(), Max);
        EXPECT_EQ(pFrmSalvarPadraoPrescricao, nullptr);
    }
}

// Closing stores the chosen pattern (none chosen: the stored one stays) and writes the zones
// back; the saved exam holds them.
TEST_F(ZonasDoExame, ClosingWritesTheZonesBackToTheExam)
{
    Altera(Ergometrias(), {{"IdPadraoPrescricao", std::int32_t(7)}});
    ZonaDoExame(1, QStringLiteral("A"), 50, Pico, 60, Pico);
    {
        auto j = Abre();
        EXPECT_EQ(j->ChavePadraoPrescricao(), 0); // no such pattern
        j->pBotaoZonasAdicionarClick();
        j->pmemtbZonas.FieldByName(QStringLiteral("Zona")).SetAsString(QStringLiteral("B"));
        j->pmemtbZonas.FieldByName(QStringLiteral("InferiorPorcentagem")).SetAsFloat(70);
        j->pmemtbZonas.FieldByName(QStringLiteral("InferiorReferencia")).SetAsString(Max);
        j->pmemtbZonas.FieldByName(QStringLiteral("SuperiorPorcentagem")).SetAsFloat(80);
        j->pmemtbZonas.FieldByName(QStringLiteral("SuperiorReferencia")).SetAsString(Max);
        j->FormClose();
    }
    EXPECT_EQ(Ergometrias().FieldByName(QStringLiteral("IdPadraoPrescricao")).AsInteger(), 7);
    TClientDataSet &zonas = M().pClientDataSetZonasErgometria;
    EXPECT_EQ(Nomes(zonas), (std::vector<QString>{"1:A", "2:B"}));
    zonas.Last();
    EXPECT_DOUBLE_EQ(Campo(zonas, "InferiorFC"), 112);
    EXPECT_EQ(zonas.FieldByName(QStringLiteral("NumeroExame")).AsInteger(), NumeroExame());

    AplicaExame();
    M().DesconectaBaseDeDados();
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), base});
    isql.write("SET HEADING OFF; SELECT ORDEM, ZONA, CAST(INFERIORFC AS INTEGER), CAST(SUPERIORFC AS INTEGER) "
               "FROM ZONASERGOMETRIAS ORDER BY ORDEM;\n");
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(120000));
    EXPECT_EQ(QString::fromLatin1(isql.readAll()).simplified(), "1 A 85 102 2 B 112 128");
}

// Thresholds marked in the trend graphs window and confirmed there give the "LV I" and "LV II"
// limits the heart rates of those ventilometry rows; the page with four zones, two of them on
// the thresholds, as a picture.
TEST_F(ZonasDoExame, ThresholdsMarkedInTheTrendGraphsGiveTheirHeartRates)
{
    configuracoes->UtilizarVentilometria = true;
    ZonaDoExame(1, QStringLiteral("Aquecimento"), 50, Pico, 60, Pico);
    ZonaDoExame(2, QStringLiteral("Aeróbio"), 100, LV1, 95, LV2);
    ZonaDoExame(3, QStringLiteral("Limiar"), 100, LV2, 90, Max);
    ZonaDoExame(4, QStringLiteral("Intervalado"), 90, Max, 95, Max);
    AplicaExame();
    {
        TpFrmGraficos graficos(nullptr, configuracoes.get());
        graficos.MontaGraficos();
        QTimer::singleShot(0, &graficos, [&graficos] {
            graficos.pPageControlGraficos->setCurrentWidget(graficos.pTabSheetVentilometria);
            graficos.pCheckBoxMarcarLVI->click();  // the first row
            graficos.pCheckBoxMarcarLVII->click(); // the last row
            graficos.pBotaoOk->click();
        });
        graficos.ShowModal();
    }
    ASSERT_EQ(Ergometrias().FieldByName(QStringLiteral("NroRegistroLA")).AsInteger(), 0);
    ASSERT_EQ(Ergometrias().FieldByName(QStringLiteral("NroRegistroLAII")).AsInteger(), 3);
    auto j = Abre();
    TClientDataSet &t = j->pmemtbZonas;
    t.SetRecNo(2);
    EXPECT_DOUBLE_EQ(Campo(t, "InferiorFC"), 100);
    EXPECT_DOUBLE_EQ(Campo(t, "SuperiorFC"), 123.5);
    t.SetRecNo(3);
    EXPECT_DOUBLE_EQ(Campo(t, "InferiorFC"), 130);
    EXPECT_DOUBLE_EQ(Campo(t, "SuperiorFC"), 144);
    j->pPageControlCalculos->setCurrentWidget(j->pTabSheetPrescricao);
    j->show();
    testsupport::saveWidgetPng(*j, QStringLiteral("calculos-prescricao-quatro-zonas"));
    j->FormClose();
}

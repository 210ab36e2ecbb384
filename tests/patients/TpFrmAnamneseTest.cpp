// The anamnesis dialog on the embedded engine: a new exam of a saved patient, the dialog shown
// and typed into as a user does, a set local time, message boxes scripted. What OK, Cancel and
// the exam's save leave is read back from the cache and from the database.

#include "tests/records/DataModuleFixture.h"

#include "patients/TpFrmAnamnese.h"
#include "patients/TpFrmBibliotecaUmaLinha.h"
#include "platform/db/TClientDataSet.h"
#include "platform/text/StringTable.h"
#include "platform/ui/ExceptionBoundary.h"
#include "platform/ui/ModalResult.h"
#include "records/TErgometria.h"
#include "records/TRitmoOnLine.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "settings/TConfiguracoesGerais.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFileInfo>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace platform::db;
using platform::text::StrId;
using testsupport::ScriptedMessageBoxes;
namespace ui = platform::ui;

namespace {

const TValoresProporcionaisAAmostragem &Valores()
{
    try {
        return TValoresProporcionaisAAmostragem::Instancia();
    } catch (const TObjetoNaoInstanciado &) {
        return TValoresProporcionaisAAmostragem::CriaInstancia(600);
    }
}

class Anamnese : public NovaBase {
protected:
    void SetUp() override
    {
        NovaBase::SetUp();
        if (HasFatalFailure())
            return;
        Valores();
        Executa(base, {
            "INSERT INTO RESPONSAVEIS (ID, NOME, CRM) VALUES (7, 'Dr. X', '123')",
            "INSERT INTO RESPONSAVEIS (ID, NOME, CRM) VALUES (8, 'Dra. Z', '456')",
            "INSERT INTO FRASES (SUPERGRUPO, GRUPO, MNEMONICO, FRASE) VALUES "
            "('Medicamen', 'Medicamentos', 'Medicamentos 1', 'AAS 100 mg')",
            "INSERT INTO FRASES (SUPERGRUPO, GRUPO, MNEMONICO, FRASE) VALUES "
            "('Medicamen', 'Medicamentos', 'Medicamentos 2', 'Atenolol 25 mg')",
            "INSERT INTO FRASES (SUPERGRUPO, GRUPO, MNEMONICO, FRASE) VALUES "
            "('Indicação', 'Indicação', 'Indicação 1', 'Dor torácica')",
        });
        ASSERT_NO_FATAL_FAILURE(Conecta());
        erros = std::make_unique<FechaJanelasDeErro>();
        ritmo = std::make_unique<TRitmoOnLine>(dirRitmo.path() + u'/');
        configuracoes = std::make_unique<TConfiguracoesGerais>();
        ergometria = std::make_unique<TErgometria>(Modulo(), configuracoes.get(), ritmo.get());
        pErgometria = ergometria.get();
        Modulo().Servicos.Progresso = &progresso;
        TPaciente p(Modulo());
        p.Insere();
        p.SetNome(QStringLiteral("Ana"));
        p.SetDataNascimento(QDateTime(QDate(1980, 1, 1), QTime(0, 0), Qt::UTC));
        p.SetSexo(QStringLiteral("Masculino"));
        p.Grava({});
        Modulo().pClientDataSetExames.Open();
        Modulo().AbreTabelasDoExame();
        ergometria->Novo();
        TpFrmAnamnese::Agora() = [] { return QDateTime(QDate(2024, 3, 15), QTime(14, 25, 1)); };
    }
    void TearDown() override
    {
        dialogo.reset();
        TpFrmAnamnese::Agora() = nullptr;
        pErgometria = nullptr;
        ergometria.reset();
        ritmo.reset();
        configuracoes.reset();
        if (erros)
            erros->FalhaPorCadaRelatorio();
        erros.reset();
        NovaBase::TearDown();
    }

    TClientDataSet &Exames() { return Modulo().pClientDataSetExames; }
    TClientDataSet &Ergo() { return Modulo().pClientDataSetErgometrias; }

    // Shows the dialog as the user meets it: active, so the focus moves for real.
    TpFrmAnamnese &Mostra()
    {
        dialogo = std::make_unique<TpFrmAnamnese>(nullptr);
        dialogo->show();
        dialogo->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialogo.get()));
        return *dialogo;
    }
    // Types into an edit and leaves it, as the user does.
    void Digita(QWidget *controle, const QString &texto)
    {
        controle->setFocus();
        QTest::keyClicks(controle, texto);
        Sai();
    }
    void Sai() { dialogo->pBotaoCancelar->setFocus(); }
    // A cached row in a detail dataset of the open exam.
    void Registro(TClientDataSet &d, int numero)
    {
        d.Append();
        d.FieldByName("NumeroRegistro").SetAsInteger(numero);
        if (d.FindField("TipoRegistro"))
            d.FieldByName("TipoRegistro").SetAsInteger(0);
        d.Post();
    }
    QStringList Coluna(const QString &sql)
    {
        QStringList valores;
        for (const Row &r : Consulta(base, sql))
            valores << (std::holds_alternative<QString>(r[0]) ? std::get<QString>(r[0])
                        : std::holds_alternative<std::int32_t>(r[0]) ? QString::number(std::get<std::int32_t>(r[0]))
                        : std::holds_alternative<std::int64_t>(r[0]) ? QString::number(std::get<std::int64_t>(r[0]))
                                                                     : QString());
        return valores;
    }

    QTemporaryDir dirRitmo;
    std::unique_ptr<TRitmoOnLine> ritmo;
    std::unique_ptr<TConfiguracoesGerais> configuracoes;
    std::unique_ptr<TErgometria> ergometria;
    std::unique_ptr<FechaJanelasDeErro> erros;
    std::unique_ptr<TpFrmAnamnese> dialogo;
    Progresso progresso;
};

TEST_F(Anamnese, NumberIsEditableOnlyForANewExamWithoutRecordedData)
{
    EXPECT_FALSE(Mostra().pEditNumeroExame->isReadOnly());
    dialogo.reset();
    Registro(Modulo().pClientDataSetRegistrosPressao, 1);
    EXPECT_TRUE(Mostra().pEditNumeroExame->isReadOnly());
}

TEST_F(Anamnese, ANumberInUseIsRefusedAndAFreeOneMovesTheSequence)
{
    const int numero = ergometria->GetNumero();
    Executa(base, {"INSERT INTO EXAMES (NUMEROEXAME, NUMERO, TIPOEXAME) VALUES (5000, 5000, 'ECGREPOUSO')"});
    TpFrmAnamnese &f = Mostra();
    f.pEditNumeroExame->clear();
    Digita(f.pEditNumeroExame, QStringLiteral("5000"));
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(41978), ui::mrOk);
        f.pBotaoOk->click();
    }
    EXPECT_EQ(f.ModalResult(), ui::mrNone);
    EXPECT_EQ(ergometria->GetNumero(), numero);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), f.pEditNumeroExame);

    // Escape puts the stored number back.
    QTest::keyClick(f.pEditNumeroExame, Qt::Key_Escape);
    EXPECT_EQ(f.pEditNumeroExame->text(), QString::number(numero));
    EXPECT_TRUE(f.isVisible());

    // An empty number goes to the application's exception handling; the dialog stays.
    int erros = 0;
    const auto anterior = ui::SetExceptionHandler([&](QObject *, std::exception_ptr) { ++erros; });
    f.pEditNumeroExame->clear();
    f.pBotaoOk->click();
    ui::SetExceptionHandler(anterior);
    EXPECT_EQ(erros, 1);
    EXPECT_EQ(f.ModalResult(), ui::mrNone);
    EXPECT_EQ(ergometria->GetNumero(), numero);

    const int livre = numero + 50;
    f.pEditNumeroExame->clear();
    Digita(f.pEditNumeroExame, QString::number(livre));
    f.pBotaoOk->click();
    EXPECT_EQ(f.ModalResult(), ui::mrOk);
    EXPECT_EQ(ergometria->GetNumero(), livre);
    ergometria->SalvaExame(false);
    EXPECT_EQ(Coluna(QStringLiteral("SELECT NUMERO FROM EXAMES WHERE NUMEROEXAME = %1").arg(ergometria->GetNumeroExame())),
              QStringList{QString::number(livre)});
    ergometria->Novo();
    EXPECT_EQ(ergometria->GetNumero(), livre + 1);
}

TEST_F(Anamnese, BodyMassIndexFromTypedWeightAndHeight)
{
    struct Caso {
        const char *peso, *estatura, *imc;
    };
    const Caso casos[] = {{"80", "180", "24,69"}, {"80", "", ""}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.estatura);
        TpFrmAnamnese &f = Mostra();
        f.pDBEditPeso->clear();
        Digita(f.pDBEditPeso, QString::fromLatin1(c.peso));
        f.pDBEditEstatura->setFocus();
        f.pDBEditEstatura->selectAll();
        QTest::keyClick(f.pDBEditEstatura, Qt::Key_Delete);
        QTest::keyClicks(f.pDBEditEstatura, QString::fromLatin1(c.estatura));
        Sai();
        EXPECT_EQ(f.pEditIMC->text(), QString::fromLatin1(c.imc));
        f.pBotaoCancelar->click();
        dialogo.reset();
    }
}

TEST_F(Anamnese, WeightKeysTakeTheDecimalSeparatorAndNoSign)
{
    TpFrmAnamnese &f = Mostra();
    f.pDBEditPeso->setFocus();
    f.pDBEditPeso->clear();
    QTest::keyClicks(f.pDBEditPeso, QStringLiteral("72.5-"));
    EXPECT_EQ(f.pDBEditPeso->text(), QStringLiteral("72,5"));
    f.pDBEditEstatura->setFocus();
    f.pDBEditEstatura->clear();
    QTest::keyClicks(f.pDBEditEstatura, QStringLiteral("-1,5"));
    EXPECT_EQ(f.pDBEditEstatura->text(), QStringLiteral("1,5"));
}

TEST_F(Anamnese, ShowFillsSubmaximalRateTimeAndAccessionNumber)
{
    Ergo().Edit();
    Ergo().FieldByName("FCMaxPrev").SetAsInteger(170);
    Exames().Edit();
    Exames().FieldByName("DCM_ACCESSIONNUMBER").Clear();
    Exames().FieldByName("Hora").SetAsDateTime(QDateTime(QDate(2024, 3, 15), QTime(9, 5, 7)));
    TpFrmAnamnese &f = Mostra();
    EXPECT_EQ(f.pEditFCSubmaxPrevista->text(), QStringLiteral("144"));
    EXPECT_EQ(f.pEditHora->text(), QStringLiteral("09:05:07"));
    EXPECT_EQ(Exames().FieldByName("DCM_ACCESSIONNUMBER").AsString(), QStringLiteral("20240315_142501"));
    EXPECT_EQ(f.pDBEditAccessionNumber->text(), QStringLiteral("20240315_142501"));
    EXPECT_FALSE(f.pGroupBoxVVM->isVisible());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Anamnese"));

    // An accession number already there stays.
    f.pBotaoCancelar->click();
    dialogo.reset();
    Exames().Edit();
    Exames().FieldByName("DCM_ACCESSIONNUMBER").SetAsString("ACC-1");
    Mostra();
    EXPECT_EQ(Exames().FieldByName("DCM_ACCESSIONNUMBER").AsString(), QStringLiteral("ACC-1"));
}

TEST_F(Anamnese, PhysicianByNameGetsTheCatalogueIdWithoutLosingTheOpenExam)
{
    Executa(base, {"INSERT INTO EXAMES (NUMEROEXAME, NUMERO, TIPOEXAME, RESPONSAVEL, ID_RESPONSAVEL) "
                   "VALUES (9001, 9001, 'ERGOMETRIA', 'Dr. X', 0)",
                   "INSERT INTO EXAMES (NUMEROEXAME, NUMERO, TIPOEXAME, RESPONSAVEL, ID_RESPONSAVEL) "
                   "VALUES (9002, 9002, 'ECGREPOUSO', 'Dr. X', 0)"});
    Registro(Modulo().pClientDataSetRegistros, 1);
    Registro(Modulo().pClientDataSetRegistros, 2);
    Exames().Edit();
    Exames().FieldByName("Responsavel").SetAsString("Dr. X");
    Exames().FieldByName("ID_RESPONSAVEL").SetAsInteger(0);
    Exames().Post();
    const int numeroExame = ergometria->GetNumeroExame();

    TpFrmAnamnese &f = Mostra();
    EXPECT_EQ(Coluna("SELECT ID_RESPONSAVEL || '/' || CRM FROM EXAMES WHERE NUMEROEXAME IN (9001, 9002)"),
              (QStringList{"7/123", "7/123"}));
    EXPECT_EQ(Exames().FieldByName("ID_RESPONSAVEL").AsInteger(), 7);
    EXPECT_EQ(Exames().FieldByName("CRM").AsString(), QStringLiteral("123"));
    EXPECT_EQ(Modulo().pClientDataSetRegistros.RecordCount(), 2);
    EXPECT_EQ(ergometria->GetNumeroExame(), numeroExame);
    f.pBotaoOk->click();
    EXPECT_EQ(f.ModalResult(), ui::mrOk);
    ergometria->SalvaExame(false);
    EXPECT_EQ(Coluna("SELECT ID_RESPONSAVEL || '/' || CRM FROM EXAMES WHERE RESPONSAVEL = 'Dr. X'"),
              (QStringList{"7/123", "7/123", "7/123"}));
    EXPECT_EQ(Coluna(QStringLiteral("SELECT COUNT(*) FROM REGISTROS WHERE NUMEROEXAME = %1").arg(numeroExame)),
              QStringList{"2"});
}

TEST_F(Anamnese, PhysicianNotInTheCatalogueIsChosenInTheEditor)
{
    Exames().Edit();
    Exames().FieldByName("Responsavel").SetAsString("Dr. Y");
    Exames().FieldByName("ID_RESPONSAVEL").SetAsInteger(0);
    Exames().Post();
    bool abriu = false;
    QString pagina;
    QTimer::singleShot(0, [&] {
        auto *e = qobject_cast<TpFrmBibliotecaUmaLinha *>(QApplication::activeModalWidget());
        if (!e)
            return;
        abriu = true;
        pagina = e->pPageControl->tabText(e->pPageControl->currentIndex());
        Modulo().pClientDataSetResponsaveis.Locate("ID", std::int32_t(8));
        e->pBotaoOk->click();
    });
    Mostra();
    EXPECT_TRUE(abriu);
    EXPECT_EQ(pagina, QString::fromUtf8("Responsáveis"));
    EXPECT_EQ(Exames().FieldByName("Responsavel").AsString(), QStringLiteral("Dra. Z"));
    EXPECT_EQ(Exames().FieldByName("ID_RESPONSAVEL").AsInteger(), 8);
    EXPECT_EQ(Exames().FieldByName("CRM").AsString(), QStringLiteral("456"));
}

TEST_F(Anamnese, CancelAndEscapeDiscardEveryEdit)
{
    for (bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc" : "Cancelar");
        const QString peso = Ergo().FieldByName("Peso").AsString();
        const QString diabetes = Ergo().FieldByName("Diabetes").AsString();
        const QString convenio = Exames().FieldByName("Convenio").AsString();
        TpFrmAnamnese &f = Mostra();
        f.pDBEditPeso->clear();
        Digita(f.pDBEditPeso, QStringLiteral("99"));
        Digita(f.pDBEditConvenio, QStringLiteral("Unimed"));
        f.pPageControl->setCurrentWidget(f.pTabSheetAntecedentes);
        f.pDBComboBoxDiabetes->setFocus();
        f.pDBComboBoxDiabetes->setCurrentIndex(0);
        emit f.pDBComboBoxDiabetes->activated(0);
        EXPECT_EQ(Ergo().FieldByName("Diabetes").AsString(), QStringLiteral("Sim"));
        if (esc)
            QTest::keyClick(f.pDBComboBoxDiabetes, Qt::Key_Escape);
        else
            f.pBotaoCancelar->click();
        QTest::qWait(0);
        EXPECT_EQ(f.ModalResult(), ui::mrCancel);
        EXPECT_EQ(Ergo().FieldByName("Peso").AsString(), peso);
        EXPECT_EQ(Ergo().FieldByName("Diabetes").AsString(), diabetes);
        EXPECT_EQ(Exames().FieldByName("Convenio").AsString(), convenio);
        EXPECT_EQ(Ergo().State(), TDataSetState::dsBrowse);
        dialogo.reset();
    }
}

TEST_F(Anamnese, MedicinesListShowsOnlyItsPhrasesAndStoresThePhrase)
{
    TpFrmAnamnese &f = Mostra();
    f.pPageControl->setCurrentWidget(f.pTabSheetAntecedentes);
    f.pDBLookupComboBoxMedicamentos->setFocus();
    QStringList itens;
    for (int i = 0; i < f.pDBLookupComboBoxMedicamentos->count(); ++i)
        itens << f.pDBLookupComboBoxMedicamentos->itemText(i);
    EXPECT_EQ(itens, (QStringList{"Medicamentos 1", "Medicamentos 2"}));
    f.pDBLookupComboBoxMedicamentos->setCurrentIndex(1);
    emit f.pDBLookupComboBoxMedicamentos->activated(1);
    EXPECT_EQ(Ergo().FieldByName("Medicamentos").AsString(), QStringLiteral("Atenolol 25 mg"));
    EXPECT_EQ(f.pDBMemoMedicamentos->toPlainText(), QStringLiteral("Atenolol 25 mg"));
}

TEST_F(Anamnese, ListsShowTheExamsValuesAndAPhysicianBringsCrmAndId)
{
    TpFrmAnamnese &f = Mostra();
    EXPECT_EQ(f.pDBLookupComboBoxTituloDoRelatorio->currentText(), QString::fromUtf8("Teste Ergométrico"));
    EXPECT_EQ(f.pDBLookupComboBoxResponsavel->currentIndex(), -1); // no physician yet
    const int z = f.pDBLookupComboBoxResponsavel->findText(QStringLiteral("Dra. Z"));
    ASSERT_GE(z, 0);
    f.pDBLookupComboBoxResponsavel->setCurrentIndex(z);
    emit f.pDBLookupComboBoxResponsavel->activated(z);
    EXPECT_EQ(Exames().FieldByName("Responsavel").AsString(), QStringLiteral("Dra. Z"));
    EXPECT_EQ(Exames().FieldByName("CRM").AsString(), QStringLiteral("456"));
    EXPECT_EQ(Exames().FieldByName("ID_RESPONSAVEL").AsInteger(), 8);
    EXPECT_EQ(f.pDBEditCRM->text(), QStringLiteral("456"));
}

TEST_F(Anamnese, RecalculateFillsThePredictedVentilation)
{
    TpFrmAnamnese &f = Mostra();
    f.pGroupBoxVVM->show();
    f.pDBEditEstatura->clear();
    Digita(f.pDBEditEstatura, QStringLiteral("175"));
    const int idade = Ergo().FieldByName("Idade").AsInteger();
    EXPECT_NEAR(Ergo().FieldByName("VVM").AsFloat(), (0.04301 * 175 - 0.029 * idade - 2.492) * 37.5, 1e-3);
    Ergo().FieldByName("VVM").Clear();
    f.pBotaoRecalcularVVM->click();
    EXPECT_NEAR(Ergo().FieldByName("VVM").AsFloat(), (0.04301 * 175 - 0.029 * idade - 2.492) * 37.5, 1e-3);
    EXPECT_FALSE(f.pDBEditVVM->text().isEmpty());
}

TEST_F(Anamnese, TypedBodyDataReachTheDatabaseWithTheExam)
{
    TpFrmAnamnese &f = Mostra();
    f.pDBEditPeso->clear();
    Digita(f.pDBEditPeso, QStringLiteral("70"));
    f.pDBEditEstatura->clear();
    Digita(f.pDBEditEstatura, QStringLiteral("175"));
    f.pBotaoOk->click();
    EXPECT_EQ(f.ModalResult(), ui::mrOk);
    ergometria->SalvaExame(false);
    EXPECT_EQ(Coluna(QStringLiteral("SELECT CAST(PESO * 100 AS INTEGER) || '/' || CAST(ESTATURA * 100 AS INTEGER) FROM ERGOMETRIAS WHERE NUMEROEXAME = %1")
                         .arg(ergometria->GetNumeroExame())),
              QStringList{"7000/17500"});
}

// Pictures of both pages with the "VVM" group shown, for the documentation.
TEST_F(Anamnese, PicturesOfBothPages)
{
    TpFrmAnamnese &f = Mostra();
    f.pGroupBoxVVM->show();
    for (QWidget *pagina : {f.pTabSheetDadosDoPaciente, f.pTabSheetAntecedentes}) {
        f.pPageControl->setCurrentWidget(pagina);
        QTest::qWait(0);
        const QString arquivo = testsupport::saveWidgetPng(f, QStringLiteral("anamnese-") + pagina->objectName());
        EXPECT_TRUE(QFileInfo::exists(arquivo)) << arquivo.toStdString();
    }
}

} // namespace

// The catalogue editor, the phrase-library editors and the responsible-physician dialog on the
// embedded engine: a database from the shipped creation script with a few insurers, physicians
// (one named by an exam), a requester and phrases; the data module's rules underneath, message
// boxes and the file chooser scripted. What a case leaves is read back from the database.

#include "tests/records/DataModuleFixture.h"

#include "patients/TGradeEditavel.h"
#include "patients/TpFrmAlteracaoResponsavel.h"
#include "patients/TpFrmBiblioRespostaPA.h"
#include "patients/TpFrmBibliotecaDuasLinhas.h"
#include "patients/TpFrmBibliotecaUmaLinha.h"
#include "platform/text/StringTable.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedChoosers.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QApplication>
#include <cmath>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace platform::db;
using platform::text::StrId;
using platform::ui::FileDialogKind;
using platform::ui::MessageIcon;
using platform::ui::mrOk;
using platform::ui::mrYes;
using testsupport::ScriptedChoosers;
using testsupport::ScriptedMessageBoxes;

namespace {

class Bibliotecas : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(base = PreparaBaseLocal({
            "INSERT INTO CONVENIOS (NOME) VALUES ('Bradesco')",
            "INSERT INTO CONVENIOS (NOME) VALUES ('Unimed')",
            "INSERT INTO RESPONSAVEIS (ID, NOME, CRM) VALUES (1, 'Ana Lima', '1234')",
            "INSERT INTO RESPONSAVEIS (ID, NOME, CRM) VALUES (2, 'Bruno Reis', '5678')",
            "ALTER SEQUENCE GEN_RESPONSAVEIS_ID RESTART WITH 2",
            // Any type of exam keeps its physician.
            "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, ID_RESPONSAVEL) VALUES (1, 'ECGREPOUSO', 1)",
            "INSERT INTO SOLICITANTES (NOME) VALUES ('Carla Dias')",
            "INSERT INTO FRASES (SUPERGRUPO, GRUPO, MNEMONICO, FRASE) VALUES "
            "('Medicamen', 'Medicamentos', 'Medicamentos 1', 'AAS 100 mg')",
            "INSERT INTO FRASES (SUPERGRUPO, GRUPO, MNEMONICO, FRASE) VALUES "
            "('Medicamen', 'Medicamentos', 'Medicamentos 2', 'Atenolol 25 mg')",
            "INSERT INTO FRASES (SUPERGRUPO, GRUPO, MNEMONICO, FRASE) VALUES "
            "('Indicação', 'Indicação', 'Indicação 1', 'Dor torácica')",
            "INSERT INTO FRASES (SUPERGRUPO, GRUPO, MNEMONICO, FRASE) VALUES "
            "('RiscoFam', 'Risco Familiar', 'Risco Familiar 1', 'Pai coronariopata')",
        }));
        Modulo().ConectaBaseDeDados();
        ASSERT_TRUE(codigosSaida.empty());
        erros = std::make_unique<FechaJanelasDeErro>();
        responsavel = std::make_unique<TpFrmAlteracaoResponsavel>(nullptr);
        pFrmAlteracaoResponsavel = responsavel.get();
    }
    void TearDown() override
    {
        pFrmAlteracaoResponsavel = nullptr;
        responsavel.reset();
        erros->FalhaPorCadaRelatorio();
        erros.reset();
        DataModuleTest::TearDown();
    }

    // Shows a window as the user meets it: active, so the focus moves for real.
    template <class Janela> void Mostra(Janela &janela)
    {
        janela.show();
        janela.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    }
    // The column of every row of a query, as text.
    QStringList Coluna(const char *sql)
    {
        QStringList valores;
        for (const Row &r : Consulta(base, QString::fromUtf8(sql)))
            valores << (std::holds_alternative<QString>(r[0]) ? std::get<QString>(r[0])
                        : std::holds_alternative<std::int32_t>(r[0]) ? QString::number(std::get<std::int32_t>(r[0]))
                                                                       : QString());
        return valores;
    }
    // Types into the open cell editor of the grid (which has the focus).
    static void DigitaNaGrade(TGradeEditavel &grade, const QString &texto)
    {
        QWidget *editor = QApplication::focusWidget();
        ASSERT_TRUE(editor && grade.isAncestorOf(editor)) << grade.objectName().toStdString();
        QTest::keyClicks(editor, texto);
    }
    TpDataModuleKinvexFirebird &M() { return Modulo(); }

    QString base;
    std::unique_ptr<FechaJanelasDeErro> erros; // any error window is closed and fails the test
    std::unique_ptr<TpFrmAlteracaoResponsavel> responsavel;
};

// Runs `usuario` on the physician dialog once it shows modally.
void NoDialogoDoResponsavel(bool &agiu, std::function<void(TpFrmAlteracaoResponsavel &)> usuario)
{
    QTimer::singleShot(0, [&agiu, usuario] {
        auto *f = qobject_cast<TpFrmAlteracaoResponsavel *>(QApplication::activeModalWidget());
        if (!f)
            return;
        agiu = true;
        usuario(*f);
    });
}

TEST_F(Bibliotecas, DownOnTheLastRowOfEveryGridAddsNoRow)
{
    TpFrmBibliotecaUmaLinha catalogos(nullptr);
    Mostra(catalogos);
    const char *tabelas[] = {"CONVENIOS", "RESPONSAVEIS", "SOLICITANTES", "TITULOSDORELATORIO"};
    const char *figuras[] = {"catalogo-convenios", "catalogo-responsaveis", "catalogo-solicitantes",
                             "catalogo-titulos"};
    TGradeEditavel *grades[] = {catalogos.pDBGridConvenios, catalogos.pDBGridResponsaveis,
                                catalogos.pDBGridSolicitantes, catalogos.pDBGridTitulosDoRelatorio};
    for (int pagina = 0; pagina < 4; ++pagina) {
        SCOPED_TRACE(tabelas[pagina]);
        catalogos.pPageControl->setCurrentIndex(pagina);
        TClientDataSet &d = *catalogos.DataSetDaPagina();
        ASSERT_EQ(grades[pagina]->DataSet(), &d);
        const int linhas = int(Consulta(base, QStringLiteral("SELECT * FROM %1").arg(tabelas[pagina])).size());
        d.Last();
        grades[pagina]->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_EQ(d.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(d.RecordCount(), linhas);
        EXPECT_EQ(Consulta(base, QStringLiteral("SELECT * FROM %1").arg(tabelas[pagina])).size(), size_t(linhas));
        // "Alterar" belongs to the physicians only.
        EXPECT_EQ(catalogos.pBotaoAlterar->isEnabled(), pagina == 1);
        testsupport::saveWidgetPng(catalogos, QString::fromLatin1(figuras[pagina]));
    }

    TpFrmBibliotecaDuasLinhas frases(nullptr);
    Mostra(frases);
    TGradeEditavel *gradesFrases[] = {frases.pDBGridFraseIndicacao, frases.pDBGridAvaliacao,
                                      frases.pDBGridMedicamentos, frases.pDBGridRiscoFamiliar};
    const char *figurasFrases[] = {"frases-indicacoes", "frases-avaliacoes", "frases-medicamentos",
                                   "frases-fatores-de-risco"};
    for (int pagina = 0; pagina < 4; ++pagina) {
        SCOPED_TRACE(figurasFrases[pagina]);
        frases.pPageControl->setCurrentIndex(pagina);
        TClientDataSet &d = M().pClientDataSetFrases;
        const int linhas = d.RecordCount();
        d.Last();
        gradesFrases[pagina]->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_EQ(d.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(d.RecordCount(), linhas);
        testsupport::saveWidgetPng(frases, QString::fromLatin1(figurasFrases[pagina]));
    }
    EXPECT_EQ(Consulta(base, "SELECT * FROM FRASES").size(), 4u);
}

TEST_F(Bibliotecas, PendingRowsOfTheCatalogueEditor)
{
    TpFrmBibliotecaUmaLinha f(nullptr);
    f.pPageControl->setCurrentWidget(f.pTabSheetConvenios);
    Mostra(f);
    TClientDataSet &convenios = M().pClientDataSetConvenios;
    const QStringList antes{QStringLiteral("Bradesco"), QStringLiteral("Unimed")};

    // "&Inserir", then the grid left without typing: no row left behind.
    f.pBotaoInserir->click();
    ASSERT_EQ(convenios.State(), TDataSetState::dsInsert);
    f.pPageControl->tabBar()->setFocus();
    EXPECT_EQ(convenios.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(convenios.RecordCount(), 2);

    // "&Deletar" while a row is typed: the typing is cancelled, nothing is deleted or asked.
    f.pBotaoInserir->click();
    DigitaNaGrade(*f.pDBGridConvenios, QStringLiteral("Amil"));
    f.pBotaoDeletar->click();
    EXPECT_EQ(convenios.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Coluna("SELECT NOME FROM CONVENIOS ORDER BY NOME"), antes);

    // A page change stores the row being typed.
    f.pPageControl->setCurrentWidget(f.pTabSheetConvenios);
    f.pBotaoInserir->click();
    DigitaNaGrade(*f.pDBGridConvenios, QStringLiteral("Amil"));
    f.pPageControl->setCurrentWidget(f.pTabSheetSolicitantes);
    EXPECT_EQ(convenios.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(f.DataSetDaPagina(), &M().pClientDataSetSolicitantes);
    EXPECT_EQ(Coluna("SELECT NOME FROM CONVENIOS ORDER BY NOME"),
              QStringList({QStringLiteral("Amil"), QStringLiteral("Bradesco"), QStringLiteral("Unimed")}));

    // ... or shows the dataset's refusal of an emptied name, and stores nothing.
    f.pPageControl->setCurrentWidget(f.pTabSheetConvenios);
    ASSERT_TRUE(convenios.Locate(QStringLiteral("Nome"), Value(QStringLiteral("Bradesco"))));
    f.pDBGridConvenios->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(49879), StrId(49941), mrOk);
        f.pPageControl->setCurrentWidget(f.pTabSheetTitulosDoRelatorio);
    }
    EXPECT_EQ(convenios.State(), TDataSetState::dsEdit);
    EXPECT_EQ(Coluna("SELECT NOME FROM CONVENIOS ORDER BY NOME"),
              QStringList({QStringLiteral("Amil"), QStringLiteral("Bradesco"), QStringLiteral("Unimed")}));
    convenios.Cancel();

    // Closing with an empty title pending: the rule's refusal, and the editor stays open.
    TClientDataSet &titulos = M().pClientDataSetTitulosDoRelatorio;
    f.pBotaoInserir->click();
    titulos.FieldByName(QStringLiteral("Titulo")).SetAsString(QString());
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(49769), StrId(49941), mrOk);
        caixas.Expect(StrId(49769), StrId(49941), mrOk);
        f.close();
        f.pBotaoOk->click();
        QApplication::processEvents();
    }
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(titulos.State(), TDataSetState::dsInsert);
    titulos.FieldByName(QStringLiteral("Titulo")).SetAsString(QStringLiteral("Ergometria"));
    f.pBotaoOk->click();
    QApplication::processEvents();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), mrOk);
    EXPECT_EQ(Coluna("SELECT TITULO FROM TITULOSDORELATORIO ORDER BY TITULO"),
              QStringList({QStringLiteral("Ergometria"), QString::fromUtf8("Teste Ergométrico")}));
}

TEST_F(Bibliotecas, PhysiciansAreEditedInTheirDialogAndKeptWhileAnExamUsesThem)
{
    TpFrmBibliotecaUmaLinha f(nullptr);
    f.pPageControl->setCurrentWidget(f.pTabSheetResponsaveis);
    Mostra(f);
    TClientDataSet &r = M().pClientDataSetResponsaveis;

    // Used by an exam: refused, nothing deleted; unused: asked, then deleted.
    ASSERT_TRUE(r.Locate(QStringLiteral("ID"), Value(std::int32_t(1))));
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(41333), StrId(47322), mrOk);
        f.pBotaoDeletar->click();
    }
    ASSERT_TRUE(r.Locate(QStringLiteral("ID"), Value(std::int32_t(2))));
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(49893), QStringLiteral("Kinvex"), mrYes);
        f.pBotaoDeletar->click();
    }
    EXPECT_EQ(Coluna("SELECT ID FROM RESPONSAVEIS ORDER BY ID"), QStringList{QStringLiteral("1")});

    // "&Inserir" opens the dialog on the new row; its "Ok" stores it numbered from the sequence.
    bool agiu = false;
    NoDialogoDoResponsavel(agiu, [&](TpFrmAlteracaoResponsavel &d) {
        EXPECT_EQ(r.State(), TDataSetState::dsInsert);
        d.pDBEditNomeResponsavel->setFocus();
        QTest::keyClicks(d.pDBEditNomeResponsavel, QStringLiteral("Daniel Souza"));
        d.pDBEditCRMResponsavel->setFocus();
        QTest::keyClicks(d.pDBEditCRMResponsavel, QStringLiteral("999"));
        d.Button1->click();
    });
    f.pBotaoInserir->click();
    EXPECT_TRUE(agiu);
    EXPECT_EQ(r.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Coluna("SELECT NOME || ' ' || CRM || ' ' || ID FROM RESPONSAVEIS ORDER BY ID"),
              QStringList({QStringLiteral("Ana Lima 1234 1"), QStringLiteral("Daniel Souza 999 3")}));

    // The close box leaves the row pending; the editor's "&Ok" posts it.
    agiu = false;
    NoDialogoDoResponsavel(agiu, [&](TpFrmAlteracaoResponsavel &d) {
        d.pDBEditNomeResponsavel->setFocus();
        QTest::keyClicks(d.pDBEditNomeResponsavel, QStringLiteral("Eva Prado"));
        d.pDBEditCRMResponsavel->setFocus();
        d.close();
    });
    f.pBotaoInserir->click();
    EXPECT_TRUE(agiu);
    EXPECT_EQ(r.State(), TDataSetState::dsInsert);
    EXPECT_EQ(Coluna("SELECT ID FROM RESPONSAVEIS").size(), 2u); // not stored yet
    f.pBotaoOk->click();
    QApplication::processEvents();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(Coluna("SELECT NOME || ' ' || ID FROM RESPONSAVEIS ORDER BY ID"),
              QStringList({QStringLiteral("Ana Lima 1"), QStringLiteral("Daniel Souza 3"), QStringLiteral("Eva Prado 4")}));
}

TEST_F(Bibliotecas, PhraseEditorsFilterByGroupAndGiveNewRowsTheirGroup)
{
    TClientDataSet &frases = M().pClientDataSetFrases;
    {
        TpFrmBibliotecaDuasLinhas f(nullptr);
        f.pPageControl->setCurrentWidget(f.pTabSheetMedicamentos);
        Mostra(f);
        EXPECT_EQ(frases.RecordCount(), 2);
        for (frases.First(); !frases.Eof(); frases.Next())
            EXPECT_EQ(frases.FieldByName(QStringLiteral("SuperGrupo")).AsString(), QStringLiteral("Medicamen"));
        EXPECT_TRUE(f.pBotaoDeletar->isEnabled());

        // Indications: their rows, and new rows in their group with a free mnemonic.
        f.pPageControl->setCurrentWidget(f.pTabSheetIndicacao);
        EXPECT_EQ(frases.RecordCount(), 1);
        f.pBotaoInserir->click();
        DigitaNaGrade(*f.pDBGridFraseIndicacao, QStringLiteral("Pre-operatorio"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(frases.State(), TDataSetState::dsBrowse);

        // An empty library: nothing to delete. A memo takes 160 characters at most.
        f.pPageControl->setCurrentWidget(f.pTabSheetAvaliacao);
        EXPECT_FALSE(f.pBotaoDeletar->isEnabled());
        f.pBotaoInserir->click();
        f.pDBMemoAvaliacao->setFocus();
        QTest::keyClicks(f.pDBMemoAvaliacao, QString(161, u'x'));
        EXPECT_EQ(f.pDBMemoAvaliacao->toPlainText().size(), 160);
        f.pBotaoOk->click();
        QApplication::processEvents();
        EXPECT_FALSE(f.isVisible());
    }
    // The filter stays set after the editor closes.
    EXPECT_EQ(frases.Filter(), QString::fromUtf8("SuperGrupo = 'Avaliação'"));
    EXPECT_EQ(Coluna("SELECT SUPERGRUPO || '|' || GRUPO || '|' || MNEMONICO || '|' || FRASE FROM FRASES "
                     "WHERE SUPERGRUPO IN ('Indicação', 'Avaliação') ORDER BY SUPERGRUPO, MNEMONICO"),
              QStringList({QString::fromUtf8("Avaliação|Avaliação|Avaliação 1|") + QString(160, u'x'),
                           QString::fromUtf8("Indicação|Indicação|Indicação 1|Dor torácica"),
                           QString::fromUtf8("Indicação|Indicação|Indicação 2|Pre-operatorio")}));

    // The blood-pressure responses: an empty library, then a phrase typed and "&Ok".
    TpFrmBiblioRespostaPA pa(nullptr);
    Mostra(pa);
    EXPECT_EQ(frases.RecordCount(), 0);
    EXPECT_FALSE(pa.pBotaoDeletar->isEnabled());
    pa.pBotaoInserir->click();
    DigitaNaGrade(*pa.pDBGridFrasePA, QStringLiteral("Resposta pressorica fisiologica"));
    pa.pBotaoSair->click();
    QApplication::processEvents();
    EXPECT_FALSE(pa.isVisible());
    EXPECT_TRUE(pa.pBotaoDeletar->isEnabled());
    testsupport::saveWidgetPng(pa, QStringLiteral("frases-resposta-pa"));
    EXPECT_EQ(Coluna("SELECT GRUPO || '|' || MNEMONICO || '|' || FRASE FROM FRASES WHERE SUPERGRUPO = 'RespPA'"),
              QStringList{QString::fromUtf8("Resposta PA|Resposta PA 1|Resposta pressorica fisiologica")});
}

TEST_F(Bibliotecas, SignaturesAboveTheLimitAreRefusedAndEscapeDiscardsChanges)
{
    QTemporaryDir pasta;
    const auto arquivo = [&](int largura, int altura) {
        QImage imagem(largura, altura, QImage::Format_RGB32);
        imagem.fill(Qt::white);
        for (int x = 0; x < largura; ++x)
            imagem.setPixel(x, altura / 2 + int(20 * std::sin(x / 25.0)), qRgb(0, 0, 128));
        const QString caminho = pasta.filePath(QStringLiteral("%1x%2.bmp").arg(largura).arg(altura));
        EXPECT_TRUE(imagem.save(caminho, "BMP"));
        return caminho;
    };
    TClientDataSet &r = M().pClientDataSetResponsaveis;
    ASSERT_TRUE(r.Locate(QStringLiteral("ID"), Value(std::int32_t(2))));
    TpFrmAlteracaoResponsavel &d = *responsavel;
    Mostra(d);
    EXPECT_EQ(r.State(), TDataSetState::dsEdit);

    struct Caso {
        int largura, altura;
        bool aceita;
    };
    for (const Caso c : {Caso{401, 100, false}, Caso{400, 101, false}, Caso{400, 100, true}}) {
        SCOPED_TRACE(testing::Message() << c.largura << "x" << c.altura);
        ScriptedChoosers escolhas;
        escolhas.ExpectFile(FileDialogKind::Open, arquivo(c.largura, c.altura));
        ScriptedMessageBoxes caixas;
        if (!c.aceita)
            caixas.Expect(StrId(42610), QStringLiteral("Kinvex"), mrOk);
        d.Button3->click();
        ASSERT_EQ(escolhas.FileRequests().size(), 1u);
        EXPECT_EQ(escolhas.FileRequests()[0].filter, QStringLiteral("Arquivos BMP|*.bmp"));
        if (!c.aceita) {
            EXPECT_EQ(caixas.Shown().at(0).icon, MessageIcon::Error);
            EXPECT_TRUE(r.FieldByName(QStringLiteral("Assinatura")).IsNull());
            EXPECT_TRUE(d.Assinatura().isNull());
        }
    }
    EXPECT_EQ(d.Assinatura().size(), QSize(400, 100));
    testsupport::saveWidgetPng(d, QStringLiteral("cadastro-de-responsavel"));
    d.Button1->click();
    QApplication::processEvents();
    EXPECT_FALSE(d.isVisible());
    const auto assinatura = Consulta(base, "SELECT ASSINATURA FROM RESPONSAVEIS WHERE ID = 2");
    ASSERT_EQ(assinatura.size(), 1u);
    const QByteArray bytes = std::get<QByteArray>(assinatura[0][0]);
    EXPECT_TRUE(bytes.startsWith("BM"));
    EXPECT_EQ(QImage::fromData(bytes).size(), QSize(400, 100));

    // Escape anywhere in the form, here in the CRM's edit: the change is discarded.
    Mostra(d);
    d.pDBEditCRMResponsavel->setFocus();
    QTest::keyClicks(d.pDBEditCRMResponsavel, QStringLiteral("00"));
    QTest::keyClick(d.pDBEditCRMResponsavel, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(r.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Coluna("SELECT CRM FROM RESPONSAVEIS WHERE ID = 2"), QStringList{QStringLiteral("5678")});
}

} // namespace

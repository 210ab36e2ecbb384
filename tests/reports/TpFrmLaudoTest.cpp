// The report text window on the open exam of the embedded database: the phrase tree kept as the
// library's group rows require (FRASES read back with SQL after each case), a phrase inserted
// with its placeholders filled, saving and closing, the font size edit, the "Cálculos" rule, the
// toolbar layout kept between runs, the lines of the report text broken after the same words on
// the page the printing centre prints to the PDF printer (read back by pdftotext). Message boxes
// scripted; a fake main window receives the posted messages.

#include "tests/reports/JanelaLaudo.h"

#include "components/TDBRichEditRyq.h"
#include "platform/db/TClientDataSet.h"
#include "platform/ini/TIniFile.h"
#include "platform/print/Impressoras.h"
#include "platform/rtf/RtfReader.h"
#include "platform/text/StringTable.h"
#include "platform/ui/MessageNumbers.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/WindowMessage.h"
#include "records/TErgometria.h"
#include "reports/TpFrmCentralDeImpressao.h"
#include "reports/TpFrmLaudo.h"
#include "reports/TpFrmRelatorio.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "tests/support/Espera.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestSupport.h"
#include "tests/reports/ComposicaoDeTeste.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace platform::db;
using platform::text::LoadStr;
using platform::text::StrId;
using testsupport::EsperaAte;
using testsupport::ScriptedMessageBoxes;
namespace ui = platform::ui;

namespace {

using namespace laudoteste;

TEST_F(JanelaLaudo, AnEmptyLibraryGetsItsFirstGroupOnTheFirstActivation)
{
    Abre();
    EXPECT_EQ(Arvore(), QStringList{QStringLiteral("Grupo1")});
    EXPECT_EQ(NaBase(), (Linhas{{"Grupo1", ""}}));
    // Later activations do not build it again.
    janela->pArvoreFrases->clear();
    janela->FormActivate();
    EXPECT_EQ(janela->pArvoreFrases->topLevelItemCount(), 0);
}

TEST_F(JanelaLaudo, TheTreeShowsOneNodePerGroupInIndexOrder)
{
    Biblioteca({{"B", "y"}, {"A", ""}, {"B", "x"}, {"C", "z"}});
    Abre();
    EXPECT_EQ(Arvore(), (QStringList{"A", "B", "  x", "  y", "C", "  z"}));
}

TEST_F(JanelaLaudo, NewNamesTakeTheFirstFreeNumber)
{
    Biblioteca({{"Grupo1", ""}, {"Grupo2", ""}, {"G", "Frase1"}, {"G", "Frase3"}});
    Abre();
    janela->CriaGrupo();
    Seleciona("G", "Frase3");
    janela->CriaFrase();
    EXPECT_EQ(janela->pArvoreFrases->currentItem()->text(0), QStringLiteral("Frase2"));
    EXPECT_EQ(NaBase(), (Linhas{{"G", "Frase1"}, {"G", "Frase2"}, {"G", "Frase3"}, {"Grupo1", ""}, {"Grupo2", ""},
                                {"Grupo3", ""}}));
}

// Each case starts from its library, runs one operation (with the boxes it answers) and leaves
// these rows.
struct CasoDeGrupos {
    const char *nome;
    std::vector<std::pair<const char *, const char *>> antes;
    std::function<void(JanelaLaudo &, ScriptedMessageBoxes &)> operacao;
    Linhas depois;
};

TEST_F(JanelaLaudo, EveryOperationKeepsTheGroupRows)
{
    const QString exclusao = QString::fromUtf8("Confirmar Exclusão de Frase");
    const std::vector<CasoDeGrupos> casos = {
        {"first phrase of an empty group reuses the group's row",
         {{"G", ""}},
         [](JanelaLaudo &t, ScriptedMessageBoxes &) {
             t.Seleciona("G");
             t.janela->CriaFrase();
         },
         {{"G", "Frase1"}}},
        {"deleting the only phrase leaves the group's row",
         {{"G", "a"}},
         [&](JanelaLaudo &t, ScriptedMessageBoxes &caixas) {
             caixas.Expect(LoadStr(StrId(30358)) + "a" + LoadStr(StrId(30357)) + LoadStr(StrId(30356)) + LoadStr(StrId(30355))
                               + "a?",
                           exclusao, ui::mrYes);
             t.Seleciona("G", "a");
             t.janela->Deleta();
         },
         {{"G", ""}}},
        {"deleting a phrase answered No",
         {{"G", "a"}, {"G", "b"}},
         [&](JanelaLaudo &t, ScriptedMessageBoxes &caixas) {
             caixas.Expect(LoadStr(StrId(30358)) + "a" + LoadStr(StrId(30357)) + LoadStr(StrId(30356)) + LoadStr(StrId(30355))
                               + "a?",
                           exclusao, ui::mrNo);
             t.Seleciona("G", "a");
             t.janela->Deleta();
         },
         {{"G", "a"}, {"G", "b"}}},
        {"moving the only phrase out of its group",
         {{"G", "a"}, {"H", "b"}},
         [](JanelaLaudo &t, ScriptedMessageBoxes &) { t.janela->MoveFrase(t.No("G", "a"), t.No("H", "b")); },
         {{"G", ""}, {"H", "a"}, {"H", "b"}}},
        {"moving into an empty group",
         {{"G", "a"}, {"G", "c"}, {"H", ""}},
         [](JanelaLaudo &t, ScriptedMessageBoxes &) { t.janela->MoveFrase(t.No("G", "a"), t.No("H")); },
         {{"G", "c"}, {"H", "a"}}},
        {"moving onto its own group",
         {{"G", "a"}, {"H", ""}},
         [](JanelaLaudo &t, ScriptedMessageBoxes &caixas) {
             caixas.Expect(LoadStr(StrId(90261)) + "a no Grupo G", QString::fromUtf8("Informação!"), ui::mrOk);
             t.janela->MoveFrase(t.No("G", "a"), t.No("G"));
         },
         {{"G", "a"}, {"H", ""}}},
        {"renaming a group with five phrases",
         {{"G", "1"}, {"G", "2"}, {"G", "3"}, {"G", "4"}, {"G", "5"}, {"H", "1"}},
         [](JanelaLaudo &t, ScriptedMessageBoxes &) { t.janela->RenomeiaNo(t.No("G"), QStringLiteral("K")); },
         {{"H", "1"}, {"K", "1"}, {"K", "2"}, {"K", "3"}, {"K", "4"}, {"K", "5"}}},
        {"renaming a group to a name in use",
         {{"G", ""}, {"H", ""}},
         [](JanelaLaudo &t, ScriptedMessageBoxes &caixas) {
             caixas.Expect(LoadStr(StrId(90262)) + "H", QString::fromUtf8("Advertência!"), ui::mrOk);
             t.janela->RenomeiaNo(t.No("G"), QStringLiteral("H"));
         },
         {{"G", ""}, {"H", ""}}},
        {"renaming a phrase to a name used in its group, and to its own name",
         {{"G", "a"}, {"G", "b"}},
         [](JanelaLaudo &t, ScriptedMessageBoxes &caixas) {
             caixas.Expect(LoadStr(StrId(90261)) + "b neste Grupo de Frases.", QString::fromUtf8("Atenção!"), ui::mrOk);
             caixas.Expect(LoadStr(StrId(90261)) + "a neste Grupo de Frases.", QString::fromUtf8("Atenção!"), ui::mrOk);
             t.janela->RenomeiaNo(t.No("G", "a"), QStringLiteral("b"));
             t.janela->RenomeiaNo(t.No("G", "a"), QStringLiteral("a"));
             EXPECT_NE(t.No("G", "a"), nullptr);
         },
         {{"G", "a"}, {"G", "b"}}},
        {"renaming a phrase",
         {{"G", "a"}, {"G", "b"}},
         [](JanelaLaudo &t, ScriptedMessageBoxes &) { t.janela->RenomeiaNo(t.No("G", "a"), QStringLiteral("c")); },
         {{"G", "b"}, {"G", "c"}}},
        {"deleting a group with phrases",
         {{"G", "a"}},
         [](JanelaLaudo &t, ScriptedMessageBoxes &caixas) {
             caixas.Expect(QStringLiteral("O Grupo G possui Frases.\n"), QString::fromUtf8("Atenção"), ui::mrOk);
             t.Seleciona("G");
             t.janela->Deleta();
         },
         {{"G", "a"}}},
        {"deleting an empty group",
         {{"G", ""}, {"H", "a"}},
         [](JanelaLaudo &t, ScriptedMessageBoxes &) {
             t.Seleciona("G");
             t.janela->Deleta();
             EXPECT_EQ(t.No("G"), nullptr);
         },
         {{"H", "a"}}},
    };
    for (const CasoDeGrupos &caso : casos) {
        SCOPED_TRACE(caso.nome);
        Executa(base, {"DELETE FROM FRASES"});
        Frases().Refresh();
        Biblioteca(caso.antes);
        TpFrmLaudo::ArvorePendente = true;
        Abre();
        {
            ScriptedMessageBoxes caixas;
            caso.operacao(*this, caixas);
        }
        EXPECT_EQ(NaBase(), caso.depois);
        // The tree shows what the library holds (new and moved nodes come last in their level).
        QStringList mostrada = Nos();
        janela->MontaArvore();
        EXPECT_EQ(mostrada, Nos());
        janela.reset();
    }
}

TEST_F(JanelaLaudo, ThePopupMenuNamesWhatItActsOn)
{
    Biblioteca({{"G", "a"}, {"H", ""}});
    Abre();
    struct Caso {
        const char *grupo, *frase;
        const char *inserir, *criar, *observar, *deletar;
        bool insere, deleta;
    } casos[] = {
        {"G", "a", "Inserir Frase a no &Texto", "Criar nova &Frase para o Grupo G", "&Observar Conteúdo da Frase a",
         "&Deletar Frase a", true, true},
        {"G", nullptr, nullptr, "Criar nova &Frase para o Grupo G", nullptr, "&Deletar Grupo G", false, false},
        {"H", nullptr, nullptr, "Criar nova &Frase para o Grupo H", nullptr, "&Deletar Grupo H", false, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.deletar);
        Seleciona(QString::fromUtf8(c.grupo), c.frase ? QString::fromUtf8(c.frase) : QString());
        janela->PreparaMenu();
        if (c.inserir) {
            EXPECT_EQ(janela->pMenuItemInserirFrase->text(), QString::fromUtf8(c.inserir));
            EXPECT_EQ(janela->pMenuItemObservarFrase->text(), QString::fromUtf8(c.observar));
        }
        EXPECT_EQ(janela->pMenuItemCriarFrase->text(), QString::fromUtf8(c.criar));
        EXPECT_EQ(janela->pMenuItemDeletar->text(), QString::fromUtf8(c.deletar));
        EXPECT_EQ(janela->pMenuItemInserirFrase->isEnabled(), c.insere);
        EXPECT_EQ(janela->pMenuItemObservarFrase->isEnabled(), c.insere);
        EXPECT_EQ(janela->pMenuItemDeletar->isEnabled(), c.deleta);
    }
    // An empty tree leaves only the commands that need no node.
    janela->pArvoreFrases->clear();
    janela->PreparaMenu();
    for (QAction *a : {janela->pMenuItemCriarFrase, janela->pMenuItemObservarFrase, janela->pMenuItemInserirFrase,
                       janela->pMenuItemDeletar, janela->pMenuItemRenomear})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(janela->pMenuItemCriarGrupo->isEnabled());
    EXPECT_TRUE(janela->pMenuItemAtualizarArvore->isEnabled());
}

TEST_F(JanelaLaudo, EnterInsertsAPhraseWithItsPlaceholdersFilledAndOnAGroupNothing)
{
    const char *frase = "INSERT INTO FRASES (SUPERGRUPO, GRUPO, MNEMONICO, TEXTO) VALUES ('Laudo', 'G', 'a', "
                        "'{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Paciente: {\\b <@nomepaciente@>} fim.}')";
    Executa(base, {frase});
    Frases().Refresh();
    const auto guardada = Consulta(base, "SELECT TEXTO FROM FRASES WHERE MNEMONICO = 'a'");
    Abre();
    janela->show();
    QTextCursor c(janela->pDBRichEditLaudo->document());
    c.insertText(QStringLiteral("Conclusão: "));
    janela->pDBRichEditLaudo->setTextCursor(c);

    janela->pArvoreFrases->setFocus();
    Seleciona("G");
    QTest::keyClick(janela->pArvoreFrases, Qt::Key_Return);
    EXPECT_EQ(TextoDoLaudo(), QString::fromUtf8("Conclusão: "));

    Seleciona("G", "a");
    QTest::keyClick(janela->pArvoreFrases, Qt::Key_Return);
    EXPECT_EQ(TextoDoLaudo(), QString::fromUtf8("Conclusão: Paciente: José Ribamar fim."));
    const QTextDocument *d = janela->pDBRichEditLaudo->document();
    const int nome = TextoDoLaudo().indexOf(QStringLiteral("José"));
    QTextCursor naNome(const_cast<QTextDocument *>(d));
    naNome.setPosition(nome + 1);
    EXPECT_EQ(naNome.charFormat().fontWeight(), QFont::Bold);
    naNome.setPosition(TextoDoLaudo().indexOf(QStringLiteral("fim")) + 1);
    EXPECT_EQ(naNome.charFormat().fontWeight(), QFont::Normal);
    EXPECT_EQ(Consulta(base, "SELECT TEXTO FROM FRASES WHERE MNEMONICO = 'a'"), guardada);
    EXPECT_NE(Frases().State(), TDataSetState::dsEdit);
}

TEST_F(JanelaLaudo, ClosingWithChangesAnsweredNoKeepsTheLastSavedText)
{
    Abre();
    janela->show();
    ASSERT_FALSE(janela->pBotaoSalvar->isEnabled());
    auto escreve = [this](const char *texto) {
        janela->pDBRichEditLaudo->setFocus();
        QTextCursor c = janela->pDBRichEditLaudo->textCursor();
        c.movePosition(QTextCursor::End);
        janela->pDBRichEditLaudo->setTextCursor(c);
        QTest::keyClicks(janela->pDBRichEditLaudo, QString::fromUtf8(texto));
    };
    auto laudoNaLinha = [this] {
        const TField &f = Ergometrias().FieldByName(QStringLiteral("Laudo"));
        if (f.IsNull())
            return QStringLiteral("<null>");
        QTextDocument d;
        platform::rtf::ReadRtf(d, f.AsBytes());
        return d.toPlainText();
    };
    escreve("primeiro");
    EXPECT_TRUE(janela->pBotaoSalvar->isEnabled());
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(90263), QStringLiteral("Salvar"), ui::mrNo);
        janela->close();
    }
    EXPECT_FALSE(janela->isVisible());
    EXPECT_EQ(laudoNaLinha(), QStringLiteral("<null>")); // as at show

    janela->show();
    escreve("segundo");
    janela->pBotaoSalvar->trigger();
    EXPECT_FALSE(janela->pBotaoSalvar->isEnabled());
    escreve(" e mais");
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(90263), QStringLiteral("Salvar"), ui::mrCancel);
        caixas.Expect(StrId(90263), QStringLiteral("Salvar"), ui::mrNo);
        janela->close();
        EXPECT_TRUE(janela->isVisible()); // Cancel keeps it open
        janela->close();
    }
    EXPECT_EQ(TextoDoLaudo(), QStringLiteral("segundo"));
    EXPECT_EQ(laudoNaLinha(), QStringLiteral("segundo"));
    EXPECT_EQ(principal.mensagens.size(), 0u); // posted, not yet delivered
    EXPECT_TRUE(EsperaAte([this] { return principal.mensagens.size() == 2; }));
    EXPECT_EQ(principal.mensagens, (std::vector<unsigned>{ui::WM_LAUDO_FECHADO, ui::WM_LAUDO_FECHADO}));
}

TEST_F(JanelaLaudo, SavingADicomExamSetsItsStatusByTheText)
{
    TClientDataSet &exames = M().pClientDataSetExames;
    exames.Edit();
    exames.FieldByName(QStringLiteral("DCM_EXAMEDICOM")).SetAsInteger(1);
    exames.FieldByName(QStringLiteral("DCM_STATUSEXAME")).SetAsInteger(2);
    exames.Post();
    Abre();
    janela->SalvaLaudo();
    EXPECT_EQ(exames.FieldByName(QStringLiteral("DCM_STATUSEXAME")).AsInteger(), 0);
    janela->FormActivate();
    janela->pDBRichEditLaudo->textCursor().insertText(QStringLiteral("Normal."));
    janela->SalvaLaudo();
    EXPECT_EQ(exames.FieldByName(QStringLiteral("DCM_STATUSEXAME")).AsInteger(), 1);
    EXPECT_FALSE(Ergometrias().FieldByName(QStringLiteral("Laudo")).IsNull());
}

TEST_F(JanelaLaudo, TheFontSizeEditTakesWholeNumbersFrom1To99)
{
    Abre();
    for (const char *texto : {"0", "-3", "ab"}) {
        SCOPED_TRACE(texto);
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(90260), ui::mrOk);
        janela->pEditTamanhoFonte->setText(QString::fromLatin1(texto));
        EXPECT_FALSE(janela->ConfereTamanho());
    }
    janela->pDBRichEditLaudo->selectAll();
    janela->pEditTamanhoFonte->setText(QStringLiteral("14"));
    EXPECT_TRUE(janela->ConfereTamanho());
    EXPECT_EQ(janela->pDBRichEditLaudo->currentCharFormat().fontPointSize(), 14);
}

TEST_F(JanelaLaudo, CalculosFollowsThePhaseAndTheExamState)
{
    struct Caso {
        int fase, estado;
        bool habilitado;
    } casos[] = {{40, 10, true}, {30, 10, false}, {30, 20, true}, {0, 30, true}};
    Abre();
    for (const Caso &c : casos) {
        config->Fase = c.fase;
        config->EstadoExame = c.estado;
        janela->FormActivate();
        EXPECT_EQ(janela->pBotaoCalculos->isEnabled(), c.habilitado) << c.fase << " " << c.estado;
        janela->FormDeactivate();
        EXPECT_FALSE(janela->pBotaoCalculos->isEnabled());
    }
}

TEST_F(JanelaLaudo, ShowingOpensTheCalculationReviewWhenTheSettingAsks)
{
    config->ArquivoIni->WriteBool(QStringLiteral("Geral"), QStringLiteral("RevisaoCalculos"), true);
    Abre();
    EXPECT_EQ(revisoes, 1);
    janela->FormDeactivate(); // "Cálculos" off: the next showing does not open it
    janela->FormShow();
    EXPECT_EQ(revisoes, 1);
}

TEST_F(JanelaLaudo, TheToolbarLayoutOfOneRunIsRestoredInTheNext)
{
    Abre();
    janela->addToolBar(Qt::LeftToolBarArea, janela->pToolbarFormatacao);
    janela.reset();
    Abre();
    EXPECT_EQ(janela->toolBarArea(janela->pToolbarFormatacao), Qt::LeftToolBarArea);
    EXPECT_EQ(janela->toolBarArea(janela->pToolbarNavegacao), Qt::TopToolBarArea);
}

TEST_F(JanelaLaudo, PictureOfTheWindow)
{
    Biblioteca({{"Conclusões", "Normal"}, {"Conclusões", "Isquemia"}, {"Arritmias", "ESV isoladas"}, {"Vazio", ""}});
    Abre();
    janela->show();
    janela->pArvoreFrases->expandAll();
    janela->pDBRichEditLaudo->setPlainText(QString::fromUtf8(
        "Teste ergométrico máximo, interrompido por exaustão. Não houve alterações do segmento ST "
        "sugestivas de isquemia miocárdica. Resposta pressórica e cronotrópica normais."));
    EXPECT_FALSE(testsupport::saveWidgetPng(*janela, QStringLiteral("laudo")).isEmpty());
}

// The report's lines as the window lays them out: each line's words, blanks collapsed.
QStringList LinhasDaJanela(const QTextDocument &documento)
{
    QStringList linhas;
    documento.documentLayout()->blockBoundingRect(documento.lastBlock()); // laid out to the end
    for (QTextBlock bloco = documento.begin(); bloco.isValid(); bloco = bloco.next()) {
        const QTextLayout *layout = bloco.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine linha = layout->lineAt(i);
            const QString texto = bloco.text().mid(linha.textStart(), linha.textLength()).simplified();
            if (!texto.isEmpty())
                linhas << texto;
        }
    }
    return linhas;
}

// The report text as the rich edit stores it, in a font and size.
QByteArray LaudoNaFonte(const char *fonte, int pontos, const char *corpo)
{
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 " + QByteArray(fonte) + ";}}\\f0\\fs" + QByteArray::number(2 * pontos) +
           " " + corpo + "}";
}

// Wraps over several lines, with a bold run and accented words.
const char *const LaudoLongo =
    "Teste ergom\\'e9trico m\\'e1ximo em esteira rolante, protocolo de Bruce, interrompido por exaust\\'e3o "
    "f\\'edsica aos doze minutos e trinta segundos. {\\b N\\'e3o houve altera\\'e7\\'f5es do segmento ST "
    "sugestivas de isquemia mioc\\'e1rdica} durante o esfor\\'e7o ou a recupera\\'e7\\'e3o. Resposta "
    "press\\'f3rica e cronotr\\'f3pica fisiol\\'f3gicas, sem arritmias ventriculares complexas.\\par "
    "Capacidade funcional acima da prevista para a idade e o sexo, com boa toler\\'e2ncia ao esfor\\'e7o "
    "e recupera\\'e7\\'e3o r\\'e1pida da frequ\\'eancia card\\'edaca no terceiro minuto.";
// In Arial 10 on a screen of 96 dots per inch its first line fits the sheet's width to a
// fraction of a pixel, which the printed text box is narrower by.
const char *const LaudoNoLimite =
    "Teste ergom\\'e9trico m\\'e1ximo em esteira rolante, protocolo de Bruce, interrompido por fadiga e sem "
    "queixas de dor tor\\'e1cica e com press\\'e3o arterial normal na recupera\\'e7\\'e3o.";

// A line of the report that breaks after a word in the window breaks after the same word on the
// printed page: the text printed by the printing centre to the PDF printer, read back by
// pdftotext, holds the window's lines one after another, each whole on a line of its own.
TEST_F(JanelaLaudo, LinesBreakAfterTheSameWordsAsOnThePrintedPage)
{
    const QDir pasta(commonFolder());
    // The PDF printer, and the composer of each case, only while the test runs.
    struct Impressora {
        explicit Impressora(const QString &arquivo) { platform::print::UsaImpressoraPdf(arquivo, 300); }
        ~Impressora()
        {
            pFrmRelatorio = nullptr;
            platform::print::UsaImpressoraPdf({});
        }
    } impressora(pasta.filePath(QStringLiteral("laudo.pdf")));
    const struct {
        const char *fonte;
        int pontos;
        const char *corpo;
    } casos[] = {{"Arial", 10, LaudoLongo},       {"Arial", 12, LaudoLongo},       {"Times New Roman", 11, LaudoLongo},
                 {"DejaVu Sans", 10, LaudoLongo}, {"DejaVu Sans", 12, LaudoLongo}, {"Liberation Mono", 9, LaudoLongo},
                 {"Arial", 10, LaudoNoLimite}};
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.fonte) + " " + std::to_string(c.pontos) + ": " + std::string(c.corpo, 60));
        Altera(Ergometrias(), {{"Laudo", LaudoNaFonte(c.fonte, c.pontos, c.corpo)}});
        Abre();
        const QStringList naJanela = LinhasDaJanela(*janela->pDBRichEditLaudo->document());
        ASSERT_GE(naJanela.size(), 2);

        for (const QString &f : pasta.entryList({QStringLiteral("laudo-*.pdf")}))
            QFile::remove(pasta.filePath(f));
        TpFrmRelatorio relatorio(nullptr, configuracoes.get());
        pFrmRelatorio = &relatorio;
        {
            TpFrmCentralDeImpressao central(nullptr);
            central.DefineConfiguracoes(configuracoes.get());
            central.ImprimeLaudo = true;
            EXPECT_TRUE(central.Imprime(QStringLiteral("Laudo"), false, true, false));
        }
        pFrmRelatorio = nullptr;
        const QStringList trabalhos = pasta.entryList({QStringLiteral("laudo-*.pdf")});
        ASSERT_EQ(trabalhos.size(), 1);
        // pdftotext gives ligatures as their own characters ("ﬁ").
        QStringList impressas;
        const QString texto = composicao::Roda(
            QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pasta.filePath(trabalhos.front()), QStringLiteral("-")});
        for (const QString &l : texto.split(u'\n'))
            impressas << l.normalized(QString::NormalizationForm_KC).simplified();
        const qsizetype primeira = impressas.indexOf(naJanela.front());
        ASSERT_GE(primeira, 0) << (naJanela.front() + u'\n' + texto).toStdString();
        for (qsizetype i = 0; i < naJanela.size(); ++i)
            EXPECT_EQ(impressas.value(primeira + i), naJanela[i]) << i;
        janela.reset();
    }
}

} // namespace

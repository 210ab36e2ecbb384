// The fitness tables, the "Ambiente", "Nomes dos Canais" and "Impressão" handlers of the general
// settings dialog, the form's key preview (Shift+F11), and the connection of every handler of
// the clinic, communication, fitness, environment, channel-name and printing pages.

#include "settings/TpFrmDialogoConfigGerais.h"

#include "components/TComboBoxSeriais.h"
#include "components/TKinvex.h"
#include "components/TpFrmCalibracaoMonitor.h"
#include "platform/text/StringTable.h"
#include "platform/ui/Choosers.h"
#include "platform/ui/MessageBox.h"
#include "settings/FiltroDeEventos.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

using platform::text::LoadStr;
using platform::text::StrId;

namespace {

using Linha = std::vector<const char *>;

// One fitness table: its title, the class columns, then the women's and men's rows (age first).
QWidget *TabelaAptidao(QWidget *pai, const char *titulo, const Linha &classes, const std::vector<Linha> &mulheres,
                       const std::vector<Linha> &homens)
{
    auto *pagina = new QWidget(pai);
    auto *grade = new QGridLayout(pagina);
    // Puts one centred text into a grid cell; the labels are children of the page and go with it.
    const auto rotulo = [&](const char *texto, int linha, int coluna, bool negrito = false) {
        auto *l = new QLabel(QString::fromUtf8(texto), pagina);
        if (negrito) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        }
        grade->addWidget(l, linha, coluna, Qt::AlignCenter);
    };
    auto *t = new QLabel(QString::fromUtf8(titulo), pagina);
    QFont f = t->font();
    f.setBold(true);
    t->setFont(f);
    // The title spans the age column and the class columns: 5 classes give a span of 6.
    grade->addWidget(t, 0, 0, 1, int(classes.size()) + 1, Qt::AlignCenter);
    rotulo("Idade", 1, 0, true);
    for (size_t c = 0; c < classes.size(); ++c)
        rotulo(classes[c], 1, int(c) + 1, true);
    // `linha` is the next free grid row, after the title in row 0 and the headings in row 1. With
    // five age bands "Mulheres" lands in row 2, its bands in 3 to 7, "Homens" in 8, its bands in 9
    // to 13, and the stretch goes to row 14.
    int linha = 2;
    for (const auto &[sexo, linhas] : {std::pair{"Mulheres", &mulheres}, std::pair{"Homens", &homens}}) {
        rotulo(sexo, linha++, 0, true);
        for (const Linha &l : *linhas) {
            // Column 0 takes the age, so a row needs one text more than there are classes to line
            // up with the headings.
            for (size_t c = 0; c < l.size(); ++c)
                rotulo(l[c], linha, int(c));
            ++linha;
        }
    }
    // The empty last row takes the spare height, which keeps the table rows together at the top.
    grade->setRowStretch(linha, 1);
    return pagina;
}

} // namespace

void TpFrmDialogoConfigGerais::CriaTabelasAptidao()
{
    // The order of the two pages matters: pTabSheetAptidaoShow takes index 1 for the Cooper table,
    // and OK stores the page index in TabelaAtiva.
    pNotebookTabelaAptidao->addWidget(TabelaAptidao(
        pNotebookTabelaAptidao, "Tabela da AHA", {"Muito Fraca", "Fraca", "Regular", "Boa", "Excelente"},
        {{"20-29", "< 24", "24-30", "31-37", "38-48", "> 49"},
         {"30-39", "< 20", "20-27", "28-33", "34-44", "> 45"},
         {"40-49", "< 17", "17-23", "24-30", "31-41", "> 42"},
         {"50-59", "< 15", "15-20", "21-27", "28-37", "> 38"},
         {"60-69", "< 13", "13-17", "18-23", "24-34", "> 35"}},
        {{"20-29", "< 25", "25-33", "34-42", "43-52", "> 53"},
         {"30-39", "< 23", "23-30", "31-38", "39-48", "> 49"},
         {"40-49", "< 20", "20-26", "27-35", "36-44", "> 45"},
         {"50-59", "< 18", "18-24", "25-33", "34-42", "> 43"},
         {"60-69", "< 16", "16-22", "23-30", "31-40", "> 41"}}));
    // Six classes here against five in the other table, so each row has seven texts. They are
    // display text with a decimal comma and are not parsed here.
    pNotebookTabelaAptidao->addWidget(TabelaAptidao(
        pNotebookTabelaAptidao, "Tabela de Cooper", {"Muito Fraca", "Fraca", "Regular", "Boa", "Excelente", "Superior"},
        {{"13-19", "< 25,0", "25,1-30,9", "31,0-34,9", "35,0-38,9", "39,0-41,9", "> 42,0"},
         {"20-29", "< 23,6", "23,7-28,9", "29,0-32,9", "33,0-36,9", "37,0-40,9", "> 41,0"},
         {"30-39", "< 22,8", "22,9-26,9", "27,0-31,3", "31,4-35,6", "35,7-40,0", "> 40,1"},
         {"40-49", "< 21,0", "21,1-24,4", "24,5-28,9", "29,0-32,8", "32,9-36,9", "> 37,0"},
         {"50-59", "< 20,2", "20,3-22,7", "22,8-26,9", "27,0-31,4", "31,5-35,7", "> 35,8"},
         {"> 60", "< 17,5", "17,6-20,1", "20,2-24,4", "24,5-30,2", "30,3-31,4", "> 31,5"}},
        {{"13-19", "< 35,0", "35,1-38,3", "38,4-45,1", "45,2-50,9", "51,0-55,9", "> 56,0"},
         {"20-29", "< 33,0", "33,1-36,4", "36,5-42,4", "42,5-46,4", "46,5-52,4", "> 52,5"},
         {"30-39", "< 31,5", "31,6-35,4", "35,5-40,9", "41,0-44,9", "45,0-49,4", "> 49,5"},
         {"40-49", "< 30,2", "30,3-33,5", "33,6-38,9", "39,0-43,7", "43,8-48,0", "> 48,1"},
         {"50-59", "< 26,1", "26,2-30,9", "31,0-35,7", "35,8-40,9", "41,0-45,3", "> 45,4"},
         {"> 60", "< 20,5", "20,6-26,0", "26,1-32,2", "32,3-36,4", "36,5-44,2", "> 44,3"}}));
}

// To be called once per dialog: a second call would connect the handlers again and run them twice
// for each signal. The connections have the dialog as context, so they end with it.
void TpFrmDialogoConfigGerais::LigaPaginas()
{
    LigaUsuario();

    // "Comunicação". Combo boxes answer the user's choice only (see the header).
    connect(pCheckBoxUsarMedidorPressao, &QCheckBox::toggled, this, [this] { pCheckBoxUsarMedidorPressaoClick(); });
    // Unlike the combo boxes' `activated`, `toggled` also fires when code changes the box.
    // RestauraEstadoAoMostrar therefore runs these handlers too when it puts back a different
    // state.
    connect(pCheckBoxMedirPressaoAuto, &QCheckBox::toggled, this, [this] { pCheckBoxMedirPressaoAutoClick(); });
    connect(pComboBoxErgometro, &QComboBox::activated, this, [this] { pComboBoxErgometroChange(); });
    connect(pComboBoxControlaErgometro, &QComboBox::activated, this, [this] { pComboBoxControlaErgometroChange(); });
    connect(pComboBoxModeloErgometro, &QComboBox::activated, this, [this] { pComboBoxModeloErgometroChange(); });
    connect(pComboBoxSeriaisErgometro, &QComboBox::activated, this, [this] { pComboBoxSeriaisErgometroChange(); });
    connect(pComboBoxSeriaisMedidorPressao, &QComboBox::activated, this,
            [this] { pComboBoxSeriaisMedidorPressaoChange(); });
    // Returning false lets the edit handle the loss of focus itself after the handler has run.
    pEditTempoFimEstagio->installEventFilter(new TFiltroDeEventos(this, [this](QObject *, QEvent *evento) {
        if (evento->type() == QEvent::FocusOut)
            pEditTempoFimEstagioExit();
        return false;
    }));

    // "Ambiente" and the ventilometry switch.
    connect(pCheckBoxPosAutomaticoCampo, &QCheckBox::toggled, this, [this] { pCheckBoxPosAutomaticoCampoClick(); });
    connect(pCheckBoxRegistroAutomaticoAtivo, &QCheckBox::toggled, this,
            [this] { pCheckBoxRegistroAutomaticoAtivoClick(); });
    connect(pRadioGroupFrequenciaRede, &TRadioGroup::Click, this, [this] { pRadioGroupFrequenciaRedeClick(); });
    connect(pGroupBoxCronoEstagios, &TRadioGroup::Click, this, [this] { pGroupBoxCronoEstagiosClick(); });
    connect(pBotaoCalibrarMonitor, &QPushButton::clicked, this, [this] { pBotaoCalibrarMonitorClick(); });
    connect(pCheckBoxVentilometria, &QCheckBox::toggled, this, [this] { pCheckBoxVentilometriaClick(); });

    // "Nomes dos Canais".
    for (QLineEdit *e : pEditNomeCanal_12_13Der)
        connect(e, &QLineEdit::textChanged, this, [this, e] { pEditNomeCanal1_12_13DerChange(e); });
    // Both groups of edits share one handler, and the edit's "Tag" property decides whether the
    // derivation lists follow. `textChanged` also fires for setText, so names put in by the
    // default buttons take the same path as typed ones.
    for (QLineEdit *e : pEditNomeCanal_3Der)
        connect(e, &QLineEdit::textChanged, this, [this, e] { pEditNomeCanal1_12_13DerChange(e); });
    connect(pButtonDefaultNomesCanais_12_13Der, &QPushButton::clicked, this,
            [this] { pButtonDefaultNomesCanais_12_13DerClick(); });
    connect(pButtonDefaultNomesCanais_3Der, &QPushButton::clicked, this,
            [this] { pButtonDefaultNomesCanais_3DerClick(); });

    // "Impressão".
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    // The pressed button is passed along so that one handler can find the colour sample that
    // belongs to it.
    for (QPushButton *b : {pButtonFC, pButtonPas, pButtonST, pButtonDP, pButtonVE, pButtonVECarga})
        connect(b, &QPushButton::clicked, this, [this, b] { pButtonFCClick(b); });
    connect(pCheckBoxImpressaoNormal, &QCheckBox::toggled, this, [this] { pCheckBoxImpressaoNormalClick(); });
    connect(pCheckBoxImpressaoPorImagens, &QCheckBox::toggled, this, [this] { pCheckBoxImpressaoPorImagensClick(); });

    // The form sees the keys of its controls first.
    if (QCoreApplication *aplicacao = QCoreApplication::instance())
        aplicacao->installEventFilter(new TFiltroDeEventos(this, [this](QObject *objeto, QEvent *evento) {
            // Installed on the application, the filter meets events of other windows as well, so
            // whatever is not a key press on a widget of this dialog is let through. The
            // isWidgetType test must come before the cast to QWidget.
            if (evento->type() != QEvent::KeyPress || !objeto->isWidgetType()
                || static_cast<QWidget *>(objeto)->window() != this)
                return false;
            const auto *tecla = static_cast<QKeyEvent *>(evento);
            // True swallows the key before the focused control gets it; false passes it on.
            return FormKeyDown(tecla->key(), tecla->modifiers());
        }));
}

// ---- "Ambiente"

void TpFrmDialogoConfigGerais::pCheckBoxPosAutomaticoCampoClick()
{
    // The delay after Y has a use only with automatic positioning, so its label and list follow
    // the box.
    const bool ativo = pCheckBoxPosAutomaticoCampo->isChecked();
    pLabelTempoPosY->setEnabled(ativo);
    pComboBoxTempoAposY->setEnabled(ativo);
    DialogoAlterado = true;
}

void TpFrmDialogoConfigGerais::pCheckBoxRegistroAutomaticoAtivoClick()
{
    pRadioGroupRegistroAutomatico->setEnabled(pCheckBoxRegistroAutomaticoAtivo->isChecked());
    DialogoAlterado = true;
}

void TpFrmDialogoConfigGerais::pRadioGroupFrequenciaRedeClick()
{
    DialogoAlterado = true;
}

void TpFrmDialogoConfigGerais::pGroupBoxCronoEstagiosClick()
{
    DialogoAlterado = true;
}

void TpFrmDialogoConfigGerais::pBotaoCalibrarMonitorClick()
{
    // Without the Kinvex object or its monitor calibrator the button does nothing. Calibration
    // does not mark the dialog as changed.
    if (pKinvex && pKinvex->pCalibradorMonitor)
        TpFrmCalibracaoMonitor::IniciaCalibracao(*pKinvex->pCalibradorMonitor, this);
}

void TpFrmDialogoConfigGerais::pCheckBoxVentilometriaClick()
{
    // The section cannot stay chosen for display once ventilometry is off. Unticking it fires
    // pCheckBoxSecaoClick, which for an unticked box leaves the other sections alone.
    const bool usa = pCheckBoxVentilometria->isChecked();
    if (!usa && pCheckBoxVentilometriaVisivel->isChecked())
        pCheckBoxVentilometriaVisivel->setChecked(false);
    pCheckBoxVentilometriaVisivel->setEnabled(usa);
    DialogoAlterado = true;
}

// ---- "Nomes dos Canais"

void TpFrmDialogoConfigGerais::pEditNomeCanal1_12_13DerChange(QLineEdit *edit)
{
    const std::array<QComboBox *, 3> listas{pComboBoxDerivacao1, pComboBoxDerivacao2, pComboBoxDerivacao3};
    // The chosen derivations are remembered by position before a text changes, since the rename
    // below must not alter the choice.
    std::array<int, 3> indices{};
    for (size_t i = 0; i < 3; ++i)
        indices[i] = listas[i]->currentIndex();
    // "ABCDE" brings the warning and is cut to "ABCD". That setText enters this handler again with
    // 4 characters; the inner run renames the lists, and the outer run then repeats the rename
    // with the same text.
    if (edit->text().size() > 4) {
        platform::ui::MessageBox(LoadStr(37013) + LoadStr(37012), StrId(49941), platform::ui::MessageIcon::Warning);
        edit->setText(edit->text().left(4));
    }
    // Tags count from 1 and list entries from 0, so tag 7 renames entry 6. A missing tag, or one
    // outside 1 to 12, leaves the three lists as they are.
    const QVariant tag = edit->property("Tag");
    const int n = tag.isValid() ? tag.toInt() : 0;
    if (n >= 1 && n <= 12) {
        for (size_t i = 0; i < 3; ++i) {
            if (n - 1 < listas[i]->count())
                listas[i]->setItemText(n - 1, edit->text());
            listas[i]->setCurrentIndex(indices[i]);
        }
    }
    DialogoAlterado = true;
}

void TpFrmDialogoConfigGerais::pButtonDefaultNomesCanais_12_13DerClick()
{
    // The order is that of the channel edits and of NomeCanal13Derivacoes. A name that really
    // changes also fires the edit's handler, which renames the matching list entry.
    static const char *const nomes[13] = {"DI", "DII", "DIII", "aVR", "aVL", "aVF", "V1",
                                          "V2", "V3",  "V4",   "V5",  "V6",  "CM5"};
    for (size_t i = 0; i < 13; ++i)
        pEditNomeCanal_12_13Der[i]->setText(QString::fromLatin1(nomes[i]));
    // Set here as well because setText with the text already shown emits no signal, so pressing
    // the button would otherwise leave no mark.
    DialogoAlterado = true;
}

void TpFrmDialogoConfigGerais::pButtonDefaultNomesCanais_3DerClick()
{
    static const char *const nomes[3] = {"CM5", "D2M", "V2M"};
    for (size_t i = 0; i < 3; ++i)
        pEditNomeCanal_3Der[i]->setText(QString::fromLatin1(nomes[i]));
    DialogoAlterado = true;
}

// ---- "Impressão"

namespace {

// The colour dialog started on `atual`; on OK `aplica` takes the colour and the dialog is marked
// changed.
template <typename Aplica>
void EscolheCor(TpFrmDialogoConfigGerais &d, int atual, Aplica aplica)
{
    // Cancelling gives an empty result, and then neither the sample nor the change mark is
    // touched. A chosen colour goes to the sample control only; CopiaControlesParaConfiguracao
    // reads it from there on OK.
    if (const auto cor = platform::ui::ChooseColor(platform::canvas::TColor(atual))) {
        aplica(int(*cor));
        d.DialogoAlterado = true;
    }
}

} // namespace

void TpFrmDialogoConfigGerais::Button1Click()
{
    EscolheCor(*this, pPanelBarraCabecalho->Color(), [this](int cor) { pPanelBarraCabecalho->SetColor(cor); });
}

void TpFrmDialogoConfigGerais::Button2Click()
{
    EscolheCor(*this, pPanelBarraCabecalho->FontColor(), [this](int cor) { pPanelBarraCabecalho->SetFontColor(cor); });
}

void TpFrmDialogoConfigGerais::Button3Click()
{
    EscolheCor(*this, pPanelBarraBloco->Color(), [this](int cor) { pPanelBarraBloco->SetColor(cor); });
}

void TpFrmDialogoConfigGerais::Button4Click()
{
    EscolheCor(*this, pPanelBarraBloco->FontColor(), [this](int cor) { pPanelBarraBloco->SetFontColor(cor); });
}

void TpFrmDialogoConfigGerais::pButtonFCClick(QPushButton *botao)
{
    // Each colour button with the shape that shows its colour. A new button needs an entry here
    // and one in the connecting loop of LigaPaginas; a button not in the table does nothing.
    const std::array<std::pair<QPushButton *, TFormaCor *>, 6> pares{{{pButtonFC, pShapeFC},
                                                                      {pButtonPas, pShapePas},
                                                                      {pButtonST, pShapeST},
                                                                      {pButtonDP, pShapeDP},
                                                                      {pButtonVE, pShapeVE},
                                                                      {pButtonVECarga, pShapeVECarga}}};
    for (const auto &[b, forma] : pares)
        if (b == botao) {
            // A plain pointer for the lambda, since structured bindings cannot be captured before
            // C++20.
            TFormaCor *f = forma;
            EscolheCor(*this, f->BrushColor(), [f](int cor) { f->SetBrushColor(cor); });
            return;
        }
}

void TpFrmDialogoConfigGerais::pCheckBoxImpressaoNormalClick()
{
    // The two boxes are kept opposite. Ticking "normal" unticks "por imagens", whose handler sets
    // "normal" to ticked again; that is no change, so no further signal comes and the exchange
    // ends.
    pCheckBoxImpressaoPorImagens->setChecked(!pCheckBoxImpressaoNormal->isChecked());
    // Read after the other box has been set, so the resolution list follows the new state.
    pComboBoxResolucaoDasImagensAoImprimir->setEnabled(pCheckBoxImpressaoPorImagens->isChecked());
    DialogoAlterado = true;
}

void TpFrmDialogoConfigGerais::pCheckBoxImpressaoPorImagensClick()
{
    // The mirror of pCheckBoxImpressaoNormalClick: unticking this box ticks the normal one, so one
    // of the two modes remains chosen.
    pCheckBoxImpressaoNormal->setChecked(!pCheckBoxImpressaoPorImagens->isChecked());
    pComboBoxResolucaoDasImagensAoImprimir->setEnabled(pCheckBoxImpressaoPorImagens->isChecked());
    DialogoAlterado = true;
}

// ---- Keys

bool TpFrmDialogoConfigGerais::FormKeyDown(int tecla, Qt::KeyboardModifiers estado)
{
    // Only these four modifiers are compared, so a keypad flag does not matter. Shift+F11 passes,
    // Ctrl+Shift+F11 does not.
    const Qt::KeyboardModifiers teclasDeEstado = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (tecla != Qt::Key_F11 || (estado & teclasDeEstado) != Qt::ShiftModifier)
        return false;
    // The callback may be empty; the key is consumed all the same.
    if (MostraConfiguracaoDicom)
        MostraConfiguracaoDicom();
    return true;
}

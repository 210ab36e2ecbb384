/*
 * Builds the report window and runs its life around one exam record: construction creates and
 * wires the controls, showing and activating put the record into editing, saving posts it, and
 * closing posts or cancels it. The edit is bound to the record's Laudo field, so no code here
 * copies the text by hand. The enabled state of pBotaoSalvar doubles as the mark of unsaved
 * changes: typing sets it, showing and a successful post clear it, and FormCloseQuery reads it.
 * The counter recarregando keeps text reloads caused by the window's own state changes from
 * setting that mark.
 */
#include "reports/TpFrmLaudo.h"

#include "components/TDBRichEditRyq.h"
#include "components/TRichEditRyq.h"
#include "platform/db/TClientDataSet.h"
#include "platform/ini/TIniFile.h"
#include "platform/text/StringTable.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageNumbers.h"
#include "platform/ui/WindowMessage.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TErgometria.h"
#include "reports/FerramentasDeTexto.h"
#include "reports/TpFrmFraseLaudo.h"
#include "settings/TpFrmDialogoConfigGerais.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSaveFile>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using platform::db::TClientDataSet;
using platform::db::TDataSetState;
using platform::text::StrId;
namespace ui = platform::ui;

TpFrmLaudo *pFrmLaudo = nullptr;

namespace {

// Goes with one of the Linha numbers below into MostraErroBaseDeDados, so that an error report
// names both the unit and the step that failed.
const QString Unidade = QStringLiteral("frmLaudo20");
constexpr StrId TextoTitulo{30384};          // "Laudo - "
constexpr StrId TextoModificado{90263};      // "O Laudo atual foi modificado. \nDeseja salvar as alterações?"
constexpr StrId TextoNaoArrasta{90264};      // "Não é possível arrastar.\n\nErro:\n"
// The Linha values are fixed step identifiers for error reports, not positions in the present
// source. They must stay distinct where steps are to be told apart; FormShow uses
// LinhaEdicaoMostra for both its filter and its edit.
constexpr int LinhaEdicaoAtivacao = 104;
constexpr int LinhaEdicaoMostra = 162;
constexpr int LinhaCancelamentoNao = 207;
constexpr int LinhaCancelamentoSemAlteracao = 222;
constexpr int LinhaGravacaoLaudo = 1272;
constexpr int LinhaStatusDicom = 1294;
constexpr int LinhaEdicaoAposSalvar = 1310;
// Width in pixels of the strip along the group box's right edge that counts as the divider.
// CriaControles keeps the tree off this strip and eventFilter tests the mouse against it, so both
// must use the same value.
constexpr int MargemDivisor = 4;

// Reads the global anew at each call and may return null, so callers test it before using a
// dataset.
TpDataModuleKinvexFirebird *Modulo() { return pDataModuleKinvexFirebird; }

// Set while this window moves the exam record between states: the edit then reloads the text
// from the row, which is no change of the user's.
int recarregando = 0;
// Holds the counter up for one scope. The destructor lowers it on the exception path too, and a
// counter instead of a flag lets scopes nest without the inner one ending the outer one's
// protection.
struct Recarga {
    Recarga() { ++recarregando; }
    ~Recarga() { --recarregando; }
};

bool EmEdicao(const TClientDataSet &d)
{
    return d.State() == TDataSetState::dsEdit || d.State() == TDataSetState::dsInsert;
}

// The exam record with a row to work on, or null.
TClientDataSet *Ergometrias()
{
    if (!Modulo())
        return nullptr;
    TClientDataSet &e = Modulo()->pClientDataSetErgometrias;
    // The editing test comes first so that a row still being inserted counts even if the dataset
    // reports itself empty. The address points into the data module, so the caller must not keep
    // it beyond the module's life.
    return e.Active() && (EmEdicao(e) || !e.IsEmpty()) ? &e : nullptr;
}

// Puts the exam record into editing unless it already is; a database error is reported with
// the step's line.
void EditaErgometria(int linha)
{
    TClientDataSet *e = Ergometrias();
    if (!e || EmEdicao(*e))
        return;
    // Must exist before Edit, because the bound edit may reload its text during that call and
    // textChanged would then take the reload for typing.
    const Recarga recarga;
    try {
        e->Edit();
    } catch (const std::exception &erro) {
        Modulo()->MostraErroBaseDeDados(erro, *e, Unidade, linha);
    }
}

// Drops the unsaved changes of the exam row. Without a row, or with one not in editing, it does
// nothing, so the close path can call it without checking the state first.
void CancelaErgometria(int linha)
{
    TClientDataSet *e = Ergometrias();
    if (!e || !EmEdicao(*e))
        return;
    const Recarga recarga;
    try {
        e->Cancel();
    } catch (const std::exception &erro) {
        Modulo()->MostraErroBaseDeDados(erro, *e, Unidade, linha);
    }
}

} // namespace

// The order of the steps matters: CriaMenu attaches actions to the tree made by CriaControles,
// LigaEditor and AtualizaBotoes work with buttons made by CriaBarras, and RestauraBarras can only
// place toolbars that already exist. Setting criado_ comes last because eventFilter compares
// against control pointers that have no value until then.
TpFrmLaudo::TpFrmLaudo(QWidget *owner) : QMainWindow(owner, Qt::Window)
{
    setObjectName(QStringLiteral("pFrmLaudo"));
    setWindowTitle(QStringLiteral("Laudo"));
    resize(1010, 600);
    CriaControles();
    CriaMenu();
    CriaBarras();
    LigaEditor();
    DefineLarguraPapel(LarguraPapel);
    AtualizaBotoes();
    RestauraBarras();
    criado_ = true;
}

TpFrmLaudo::~TpFrmLaudo()
{
    // The layout has to be read here, while the toolbars are still alive; Qt deletes the child
    // widgets after this body, in the base destructor.
    SalvaBarras();
    // The global is cleared only when it points to this window, so destroying another instance
    // leaves it as it is.
    if (pFrmLaudo == this)
        pFrmLaudo = nullptr;
}

// Each widget gets a parent here, so Qt frees them all with the window. The sheet, the report edit
// and the horizontal scroll bar sit in pPanelTexto without a layout, which is why that panel's
// resize is caught in eventFilter and passed to RedimensionaTexto.
void TpFrmLaudo::CriaControles()
{
    auto *central = new QWidget(this);
    auto *linha = new QHBoxLayout(central);
    linha->setContentsMargins(2, 2, 2, 2);
    linha->setSpacing(2);

    // The tree panel; its right edge is dragged to change its width.
    pPanelArvore = new QWidget(central);
    pPanelArvore->setObjectName(QStringLiteral("pPanelArvore"));
    pPanelArvore->setFixedWidth(260);
    pGroupBoxArvore = new QGroupBox(QStringLiteral("Frases"), pPanelArvore);
    pGroupBoxArvore->setObjectName(QStringLiteral("pGroupBoxArvore"));
    // Without tracking, Qt sends move events only while a button is down, and the cursor could not
    // change when the pointer merely passes over the edge.
    pGroupBoxArvore->setMouseTracking(true);
    pGroupBoxArvore->installEventFilter(this);
    pGroupBoxArvore->setStatusTip(QString::fromUtf8("Arraste a borda direita para alterar a largura da árvore"));
    auto *painel = new QVBoxLayout(pPanelArvore);
    painel->setContentsMargins(0, 0, 0, 0);
    painel->addWidget(pGroupBoxArvore);
    auto *grupo = new QVBoxLayout(pGroupBoxArvore);
    // The right margin is 4 + 2 = 6 pixels, so the tree never covers the 4-pixel divider strip.
    // Mouse events there reach the group box, whose filter handles the drag, and not the tree.
    grupo->setContentsMargins(4, 4, MargemDivisor + 2, 4);
    pArvoreFrases = CriaArvore(pGroupBoxArvore);
    grupo->addWidget(pArvoreFrases);

    // The text panel: a grey background with the white sheet and the report edit on it.
    pPanelTexto = new QWidget(central);
    pPanelTexto->setObjectName(QStringLiteral("pPanelTexto"));
    pPanelTexto->setAutoFillBackground(true);
    QPalette cinza = pPanelTexto->palette();
    cinza.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    pPanelTexto->setPalette(cinza);
    pPanelTexto->installEventFilter(this);
    pPanelFolha = new QFrame(pPanelTexto);
    pPanelFolha->setObjectName(QStringLiteral("pPanelFolha"));
    pPanelFolha->setAutoFillBackground(true);
    QPalette branco = pPanelFolha->palette();
    branco.setColor(QPalette::Window, Qt::white);
    pPanelFolha->setPalette(branco);
    pPanelFolha->setFrameShape(QFrame::Box);
    pDBRichEditLaudo = new TDBRichEditRyq(pPanelTexto);
    pDBRichEditLaudo->setObjectName(QStringLiteral("pDBRichEditLaudo"));
    pDBRichEditLaudo->setFrameShape(QFrame::NoFrame);
    // The edit's own bars stay hidden because the window's two scroll bars, connected below, drive
    // the position of the text.
    pDBRichEditLaudo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pDBRichEditLaudo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pDBRichEditLaudo->setAcceptDrops(true);
    pDBRichEditLaudo->installEventFilter(this);
    // Both objects need the filter: key events arrive at the edit itself, while mouse and drop
    // events of a scroll area arrive at its viewport.
    pDBRichEditLaudo->viewport()->installEventFilter(this);
    pScrollBarHorizontal = new QScrollBar(Qt::Horizontal, pPanelTexto);
    pScrollBarHorizontal->setObjectName(QStringLiteral("pScrollBarHorizontal"));
    pScrollBarVertical = new QScrollBar(Qt::Vertical, central);
    pScrollBarVertical->setObjectName(QStringLiteral("pScrollBarVertical"));
    connect(pScrollBarHorizontal, &QScrollBar::valueChanged, this, [this](int p) { RolagemHorizontal(p); });
    connect(pScrollBarVertical, &QScrollBar::valueChanged, this, [this](int p) { RolagemVertical(p); });

    linha->addWidget(pPanelArvore);
    linha->addWidget(pPanelTexto, 1);
    linha->addWidget(pScrollBarVertical);
    setCentralWidget(central);

    // The hidden edits of the phrase being inserted and of an imported phrase's plain text.
    pDBRichEditFrase = new TDBRichEditRyq(this);
    pDBRichEditFrase->setObjectName(QStringLiteral("pDBRichEditFrase"));
    pDBRichEditFrase->hide();
    pFrase = new TRichEditRyq(this);
    pFrase->setObjectName(QStringLiteral("pFrase"));
    pFrase->hide();

    statusBar()->setObjectName(QStringLiteral("pStatusBar"));
}

void TpFrmLaudo::CriaMenu()
{
    pPopupMenuArvore = new QMenu(QString::fromUtf8("&Frases"), this);
    pPopupMenuArvore->setObjectName(QStringLiteral("pPopupMenuArvore"));
    // Makes a menu item whose action runs with this window as context object, so the connection
    // ends when the window is destroyed.
    auto item = [this](const char *nome, const QString &texto, auto acao) {
        QAction *a = pPopupMenuArvore->addAction(texto);
        a->setObjectName(QString::fromLatin1(nome));
        connect(a, &QAction::triggered, this, acao);
        return a;
    };
    pMenuItemInserirFrase = item("pMenuItemInserirFrase", QStringLiteral("Inserir Frase no &Texto"),
                                 [this] { InsereFrase(pDBRichEditLaudo); });
    pMenuItemCriarFrase = item("pMenuItemCriarFrase", QStringLiteral("Criar nova &Frase"), [this] { CriaFrase(); });
    pMenuItemCriarGrupo = item("pMenuItemCriarGrupo", QStringLiteral("&Criar novo Grupo de Frases"), [this] { CriaGrupo(); });
    pMenuItemObservarFrase = item("pMenuItemObservarFrase", QString::fromUtf8("&Observar conteúdo da Frase"),
                                  [this] { AbreFrase(); });
    pMenuItemDeletar = item("pMenuItemDeletar", QStringLiteral("&Deletar"), [this] { Deleta(); });
    pMenuItemRenomear = item("pMenuItemRenomear", QStringLiteral("Re&nomear"), [this] { Renomeia(); });
    pPopupMenuArvore->addSeparator();
    pMenuItemAtualizarArvore = item("pMenuItemAtualizarArvore", QString::fromUtf8("&Atualizar Árvore"),
                                    [this] { MontaArvore(); });
    pPopupMenuArvore->addSeparator();
    pMenuItemExportarFrases = item("pMenuItemExportarFrases", QStringLiteral("Exportar Frases"), [this] { MenuExportar(); });
    pMenuItemImportarFrases = item("pMenuItemImportarFrases", QStringLiteral("Importar Frases"), [this] { MenuImportar(); });
    // Runs before each opening, whether from the menu bar, a right click on the tree or the
    // toolbar button, since all three share this one QMenu.
    connect(pPopupMenuArvore, &QMenu::aboutToShow, this, [this] { PreparaMenu(); });

    // Alt+O and Alt+N work on the tree without the menu open.
    auto *observa = new QAction(this);
    observa->setShortcut(QKeySequence(Qt::ALT | Qt::Key_O));
    connect(observa, &QAction::triggered, this, [this] { AbreFrase(); });
    auto *renomeia = new QAction(this);
    renomeia->setShortcut(QKeySequence(Qt::ALT | Qt::Key_N));
    connect(renomeia, &QAction::triggered, this, [this] { Renomeia(); });
    // An action's shortcut works only once the action belongs to a widget. With Qt's default
    // shortcut context these two then respond anywhere in the window while it is active, not just
    // with the focus in the tree.
    pArvoreFrases->addActions({observa, renomeia});

    pMenuLaudo = menuBar();
    pMenuLaudo->setObjectName(QStringLiteral("pMenuLaudo"));
    pMenuLaudo->addMenu(pPopupMenuArvore);

    pArvoreFrases->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pArvoreFrases, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        // The node under the pointer becomes current before the menu opens, so the commands act on
        // the node clicked. A click on empty space keeps the current node.
        if (QTreeWidgetItem *no = pArvoreFrases->itemAt(p))
            pArvoreFrases->setCurrentItem(no);
        // For a scroll area the signal's point is in viewport coordinates; mapping it from the
        // tree itself would shift the menu by the frame and header.
        pPopupMenuArvore->popup(pArvoreFrases->viewport()->mapToGlobal(p));
    });
}

void TpFrmLaudo::CriaBarras()
{
    pToolbarNavegacao = addToolBar(QString::fromUtf8("Navegação"));
    // saveState and restoreState recognise toolbars by object name. Changing either name makes
    // layouts already stored stop applying to that toolbar.
    pToolbarNavegacao->setObjectName(QStringLiteral("pToolbarNavegacao"));
    pToolbarFormatacao = addToolBar(QString::fromUtf8("Formatação"));
    pToolbarFormatacao->setObjectName(QStringLiteral("pToolbarFormatacao"));
    for (QToolBar *b : {pToolbarNavegacao, pToolbarFormatacao})
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);

    // With fixo true the button is checkable and stays down, as the format buttons do; with false
    // it is a plain command.
    auto botao = [](QToolBar *barra, const char *nome, const QString &texto, const QString &dica, bool fixo) {
        QAction *a = barra->addAction(texto);
        a->setObjectName(QString::fromLatin1(nome));
        a->setStatusTip(dica);
        a->setCheckable(fixo);
        return a;
    };
    pBotaoSalvar = botao(pToolbarNavegacao, "pBotaoSalvar", QStringLiteral("&Salvar"), QStringLiteral("Salva o laudo"), false);
    pBotaoArvore = botao(pToolbarNavegacao, "pBotaoArvore", QString::fromUtf8("Árvore"),
                         QString::fromUtf8("Abre o menu da árvore de frases"), false);
    pBotaoRecortar = botao(pToolbarNavegacao, "pBotaoRecortar", QStringLiteral("&Recort."),
                           QStringLiteral("Recorta o texto selecionado"), false);
    pBotaoCopiar = botao(pToolbarNavegacao, "pBotaoCopiar", QStringLiteral("&Copiar"),
                         QStringLiteral("Copia o texto selecionado"), false);
    pBotaoColar = botao(pToolbarNavegacao, "pBotaoColar", QStringLiteral("C&olar"),
                        QString::fromUtf8("Cola o texto da área de transferência"), false);
    pBotaoSair = botao(pToolbarNavegacao, "pBotaoSair", QStringLiteral("Sair"), QStringLiteral("Fecha o laudo"), false);
    pBotaoCalculos = botao(pToolbarNavegacao, "pBotaoCalculos", QString::fromUtf8("Cálculos"),
                           QString::fromUtf8("Revisão dos cálculos do exame"), false);

    pBotaoFonte = botao(pToolbarFormatacao, "pBotaoFonte", QStringLiteral("&Fonte"),
                        QStringLiteral("Altera a fonte do texto selecionado"), false);
    pComboBoxListaDeFontes = new QComboBox(pToolbarFormatacao);
    pComboBoxListaDeFontes->setObjectName(QStringLiteral("pComboBoxListaDeFontes"));
    pComboBoxListaDeFontes->setEditable(true); // only to show a face the list lacks; typing is ignored
    pComboBoxListaDeFontes->lineEdit()->setReadOnly(true);
    pComboBoxListaDeFontes->setInsertPolicy(QComboBox::NoInsert);
    pComboBoxListaDeFontes->addItems(laudo::ListaDeFontes());
    pComboBoxListaDeFontes->setMinimumContentsLength(16);
    pComboBoxListaDeFontes->setStatusTip(QStringLiteral("Fonte do texto selecionado"));
    pToolbarFormatacao->addWidget(pComboBoxListaDeFontes);
    // The starting text matches the initial value 8 of posicaoUpDown_; change both together.
    pEditTamanhoFonte = new QLineEdit(QStringLiteral("8"), pToolbarFormatacao);
    pEditTamanhoFonte->setObjectName(QStringLiteral("pEditTamanhoFonte"));
    // Two characters are enough for the largest size accepted, 99.
    pEditTamanhoFonte->setMaxLength(2);
    pEditTamanhoFonte->setFixedWidth(pEditTamanhoFonte->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 12);
    pEditTamanhoFonte->setStatusTip(QStringLiteral("Tamanho da fonte do texto selecionado"));
    pEditTamanhoFonte->installEventFilter(this);
    pToolbarFormatacao->addWidget(pEditTamanhoFonte);
    auto *setas = new QWidget(pToolbarFormatacao);
    auto *colunaSetas = new QVBoxLayout(setas);
    colunaSetas->setContentsMargins(0, 0, 0, 0);
    colunaSetas->setSpacing(0);
    pUpDownMais = new QToolButton(setas);
    pUpDownMais->setObjectName(QStringLiteral("pUpDownMais"));
    pUpDownMais->setArrowType(Qt::UpArrow);
    pUpDownMenos = new QToolButton(setas);
    pUpDownMenos->setObjectName(QStringLiteral("pUpDownMenos"));
    pUpDownMenos->setArrowType(Qt::DownArrow);
    for (QToolButton *s : {pUpDownMais, pUpDownMenos}) {
        s->setFixedSize(16, 11);
        colunaSetas->addWidget(s);
    }
    pToolbarFormatacao->addWidget(setas);
    pBotaoNegrito = botao(pToolbarFormatacao, "pBotaoNegrito", QStringLiteral("Negrito"),
                          QStringLiteral("Formata texto selecionado com negrito"), true);
    pBotaoItalico = botao(pToolbarFormatacao, "pBotaoItalico", QString::fromUtf8("Itálico"),
                          QString::fromUtf8("Formata texto selecionado com itálico"), true);
    pBotaoSublinhado = botao(pToolbarFormatacao, "pBotaoSublinhado", QStringLiteral("Sublin."),
                             QStringLiteral("Formata texto selecionado com sublinhado"), true);
    pBotaoAlinharEsquerda = botao(pToolbarFormatacao, "pBotaoAlinharEsquerda", QStringLiteral("Al.Esq."),
                                  QString::fromUtf8("Alinha o parágrafo à esquerda"), true);
    pBotaoCentralizar = botao(pToolbarFormatacao, "pBotaoCentralizar", QStringLiteral("Centr."),
                              QString::fromUtf8("Centraliza o parágrafo"), true);
    pBotaoAlinharDireita = botao(pToolbarFormatacao, "pBotaoAlinharDireita", QStringLiteral("Al.Dir."),
                                 QString::fromUtf8("Alinha o parágrafo à direita"), true);
    pBotaoTopicos = botao(pToolbarFormatacao, "pBotaoTopicos", QString::fromUtf8("Tópic."),
                          QString::fromUtf8("Formata o parágrafo em tópicos"), true);
    // An action group is exclusive by default, so checking one alignment unchecks the other two
    // and a paragraph shows exactly one.
    auto *alinhamentos = new QActionGroup(this);
    for (QAction *a : {pBotaoAlinharEsquerda, pBotaoCentralizar, pBotaoAlinharDireita})
        alinhamentos->addAction(a);

    // Nothing is unsaved yet. Code that enables or disables this button also decides whether
    // closing asks the user to save, so do not switch it for purely visual reasons.
    pBotaoSalvar->setEnabled(false);
    connect(pBotaoSalvar, &QAction::triggered, this, [this] { BotaoSalvarClick(); });
    connect(pBotaoArvore, &QAction::triggered, this, [this] {
        QWidget *w = pToolbarNavegacao->widgetForAction(pBotaoArvore);
        // The menu opens just below the button. If the action has no widget on the toolbar, the
        // mouse position is used instead.
        pPopupMenuArvore->popup(w ? w->mapToGlobal(QPoint(0, w->height())) : QCursor::pos());
    });
    connect(pBotaoRecortar, &QAction::triggered, pDBRichEditLaudo, &QTextEdit::cut);
    connect(pBotaoCopiar, &QAction::triggered, pDBRichEditLaudo, &QTextEdit::copy);
    connect(pBotaoColar, &QAction::triggered, pDBRichEditLaudo, &QTextEdit::paste);
    connect(pBotaoSair, &QAction::triggered, this, &QWidget::close);
    connect(pBotaoCalculos, &QAction::triggered, this, [this] { AbreRevisaoCalculos(); });
    connect(pBotaoFonte, &QAction::triggered, this, [this] { EscolheFonte(); });
    // The signal triggered comes from the user's action and not from setChecked, so buttons can be
    // checked to follow the selection without formatting the text again.
    for (QAction *a : {pBotaoNegrito, pBotaoItalico, pBotaoSublinhado})
        connect(a, &QAction::triggered, this, [this, a](bool ligado) { AplicaEstilo(a, ligado); });
    const std::pair<QAction *, Qt::Alignment> alinhar[] = {{pBotaoAlinharEsquerda, Qt::AlignLeft},
                                                          {pBotaoCentralizar, Qt::AlignHCenter},
                                                          {pBotaoAlinharDireita, Qt::AlignRight}};
    // The init-captures copy the pair's values into the lambda. It runs long after the local array
    // is gone, and before C++20 a structured binding could not be captured directly.
    for (auto [a, al] : alinhar)
        connect(a, &QAction::triggered, this, [this, a = a, al = al] { Alinha(a, al); });
    connect(pBotaoTopicos, &QAction::triggered, this, [this](bool ligado) { Topicos(ligado); });
    // textActivated is emitted only for a choice by the user, so showing the selection's font in
    // the box does not apply it to the text.
    connect(pComboBoxListaDeFontes, &QComboBox::textActivated, this, [this](const QString &f) { AplicaFamilia(f); });
    connect(pUpDownMais, &QToolButton::clicked, this, [this] { MoveUpDown(+1); });
    connect(pUpDownMenos, &QToolButton::clicked, this, [this] { MoveUpDown(-1); });
}

void TpFrmLaudo::LigaEditor()
{
    // Without the data module both edits stay unbound, but the signals below are still connected
    // and the buttons keep working from the text alone.
    if (Modulo()) {
        pDBRichEditLaudo->LigaCampo(&Modulo()->pClientDataSetErgometrias, QStringLiteral("Laudo"));
        pDBRichEditFrase->LigaCampo(&Modulo()->pClientDataSetFrases, QStringLiteral("Texto"));
    }
    connect(pDBRichEditLaudo, &QTextEdit::selectionChanged, this, [this] { AtualizaBotoes(); });
    connect(pDBRichEditLaudo, &QTextEdit::cursorPositionChanged, this, [this] { AtualizaBotoes(); });
    // The clipboard outlives the window. Passing this as context removes the connection when the
    // window is destroyed.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { AtualizaBotoes(); });
    connect(pDBRichEditLaudo, &QTextEdit::textChanged, this, [this] {
        // Two conditions keep loads apart from typing: the document must be marked modified and no
        // Recarga may be active. The scroll bars are adjusted in either case, because a loaded
        // text changes the height as well.
        if (pDBRichEditLaudo->document()->isModified() && recarregando == 0)
            HabilitaSalvar();
        AjustaBarrasDeRolagem();
    });
}

void TpFrmLaudo::HabilitaAtualizaArvore() { pMenuItemAtualizarArvore->setEnabled(true); }

void TpFrmLaudo::DesabilitaAtualizaArvore() { pMenuItemAtualizarArvore->setEnabled(false); }

void TpFrmLaudo::HabilitaSalvar() { pBotaoSalvar->setEnabled(true); }

// ---- Showing, activation, closing ----

void TpFrmLaudo::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimised window.
    // Running FormShow then would clear the mark of unsaved changes in the middle of the user's
    // work.
    if (!event->spontaneous())
        FormShow();
}

void TpFrmLaudo::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Qt sends the same event for gaining and losing activation; isActiveWindow tells which of the
    // two has happened.
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            FormActivate();
        else
            FormDeactivate();
    }
}

// Prepares the window for the current patient and exam. It takes the name for the title, limits
// the phrases to the report's own, puts the exam row into editing and ends with the text marked as
// unchanged.
void TpFrmLaudo::FormShow()
{
    if (Modulo()) {
        TClientDataSet &pacientes = Modulo()->pClientDataSetPacientes;
        NomePaciente = pacientes.Active() && !pacientes.IsEmpty()
                           ? pacientes.FieldByName(QStringLiteral("Nome")).AsString()
                           : QString();
        TClientDataSet &frases = Modulo()->pClientDataSetFrases;
        try {
            // The phrase dataset holds other super groups too; the filter leaves only the rows of
            // this window. A failure is reported and the showing goes on.
            frases.SetFilter(QStringLiteral("SuperGrupo = 'Laudo'"));
            frases.SetFiltered(true);
        } catch (const std::exception &erro) {
            Modulo()->MostraErroBaseDeDados(erro, frases, Unidade, LinhaEdicaoMostra);
        }
        frases.SetTag(5);
    }
    setWindowTitle(platform::text::LoadStr(TextoTitulo) + NomePaciente);
    EditaErgometria(LinhaEdicaoMostra);
    // Each pointer is tested before the next is used, so with no settings window or no ini file
    // the review does not open by itself. A missing key also reads as false.
    const bool revisao = pFrmDialogoConfigGerais && pFrmDialogoConfigGerais->ArquivoIni
                         && pFrmDialogoConfigGerais->ArquivoIni->ReadBool(QStringLiteral("Geral"),
                                                                          QStringLiteral("RevisaoCalculos"), false);
    if (pBotaoCalculos->isEnabled() && revisao)
        AbreRevisaoCalculos();
    // Has to come after the edit and the review above, so that text set by those steps does not
    // count as an unsaved change.
    pDBRichEditLaudo->document()->setModified(false);
    pBotaoSalvar->setEnabled(false);
}

void TpFrmLaudo::FormActivate()
{
    // The tree is built at the first activation that finds the phrase dataset open. While it is
    // closed the flag stays true and the next activation tries again; later activations skip the
    // rebuild.
    if (ArvorePendente && Modulo() && Modulo()->pClientDataSetFrases.Active()) {
        MontaArvore();
        ArvorePendente = false;
    }
    // The row may have left editing while another window was in front. If it is still in editing
    // the call does nothing and the typed text stays.
    EditaErgometria(LinhaEdicaoAtivacao);
    const int fase = pFrmDialogoConfigGerais ? pFrmDialogoConfigGerais->Fase : 0;
    const int estado = pFrmDialogoConfigGerais ? pFrmDialogoConfigGerais->EstadoExame : 0;
    // Phase 40 alone is enough, and so is state 20 or 30. For example, phase 0 with state 20
    // enables the button, while the fallback values 0 and 0 disable it.
    pBotaoCalculos->setEnabled(fase == 40 || estado == 30 || estado == 20);
}

void TpFrmLaudo::FormDeactivate() { pBotaoCalculos->setEnabled(false); }

void TpFrmLaudo::AbreRevisaoCalculos()
{
    // Calling an empty std::function throws, so an unset hook is tested for here.
    if (RevisaoCalculos)
        RevisaoCalculos(this);
}

// Returns whether the window may close. With nothing unsaved it cancels the edit opened by
// FormShow or FormActivate, so the exam row is not left in editing, and asks nothing.
bool TpFrmLaudo::FormCloseQuery()
{
    if (!pBotaoSalvar->isEnabled()) {
        CancelaErgometria(LinhaCancelamentoSemAlteracao);
        return true;
    }
    switch (ui::MessageBox(TextoModificado, QStringLiteral("Salvar"), ui::MessageIcon::Question,
                           ui::MessageButtons::YesNoCancel)) {
    case ui::mrYes: SalvaLaudo(); return true;
    case ui::mrNo: CancelaErgometria(LinhaCancelamentoNao); return true;
    // Cancel, or any answer other than Yes or No, keeps the window open with the row still in
    // editing and the text untouched.
    default: return false;
    }
}

void TpFrmLaudo::FormClose()
{
    if (JanelaPrincipal != nullptr)
        ui::PostMessage(JanelaPrincipal, ui::WM_LAUDO_FECHADO, 0, 0);
}

void TpFrmLaudo::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    // The main window is told only after the close has been accepted; a close refused by the user
    // or by the base class posts nothing.
    if (event->isAccepted())
        FormClose();
}

// ---- Saving ----

void TpFrmLaudo::SalvaLaudo()
{
    TClientDataSet *e = Ergometrias();
    if (e && EmEdicao(*e)) {
        const Recarga recarga;
        try {
            e->Post();
            // Reached only when Post did not throw. After a failed post the button stays enabled,
            // so the text still counts as unsaved.
            pDBRichEditLaudo->document()->setModified(false);
            pBotaoSalvar->setEnabled(false);
        } catch (const std::exception &erro) {
            Modulo()->MostraErroBaseDeDados(erro, *e, Unidade, LinhaGravacaoLaudo);
        }
    }
    // This part runs even when the exam row was not in editing. It ends here without a row,
    // without an exam object, or when the exam's DICOM number is 0.
    if (!e || !Exame || Exame->GetDcmExameDicom() == 0)
        return;
    TClientDataSet &exames = Modulo()->pClientDataSetExames;
    try {
        // Edit is called only when needed, since the exam dataset may already be in editing
        // through another part of the program. The status is set between Edit and Post so that it
        // is stored with the row.
        if (!EmEdicao(exames))
            exames.Edit();
        // An empty report is one without text: a field never written, or a text the user
        // emptied (the edit still stores an empty document then).
        const bool vazio = e->FieldByName(QStringLiteral("Laudo")).IsNull()
                           || pDBRichEditLaudo->document()->toPlainText().trimmed().isEmpty();
        // A null field gives 0 without looking at the text. Otherwise the trimmed text decides: a
        // report of only spaces and line breaks gives 0, and a single word gives 1.
        Exame->SetDcmStatusExame(vazio ? 0 : 1);
        exames.Post();
    } catch (const std::exception &erro) {
        Modulo()->MostraErroBaseDeDados(erro, exames, Unidade, LinhaStatusDicom);
    }
}

void TpFrmLaudo::BotaoSalvarClick()
{
    SalvaLaudo();
    // Post takes the row out of editing, so it is put back at once and the user can go on typing.
    // The close path calls SalvaLaudo directly because there the row should stay posted.
    EditaErgometria(LinhaEdicaoAposSalvar);
}

// ---- The toolbar layout, kept per user ----

QString TpFrmLaudo::ArquivoBarras()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Vestrano/Kinvex/Laudo.barras");
}

void TpFrmLaudo::SalvaBarras() const
{
    const QString arquivo = ArquivoBarras();
    // If the folder cannot be created the layout is simply not kept; this also runs from the
    // destructor, where a message would be out of place.
    if (!QDir().mkpath(QFileInfo(arquivo).absolutePath()))
        return;
    // QSaveFile writes to a temporary file and replaces the old one only at commit, so an
    // interrupted write leaves the previous layout whole.
    QSaveFile f(arquivo);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(saveState());
        f.commit();
    }
}

void TpFrmLaudo::RestauraBarras()
{
    QFile f(ArquivoBarras());
    // The read stops at 65536 bytes, whatever the file's size. On the first run there is no file
    // and the toolbars keep the order in which CriaBarras added them.
    if (f.open(QIODevice::ReadOnly))
        restoreState(f.read(64 * 1024)); // a state Qt does not recognise changes nothing
}

// ---- The tree panel's right edge ----

bool TpFrmLaudo::eventFilter(QObject *watched, QEvent *event)
{
    // The filters are installed during construction, before every control exists, so until criado_
    // is set no pointer below may be compared.
    if (!criado_)
        return QMainWindow::eventFilter(watched, event);
    if (watched == pGroupBoxArvore) {
        // The cast is made before the event type is known, so m may be used only after a check
        // that this is a mouse event. The && below gives that order: its range covers press,
        // release, double click and move. With a box 260 pixels wide, x from 256 on is the edge.
        const auto *m = static_cast<QMouseEvent *>(event);
        const bool naBorda = [&] {
            return event->type() >= QEvent::MouseButtonPress && event->type() <= QEvent::MouseMove
                   && m->position().x() >= pGroupBoxArvore->width() - MargemDivisor;
        }();
        try {
            switch (event->type()) {
            case QEvent::MouseMove:
                if (ArrastandoDivisor) {
                    // The pointer's x in window coordinates serves as the panel width, as the
                    // panel starts at the window's left side. In a window 1010 wide the result
                    // lies between 10 and 990. The inner max keeps the upper limit from falling
                    // below 10, which std::clamp requires.
                    const int largura = std::clamp(int(pGroupBoxArvore->mapTo(this, m->position().toPoint()).x()), 10,
                                                   std::max(10, width() - 20));
                    pPanelArvore->setFixedWidth(largura);
                } else {
                    pGroupBoxArvore->setCursor(naBorda ? Qt::SplitHCursor : Qt::ArrowCursor);
                }
                break;
            case QEvent::MouseButtonPress:
                if (naBorda && m->button() == Qt::LeftButton)
                    ArrastandoDivisor = true;
                break;
            // Any button's release ends the drag, wherever the pointer is; Qt keeps sending the
            // mouse events to the pressed widget until then.
            case QEvent::MouseButtonRelease: ArrastandoDivisor = false; break;
            default: break;
            }
        } catch (const std::exception &erro) {
            // The drag ends before the message opens, because the box runs its own event loop and
            // later moves would go on resizing the panel.
            ArrastandoDivisor = false;
            ui::MessageBox(platform::text::LoadStr(TextoNaoArrasta) + QString::fromLocal8Bit(erro.what()),
                           QStringLiteral("Erro"), ui::MessageIcon::Warning);
        }
        return false;
    }
    if (watched == pPanelTexto && event->type() == QEvent::Resize) {
        RedimensionaTexto();
        return false;
    }
    // The visibility test keeps the size check, which can show a message, from running when the
    // focus is lost because the window is being hidden.
    if (watched == pEditTamanhoFonte && event->type() == QEvent::FocusOut && isVisible()) {
        if (laudo::SaidaDoFoco(*event))
            ConfereTamanho();
        return false;
    }
    // Home and End can make the edit scroll itself sideways to show the caret. Once the key is
    // released, the position of the window's own bar is applied again so that text and bar agree.
    if (watched == pDBRichEditLaudo && event->type() == QEvent::KeyRelease) {
        const int tecla = static_cast<QKeyEvent *>(event)->key();
        if (tecla == Qt::Key_Home || tecla == Qt::Key_End)
            RolagemHorizontal(pScrollBarHorizontal->value());
        return false;
    }
    // When SoltaNoLaudo takes the event, true is returned so that the edit does not also handle it
    // by itself.
    if (watched == pDBRichEditLaudo->viewport() && SoltaNoLaudo(event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

// The main window's commands: the menu bar, the toolbar, the trace pop-up menu and the
// function keys; view switching, the settings pages, the about box, the background colour and
// the print commands. Window thread only.

#include "monitor/TpJanelaMonitorECG.h"
#include "components/TKinvex.h"
#include "devices/TEletro.h"
#include "devices/TpFrmP300.h"
#include "patients/TpFrmBibliotecaUmaLinha.h"
#include "records/TpFrmConfigurarBaseDeDados.h"
#include "platform/timer/WindowTimer.h"
#include "components/TCanalECG.h"
#include "components/TCanalPanel.h"
#include "components/TNAXCGauge.h"
#include "monitor/DialogosDoExame.h"
#include "monitor/TpFrmSplashKinvex.h"
#include "platform/canvas/TCanvasPanel.h"
#include "platform/print/Impressoras.h"
#include "platform/text/StringTable.h"
#include "platform/ui/Choosers.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrinterSetup.h"
#include "reports/TpFrmCentralDeImpressao.h"
#include "reports/TpFrmImpressao.h"
#include "reports/TpFrmLaudo.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TRitmoOnLine.h"
#include "review/TpFrmCalculos.h"
#include "review/TpFrmGraficos.h"
#include "review/TpFrmRegistros.h"
#include "review/TpFrmRitmo.h"
#include "review/TpFrmTabela.h"
#include "settings/ControlesConfiguracao.h"
#include "settings/TpFrmDialogoConfigCanal.h"
#include "settings/TpFrmDialogoConfigGerais.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPrinter>
#include <QScreen>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <memory>
#include <utility>

using platform::text::LoadStr;
namespace ui = platform::ui;

// Turns the window's menu items, toolbar buttons, pop-up menu, function keys and pane clicks into
// calls on the window's handlers. CriaMenus creates or reuses the actions, fills the menus and
// toolbar, then binds actions and buttons, many of them through Executa, where a test hook can
// take a command by name. FormKeyDown reaches a subset of the same handlers from the keys, so
// check marks that Qt flips on a click are flipped by hand there. The result handlers run modal
// windows, then recalculate and enable saving if the exam's datasets hold changes. The trace
// handlers keep device, traces, mean panels and settings in step.
extern TpFrmSplashKinvex *pFrmSplashKinvex;

namespace {

// Sees every key pressed in the window before the control that has the focus.
class FiltroDeTeclas : public QObject {
public:
    // The window is the parent, so the filter dies with it and the reference cannot outlive the
    // window.
    explicit FiltroDeTeclas(TpJanelaMonitorECG &janela) : QObject(&janela), janela_(janela) {}

protected:
    // Runs a function key's command once per press, although the application-wide filter sees the
    // press again for each parent it rises to. The return value is FormKeyDown's, so a key is
    // swallowed only where that method says so.
    bool eventFilter(QObject *alvo, QEvent *e) override
    {
        // A key a control ignores travels up to its parents as the same event: seen once. A
        // release ends the travel only between commands: one that comes while a key's command
        // runs (a question it opened) must not let the command run again for each parent.
        if (e->type() == QEvent::KeyRelease && emComando_ == 0)
            ultimo_ = nullptr;
        // Everything but a press goes on untouched; the release above only clears the memory of
        // the last press.
        if (e->type() != QEvent::KeyPress)
            return false;
        const auto *k = static_cast<QKeyEvent *>(e);
        // Other keys leave before the stored event is touched, so typing in a field has no effect
        // on the tracking.
        if (k->key() < Qt::Key_F1 || k->key() > Qt::Key_F10)
            return false;
        // An application filter also sees events sent to objects that are not widgets, such as the
        // native window object, which gets a key before the focus widget does. Those fail the
        // cast. Widgets of dialogs have another top-level window, so a function key pressed in a
        // dialog runs no command here.
        auto *w = qobject_cast<QWidget *>(alvo);
        if (w == nullptr || w->window() != &janela_)
            return false;
        // The same event address alone does not prove that a press is rising, because a later
        // event may reuse the address. The new receiver must also be an ancestor of the previous
        // one. A press delivered again to the same widget is therefore a new press, since a widget
        // is not its own ancestor.
        const bool subindo = e == ultimo_ && ultimoAlvo_ != nullptr && w->isAncestorOf(ultimoAlvo_);
        // Stored before the command runs: the command may open a nested event loop, and the
        // parents must still recognise this press when it returns.
        ultimo_ = e;
        ultimoAlvo_ = w;
        // Returning false lets the press continue to the parents without running the command
        // again.
        if (subindo)
            return false;
        // Counts the commands in progress and counts down again on every way out, exceptions
        // included. It is a counter and not a flag because a command's nested event loop can let
        // another key start a second command: 0, 1, 2, then back to 1 while the first still runs.
        struct EmComando {
            int &n;
            explicit EmComando(int &c) : n(++c) {}
            ~EmComando() { --n; }
        } emComando(emComando_);
        // The event does not carry the mouse buttons, so their current state is asked from the
        // application.
        return janela_.FormKeyDown(k->key(), k->modifiers(), QGuiApplication::mouseButtons());
    }

private:
    TpJanelaMonitorECG &janela_;
    // Only compared with other addresses, never dereferenced, because the event is gone once its
    // delivery ends.
    const QEvent *ultimo_ = nullptr;
    // Becomes null by itself if the command deletes the widget, and the ancestor test checks for
    // that first.
    QPointer<QWidget> ultimoAlvo_;
    int emComando_ = 0;
};

// A left click on a control that has no click of its own (panels), with its position.
class FiltroDeClique : public QObject {
public:
    // The watched control owns the filter, which is why callers can create one with new and keep
    // no pointer to it.
    FiltroDeClique(QWidget &alvo, std::function<void(QPoint)> clique)
        : QObject(&alvo), clique_(std::move(clique))
    {
        alvo.installEventFilter(this);
    }

protected:
    // Calls back on the press, not on the release, and returns false so that the control still
    // gets the event afterwards.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::MouseButtonPress)
            return false;
        const auto *m = static_cast<QMouseEvent *>(e);
        if (m->button() != Qt::LeftButton)
            return false;
        // The position is relative to the watched control; the trace panes rely on this to turn y
        // into a row.
        clique_(m->position().toPoint());
        return false;
    }

private:
    std::function<void(QPoint)> clique_;
};

} // namespace

// Gives access to the one hook shared by the whole program. It returns a reference, so a test
// assigns its function here and later assigns an empty one to remove it.
std::function<bool(const QString &)> &TpJanelaMonitorECG::GanchoDeComandos()
{
    // Built on first use, so it does not depend on the order in which static objects of other
    // source files are initialised.
    static std::function<bool(const QString &)> gancho;
    return gancho;
}

namespace {
// Runs a handler unless the test hook takes it.
void Executa(const QString &nome, const std::function<void()> &tratador)
{
    // An empty hook is tested first, since calling an empty std::function throws. A hook that
    // returns true replaces the handler; one that returns false only observes the name and the
    // handler still runs.
    if (auto &g = TpJanelaMonitorECG::GanchoDeComandos(); g && g(nome))
        return;
    tratador();
}
} // namespace

// Builds in a fixed order: actions first, then menus and toolbar, then the connections, which use
// the action pointers filled in by the earlier steps. The toolbar, the details bar, the language
// submenu and the pane controls must exist before the call, as they are used directly.
void TpJanelaMonitorECG::CriaMenus()
{
    // Takes the member pointer by reference: a null member gets a new action owned by the window,
    // an existing one is kept and only gets its text again. Pointers held elsewhere therefore stay
    // valid. The object name given here also supplies the handler names of the settings items
    // below.
    const auto novo = [this](QAction *&membro, const char *nome, const QString &texto) {
        if (membro == nullptr) {
            membro = new QAction(texto, this);
            membro->setObjectName(QString::fromLatin1(nome));
        }
        membro->setText(texto);
        return membro;
    };
    // Every command is wired here once, through the test hook.
    const auto liga = [this](QAction *a, const char *tratador, std::function<void()> f) {
        // Drops every earlier connection from this action to the window; with a second one left in
        // place a single click would run the command twice.
        disconnect(a, &QAction::triggered, this, nullptr);
        const QString nome = QString::fromLatin1(tratador);
        // The name and the handler are held by value in the connection, because both outlive this
        // method. The window as context ends the connection when the window is destroyed.
        connect(a, &QAction::triggered, this, [nome, f = std::move(f)] { Executa(nome, f); });
    };
    const auto U = [](const char *s) { return QString::fromUtf8(s); };

    // The menu bar is built again in the commands' order; the language submenu moves along.
    menuBar()->clear();
    // Clearing the bar removes its entries but does not delete the menu objects it owns, so they
    // are deleted here. The language submenu is spared because it is added again further down.
    for (QMenu *m : menuBar()->findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
        if (m != pMenuItemIdioma)
            m->deleteLater();
    // Menus appear in the order of these calls, as each one is appended to the bar.
    const auto menu = [this](const char *nome, const QString &texto) {
        QMenu *m = menuBar()->addMenu(texto);
        m->setObjectName(QString::fromLatin1(nome));
        return m;
    };

    QMenu *paciente = menu("pMenuItemPaciente", U("&Paciente"));
    paciente->addAction(novo(pMenuItemNovo, "pMenuItemNovo", U("&Novo")));
    paciente->addAction(novo(pMenuItemAbrir, "pMenuItemAbrir", U("&Abrir")));
    paciente->addAction(novo(pMenuItemSalvar, "pMenuItemSalvar", U("&Salvar")));
    paciente->addAction(novo(pMenuItemFechar, "pMenuItemFechar", U("&Fechar")));
    paciente->addSeparator();
    paciente->addAction(novo(pMenuItemExportarExame, "pMenuItemExportarExame", U("&Exportar Exame")));
    paciente->addAction(novo(pMenuItemImportarExame, "pMenuItemImportarExame", U("&Importar Exame")));
    paciente->addSeparator();
    paciente->addAction(novo(pMenuItemConfigurarImpressao, "pMenuItemConfigurarImpressao", U("&Configurar Impressão")));
    paciente->addAction(novo(pMenuItemImprimir, "pMenuItemImprimir", U("Im&primir Exame")));
    paciente->addSeparator();
    paciente->addAction(novo(pMenuItemSair, "pMenuItemSair", U("&Sair")));

    QMenu *anamnese = menu("pMenuItemAnamnese", U("&Anamnese"));
    anamnese->addAction(novo(pMenuItemAnamneseIndicacao, "pMenuItemAnamneseIndicacao", U("&Anamnese e Indicação")));

    QMenu *resultados = menu("pMenuItemResultados", U("&Resultados"));
    resultados->addAction(novo(pMenuItemTabelas, "pMenuItemTabelas", U("&Tabelas de Resultados")));
    resultados->addAction(novo(pMenuItemCalculos, "pMenuItemCalculos", U("&Cálculos")));
    resultados->addAction(novo(pMenuItemGraficos, "pMenuItemGraficos", U("&Gráficos")));
    resultados->addAction(novo(pMenuItemRegistros, "pMenuItemRegistros", U("R&egistros")));
    resultados->addAction(novo(pMenuItemRitmo, "pMenuItemRitmo", U("Traçado de &Ritmo")));

    QMenu *laudo = menu("pMenuItemLaudo", U("&Laudo"));
    laudo->addAction(novo(pMenuItemEmissaoLaudo, "pMenuItemEmissaoLaudo", U("&Laudo")));

    QMenu *exibir = menu("pMenuItemExibir", U("E&xibir"));
    exibir->addAction(novo(pMenuItemBarradeFerramentas, "pMenuItemBarradeFerramentas", U("&Barra de Ferramentas")));
    exibir->addAction(novo(pMenuItemBarradeDetalhes, "pMenuItemBarradeDetalhes", U("B&arra de Detalhes")));
    exibir->addSeparator();
    exibir->addAction(novo(pMenuItemTendencias, "pMenuItemTendencias", U("&Tendências")));
    exibir->addAction(novo(pMenuItemMedidas, "pMenuItemMedidas", U("M&edidas")));
    exibir->addAction(novo(pMenuItemMedias, "pMenuItemMedias", U("&Médias")));
    exibir->addAction(novo(pMenuItemVentilometria, "pMenuItemVentilometria", U("&Ventilometria")));
    // Qt flips a checkable action before it emits triggered. The handlers connected below take
    // this into account.
    for (QAction *a : {pMenuItemBarradeFerramentas, pMenuItemBarradeDetalhes, pMenuItemTendencias, pMenuItemMedidas,
                       pMenuItemMedias, pMenuItemVentilometria})
        a->setCheckable(true);
    // isHidden tells whether the bar itself was hidden. isVisible would also be false while the
    // window has not been shown yet, and the check marks would start wrong.
    pMenuItemBarradeFerramentas->setChecked(!pToolbarBarraFerramentas->isHidden());
    pMenuItemBarradeDetalhes->setChecked(!pPanelBarraDeDetalhes->isHidden());

    QMenu *configuracao = menu("pMenuConfiguracao", U("&Configuração"));
    // This member is not created by novo: it is the submenu's own action, so enabling, disabling
    // or hiding it acts on the whole settings menu.
    pMenuItemConfiguracao = configuracao->menuAction();
    pMenuItemConfiguracao->setObjectName(QStringLiteral("pMenuItemConfiguracao"));
    configuracao->addAction(novo(pMenuItemUsuario, "pMenuItemUsuario", U("&Dados do Usuário")));
    configuracao->addAction(novo(pMenuItemErgometro, "pMenuItemErgometro", U("&Ergômetros")));
    configuracao->addAction(novo(pMenuItemProtocolo, "pMenuItemProtocolo", U("&Protocolos")));
    configuracao->addAction(novo(pMenuItemAptidao, "pMenuItemAptidao", U("&Aptidão Cardiorespiratória")));
    configuracao->addAction(novo(pMenuItemAmbiente, "pMenuItemAmbiente", U("Am&biente")));
    configuracao->addAction(novo(pMenuItemNomesCanais, "pMenuItemNomesCanais", U("&Nomes dos Canais")));
    configuracao->addAction(novo(pMenuItemImpressao, "pMenuItemImpressao", U("&Impressão")));
    configuracao->addAction(novo(pMenuItemConfigDicom, "pMenuItemConfigDicom", U("Dicom")));
    configuracao->addAction(novo(pMenuItemConfigVentilometria, "pMenuItemConfigVentilometria", U("&Ventilometria")));
    configuracao->addAction(novo(pMenuItemConfigP300, "pMenuItemConfigP300", U("Palvera &300")));
    configuracao->addAction(novo(pMenuItemResponsaveis, "pMenuItemResponsaveis", U("Responsáveis")));
    // The submenu object is reused with its contents; only its title is set here.
    pMenuItemIdioma->setTitle(U("Idio&ma"));
    configuracao->addMenu(pMenuItemIdioma);
    configuracao->addAction(novo(pMenuItemConfigConfigurarBaseDeDados, "pMenuItemConfigConfigurarBaseDeDados",
                                 U("&Configurar Base de Dados")));

    QMenu *ajuda = menu("pMenuItemAjuda", U("Aj&uda"));
    ajuda->addAction(novo(pMenuItemSobre, "pMenuItemSobre", U("&Sobre")));

    // The toolbar, in its order, with its hints.
    pToolbarBarraFerramentas->clear();
    // Holds the address of the member pointer and not its value, since the action may not exist
    // until novo creates it and stores it there.
    struct Botao {
        QAction **membro;
        const char *nome, *texto, *dica;
    };
    const Botao botoes[] = {
        {&pToolbarButtonNovo, "pToolbarButtonNovo", "Novo", "Criar um novo paciente"},
        {&pToolbarButtonAbrir, "pToolbarButtonAbrir", "Abrir", "Selecionar um paciente"},
        {&pToolbarButtonSalvar, "pToolbarButtonSalvar", "Salvar", "Salvar o exame corrente"},
        {&pToolbarButtonGraficos, "pToolbarButtonGraficos", "Gráficos", "Exibir os gráficos de ST, PA e FC"},
        {&pToolbarButtonLaudo, "pToolbarButtonLaudo", "Laudo", "Emitir laudo"},
        {&pToolbarButtonRegistros, "pToolbarButtonRegistros", "Registros", "Exibir os registros efetuados no traçado"},
        {&pToolbarButtonCalculos, "pToolbarButtonCalculos", "Cálculos", "Exibir os cálculos do exame"},
        {&pToolbarButtonFechar, "pToolbarButtonFechar", "Fechar", "Fechar o exame corrente"},
        {&pToolbarButtonAnamnese, "pToolbarButtonAnamnese", "Anamnese", "Preencher a anamnese"},
        {&pToolbarButtonImprimir, "pToolbarButtonImprimir", "Imprimir", "Imprimir o exame corrente"},
        {&pToolbarButtonMedias, "pToolbarButtonMedias", "Médias", "Exibir a tela com os complexos médios"},
        {&pToolbarButtonRitmo, "pToolbarButtonRitmo", "Ritmo", "Exibir o traçado de ritmo"},
        {&pToolbarButtonMedidas, "pToolbarButtonMedidas", "Medidas", "Exibir a tela com as medidas automáticas"},
        {&pToolbarButtonTendencias, "pToolbarButtonTendencias", "Tendências",
         "Exibir a tela com os gráficos de tendências"},
        {&pToolbarButtonTabelas, "pToolbarButtonTabelas", "Tabelas", "Exibir as tabelas com os dados dos registros"},
        {&pToolbarButtonVentilometria, "pToolbarButtonVentilometria", "Ventilometria",
         "Exibir a tela com os gráficos de ventilometria"},
        {&pToolbarButtonWorklist, "pToolbarButtonWorklist", "Worklist", "Buscar Worklist"},
        {&pToolbarButtonEnviarExameAoPACS, "pToolbarButtonEnviarExameAoPACS", "Enviar", "Enviar exame DICOM"}};
    // The order of the table is the order on the toolbar. Each hint serves both as tool tip and as
    // status bar text.
    for (const Botao &b : botoes) {
        QAction *a = novo(*b.membro, b.nome, U(b.texto));
        a->setToolTip(U(b.dica));
        a->setStatusTip(U(b.dica));
        pToolbarBarraFerramentas->addAction(a);
    }
    // Only the four view buttons keep a pressed state, which shows the view that is open in the
    // left notebook.
    for (QAction *a : {pToolbarButtonTendencias, pToolbarButtonMedias, pToolbarButtonMedidas, pToolbarButtonVentilometria})
        a->setCheckable(true);

    // The pop-up menu of the three trace areas.
    pPopupMenuConfiguracoes = new QMenu(this);
    pPopupMenuConfiguracoes->setObjectName(QStringLiteral("pPopupMenuConfiguracoes"));
    pPopupMenuConfiguracoes->addAction(
        novo(pMenuItemAlterarCordoFundo, "pMenuItemAlterarCordoFundo", U("&Alterar Cor de Fundo")));
    pPopupMenuConfiguracoes->addAction(novo(pMenuItemFiltroRede, "pMenuItemFiltroRede", U("Acionar Filtro de Rede Elétrica")));
    pPopupMenuConfiguracoes->addAction(novo(pMenuItemFiltroMuscular, "pMenuItemFiltroMuscular", U("Acionar Filtro Muscular")));
    pPopupMenuConfiguracoes->addAction(
        novo(pMenuItemVelocidade, "pMenuItemVelocidade", U("&Ajustar Velocidade p/ 50 mm/s")));
    for (QWidget *w : std::initializer_list<QWidget *>{pPanelTracadoEsquerdo, pPanelTracadoDireito, pPanelInferiorRitmo}) {
        if (w == nullptr)
            continue;
        // With this policy Qt emits a signal instead of handling the menu itself. The signal gives
        // a position inside the pane, while popup needs screen coordinates, hence the mapping.
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint &p) { pPopupMenuConfiguracoes->popup(w->mapToGlobal(p)); });
    }

    // The handlers. New, Open and Close are the exam's own (connected where they are built).
    liga(pMenuItemNovo, "pMenuItemNovoClick", [this] { pMenuItemNovoClick(); });
    // Menu item and toolbar button report the same name, so the hook cannot tell which of the two
    // was used.
    liga(pToolbarButtonNovo, "pMenuItemNovoClick", [this] { pMenuItemNovoClick(); });
    liga(pMenuItemAbrir, "pMenuItemAbrirClick", [this] { pMenuItemAbrirClick(); });
    liga(pToolbarButtonAbrir, "pMenuItemAbrirClick", [this] { pMenuItemAbrirClick(); });
    liga(pMenuItemFechar, "pMenuItemFecharClick", [this] { pMenuItemFecharClick(); });
    liga(pToolbarButtonFechar, "pMenuItemFecharClick", [this] { pMenuItemFecharClick(); });
    liga(pMenuItemSalvar, "pMenuItemSalvarClick", [this] { pMenuItemSalvarClick(); });
    // Save has a handler of its own for the toolbar, unlike most pairs here, and so has the report
    // button further down; the hook sees different names for these.
    liga(pToolbarButtonSalvar, "pToolbarButtonSalvarClick", [this] { pToolbarButtonSalvarClick(); });
    liga(pMenuItemExportarExame, "pMenuItemExportarExameClick", [this] { pMenuItemExportarExameClick(); });
    liga(pMenuItemImportarExame, "pMenuItemImportarExameClick", [this] { pMenuItemImportarExameClick(); });
    liga(pMenuItemConfigurarImpressao, "pMenuItemConfigurarImpressaoClick",
         [this] { pMenuItemConfigurarImpressaoClick(); });
    liga(pMenuItemImprimir, "pMenuItemImprimirClick", [this] { pMenuItemImprimirClick(); });
    liga(pToolbarButtonImprimir, "pMenuItemImprimirClick", [this] { pMenuItemImprimirClick(); });
    liga(pMenuItemSair, "pMenuItemSairClick", [this] { pMenuItemSairClick(); });
    liga(pMenuItemAnamneseIndicacao, "pMenuItemAnamneseIndicacaoClick", [this] { pMenuItemAnamneseIndicacaoClick(); });
    liga(pToolbarButtonAnamnese, "pMenuItemAnamneseIndicacaoClick", [this] { pMenuItemAnamneseIndicacaoClick(); });
    liga(pMenuItemTabelas, "pMenuItemTabelasClick", [this] { pMenuItemTabelasClick(); });
    liga(pToolbarButtonTabelas, "pMenuItemTabelasClick", [this] { pMenuItemTabelasClick(); });
    liga(pMenuItemCalculos, "pMenuItemCalculosClick", [this] { pMenuItemCalculosClick(); });
    liga(pToolbarButtonCalculos, "pMenuItemCalculosClick", [this] { pMenuItemCalculosClick(); });
    liga(pMenuItemGraficos, "pMenuItemGraficosClick", [this] { pMenuItemGraficosClick(); });
    liga(pToolbarButtonGraficos, "pMenuItemGraficosClick", [this] { pMenuItemGraficosClick(); });
    liga(pMenuItemRegistros, "pMenuItemRegistrosClick", [this] { pMenuItemRegistrosClick(); });
    liga(pToolbarButtonRegistros, "pMenuItemRegistrosClick", [this] { pMenuItemRegistrosClick(); });
    liga(pMenuItemRitmo, "pMenuItemRitmoClick", [this] { pMenuItemRitmoClick(); });
    liga(pToolbarButtonRitmo, "pMenuItemRitmoClick", [this] { pMenuItemRitmoClick(); });
    liga(pMenuItemEmissaoLaudo, "pMenuItemEmissaoLaudoClick", [this] { pMenuItemEmissaoLaudoClick(); });
    liga(pToolbarButtonLaudo, "pToolbarButtonLaudoClick", [this] { pToolbarButtonLaudoClick(); });
    // The two bar items flip their own check mark in their handlers (the keys run them too).
    liga(pMenuItemBarradeFerramentas, "pMenuItemBarradeFerramentasClick", [this] {
        // Cancels Qt's own flip, because the handler flips the mark itself. With the bar shown, a
        // click goes from checked to unchecked by Qt, back to checked here, then to unchecked in
        // the handler, which hides the bar. Without this line the two flips would cancel out and
        // the bar would stay as it was.
        pMenuItemBarradeFerramentas->setChecked(!pMenuItemBarradeFerramentas->isChecked());
        pMenuItemBarradeFerramentasClick();
    });
    liga(pMenuItemBarradeDetalhes, "pMenuItemBarradeDetalhesClick", [this] {
        pMenuItemBarradeDetalhes->setChecked(!pMenuItemBarradeDetalhes->isChecked());
        pMenuItemBarradeDetalhesClick();
    });
    // The view items need no such correction: their handler sets the item's mark to a definite
    // value, whatever Qt made of it.
    liga(pMenuItemTendencias, "pMenuItemTendenciasClick", [this] { pMenuItemTendenciasClick(); });
    liga(pMenuItemMedidas, "pMenuItemMedidasClick", [this] { pMenuItemMedidasClick(); });
    liga(pMenuItemMedias, "pMenuItemMediasClick", [this] { pMenuItemMediasClick(); });
    liga(pMenuItemVentilometria, "pMenuItemVentilometriaClick", [this] { pMenuItemVentilometriaClick(); });
    liga(pToolbarButtonTendencias, "pToolbarButtonTendenciasClick", [this] { pToolbarButtonTendenciasClick(); });
    liga(pToolbarButtonMedidas, "pToolbarButtonMedidasClick", [this] { pToolbarButtonMedidasClick(); });
    liga(pToolbarButtonMedias, "pToolbarButtonMediasClick", [this] { pToolbarButtonMediasClick(); });
    liga(pToolbarButtonVentilometria, "pToolbarButtonVentilometriaClick",
         [this] { pToolbarButtonVentilometriaClick(); });
    // Pairs each item with a pointer to member and not with a page, because the settings form may
    // not exist yet when the menus are built. The page is looked up at the click.
    const std::pair<QAction *, QWidget *TpFrmDialogoConfigGerais::*> itensConfig[] = {
        {pMenuItemUsuario, &TpFrmDialogoConfigGerais::pTabSheetUsuario},
        {pMenuItemErgometro, &TpFrmDialogoConfigGerais::pTabSheetErgometros},
        {pMenuItemProtocolo, &TpFrmDialogoConfigGerais::pTabSheetProtocolos},
        {pMenuItemAptidao, &TpFrmDialogoConfigGerais::pTabSheetAptidao},
        {pMenuItemAmbiente, &TpFrmDialogoConfigGerais::pTabSheetAmbiente},
        {pMenuItemNomesCanais, &TpFrmDialogoConfigGerais::pTabSheetNomesCanais},
        {pMenuItemImpressao, &TpFrmDialogoConfigGerais::pTabSheetImpressao}};
    for (const auto &[item, pagina] : itensConfig) {
        // Derives the name the hook sees from the object name: pMenuItemUsuario gives
        // pMenuItemUsuarioClick. Renaming an action therefore changes the command's name too.
        const QByteArray tratador = item->objectName().toLatin1() + "Click";
        // The page is copied into a capture of its own, as a structured binding cannot be captured
        // directly before C++20.
        liga(item, tratador.constData(), [this, pagina = pagina] {
            if (pFrmDialogoConfigGerais != nullptr)
                AbreConfiguracoesNaPagina(pFrmDialogoConfigGerais->*pagina);
        });
    }
    liga(pMenuItemConfigDicom, "ConfiguracoesDicomClick", [this] { ConfiguracoesDicomClick(); });
    liga(pMenuItemConfigVentilometria, "pMenuItemConfigVentilometriaClick",
         [this] { pMenuItemConfigVentilometriaClick(); });
    liga(pMenuItemConfigP300, "pMenuItemConfigP300Click", [this] { pMenuItemConfigP300Click(); });
    liga(pMenuItemResponsaveis, "Responsveis1Click", [this] { Responsveis1Click(); });
    liga(pMenuItemConfigConfigurarBaseDeDados, "pMenuItemConfigConfigurarBaseDeDadosClick",
         [this] { pMenuItemConfigConfigurarBaseDeDadosClick(); });
    liga(pMenuItemSobre, "pMenuItemSobreClick", [this] { pMenuItemSobreClick(); });
    liga(pToolbarButtonWorklist, "pToolbarButtonWorklistClick", [this] { pToolbarButtonWorklistClick(); });
    liga(pToolbarButtonEnviarExameAoPACS, "pToolbarButtonEnviarExameAoPACSClick",
         [this] { pToolbarButtonEnviarExameAoPACSClick(); });
    liga(pMenuItemAlterarCordoFundo, "pMenuItemAlterarCordoFundoClick", [this] { pMenuItemAlterarCordoFundoClick(); });
    liga(pMenuItemFiltroRede, "pMenuItemFiltroRedeClick", [this] { pMenuItemFiltroRedeClick(); });
    liga(pMenuItemFiltroMuscular, "pMenuItemFiltroMuscularClick", [this] { pMenuItemFiltroMuscularClick(); });
    liga(pMenuItemVelocidade, "pMenuItemVelocidadeClick", [this] { pMenuItemVelocidadeClick(); });

    // The trace buttons.
    for (QToolButton *b : pBotaoConfiguraCanal)
        if (b != nullptr)
            connect(b, &QToolButton::clicked, this, [this, b] {
                // All trace buttons share this one name; the button passed along tells the handler
                // which channel is meant.
                Executa(QStringLiteral("pBotaoConfiguraCanal0Click"), [this, b] { pBotaoConfiguraCanal0Click(b); });
            });

    // The live panes and their controls. The bucket, freeze and base buttons hold their state.
    pSpeedButtonCongelar->setCheckable(true);
    // Since these buttons are checkable, Qt has already flipped them when clicked arrives, and
    // their handlers read isChecked as the new state.
    pSpeedButtonBase->setCheckable(true);
    pSpeedButtonBalde->setCheckable(true);
    pSpeedButtonBalde->setToolTip(U("Colorir o traçado"));
    pSpeedButtonCongelar->setToolTip(U("Congelar o traçado"));
    pSpeedButtonBase->setToolTip(U("Zerar a linha de base"));
    pBotao1mV->setToolTip(U("Emitir pulso de calibração"));
    // This command and the calibration pulse call their handlers directly, so the test hook does
    // not see them. The same goes for the clicks on the panes, the speed labels and the colour
    // panel.
    connect(pSpeedButtonBalde, &QToolButton::clicked, this, [this] { pBotaoBaldeClick(); });
    connect(pBotao1mV, &QToolButton::clicked, this, [this] { pBotao1mVClick(); });
    // The panes have no drawing of their own for the traces here; each paint calls back into the
    // window, which shows the traces again.
    pPanelTracadoEsquerdo->OnPaint = [this] { pPaintBoxEsquerdoPaint(); };
    pPanelTracadoDireito->OnPaint = [this] { pPaintBoxDireitoPaint(); };
    pPanelInferiorRitmo->OnPaint = [this] { pPaintBoxInferiorPaint(); };
    // The tags are what CanalDoClique expects: 0 and 1 for the left and right pane, 2 for the
    // rhythm pane.
    const std::pair<platform::canvas::TCanvasPanel *, int> paineis[] = {
        {pPanelTracadoEsquerdo, 0}, {pPanelTracadoDireito, 1}, {pPanelInferiorRitmo, 2}};
    for (const auto &[painel, tag] : paineis)
        new FiltroDeClique(*painel, [this, tag = tag](QPoint p) { pPaintBoxEsquerdoMouseDown(tag, p.y()); });
    // Both labels show the current speed, in spite of their names, and a click on either one
    // switches it.
    for (QLabel *l : {pLabelVelocidade25, pLabelVelocidade50}) {
        l->setText(QStringLiteral("25 mm/s"));
        new FiltroDeClique(*l, [this](QPoint) { pMenuItemVelocidadeClick(); });
    }
    connect(pSpeedButtonCongelar, &QToolButton::clicked, this,
            [this] { Executa(QStringLiteral("pSpeedButtonCongelarClick"), [this] { pSpeedButtonCongelarClick(); }); });
    connect(pSpeedButtonBase, &QToolButton::clicked, this,
            [this] { Executa(QStringLiteral("pSpeedButtonBaseClick"), [this] { pSpeedButtonBaseClick(); }); });
    new FiltroDeClique(*pPanelCorTracado, [this](QPoint) { pPanelCorTracadoClick(); });
    // Removes connections to the window that this button may already have, so that a click opens
    // the monitor command once.
    disconnect(pBtnMonitorVentilometria, &QToolButton::clicked, this, nullptr);
    connect(pBtnMonitorVentilometria, &QToolButton::clicked, this, [this] {
        Executa(QStringLiteral("pBtnMonitorVentilometriaClick"), [this] { pBtnMonitorVentilometriaClick(); });
    });
    pPanelCorTracado->setToolTip(U("Selecionar Cor do Traçado"));

    // The keys.
    qApp->installEventFilter(new FiltroDeTeclas(*this));
}

// ---- Keys ----

bool TpJanelaMonitorECG::FormKeyDown(int tecla, Qt::KeyboardModifiers modificadores, Qt::MouseButtons botoes)
{
    // The event filter has made the same test, but the method also has to hold for a direct call:
    // the number computed below is meaningful only for F1 to F10.
    if (tecla < Qt::Key_F1 || tecla > Qt::Key_F10)
        return false;
    // Qt numbers the function keys consecutively, so F1 gives 1 and F10 gives 10.
    const int f = tecla - Qt::Key_F1 + 1;
    const auto executa = [](const char *nome, const std::function<void()> &tratador) {
        Executa(QString::fromLatin1(nome), tratador);
    };
    // The menu items' way: the handler, then the toolbar button flipped.
    const auto vista = [&](const char *nome, void (TpJanelaMonitorECG::*tratador)(), QAction *botao) {
        // A key press does not trigger the action, so Qt flips nothing and the button is flipped
        // by hand afterwards. The flip is outside the hooked call: it happens even when the hook
        // takes the command.
        executa(nome, [this, tratador] { (this->*tratador)(); });
        botao->setChecked(!botao->isChecked());
    };
    // Tests the button's own hidden flag and not isVisible, which also depends on its parents
    // being shown. A null button counts as inactive.
    const auto ativo = [](QWidget *b) { return b != nullptr && b->isEnabled() && !b->isHidden(); };
    // Shift is tested before Ctrl, Alt and the mouse buttons, so Ctrl+Shift+F1 still opens the
    // trends and a held mouse button does not block these commands.
    if (modificadores & Qt::ShiftModifier) {
        switch (f) {
        case 1:
            vista("pToolbarButtonTendenciasClick", &TpJanelaMonitorECG::pToolbarButtonTendenciasClick,
                  pToolbarButtonTendencias);
            break;
        case 2:
            // With three channels the measurements view is not reachable by key.
            if (NumeroCanais != 3)
                vista("pToolbarButtonMedidasClick", &TpJanelaMonitorECG::pToolbarButtonMedidasClick,
                      pToolbarButtonMedidas);
            break;
        case 3:
            vista("pToolbarButtonMediasClick", &TpJanelaMonitorECG::pToolbarButtonMediasClick, pToolbarButtonMedias);
            break;
        case 4:
            // The bar handlers flip their own mark once, so unlike the views they are called
            // without a further flip. This is the path for which the menu connection has to undo
            // Qt's flip.
            executa("pMenuItemBarradeFerramentasClick", [this] { pMenuItemBarradeFerramentasClick(); });
            break;
        case 5:
            executa("pMenuItemBarradeDetalhesClick", [this] { pMenuItemBarradeDetalhesClick(); });
            break;
        case 6:
            // The view opens by key only while ventilometry is enabled in the settings; without a
            // settings form it counts as disabled.
            if (pFrmDialogoConfigGerais != nullptr && pFrmDialogoConfigGerais->UtilizarVentilometria)
                vista("pToolbarButtonVentilometriaClick", &TpJanelaMonitorECG::pToolbarButtonVentilometriaClick,
                      pToolbarButtonVentilometria);
            break;
        default:
            break;
        }
        // Shift combinations are never swallowed, so the control with the focus still receives
        // them.
        return false;
    }
    // Keeps system combinations apart from the commands: Alt+F4 must close the window and not
    // reset the stopwatch through case 4.
    if (modificadores & (Qt::AltModifier | Qt::ControlModifier))
        return false;
    // A key pressed during a left or middle button press or drag is ignored; the right button does
    // not block it.
    if (botoes & (Qt::LeftButton | Qt::MiddleButton))
        return false;
    // F2 and F3 have no command without Shift and fall through to the default.
    switch (f) {
    case 1:
        executa("pBotaoIniciaParaCronoClick", [this] { pBotaoIniciaParaCronoClick(); });
        break;
    case 4:
        executa("pBotaoZeraCronoClick", [this] { pBotaoZeraCronoClick(); });
        break;
    case 5:
        // Only the enabled state counts here, whereas the record keys F7 to F9 also require that
        // their button is not hidden. F1, F4 and F6 run without any test of a button.
        if (pBotaoFase != nullptr && pBotaoFase->isEnabled())
            executa("pBotaoFaseClick", [this] { pBotaoFaseClick(); });
        break;
    case 6:
        executa("pBotaoRegistroPressaoClick", [this] { pBotaoRegistroPressaoClick(); });
        break;
    case 7:
        if (ativo(pBotaoRegistroDeRepouso))
            executa("pBotaoRegistroDeRepousoClick", [this] { pBotaoRegistroDeRepousoClick(); });
        break;
    case 8:
        if (ativo(pBotaoRegistroCurto))
            executa("pBotaoRegistroCurtoClick", [this] { pBotaoRegistroCurtoClick(); });
        break;
    case 9:
        if (ativo(pBotaoRegistroLongo))
            executa("pBotaoRegistroLongoClick", [this] { pBotaoRegistroLongoClick(); });
        break;
    case 10:
        // Swallowed, so that the window does not activate its menu bar.
        pSpeedButtonCongelar->setChecked(!pSpeedButtonCongelar->isChecked());
        // The button was flipped just before because the handler reads its state to decide between
        // freezing and releasing.
        executa("pSpeedButtonCongelarClick", [this] { pSpeedButtonCongelarClick(); });
        return true;
    default:
        break;
    }
    return false;
}

// ---- Views ----

// Shows `pagina` of the left notebook, or hides the notebook when it already shows it.
static void AlternaPagina(TpJanelaMonitorECG &j, int pagina, QAction *item, bool redesenha)
{
    // Both arrays are in the same order, so one index finds an item and its button. That index is
    // not a notebook page: the averages are at index 2 but on page 1 or 3.
    QAction *const itens[] = {j.pMenuItemTendencias, j.pMenuItemMedidas, j.pMenuItemMedias, j.pMenuItemVentilometria};
    QAction *const botoes[] = {j.pToolbarButtonTendencias, j.pToolbarButtonMedidas, j.pToolbarButtonMedias,
                               j.pToolbarButtonVentilometria};
    // Choosing the view that is already open closes the notebook. Only the item is unchecked here;
    // the view's own button is left to Qt's flip on a click or to the menu and key paths.
    if (!j.pPanelEsquerdoNoteBook->isHidden() && j.pNotebookEsquerdo->currentIndex() == pagina) {
        j.pPanelEsquerdoNoteBook->hide();
        item->setChecked(false);
    } else {
        // Read before show, which would make it false.
        const bool oculto = j.pPanelEsquerdoNoteBook->isHidden();
        j.pNotebookEsquerdo->setCurrentIndex(pagina);
        j.pPanelEsquerdoNoteBook->show();
        for (int i = 0; i < 4; ++i) {
            // Sets the marks outright instead of flipping them, so the result is the same
            // whichever path led here and whatever Qt did to the item before.
            itens[i]->setChecked(itens[i] == item);
            // The view buttons act as one group: the others come up.
            if (itens[i] != item)
                botoes[i]->setChecked(false);
        }
        // Paints at once instead of waiting for the event loop. Only the averages view asks for
        // it, and only when the notebook was closed.
        if (oculto && redesenha)
            j.pPanelEsquerdoNoteBook->repaint();
    }
    // Needed after hiding as well as after showing, since both change the space left for the other
    // panels.
    j.AjustaPaineis();
}

// The page numbers are those of the left notebook: 0 trends, 1 averages, 2 measurements, 3
// averages for three channels, 4 ventilometry.
void TpJanelaMonitorECG::pToolbarButtonTendenciasClick() { AlternaPagina(*this, 0, pMenuItemTendencias, false); }
void TpJanelaMonitorECG::pToolbarButtonMedidasClick() { AlternaPagina(*this, 2, pMenuItemMedidas, false); }
void TpJanelaMonitorECG::pToolbarButtonMediasClick()
{
    // The three-channel exam has an averages page of its own. Toggling works in both cases because
    // the same page number is compared and shown.
    AlternaPagina(*this, NumeroCanais == 3 ? 3 : 1, pMenuItemMedias, true);
}
void TpJanelaMonitorECG::pToolbarButtonVentilometriaClick() { AlternaPagina(*this, 4, pMenuItemVentilometria, false); }

// The menu items: the toolbar's handler, then its button flipped. The item's own check mark is
// the handler's.
void TpJanelaMonitorECG::pMenuItemTendenciasClick()
{
    // The shared handler releases the other three buttons but leaves this one alone, so it is
    // flipped here. Opening from the menu with the button up leaves it pressed; choosing the item
    // again closes the notebook and lets the button up.
    pToolbarButtonTendenciasClick();
    pToolbarButtonTendencias->setChecked(!pToolbarButtonTendencias->isChecked());
}
void TpJanelaMonitorECG::pMenuItemMedidasClick()
{
    // Calls the handler directly and not through Executa: the hook has already seen the menu
    // item's name and is not asked a second time.
    pToolbarButtonMedidasClick();
    pToolbarButtonMedidas->setChecked(!pToolbarButtonMedidas->isChecked());
}
void TpJanelaMonitorECG::pMenuItemMediasClick()
{
    pToolbarButtonMediasClick();
    pToolbarButtonMedias->setChecked(!pToolbarButtonMedias->isChecked());
}
void TpJanelaMonitorECG::pMenuItemVentilometriaClick()
{
    pToolbarButtonVentilometriaClick();
    pToolbarButtonVentilometria->setChecked(!pToolbarButtonVentilometria->isChecked());
}

// Flips the mark first and derives both panels from it. The upper heart rate bar is the
// counterpart of the details bar: after this call exactly one of the two is set visible.
void TpJanelaMonitorECG::pMenuItemBarradeDetalhesClick()
{
    pMenuItemBarradeDetalhes->setChecked(!pMenuItemBarradeDetalhes->isChecked());
    pPanelBarraDeDetalhes->setVisible(pMenuItemBarradeDetalhes->isChecked());
    pPanelBarraFCSuperior->setVisible(!pMenuItemBarradeDetalhes->isChecked());
    AjustaPaineis();
}

// The check mark is the state and the toolbar follows it. A caller must not flip the mark
// beforehand, or the call changes nothing on screen.
void TpJanelaMonitorECG::pMenuItemBarradeFerramentasClick()
{
    pMenuItemBarradeFerramentas->setChecked(!pMenuItemBarradeFerramentas->isChecked());
    pToolbarBarraFerramentas->setVisible(pMenuItemBarradeFerramentas->isChecked());
    AjustaPaineis();
}

// ---- The result windows ----

void TpJanelaMonitorECG::AbreJanelas(int janela)
{
    // Any code but 100, 200 and 400 ends the chain, so that an unknown one cannot loop.
    for (bool continua = true; continua;) {
        // Each modal window returns the code of the next one, so windows follow one another in a
        // loop without nesting. For example, 100 shows the records; if they return 400 the rhythm
        // follows, and its 99 ends the chain.
        switch (janela) {
        case 100:
            janela = MostraVisualizadorRegistros();
            break;
        case 200:
            // The report window is not modal: it is shown and left open while the chain ends at
            // once.
            if (pFrmLaudo != nullptr)
                pFrmLaudo->show();
            continua = false;
            break;
        case 400:
            janela = MostraRevisaoRitmo();
            break;
        default:
            continua = false;
            break;
        }
    }
    // Runs once after the last window, also for an unknown code. For a report it runs while that
    // window is still open.
    HabilitaSalvarAposResultados();
}

namespace {

using platform::db::TClientDataSet;

// A closed dataset or an absent data module counts as zero records, so callers can compare counts
// without tests of their own.
int NumeroDeRegistros(const TpDataModuleKinvexFirebird *m)
{
    return m != nullptr && m->pClientDataSetRegistros.Active() ? m->pClientDataSetRegistros.RecordCount() : 0;
}

// A closed dataset is never pending, and its counters are not asked. Either sign is enough: a
// change count above zero or the modified flag.
bool Pendente(const TClientDataSet &d) { return d.Active() && (d.ChangeCount() > 0 || d.Modified()); }

// Salvar for a stored or finished exam (states 20 and 30) when one of `conjuntos` holds unsaved
// changes and the exam has strip records.
void HabilitaSalvarSePendente(TpJanelaMonitorECG &j, std::initializer_list<const TClientDataSet *> conjuntos)
{
    const TpDataModuleKinvexFirebird *m = pDataModuleKinvexFirebird;
    // In any other state, or without records, the save commands keep the state they had. This
    // function only enables them and never disables them.
    if ((j.EstadoExame != 20 && j.EstadoExame != 30) || NumeroDeRegistros(m) < 1)
        return;
    // One pending dataset is enough, so the search stops at the first. The pointers are not
    // tested; callers pass addresses of members of an existing data module.
    for (const TClientDataSet *d : conjuntos)
        if (Pendente(*d)) {
            j.pToolbarButtonSalvar->setEnabled(true);
            j.pMenuItemSalvar->setEnabled(true);
            return;
        }
}

// The exam's values from its records; they need its row and its records.
void AtualizaValoresDoExameAberto(TpJanelaMonitorECG &j)
{
    const TpDataModuleKinvexFirebird *m = pDataModuleKinvexFirebird;
    // The Active test of the exam dataset comes before IsEmpty, so a closed one is not asked for
    // rows. If any condition fails, the displayed values stay as they are.
    if (m != nullptr && m->pClientDataSetErgometrias.Active() && !m->pClientDataSetErgometrias.IsEmpty() &&
        m->pClientDataSetRegistros.Active() && m->pClientDataSetRegistrosPressao.Active())
        j.AtualizaValoresDoEsforco();
}

} // namespace

// Looks only at the exam and its records, fewer datasets than after the tables window, which also
// checks rhythm, pressure and ventilometry.
void TpJanelaMonitorECG::HabilitaSalvarAposResultados()
{
    if (const TpDataModuleKinvexFirebird *m = pDataModuleKinvexFirebird)
        HabilitaSalvarSePendente(*this, {&m->pClientDataSetErgometrias, &m->pClientDataSetRegistros});
}

// Runs the calculations through a form that is never shown. The exam's values are refreshed first,
// then the results are computed.
void TpJanelaMonitorECG::RecalculaResultados()
{
    AtualizaValoresDoExameAberto(*this);
    TpFrmCalculos calculos(this);
    // The global pointer is set only around the calculation and cleared before the form, a local
    // object, is destroyed. Left set, it would dangle.
    pFrmCalculos = &calculos;
    calculos.CalculaResultados();
    pFrmCalculos = nullptr;
}

int TpJanelaMonitorECG::MostraVisualizadorRegistros()
{
    // The viewer covers the screen's work area.
    auto visualizador = std::make_unique<TpFrmRegistros>(nullptr);
    // Code that uses the global pointer finds the viewer while it is open; it is cleared again
    // before the unique_ptr deletes the form.
    pFrmRegistros = visualizador.get();
    if (const QScreen *tela = screen())
        visualizador->setGeometry(tela->availableGeometry());
    // Page 1 is for three channels and page 0 for every other number.
    visualizador->pNotebookRegistros->setCurrentIndex(NumeroCanais == 3 ? 1 : 0);
    visualizador->ShowModal();
    // The next window's code is copied out while the viewer still exists.
    const int proxima = visualizador->ProximaJanela;
    pFrmRegistros = nullptr;
    return proxima;
}

// Shows the rhythm window, then brings the main window up to date with what was done there: new
// records, results, the rhythm commands and the record counter. Returns the next code for
// AbreJanelas.
int TpJanelaMonitorECG::MostraRevisaoRitmo()
{
    TpDataModuleKinvexFirebird *m = pDataModuleKinvexFirebird;
    // Only the count is compared, so a change that leaves the number of records equal does not
    // start a recalculation here.
    const int antes = NumeroDeRegistros(m);
    // 99 is none of the codes AbreJanelas handles, so it ends the chain.
    int proxima = 99;
    {
        // The inner block destroys the form before the records are counted again and the results
        // recalculated.
        TpFrmRitmo ritmo(this);
        pFrmRitmo = &ritmo;
        ritmo.pNotebookRitmo->setCurrentIndex(0);
        ritmo.ShowModal();
        proxima = ritmo.ProximaJanela;
        pFrmRitmo = nullptr;
    }
    // Records cut from the rhythm.
    const int depois = NumeroDeRegistros(m);
    if (depois != antes) {
        // Cutting a strip may have produced the exam's first record, and the viewer then has
        // something to show.
        pToolbarButtonRegistros->setEnabled(true);
        pMenuItemRegistros->setEnabled(true);
        RecalculaResultados();
    }
    // The rhythm can come from two sources, the online recording and the stored dataset. The
    // commands are disabled only when both are empty, and this method never enables them.
    const bool semBlocos = pRitmoOnLine == nullptr || pRitmoOnLine->NumeroBlocos() == 0;
    const bool semRitmo = m == nullptr || !m->pClientDataSetRitmo.Active() || m->pClientDataSetRitmo.IsEmpty();
    if (semBlocos && semRitmo) {
        pToolbarButtonRitmo->setEnabled(false);
        pMenuItemRitmo->setEnabled(false);
    }
    pPanelNumRegistros->setText(QString::number(depois));
    return proxima;
}

void TpJanelaMonitorECG::pMenuItemRegistrosClick()
{
    // The calibration is reloaded before the records viewer opens, so this has to stay ahead of
    // the chain below.
    if (pKinvex != nullptr)
        pKinvex->RecarregaCalibracao();
    AbreJanelas(100);
}

// Sets the maximum and submaximum heart rate on both pairs of gauges and their labels, or changes
// nothing at all.
void TpJanelaMonitorECG::AtualizaMedidoresFCMaxima(int fcMaxima)
{
    // Integer arithmetic cuts the fraction: a maximum of 180 gives 153, and 175 gives 148 from
    // 148.75. Multiplying first is essential, as 85 / 100 alone would be 0.
    const int submaxima = fcMaxima * 85 / 100;
    // All four gauges are checked before the first is changed, so they never show a mix of old and
    // new limits. Testing the submaximum also covers the maximum, which is the larger one for a
    // positive rate.
    for (TNAXCGauge *g : {pDSProgressFCMAX, pDSProgressFCMAXBarraSup, pDSProgressFCSUBMAX, pDSProgressFCSUBMAXBarraSup})
        if (g == nullptr || submaxima <= g->MinValue())
            return;
    pDSProgressFCMAX->SetMaxValue(fcMaxima);
    pDSProgressFCMAXBarraSup->SetMaxValue(fcMaxima);
    pDSProgressFCSUBMAX->SetMaxValue(submaxima);
    pDSProgressFCSUBMAXBarraSup->SetMaxValue(submaxima);
    // The labels are optional, unlike the gauges: an absent one is skipped and the rest are still
    // written.
    for (QLabel *l : {pLabelFCMAX, pLabelFCMAX2})
        if (l != nullptr)
            l->setText(QString::number(fcMaxima));
    for (QLabel *l : {pLabelFCSUBMAX, pLabelFCSUBMAX2})
        if (l != nullptr)
            l->setText(QString::number(submaxima));
}

void TpJanelaMonitorECG::pMenuItemTabelasClick()
{
    TpDataModuleKinvexFirebird *m = pDataModuleKinvexFirebird;
    // 1.
    const int antes = NumeroDeRegistros(m);
    {
        // The block destroys the form before the results are recalculated below.
        TpFrmTabela tabela(this);
        tabela.ShowModal();
    }
    // 2.
    RecalculaResultados();
    // 3. Records deleted in the tables: the rest numbered again from 1, in their order.
    const int depois = NumeroDeRegistros(m);
    // An unchanged count skips the renumbering, so the records are not edited without need.
    if (depois != antes && m != nullptr) {
        TClientDataSet &registros = m->pClientDataSetRegistros;
        try {
            int numero = 0;
            // Walks in the dataset's current order. If records 1, 3 and 4 remain after 2 was
            // deleted, they become 1, 2 and 3.
            for (registros.First(); !registros.Eof(); registros.Next()) {
                registros.Edit();
                registros.FieldByName(QStringLiteral("NumeroRegistro")).SetAsInteger(++numero);
                registros.Post();
            }
        } catch (const std::exception &erro) {
            // The error is shown and not passed on, so the steps below still run. Records after
            // the failing one keep their old numbers.
            m->MostraErroBaseDeDados(erro, registros, QStringLiteral("main"), __LINE__);
        }
        // With no record left the viewer has nothing to show. The other direction is not handled
        // here: the commands are not enabled.
        if (depois == 0) {
            pToolbarButtonRegistros->setEnabled(false);
            pMenuItemRegistros->setEnabled(false);
        }
    }
    // 4.
    if (m != nullptr)
        HabilitaSalvarSePendente(*this, {&m->pClientDataSetErgometrias, &m->pClientDataSetExames,
                                         &m->pClientDataSetRegRitmo, &m->pClientDataSetRegistros,
                                         &m->pClientDataSetRegistrosPressao, &m->pClientDataSetVentilometria});
    // 5.
    pPanelNumRegistros->setText(QString::number(depois));
    AtualizaValoresDoExameAberto(*this);
}

void TpJanelaMonitorECG::pMenuItemCalculosClick()
{
    TpFrmCalculos calculos(this);
    // The window opens on the basic calculations, whatever page its form would start with.
    calculos.pPageControlCalculos->setCurrentWidget(calculos.pTabSheetCalcBasicos);
    calculos.ShowModal();
    // Values entered in the window may affect the exam, so the main window is refreshed before the
    // check for unsaved changes.
    AtualizaValoresDoExameAberto(*this);
    if (const TpDataModuleKinvexFirebird *m = pDataModuleKinvexFirebird)
        HabilitaSalvarSePendente(*this, {&m->pClientDataSetErgometrias, &m->pClientDataSetExames});
}

void TpJanelaMonitorECG::pMenuItemGraficosClick()
{
    TpFrmGraficos graficos(this);
    // The graphs are built before the form is shown, because ShowModal returns only when the user
    // closes it.
    graficos.MontaGraficos();
    graficos.ShowModal();
    if (const TpDataModuleKinvexFirebird *m = pDataModuleKinvexFirebird)
        HabilitaSalvarSePendente(*this, {&m->pClientDataSetErgometrias, &m->pClientDataSetExames});
}

// ---- Settings, about box, exit ----

void TpJanelaMonitorECG::AbreConfiguracoesNaPagina(QWidget *pagina)
{
    // Shared entry of the settings items. Without a settings form or a page it does nothing, so a
    // click has no visible effect then.
    TpFrmDialogoConfigGerais *cfg = pFrmDialogoConfigGerais;
    if (cfg == nullptr || pagina == nullptr)
        return;
    // The page is made current first, since AplicaConfiguracoes is not told which page was asked
    // for.
    cfg->pPageControlConfig->setCurrentWidget(pagina);
    AplicaConfiguracoes();
}

void TpJanelaMonitorECG::pMenuItemSobreClick()
{
    TpFrmSobreKinvex sobre(this);
    // The splash form may be gone by now; the version is then formed from the build constant.
    if (pFrmSplashKinvex != nullptr)
        sobre.LabelVersao->setText(pFrmSplashKinvex->LabelVersao->text());
    else
        sobre.LabelVersao->setText(TpFrmSplashKinvex::VersaoDeTexto(KINVEX_VERSION));
    // Without a device the serial and firmware labels keep the state the form gives them.
    if (TEletro *e = Eletro(); e != nullptr) {
        sobre.pLabelNroSerialEletro->setText(QStringLiteral("Ecg# ") + QString::fromStdString(e->GetNumeroSerie()));
        sobre.pLabelNroSerialEletro->setVisible(true);
        // A plain USB unit reports no firmware.
        if (e->TipoEletro.load() == 1) {
            // Hides the label for type 1 without asking the device for a firmware version; every
            // other type shows what the device reports.
            sobre.pLabelFWVersion->setVisible(false);
        } else {
            sobre.pLabelFWVersion->setText(QStringLiteral("Firmware: ") +
                                           QString::fromStdString(e->GetVersaoFirmware()));
            sobre.pLabelFWVersion->setVisible(true);
        }
    }
    sobre.ShowModal();
}


// ---- The channel dialog of the trace buttons ----

int TpJanelaMonitorECG::IndiceDaSensibilidade(int mmPorMv) { return mmPorMv == 5 ? 0 : mmPorMv == 10 ? 1 : 2; }
// The reverse mapping, with 10 as fallback: an index of -1, which a combo box gives when nothing
// is selected, becomes 10.
int TpJanelaMonitorECG::SensibilidadeDoIndice(int indice) { return indice == 0 ? 5 : indice == 2 ? 20 : 10; }

// Edits one channel's colours, sensitivity and roles. The dialog is filled from the current state,
// and nothing is changed until it is accepted. Then device, traces, mean panels and settings are
// updated together.
void TpJanelaMonitorECG::pBotaoConfiguraCanal0Click(QToolButton *botao)
{
    // 1.
    TEletro *eletro = pEletro;
    TpFrmDialogoConfigCanal *d = pFrmDialogoConfigCanal;
    TpFrmDialogoConfigGerais *cfg = pFrmDialogoConfigGerais;
    if (eletro == nullptr || d == nullptr || cfg == nullptr || botao == nullptr)
        return;
    int c = -1;
    for (std::size_t i = 0; i < pBotaoConfiguraCanal.size(); ++i)
        if (pBotaoConfiguraCanal[i] == botao)
            c = int(i);
    // A Tag property on the button takes precedence over its position in the array.
    if (const QVariant tag = botao->property("Tag"); tag.isValid())
        c = tag.toInt();
    // Channels 0 to 11 and the rhythm trace 12 are accepted. A button without a trace is ignored,
    // because its label and colour are read next.
    if (c < 0 || c > 12 || CanaisECG[std::size_t(c)] == nullptr)
        return;
    const auto k = std::size_t(c);
    TCanalECG *tracado = CanaisECG[k];
    // 2.
    d->setWindowTitle(LoadStr(15668) + QString::fromStdString(tracado->PegaRotulo()));
    d->pShapeCorTracadoTela->SetBrushColor(static_cast<int>(tracado->PegaCor()));
    d->pShapeCorTracadoPapel->SetBrushColor(cfg->CorCanalPapel[k]);
    // Kept until after the dialog, where it tells whether the user chose another sensitivity.
    const int indice = IndiceDaSensibilidade(eletro->GetSensibilidade(c));
    d->pComboBoxSensibilidade->setCurrentIndex(indice);
    d->pComboBoxSensibilidade->setEnabled(true);
    // 3.
    if (NumeroCanais == 13 || c == 12) {
        // With thirteen channels, or from the rhythm trace itself, no channel can be chosen as
        // rhythm source.
        d->pCheckBoxRitmo->setChecked(false);
        d->pCheckBoxRitmo->setEnabled(false);
    } else {
        // The box of the current rhythm channel is checked but locked: the role can be moved to
        // another channel, not taken away. The heart rate box below follows the same rule.
        d->pCheckBoxRitmo->setChecked(c == CanalTendenciaST);
        d->pCheckBoxRitmo->setEnabled(c != CanalTendenciaST);
    }
    // 4.
    if (c == CanalFC) {
        d->pCheckBoxFCMedia->setChecked(true);
        d->pCheckBoxFCMedia->setEnabled(false);
    } else {
        d->pCheckBoxFCMedia->setChecked(false);
        // The rhythm trace can supply the heart rate only with thirteen channels, where it is a
        // channel of its own.
        d->pCheckBoxFCMedia->setEnabled(NumeroCanais == 13 || c != 12);
    }
    // 5.
    if (d->ShowModal() != ui::mrOk)
        return;
    // 6.
    cfg->ConfiguracaoModificada = true;
    // 7.
    const auto corTela = static_cast<platform::canvas::TColor>(d->pShapeCorTracadoTela->BrushColor());
    // The dialog's colour is applied to the trace, the setting and the mean panel alike, so that
    // screen and stored settings agree.
    tracado->AlteraCor(corTela);
    tracado->Redesenha();
    cfg->CorCanalTela[k] = static_cast<int>(corTela);
    // Panel 13 is an extra mean panel of the rhythm trace. Channel 3 colours panel 3 only, while
    // channel 12 colours panels 12 and 13.
    for (std::size_t painel : {k, std::size_t(13)}) {
        if (painel == 13 && c != 12)
            continue;
        if (TCanalPanel *m = CanaisMedia[painel]) {
            m->AlteraCor(corTela);
            m->Redesenha(false, 0, 0);
        }
    }
    // 8.
    cfg->CorCanalPapel[k] = d->pShapeCorTracadoPapel->BrushColor();
    // 9.
    if (d->pCheckBoxRitmo->isChecked() && d->pCheckBoxRitmo->isEnabled()) {
        // Only reached with the box checked and enabled, that is, when the role really moves: a
        // locked box is also checked for the channel that already has it.
        CanalTendenciaST = c;
        // The choice is stored separately for three and for more channels, so one exam type does
        // not overwrite the other's.
        if (NumeroCanais == 3)
            cfg->NumeroCanalRitmo3Derivacoes = c;
        else
            cfg->NumeroCanalRitmo12Derivacoes = c;
        // Trace 12 is kept and pointed at another channel; it is not replaced.
        if (TCanalECG *ritmo = CanaisECG[12]) {
            ritmo->AlteraDerivacao(c);
            ritmo->Redesenha();
        }
        eletro->SetCanalRitmo(c);
        const QString nome = QString::fromStdString(tracado->PegaRotulo());
        pBotaoConfiguraCanal[12]->setText(nome);
        TMedidasEletro medidas;
        eletro->LeMedidas(medidas);
        // The length of the averaged complexes; zero means there are none yet, and the panels are
        // then left as they are. The size test keeps the drawing from reading past the end of the
        // vector.
        const int n = medidas.ComprimentoMedias;
        for (std::size_t painel : {std::size_t(12), std::size_t(13)}) {
            TCanalPanel *m = CanaisMedia[painel];
            if (m == nullptr || n <= 0 || medidas.Medias[k].size() < std::size_t(n))
                continue;
            // The baseline is computed from the new channel's data and set before drawing, since
            // the old one belonged to another waveform.
            m->AlteraLinhaDeBase(m->CalculaLinhaDeBase(medidas.Medias[k].data(), n, 10, m->PegaRetangulo()) + 8);
            m->Desenha(medidas.Medias[k].data(), n, false, false, 0, 0, true);
        }
        // The markers must follow the R peak of the new channel, on both panels that now show it.
        PosicionaMarcadoresMedia(eletro->GetPicoR(c), 12);
        PosicionaMarcadoresMedia(eletro->GetPicoR(c), 13);
        if (pStaticTextCM5 != nullptr)
            pStaticTextCM5->setText(nome);
        if (pLabelNomeCM5 != nullptr)
            pLabelNomeCM5->setText(nome);
        // The stored name is updated before the measurements panel is drawn again.
        NomeCanalRitmo = nome;
        DesenhaPainelMedidas();
    }
    // 10.
    if (const int novo = d->pComboBoxSensibilidade->currentIndex(); novo != indice) {
        // Runs only when the selection changed. A device sensitivity outside 5, 10 and 20 shows as
        // index 2, and accepting the dialog for a colour alone must not overwrite it with 20.
        const int valor = SensibilidadeDoIndice(novo);
        eletro->SetSensibilidade(c, valor);
        cfg->SensibilidadeCanalTela[k] = valor;
    }
    // 11.
    if (d->pCheckBoxFCMedia->isChecked() && c != CanalFC) {
        // The window's copy, the device and the setting have to change together. The test for
        // another channel skips all this when the locked box merely shows the current choice.
        CanalFC = c;
        eletro->CanalFC.store(c);
        // Thirteen, twelve and fewer channels each have a setting of their own.
        if (NumeroCanais == 13)
            cfg->NumeroCanalFCMedia13Derivacoes = c;
        else if (NumeroCanais == 12)
            cfg->NumeroCanalFCMedia12Derivacoes = c;
        else
            cfg->NumeroCanalFCMedia3Derivacoes = c;
    }
    // 12.
    AtualizaRotulosCanais();
}

// ---- Colour and print commands ----

void TpJanelaMonitorECG::pMenuItemAlterarCordoFundoClick()
{
    // The result is empty when the user cancels. Choosing the present colour is treated the same
    // way, so the settings are not marked as changed for nothing.
    const std::optional<platform::canvas::TColor> cor = ui::ChooseColor(CorDoFormulario);
    if (!cor || *cor == CorDoFormulario)
        return;
    AlteraCorDoFormulario(*cor);
    // The window takes the new colour even without a settings form; it is then just not kept in
    // the settings.
    if (TpFrmDialogoConfigGerais *cfg = pFrmDialogoConfigGerais; cfg != nullptr) {
        cfg->CorDoFundoDoEletro = static_cast<int>(*cor);
        cfg->ConfiguracaoModificada = true;
    }
    AtualizaRotulosCanais();
}

void TpJanelaMonitorECG::pPanelCorTracadoClick()
{
    // Changes only the colour panel. The traces take this colour later, when they are clicked with
    // the bucket active.
    if (const auto cor = ui::ChooseColor(pPanelCorTracado->Color()))
        pPanelCorTracado->SetColor(*cor);
}

namespace {
// False, after the warning, when no printer is installed.
bool ImpressoraInstalada()
{
    // Both print commands ask this first, so the warning appears before any dialog is opened.
    if (TpFrmCentralDeImpressao::ExisteImpressora())
        return true;
    ui::MessageBox(platform::text::StrId(48074), platform::text::StrId(49941), ui::MessageIcon::Warning, ui::MessageButtons::Ok);
    return false;
}
} // namespace

void TpJanelaMonitorECG::pMenuItemConfigurarImpressaoClick()
{
    if (!ImpressoraInstalada())
        return;
    // The setup dialog works on a printer object owned by this method. Its settings become the
    // current ones only when the dialog is accepted; on cancel the object is dropped.
    const std::unique_ptr<QPrinter> impressora = platform::print::CriaImpressoraAtual();
    if (impressora != nullptr && ui::SetupPrinter(*impressora))
        platform::print::DefineImpressoraAtual(*impressora);
}

void TpJanelaMonitorECG::pMenuItemImprimirClick()
{
    // The order of the tests matters: without a printer the user is warned even if the print form
    // does not exist.
    if (!ImpressoraInstalada() || pFrmImpressao == nullptr)
        return;
    // The options are loaded on each call, before the form is shown, so they are not those of an
    // earlier opening.
    pFrmImpressao->CarregaOpcoes();
    pFrmImpressao->ShowModal();
}

// ---- Handlers of later parts ----

void TpJanelaMonitorECG::pMenuItemConfigP300Click()
{
    // The form belongs to other code and is only shown here; without it the command does nothing.
    if (pFrmP300 != nullptr)
        pFrmP300->ShowModal();
}

void TpJanelaMonitorECG::ConfiguracoesDicomClick()
{
    // Tested here as well, because the page is read through the pointer before
    // AbreConfiguracoesNaPagina can make its own test.
    if (pFrmDialogoConfigGerais != nullptr)
        AbreConfiguracoesNaPagina(pFrmDialogoConfigGerais->pTabSheetConfigDicom);
}

void TpJanelaMonitorECG::Responsveis1Click()
{
    TpFrmBibliotecaUmaLinha editor(this);
    // The form has several pages; this command opens the one for the responsible persons.
    editor.pPageControl->setCurrentWidget(editor.pTabSheetResponsaveis);
    editor.ShowModal();
}

void TpJanelaMonitorECG::pMenuItemConfigConfigurarBaseDeDadosClick()
{
    bool novoLocal = false;
    {
        // The block destroys the dialog before the message is shown and the window closes.
        TpFrmConfigurarBaseDeDados dialogo(this);
        novoLocal = dialogo.ShowModal() == ui::mrOk;
    }
    if (!novoLocal)
        return;
    // The program keeps its connection to the old location: it ends, as on "Sair" but without
    // the exit question, and the next start connects to the new one.
    ui::MessageBox(platform::text::StrId(49955), platform::text::StrId(49972), ui::MessageIcon::Information,
                   ui::MessageButtons::Ok);
    // Set before close, which runs the window's close handling at once and would otherwise ask the
    // question.
    SaidaSemConfirmacao = true;
    close();
}

void TpJanelaMonitorECG::pTimerFocoImpressaoTimer()
{
    // The print spooler's windows may have taken the front: the window comes back.
    if (isVisible()) {
        raise();
        activateWindow();
    }
    // Counts ticks even while the window is hidden. The third tick stops the timer and sets the
    // counter back to zero, so the next start again gets three.
    if (++TicksFocoImpressao > 2) {
        pTimerFocoImpressao->SetEnabled(false);
        TicksFocoImpressao = 0;
    }
}

// ---- The live panes ----

void TpJanelaMonitorECG::pPaintBoxEsquerdoPaint()
{
    // Trace 0 stands for the whole set: as long as it does not exist, there is nothing to paint.
    if (CanaisECG[0] == nullptr)
        return;
    // Each trace is erased and then shown again, in the order given; absent ones are skipped.
    const auto redesenha = [this](std::initializer_list<int> tracados) {
        for (int t : tracados)
            if (TCanalECG *c = CanaisECG[std::size_t(t)]) {
                c->Apaga();
                c->Mostra();
            }
    };
    // With three channels the left pane holds traces 0, 1 and 6 from top to bottom, the same rows
    // CanalDoClique assumes. They are redrawn from the bottom up.
    if (NumeroCanais == 3)
        redesenha({6, 1, 0});
    else
        redesenha({5, 4, 3, 2, 1, 0});
}

void TpJanelaMonitorECG::pPaintBoxDireitoPaint()
{
    if (CanaisECG[6] == nullptr)
        return;
    // Bottom to top as in the left pane, so the uppermost trace is drawn last.
    for (int t = 11; t >= 6; --t)
        if (TCanalECG *c = CanaisECG[std::size_t(t)]) {
            c->Apaga();
            c->Mostra();
        }
}

void TpJanelaMonitorECG::pPaintBoxInferiorPaint()
{
    // The rhythm pane has a single trace, number 12, for any number of channels.
    if (TCanalECG *c = CanaisECG[12]) {
        c->Apaga();
        c->Mostra();
    }
}

// Turns a click into a channel from the pane's tag and the height alone; it reads no window state.
// The rhythm pane answers with the channel that feeds it, not with 12.
int TpJanelaMonitorECG::CanalDoClique(int tag, int y, int altura, int numeroCanais, int canalRitmo)
{
    if (tag == 2)
        return canalRitmo;
    // With a height of 300 each row has 100: y 50 gives channel 0, 150 gives 1 and 250 gives 6.
    // The tag is not used here.
    if (numeroCanais == 3) {
        const int h = altura / 3;
        return y > 2 * h ? 6 : y > h ? 1 : 0;
    }
    // Six rows per pane, searched from the bottom. With height 600, y 350 and tag 1, the first
    // match is r = 3, since 350 > 300, and the result is 3 + 6 = 9. A y exactly on a border, such
    // as 300, belongs to the row above. Pixels left over by the division fall into the last row.
    const int h = altura / 6;
    int linha = 0;
    for (int r = 5; r >= 1; --r)
        if (y > r * h) {
            linha = r;
            break;
        }
    return linha + 6 * tag;
}

// Colours the clicked channel while the bucket is active. The colour comes from the colour panel,
// the scope from the bucket's form.
void TpJanelaMonitorECG::pPaintBoxEsquerdoMouseDown(int tag, int y)
{
    if (!pSpeedButtonBalde->isChecked() || pFrmCorDoTracado == nullptr)
        return;
    TpFrmDialogoConfigGerais *cfg = pFrmDialogoConfigGerais;
    // The left pane's height is used for the right pane too, which therefore must be equally high.
    const int b = CanalDoClique(tag, y, pPanelTracadoEsquerdo->height(), NumeroCanais, CanalTendenciaST);
    if (b < 0 || b > 12)
        return;
    const auto k = std::size_t(b);
    const auto cor = pPanelCorTracado->Color();
    // Scope 0 means the screen, 1 the printout and 2 both, as the two conditions below show.
    const int escopo = pFrmCorDoTracado->OndeAplicar;
    // The limits are part of the rule: there are traces up to 12 but mean panels up to 13, so
    // index 13 paints a panel and no trace.
    const auto pinta = [&](std::size_t tracado, std::size_t painel) {
        if (tracado < 13 && CanaisECG[tracado] != nullptr) {
            CanaisECG[tracado]->AlteraCor(cor);
            CanaisECG[tracado]->Redesenha();
        }
        if (painel < 14 && CanaisMedia[painel] != nullptr) {
            CanaisMedia[painel]->AlteraCor(cor);
            CanaisMedia[painel]->Redesenha(false, 0, 0);
        }
    };
    if (escopo == 0 || escopo == 2) {
        if (cfg != nullptr)
            cfg->ConfiguracaoModificada = true;
        pinta(k, k);
        // The rhythm strip and its mean panels show this same channel and must match its colour.
        // With thirteen channels trace 12 is a channel of its own and keeps its colour, so only
        // panel 13 is painted.
        if (b == CanalTendenciaST) {
            if (NumeroCanais != 13)
                pinta(12, 12);
            pinta(13, 13);
        }
        if (cfg != nullptr)
            cfg->CorCanalTela[k] = static_cast<int>(cor);
        // Shows the top trace of each pane again after the repainting. With three channels trace 6
        // is a row of the left pane, and it is skipped.
        for (std::size_t t : {std::size_t(0), std::size_t(6)}) {
            if (t == 6 && NumeroCanais == 3)
                continue;
            if (TCanalECG *c = CanaisECG[t]) {
                c->Apaga();
                c->Mostra();
            }
        }
    }
    // The printout colour is only a setting; nothing on screen changes for it.
    if ((escopo == 1 || escopo == 2) && cfg != nullptr) {
        cfg->ConfiguracaoModificada = true;
        cfg->CorCanalPapel[k] = static_cast<int>(cor);
    }
}

void TpJanelaMonitorECG::pBotaoBaldeClick()
{
    QWidget *const alvos[] = {pPanelTracadoEsquerdo, pPanelTracadoDireito, pPanelInferiorRitmo, pPanelCorTracado, this};
    if (pSpeedButtonBalde->isChecked()) {
        // The new form replaces the old one in the pointer before the old one is deleted, so the
        // pointer never refers to a deleted form. The form is kept after it closes, because the
        // clicks on the panes read the scope from it.
        delete std::exchange(pFrmCorDoTracado, new TpFrmCorDoTracado(this));
        if (pFrmCorDoTracado->ShowModal() != ui::mrOk) {
            // On cancel everything returns to the inactive state. setChecked does not emit
            // clicked, so this handler is not entered again.
            delete std::exchange(pFrmCorDoTracado, nullptr);
            pSpeedButtonBalde->setChecked(false);
            return;
        }
        for (QWidget *w : alvos)
            if (w != nullptr)
                w->setCursor(CursorTinta);
    } else {
        // Deleting the form also ends the colouring, since the pane clicks test this pointer.
        // Deleting null is allowed, so switching off twice does no harm.
        delete std::exchange(pFrmCorDoTracado, nullptr);
        for (QWidget *w : alvos)
            if (w != nullptr)
                w->unsetCursor();
    }
}

void TpJanelaMonitorECG::pSpeedButtonCongelarClick()
{
    // Qt or the F10 path has already flipped the button, so this is the state to reach. The
    // caption and the traces both follow it.
    const bool congela = pSpeedButtonCongelar->isChecked();
    pSpeedButtonCongelar->setText(LoadStr(congela ? 15654 : 15653));
    // The rhythm strip never stops.
    for (std::size_t t = 0; t < 12; ++t)
        if (TCanalECG *c = CanaisECG[t]) {
            // Traces 0 to 11 are handled, absent ones skipped; trace 12 is outside the loop's
            // range.
            if (congela)
                c->Congela();
            else
                c->Descongela();
        }
}

void TpJanelaMonitorECG::pMenuItemVelocidadeClick()
{
    TEletro *eletro = pEletro;
    // Without a device neither the flag nor the texts change, so the labels keep telling the true
    // speed.
    if (SemEletro != 0 || eletro == nullptr)
        return;
    // Switches from the stored flag, not from a button: 0 leads to 50 mm/s and any other value
    // back to 25.
    const bool para50 = Velocidade50 == 0;
    pMenuItemVelocidade->setText(LoadStr(para50 ? 15658 : 15659));
    Velocidade50 = para50 ? 1 : 0;
    const QString texto = para50 ? QStringLiteral("50 mm/s") : QStringLiteral("25 mm/s");
    // Both labels get the same text, so they agree whichever of them is in view.
    pLabelVelocidade25->setText(texto);
    pLabelVelocidade50->setText(texto);
    if (para50)
        eletro->SetVelocidade50();
    else
        eletro->SetVelocidade25();
}

void TpJanelaMonitorECG::pSpeedButtonBaseClick()
{
    if (SemEletro != 0 || pEletro == nullptr)
        return;
    // Pressing and releasing the button send different commands; the state read here is the one
    // after the click.
    pEletro->Comando(pSpeedButtonBase->isChecked() ? 50 : 60);
}

void TpJanelaMonitorECG::pBotao1mVClick()
{
    // Same condition as for the speed and the baseline: with no device, or in the mode without
    // one, the click has no effect.
    if (SemEletro != 0 || pEletro == nullptr)
        return;
    pEletro->Pulso1mV();
}

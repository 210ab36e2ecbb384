/*
 * Runs the modal dialog in which a patient is chosen, created or edited and an exam is opened,
 * deleted or started. NovoPaciente, AbrirPaciente and PacienteDaWorklist prepare the row, the
 * pages and the buttons, then show the dialog; the modal result tells the caller what was asked
 * for. The rows live in datasets of the shared data module, so the grids, the bound edits and
 * pPaciente work on the same current row. PacienteSalvo and DadosAlterados carry the save state
 * between the handlers, and a refused save keeps the dialog open. Observers on the datasets
 * schedule the enabling rules, which run once control is back in the event loop.
 */
#include "patients/TpFrmPaciente2.h"

#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/Transaction.h"
#include "platform/db/ui/DBControlBindings.h"
#include "platform/db/ui/TDBGrid.h"
#include "platform/text/Errors.h"
#include "platform/text/RegionalSettings.h"
#include "platform/text/StringTable.h"
#include "platform/ui/ExceptionBoundary.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TErgometria.h"
#include "records/TPaciente.h"
#include "settings/TpFrmDialogoConfigGerais.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace platform::db;
using platform::text::StrId;
using platform::ui::MessageBox;
using platform::ui::MessageButtons;
using platform::ui::MessageIcon;

TpFrmPaciente2 *pFrmPaciente2 = nullptr;

namespace {

const QString Unidade = QStringLiteral("frmPaciente2");
// Where the unit's database errors are reported from.
constexpr int LinhaExames = 164;
constexpr int LinhaBusca = 214;
constexpr int LinhaAbrir = 92;
constexpr int LinhaAbrirExame = 266;
constexpr int LinhaDeletarExame = 301;
constexpr int LinhaGravar = 402;
constexpr int LinhaCadastrado = 431;

const QString ConsultaPacientes = QStringLiteral("SELECT * FROM PACIENTES ORDER BY NOME,DATANASCIMENTO");
// NUMEROEXAME is fetched although its grid column is hidden: FiltraExameEscolhido reads it from
// the current row to find the exam to open or delete.
const QString ConsultaExames =
    QStringLiteral("SELECT NUMERO,DATA,NUMEROEXAME FROM EXAMES WHERE NUMEROPACIENTE=:NUMEROPACIENTE");
const QString FiltroErgometria = QStringLiteral("TipoExame = 'ERGOMETRIA'");

// Dereferences the global pointer without a test, so the data module must exist before the dialog
// is constructed and while its handlers run. The destructor can run later than that and tests the
// pointer itself.
TpDataModuleKinvexFirebird &Modulo()
{
    return *pDataModuleKinvexFirebird;
}

TPaciente &Paciente()
{
    return *pPaciente;
}

// A row being browsed or a search key being typed does not count as editing. pBotaoSalvarClick
// stores nothing unless this is true.
bool Editando(const TClientDataSet &d)
{
    return d.State() == TDataSetState::dsEdit || d.State() == TDataSetState::dsInsert;
}

// The database's refusal of a row that repeats a unique key.
bool ViolacaoDeUnicidade(const std::exception &erro)
{
    // The pointer form of dynamic_cast gives null for an exception of another type, so an error
    // that did not come from Firebird answers false here and takes the ordinary error path.
    const auto *firebird = dynamic_cast<const EFirebirdError *>(&erro);
    return firebird && firebird->isUniqueViolation();
}

// Patients may be stored without a clinical register when exams may be associated for sending
// without a worklist entry (the settings' default).
bool AssociarWorklist()
{
    // While the settings dialog does not exist the answer is true, and the save then accepts an
    // empty clinical register.
    return pFrmDialogoConfigGerais ? pFrmDialogoConfigGerais->AssociarWorklist : true;
}

// Lets a lambda serve as a Qt event filter. A true result consumes the event before the watched
// widget sees it, false lets it through. The parent given to the constructor owns the filter; the
// lambdas used here capture the dialog, which is that parent.
class FiltroDeEventos : public QObject {
public:
    using Funcao = std::function<bool(QObject *, QEvent *)>;
    FiltroDeEventos(QObject *pai, Funcao funcao) : QObject(pai), funcao_(std::move(funcao)) {}

protected:
    bool eventFilter(QObject *observado, QEvent *evento) override { return funcao_(observado, evento); }

private:
    Funcao funcao_;
};

} // namespace

// Follows a dataset for the enabling rules: what it is told is passed on, except the changes
// of single fields.
class TpFrmPaciente2::Observador : public DataSetObserver {
public:
    Observador(TClientDataSet &dataSet, std::function<void(DataEvent)> aviso)
        : dataSet_(&dataSet), aviso_(std::move(aviso))
    {
        dataSet_->AddObserver(this);
    }
    // Unregisters, so that the dataset does not call an observer that is gone. The pointer is null
    // when the dataset was destroyed first.
    ~Observador()
    {
        if (dataSet_)
            dataSet_->RemoveObserver(this);
    }
    void DataSetEvent(TClientDataSet &, DataEvent evento, const TField *) override
    {
        // Forgets the dataset so that the destructor does not touch it, and returns without
        // passing the event on: the callback would read the state of a dataset that is being
        // destroyed.
        if (evento == DataEvent::Destroyed) {
            dataSet_ = nullptr;
            return;
        }
        if (evento != DataEvent::FieldChanged && evento != DataEvent::UpdateRecord)
            aviso_(evento);
    }

private:
    TClientDataSet *dataSet_;
    std::function<void(DataEvent)> aviso_;
};

// ---- Construction ----

QLineEdit *TpFrmPaciente2::EditDeDados(const char *nome, const char *campo)
{
    auto *edit = new QLineEdit(pTabSheetDadosPaciente);
    edit->setObjectName(QString::fromLatin1(nome));
    new DBEditBinding(edit, Pacientes(), QString::fromLatin1(campo));
    // textChanged also fires when the binding loads another row into the edit, not just when the
    // user types. AlteracaoNosDados therefore has to check which page is showing before it counts
    // a change.
    connect(edit, &QLineEdit::textChanged, this, [this] { AlteracaoNosDados(); });
    return edit;
}

void TpFrmPaciente2::Conecta(QPushButton *botao, void (TpFrmPaciente2::*acao)())
{
    // In a dialog an auto-default button can be pressed by Enter from another control. With this
    // off, Enter in an edit does not trigger a save, a delete or a close.
    botao->setAutoDefault(false);
    connect(botao, &QPushButton::clicked, this, [this, botao, acao] { Executa(botao, [this, acao] { (this->*acao)(); }); });
}

// Slots and event filters are called by Qt, and a C++ exception must not travel through its event
// loop. Whatever the action throws stops here and is reported with the control that started it as
// the sender. The caller goes on afterwards, so a result the action was to fill in must start with
// the value meant for failure.
void TpFrmPaciente2::Executa(QObject *remetente, const std::function<void()> &acao)
{
    try {
        acao();
    } catch (...) {
        platform::ui::HandleEscapedException(remetente, std::current_exception());
    }
}

// Builds the controls, connects them and creates the dataset observers last, so that attaching the
// grids and bindings schedules no enabling rule. The two pages start without a parent; addTab
// hands them to the tab widget.
TpFrmPaciente2::TpFrmPaciente2(QWidget *owner)
    : ModalDialog(owner), pPageControlPaciente(new QTabWidget(this)), pTabSheetSelecaoPaciente(new QWidget),
      pTabSheetDadosPaciente(new QWidget)
{
    setObjectName(QStringLiteral("pFrmPaciente2"));
    setWindowTitle(QStringLiteral("Paciente"));
    // No system menu, so no close box: the dialog ends through its own buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    pPageControlPaciente->setObjectName(QStringLiteral("pPageControlPaciente"));
    pTabSheetSelecaoPaciente->setObjectName(QStringLiteral("pTabSheetSelecaoPaciente"));
    pTabSheetDadosPaciente->setObjectName(QStringLiteral("pTabSheetDadosPaciente"));
    // The order of the two addTab calls fixes the page indexes: Abrir is 0 and Dados is 1. The key
    // handling below finds the other page as 1 minus the current index, so a third page or another
    // order would break it.
    pPageControlPaciente->addTab(pTabSheetSelecaoPaciente, QStringLiteral("Abrir"));
    pPageControlPaciente->addTab(pTabSheetDadosPaciente, QStringLiteral("Dados"));
    TClientDataSet &pacientes = Pacientes();

    // Abrir page, group "Pacientes".
    pGroupBoxPacientes = new QGroupBox(QStringLiteral("Pacientes"), pTabSheetSelecaoPaciente);
    // Unlike the edits below, this one has no binding: it is the search box, and its text may
    // differ from the current row while the user types. The handlers write the patient's name into
    // it when a row is chosen.
    pEditNomePacienteSelecionado = new QLineEdit(pGroupBoxPacientes);
    pEditNomePacienteSelecionado->setObjectName(QStringLiteral("pEditNomePacienteSelecionado"));
    pDBGridSelecaoPaciente = new TDBGrid(pGroupBoxPacientes);
    pDBGridSelecaoPaciente->setObjectName(QStringLiteral("pDBGridSelecaoPaciente"));
    pDBGridSelecaoPaciente->SetDataSet(&pacientes);
    pDBGridSelecaoPaciente->SetColumns({{QStringLiteral("Nome"), QStringLiteral("Nome"), {}},
                                        {QStringLiteral("DataNascimento"), QStringLiteral("Data de nasc."), {}}});
    pDBGridSelecaoPaciente->SetReadOnly(true);
    pDBGridSelecaoPaciente->setSelectionBehavior(QAbstractItemView::SelectRows);
    pDBGridSelecaoPaciente->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    pDBGridSelecaoPaciente->horizontalHeader()->setStretchLastSection(false);
    pDBEditNomePacienteSelecionado = new QLineEdit(pGroupBoxPacientes);
    pDBEditNomePacienteSelecionado->setObjectName(QStringLiteral("pDBEditNomePacienteSelecionado"));
    pDBEditNomePacienteSelecionado->setReadOnly(true);
    new DBEditBinding(pDBEditNomePacienteSelecionado, pacientes, QStringLiteral("Nome"));
    pDBEditDataNascimentoSel = new QLineEdit(pGroupBoxPacientes);
    pDBEditDataNascimentoSel->setObjectName(QStringLiteral("pDBEditDataNascimentoSel"));
    pDBEditDataNascimentoSel->setReadOnly(true);
    new DBEditBinding(pDBEditDataNascimentoSel, pacientes, QStringLiteral("DataNascimento"));
    pBotaoNovoPaciente = new QPushButton(QStringLiteral("Novo paciente"), pGroupBoxPacientes);
    pBotaoNovoPaciente->setObjectName(QStringLiteral("pBotaoNovoPaciente"));
    pBotaoDeletarPaciente = new QPushButton(QStringLiteral("Deletar paciente"), pGroupBoxPacientes);
    pBotaoDeletarPaciente->setObjectName(QStringLiteral("pBotaoDeletarPaciente"));
    {
        auto *g = new QGridLayout(pGroupBoxPacientes);
        g->addWidget(pEditNomePacienteSelecionado, 0, 0, 1, 2);
        g->addWidget(pDBGridSelecaoPaciente, 1, 0, 1, 2);
        g->addWidget(new QLabel(QStringLiteral("Paciente selecionado"), pGroupBoxPacientes), 2, 0);
        g->addWidget(new QLabel(QStringLiteral("Data de nascimento"), pGroupBoxPacientes), 2, 1);
        g->addWidget(pDBEditNomePacienteSelecionado, 3, 0);
        g->addWidget(pDBEditDataNascimentoSel, 3, 1);
        auto *b = new QHBoxLayout;
        b->addWidget(pBotaoNovoPaciente);
        b->addWidget(pBotaoDeletarPaciente);
        b->addStretch();
        g->addLayout(b, 4, 0, 1, 2);
        g->setColumnStretch(0, 3);
        g->setColumnStretch(1, 1);
    }

    // Abrir page, group "Exames".
    pGroupBoxExames = new QGroupBox(QStringLiteral("Exames"), pTabSheetSelecaoPaciente);
    pDBGridExames = new TDBGrid(pGroupBoxExames);
    pDBGridExames->setObjectName(QStringLiteral("pDBGridExames"));
    pDBGridExames->SetDataSet(&ExamesPaciente());
    pDBGridExames->SetColumns({{QStringLiteral("NUMERO"), QString::fromUtf8("Número"), {}},
                               {QStringLiteral("DATA"), QStringLiteral("Data"), {}},
                               {QStringLiteral("NUMEROEXAME"), QStringLiteral("NUMEROEXAME"), {}}});
    pDBGridExames->setColumnHidden(2, true);
    pDBGridExames->SetReadOnly(true);
    pDBGridExames->setSelectionBehavior(QAbstractItemView::SelectRows);
    pBotaoSelecionarExame = new QPushButton(QStringLiteral("Abrir exame"), pGroupBoxExames);
    pBotaoSelecionarExame->setObjectName(QStringLiteral("pBotaoSelecionarExame"));
    pBotaoDeletarExame = new QPushButton(QStringLiteral("Deletar exame"), pGroupBoxExames);
    pBotaoDeletarExame->setObjectName(QStringLiteral("pBotaoDeletarExame"));
    pBotaoNovoExame = new QPushButton(QStringLiteral("Novo exame"), pGroupBoxExames);
    pBotaoNovoExame->setObjectName(QStringLiteral("pBotaoNovoExame"));
    pBotaoECGRepouso = new QPushButton(QStringLiteral("ECG de repouso"), pGroupBoxExames);
    pBotaoECGRepouso->setObjectName(QStringLiteral("pBotaoECGRepouso"));
    // Both start disabled. AtualizaPacientes enables them when a patient is stored and
    // PermiteNovoExame allows it.
    pBotaoNovoExame->setEnabled(false);
    pBotaoECGRepouso->setEnabled(false);
    {
        auto *v = new QVBoxLayout(pGroupBoxExames);
        v->addWidget(pDBGridExames);
        for (QPushButton *b : {pBotaoSelecionarExame, pBotaoDeletarExame, pBotaoNovoExame, pBotaoECGRepouso})
            v->addWidget(b);
        auto *h = new QHBoxLayout(pTabSheetSelecaoPaciente);
        h->addWidget(pGroupBoxPacientes, 3);
        h->addWidget(pGroupBoxExames, 2);
    }

    // Dados page.
    pDBEditNome = EditDeDados("pDBEditNome", "Nome");
    pDBEditDataNascimento = EditDeDados("pDBEditDataNascimento", "DataNascimento");
    pDBEditRegistroClinico = EditDeDados("pDBEditRegistroClinico", "RegistroClinico");
    pDBEditEndereco = EditDeDados("pDBEditEndereco", "Endereco");
    pDBEditCidade = EditDeDados("pDBEditCidade", "Cidade");
    pDBEditEstado = EditDeDados("pDBEditEstado", "Estado");
    pDBEditCep = EditDeDados("pDBEditCep", "CEP");
    pDBEditFoneResi = EditDeDados("pDBEditFoneResi", "FoneResi");
    pDBEditFoneTrab = EditDeDados("pDBEditFoneTrab", "FoneTrab");
    pDBEditRG = EditDeDados("pDBEditRG", "RG");
    pDBEditCPF = EditDeDados("pDBEditCPF", "CPF");
    pDBComboBoxSexo = new QComboBox(pTabSheetDadosPaciente);
    pDBComboBoxSexo->setObjectName(QStringLiteral("pDBComboBoxSexo"));
    // The texts are the values PacienteDaWorklist writes to the Sexo field, and it also selects
    // them by position, 0 for Masculino and 1 for Feminino. Change texts and order in both places.
    pDBComboBoxSexo->addItems({QStringLiteral("Masculino"), QStringLiteral("Feminino")});
    new DBComboBoxBinding(pDBComboBoxSexo, pacientes, QStringLiteral("Sexo"));
    connect(pDBComboBoxSexo, &QComboBox::currentIndexChanged, this, [this] { AlteracaoNosDados(); });
    pBotaoSalvar = new QPushButton(QStringLiteral("&Salvar"), pTabSheetDadosPaciente);
    pBotaoSalvar->setObjectName(QStringLiteral("pBotaoSalvar"));
    pBotaoNovoExame2 = new QPushButton(QStringLiteral("&Novo exame"), pTabSheetDadosPaciente);
    pBotaoNovoExame2->setObjectName(QStringLiteral("pBotaoNovoExame2"));
    pBotaoECGRepouso2 = new QPushButton(QStringLiteral("&ECG de repouso"), pTabSheetDadosPaciente);
    pBotaoECGRepouso2->setObjectName(QStringLiteral("pBotaoECGRepouso2"));
    pBotaoNovoExame2->setEnabled(false);
    pBotaoECGRepouso2->setEnabled(false);
    {
        auto *g = new QGridLayout(pTabSheetDadosPaciente);
        auto rotulo = [this](const char *texto) { return new QLabel(QString::fromUtf8(texto), pTabSheetDadosPaciente); };
        g->addWidget(rotulo("Nome"), 0, 0);
        g->addWidget(pDBEditNome, 0, 1, 1, 3);
        g->addWidget(rotulo("Data de nasc."), 1, 0);
        g->addWidget(pDBEditDataNascimento, 1, 1);
        g->addWidget(rotulo("Sexo"), 1, 2);
        g->addWidget(pDBComboBoxSexo, 1, 3);
        g->addWidget(rotulo("Prontuário"), 2, 0);
        g->addWidget(pDBEditRegistroClinico, 2, 1);
        g->addWidget(rotulo("Endereço"), 3, 0);
        g->addWidget(pDBEditEndereco, 3, 1, 1, 3);
        g->addWidget(rotulo("Cidade"), 4, 0);
        g->addWidget(pDBEditCidade, 4, 1);
        g->addWidget(rotulo("Estado"), 4, 2);
        g->addWidget(pDBEditEstado, 4, 3);
        g->addWidget(rotulo("CEP"), 5, 0);
        g->addWidget(pDBEditCep, 5, 1);
        g->addWidget(rotulo("Telefone (res.)"), 6, 0);
        g->addWidget(pDBEditFoneResi, 6, 1);
        g->addWidget(rotulo("Telefone (trab.)"), 6, 2);
        g->addWidget(pDBEditFoneTrab, 6, 3);
        g->addWidget(rotulo("RG"), 7, 0);
        g->addWidget(pDBEditRG, 7, 1);
        g->addWidget(rotulo("CPF"), 7, 2);
        g->addWidget(pDBEditCPF, 7, 3);
        auto *b = new QHBoxLayout;
        b->addWidget(pBotaoSalvar);
        b->addStretch();
        b->addWidget(pBotaoNovoExame2);
        b->addWidget(pBotaoECGRepouso2);
        g->addLayout(b, 8, 0, 1, 4);
        g->setRowStretch(9, 1);
    }

    // Bottom panel.
    pBotaoOk = new QPushButton(QStringLiteral("&OK"), this);
    pBotaoOk->setObjectName(QStringLiteral("pBotaoOk"));
    pBotaoCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    pBotaoCancelar->setObjectName(QStringLiteral("pBotaoCancelar"));
    auto *inferior = new QHBoxLayout;
    inferior->addStretch();
    inferior->addWidget(pBotaoOk);
    inferior->addWidget(pBotaoCancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pPageControlPaciente);
    layout->addLayout(inferior);
    resize(720, 440);

    Conecta(pBotaoNovoPaciente, &TpFrmPaciente2::pBotaoNovoPacienteClick);
    Conecta(pBotaoDeletarPaciente, &TpFrmPaciente2::pBotaoDeletarPacienteClick);
    Conecta(pBotaoSelecionarExame, &TpFrmPaciente2::pBotaoSelecionarExameClick);
    Conecta(pBotaoDeletarExame, &TpFrmPaciente2::pBotaoDeletarExameClick);
    Conecta(pBotaoSalvar, &TpFrmPaciente2::pBotaoSalvarClick);
    Conecta(pBotaoOk, &TpFrmPaciente2::pBotaoOkClick);
    Conecta(pBotaoCancelar, &TpFrmPaciente2::pBotaoCancelarClick);
    for (QPushButton *b : {pBotaoNovoExame, pBotaoECGRepouso}) {
        b->setAutoDefault(false);
        // Conecta takes handlers without parameters. These buttons share one handler that needs to
        // know which of them was pressed, so each passes itself.
        connect(b, &QPushButton::clicked, this, [this, b] { Executa(b, [this, b] { pBotaoNovoExameClick(b); }); });
    }
    for (QPushButton *b : {pBotaoNovoExame2, pBotaoECGRepouso2}) {
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, b] { Executa(b, [this, b] { pBotaoNovoExame2Click(b); }); });
    }

    // The patient grid: a click shows the patient and its exams, a double click its data.
    connect(pDBGridSelecaoPaciente, &QAbstractItemView::clicked, this,
            [this] { Executa(pDBGridSelecaoPaciente, [this] { SelecionaPaciente(); }); });
    connect(pDBGridSelecaoPaciente, &QAbstractItemView::doubleClicked, this, [this] {
        if (pPageControlPaciente->isTabVisible(PaginaDados))
            pPageControlPaciente->setCurrentIndex(PaginaDados);
    });
    connect(pDBGridExames, &QAbstractItemView::doubleClicked, this,
            [this] { Executa(pDBGridExames, [this] { AbreExameEscolhido(); }); });

    // The search box: typed keys search, the program's texts do not.
    pEditNomePacienteSelecionado->installEventFilter(new FiltroDeEventos(this, [this](QObject *, QEvent *evento) {
        switch (evento->type()) {
        case QEvent::KeyPress:
            // The filter runs before the edit handles the key, so the flag is already set when the
            // resulting textChanged arrives. A setText from the program normally finds it false
            // and starts no search.
            BuscaDigitada = true;
            break;
        case QEvent::FocusIn:
            EntraNaBusca();
            break;
        case QEvent::FocusOut:
            Executa(pEditNomePacienteSelecionado, [this] { SaiDaBusca(); });
            break;
        case QEvent::MouseButtonRelease:
            // A click selects the whole text, so the next typed character replaces the shown name
            // and begins a new search. The release is consumed so that the edit does not change
            // the selection again.
            pEditNomePacienteSelecionado->selectAll();
            return true;
        default:
            break;
        }
        return false;
    }));
    connect(pEditNomePacienteSelecionado, &QLineEdit::textChanged, this, [this] {
        if (BuscaDigitada)
            Executa(pEditNomePacienteSelecionado, [this] { BuscaPaciente(); });
    });

    // A user's page change is asked for before it happens; the program's run no rule.
    auto *veto = new FiltroDeEventos(this, [this](QObject *, QEvent *evento) {
        QTabBar *abas = pPageControlPaciente->tabBar();
        // Stays -1 when the event asks for no page. tabAt also gives -1 for a press beside the
        // tabs, so both cases pass through the test below without running a rule.
        int destino = -1;
        switch (evento->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent *>(evento)->button() == Qt::LeftButton)
                destino = abas->tabAt(static_cast<QMouseEvent *>(evento)->position().toPoint());
            break;
        case QEvent::Wheel:
            // The wheel would switch tabs on the tab bar without passing PageControlChanging, so
            // it is swallowed.
            return true;
        case QEvent::KeyPress: {
            const int tecla = static_cast<QKeyEvent *>(evento)->key();
            // With two pages the target is the other one: from 0 it is 1 - 0 = 1, from 1 it is 1 -
            // 1 = 0.
            if (tecla == Qt::Key_Left || tecla == Qt::Key_Right || tecla == Qt::Key_Home || tecla == Qt::Key_End ||
                tecla == Qt::Key_PageUp || tecla == Qt::Key_PageDown || tecla == Qt::Key_Tab || tecla == Qt::Key_Backtab)
                destino = 1 - pPageControlPaciente->currentIndex();
            break;
        }
        default:
            return false;
        }
        if (destino < 0 || destino == pPageControlPaciente->currentIndex() ||
            !pPageControlPaciente->isTabVisible(destino) || !pPageControlPaciente->isTabEnabled(destino))
            return false;
        // Starts as false, so that an exception in PageControlChanging, reported by Executa,
        // leaves the user on the present page. Returning true then consumes the press or key and
        // the tab bar does not switch.
        bool permite = false;
        Executa(pPageControlPaciente, [this, &permite] { permite = PageControlChanging(); });
        return !permite;
    });
    pPageControlPaciente->tabBar()->installEventFilter(veto);
    // Ctrl+Tab and its relatives are handled by the tab widget itself, not by its tab bar, so the
    // veto above would miss them. This second filter asks the same question for them.
    pPageControlPaciente->installEventFilter(new FiltroDeEventos(this, [this](QObject *, QEvent *evento) {
        if (evento->type() != QEvent::KeyPress && evento->type() != QEvent::ShortcutOverride)
            return false;
        const auto *tecla = static_cast<QKeyEvent *>(evento);
        const bool troca = (tecla->modifiers() & Qt::ControlModifier) &&
                           (tecla->key() == Qt::Key_Tab || tecla->key() == Qt::Key_Backtab ||
                            tecla->key() == Qt::Key_PageUp || tecla->key() == Qt::Key_PageDown);
        // Qt sends a ShortcutOverride before the key press. Asking on both would run
        // PageControlChanging, and perhaps its question to the user, twice for one key, so the
        // first passes and the decision waits for the KeyPress.
        if (!troca || evento->type() == QEvent::ShortcutOverride)
            return false;
        const int destino = 1 - pPageControlPaciente->currentIndex();
        if (!pPageControlPaciente->isTabVisible(destino))
            return true;
        bool permite = false;
        Executa(pPageControlPaciente, [this, &permite] { permite = PageControlChanging(); });
        return !permite;
    }));

    // The enabling rules follow the datasets, once the change in progress is over.
    auto agenda = [this](bool pergunta) {
        // Notices that arrive before the timer fires share one run. The flag is accumulated with
        // "or": a refresh that needs the existence query, followed by a plain move that does not,
        // still ends in a run that asks.
        pendentePergunta_ = pendentePergunta_ || pergunta;
        if (pendente_)
            return;
        pendente_ = true;
        // A zero timer fires when control returns to the event loop, after the dataset has
        // finished its change. With the dialog as context object, the call is dropped if the
        // dialog is destroyed first.
        QTimer::singleShot(0, this, [this] {
            // Both flags are reset before the rules run, so a notice raised by the rules
            // themselves schedules another run instead of being lost.
            pendente_ = false;
            const bool p = pendentePergunta_;
            pendentePergunta_ = false;
            AtualizaPacientes(p);
            AtualizaExames();
        });
    };
    // Read before the observer exists, so that the first state change is compared with the real
    // earlier state.
    estadoAnterior_ = pacientes.State();
    observadorPacientes_ = std::make_unique<Observador>(pacientes, [this, agenda](DataEvent evento) {
        // Whether any patient is stored is asked again when the rows may have changed: an open,
        // a close, a refresh or a delete, and the end of an edit or insert. A move or a key
        // search cannot change it.
        const TDataSetState estado = Pacientes().State();
        // The decision needs the state before the change. Going from dsInsert to dsBrowse sets
        // this, because a row may have been added; going from dsSetKey back to dsBrowse after a
        // search does not, and spares the query.
        const bool fimDeEdicao = evento == DataEvent::StateChanged &&
                                 (estadoAnterior_ == TDataSetState::dsEdit || estadoAnterior_ == TDataSetState::dsInsert);
        estadoAnterior_ = estado;
        agenda(evento == DataEvent::ActiveChanged || evento == DataEvent::DataSetChanged || fimDeEdicao);
    });
    // The buttons of the exam list depend on that dataset alone, so its events do not ask for the
    // existence query.
    observadorExames_ = std::make_unique<Observador>(ExamesPaciente(), [agenda](DataEvent) { agenda(false); });

    pFrmPaciente2 = this;
}

TpFrmPaciente2::~TpFrmPaciente2()
{
    // The dataset belongs to the data module and can outlive the dialog, while the handler holds a
    // pointer to the dialog. It is removed if this dialog installed it, and left alone if it did
    // not.
    if (pDataModuleKinvexFirebird && afterScrollProprio_)
        Pacientes().AfterScroll = nullptr;
    if (pFrmPaciente2 == this)
        pFrmPaciente2 = nullptr;
}

TClientDataSet &TpFrmPaciente2::Pacientes() const
{
    return Modulo().pClientDataSetPacientes;
}

TClientDataSet &TpFrmPaciente2::ExamesPaciente() const
{
    return Modulo().pClientDataSetExamesPaciente;
}

TClientDataSet &TpFrmPaciente2::Exames() const
{
    return Modulo().pClientDataSetExames;
}

// While on, a move to another patient rewrites the search box and reads that patient's exams
// again. Go through this method rather than setting AfterScroll directly: the flag it keeps tells
// the destructor whether there is a handler to remove.
void TpFrmPaciente2::LigaAposRolar(bool liga)
{
    afterScrollProprio_ = liga;
    if (liga)
        Pacientes().AfterScroll = [this](TClientDataSet &) { AposRolarPacientes(); };
    else
        Pacientes().AfterScroll = nullptr;
}

// ---- Entries ----

int TpFrmPaciente2::NovoPaciente()
{
    // The row is started before the buttons are set. Clearing the bound controls can reach
    // AlteracaoNosDados, which enables Salvar when the Dados page is already current; the lines
    // below put the buttons back to their starting state.
    Paciente().Insere();
    PacienteSalvo = false;
    NomeSelecionado.clear();
    DataNascimentoSelecionada.clear();
    MostraPagina(PaginaDados, true);
    LigaAposRolar(false);
    pBotaoOk->setEnabled(false);
    pBotaoSalvar->setEnabled(false);
    HabilitaNovoExameDados(false);
    pBotaoCancelar->setEnabled(true);
    return ShowModal();
}

int TpFrmPaciente2::AbrirPaciente()
{
    PacienteSalvo = true;
    DadosAlterados = false;
    MostraPagina(PaginaAbrir, false);
    TClientDataSet &pacientes = Pacientes();
    // Takes the name from the row that is current now, because the list is closed and read again
    // below.
    pEditNomePacienteSelecionado->setText(pacientes.Active() && !pacientes.IsEmpty() ? Paciente().GetNome()
                                                                                      : QString());
    LigaAposRolar(true);
    pBotaoOk->setEnabled(true);
    pBotaoCancelar->setEnabled(true);
    try {
        // The list is read from the database again at each opening, so that it shows what has been
        // stored since. An error is reported and the dialog still opens.
        pacientes.Close();
        pacientes.SetCommandText(ConsultaPacientes);
        pacientes.Open();
        // An empty list has no row whose scrolling could refresh the exams, so they are refreshed
        // here. AtualizaExamesDoPaciente then queries with patient number 0.
        if (pacientes.IsEmpty())
            AtualizaExamesDoPaciente();
    } catch (const EDatabaseError &erro) {
        Modulo().MostraErroBaseDeDados(erro, pacientes, Unidade, LinhaAbrir);
    }
    return ShowModal();
}

int TpFrmPaciente2::PacienteDaWorklist(const QString &nome, const QString &dataNascimento, const QString &sexo,
                                        const QString &registroClinico, bool existe)
{
    HabilitaNovoExameDados(true);
    // True for a new patient whose order has an empty or blank date, such as "  ". For an existing
    // patient it is false, which keeps the birth date locked below.
    const bool semNascimento = !existe && dataNascimento.trimmed().isEmpty();
    // With existe the current row of the patient dataset is used as it stands, so the caller must
    // have moved to that patient before the call. The other texts passed in are not written to it.
    if (existe) {
        pBotaoSalvar->setEnabled(false);
        PacienteSalvo = true;
    } else {
        // Read before the row is started, so that a text that is not a date leaves nothing pending.
        const QDate nascimento = semNascimento ? QDate() : platform::text::StrToDate(dataNascimento);
        Paciente().Insere();
        PacienteSalvo = false;
        NomeSelecionado.clear();
        DataNascimentoSelecionada.clear();
        LigaAposRolar(false);
        pBotaoOk->setEnabled(false);
        pBotaoCancelar->setEnabled(true);
        Paciente().SetNome(nome);
        // Midnight in UTC exists on every day, which local midnight may not where daylight saving
        // starts at that hour. The date read back for the save is thus the one that was parsed.
        if (!semNascimento)
            Paciente().SetDataNascimento(QDateTime(nascimento, QTime(0, 0), Qt::UTC));
        Paciente().SetRegistroClinico(registroClinico);
        if (sexo == QLatin1String("M")) {
            // The combo index and the field are set together: the save checks the index, and the
            // field holds the value to be stored.
            pDBComboBoxSexo->setCurrentIndex(0);
            Paciente().SetSexo(QStringLiteral("Masculino"));
        } else if (sexo == QLatin1String("F")) {
            pDBComboBoxSexo->setCurrentIndex(1);
            Paciente().SetSexo(QStringLiteral("Feminino"));
        }
    }
    MostraPagina(PaginaDados, true);
    for (QLineEdit *e : {pDBEditNome, pDBEditDataNascimento, pDBEditRegistroClinico})
        e->setReadOnly(true);
    // An order without a birth date leaves it to the user.
    pDBEditDataNascimento->setReadOnly(!semNascimento);
    for (QLineEdit *e : {pDBEditRG, pDBEditCPF})
        e->setReadOnly(false);
    pDBComboBoxSexo->setEnabled(false);
    return ShowModal();
}

void TpFrmPaciente2::MostraPagina(int pagina, bool soDados)
{
    // Dados is made visible before Abrir may be hidden, so the tab widget is not left without a
    // page and the requested index can become current. The page change made here does not pass the
    // veto, which watches user events.
    pPageControlPaciente->setTabVisible(PaginaDados, true);
    pPageControlPaciente->setTabVisible(PaginaAbrir, !soDados);
    pPageControlPaciente->setCurrentIndex(pagina);
}

void TpFrmPaciente2::HabilitaNovoExameDados(bool habilita)
{
    // PermiteNovoExame has the last word: a caller passing true enables nothing while it is false.
    pBotaoNovoExame2->setEnabled(habilita && PermiteNovoExame);
    pBotaoECGRepouso2->setEnabled(habilita && PermiteNovoExame);
}

// ---- Show and close ----

void TpFrmPaciente2::showEvent(QShowEvent *event)
{
    ModalDialog::showEvent(event);
    if (pPageControlPaciente->currentIndex() == PaginaDados)
        pDBEditNome->setFocus();
    else
        pEditNomePacienteSelecionado->setFocus();
    AtualizaPacientes(true);
    AtualizaExames();
}

void TpFrmPaciente2::done(int result)
{
    // The handler must be off before the dialog closes; otherwise later moves in the shared
    // patient dataset would go on querying exams for a dialog that is no longer shown.
    LigaAposRolar(false);
    ModalDialog::done(result);
}

void TpFrmPaciente2::reject()
{
    // Escape is "&Cancelar", when it may be pressed.
    if (pBotaoCancelar->isEnabled())
        pBotaoCancelar->click();
}

// ---- Enabling rules ----

void TpFrmPaciente2::AtualizaPacientes(bool perguntaExistencia)
{
    // The answer is kept in existemPacientes_, so that runs caused by a mere move use the last one
    // and send no query.
    if (perguntaExistencia)
        existemPacientes_ = Modulo().ExistemPacientes();
    // The rules of the patient grid hold while it is on a page that can be seen.
    if (!pPageControlPaciente->isTabVisible(PaginaAbrir))
        return;
    pBotaoDeletarPaciente->setEnabled(existemPacientes_);
    pDBGridSelecaoPaciente->setEnabled(existemPacientes_);
    pBotaoNovoExame->setEnabled(existemPacientes_ && PermiteNovoExame);
    pBotaoECGRepouso->setEnabled(existemPacientes_ && PermiteNovoExame);
    // Without patients there is nothing to edit, so the page is hidden. While the very first
    // patient is being typed the Abrir page is hidden and the return above applies; without it
    // this line would take the Dados page away during the insert.
    pPageControlPaciente->setTabVisible(PaginaDados, existemPacientes_);
}

void TpFrmPaciente2::AtualizaExames()
{
    const TClientDataSet &exames = ExamesPaciente();
    // A closed dataset counts as having no exams, so the state during a reload or after a failed
    // query leaves the buttons disabled.
    const bool temExames = exames.Active() && !exames.IsEmpty();
    pBotaoDeletarExame->setEnabled(temExames);
    pBotaoSelecionarExame->setEnabled(temExames);
    pDBGridExames->setEnabled(temExames);
}

// ---- Search ----

void TpFrmPaciente2::AtualizaExamesDoPaciente()
{
    TpDataModuleKinvexFirebird &m = Modulo();
    TClientDataSet &exames = ExamesPaciente();
    const TClientDataSet &pacientes = Pacientes();
    // An unopened or empty patient list has no row to take a number from, and 0 is used instead.
    // The query still runs, so the exams of the patient shown before do not stay in the grid.
    const int numero = pacientes.Active() && !pacientes.IsEmpty() ? Paciente().GetNumero() : 0;
    try {
        if (exames.Active())
            exames.Close();
        // The statement and its parameter go to the source dataset first, since opening the client
        // dataset below reads through it. For patient 12 the query runs with NUMEROPACIENTE = 12.
        m.pSQLDataSetExamesPaciente.SetCommandText(ConsultaExames);
        m.pSQLDataSetExamesPaciente.SetParam(QStringLiteral("NUMEROPACIENTE"), std::int32_t(numero));
        exames.SetCommandText(ConsultaExames);
        exames.Open();
    } catch (const EDatabaseError &erro) {
        m.MostraErroBaseDeDados(erro, exames, Unidade, LinhaExames);
    }
    pDBGridExames->setColumnHidden(2, true);
}

void TpFrmPaciente2::AposRolarPacientes()
{
    // BuscaDigitada is normally false here, so this text change does not start a search. If it
    // did, the search would move the row again from inside the handler for a move.
    pEditNomePacienteSelecionado->setText(Paciente().GetNome());
    AtualizaExamesDoPaciente();
}

void TpFrmPaciente2::SelecionaPaciente()
{
    // A click on the row that is already current causes no scroll, so the grid's click handler
    // does the refresh itself.
    pEditNomePacienteSelecionado->setText(Paciente().GetNome());
    AtualizaExamesDoPaciente();
}

void TpFrmPaciente2::BuscaPaciente()
{
    TClientDataSet &pacientes = Pacientes();
    // Cleared before the search: the next text change counts as typed if another key press comes
    // first.
    BuscaDigitada = false;
    if (!pacientes.Active())
        return;
    try {
        // In the SetKey state the assignment to Nome fills the search key and not the patient's
        // row. GotoNearest then goes to the first name at or after it: with Ana, Carlos and Maria
        // in the list, "C" lands on Carlos.
        pacientes.SetKey();
        pacientes.FieldByName(QStringLiteral("Nome")).SetAsString(pEditNomePacienteSelecionado->text());
        pacientes.GotoNearest();
    } catch (const EDatabaseError &erro) {
        // An error between SetKey and the move would leave the dataset collecting a search key, so
        // that state is cancelled before the error is shown.
        if (pacientes.State() == TDataSetState::dsSetKey)
            pacientes.Cancel();
        Modulo().MostraErroBaseDeDados(erro, pacientes, Unidade, LinhaBusca);
        return;
    }
    // The scroll handler is off while the search box has the focus, so the exams of the row found
    // must be read here.
    AtualizaExamesDoPaciente();
}

void TpFrmPaciente2::EntraNaBusca()
{
    // With the handler on, the first match would replace a half-typed name by the full name of the
    // row found, and the user could not type on.
    LigaAposRolar(false);
}

void TpFrmPaciente2::SaiDaBusca()
{
    const TClientDataSet &pacientes = Pacientes();
    // Cleared before the text is set, so that completing the name of the current patient is not
    // taken for typing.
    BuscaDigitada = false;
    if (pacientes.Active() && !pacientes.IsEmpty())
        pEditNomePacienteSelecionado->setText(Paciente().GetNome());
    // The focus can also leave because the dialog is closing. The handler is not attached again
    // for a hidden dialog.
    if (isVisible())
        LigaAposRolar(true);
}

// ---- Pages ----

bool TpFrmPaciente2::PageControlChanging()
{
    // Answers whether the page change may go on. It runs while the old page is still current, so
    // the index tells which page is being left.
    TClientDataSet &pacientes = Pacientes();
    if (pPageControlPaciente->currentIndex() == PaginaAbrir) {
        if (pacientes.Active() && !pacientes.IsEmpty()) {
            NomeSelecionado = Paciente().GetNome();
            DataNascimentoSelecionada = platform::text::DateToStr(Paciente().GetDataNascimento().date());
        }
        DadosAlterados = false;
        pBotaoSalvar->setEnabled(false);
        HabilitaNovoExameDados(true);
        // The row enters edit while Abrir is still the current page. Controls refilled by this do
        // not count as changes, because AlteracaoNosDados ignores them on that page.
        Paciente().Edita();
        return true;
    }
    if (DadosAlterados) {
        const int resposta = MessageBox(StrId(26882), StrId(26881), MessageIcon::None, MessageButtons::YesNo);
        if (resposta == platform::ui::mrYes) {
            // The save reports through PacienteSalvo. If it was refused, by a missing field for
            // instance, false keeps the user on the page with the typed data.
            pBotaoSalvarClick();
            if (!PacienteSalvo)
                return false;
            DadosAlterados = false;
            return true;
        }
    }
    // Reached when nothing was changed or the user answered No. The edit begun on entering the
    // page must end here, since the selection page moves freely between rows.
    Paciente().Cancela();
    DadosAlterados = false;
    return true;
}

void TpFrmPaciente2::AlteracaoNosDados()
{
    // Bound controls also change when another row is loaded. On the selection page that is mere
    // browsing and must not mark the patient as altered.
    if (pPageControlPaciente->currentIndex() != PaginaDados)
        return;
    DadosAlterados = true;
    pBotaoSalvar->setEnabled(true);
    HabilitaNovoExameDados(true);
}

// ---- Exams ----

void TpFrmPaciente2::FiltraExameEscolhido()
{
    TClientDataSet &exames = Exames();
    // An exams dataset that is already open keeps its filter and row. Callers that need the exam
    // chosen in the grid depend on it having been closed before, which is why the delete handlers
    // close it on leaving.
    if (exames.Active())
        return;
    const int numeroExame = ExamesPaciente().FieldByName(QStringLiteral("NUMEROEXAME")).AsInteger();
    try {
        // For NUMEROEXAME 57 the filter becomes "TipoExame = 'ERGOMETRIA' AND NUMEROEXAME=57",
        // which narrows the dataset to the chosen exam.
        exames.SetFilter(FiltroErgometria + QStringLiteral(" AND NUMEROEXAME=") + QString::number(numeroExame));
        exames.SetFiltered(true);
        exames.Open();
    } catch (const EDatabaseError &erro) {
        Modulo().MostraErroBaseDeDados(erro, exames, Unidade, LinhaAbrirExame);
        return;
    }
    Modulo().AbreTabelasDoExame();
}

void TpFrmPaciente2::pBotaoSelecionarExameClick()
{
    if (!PacienteSalvo)
        Paciente().Cancela();
    AbreExameEscolhido();
}

void TpFrmPaciente2::AbreExameEscolhido()
{
    // A double click in the grid arrives here directly, without the enabled state of a button in
    // between, so an empty list is checked for again.
    if (!ExamesPaciente().Active() || ExamesPaciente().IsEmpty())
        return;
    FiltraExameEscolhido();
    SetModalResult(ResultadoAbrirExame);
}

void TpFrmPaciente2::pBotaoDeletarExameClick()
{
    if (!ExamesPaciente().Active() || ExamesPaciente().IsEmpty())
        return;
    // Whatever the end, the exams dataset is left closed: a later "Abrir exame" filters anew.
    struct Fecha {
        TClientDataSet &exames;
        ~Fecha()
        {
            if (exames.Active())
                exames.Close();
        }
    } fecha{Exames()};
    // Makes the exam chosen in the grid the current one, since Exclui is called without saying
    // which exam to delete. The guard declared above already covers this call.
    FiltraExameEscolhido();
    try {
        pErgometria->Exclui();
    } catch (const platform::EAbort &) {
        // An abort ends the action without a message. The list is not read again, and the guard
        // still closes the dataset.
        return;
    } catch (const EDatabaseError &erro) {
        Modulo().MostraErroBaseDeDados(erro, Exames(), Unidade, LinhaDeletarExame);
        return;
    }
    Exames().Close();
    AtualizaExamesDoPaciente();
}

void TpFrmPaciente2::pBotaoDeletarPacienteClick()
{
    struct Fecha {
        TClientDataSet &exames;
        ~Fecha()
        {
            if (exames.Active())
                exames.Close();
        }
    } fecha{Exames()};
    // The delete rule reads the patient's exams through the exams dataset: every stress test of
    // the patient, not the one exam an earlier "Abrir exame" filtered it to.
    if (!Exames().Active())
        Exames().SetFilter(FiltroErgometria);
    try {
        // An abort is quiet here too; other exceptions travel on to Executa, which reports them.
        Paciente().Exclui();
    } catch (const platform::EAbort &) {
        return;
    }
}

void TpFrmPaciente2::pBotaoNovoPacienteClick()
{
    Paciente().Insere();
    NomeSelecionado.clear();
    DataNascimentoSelecionada.clear();
    PacienteSalvo = false;
    // Hides the selection page, so the new row cannot be left by switching tabs: it is saved, or
    // Cancelar drops it together with the dialog.
    MostraPagina(PaginaDados, true);
    pBotaoOk->setEnabled(false);
    pBotaoSalvar->setEnabled(false);
    HabilitaNovoExameDados(false);
    pBotaoCancelar->setEnabled(true);
    pDBEditNome->setFocus();
}

void TpFrmPaciente2::pBotaoNovoExameClick(QPushButton *remetente)
{
    // An exam is not started for a patient without a sex; the message is shown and the dialog
    // stays open.
    if (Paciente().GetSexo().isEmpty()) {
        MessageBox(StrId(26885), "Kinvex", MessageIcon::Error);
        return;
    }
    TClientDataSet &exames = Exames();
    // An exams dataset that is already open is used as it is, and the exam's tables are then not
    // opened again.
    if (!exames.Active()) {
        try {
            exames.SetFilter(FiltroErgometria);
            exames.SetFiltered(true);
            exames.Open();
        } catch (const EDatabaseError &erro) {
            Modulo().MostraErroBaseDeDados(erro, exames, Unidade, LinhaAbrirExame);
            return;
        }
        Modulo().AbreTabelasDoExame();
    }
    // The buttons of both pages end here. The two ECG buttons give ResultadoECGRepouso, the two
    // others ResultadoNovoExame.
    const bool repouso = remetente == pBotaoECGRepouso || remetente == pBotaoECGRepouso2;
    SetModalResult(repouso ? ResultadoECGRepouso : ResultadoNovoExame);
}

void TpFrmPaciente2::pBotaoNovoExame2Click(QPushButton *remetente)
{
    // An enabled Salvar means there are changes still to be stored, so they are saved first. If
    // that save is refused, PacienteSalvo is false and no exam starts.
    if (pBotaoSalvar->isEnabled())
        pBotaoSalvarClick();
    if (PacienteSalvo)
        pBotaoNovoExameClick(remetente);
}

// ---- Save ----

void TpFrmPaciente2::pBotaoSalvarClick()
{
    TClientDataSet &pacientes = Pacientes();
    // What the controls hold reaches the fields first (a text that is not a date stops here).
    if (pacientes.Active())
        pacientes.UpdateRecord();

    // 1. Name, birth date and sex.
    const bool semNome = pDBEditNome->text().isEmpty();
    const QString data = pDBEditDataNascimento->text();
    // The date counts as missing when the edit is empty, when it holds just the separators of a
    // blank date, or when the field is still null after UpdateRecord.
    const bool semData = data.isEmpty() || data == QLatin1String("  /  /    ") ||
                         (pacientes.Active() && pacientes.FieldByName(QStringLiteral("DataNascimento")).IsNull());
    const bool semSexo = pDBComboBoxSexo->currentIndex() < 0;
    if (semNome || semData || semSexo) {
        MessageBox(StrId(26887), "Kinvex", MessageIcon::Error);
        PacienteSalvo = false;
        HabilitaNovoExameDados(false);
        (semNome ? pDBEditNome : pDBEditDataNascimento)->setFocus();
        return;
    }
    // 2. The clinical register, when exams may not be associated without a worklist entry.
    if (!AssociarWorklist() && pDBEditRegistroClinico->text().isEmpty()) {
        MessageBox(StrId(26889), "Kinvex", MessageIcon::Error);
        PacienteSalvo = false;
        HabilitaNovoExameDados(false);
        pDBEditRegistroClinico->setFocus();
        return;
    }
    // 3. The store.
    if (Editando(pacientes)) {
        const QDate nascimento = Paciente().GetDataNascimento().date();
        // The comparison is strict and uses days: with today at 10 May, a birth date of 9 May is
        // accepted, while 10 May or later gets the message.
        if (Agora().date() > nascimento) {
            // Reset at each attempt, so that an earlier refusal is not taken for this one. A
            // duplicate can be found by the database, through ErroAoGravar, or by the dataset
            // itself, through EKeyViolation. Both ways call PerguntaDuplicado, which sets this
            // flag and stores the user's answer for the code after the catch blocks.
            GravacaoRecusada = false;
            std::exception_ptr recusa;
            bool falhou = false;
            try {
                Paciente().Grava([this](TClientDataSet &d, const std::exception &erro, TUpdateKind tipo) {
                    return ErroAoGravar(d, erro, tipo);
                });
            } catch (const EKeyViolation &) {
                // The dataset itself holds a patient with that name and birth date.
                recusa = std::current_exception();
                PerguntaDuplicado();
            } catch (const EDatabaseError &erro) {
                if (GravacaoRecusada) {
                    // Answered already; the apply's own error says nothing more.
                    recusa = std::current_exception();
                } else {
                    falhou = true;
                    Modulo().MostraErroBaseDeDados(erro, pacientes, Unidade, LinhaGravar);
                }
            }
            if (GravacaoRecusada) {
                // Kept outside the row, because UsaPacienteCadastrado cancels the typed row and
                // then needs these two values to find the stored patient.
                NomeSelecionado = Paciente().GetNome();
                DataNascimentoSelecionada = platform::text::DateToStr(nascimento);
                // The lookup runs after a Yes. With No, or when the patient is not found in the
                // database, the save counts as refused and the typed row remains for correction.
                if (RespostaDuplicado == platform::ui::mrYes && UsaPacienteCadastrado(recusa)) {
                    pBotaoSalvar->setEnabled(false);
                    PacienteSalvo = true;
                } else {
                    PacienteSalvo = false;
                }
            } else {
                PacienteSalvo = !falhou;
            }
            // Puts the row back into edit after a success as after a refusal, so that the bound
            // controls can take further changes.
            Paciente().Edita();
        } else {
            MessageBox(StrId(26888), "Kinvex", MessageIcon::Error);
            PacienteSalvo = false;
        }
    }
    // 4. Stored: only OK or an exam start ends the dialog now.
    if (PacienteSalvo) {
        // Cleared after the store, because returning to edit can refill the controls and mark the
        // data as altered again. PacienteSalvo may also still be true from earlier, when the
        // dataset was not in edit and nothing was stored.
        DadosAlterados = false;
        pBotaoSalvar->setEnabled(false);
        // Escape works through this button, so disabling it also keeps Escape from ending the
        // dialog with mrCancel after the patient was stored.
        pBotaoCancelar->setEnabled(false);
        pBotaoOk->setEnabled(true);
        HabilitaNovoExameDados(true);
    }
}

// Called for a row that could not be stored. Both outcomes abort; the difference lies in
// GravacaoRecusada, which tells pBotaoSalvarClick that the user has already been asked and needs
// no second message.
TReconcileAction TpFrmPaciente2::ErroAoGravar(TClientDataSet &, const std::exception &erro, TUpdateKind)
{
    // Other refusals go on to the caller of the store and are reported as database errors.
    if (ViolacaoDeUnicidade(erro))
        PerguntaDuplicado();
    return TReconcileAction::raAbort;
}

void TpFrmPaciente2::PerguntaDuplicado()
{
    RespostaDuplicado = MessageBox(StrId(26883), StrId(49941), MessageIcon::None, MessageButtons::YesNo);
    GravacaoRecusada = true;
}

bool TpFrmPaciente2::PacienteCadastrado(const QString &nome, const QDate &nascimento)
{
    // Asks the database and not the loaded list, which may lack a patient stored meanwhile. The
    // transaction is read-only, as nothing but a count is needed.
    return inTransaction(
        Modulo().pDatabaseKinvex,
        [&](Transaction &t) {
            Statement s(t, QStringLiteral("SELECT COUNT(*) FROM PACIENTES WHERE NOME = :NOME AND DATANASCIMENTO = :DATA"));
            s.setParam(QStringLiteral("NOME"), nome);
            s.setParam(QStringLiteral("DATA"), nascimento);
            const auto linhas = s.fetchAll();
            if (linhas.empty())
                return false;
            const Value &v = linhas.front().front();
            // The count is accepted as a 64-bit or a 32-bit integer; a value of another type
            // counts as "not registered".
            if (const auto *n = std::get_if<std::int64_t>(&v))
                return *n > 0;
            if (const auto *n = std::get_if<std::int32_t>(&v))
                return *n > 0;
            return false;
        },
        Transaction::Access::ReadOnly);
}

bool TpFrmPaciente2::UsaPacienteCadastrado(std::exception_ptr recusa)
{
    TClientDataSet &pacientes = Pacientes();
    // Read while the typed row still exists, since Cancela further down discards it.
    // NomeSelecionado and DataNascimentoSelecionada must already hold the same patient, because
    // the search in the list uses them.
    const QString nome = Paciente().GetNome();
    const QDate nascimento = Paciente().GetDataNascimento().date();
    bool existe = false;
    try {
        existe = PacienteCadastrado(nome, nascimento);
    } catch (const EDatabaseError &erro) {
        Modulo().MostraErroBaseDeDados(erro, pacientes, Unidade, LinhaCadastrado);
        return false;
    }
    if (!existe) {
        // Not a patient with that name and birth date: the typed row stays for correction and
        // the refusal is said as it came.
        if (recusa)
            platform::ui::HandleEscapedException(this, recusa);
        return false;
    }
    // The typed duplicate is dropped before moving, so that the stored patient becomes the current
    // row in its place.
    Paciente().Cancela();
    if (!Paciente().Localiza(NomeSelecionado, DataNascimentoSelecionada)) {
        // Stored by another workstation after the list was read.
        try {
            pacientes.Close();
            pacientes.SetCommandText(ConsultaPacientes);
            pacientes.Open();
        } catch (const EDatabaseError &erro) {
            Modulo().MostraErroBaseDeDados(erro, pacientes, Unidade, LinhaAbrir);
            return false;
        }
        Paciente().Localiza(NomeSelecionado, DataNascimentoSelecionada);
    }
    return true;
}

// ---- OK and Cancel ----

void TpFrmPaciente2::pBotaoOkClick()
{
    // With changes, Yes saves and lets PacienteSalvo tell the outcome, while No drops the edit and
    // leaves PacienteSalvo as it was. Without changes there is nothing to store, so the patient
    // counts as saved.
    if (DadosAlterados) {
        const int resposta = MessageBox(StrId(26882), StrId(26881), MessageIcon::None, MessageButtons::YesNo);
        if (resposta == platform::ui::mrYes)
            pBotaoSalvarClick();
        else
            Paciente().Cancela();
    } else {
        PacienteSalvo = true;
        // Ends the edit that entering the data page or a save left open, so the caller gets the
        // dataset out of edit.
        Paciente().Cancela();
    }
    if (PacienteSalvo) {
        SetModalResult(platform::ui::mrOk);
        NomeSelecionado.clear();
        DataNascimentoSelecionada.clear();
    } else {
        // mrNone keeps the dialog running, so that a refused save can be corrected.
        SetModalResult(platform::ui::mrNone);
    }
}

void TpFrmPaciente2::pBotaoCancelarClick()
{
    // The pending insert or edit is dropped before the dialog ends, because the dataset is shared
    // and would otherwise keep the unfinished row.
    Paciente().Cancela();
    SetModalResult(platform::ui::mrCancel);
}

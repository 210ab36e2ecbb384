/*
 * Shows the orders from a DICOM worklist server above the exams in progress, and links the two.
 * Showing the window refreshes both lists and tests the server. Double-clicking an order opens a
 * patient dialog and ends the window with a result for its caller, while double-clicking an exam
 * in progress opens that exam. Association, removal and sending start from the current in-progress
 * row, whose data GuardaExameEscolhido copies into hidden labels. The main window is reached
 * through a registered interface that may be absent.
 */
#include "patients/TpFrmExamesWorklist.h"

#include "patients/IJanelaWorklist.h"
#include "patients/TpFrmAguardeWorklist.h"
#include "patients/TpFrmPaciente2.h"
#include "platform/db/DbError.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/ui/TDBGrid.h"
#include "platform/dicom/DicomEcho.h"
#include "platform/eventlog/EventLog.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Errors.h"
#include "platform/text/RegionalSettings.h"
#include "platform/text/StringTable.h"
#include "platform/timer/LocalTime.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/ExameDoWorklist.h"
#include "records/TPaciente.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "settings/TpFrmModuleServerConfig.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <array>

TpFrmExamesWorklist *pFrmExamesWorklist = nullptr;

namespace {

// Borrowed, never deleted here. It is null until a window registers, so code that uses it has to
// test it first.
IJanelaWorklist *janelaRegistrada = nullptr;

using platform::text::LoadStr;
using platform::text::StrId;
using platform::ui::MessageBox;
using platform::ui::MessageButtons;
using platform::ui::MessageIcon;

// Used for both the table columns and the title labels above them, which keeps the two aligned. A
// new model column needs a width here, or it gets zero.
constexpr std::array<int, TModeloWorklist::NumeroColunas> LargurasColunas = {161, 47, 92, 193, 90, 54, 81,
                                                                            77,  126, 64, 64, 64, 64, 64};
// The columns in sight; the others hold the order's further cells.
constexpr int ColunasVisiveis = 9;

void Alerta(int texto)
{
    MessageBox(StrId{texto}, StrId{48345}, MessageIcon::Information);
}

bool Pergunta(const QString &texto)
{
    // Just an explicit Yes counts as consent; another answer gives false, and the callers then
    // stop.
    return MessageBox(texto, StrId{49941}, MessageIcon::Question, MessageButtons::YesNo, platform::ui::mrNo)
        == platform::ui::mrYes;
}

TpDataModuleKinvexFirebird &Modulo()
{
    return *pDataModuleKinvexFirebird;
}

platform::db::TClientDataSet &Andamento()
{
    return Modulo().pClientDataSetAndamento;
}

// A field of the current in-progress row as text; empty when there is no row.
QString CampoAndamento(const char *nome)
{
    platform::db::TClientDataSet &a = Andamento();
    if (!a.Active() || a.IsEmpty())
        return {};
    return a.FieldByName(QString::fromLatin1(nome)).AsString();
}

// The port setting as a number; a text that is not one raises platform::EConvertError.
int Porta(const QByteArray &texto)
{
    // The setting is stored as code page 1252 bytes. The exception is not caught in the two server
    // checks that call this, so a bad port text reaches their callers.
    return platform::text::StrToInt(platform::text::fromCp1252(texto.toStdString()));
}

// The birth date cell when it is a date, else the empty text.
QString NascimentoLegivel(const QString &celula)
{
    if (celula.trimmed().isEmpty())
        return {};
    try {
        (void)platform::text::StrToDate(celula);
        // Returns the cell exactly as received, not a reformatted date. A cell such as 31/02/1980
        // names no real day and ends in the branch below with an empty text.
        return celula;
    } catch (const platform::EConvertError &) {
        return {};
    }
}

void ProcessaMensagens()
{
    // Lets a window that was just shown or closed be drawn before a long call blocks the event
    // loop.
    QCoreApplication::processEvents();
}

} // namespace

void RegistraJanelaWorklist(IJanelaWorklist *janela) { janelaRegistrada = janela; }
IJanelaWorklist *JanelaWorklist() { return janelaRegistrada; }

// The order list's rows painted by their state; a selected cell keeps the list's own look.
class TpFrmExamesWorklist::PintaEstado : public QStyledItemDelegate {
public:
    // Keeps a reference to the model, so the model has to live as long as the list is painted. The
    // owner passed in deletes the delegate.
    PintaEstado(TModeloWorklist &modelo, QObject *dono) : QStyledItemDelegate(dono), modelo_(modelo) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int linha = index.row();
        // A row without an order (the empty list's one row) is no order to colour.
        const bool semOrdem = modelo_.Celula(linha, cwNome).isEmpty() && modelo_.Celula(linha, cwStudyUID).isEmpty();
        const QColor cor = CorDoEstado(modelo_.Celula(linha, cwEstado));
        const QColor fundo = option.palette.color(QPalette::Base);
        // Three cases keep the standard painting: a selected cell, a row without an order, and a
        // state colour equal to the list's background.
        if ((option.state & QStyle::State_Selected) || semOrdem || cor == fundo) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // Pen and font are changed below. Saving and restoring the painter keeps them from leaking
        // into the next cell.
        painter->save();
        painter->fillRect(option.rect, cor);
        painter->setPen(option.palette.color(QPalette::Text));
        painter->setFont(option.font);
        // The text starts two pixels in from the left and top edges of the cell, since this
        // painting bypasses the style's own margins.
        painter->drawText(option.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

private:
    TModeloWorklist &modelo_;
};

QColor TpFrmExamesWorklist::CorDoEstado(const QString &estado)
{
    // An empty state means in progress, not unknown. The text 0 means still to do, and other
    // values, such as 1, count as done.
    if (estado.isEmpty())
        return CorEmAndamento;
    return estado == QLatin1String("0") ? CorPendente : CorRealizado;
}

// Builds the two groups, the list of orders with its filters and the exams in progress, and
// connects the handlers last. No query runs here; the data is loaded when the window is shown.
TpFrmExamesWorklist::TpFrmExamesWorklist(QWidget *owner) : ModalDialog(owner)
{
    setWindowTitle(QStringLiteral("Worklist Dicom"));
    resize(968, 648);
    const auto nomeia = [](QWidget *w, const char *nome) {
        w->setObjectName(QString::fromLatin1(nome));
        return w;
    };
    // Without a given parent the label belongs to the window itself.
    const auto rotulo = [this](const QString &texto, QWidget *pai = nullptr) {
        return new QLabel(texto, pai ? pai : this);
    };

    // ---- Lista de Trabalho ----
    auto *grupoLista = new QGroupBox(QStringLiteral("Lista de Trabalho"), this);
    pStringGridWorklist = new QTableView(grupoLista);
    nomeia(pStringGridWorklist, "pStringGridWorklist");
    pStringGridWorklist->setModel(&pModeloWorklist);
    pStringGridWorklist->setItemDelegate(new PintaEstado(pModeloWorklist, pStringGridWorklist));
    pStringGridWorklist->setSelectionBehavior(QAbstractItemView::SelectRows);
    pStringGridWorklist->setSelectionMode(QAbstractItemView::SingleSelection);
    pStringGridWorklist->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Scrolling sideways would move the columns away from the title labels, which are separate
    // widgets above the table.
    pStringGridWorklist->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pStringGridWorklist->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The table's own header is hidden because the label row built below takes its place.
    pStringGridWorklist->horizontalHeader()->hide();
    pStringGridWorklist->verticalHeader()->hide();
    pStringGridWorklist->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    pStringGridWorklist->verticalHeader()->setDefaultSectionSize(20);
    pStringGridWorklist->setWordWrap(false);
    for (int i = 0; i < NumeroColunas; ++i) {
        pStringGridWorklist->setColumnWidth(i, LargurasColunas[std::size_t(i)]);
        // Columns 0 to 8 are seen and those from 9 on are hidden. Hidden cells stay in the model,
        // where Celula can still read them.
        pStringGridWorklist->setColumnHidden(i, i >= ColunasVisiveis);
    }
    auto *titulos = new QHBoxLayout;
    titulos->setSpacing(0);
    // The left margin equals the table's frame, so the first title starts exactly above the first
    // column.
    titulos->setContentsMargins(pStringGridWorklist->frameWidth(), 0, 0, 0);
    const char *nomesColunas[ColunasVisiveis] = {"Nome", "Sexo", "Data Nascimento", "Procedimento", "Reg. Clínico",
                                                 "Modalidade", "Data", "Hora", "Nro de Adesão"};
    for (int i = 0; i < ColunasVisiveis; ++i) {
        QLabel *l = rotulo(QString::fromUtf8(nomesColunas[i]), grupoLista);
        l->setFixedWidth(LargurasColunas[std::size_t(i)]);
        titulos->addWidget(l);
    }
    titulos->addStretch();

    pLabelOnWorklist = rotulo(QStringLiteral("Online"), grupoLista);
    nomeia(pLabelOnWorklist, "pLabelOnWorklist");
    pLabelOnWorklist->setStyleSheet(QStringLiteral("color: rgb(0, 255, 0); font-weight: bold;"));
    // Online and Offline both start hidden, as nothing is known before VerificaServidorWorklist
    // has run. From then on exactly one is set visible.
    pLabelOnWorklist->hide();
    pLabelOffWorklist = rotulo(QStringLiteral("Offline"), grupoLista);
    nomeia(pLabelOffWorklist, "pLabelOffWorklist");
    pLabelOffWorklist->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0); font-weight: bold;"));
    pLabelOffWorklist->hide();
    auto *status = new QHBoxLayout;
    status->addWidget(rotulo(QStringLiteral("Status do Servidor:"), grupoLista));
    status->addWidget(pLabelOnWorklist);
    status->addWidget(pLabelOffWorklist);
    status->addStretch();

    // Filtros.
    auto *grupoFiltros = new QGroupBox(QStringLiteral("Filtros"), grupoLista);
    const auto edit = [grupoFiltros, &nomeia](const char *nome) {
        auto *e = new QLineEdit(grupoFiltros);
        nomeia(e, nome);
        return e;
    };
    pEditSearchName = edit("pEditSearchName");
    pEditSearchRegClinico = edit("pEditSearchRegClinico");
    pEditSearchStudyInstanceUID = edit("pEditSearchStudyInstanceUID");
    pEditSearchModality = edit("pEditSearchModality");
    pEditSearchAccessionNumber = edit("pEditSearchAccessionNumber");
    pCheckBoxSearchStartDate = new QCheckBox(grupoFiltros);
    nomeia(pCheckBoxSearchStartDate, "pCheckBoxSearchStartDate");
    // Checked before the signal is connected, which is harmless because the date field starts out
    // enabled and so already matches.
    pCheckBoxSearchStartDate->setChecked(true);
    pEditSearchStartDate = new QDateEdit(grupoFiltros);
    nomeia(pEditSearchStartDate, "pEditSearchStartDate");
    pEditSearchStartDate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    pEditSearchStartDate->setCalendarPopup(true);
    connect(pCheckBoxSearchStartDate, &QCheckBox::toggled, pEditSearchStartDate, &QWidget::setEnabled);
    pButtonAtualizarWorklist = new QPushButton(QStringLiteral("Pesquisar"), grupoFiltros);
    nomeia(pButtonAtualizarWorklist, "pButtonAtualizarWorklist");
    auto *filtros = new QGridLayout(grupoFiltros);
    // Puts the label in the given grid column and its field in the next one, so the callers use
    // columns 0, 2 and 4.
    const auto campo = [&](int linha, int coluna, const char *texto, QWidget *w) {
        filtros->addWidget(rotulo(QString::fromUtf8(texto), grupoFiltros), linha, coluna);
        filtros->addWidget(w, linha, coluna + 1);
    };
    campo(0, 0, "Nome", pEditSearchName);
    campo(0, 2, "Reg. Clínico:", pEditSearchRegClinico);
    campo(0, 4, "UID da Instancia do Estudo", pEditSearchStudyInstanceUID);
    campo(1, 0, "Modalidade", pEditSearchModality);
    auto *data = new QHBoxLayout;
    data->addWidget(pCheckBoxSearchStartDate);
    data->addWidget(pEditSearchStartDate, 1);
    filtros->addWidget(rotulo(QStringLiteral("Data"), grupoFiltros), 1, 2);
    filtros->addLayout(data, 1, 3);
    campo(1, 4, "Nro de Adesão", pEditSearchAccessionNumber);
    // Placed after the last field and spanning both filter rows.
    filtros->addWidget(pButtonAtualizarWorklist, 0, 6, 2, 1);

    // The colour legend.
    auto *legenda = new QHBoxLayout;
    // Makes one colour square with its caption and stores it through p. The legend takes the same
    // constants as CorDoEstado, so squares and rows cannot drift apart.
    const auto painel = [&](QWidget *&p, const char *nome, const QColor &cor, const char *texto) {
        p = new QWidget(grupoLista);
        nomeia(p, nome);
        p->setFixedSize(16, 16);
        // A plain widget does not paint its palette's window colour unless this is set.
        p->setAutoFillBackground(true);
        QPalette paleta = p->palette();
        paleta.setColor(QPalette::Window, cor);
        p->setPalette(paleta);
        legenda->addWidget(p);
        legenda->addWidget(rotulo(QString::fromUtf8(texto), grupoLista));
        legenda->addSpacing(16);
    };
    painel(panelColorPendente, "panelColorPendente", CorPendente, "A fazer");
    painel(panelColorEmAndamento, "panelColorEmAndamento", CorEmAndamento, "Em andamento");
    painel(panelColorRealizado, "panelColorRealizado", CorRealizado, "Realizado");
    legenda->addStretch();

    auto *lista = new QVBoxLayout(grupoLista);
    lista->addLayout(titulos);
    lista->addWidget(pStringGridWorklist, 1);
    lista->addLayout(status);
    lista->addWidget(grupoFiltros);
    lista->addLayout(legenda);

    // ---- Exames em Andamento ----
    auto *grupoAndamento = new QGroupBox(QStringLiteral("Exames em Andamento"), this);
    // Has no dataset yet; FormShow attaches it on the first showing.
    pDBGridAndamento = new platform::db::TDBGrid(grupoAndamento);
    nomeia(pDBGridAndamento, "pDBGridAndamento");
    pDBGridAndamento->SetReadOnly(true);
    pDBGridAndamento->setSelectionBehavior(QAbstractItemView::SelectRows);
    pDBGridAndamento->setSelectionMode(QAbstractItemView::SingleSelection);
    pDBGridAndamento->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    pDBGridAndamento->verticalHeader()->hide();
    const auto coluna = [](const char *campo, const char *titulo) {
        platform::db::TDBGridColumn c;
        c.FieldName = QString::fromLatin1(campo);
        c.Title = QString::fromUtf8(titulo);
        c.ReadOnly = true;
        return c;
    };
    pDBGridAndamento->SetColumns({coluna("NOME", "Nome"), coluna("DATANASCIMENTO", "Data Nascimento"),
                                  coluna("REGISTROCLINICO", "Registro Clínico"), coluna("PROCEDIMENTO", "Procedimento"),
                                  coluna("DATA", "Data"), coluna("HORA", "Hora"),
                                  coluna("DCM_STATUSEXAME", "Status Exame")});
    // Buttons made here do not react to Enter from another field. The search button is created
    // without this helper and stays auto-default, so Enter in a filter can start the search.
    const auto botao = [&nomeia](const QString &texto, const char *nome, QWidget *pai) {
        auto *b = new QPushButton(texto, pai);
        nomeia(b, nome);
        b->setAutoDefault(false);
        return b;
    };
    pButtonDesmarcarExame = botao(QStringLiteral("Retirar Exame"), "pButtonDesmarcarExame", grupoAndamento);
    pButtonAssociarWorklist = botao(QStringLiteral("Associar Exames"), "pButtonAssociarWorklist", grupoAndamento);
    pButtonEnviarTodos = botao(QStringLiteral("Enviar Todos"), "pButtonEnviarTodos", grupoAndamento);
    auto *botoesAndamento = new QVBoxLayout;
    botoesAndamento->addWidget(pButtonDesmarcarExame);
    botoesAndamento->addWidget(pButtonAssociarWorklist);
    botoesAndamento->addWidget(pButtonEnviarTodos);
    botoesAndamento->addStretch();
    auto *andamento = new QHBoxLayout(grupoAndamento);
    andamento->addWidget(pDBGridAndamento, 1);
    andamento->addLayout(botoesAndamento);

    // Makes labels that are never laid out or shown. They act as storage for the chosen exam, and
    // the handlers read it back from their text.
    const auto oculto = [this, &nomeia](const char *nome) {
        auto *l = new QLabel(this);
        nomeia(l, nome);
        l->hide();
        return l;
    };
    pLabelNomePaciente = oculto("pLabelNomePaciente");
    pLabelDataNascimento = oculto("pLabelDataNascimento");
    pLabelNumeroPaciente = oculto("pLabelNumeroPaciente");
    pLabelNumeroExame = oculto("pLabelNumeroExame");

    pBotaoFechar = botao(QStringLiteral("Fechar"), "pBotaoFechar", this);
    SetButtonModalResult(pBotaoFechar, platform::ui::mrCancel);
    auto *fechar = new QHBoxLayout;
    fechar->addStretch();
    fechar->addWidget(pBotaoFechar);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grupoLista, 3);
    layout->addWidget(grupoAndamento, 2);
    layout->addLayout(fechar);

    connect(pButtonAtualizarWorklist, &QPushButton::clicked, this, [this] { pButtonAtualizarWorklistClick(); });
    connect(pStringGridWorklist, &QAbstractItemView::doubleClicked, this, [this] { pStringGridWorklistDblClick(); });
    connect(pDBGridAndamento, &QAbstractItemView::clicked, this, [this] { pDBGridAndamentoCellClick(); });
    connect(pDBGridAndamento, &QAbstractItemView::doubleClicked, this, [this] { pDBGridAndamentoDblClick(); });
    connect(pButtonAssociarWorklist, &QPushButton::clicked, this, [this] { pButtonAssociarWorklistClick(); });
    connect(pButtonDesmarcarExame, &QPushButton::clicked, this, [this] { pButtonDesmarcarExameClick(); });
    connect(pButtonEnviarTodos, &QPushButton::clicked, this, [this] { pButtonEnviarTodosClick(); });
}

TpFrmExamesWorklist::~TpFrmExamesWorklist()
{
    // The dataset belongs to the data module and can outlive this window, so the grid is detached
    // while it still exists.
    pDBGridAndamento->SetDataSet(nullptr);
}

// ---- The chosen order ----

int TpFrmExamesWorklist::LinhaAtual() const
{
    // Gives -1 when no row is current, which Celula passes on to the model.
    const QModelIndex atual = pStringGridWorklist->currentIndex();
    return atual.isValid() ? atual.row() : -1;
}

void TpFrmExamesWorklist::SelecionaLinha(int linha)
{
    pStringGridWorklist->setCurrentIndex(pModeloWorklist.index(linha, 0));
}

QString TpFrmExamesWorklist::Celula(int coluna) const
{
    // Reads from the current row at the moment of the call, so a handler that needs several cells
    // relies on the selection not moving in between.
    return pModeloWorklist.Celula(LinhaAtual(), coluna);
}

// ---- Showing and the query ----

void TpFrmExamesWorklist::showEvent(QShowEvent *event)
{
    ModalDialog::showEvent(event);
    // Centres the window over its parent. A parent at (100, 100) sized 1200 by 800 has its centre
    // at (699, 499); a window of 968 by 648 has its own at (483, 323), so it moves to (216, 176).
    if (QWidget *p = parentWidget())
        move(p->geometry().center() - rect().center());
    FormShow();
}

// Runs on each showing, and the order counts: the filter fields must be set before
// CarregaWorklist, which reads the query from them.
void TpFrmExamesWorklist::FormShow()
{
    // 1. A patient dialog an association left behind.
    LiberaDialogoPaciente();
    // 2.
    pButtonAssociarWorklist->setVisible(pFrmDialogoConfigGerais && pFrmDialogoConfigGerais->AssociarWorklist);
    // Asks whether the button would be visible within this window, so the answer does not depend
    // on the window itself being on screen.
    pButtonAssociarWorklist->setEnabled(pButtonAssociarWorklist->isVisibleTo(this));
    // 3.
    if (pDBGridAndamento->DataSet() == nullptr)
        pDBGridAndamento->SetDataSet(&Andamento());
    AtualizaAndamento();
    // 4.
    pEditSearchStartDate->setDate(platform::timer::LocalNow().date());
    // The date and the modality are reset on each showing. The other filter fields keep what was
    // typed before.
    pEditSearchModality->setText(pFrmModuleServerConfig
                                     ? platform::text::fromCp1252(pFrmModuleServerConfig->DcmModality.toStdString())
                                     : QString());
    // 5.
    CarregaWorklist();
    VerificaServidorWorklist();
}

void TpFrmExamesWorklist::pButtonAtualizarWorklistClick()
{
    if (pFrmAguardeWorklist) {
        pFrmAguardeWorklist->show();
        // The query below blocks the event loop, so the waiting window has to be drawn now.
        ProcessaMensagens();
    }
    try {
        CarregaWorklist();
        VerificaServidorWorklist();
    } catch (...) {
        // The waiting window must not stay open after a failure, so it is closed before the
        // exception goes on to the caller.
        if (pFrmAguardeWorklist)
            pFrmAguardeWorklist->close();
        throw;
    }
    if (pFrmAguardeWorklist) {
        pFrmAguardeWorklist->close();
        ProcessaMensagens();
    }
}

// Collects server and filter values and passes them to the free function of the same name. That
// call needs the leading :: because this member hides the function.
void TpFrmExamesWorklist::CarregaWorklist()
{
    // Without the settings dialog the server data keeps its default values, and the load is still
    // called with them.
    TServidorWorklist servidor;
    if (pFrmDialogoConfigGerais)
        servidor = {pFrmDialogoConfigGerais->ServidorWorklist, pFrmDialogoConfigGerais->PortaServidorWorklist,
                    pFrmDialogoConfigGerais->LocalAEWorklist, pFrmDialogoConfigGerais->CalledAEWorklist};
    // An unchecked date box leaves Data unset, so the day does not go into the filters at all.
    TFiltrosWorklist filtros;
    filtros.Nome = pEditSearchName->text();
    filtros.RegistroClinico = pEditSearchRegClinico->text();
    filtros.StudyInstanceUID = pEditSearchStudyInstanceUID->text();
    filtros.Modalidade = pEditSearchModality->text();
    filtros.NumeroAdesao = pEditSearchAccessionNumber->text();
    if (pCheckBoxSearchStartDate->isChecked())
        filtros.Data = pEditSearchStartDate->date();
    ::CarregaWorklist(servidor, filtros, pModeloWorklist, Modulo());
    // The load replaces the rows, so the first one is made current again and Celula has a row to
    // read.
    SelecionaLinha(0);
}

void TpFrmExamesWorklist::VerificaServidorWorklist()
{
    // Without a configured host and port the server counts as offline and no connection is tried.
    bool alcancavel = false;
    if (pFrmDialogoConfigGerais && !pFrmDialogoConfigGerais->ServidorWorklist.isEmpty()
        && !pFrmDialogoConfigGerais->PortaServidorWorklist.isEmpty()) {
        const auto &c = *pFrmDialogoConfigGerais;
        // The echo call returns 0 when the server answered, hence the comparison.
        alcancavel = platform::dicom::naxDcmEchoServer(c.ServidorWorklist.toStdString(), Porta(c.PortaServidorWorklist),
                                                       c.LocalAEWorklist.toStdString(), c.CalledAEWorklist.toStdString())
            == 0;
    }
    pLabelOnWorklist->setVisible(alcancavel);
    pLabelOffWorklist->setVisible(!alcancavel);
}

// The answer is true when the server can not be used, which includes missing settings. It tests
// the server that receives exams, not the one that supplies the worklist.
bool TpFrmExamesWorklist::ServidorEnvioInacessivel()
{
    if (!pFrmDialogoConfigGerais || pFrmDialogoConfigGerais->ServidorEnvio.isEmpty()
        || pFrmDialogoConfigGerais->PortaServidorEnvio.isEmpty())
        return true;
    const auto &c = *pFrmDialogoConfigGerais;
    return platform::dicom::naxDcmEchoServer(c.ServidorEnvio.toStdString(), Porta(c.PortaServidorEnvio),
                                             c.LocalAEEnvio.toStdString(), c.CalledAEEnvio.toStdString())
        != 0;
}

// ---- The in-progress exams ----

void TpFrmExamesWorklist::AtualizaAndamento()
{
    platform::db::TClientDataSet &a = Andamento();
    try {
        // An open dataset is refreshed and a closed one opened, so this can be called in either
        // state. A database error is shown and not passed on, and callers go on with whatever the
        // dataset then holds.
        if (a.Active())
            a.Refresh();
        else
            a.Open();
    } catch (const platform::db::EDatabaseError &erro) {
        Modulo().MostraErroBaseDeDados(erro, a, QStringLiteral("FrmExamesWorklist"), __LINE__);
    }
}

void TpFrmExamesWorklist::GuardaExameEscolhido()
{
    // With no current row the labels become empty, and toInt() later turns an empty exam number
    // into 0.
    pLabelNumeroExame->setText(CampoAndamento("NUMEROEXAME"));
    pLabelNumeroPaciente->setText(CampoAndamento("IDPACIENTE"));
    pLabelNomePaciente->setText(CampoAndamento("NOME"));
    pLabelDataNascimento->setText(CampoAndamento("DATANASCIMENTO"));
}

void TpFrmExamesWorklist::pDBGridAndamentoCellClick() { GuardaExameEscolhido(); }

void TpFrmExamesWorklist::AbreExameSeFechado(int numeroExame)
{
    platform::db::TClientDataSet &exames = Modulo().pClientDataSetExames;
    // An exam dataset that is already open keeps its filter and its rows.
    if (exames.Active())
        return;
    try {
        // The filter is set before opening, so the dataset opens on one exam. For number 57 the
        // text ends in NUMEROEXAME=57, and the type condition excludes other kinds of exam.
        exames.SetFilter(QStringLiteral("TipoExame = 'ERGOMETRIA' AND NUMEROEXAME=") + QString::number(numeroExame));
        exames.SetFiltered(true);
        exames.Open();
    } catch (const platform::db::EDatabaseError &erro) {
        Modulo().MostraErroBaseDeDados(erro, exames, QStringLiteral("FrmExamesWorklist"), __LINE__);
        return;
    }
    // Reached only after the exam itself has opened, since the other tables depend on it.
    Modulo().AbreTabelasDoExame();
}

void TpFrmExamesWorklist::pDBGridAndamentoDblClick()
{
    if (!Andamento().Active() || Andamento().IsEmpty())
        return;
    // Done before the result is set, because the caller acts on mrAbrirExame once this window has
    // ended.
    AbreExameSeFechado(Andamento().FieldByName(QStringLiteral("NUMEROEXAME")).AsInteger());
    SetModalResult(mrAbrirExame);
}

bool TpFrmExamesWorklist::ExameAbertoNaJanela(int numeroExame)
{
    IJanelaWorklist *janela = JanelaWorklist();
    // Zero stands for no exam and never matches, even if the main window should report zero as
    // well. A true result means the user has already been told, so callers just return.
    if (!janela || numeroExame == 0 || janela->NumeroExameAberto() != numeroExame)
        return false;
    Alerta(90160);
    return true;
}

void TpFrmExamesWorklist::MostraFalha(const std::exception &erro, const QString &acao)
{
    const QString texto = QString::fromUtf8(erro.what());
    // The log entry names the action and the exam number taken from the hidden label, so the label
    // must be filled before a failure can be reported.
    platform::eventlog::Write(platform::eventlog::EntryType::Error, 0,
                              QStringLiteral("Worklist: %1 do exame %2 falhou: %3").arg(acao, pLabelNumeroExame->text(), texto));
    MessageBox(texto, StrId{47322}, MessageIcon::Error);
}

// ---- The patient of an order ----

void TpFrmExamesWorklist::LiberaDialogoPaciente()
{
    // Only a dialog this window made: the main window frees the ones it makes.
    if (pFrmPaciente2 && pFrmPaciente2->parent() == this)
        delete pFrmPaciente2; // clears the holder
}

// Opens the patient dialog filled from the current order and returns its result. The dialog stays
// alive afterwards, and the caller decides whether to free it or leave it for the main window.
int TpFrmExamesWorklist::MostraPacienteDaOrdem(bool permiteNovoExame)
{
    // An order whose birth date is empty or not a date registers a new patient, the birth date
    // left for the user to fill.
    const QString nascimento = NascimentoLegivel(Celula(cwNascimento));
    // The patient is looked up by name and birth date together, so without a readable date the
    // search is skipped and the order counts as a new patient.
    const bool existe = !nascimento.isEmpty() && pPaciente->Localiza(Celula(cwNome), nascimento);
    // The holder has room for one dialog, so an earlier one made by this window is freed before
    // the next takes its place.
    LiberaDialogoPaciente();
    auto *dialogo = new TpFrmPaciente2(this); // held in pFrmPaciente2
    dialogo->Agora = [] { return platform::timer::LocalNow(); };
    dialogo->PermiteNovoExame = permiteNovoExame;
    try {
        return dialogo->PacienteDaWorklist(Celula(cwNome), nascimento, Celula(cwSexo), Celula(cwRegistroClinico),
                                           existe);
    } catch (...) {
        // After an exception no caller gets a result to act on, so the dialog is removed here.
        delete dialogo;
        throw;
    }
}

void TpFrmExamesWorklist::pStringGridWorklistDblClick()
{
    // 1.
    if (IJanelaWorklist *janela = JanelaWorklist(); janela && !janela->MonitorLigado())
        janela->LigaMonitor();
    // 2.
    if (!JanelaWorklist() || JanelaWorklist()->SemEletro()) {
        Alerta(48346);
        return;
    }
    // The empty list's one row holds no order.
    if (Celula(cwNome).isEmpty() && Celula(cwStudyUID).isEmpty())
        return;
    // 3-4.
    const QString uid = Celula(cwStudyUID);
    // The list in memory is checked first and gives its own message. The search below covers exams
    // that are stored but no longer in progress.
    if (ExameEmAndamento(Andamento(), uid)) {
        Alerta(48344);
        return;
    }
    // A result other than 0 is the number of an exam already made for this order, which must not
    // be started twice.
    if (Modulo().BuscaExamePorStudyUID(uid) != 0) {
        MessageBox(StrId{48343}, QStringLiteral("Kinvex"));
        return;
    }
    // 5-7.
    const int resposta = MostraPacienteDaOrdem(true);
    // Three answers end this window with mrOk and keep the dialog. Asking to open an existing exam
    // is refused with a message, and other answers just free the dialog.
    switch (resposta) {
    case platform::ui::mrOk:
    case TpFrmPaciente2::ResultadoNovoExame:
    case TpFrmPaciente2::ResultadoECGRepouso:
        SetModalResult(platform::ui::mrOk); // the dialog stays for the main window
        return;
    case TpFrmPaciente2::ResultadoAbrirExame:
        Alerta(48344);
        LiberaDialogoPaciente();
        return;
    default:
        LiberaDialogoPaciente();
        return;
    }
}

// ---- Association, removal and sending ----

void TpFrmExamesWorklist::pButtonAssociarWorklistClick()
{
    // 1-4.
    GuardaExameEscolhido();
    // Only an exam carrying the marker for no worklist can be linked. No current row gives an
    // empty text, which fails this test too.
    if (CampoAndamento("DCM_STUDYINSTANCEUID") != QLatin1String(ExameSemWorklist)) {
        Alerta(48322);
        return;
    }
    // An order without a name cannot be linked, and that also covers the empty list's single row.
    if (Celula(cwNome).isEmpty()) {
        Alerta(48338);
        return;
    }
    if (Modulo().BuscaExamePorStudyUID(Celula(cwStudyUID)) != 0) {
        MessageBox(StrId{48343}, QStringLiteral("Kinvex"));
        return;
    }
    // Kept in a local variable, so the association uses the exam that was chosen when the button
    // was pressed.
    const int numeroExame = pLabelNumeroExame->text().toInt();
    if (ExameAbertoNaJanela(numeroExame))
        return;
    // 5-6. A cancelled or refused dialog stays in its holder until the next showing.
    const int resposta = MostraPacienteDaOrdem(false);
    if (resposta == platform::ui::mrCancel) {
        Alerta(48337);
        return;
    }
    if (resposta == TpFrmPaciente2::ResultadoAbrirExame) {
        Alerta(48344);
        return;
    }
    // 7.
    TOrdemDoExame ordem;
    // Number and birth date come from the patient record, not from the order's cells, and are
    // copied before the dialog is freed.
    ordem.NumeroPaciente = pPaciente->GetNumero();
    ordem.DataNascimento = pPaciente->GetDataNascimento().date();
    LiberaDialogoPaciente();
    // The question names both sides, the patient of the exam and then the name in the order, so
    // that a wrong pairing can be noticed before anything is written.
    if (!Pergunta(LoadStr(StrId{48336}) + pLabelNomePaciente->text() + LoadStr(StrId{48335}) + Celula(cwNome)
                  + QLatin1Char('?')))
        return;
    // 8. One transaction: all of it, or nothing and the reason.
    ordem.StudyUID = Celula(cwStudyUID);
    ordem.AccessionNumber = Celula(cwAdesao);
    ordem.NomeDicom = Celula(cwNomeDicom);
    ordem.Procedimento = Celula(cwProcedimento);
    try {
        AssociaExameAoWorklist(Modulo(), numeroExame, ordem);
    } catch (const platform::db::EDatabaseError &erro) {
        // The failure is shown here and the method goes on, so both lists are reloaded after
        // success and after failure alike.
        MostraFalha(erro, QStringLiteral("a associação"));
    }
    // 9.
    AtualizaAndamento();
    // The association affects how the order is shown, so the worklist is queried again and not
    // just the list of exams. The first row becomes current afterwards.
    CarregaWorklist();
}

void TpFrmExamesWorklist::pButtonDesmarcarExameClick()
{
    // 1-2.
    pLabelNumeroExame->setText(CampoAndamento("NUMEROEXAME"));
    // Read from the row that is current now, so the question and the removal concern the same
    // exam. Either text being empty ends the method.
    pLabelNomePaciente->setText(CampoAndamento("NOME"));
    if (pLabelNumeroExame->text().isEmpty() || pLabelNomePaciente->text().isEmpty())
        return;
    const int numeroExame = pLabelNumeroExame->text().toInt();
    if (ExameAbertoNaJanela(numeroExame))
        return;
    // 3.
    if (!Pergunta(LoadStr(StrId{48321}) + pLabelNomePaciente->text() + LoadStr(StrId{48320})))
        return;
    // 4.
    try {
        // Runs only after consent, and not for an exam that is open in the main window.
        RetiraExameDoAndamento(Modulo(), numeroExame);
    } catch (const platform::db::EDatabaseError &erro) {
        MostraFalha(erro, QStringLiteral("a retirada"));
    }
    AtualizaAndamento();
}

// Sends the exams in progress one after another. The server is tested once at the start, so an
// unreachable one is reported before the first exam is touched.
void TpFrmExamesWorklist::pButtonEnviarTodosClick()
{
    // 1.
    if (ServidorEnvioInacessivel()) {
        Alerta(48339);
        return;
    }
    // 2.
    EnviandoTodos = true;
    bool pulados = false;
    platform::db::TClientDataSet &a = Andamento();
    try {
        if (a.Active())
            a.First();
        // The dataset is tested for being open on each round, because the main window's code runs
        // in between and this loop depends on the current row.
        for (; a.Active() && !a.Eof(); a.Next()) {
            if (a.FieldByName(QStringLiteral("DCM_STUDYINSTANCEUID")).AsString() == QLatin1String(ExameSemWorklist)) {
                pulados = true;
                // The loop's Next() still runs, so a skipped row does not hold up the rest. Of
                // three exams with the second unlinked, the first and third are sent and one
                // notice follows at the end.
                continue;
            }
            AbreExameSeFechado(a.FieldByName(QStringLiteral("NUMEROEXAME")).AsInteger());
            // The labels are filled before the main window is asked to send, so they describe the
            // exam being sent.
            GuardaExameEscolhido();
            if (IJanelaWorklist *janela = JanelaWorklist())
                janela->EnviarExameDaWorklist();
        }
    } catch (...) {
        // The flag is cleared on the failure path as well. Otherwise the window would still appear
        // to be in a bulk send afterwards.
        EnviandoTodos = false;
        throw;
    }
    // 3.
    EnviandoTodos = false;
    // The list is read again before the notice, so the user sees the current states behind the
    // message.
    AtualizaAndamento();
    if (pulados)
        Alerta(48340);
}

// The "Ventilometria" page's library of training prescription patterns: the pattern list with
// its buttons, the grid of the selected pattern's zones (the working table pmemtbZonasAtual)
// with its buttons and keys, the selection step that moves zones between the working table and
// pmemtbZonas, and the zones' validation.

#include "settings/TpFrmDialogoConfigGerais.h"
#include "settings/TeclasGradeZonas.h"

#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/db/ui/TDBGrid.h"
#include "platform/db/ui/TDataSetTableModel.h"
#include "platform/text/StringTable.h"
#include "platform/ui/Choosers.h"
#include "platform/ui/ExceptionBoundary.h"
#include "settings/PadroesPrescricao.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>
#include <memory>

using platform::db::TClientDataSet;
using platform::db::TDataSetState;
using platform::db::Value;
using platform::text::StrId;

namespace {

// Id ties a zone to its pattern in the patterns table and in both zone tables.
const QString Id = QStringLiteral("IdPadraoPrescricao");
const QString Desc = QStringLiteral("DescPadraoPrescricao");
const QString Ordem = QStringLiteral("Ordem");
const QString Zona = QStringLiteral("Zona");
const QString InfPorc = QStringLiteral("InferiorPorcentagem");
const QString SupPorc = QStringLiteral("SuperiorPorcentagem");
const QString InfRef = QStringLiteral("InferiorReferencia");
const QString SupRef = QStringLiteral("SuperiorReferencia");
// The full set CopiaZona carries between pmemtbZonas and pmemtbZonasAtual. A zone field left out
// of this list would lose its value when the user changes pattern, because the saved rows are
// deleted and rebuilt from these fields alone.
const std::array<QString, 7> CamposZona{Id, Ordem, Zona, InfPorc, SupPorc, InfRef, SupRef};

// The references in the order Down walks them.
const std::array<QString, 4> Referencias{QStringLiteral("LV I"), QStringLiteral("LV II"), QStringLiteral("FC Pico"),
                                         QStringLiteral("FC Max")};

bool Editando(const TClientDataSet &t)
{
    return t.State() == TDataSetState::dsEdit || t.State() == TDataSetState::dsInsert;
}

// A pending edit of the working table is posted; its errors are swallowed.
void PostaSemErros(TClientDataSet &t)
{
    try {
        if (Editando(t))
            t.Post();
    } catch (const std::exception &) {
    }
}

// Keeps the attached controls of a table disabled for a scope.
class ControlesDesligados {
public:
    explicit ControlesDesligados(TClientDataSet &t) : t_(t) { t_.DisableControls(); }
    // Running in the destructor, this also turns the controls on again after an early return or an
    // exception in the scope.
    ~ControlesDesligados() { t_.EnableControls(); }
    ControlesDesligados(const ControlesDesligados &) = delete;
    ControlesDesligados &operator=(const ControlesDesligados &) = delete;

private:
    TClientDataSet &t_;
};

// Appends one zone to `para` and leaves the new row current there. When `para` is the working
// table, Append first runs pmemtbZonasAtualAfterInsert; whatever Id and Ordem it sets are then
// overwritten by the copied values.
void CopiaZona(const TClientDataSet &de, TClientDataSet &para)
{
    para.Append();
    for (const QString &campo : CamposZona)
        para.FieldByName(campo).SetAsVariant(de.FieldByName(campo).AsVariant());
    para.Post();
}

QPushButton *Botao(QWidget *pai, const char *nome, const char *texto)
{
    auto *b = new QPushButton(QString::fromUtf8(texto), pai);
    b->setObjectName(QString::fromLatin1(nome));
    // In a QDialog an autoDefault button can be pressed by Enter, a key the zones grid handles
    // itself.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Builds the block and wires it. pTabSheetVentilometria, pCheckBoxMonitorVentilometriaRecuperacao
// and pRadioGroupSegundoGrafico must exist by then, and pmemtbPadroesPrescricao must have its
// fields, since the list's column is looked up by field name.
void TpFrmDialogoConfigGerais::CriaPadroesPrescricao(QFormLayout *pagina)
{
    QWidget *p = pTabSheetVentilometria;
    auto *caixa = new QWidget(p);
    auto *linha = new QHBoxLayout(caixa);
    linha->setContentsMargins(0, 0, 0, 0);

    auto *grupoPadroes = new QGroupBox(QStringLiteral("Padrões de Prescrição"), caixa);
    auto *lp = new QVBoxLayout(grupoPadroes);
    pDBLookupListBoxPadroesPrescricao = new QListView(grupoPadroes);
    pDBLookupListBoxPadroesPrescricao->setObjectName(QStringLiteral("pDBLookupListBoxPadroesPrescricao"));
    pDBLookupListBoxPadroesPrescricao->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pDBLookupListBoxPadroesPrescricao->setSelectionMode(QAbstractItemView::SingleSelection);
    auto *modelo = new platform::db::TDataSetTableModel(pmemtbPadroesPrescricao, pDBLookupListBoxPadroesPrescricao);
    pDBLookupListBoxPadroesPrescricao->setModel(modelo);
    pDBLookupListBoxPadroesPrescricao->setModelColumn(pmemtbPadroesPrescricao.FieldByName(Desc).Index());
    lp->addWidget(pDBLookupListBoxPadroesPrescricao);
    pBotaoPadroesPrescricaoAdicionar = Botao(grupoPadroes, "pBotaoPadroesPrescricaoAdicionar", "Adicionar");
    pBotaoPadroesPrescricaoRemover = Botao(grupoPadroes, "pBotaoPadroesPrescricaoRemover", "Remover");
    pBotaoPadroesPrescricaoRenomear = Botao(grupoPadroes, "pBotaoPadroesPrescricaoRenomear", "Renomear");
    auto *bp = new QHBoxLayout;
    bp->addWidget(pBotaoPadroesPrescricaoAdicionar);
    bp->addWidget(pBotaoPadroesPrescricaoRemover);
    bp->addWidget(pBotaoPadroesPrescricaoRenomear);
    lp->addLayout(bp);
    linha->addWidget(grupoPadroes, 1);

    auto *zonas = new QWidget(caixa);
    auto *lz = new QVBoxLayout(zonas);
    lz->setContentsMargins(0, 0, 0, 0);
    auto *titulos = new QHBoxLayout;
    titulos->addSpacing(120);
    titulos->addWidget(new QLabel(QStringLiteral("Inferior"), zonas), 1, Qt::AlignHCenter);
    titulos->addWidget(new QLabel(QStringLiteral("Superior"), zonas), 1, Qt::AlignHCenter);
    lz->addLayout(titulos);
    pDBGridZonasTreinamento = new platform::db::TDBGrid(zonas);
    pDBGridZonasTreinamento->setObjectName(QStringLiteral("pDBGridZonasTreinamento"));
    pDBGridZonasTreinamento->SetDataSet(&pmemtbZonasAtual);
    const QStringList referencias(Referencias.begin(), Referencias.end());
    pDBGridZonasTreinamento->SetColumns({{Zona, Zona, {}},
                                         {InfPorc, QStringLiteral("%"), {}},
                                         {InfRef, QStringLiteral("Referência"), referencias},
                                         {SupPorc, QStringLiteral("%"), {}},
                                         {SupRef, QStringLiteral("Referência"), referencias}});
    pDBGridZonasTreinamento->verticalHeader()->hide();
    pDBGridZonasTreinamento->setColumnWidth(0, 120);
    // Odd columns hold percentages and even ones references: 1 and 3 get 60 pixels, 2 and 4 get
    // 80.
    for (int c = 1; c < 5; ++c)
        pDBGridZonasTreinamento->setColumnWidth(c, c % 2 ? 60 : 80);
    lz->addWidget(pDBGridZonasTreinamento);
    pBotaoZonasAdicionar = Botao(zonas, "pBotaoZonasAdicionar", "Adicionar linha");
    pBotaoZonasRemover = Botao(zonas, "pBotaoZonasRemover", "Remover linha");
    pBotaoMoverCima = Botao(zonas, "pBotaoMoverCima", "Mover para cima");
    pBotaoMoverBaixo = Botao(zonas, "pBotaoMoverBaixo", "Mover para baixo");
    auto *bz = new QHBoxLayout;
    for (QPushButton *b : {pBotaoZonasAdicionar, pBotaoZonasRemover, pBotaoMoverCima, pBotaoMoverBaixo})
        bz->addWidget(b);
    lz->addLayout(bz);
    linha->addWidget(zonas, 3);
    pagina->addRow(caixa);

    // The list shows the patterns table's current row; the user's pick (mouse or keys) moves
    // the table and runs the selection step.
    auto programa = std::make_shared<bool>(false); // the program is setting the list's item
    // The list is touched only when its index differs from the table's row. After a user's pick of
    // row 4 the table moves to 4, and this handler finds the list already there and does nothing.
    connect(modelo, &platform::db::TDataSetTableModel::currentRowChanged, pDBLookupListBoxPadroesPrescricao,
            [this, modelo, programa](int row) {
                QItemSelectionModel *s = pDBLookupListBoxPadroesPrescricao->selectionModel();
                const QModelIndex i = modelo->index(row, pDBLookupListBoxPadroesPrescricao->modelColumn());
                if (s->currentIndex() != i) {
                    *programa = true;
                    s->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
                    *programa = false;
                }
            });
    connect(pDBLookupListBoxPadroesPrescricao->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, modelo, programa](const QModelIndex &i) {
                // Three cases are not a user's pick: a change made by the handler above, an index
                // that names no row, and the row the table is already on.
                if (*programa || !i.isValid() || modelo->currentRow() == i.row())
                    return;
                try {
                    // The table must move first, because the selection step reads the chosen
                    // pattern from its current row. If the old zones are refused, the step moves
                    // the table back and the handler above returns the list with it.
                    modelo->setCurrentRow(i.row());
                    pDBLookupListBoxPadroesPrescricaoClick();
                } catch (...) {
                    platform::ui::HandleEscapedException(pDBLookupListBoxPadroesPrescricao, std::current_exception());
                }
            });

    // Qt does not support exceptions leaving a slot, so each button's handler runs inside a try
    // and what it throws goes to HandleEscapedException.
    const auto liga = [this](QPushButton *b, void (TpFrmDialogoConfigGerais::*h)()) {
        connect(b, &QPushButton::clicked, this, [this, b, h] {
            try {
                (this->*h)();
            } catch (...) {
                platform::ui::HandleEscapedException(b, std::current_exception());
            }
        });
    };
    liga(pBotaoPadroesPrescricaoAdicionar, &TpFrmDialogoConfigGerais::pBotaoPadroesPrescricaoAdicionarClick);
    liga(pBotaoPadroesPrescricaoRemover, &TpFrmDialogoConfigGerais::pBotaoPadroesPrescricaoRemoverClick);
    liga(pBotaoPadroesPrescricaoRenomear, &TpFrmDialogoConfigGerais::pBotaoPadroesPrescricaoRenomearClick);
    liga(pBotaoZonasAdicionar, &TpFrmDialogoConfigGerais::pBotaoZonasAdicionarClick);
    liga(pBotaoZonasRemover, &TpFrmDialogoConfigGerais::pBotaoZonasRemoverClick);
    liga(pBotaoMoverCima, &TpFrmDialogoConfigGerais::pBotaoMoverCimaClick);
    liga(pBotaoMoverBaixo, &TpFrmDialogoConfigGerais::pBotaoMoverBaixoClick);

    pmemtbZonasAtual.AfterInsert = [this](TClientDataSet &) { pmemtbZonasAtualAfterInsert(); };
    pDBGridZonasTreinamento->OnKeyPress = [this](QChar &c) { pDBGridZonasTreinamentoKeyPress(c); };
    pDBGridZonasTreinamento->OnKeyDown = [this](int &k, Qt::KeyboardModifiers m) { pDBGridZonasTreinamentoKeyDown(k, m); };
    pDBGridZonasTreinamento->OnExit = [this](QWidget *) { pDBGridZonasTreinamentoExit(); };
    // Entry into the grid is worked out from the application's focus changes. Passing from the
    // grid to a cell editor inside it, or back, has both widgets within the grid and is not an
    // entry.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *antes, QWidget *agora) {
        const auto dentro = [this](const QWidget *w) {
            return w && (w == pDBGridZonasTreinamento || pDBGridZonasTreinamento->isAncestorOf(w));
        };
        if (dentro(agora) && !dentro(antes))
            pDBGridZonasTreinamentoEnter();
    });

    connect(pCheckBoxMonitorVentilometriaRecuperacao, &QCheckBox::toggled, this, [this] { ConfiguracaoAlterada(); });
    connect(pRadioGroupSegundoGrafico, &TRadioGroup::Click, this, [this] { ConfiguracaoAlterada(); });
    HabilitaZonas(false);
}

// Zero stands for no pattern, with the table closed or empty. PadraoPrescricaoAtual uses the same
// value for nothing loaded, so 0 cannot serve as a pattern's number.
int TpFrmDialogoConfigGerais::ChavePadraoPrescricao() const
{
    const TClientDataSet &p = pmemtbPadroesPrescricao;
    return p.Active() && !p.IsEmpty() ? p.FieldByName(Id).AsInteger() : 0;
}

void TpFrmDialogoConfigGerais::DefineChavePadraoPrescricao(int id)
{
    pmemtbPadroesPrescricao.Locate(Id, Value(std::int32_t(id)));
}

// pBotaoPadroesPrescricaoAdicionar is not in the list, so a first pattern can still be added when
// the library is empty.
void TpFrmDialogoConfigGerais::HabilitaZonas(bool habilitar)
{
    for (QWidget *w : std::initializer_list<QWidget *>{pBotaoMoverCima, pBotaoMoverBaixo, pBotaoZonasAdicionar,
                                                       pBotaoZonasRemover, pBotaoPadroesPrescricaoRemover,
                                                       pBotaoPadroesPrescricaoRenomear, pDBGridZonasTreinamento})
        w->setEnabled(habilitar);
}

// On entry PadraoPrescricaoAtual still names the pattern whose zones are in the working table,
// while the patterns table may already be on another one. The old zones are checked and written
// back to pmemtbZonas, then the working table is emptied and filled for the new pattern. With
// PadraoPrescricaoAtual at 0 the save is skipped.
void TpFrmDialogoConfigGerais::pDBLookupListBoxPadroesPrescricaoClick()
{
    TClientDataSet &atual = pmemtbZonasAtual;
    ControlesDesligados desligados(atual);
    if (PadraoPrescricaoAtual != 0) {
        if (!ValidaZonasTreinamento()) {
            // The patterns table goes back to the pattern being edited, whose rows are still in
            // the working table.
            DefineChavePadraoPrescricao(PadraoPrescricaoAtual);
            return;
        }
        const Value id{std::int32_t(PadraoPrescricaoAtual)};
        {
            ControlesDesligados z(pmemtbZonas);
            // The saved zones are replaced as a whole, so rows removed, added or renumbered in the
            // grid need no matching. With 5 saved zones and one removed in the grid, 5 are deleted
            // here and 4 are appended below.
            while (pmemtbZonas.Locate(Id, id))
                pmemtbZonas.Delete();
            atual.First();
            while (!atual.Eof()) {
                CopiaZona(atual, pmemtbZonas);
                atual.Next();
            }
        }
    }
    // This has to follow the write-back above: until then the working table is the only place that
    // holds the user's edits.
    pmemtbZonasAtual.EmptyTable();
    if (!pmemtbPadroesPrescricao.IsEmpty()) {
        const int id = ChavePadraoPrescricao();
        {
            ControlesDesligados z(pmemtbZonas);
            // The scan takes the cursor of pmemtbZonas to the end, so its row is marked first. The
            // mark is tested before use, as there may be no row to return to.
            const platform::db::TBookmark marca = pmemtbZonas.GetBookmark();
            pmemtbZonas.First();
            while (!pmemtbZonas.Eof()) {
                if (pmemtbZonas.FieldByName(Id).AsInteger() == id)
                    CopiaZona(pmemtbZonas, atual);
                pmemtbZonas.Next();
            }
            if (pmemtbZonas.BookmarkValid(marca))
                pmemtbZonas.GotoBookmark(marca);
        }
        atual.First();
        PadraoPrescricaoAtual = id;
        HabilitaZonas(true);
    } else {
        PadraoPrescricaoAtual = 0;
        HabilitaZonas(false);
    }
}

bool TpFrmDialogoConfigGerais::ValidaZonasTreinamento()
{
    return teclasgradezonas::ValidaZonas(pmemtbZonasAtual, *pDBGridZonasTreinamento, *pPageControlConfig,
                                         *pTabSheetVentilometria, true);
}

// Adds the pattern, then runs the selection step, which saves the zones of the pattern left behind
// and opens an empty grid for the new one. A cancelled or empty name changes nothing.
void TpFrmDialogoConfigGerais::pBotaoPadroesPrescricaoAdicionarClick()
{
    const std::optional<QString> nome = platform::ui::InputQuery(StrId(36999), StrId(36998), QString());
    if (!nome || nome->isEmpty())
        return;
    const int id = ProximoIdPadraoPrescricao(pmemtbPadroesPrescricao);
    pmemtbPadroesPrescricao.Append();
    pmemtbPadroesPrescricao.FieldByName(Id).SetAsInteger(id);
    // A name longer than the field is cut: with a field size of 20, the first 20 characters are
    // kept.
    pmemtbPadroesPrescricao.FieldByName(Desc).SetAsString(nome->left(pmemtbPadroesPrescricao.FieldByName(Desc).Size()));
    pmemtbPadroesPrescricao.Post();
    DefineChavePadraoPrescricao(id);
    pDBLookupListBoxPadroesPrescricaoClick();
    DialogoAlterado = true;
}

// The zones go before the pattern, while the number that ties them together can still be read from
// the pattern's row.
void TpFrmDialogoConfigGerais::pBotaoPadroesPrescricaoRemoverClick()
{
    if (pmemtbPadroesPrescricao.IsEmpty())
        return;
    const Value id{std::int32_t(ChavePadraoPrescricao())};
    {
        ControlesDesligados z(pmemtbZonas);
        while (pmemtbZonas.Locate(Id, id))
            pmemtbZonas.Delete();
    }
    pmemtbPadroesPrescricao.Delete();
    pmemtbPadroesPrescricao.First();
    // The working table still holds the removed pattern's zones. With 0 here the selection step
    // does not save them back as zones without a pattern; it loads the first remaining pattern or,
    // with none left, disables the zone controls.
    PadraoPrescricaoAtual = 0;
    DefineChavePadraoPrescricao(ChavePadraoPrescricao());
    pDBLookupListBoxPadroesPrescricaoClick();
    DialogoAlterado = true;
}

void TpFrmDialogoConfigGerais::pBotaoPadroesPrescricaoRenomearClick()
{
    if (pmemtbPadroesPrescricao.IsEmpty())
        return;
    const std::optional<QString> nome = platform::ui::InputQuery(StrId(36999), StrId(36997),
                                                                 pmemtbPadroesPrescricao.FieldByName(Desc).AsString());
    if (!nome || nome->isEmpty())
        return;
    // Zones refer to their pattern by Id, so a new description leaves them attached and needs no
    // selection step.
    pmemtbPadroesPrescricao.Edit();
    pmemtbPadroesPrescricao.FieldByName(Desc).SetAsString(nome->left(pmemtbPadroesPrescricao.FieldByName(Desc).Size()));
    pmemtbPadroesPrescricao.Post();
    DialogoAlterado = true;
}

// A RecordCount of 0 means the row being inserted is the table's first: it gets the pattern's
// number and position 1 however the insert was started. Later rows are numbered by the code that
// appends them, as pBotaoZonasAdicionarClick does.
void TpFrmDialogoConfigGerais::pmemtbZonasAtualAfterInsert()
{
    TClientDataSet &t = pmemtbZonasAtual;
    if (t.RecordCount() == 0) {
        t.FieldByName(Id).SetAsInteger(PadraoPrescricaoAtual);
        t.FieldByName(Ordem).SetAsInteger(1);
    }
}

// The new row takes the last position plus one, so after zones 1 to 4 it becomes 5. It is left
// unposted, with the focus on the grid, ready for the user to fill in.
void TpFrmDialogoConfigGerais::pBotaoZonasAdicionarClick()
{
    TClientDataSet &t = pmemtbZonasAtual;
    PostaSemErros(t);
    int ordem = 1;
    if (!t.IsEmpty()) {
        t.Last();
        ordem = t.FieldByName(Ordem).AsInteger() + 1;
    }
    t.Append();
    t.FieldByName(Id).SetAsInteger(PadraoPrescricaoAtual);
    t.FieldByName(Ordem).SetAsInteger(ordem);
    pDBGridZonasTreinamento->setFocus();
    DialogoAlterado = true;
}

// Positions run from 1 to RecordCount without gaps, and the last-row tests here and in TrocaOrdem
// rely on it. Removing a zone therefore pulls the following ones down by one.
void TpFrmDialogoConfigGerais::pBotaoZonasRemoverClick()
{
    TClientDataSet &t = pmemtbZonasAtual;
    PostaSemErros(t);
    if (t.IsEmpty())
        return;
    const int n = t.FieldByName(Ordem).AsInteger();
    if (t.RecordCount() == 1 || n == t.RecordCount()) {
        t.Delete();
    } else {
        ControlesDesligados desligados(t);
        t.Delete();
        // After Delete the cursor is on the row that followed. Removing 2 from 1, 2, 3, 4 starts
        // the walk at 3: it becomes 2, then 4 becomes 3, and the mark brings the cursor back to
        // the new 2.
        const platform::db::TBookmark marca = t.GetBookmark();
        int ordem = n;
        while (!t.Eof()) {
            t.Edit();
            t.FieldByName(Ordem).SetAsInteger(ordem++);
            t.Post();
            t.Next();
        }
        t.GotoBookmark(marca);
    }
    pDBGridZonasTreinamento->setFocus();
    DialogoAlterado = true;
}

// Moving a zone: the current row and its neighbour (`passo` -1: above, +1: below) exchange
// their Ordem numbers and the moved row stays current.
static void TrocaOrdem(TClientDataSet &t, int passo)
{
    PostaSemErros(t);
    if (t.RecordCount() <= 1)
        return;
    const int n = t.FieldByName(Ordem).AsInteger();
    // The first zone cannot go up, nor the last one down.
    if ((passo < 0 && n == 1) || (passo > 0 && n == t.RecordCount()))
        return;
    {
        ControlesDesligados desligados(t);
        // Moving 3 up turns the neighbour's 2 into 3, then the marked row's 3 into 2. Both rows
        // carry 3 between the two posts, so the way back to the moved row is the mark and not a
        // search by Ordem.
        const platform::db::TBookmark marca = t.GetBookmark();
        t.MoveBy(passo);
        t.Edit();
        t.FieldByName(Ordem).SetAsInteger(n);
        t.Post();
        t.GotoBookmark(marca);
        t.Edit();
        t.FieldByName(Ordem).SetAsInteger(n + passo);
        t.Post();
        t.SetIndexName(QStringLiteral("pmemtbZonasAtualIndexOrdem"));
    }
    // The positions are unique again here, so Ordem alone finds the moved row.
    t.Locate(Ordem, Value(std::int32_t(n + passo)));
}

void TpFrmDialogoConfigGerais::pBotaoMoverCimaClick()
{
    TrocaOrdem(pmemtbZonasAtual, -1);
    pDBGridZonasTreinamento->setFocus();
    DialogoAlterado = true;
}

void TpFrmDialogoConfigGerais::pBotaoMoverBaixoClick()
{
    TrocaOrdem(pmemtbZonasAtual, +1);
    pDBGridZonasTreinamento->setFocus();
    DialogoAlterado = true;
}

// While the grid has the focus, Escape belongs to it: its editor cancels the edit, and the
// dialog's Cancel does not react (the key is consumed before it reaches the dialog).
void TpFrmDialogoConfigGerais::pDBGridZonasTreinamentoEnter()
{
    escapeNaGradeZonas_ = true;
}

void TpFrmDialogoConfigGerais::pDBGridZonasTreinamentoExit()
{
    escapeNaGradeZonas_ = false;
}

bool TpFrmDialogoConfigGerais::EditorAbertoZonas() const
{
    return teclasgradezonas::EditorAberto(*pDBGridZonasTreinamento);
}

void TpFrmDialogoConfigGerais::pDBGridZonasTreinamentoKeyPress(QChar &tecla)
{
    DialogoAlterado = true;
    teclasgradezonas::KeyPress(*pDBGridZonasTreinamento, tecla);
}

void TpFrmDialogoConfigGerais::pDBGridZonasTreinamentoKeyDown(int &tecla, Qt::KeyboardModifiers estado)
{
    (void)estado;
    TClientDataSet &t = pmemtbZonasAtual;
    switch (tecla) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Backspace:
        DialogoAlterado = true; // character keys: the grid's key press would see them
        break;
    case Qt::Key_Escape:
        // While the grid has the focus the key is its own, short of the dialog: a pending edit
        // goes back as it was and the editor closes.
        DialogoAlterado = true;
        // Zero marks the key as used up. The branch below clears it too, so a pending edit keeps
        // Escape even when the focus flag is not set.
        if (escapeNaGradeZonas_)
            tecla = 0;
        if (Editando(t)) {
            tecla = 0;
            teclasgradezonas::FechaEditor(*pDBGridZonasTreinamento);
            t.Cancel();
        }
        return;
    default: break;
    }
    teclasgradezonas::KeyDown(t, *pDBGridZonasTreinamento, tecla);
}

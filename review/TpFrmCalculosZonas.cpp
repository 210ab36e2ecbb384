// The results window's page "Prescrição de Exercícios": the exam's training zones, their heart
// rates from the exam's references, and the prescription patterns of the settings.

#include "review/DialogosCompartilhados.h"
#include "review/TpFrmCalculos.h"

#include "platform/db/ui/TDBGrid.h"
#include "platform/text/StringTable.h"
#include "records/DataModuleKinvexFirebird.h"
#include "settings/PadroesPrescricao.h"
#include "settings/TConfiguracoesGerais.h"
#include "settings/TeclasGradeZonas.h"
#include "settings/TpFrmSalvarPadraoPrescricao.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

using platform::db::TClientDataSet;
using platform::db::TDataSetState;
using platform::text::LoadStr;

namespace {

// The same field names serve the grid's zone table, the exam's zones and the settings' zones,
// which is what lets the copies below go field by field through one list of names.
const QString Id = QStringLiteral("IdPadraoPrescricao");
const QString Desc = QStringLiteral("DescPadraoPrescricao");
const QString Ordem = QStringLiteral("Ordem");
const QString Zona = QStringLiteral("Zona");
const QString InfPorc = QStringLiteral("InferiorPorcentagem");
const QString InfRef = QStringLiteral("InferiorReferencia");
const QString SupPorc = QStringLiteral("SuperiorPorcentagem");
const QString SupRef = QStringLiteral("SuperiorReferencia");
const QString InfFC = QStringLiteral("InferiorFC");
const QString SupFC = QStringLiteral("SuperiorFC");
const QString IndiceOrdem = QStringLiteral("pmemtbZonasIndexOrdem");

// The fields a pattern keeps of a zone, and those the exam keeps.
const QString CamposPadrao[] = {Ordem, Zona, InfPorc, InfRef, SupPorc, SupRef};
// The two heart rates are what this list adds. A pattern leaves them out because they depend on
// the exam it is applied to.
const QString CamposExame[] = {Ordem, Zona, InfPorc, InfRef, SupPorc, SupRef, InfFC, SupFC};

// Keeps the attached controls of a table disabled for a scope.
class ControlesDesligados {
public:
    // Scopes guard loops that walk or rewrite a table, so attached controls don't follow each
    // step. The destructor enables them again on early returns and exceptions too; copying is
    // barred because a copy would enable them twice.
    explicit ControlesDesligados(TClientDataSet &t) : t_(t) { t_.DisableControls(); }
    ~ControlesDesligados() { t_.EnableControls(); }
    ControlesDesligados(const ControlesDesligados &) = delete;
    ControlesDesligados &operator=(const ControlesDesligados &) = delete;

private:
    TClientDataSet &t_;
};

// Covers both a changed row and a newly inserted one; either holds values not yet in the table.
bool Editando(const TClientDataSet &t)
{
    return t.State() == TDataSetState::dsEdit || t.State() == TDataSetState::dsInsert;
}

// Posts the zone being edited; a failure is dropped with the edit.
void PostaPendente(TClientDataSet &t)
{
    // Without this test, a table merely being browsed would be asked to post.
    if (!Editando(t))
        return;
    try {
        t.Post();
    } catch (const std::exception &) {
        // Callers get no sign of the failure: they go on with the table out of edit state, and
        // what was typed in that row is gone.
        t.Cancel();
    }
}

// The exam-test, ventilometry and zone datasets, when there is an open exam.
TpDataModuleKinvexFirebird *Exame()
{
    TpDataModuleKinvexFirebird *dm = pDataModuleKinvexFirebird;
    // The order matters: the module pointer may be null, and emptiness is asked of an open dataset
    // only. Callers take null to mean that there is no exam to read or write.
    return dm != nullptr && dm->pClientDataSetErgometrias.Active() && !dm->pClientDataSetErgometrias.IsEmpty() ? dm
                                                                                                             : nullptr;
}

} // namespace

// Builds the table first, then the widgets bound to it, then the handlers.
void TpFrmCalculos::MontaPrescricao()
{
    using platform::db::FieldType;
    using platform::memtable::TMemFieldDef;
    const auto porcentagem = [](const QString &nome) {
        return TMemFieldDef{platform::db::TFieldDef{nome, FieldType::Float}, QStringLiteral("0.0%"),
                            QStringLiteral("0.#")};
    };
    // The format "0" shows whole beats and turns a zero rate into the text "0", which the grid
    // columns below look for.
    const auto fc = [](const QString &nome) {
        return TMemFieldDef{platform::db::TFieldDef{nome, FieldType::Float}, QStringLiteral("0"), QString()};
    };
    pmemtbZonas.AddFieldDef(Ordem, FieldType::Integer);
    pmemtbZonas.AddFieldDef(Zona, FieldType::String, 50);
    pmemtbZonas.AddFieldDef(porcentagem(InfPorc));
    pmemtbZonas.AddFieldDef(InfRef, FieldType::String, 30);
    pmemtbZonas.AddFieldDef(porcentagem(SupPorc));
    pmemtbZonas.AddFieldDef(SupRef, FieldType::String, 30);
    pmemtbZonas.AddFieldDef(fc(InfFC));
    pmemtbZonas.AddFieldDef(fc(SupFC));
    // Ordem holds the position of a zone, counted from 1 without gaps. The handlers that add,
    // remove and move zones keep it so, and this index shows the rows in that order.
    pmemtbZonas.AddIndex(IndiceOrdem, Ordem);
    pmemtbZonas.CreateTable();
    // Each Post on this table passes through here, so the rates are recomputed on typing, loading,
    // pattern change and renumbering alike, with no call from those places.
    pmemtbZonas.BeforePost = [this](TClientDataSet &) { pmemtbZonasBeforePost(); };

    auto *layout = new QVBoxLayout(pTabSheetPrescricao);
    auto *linha = new QHBoxLayout;
    linha->addWidget(new QLabel(QString::fromUtf8("Padrão de Prescrição:"), pTabSheetPrescricao));
    pDBLookupComboBoxPadraoPrescricao = new QComboBox(pTabSheetPrescricao);
    pDBLookupComboBoxPadraoPrescricao->setObjectName(QStringLiteral("pDBLookupComboBoxPadraoPrescricao"));
    linha->addWidget(pDBLookupComboBoxPadraoPrescricao, 1);
    layout->addLayout(linha);

    auto *grupo = new QGroupBox(QStringLiteral("Zonas de Treinamento"), pTabSheetPrescricao);
    auto *lz = new QVBoxLayout(grupo);
    pDBGridZonasTreinamento = new platform::db::TDBGrid(grupo);
    pDBGridZonasTreinamento->setObjectName(QStringLiteral("pDBGridZonasTreinamento"));
    pDBGridZonasTreinamento->SetDataSet(&pmemtbZonas);
    // These texts are stored in the zones and compared literally in CalculaFCZona. A text changed
    // here alone would match no case there, and its rate would be 0, drawn as "-".
    const QStringList referencias{QStringLiteral("LV I"), QStringLiteral("LV II"), QStringLiteral("FC Pico"),
                                  QStringLiteral("FC Max")};
    const QString ref = QString::fromUtf8("Referência");
    // The heart rates are computed: shown only, bold on pale yellow, an unknown one as "-".
    const auto fcZona = [](const QString &campo) {
        platform::db::TDBGridColumn c{campo, QStringLiteral("FC (bpm)"), {}};
        c.ReadOnly = c.Bold = true;
        c.Color = QColor(255, 248, 179);
        // The test is on the drawn text, so the stored value stays 0 and comparisons of rates
        // still work on numbers.
        c.DrawText = [](const QString &texto) { return texto == QLatin1String("0") ? QStringLiteral("-") : texto; };
        c.Alignment = Qt::AlignHCenter | Qt::AlignTop;
        return c;
    };
    pDBGridZonasTreinamento->SetColumns({{Zona, Zona, {}},
                                         {InfPorc, QStringLiteral("%"), {}},
                                         {InfRef, ref, referencias},
                                         fcZona(InfFC),
                                         {SupPorc, QStringLiteral("%"), {}},
                                         {SupRef, ref, referencias},
                                         fcZona(SupFC)});
    pDBGridZonasTreinamento->verticalHeader()->hide();
    lz->addWidget(pDBGridZonasTreinamento);
    const auto botao = [grupo](const char *nome, const char *texto) {
        auto *b = new QPushButton(QString::fromUtf8(texto), grupo);
        b->setObjectName(QLatin1String(nome));
        return b;
    };
    pBotaoZonasAdicionar = botao("pBotaoZonasAdicionar", "Adicionar linha");
    pBotaoZonasRemover = botao("pBotaoZonasRemover", "Remover linha");
    pBotaoMoverCima = botao("pBotaoMoverCima", "Mover para cima");
    pBotaoMoverBaixo = botao("pBotaoMoverBaixo", "Mover para baixo");
    pBotaoSalvarPadraoPrescricao = botao("pBotaoSalvarPadraoPrescricao", "Salvar Padrão de Prescrição");
    auto *bz = new QHBoxLayout;
    for (QPushButton *b : {pBotaoZonasAdicionar, pBotaoZonasRemover, pBotaoMoverCima, pBotaoMoverBaixo})
        bz->addWidget(b);
    bz->addStretch();
    bz->addWidget(pBotaoSalvarPadraoPrescricao);
    lz->addLayout(bz);
    layout->addWidget(grupo, 1);

    // The key goes by reference through both handlers, so the shared grid key code can change it.
    pDBGridZonasTreinamento->OnKeyPress = [this](QChar &c) { pDBGridZonasTreinamentoKeyPress(c); };
    pDBGridZonasTreinamento->OnKeyDown = [this](int &k, Qt::KeyboardModifiers m) {
        pDBGridZonasTreinamentoKeyDown(k, m);
    };
    // Qt emits activated for a choice by the user, not for setCurrentIndex. Selecting a pattern
    // from code therefore leaves the zones on screen alone, which CarregaPrescricao and the saving
    // of a pattern rely on.
    connect(pDBLookupComboBoxPadraoPrescricao, &QComboBox::activated, this,
            [this] { pDBLookupComboBoxPadraoPrescricaoClick(); });
    connect(pBotaoZonasAdicionar, &QPushButton::clicked, this, [this] { pBotaoZonasAdicionarClick(); });
    connect(pBotaoZonasRemover, &QPushButton::clicked, this, [this] { pBotaoZonasRemoverClick(); });
    connect(pBotaoMoverCima, &QPushButton::clicked, this, [this] { pBotaoMoverCimaClick(); });
    connect(pBotaoMoverBaixo, &QPushButton::clicked, this, [this] { pBotaoMoverBaixoClick(); });
    connect(pBotaoSalvarPadraoPrescricao, &QPushButton::clicked, this,
            [this] { pBotaoSalvarPadraoPrescricaoClick(); });
}

// The combo lists the settings' patterns, each item carrying its id.
void TpFrmCalculos::ListaPadroes()
{
    // Taken before clear(), which loses the selection, and put back at the end. If that pattern is
    // no longer listed, the combo ends with nothing selected.
    const int chave = ChavePadraoPrescricao();
    pDBLookupComboBoxPadraoPrescricao->clear();
    if (configuracoes_ != nullptr) {
        TClientDataSet &padroes = configuracoes_->pmemtbPadroesPrescricao;
        ControlesDesligados desligados(padroes);
        // The table belongs to the settings, so its current row is put back after the walk. The
        // bookmark is checked first, as it may not point to a row.
        const platform::db::TBookmark marca = padroes.GetBookmark();
        for (padroes.First(); !padroes.Eof(); padroes.Next())
            pDBLookupComboBoxPadraoPrescricao->addItem(padroes.FieldByName(Desc).AsString(),
                                                       padroes.FieldByName(Id).AsInteger());
        if (padroes.BookmarkValid(marca))
            padroes.GotoBookmark(marca);
    }
    DefineChavePadraoPrescricao(chave);
}

int TpFrmCalculos::ChavePadraoPrescricao() const
{
    // Returns 0 when nothing is selected, so 0 stands for "no pattern" throughout this page.
    const int i = pDBLookupComboBoxPadraoPrescricao->currentIndex();
    return i < 0 ? 0 : pDBLookupComboBoxPadraoPrescricao->itemData(i).toInt();
}

void TpFrmCalculos::DefineChavePadraoPrescricao(int id)
{
    // An id that isn't in the list also clears the selection, since findData then returns -1.
    pDBLookupComboBoxPadraoPrescricao->setCurrentIndex(id == 0 ? -1 : pDBLookupComboBoxPadraoPrescricao->findData(id));
}

// Gives the heart rate at a percentage of the reference, or 0 when it can't be known: no exam, no
// reference chosen, or no usable threshold mark. Percentages are whole figures: 80 of a reference
// of 150 bpm gives 150 * 80 * 0.01 = 120.
double TpFrmCalculos::CalculaFCZona(const QString &referencia, double porcentagem)
{
    TpDataModuleKinvexFirebird *dm = Exame();
    if (dm == nullptr)
        return 0;
    TClientDataSet &erg = dm->pClientDataSetErgometrias;
    if (referencia == QLatin1String("FC Pico"))
        return erg.FieldByName(QStringLiteral("FCMaxPrev")).AsFloat() * porcentagem * 0.01;
    if (referencia == QLatin1String("FC Max"))
        return erg.FieldByName(QStringLiteral("FCMaxAval")).AsFloat() * porcentagem * 0.01;
    QString marca;
    if (referencia == QLatin1String("LV I"))
        marca = QStringLiteral("NroRegistroLA");
    else if (referencia == QLatin1String("LV II"))
        marca = QStringLiteral("NroRegistroLAII");
    else
        return 0;
    // For the two thresholds the exam stores a position in the ventilometry, not a heart rate. A
    // null or negative position means no mark, and without ventilometry rows there is nothing to
    // look up.
    const platform::db::TField &campo = erg.FieldByName(marca);
    TClientDataSet &vent = dm->pClientDataSetVentilometria;
    if (campo.IsNull() || campo.AsInteger() < 0 || !vent.Active() || vent.IsEmpty())
        return 0;
    vent.First();
    // The position counts from 0: 0 stays on the first row and 3 takes three steps to the fourth.
    // A position past the end stops at the last row. The walk moves the ventilometry's current
    // row.
    for (int i = campo.AsInteger(); i > 0 && vent.RecNo() < vent.RecordCount(); --i)
        vent.Next();
    return vent.FieldByName(QStringLiteral("FC")).AsFloat() * porcentagem * 0.01;
}

// Runs inside Post, while the row can still be changed, so it sets the fields and must not post
// itself. The lower and upper limits are independent, each with its own reference.
void TpFrmCalculos::pmemtbZonasBeforePost()
{
    pmemtbZonas.FieldByName(InfFC).SetAsFloat(
        CalculaFCZona(pmemtbZonas.FieldByName(InfRef).AsString(), pmemtbZonas.FieldByName(InfPorc).AsFloat()));
    pmemtbZonas.FieldByName(SupFC).SetAsFloat(
        CalculaFCZona(pmemtbZonas.FieldByName(SupRef).AsString(), pmemtbZonas.FieldByName(SupPorc).AsFloat()));
}

// Fills the page from the open exam. Without one, the zones are left empty and no pattern is
// selected.
void TpFrmCalculos::CarregaPrescricao()
{
    // The list must be filled before the exam's pattern is selected, because the selection looks
    // the id up among the items.
    ListaPadroes();
    TpDataModuleKinvexFirebird *dm = Exame();
    // The order index is off while rows are appended and comes back once all are in.
    pmemtbZonas.SetIndexName(QString());
    pmemtbZonas.EmptyTable();
    if (dm != nullptr) {
        const platform::db::TField &id = dm->pClientDataSetErgometrias.FieldByName(Id);
        DefineChavePadraoPrescricao(id.IsNull() ? 0 : id.AsInteger());
        if (pDBLookupComboBoxPadraoPrescricao->currentIndex() < 0)
            DefineChavePadraoPrescricao(0);
        TClientDataSet &zonas = dm->pClientDataSetZonasErgometria;
        if (zonas.Active()) {
            zonas.First();
            while (!zonas.Eof()) {
                pmemtbZonas.Append();
                // The exam's stored rates are copied too, but the Post below recomputes them from
                // the exam's present references.
                for (const QString &campo : CamposExame)
                    pmemtbZonas.FieldByName(campo).SetAsVariant(zonas.FieldByName(campo).AsVariant());
                pmemtbZonas.Post();
                zonas.Next();
            }
        }
    } else {
        DefineChavePadraoPrescricao(0);
    }
    // Set before First(), so that the current row becomes the zone with the lowest Ordem.
    pmemtbZonas.SetIndexName(IndiceOrdem);
    pmemtbZonas.First();
}

// Replaces the zones on screen with those of the chosen pattern. The exam itself is untouched
// until GravaPrescricao.
void TpFrmCalculos::pDBLookupComboBoxPadraoPrescricaoClick()
{
    // Declared outside the block so that the message comes after the block has enabled the grid
    // again and the zones can be seen behind it.
    bool invertida = false;
    {
        ControlesDesligados desligados(pmemtbZonas);
        // Ends any edit in progress before the table is emptied under it.
        PostaPendente(pmemtbZonas);
        pmemtbZonas.EmptyTable();
        if (configuracoes_ != nullptr && !configuracoes_->pmemtbPadroesPrescricao.IsEmpty()) {
            TClientDataSet &padrao = configuracoes_->pmemtbZonas;
            const int chave = ChavePadraoPrescricao();
            ControlesDesligados z(padrao);
            const platform::db::TBookmark marca = padrao.GetBookmark();
            padrao.First();
            while (!padrao.Eof()) {
                // The settings keep the zones of all patterns in one table, so it is read to the
                // end and filtered by id.
                if (padrao.FieldByName(Id).AsInteger() == chave) {
                    pmemtbZonas.Append();
                    for (const QString &campo : CamposPadrao)
                        pmemtbZonas.FieldByName(campo).SetAsVariant(padrao.FieldByName(campo).AsVariant());
                    // Zero is just a starting value: the Post below puts in the rates for this
                    // exam.
                    pmemtbZonas.FieldByName(InfFC).SetAsFloat(0);
                    pmemtbZonas.FieldByName(SupFC).SetAsFloat(0);
                    pmemtbZonas.Post();
                }
                padrao.Next();
            }
            if (padrao.BookmarkValid(marca))
                padrao.GotoBookmark(marca);
        }
        pmemtbZonas.First();
        while (!pmemtbZonas.Eof() && !invertida) {
            // Different references can turn a zone round: 90% of 150 gives a lower limit of 135,
            // while 70% of 180 gives an upper one of 126. Equal rates pass. An unknown upper rate
            // counts as 0, so it is below any known lower one.
            invertida = pmemtbZonas.FieldByName(SupFC).AsFloat() < pmemtbZonas.FieldByName(InfFC).AsFloat();
            if (!invertida)
                pmemtbZonas.Next();
        }
        // When a zone is inverted the cursor stays on it, so the grid shows which one the message
        // is about.
        if (!invertida)
            pmemtbZonas.First();
    }
    if (invertida) {
        // This is a warning only; the pattern's zones stay loaded for the user to correct.
        TpFrmMensagemDestacada mensagem(this);
        mensagem.pLabelMensagem->setText(LoadStr(22104));
        mensagem.ShowModal();
    }
}

// The new zone goes last and is left in insert state for typing. It enters the table when
// something posts it, such as PostaPendente in the other handlers.
void TpFrmCalculos::pBotaoZonasAdicionarClick()
{
    PostaPendente(pmemtbZonas);
    int ordem = 1;
    if (!pmemtbZonas.IsEmpty()) {
        // With the order index active the last row has the highest Ordem: after zones 1 to 3 the
        // new one gets 4. An empty table starts at 1.
        pmemtbZonas.Last();
        ordem = pmemtbZonas.FieldByName(Ordem).AsInteger() + 1;
    }
    pmemtbZonas.Append();
    pmemtbZonas.FieldByName(Ordem).SetAsInteger(ordem);
    pDBGridZonasTreinamento->setFocus();
}

void TpFrmCalculos::pBotaoZonasRemoverClick()
{
    if (pmemtbZonas.IsEmpty())
        return;
    PostaPendente(pmemtbZonas);
    const int k = pmemtbZonas.FieldByName(Ordem).AsInteger();
    // Must be worked out before Delete, while the count still includes this row. As positions run
    // from 1 to the count, the last zone is the one whose Ordem equals it, and it leaves no gap.
    const bool ultima = pmemtbZonas.RecordCount() == 1 || k == pmemtbZonas.RecordCount();
    pmemtbZonas.Delete();
    if (!ultima) {
        ControlesDesligados desligados(pmemtbZonas);
        // Closes the gap from the top down. Removing zone 2 of 4 gives k = 2: zone 3 becomes 2,
        // zone 4 becomes 3, and the search for 5 fails and ends the loop. Rows are found by value
        // because changing Ordem moves them in the index.
        for (int o = k; pmemtbZonas.Locate(Ordem, platform::db::Value{std::int32_t(o + 1)}); ++o) {
            pmemtbZonas.Edit();
            pmemtbZonas.FieldByName(Ordem).SetAsInteger(o);
            pmemtbZonas.Post();
        }
        // Selects the zone that took the removed one's place.
        pmemtbZonas.Locate(Ordem, platform::db::Value{std::int32_t(k)});
    }
    pDBGridZonasTreinamento->setFocus();
}

// Exchanges the current zone's place with its neighbour `passo` (+1 below, -1 above); the
// moved zone stays current.
void TpFrmCalculos::MoveZona(int passo)
{
    // Posting comes first because the count and the current Ordem below must be those of settled
    // rows.
    PostaPendente(pmemtbZonas);
    if (pmemtbZonas.RecordCount() <= 1)
        return;
    const int k = pmemtbZonas.FieldByName(Ordem).AsInteger();
    const int destino = k + passo;
    // Rejects a move above the first zone or below the last, leaving the table as it was.
    if (destino < 1 || destino > pmemtbZonas.RecordCount())
        return;
    ControlesDesligados desligados(pmemtbZonas);
    // A bookmark is needed because Ordem can't identify the row halfway through. Moving zone 2 up,
    // the neighbour goes from 1 to 2 first, so for a moment two rows hold 2; then the marked row
    // takes 1.
    const platform::db::TBookmark movida = pmemtbZonas.GetBookmark();
    if (pmemtbZonas.Locate(Ordem, platform::db::Value{std::int32_t(destino)})) {
        pmemtbZonas.Edit();
        pmemtbZonas.FieldByName(Ordem).SetAsInteger(k);
        pmemtbZonas.Post();
    }
    pmemtbZonas.GotoBookmark(movida);
    pmemtbZonas.Edit();
    pmemtbZonas.FieldByName(Ordem).SetAsInteger(destino);
    pmemtbZonas.Post();
    pmemtbZonas.SetIndexName(IndiceOrdem);
    pmemtbZonas.GotoBookmark(movida);
}

void TpFrmCalculos::pBotaoMoverCimaClick()
{
    MoveZona(-1);
    pDBGridZonasTreinamento->setFocus();
}

void TpFrmCalculos::pBotaoMoverBaixoClick()
{
    MoveZona(+1);
    pDBGridZonasTreinamento->setFocus();
}

void TpFrmCalculos::pDBGridZonasTreinamentoKeyPress(QChar &tecla)
{
    teclasgradezonas::KeyPress(*pDBGridZonasTreinamento, tecla);
}

void TpFrmCalculos::pDBGridZonasTreinamentoKeyDown(int &tecla, Qt::KeyboardModifiers estado)
{
    (void)estado;
    teclasgradezonas::KeyDown(pmemtbZonas, *pDBGridZonasTreinamento, tecla);
}

// The pending row is posted first so that the shared check sees what was typed last. The grid,
// page control and tab are handed over with the table.
bool TpFrmCalculos::ValidaZonas()
{
    PostaPendente(pmemtbZonas);
    return teclasgradezonas::ValidaZonas(pmemtbZonas, *pDBGridZonasTreinamento, *pPageControlCalculos,
                                         *pTabSheetPrescricao, false);
}

// Stores the zones on screen in the settings, either over an existing pattern or as a new one.
// Invalid zones stop it before the dialog opens.
void TpFrmCalculos::pBotaoSalvarPadraoPrescricaoClick()
{
    if (configuracoes_ == nullptr || !ValidaZonas())
        return;
    TConfiguracoesGerais &conf = *configuracoes_;
    auto dialogo = std::make_unique<TpFrmSalvarPadraoPrescricao>(this);
    pFrmSalvarPadraoPrescricao = dialogo.get();
    // Declared after the dialog's owner, so it is destroyed first: the global pointer is cleared
    // before the dialog is freed, on every way out.
    struct Libera {
        ~Libera() { pFrmSalvarPadraoPrescricao = nullptr; }
    } libera;
    if (!conf.pmemtbPadroesPrescricao.IsEmpty()) {
        const int chave = ChavePadraoPrescricao();
        for (int i = 0; i < dialogo->lstAtualizar->count(); ++i)
            if (dialogo->lstAtualizar->item(i)->data(Qt::UserRole).toInt() == chave) {
                dialogo->lstAtualizar->setCurrentRow(i);
                dialogo->lstAtualizarClick();
            }
    }
    // Nothing in the settings has changed up to here, so cancelling needs no undoing.
    if (dialogo->ShowModal() != platform::ui::mrOk)
        return;
    int id = 0;
    if (dialogo->radAtualizar->isChecked()) {
        id = dialogo->IdSelecionado();
        if (id == 0)
            return;
        ControlesDesligados z(conf.pmemtbZonas);
        // Each deletion removes one match, so the search repeats until none is left. Otherwise the
        // pattern would keep its old zones beside those appended below.
        while (conf.pmemtbZonas.Locate(Id, platform::db::Value{std::int32_t(id)}))
            conf.pmemtbZonas.Delete();
    } else {
        TClientDataSet &padroes = conf.pmemtbPadroesPrescricao;
        // The id is taken from the existing patterns before the new row is appended to them.
        id = ProximoIdPadraoPrescricao(padroes);
        padroes.Append();
        padroes.FieldByName(Id).SetAsInteger(id);
        // The name is cut to the field's size, so a longer text is shortened to fit.
        padroes.FieldByName(Desc).SetAsString(dialogo->edtNovo->text().left(padroes.FieldByName(Desc).Size()));
        padroes.Post();
    }
    {
        ControlesDesligados desligados(pmemtbZonas);
        ControlesDesligados z(conf.pmemtbZonas);
        const platform::db::TBookmark marca = pmemtbZonas.GetBookmark();
        pmemtbZonas.First();
        // Both choices meet here with an id that has no zones to replace. The page's rows are
        // copied in order under that id, without their heart rates.
        while (!pmemtbZonas.Eof()) {
            conf.pmemtbZonas.Append();
            conf.pmemtbZonas.FieldByName(Id).SetAsInteger(id);
            for (const QString &campo : CamposPadrao)
                conf.pmemtbZonas.FieldByName(campo).SetAsVariant(pmemtbZonas.FieldByName(campo).AsVariant());
            conf.pmemtbZonas.Post();
            pmemtbZonas.Next();
        }
        if (pmemtbZonas.BookmarkValid(marca))
            pmemtbZonas.GotoBookmark(marca);
    }
    conf.ConfiguracaoModificada = true;
    // The combo is a copy of the settings' list, so it must be refilled before a newly created
    // pattern can be selected.
    ListaPadroes();
    DefineChavePadraoPrescricao(id);
}

bool TpFrmCalculos::FormCloseQuery() { return ValidaZonas(); }

// Returning without calling the base keeps the window open, whatever result was asked for.
// Cancelling is therefore also held back while the zones are invalid.
void TpFrmCalculos::done(int result)
{
    if (!FormCloseQuery())
        return;
    ModalDialog::done(result);
}

// Writes the page back to the exam's datasets: the pattern's id to the exam, then the zones with
// their heart rates.
void TpFrmCalculos::GravaPrescricao()
{
    TpDataModuleKinvexFirebird *dm = Exame();
    if (dm == nullptr)
        return;
    // Brings the row being typed into the table, so that the copy below includes it with its rates
    // computed.
    PostaPendente(pmemtbZonas);
    TClientDataSet &erg = dm->pClientDataSetErgometrias;
    if (const int chave = ChavePadraoPrescricao(); chave != 0) {
        // The exam may already be in edit state from elsewhere; that edit is then continued, and
        // the Post below stores it together with the id.
        if (!Editando(erg))
            erg.Edit();
        erg.FieldByName(Id).SetAsInteger(chave);
        erg.Post();
    }
    TClientDataSet &zonas = dm->pClientDataSetZonasErgometria;
    if (!zonas.Active())
        return;
    // The exam's zones are replaced as a whole, so removed or reordered rows need no matching. If
    // the page has no zones, the exam ends with none.
    while (!zonas.IsEmpty()) {
        zonas.First();
        zonas.Delete();
    }
    const platform::db::TBookmark marca = pmemtbZonas.GetBookmark();
    pmemtbZonas.First();
    while (!pmemtbZonas.Eof()) {
        zonas.Append();
        for (const QString &campo : CamposExame)
            zonas.FieldByName(campo).SetAsVariant(pmemtbZonas.FieldByName(campo).AsVariant());
        zonas.Post();
        pmemtbZonas.Next();
    }
    if (pmemtbZonas.BookmarkValid(marca))
        pmemtbZonas.GotoBookmark(marca);
}

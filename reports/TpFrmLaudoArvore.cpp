// The phrase tree of the report text window: building it from the library, inserting a phrase,
// and keeping the library (new, renamed, deleted and moved groups and phrases) with the rule on
// group rows: a group without phrases is one row with an empty Mnemonico, a group with phrases
// has only its phrase rows.

#include "reports/TpFrmLaudo.h"

#include "components/TDBRichEditRyq.h"
#include "platform/db/TClientDataSet.h"
#include "platform/text/StringTable.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"
#include "reports/TpFrmFraseLaudo.h"
#include "reports/VariaveisDoLaudo.h"
#include "settings/TpFrmDialogoConfigGerais.h"

#include <QApplication>
#include <QBuffer>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>

using platform::db::TClientDataSet;
using platform::db::TDataSetState;
using platform::db::Value;
using platform::text::LoadStr;
using platform::text::StrId;
namespace ui = platform::ui;

namespace {

const QString Unidade = QStringLiteral("frmLaudo20");
const QString TipoArrasto = QStringLiteral("application/x-kinvex-frase");
constexpr StrId TextoGrupo1{30363};     // "Grupo1"
constexpr StrId TextoGrupo{30380};      // "Grupo"
constexpr StrId TextoFrase1{30362};     // "Frase1"
constexpr StrId TextoFrase{30361};      // "Frase"
constexpr StrId TextoAFrase{30358};     // "A Frase "
constexpr StrId TextoPrestes{30357};    // " está prestes a ser Excluída.\nUma vez Excluída,"
constexpr StrId TextoNaoPodera{30356};  // " não poderá mais ser utilizada.\n"
constexpr StrId TextoConfirma{30355};   // "Confirma a Exclusão da Frase "
constexpr StrId TextoFraseExiste{90261}; // "Já existe uma Frase com o nome "
constexpr StrId TextoGrupoExiste{90262}; // "Já existe um Grupo de Frases com o nome "
// These numbers go with Unidade to MostraErroBaseDeDados to tell which step failed. They are fixed
// labels, not positions in this source, so moving code does not change them. LinhaGravacaoFrase
// serves both for storing a row and for deleting one.
constexpr int LinhaNovoGrupo = 764;
constexpr int LinhaNovaFrase = 827;
constexpr int LinhaGrupoAntigo = 1215;
constexpr int LinhaEdicaoFrase = 1238;
constexpr int LinhaGravacaoFrase = 1252;
constexpr int ImagemGrupo = 0;
constexpr int ImagemFrase = 1;
constexpr int PapelImagem = Qt::UserRole;

// Read again on each call rather than kept, so the functions below see the data module's current
// pointer, which they treat as possibly null.
TpDataModuleKinvexFirebird *Modulo() { return pDataModuleKinvexFirebird; }

// The phrase library when it can be worked on, or null.
TClientDataSet *Frases()
{
    return Modulo() && Modulo()->pClientDataSetFrases.Active() ? &Modulo()->pClientDataSetFrases : nullptr;
}

QString Campo(const TClientDataSet &d, const char *nome) { return d.FieldByName(QString::fromLatin1(nome)).AsString(); }

// The icons are built on the first call and not at namespace scope, because the style can only be
// asked once the QApplication exists.
void DefineImagem(QTreeWidgetItem *no, int imagem)
{
    // The two images, made once.
    static const QIcon frase = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    static const QIcon grupo = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    no->setData(0, PapelImagem, imagem);
    no->setIcon(0, imagem == ImagemFrase ? frase : grupo);
}

// An exact, case-sensitive match on the direct children. CriaFrase uses it to find a free name,
// RenomeiaNo and MoveFrase to keep a phrase name unique within its group; null means the name is
// free.
QTreeWidgetItem *Filho(const QTreeWidgetItem *grupo, const QString &nome)
{
    for (int i = 0; i < grupo->childCount(); ++i)
        if (grupo->child(i)->text(0) == nome)
            return grupo->child(i);
    return nullptr;
}

// The end of an in-place edit goes to the window, which keeps or refuses the new text.
class DelegadoRenomeia : public QStyledItemDelegate {
public:
    DelegadoRenomeia(TpFrmLaudo *janela, QTreeWidget *arvore) : QStyledItemDelegate(arvore), janela_(janela), arvore_(arvore) {}
    // The model is deliberately not written here. The node must still show its old name while
    // RenomeiaNo runs, because that name is the key for finding the library row; RenomeiaNo sets
    // the new text itself once the row is stored.
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        auto *linha = qobject_cast<QLineEdit *>(editor);
        QTreeWidgetItem *no = arvore_->itemFromIndex(index);
        if (linha && no)
            janela_->RenomeiaNo(no, linha->text());
    }

private:
    TpFrmLaudo *janela_;
    QTreeWidget *arvore_;
};

} // namespace

// The tree's own keys and drags: Enter and Right insert a phrase, Delete deletes (unless a label
// is being edited); a phrase node can be dragged onto another group or onto the report text.
class ArvoreDeFrases : public QTreeWidget {
public:
    ArvoreDeFrases(TpFrmLaudo *janela, QWidget *pai) : QTreeWidget(pai), janela_(janela)
    {
        setObjectName(QStringLiteral("pArvoreFrases"));
        setHeaderHidden(true);
        setColumnCount(1);
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        // Only the edit key starts an in-place edit from the view. Double click is left out
        // because it opens the phrase (mouseDoubleClickEvent).
        setEditTriggers(QAbstractItemView::EditKeyPressed);
        setItemDelegate(new DelegadoRenomeia(janela, this));
        setStatusTip(QString::fromUtf8("Frases do laudo: Enter insere a frase no texto"));
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        QTreeWidgetItem *no = currentItem();
        const int tecla = event->key();
        // While a name is being edited, Enter, Right and Delete belong to the line editor, so they
        // must not insert or delete a phrase. Right on a group also falls through to the base
        // class, which expands it.
        if (state() != QAbstractItemView::EditingState) {
            if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter || tecla == Qt::Key_Right) && no && no->parent()) {
                janela_->InsereFrase(janela_->pDBRichEditLaudo);
                return;
            }
            if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter)
                return; // Enter on a group inserts nothing
            if (tecla == Qt::Key_Delete) {
                janela_->Deleta();
                return;
            }
        }
        QTreeWidget::keyPressEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        // The base class runs first and handles the group's expanding; AbreFrase then does nothing
        // for a group node, since it needs a node with a parent.
        QTreeWidget::mouseDoubleClickEvent(event);
        janela_->AbreFrase();
    }
    void startDrag(Qt::DropActions) override
    {
        QTreeWidgetItem *no = currentItem();
        if (!no || !no->parent())
            return;
        auto *dados = new QMimeData;
        // The drop handlers only test that this format is present and take the phrase from the
        // tree's current node; the name carried here is not read back by them. Changing the
        // current node during a drag would therefore change what is dropped.
        dados->setData(TipoArrasto, no->text(0).toUtf8());
        auto *arrasto = new QDrag(this);
        arrasto->setMimeData(dados);
        // Only a copy is offered, because moving the node is the work of MoveFrase, which does it
        // after the library row has been stored. QDrag owns the mime data, and Qt disposes of the
        // drag object afterwards.
        arrasto->exec(Qt::CopyAction);
    }
    void dragEnterEvent(QDragEnterEvent *event) override { aceita(event); }
    void dragMoveEvent(QDragMoveEvent *event) override { aceita(event); }
    void dropEvent(QDropEvent *event) override
    {
        if (!event->mimeData()->hasFormat(TipoArrasto)) {
            event->ignore();
            return;
        }
        event->setDropAction(Qt::CopyAction);
        event->accept();
        // The base dropEvent is not called, so Qt adds no node of its own. A drop on empty space
        // gives a null target, which MoveFrase ignores.
        janela_->MoveFrase(currentItem(), itemAt(event->position().toPoint()));
    }

private:
    // One helper serves both enter and move, since QDragEnterEvent derives from QDragMoveEvent. It
    // checks only what is dragged; whether the target group can take the phrase is decided in
    // MoveFrase at the drop.
    void aceita(QDragMoveEvent *event)
    {
        const QTreeWidgetItem *no = currentItem();
        if (event->mimeData()->hasFormat(TipoArrasto) && no && no->parent()) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            event->ignore();
        }
    }

    TpFrmLaudo *janela_;
};

QTreeWidget *TpFrmLaudo::CriaArvore(QWidget *pai) { return new ArvoreDeFrases(this, pai); }

// A phrase node dropped on the report text is inserted there.
bool TpFrmLaudo::SoltaNoLaudo(QEvent *event)
{
    // False means the event is not a phrase drag and is left to the caller; true means it was
    // dealt with here, even when it was refused because no phrase is current. The cast below is
    // valid because all three event types derive from QDropEvent.
    const auto tipo = event->type();
    if (tipo != QEvent::DragEnter && tipo != QEvent::DragMove && tipo != QEvent::Drop)
        return false;
    auto *arrasto = static_cast<QDropEvent *>(event);
    if (!arrasto->mimeData()->hasFormat(TipoArrasto))
        return false;
    const QTreeWidgetItem *no = pArvoreFrases->currentItem();
    if (!no || !no->parent()) {
        arrasto->ignore();
        return true;
    }
    arrasto->setDropAction(Qt::CopyAction);
    arrasto->accept();
    if (tipo == QEvent::Drop)
        InsereFrase(pDBRichEditLaudo);
    return true;
}

// The library as this window works on it: the report phrases, new rows given to 'Laudo'.
void TpFrmLaudo::PreparaFrases()
{
    TClientDataSet *frases = Frases();
    if (!frases)
        return;
    // Every lookup passes through here, so the filter is set only when it is not already in force.
    if (frases->Filter() != QLatin1String("SuperGrupo = 'Laudo'") || !frases->Filtered()) {
        frases->SetFilter(QStringLiteral("SuperGrupo = 'Laudo'"));
        frases->SetFiltered(true);
    }
    frases->SetTag(5);
}

QTreeWidgetItem *TpFrmLaudo::Grupo(const QString &nome) const
{
    for (int i = 0; i < pArvoreFrases->topLevelItemCount(); ++i)
        if (pArvoreFrases->topLevelItem(i)->text(0) == nome)
            return pArvoreFrases->topLevelItem(i);
    return nullptr;
}

// Changes the tree only; the library row is the caller's business. The node goes to the end of the
// top level and is owned by the tree. Tree items are not editable by default, so without the flag
// Renomeia could not open an editor on it.
QTreeWidgetItem *TpFrmLaudo::NovoGrupo(const QString &nome, int imagem)
{
    auto *no = new QTreeWidgetItem(pArvoreFrases, QStringList{nome});
    no->setFlags(no->flags() | Qt::ItemIsEditable);
    DefineImagem(no, imagem);
    return no;
}

QTreeWidgetItem *TpFrmLaudo::NovaFrase(QTreeWidgetItem *grupo, const QString &nome)
{
    auto *no = new QTreeWidgetItem(grupo, QStringList{nome});
    no->setFlags(no->flags() | Qt::ItemIsEditable);
    DefineImagem(no, ImagemFrase);
    return no;
}

void TpFrmLaudo::MontaArvore()
{
    // Cleared before the library is checked, so without an open library the tree is left empty
    // instead of showing old nodes.
    pArvoreFrases->clear();
    TClientDataSet *frases = Frases();
    if (!frases)
        return;
    PreparaFrases();
    frases->CheckBrowseMode();
    // An empty library gets a first group, row and node together, so there is a node to attach
    // phrases to.
    if (frases->IsEmpty()) {
        CriaGrupo();
        return;
    }
    frases->DisableControls();
    try {
        QTreeWidgetItem *grupo = nullptr;
        for (frases->First(); !frases->Eof(); frases->Next()) {
            const QString nome = Campo(*frases, "Grupo");
            // Neighbouring rows of one group reuse the last node; the search through the tree runs
            // only when the name changes, and also joins rows that are not adjacent. Rows (A,x),
            // (B,empty), (A,y) give A with x and y, and B with no children.
            if (!grupo || grupo->text(0) != nome) {
                grupo = Grupo(nome);
                if (!grupo) {
                    grupo = NovoGrupo(nome, ImagemGrupo);
                    // Lets the window repaint while a long library loads, but holds back keys and
                    // mouse so that the user cannot act on a half-built tree.
                    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                }
            }
            const QString mnemonico = Campo(*frases, "Mnemonico");
            if (!mnemonico.isEmpty())
                NovaFrase(grupo, mnemonico);
        }
    } catch (...) {
        // The controls must be enabled again on the failing path too, otherwise the bound controls
        // would stay cut off from the library.
        frases->EnableControls();
        throw;
    }
    frases->EnableControls();
}

// The key values are given in the order Grupo, Mnemonico. On success the found row is the current
// one, which is what the Edit or Delete that follows in the callers works on. An empty mnemonico
// finds the group's own row.
bool TpFrmLaudo::LocalizaLinha(const QString &grupo, const QString &mnemonico)
{
    TClientDataSet *frases = Frases();
    if (!frases)
        return false;
    PreparaFrases();
    frases->CheckBrowseMode();
    // An empty text is stored as null.
    return frases->FindKey({grupo.isEmpty() ? Value() : Value(grupo), mnemonico.isEmpty() ? Value() : Value(mnemonico)});
}

// Matches on the group alone, so it may stop on the group's own row or on one of its phrases.
// Callers that need a certain phrase must use LocalizaLinha.
bool TpFrmLaudo::LocalizaGrupo(const QString &grupo)
{
    TClientDataSet *frases = Frases();
    if (!frases)
        return false;
    PreparaFrases();
    frases->CheckBrowseMode();
    return frases->FindKey({grupo.isEmpty() ? Value() : Value(grupo)});
}

bool TpFrmLaudo::LocalizaFrase()
{
    const QTreeWidgetItem *no = pArvoreFrases->currentItem();
    return no && no->parent() && LocalizaLinha(no->parent()->text(0), no->text(0));
}

// Edits whatever row is current, so a successful lookup must come just before it. After true the
// row stays open until GravaLinha posts it or it is cancelled.
bool TpFrmLaudo::EditaLinha()
{
    TClientDataSet *frases = Frases();
    if (!frases)
        return false;
    try {
        frases->Edit();
        return true;
    } catch (const std::exception &erro) {
        Modulo()->MostraErroBaseDeDados(erro, *frases, Unidade, LinhaEdicaoFrase);
        return false;
    }
}

// Posts the row (the data module applies it at once) and applies what is still pending.
bool TpFrmLaudo::GravaLinha()
{
    TClientDataSet *frases = Frases();
    if (!frases)
        return false;
    try {
        if (frases->State() == TDataSetState::dsEdit || frases->State() == TDataSetState::dsInsert)
            frases->Post();
        // Success needs both no reported error and nothing left pending. If one change is still
        // waiting, ChangeCount is 1 and the result is false, even though Post itself went through.
        return frases->ApplyUpdates(0) == 0 && frases->ChangeCount() == 0;
    } catch (const std::exception &erro) {
        Modulo()->MostraErroBaseDeDados(erro, *frases, Unidade, LinhaGravacaoFrase);
        // A row that failed to post is given up, so the library does not stay in edit or insert
        // state for the next operation.
        if (frases->State() == TDataSetState::dsEdit || frases->State() == TDataSetState::dsInsert)
            frases->Cancel();
        return false;
    }
}

void TpFrmLaudo::EditaFrase() { EditaLinha(); }

void TpFrmLaudo::GravaFrase() { GravaLinha(); }

// A new row of the library with these texts; false (and nothing appended) on a database error.
static bool AcrescentaLinha(TClientDataSet &frases, const QString &grupo, const QString &mnemonico, int linha)
{
    try {
        frases.Append();
        // Without this value the new row would fall outside the filter set by PreparaFrases and
        // could not be found again from this window. The row is left in insert state; the caller
        // posts it with GravaLinha.
        frases.FieldByName(QStringLiteral("SuperGrupo")).SetAsString(QStringLiteral("Laudo"));
        frases.FieldByName(QStringLiteral("Grupo")).SetAsString(grupo);
        frases.FieldByName(QStringLiteral("Mnemonico")).SetAsString(mnemonico);
        return true;
    } catch (const std::exception &erro) {
        Modulo()->MostraErroBaseDeDados(erro, frases, Unidade, linha);
        if (frases.State() == TDataSetState::dsInsert)
            frases.Cancel();
        return false;
    }
}

void TpFrmLaudo::CriaGrupo()
{
    TClientDataSet *frases = Frases();
    if (!frases)
        return;
    PreparaFrases();
    QString nome = LoadStr(TextoGrupo1);
    // The first free name is taken. With Grupo1 and Grupo2 present, n=2 gives Grupo2, which is
    // taken, and n=3 gives Grupo3, which ends the loop. Gaps left by deleted groups are filled
    // again.
    for (int n = 2; Grupo(nome); ++n)
        nome = LoadStr(TextoGrupo) + QString::number(n);
    QTreeWidgetItem *no = NovoGrupo(nome, ImagemGrupo);
    if (AcrescentaLinha(*frases, nome, QString(), LinhaNovoGrupo))
        GravaLinha();
    pArvoreFrases->setCurrentItem(no);
}

void TpFrmLaudo::CriaFrase()
{
    TClientDataSet *frases = Frases();
    QTreeWidgetItem *selecionado = pArvoreFrases->currentItem();
    if (!frases || !selecionado)
        return;
    PreparaFrases();
    // With a phrase selected, the new phrase becomes its sibling; with a group selected, its
    // child.
    QTreeWidgetItem *grupo = selecionado->parent() ? selecionado->parent() : selecionado;
    QString nome = LoadStr(TextoFrase1);
    for (int n = 2; Filho(grupo, nome); ++n)
        nome = LoadStr(TextoFrase) + QString::number(n);
    QTreeWidgetItem *no;
    // The test must come before the node is added, because it decides between a new row and the
    // reuse of the group's own row. Appending in both cases would leave an empty row beside a
    // phrase, against the rule on group rows.
    if (grupo->childCount() > 0) {
        no = NovaFrase(grupo, nome);
        if (AcrescentaLinha(*frases, grupo->text(0), nome, LinhaNovaFrase))
            GravaLinha();
    } else {
        // The group's own row becomes the phrase's row.
        no = NovaFrase(grupo, QString());
        // The node starts with an empty text on purpose: RenomeiaNo then looks up the group with
        // an empty Mnemonico, finds the group's own row and writes the phrase name into it.
        RenomeiaNo(no, nome);
    }
    DefineImagem(no, ImagemFrase);
    pArvoreFrases->setCurrentItem(no);
}

void TpFrmLaudo::Renomeia()
{
    // Only opens the editor; the new text comes back through DelegadoRenomeia to RenomeiaNo.
    if (QTreeWidgetItem *no = pArvoreFrases->currentItem())
        pArvoreFrases->editItem(no, 0);
}

// Renames a phrase or a whole group, in the library first and in the tree last. An empty new name
// is dropped without a message, and on a failed lookup or store the node keeps its old text.
void TpFrmLaudo::RenomeiaNo(QTreeWidgetItem *no, const QString &novo)
{
    TClientDataSet *frases = Frases();
    if (!no || !frases || novo.isEmpty())
        return;
    if (QTreeWidgetItem *grupo = no->parent()) {
        if (Filho(grupo, novo)) {
            ui::MessageBox(LoadStr(TextoFraseExiste) + novo + QStringLiteral(" neste Grupo de Frases."),
                           QString::fromUtf8("Atenção!"), ui::MessageIcon::Warning);
            return;
        }
        pArvoreFrases->setCurrentItem(no);
        if (!LocalizaLinha(grupo->text(0), no->text(0)))
            return;
        if (!EditaLinha())
            return;
        frases->FieldByName(QStringLiteral("Mnemonico")).SetAsString(novo);
        if (!GravaLinha())
            return;
    } else {
        if (Grupo(novo)) {
            ui::MessageBox(LoadStr(TextoGrupoExiste) + novo, QString::fromUtf8("Advertência!"), ui::MessageIcon::Warning);
            return;
        }
        // Row by row, each applied at once: every row of the group takes the new name.
        const QString antigo = no->text(0);
        // The loop ends because each stored row leaves the old key, so the next lookup finds
        // another one or none. It relies on the check above: novo differs from antigo, since the
        // node itself would have matched otherwise.
        while (LocalizaGrupo(antigo)) {
            if (!EditaLinha())
                return;
            frases->FieldByName(QStringLiteral("Grupo")).SetAsString(novo);
            if (!GravaLinha())
                return;
        }
    }
    no->setText(0, novo);
}

void TpFrmLaudo::Deleta()
{
    TClientDataSet *frases = Frases();
    QTreeWidgetItem *no = pArvoreFrases->currentItem();
    if (!frases || !no)
        return;
    const QString nome = no->text(0);
    QTreeWidgetItem *grupo = no->parent();
    if (!grupo) {
        // A group can only go once it is empty; at that point it is a single row, which the lookup
        // by group alone finds.
        if (no->childCount() > 0) {
            ui::MessageBox(QStringLiteral("O Grupo ") + nome + QStringLiteral(" possui Frases.\n"),
                           QString::fromUtf8("Atenção"), ui::MessageIcon::Warning);
            return;
        }
        if (!LocalizaGrupo(nome))
            return;
        try {
            frases->Delete();
        } catch (const std::exception &erro) {
            Modulo()->MostraErroBaseDeDados(erro, *frases, Unidade, LinhaGravacaoFrase);
            return;
        }
        // Deleting the item also takes it out of the tree. It comes after the library's Delete, so
        // a refused delete leaves the node in place.
        delete no;
        return;
    }
    const QString pergunta = LoadStr(TextoAFrase) + nome + LoadStr(TextoPrestes) + LoadStr(TextoNaoPodera)
                             + LoadStr(TextoConfirma) + nome + QLatin1Char('?');
    // Any answer other than Yes keeps the phrase.
    if (ui::MessageBox(pergunta, QString::fromUtf8("Confirmar Exclusão de Frase"), ui::MessageIcon::Question,
                       ui::MessageButtons::YesNo, ui::mrNo)
        != ui::mrYes)
        return;
    if (LocalizaLinha(grupo->text(0), nome)) {
        // The count still includes the phrase being deleted. With 1, the row is kept and emptied
        // so that the group survives; with 3, the row is deleted and two phrase rows remain to
        // carry the group.
        if (grupo->childCount() == 1) {
            // The only phrase: its row becomes the group's own row.
            if (EditaLinha()) {
                frases->FieldByName(QStringLiteral("Mnemonico")).Clear();
                frases->FieldByName(QStringLiteral("Texto")).Clear();
                GravaLinha();
            }
        } else {
            try {
                frases->Delete();
            } catch (const std::exception &erro) {
                Modulo()->MostraErroBaseDeDados(erro, *frases, Unidade, LinhaGravacaoFrase);
            }
        }
    }
    delete no; // also when the row was not found
}

void TpFrmLaudo::MoveFrase(QTreeWidgetItem *frase, QTreeWidgetItem *alvo)
{
    TClientDataSet *frases = Frases();
    if (!frases || !frase || !frase->parent() || !alvo)
        return;
    QTreeWidgetItem *antigo = frase->parent();
    // A drop on a phrase counts as a drop on its group.
    QTreeWidgetItem *grupo = alvo->parent() ? alvo->parent() : alvo;
    const QString nome = frase->text(0);
    if (!LocalizaLinha(antigo->text(0), nome))
        return;
    // This also stops a drop within the phrase's own group, because the phrase then finds itself
    // under that name.
    if (Filho(grupo, nome)) {
        ui::MessageBox(LoadStr(TextoFraseExiste) + nome + QStringLiteral(" no Grupo ") + grupo->text(0),
                       QString::fromUtf8("Informação!"), ui::MessageIcon::Information);
        return;
    }
    // Example: x, the only phrase of A, is moved to the empty group B. B's own row is deleted, x's
    // row gets Grupo B, and a new row with Grupo A and no Mnemonico is added, so both groups still
    // follow the rule on group rows.
    if (grupo->childCount() == 0) {
        // The empty group's own row gives way to the phrase.
        if (LocalizaGrupo(grupo->text(0))) {
            try {
                frases->Delete();
            } catch (const std::exception &erro) {
                Modulo()->MostraErroBaseDeDados(erro, *frases, Unidade, LinhaGravacaoFrase);
                return;
            }
        }
        // The lookup and delete above moved the library away from the phrase, so its row has to be
        // made current again before it is edited.
        if (!LocalizaLinha(antigo->text(0), nome))
            return;
    }
    if (!EditaLinha())
        return;
    frases->FieldByName(QStringLiteral("Grupo")).SetAsString(grupo->text(0));
    if (!GravaLinha())
        return;
    // The only phrase of its group leaves a row behind, so the old group survives.
    if (antigo->childCount() == 1 && AcrescentaLinha(*frases, antigo->text(0), QString(), LinhaGrupoAntigo))
        GravaLinha();
    // The node is moved only after its row is stored, and after the count above, which still had
    // to include it. removeChild hands the item over without deleting it, and addChild accepts
    // only an item without a parent, so the order matters.
    antigo->removeChild(frase);
    grupo->addChild(frase);
    pArvoreFrases->setCurrentItem(frase);
}

void TpFrmLaudo::PreparaMenu()
{
    // The commands that need a node to work on; they are all switched off while the tree is empty.
    const QList<QAction *> dependentes{pMenuItemCriarFrase, pMenuItemObservarFrase, pMenuItemInserirFrase,
                                       pMenuItemDeletar, pMenuItemRenomear};
    if (pArvoreFrases->topLevelItemCount() == 0) {
        for (QAction *a : dependentes)
            a->setEnabled(false);
        return;
    }
    QTreeWidgetItem *no = pArvoreFrases->currentItem();
    // The commands work on the current node, so one is chosen before the menu texts are built from
    // it.
    if (!no) {
        no = pArvoreFrases->topLevelItem(0);
        pArvoreFrases->setCurrentItem(no);
    }
    pMenuItemDeletar->setEnabled(true);
    pMenuItemRenomear->setEnabled(true);
    pMenuItemCriarFrase->setEnabled(true);
    const QString nome = no->text(0);
    if (const QTreeWidgetItem *grupo = no->parent()) {
        pMenuItemInserirFrase->setText(QStringLiteral("Inserir Frase ") + nome + QStringLiteral(" no &Texto"));
        pMenuItemInserirFrase->setEnabled(true);
        pMenuItemCriarFrase->setText(QStringLiteral("Criar nova &Frase para o Grupo ") + grupo->text(0));
        pMenuItemObservarFrase->setText(QString::fromUtf8("&Observar Conteúdo da Frase ") + nome);
        pMenuItemObservarFrase->setEnabled(true);
        pMenuItemDeletar->setText(QStringLiteral("&Deletar Frase ") + nome);
    } else {
        pMenuItemCriarFrase->setText(QStringLiteral("Criar nova &Frase para o Grupo ") + nome);
        pMenuItemObservarFrase->setEnabled(false);
        pMenuItemInserirFrase->setEnabled(false);
        pMenuItemDeletar->setText(QStringLiteral("&Deletar Grupo ") + nome);
    }
    // Overrides the setting above: a phrase has no children and can be deleted, a group only when
    // it is empty. This matches the refusal in Deleta.
    pMenuItemDeletar->setEnabled(no->childCount() == 0);
}

void TpFrmLaudo::AbreFrase()
{
    const QTreeWidgetItem *no = pArvoreFrases->currentItem();
    // The editor below is given only this window, not the phrase, so the library must already
    // stand on the phrase's row when it opens.
    if (!no || !no->parent() || !LocalizaFrase())
        return;
    TpFrmFraseLaudo editor(this);
    editor.setWindowTitle(QStringLiteral("Frase: ") + no->text(0) + QStringLiteral("      Grupo: ") + no->parent()->text(0));
    editor.ShowModal();
}

// LocalizaFrase puts the library on the phrase, the variables are filled in within
// pDBRichEditFrase, and the result is carried to destino as RTF, which keeps its formatting.
// Nothing happens when a group is current or the row is not found.
void TpFrmLaudo::InsereFrase(TDBRichEditRyq *destino)
{
    TClientDataSet *frases = Frases();
    if (!frases || !destino || !LocalizaFrase())
        return;
    SubstituiVariaveis();
    QBuffer rtf;
    rtf.open(QIODevice::ReadWrite);
    pDBRichEditFrase->PegaRTF(rtf, false);
    destino->InsereRTF(rtf);
    // The filled text lives only in the hidden edit: the stored phrase stays as it was.
    if (frases->State() == TDataSetState::dsEdit)
        frases->Cancel();
    destino->setFocus();
    // The focus ends on the tree, so the next phrase can be chosen and inserted from the keyboard.
    pArvoreFrases->setFocus();
}

void TpFrmLaudo::SubstituiVariaveis()
{
    if (!Modulo())
        return;
    // Only pointers to the data module's sets are passed, so the values come from those sets as
    // they stand at this moment. The replacement changes the document of pDBRichEditFrase in
    // place, so InsereFrase must call this before it takes the RTF.
    laudo::TLinhasDoLaudo linhas;
    linhas.Pacientes = &Modulo()->pClientDataSetPacientes;
    linhas.Exames = &Modulo()->pClientDataSetExames;
    linhas.Ergometrias = &Modulo()->pClientDataSetErgometrias;
    // Without the settings window, or with UnidadeVelocidade at 0, this is false; any other value
    // makes it true.
    linhas.DistanciaEmKm = pFrmDialogoConfigGerais && pFrmDialogoConfigGerais->UnidadeVelocidade != 0;
    laudo::SubstituiVariaveis(*pDBRichEditFrase->document(), linhas);
}

void TpFrmLaudo::SubstituiTexto(TDBRichEditRyq *edit, const QString &token, const QString &valor)
{
    if (edit)
        laudo::SubstituiTexto(*edit->document(), token, valor);
}

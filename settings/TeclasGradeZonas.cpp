#include "settings/TeclasGradeZonas.h"

#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/db/ui/TDBGrid.h"

#include "platform/text/StringTable.h"
#include "platform/ui/MessageBox.h"

#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QTabWidget>

#include <array>
#include <vector>

using platform::db::TClientDataSet;
using platform::db::TDataSetState;

namespace teclasgradezonas {

namespace {

const QString InfRef = QStringLiteral("InferiorReferencia");
const QString SupRef = QStringLiteral("SuperiorReferencia");
const QString InfFC = QStringLiteral("InferiorFC");
const QString SupFC = QStringLiteral("SuperiorFC");

// The references in the order Down walks them.
const std::array<QString, 4> Referencias{QStringLiteral("LV I"), QStringLiteral("LV II"), QStringLiteral("FC Pico"),
                                         QStringLiteral("FC Max")};

// The string number of the first problem of a zone, 0 when none; `linhas` from the zone on.
struct LinhaZona {
    QString zona, infRef, supRef;
    bool infVazia, supVazia;
    double inf, sup;
};

int ProblemaDaZona(const std::vector<LinhaZona> &linhas, size_t i, bool limitesCrescentes)
{
    const LinhaZona &l = linhas[i];
    for (size_t j = i + 1; j < linhas.size(); ++j)
        if (linhas[j].zona == l.zona)
            return 36985;
    if (l.zona.isEmpty())
        return 36984;
    if (l.infVazia)
        return 36983;
    if (l.infRef.isEmpty())
        return 36982;
    if (l.supVazia)
        return 36981;
    if (l.supRef.isEmpty())
        return 36980;
    if (limitesCrescentes && l.inf >= l.sup && l.infRef == l.supRef)
        return 36979;
    return 0;
}

} // namespace

bool ValidaZonas(TClientDataSet &t, platform::db::TDBGrid &grade, QTabWidget &paginas, QWidget &pagina,
                 bool limitesCrescentes)
{
    std::vector<LinhaZona> linhas;
    t.DisableControls();
    const platform::db::TBookmark marca = t.GetBookmark();
    for (t.First(); !t.Eof(); t.Next()) {
        const auto &inf = t.FieldByName(QStringLiteral("InferiorPorcentagem"));
        const auto &sup = t.FieldByName(QStringLiteral("SuperiorPorcentagem"));
        linhas.push_back({t.FieldByName(QStringLiteral("Zona")).AsString(), t.FieldByName(InfRef).AsString(),
                          t.FieldByName(SupRef).AsString(), inf.IsNull(), sup.IsNull(),
                          inf.IsNull() ? 0.0 : inf.AsFloat(), sup.IsNull() ? 0.0 : sup.AsFloat()});
    }
    if (t.BookmarkValid(marca))
        t.GotoBookmark(marca);
    t.EnableControls();
    for (size_t i = 0; i < linhas.size(); ++i) {
        if (const int erro = ProblemaDaZona(linhas, i, limitesCrescentes)) {
            t.SetRecNo(int(i) + 1);
            platform::ui::MessageBox(platform::text::StrId(erro), platform::text::StrId(49941),
                                     platform::ui::MessageIcon::Error);
            paginas.setCurrentWidget(&pagina);
            grade.setFocus();
            return false;
        }
    }
    return true;
}

QString ReferenciaSeguinte(const QString &atual)
{
    for (size_t i = 0; i + 1 < Referencias.size(); ++i)
        if (atual == Referencias[i])
            return Referencias[i + 1];
    return Referencias.front(); // "FC Max" and any other text
}

QString ReferenciaAnterior(const QString &atual)
{
    for (size_t i = 1; i < Referencias.size(); ++i)
        if (atual == Referencias[i])
            return Referencias[i - 1];
    return Referencias.back(); // "LV I" and any other text
}

bool EditorAberto(const platform::db::TDBGrid &grade)
{
    const QModelIndex i = grade.currentIndex();
    return i.isValid() && grade.indexWidget(i) != nullptr;
}

// (The grid opens a fresh editor when its current cell is set again, as after the rows change.)
void FechaEditor(platform::db::TDBGrid &grade)
{
    const QModelIndex i = grade.currentIndex();
    if (QWidget *editor = i.isValid() ? grade.indexWidget(i) : nullptr)
        emit grade.itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void KeyPress(platform::db::TDBGrid &grade, QChar &tecla)
{
    const QString campo = grade.SelectedFieldName();
    if (campo == InfRef || campo == SupRef || campo == InfFC || campo == SupFC || tecla == QLatin1Char('\r'))
        tecla = QChar();
}

void KeyDown(TClientDataSet &t, platform::db::TDBGrid &grade, int &tecla)
{
    const QString campo = grade.SelectedFieldName();
    const bool referencia = campo == InfRef || campo == SupRef;
    const bool ultima = !t.IsEmpty() && t.FieldByName(QStringLiteral("Ordem")).AsInteger() == t.RecordCount();
    const bool inserindo = t.State() == TDataSetState::dsInsert;
    const bool editando = inserindo || t.State() == TDataSetState::dsEdit;
    switch (tecla) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        tecla = 0;
        if (editando) {
            FechaEditor(grade); // its text already reached the field
            t.Post();
        } else if (grade.currentIndex().isValid() && !EditorAberto(grade)) {
            grade.edit(grade.currentIndex());
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (referencia && EditorAberto(grade)) {
            const bool descendo = tecla == Qt::Key_Down;
            tecla = 0;
            t.Edit();
            platform::db::TField &f = t.FieldByName(campo);
            const QString novo = descendo ? ReferenciaSeguinte(f.AsString()) : ReferenciaAnterior(f.AsString());
            f.SetAsString(novo);
            if (auto *lista = qobject_cast<QComboBox *>(grade.indexWidget(grade.currentIndex())))
                lista->setCurrentIndex(lista->findText(novo));
            break;
        }
        if (tecla == Qt::Key_Down && (ultima || inserindo)) {
            tecla = 0;
            if (referencia || !EditorAberto(grade))
                t.Next();
        }
        break;
    case Qt::Key_Tab:
        if ((campo == SupRef || campo == SupFC) && (ultima || inserindo))
            tecla = 0;
        break;
    default: break;
    }
}

} // namespace teclasgradezonas

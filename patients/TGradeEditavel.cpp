#include "patients/TGradeEditavel.h"

#include "platform/db/DbError.h"
#include "platform/db/TClientDataSet.h"
#include "platform/text/Errors.h"
#include "records/DataModuleKinvexFirebird.h"

#include <QHeaderView>
#include <algorithm>

using namespace platform::db;

namespace biblioteca {

bool Editando(const TClientDataSet &dataSet)
{
    return dataSet.Active()
           && (dataSet.State() == TDataSetState::dsEdit || dataSet.State() == TDataSetState::dsInsert);
}

void Executa(TClientDataSet &dataSet, const QString &unidade, int linha, const std::function<void()> &acao)
{
    try {
        acao();
    } catch (const platform::EAbort &) {
        // Refused by the dataset's rules, which said why.
    } catch (const EDatabaseError &erro) {
        if (pDataModuleKinvexFirebird)
            pDataModuleKinvexFirebird->MostraErroBaseDeDados(erro, dataSet, unidade, linha);
        else
            throw;
    }
}

bool GravaPendente(TClientDataSet &dataSet, const QString &unidade, int linha)
{
    if (Editando(dataSet))
        Executa(dataSet, unidade, linha, [&] { dataSet.Post(); });
    return !Editando(dataSet);
}

} // namespace biblioteca

TGradeEditavel::TGradeEditavel(QWidget *parent, TClientDataSet &dataSet, std::vector<TDBGridColumn> colunas,
                               const QString &unidade, int linhaTecla)
    : TDBGrid(parent), dados_(&dataSet), unidade_(unidade), linhaTecla_(linhaTecla)
{
    SetColumns(std::move(colunas));
    SetDataSet(&dataSet);
    dataSet.AddObserver(this);
    horizontalHeader()->setStretchLastSection(true);
    OnKeyDown = [this](int &tecla, Qt::KeyboardModifiers) { Tecla(tecla); };
    OnExit = [this](QWidget *destino) { Saida(destino); };
}

TGradeEditavel::~TGradeEditavel()
{
    OnKeyDown = nullptr;
    OnExit = nullptr;
    if (dados_)
        dados_->RemoveObserver(this);
}

void TGradeEditavel::DataSetEvent(TClientDataSet &, DataEvent event, const TField *)
{
    if (event == DataEvent::Destroyed) {
        dados_ = nullptr;
        return;
    }
    if (event == DataEvent::UpdateRecord) {
        // A post is coming: what the open cell editor holds reaches the field first, as the
        // class library's grid does (an unchanged editor writes nothing).
        if (state() == QAbstractItemView::EditingState)
            for (QWidget *editor : viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
                if (editor->isVisible())
                    commitData(editor);
        return;
    }
    if (OnMudancaDosDados)
        OnMudancaDosDados();
}

void TGradeEditavel::Tecla(int &tecla)
{
    if (!dados_ || !dados_->Active())
        return;
    if (tecla == Qt::Key_Down) {
        // Next posts a pending row first and never appends one.
        biblioteca::Executa(*dados_, unidade_, linhaTecla_, [this] { dados_->Next(); });
        tecla = 0;
    } else if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) && biblioteca::Editando(*dados_)) {
        biblioteca::GravaPendente(*dados_, unidade_, linhaTecla_);
        tecla = 0;
    }
}

void TGradeEditavel::Saida(QWidget *destino)
{
    if (!dados_ || !biblioteca::Editando(*dados_))
        return;
    if (destino && std::any_of(mantem_.begin(), mantem_.end(), [&](const QPointer<QWidget> &w) {
            return w && (w == destino || w->isAncestorOf(destino));
        }))
        return;
    const TField *campo = dados_->FindField(SelectedFieldName());
    if (campo && campo->AsVariant() != campo->OldValue())
        return; // something was typed: the row stays pending
    biblioteca::Executa(*dados_, unidade_, linhaTecla_, [this] { dados_->Cancel(); });
}

#pragma once
// TGradeEditavel: the editable grid of the catalogue and phrase editors, over one client
// dataset that applies each post at once. Down on the last row moves nowhere and appends
// nothing (the key is consumed); Enter posts a pending row; when the focus leaves the grid, a
// pending insert or edit whose current field received no typed value is cancelled (unless the
// focus went to a widget named with MantemPendenteAoIrPara, whose own action decides). A row
// the dataset's rules refuse stays pending (the rule said why); a database error goes to the
// data module's error window with the grid's unit and line.
//
// Window thread only. The grid does not own the dataset; it forgets it when the dataset is
// destroyed first.

#include "platform/db/DataSetObserver.h"
#include "platform/db/ui/TDBGrid.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class TGradeEditavel : public platform::db::TDBGrid, private platform::db::DataSetObserver {
    Q_OBJECT
public:
    // unidade, linhaTecla: where a database error met by Enter or Down is reported.
    TGradeEditavel(QWidget *parent, platform::db::TClientDataSet &dataSet,
                   std::vector<platform::db::TDBGridColumn> colunas, const QString &unidade, int linhaTecla);
    ~TGradeEditavel() override;

    // Leaving the grid for `destino` leaves a pending row alone.
    void MantemPendenteAoIrPara(QWidget *destino) { mantem_.push_back(destino); }

    // Runs on every change of the dataset (rows, row, state, values).
    std::function<void()> OnMudancaDosDados;

private:
    void DataSetEvent(platform::db::TClientDataSet &dataSet, platform::db::DataEvent event,
                      const platform::db::TField *field) override;
    void Tecla(int &tecla);
    void Saida(QWidget *destino);

    platform::db::TClientDataSet *dados_;
    QString unidade_;
    int linhaTecla_;
    std::vector<QPointer<QWidget>> mantem_;
};

// Helpers of the editors over such datasets. Window thread only.
namespace biblioteca {

// The dataset holds a pending insert or edit.
bool Editando(const platform::db::TClientDataSet &dataSet);

// Posts a pending row. False when the dataset refused it (its rule said why) and the row is
// still pending; a database error goes to the error window with the unit and line given.
bool GravaPendente(platform::db::TClientDataSet &dataSet, const QString &unidade, int linha);

// Runs `acao` on the dataset; a refusal by its rules (the silent abort) is swallowed, a database
// error goes to the error window with the unit and line given.
void Executa(platform::db::TClientDataSet &dataSet, const QString &unidade, int linha,
             const std::function<void()> &acao);

} // namespace biblioteca

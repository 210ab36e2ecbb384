#pragma once
// TpFrmTabela ("Tabela de Resumo dos Registros"): the open exam's ECG strip records, blood-
// pressure records and ventilometry rows in three read-only grids over the data module's
// datasets. Each page edits its selected row in TpFrmEdicaoTabela or deletes it after a
// question; deleting a ventilometry row keeps the exam's ventilatory threshold marks on the rows
// they marked. "&OK" closes with modal result 1. The changes stay in the exam's cached datasets
// and are saved with the exam.
//
// Window thread only. The caller creates it (the main window as owner), shows it modally and
// frees it. It needs pDataModuleKinvexFirebird at construction and does not own it; the
// ventilometry page follows pFrmDialogoConfigGerais when shown (none: ventilometry off).

#include "review/FormularioDaRevisao.h"

class QPushButton;
class QTabWidget;

namespace platform::db {
class TClientDataSet;
class TDBGrid;
}

class TpFrmTabela : public FormularioDaRevisao<TpFrmTabela> {
    Q_OBJECT
public:
    explicit TpFrmTabela(QWidget *owner);
    ~TpFrmTabela() override;

    QTabWidget *pPageControlTabela;
    QWidget *pTabSheetRegistrosECG;      // "Registros de ECG"
    QWidget *pTabSheetRegistrosPressao;  // "Registros da Pressão"
    QWidget *pTabSheetVentilometria;     // "Ventilometria"
    platform::db::TDBGrid *pDBGridTabelaRegistros;
    platform::db::TDBGrid *pDBGridTabelaPressao;
    platform::db::TDBGrid *DBGrid1; // ventilometry
    QPushButton *pBotaoEditarRegistroECG;
    QPushButton *pBotaoDeletarRegistroECG;
    QPushButton *pBotaoEditarRegistroPressao;
    QPushButton *pBotaoDeletarRegistroPressao;
    QPushButton *pBotaoEditarRegistroVentilometria;
    QPushButton *pBotaoDeletarRegistroVentilometria;
    QPushButton *pBotaoOk; // "&OK"

    void pBotaoEditarRegistroECGClick();
    void pBotaoEditarRegistroPressaoClick();
    void pBotaoEditarRegistroVentilometriaClick();
    void pBotaoDeletarRegistroECGClick();
    void pBotaoDeletarRegistroPressaoClick();
    void pBotaoDeletarRegistroVentilometriaClick();

private:
    void FormShow() override;
    // Each page's buttons enabled when its dataset has rows.
    void HabilitaBotoes();
    void Edita(QPushButton *botao, int tipo);
    // The question, then the current row deleted; false when the user said No or nothing was
    // there to delete.
    bool Exclui(platform::db::TClientDataSet &dataSet, QPushButton *botao, int linha);
};

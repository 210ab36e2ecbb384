#pragma once
// TpFrmBibliotecaUmaLinha ("Edição das Bibliotecas"): the one-column catalogues picked in the
// anamnesis, one page each: insurers, responsible physicians (edited in pFrmAlteracaoResponsavel,
// their grid read-only), requesting physicians and report titles. Each page's grid edits its
// data-module dataset in place; the datasets apply every post and delete at once and ask
// before a delete. A pending row is posted when the page changes, on "&Ok" and when the window
// closes; a refused post keeps the window open.
//
// Window thread only. The caller creates it for one modal showing, makes a page active and
// owns it. Needs pDataModuleKinvexFirebird (and pFrmAlteracaoResponsavel for the physicians),
// owning neither.

#include "platform/ui/ModalDialog.h"

class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;
class TGradeEditavel;

namespace platform::db {
class TClientDataSet;
}

class TpFrmBibliotecaUmaLinha : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    explicit TpFrmBibliotecaUmaLinha(QWidget *owner);

    // The dataset of the active page (the page control's tag in the class library's form).
    platform::db::TClientDataSet *DataSetDaPagina() const { return dataSetDaPagina_; }

    QTabWidget *pPageControl;
    QWidget *pTabSheetConvenios;
    QWidget *pTabSheetResponsaveis;
    QWidget *pTabSheetSolicitantes;
    QWidget *pTabSheetTitulosDoRelatorio;
    TGradeEditavel *pDBGridConvenios;
    TGradeEditavel *pDBGridResponsaveis;
    TGradeEditavel *pDBGridSolicitantes;
    TGradeEditavel *pDBGridTitulosDoRelatorio;
    QPushButton *pBotaoOk;
    QPushButton *pBotaoInserir;
    QPushButton *pBotaoDeletar;
    QPushButton *pBotaoAlterar;

    // ModalDialog: closing posts a pending row first and stays open when it is refused.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *Pagina(const QString &nome, const char *cabecalho, TGradeEditavel *&grade,
                    platform::db::TClientDataSet &dataSet, const char *campo, const QString &titulo);
    platform::db::TClientDataSet *DataSetDe(int pagina) const;
    TGradeEditavel *GradeDe(int pagina) const;
    void FormActivate();
    void PageControlChange(int pagina);
    void AtualizaBotoes();
    void pBotaoInserirClick();
    void pBotaoDeletarClick();
    void DeletaResponsavel();
    void pBotaoAlterarClick();
    void pBotaoOkClick();

    platform::db::TClientDataSet *dataSetDaPagina_ = nullptr;
};

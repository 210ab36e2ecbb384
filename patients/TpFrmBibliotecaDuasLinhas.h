#pragma once
// TpFrmBibliotecaDuasLinhas ("Edição das Bibliotecas"): the phrase libraries of the anamnesis,
// one page per phrase group: clinical indications (the phrase itself in the grid), initial
// evaluations, medicines in use and familial risk factors (a mnemonic in the grid, the phrase
// in a memo of at most 160 characters). The active page sets the phrase dataset's filter to its
// group and its tag, so that the dataset gives new rows that group and a free mnemonic; the
// filter stays set after the window closes. Closing posts a pending row.
//
// Window thread only. The caller creates it for one modal showing, makes a page active and
// owns it. Needs pDataModuleKinvexFirebird, not owned.

#include "platform/ui/ModalDialog.h"

#include <array>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TGradeEditavel;

class TpFrmBibliotecaDuasLinhas : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    static constexpr int MaximoCaracteresFrase = 160;

    explicit TpFrmBibliotecaDuasLinhas(QWidget *owner);

    QTabWidget *pPageControl;
    QWidget *pTabSheetIndicacao;
    QWidget *pTabSheetAvaliacao;
    QWidget *pTabSheetMedicamentos;
    QWidget *pTabSheetFatoresDeRisco;
    TGradeEditavel *pDBGridFraseIndicacao;
    TGradeEditavel *pDBGridAvaliacao;
    TGradeEditavel *pDBGridMedicamentos;
    TGradeEditavel *pDBGridRiscoFamiliar;
    QPlainTextEdit *pDBMemoAvaliacao;
    QPlainTextEdit *pDBMemoMedicamentos;
    QPlainTextEdit *pDBMemoRiscoFamiliar;
    QPushButton *pBotaoOk;
    QPushButton *pBotaoInserir;
    QPushButton *pBotaoDeletar;

    // ModalDialog: closing posts a pending row first.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *Pagina(const QString &nome, const char *cabecalho, TGradeEditavel *&grade, const char *campo,
                    QPlainTextEdit **memo);
    void Filtra();
    void AtualizaBotoes();
    void pBotaoInserirClick();
    void pBotaoDeletarClick();
};

#pragma once
// TpFrmLaudo: the report text window ("Laudo"), shown without being modal. Its right side is the
// exam's report text (`Laudo` of the exam record) on a white sheet as wide as the printed text;
// its left side is the phrase tree, the report phrases of table FRASES in two levels (groups and
// phrases). A phrase goes into the report by menu, key or by dragging it onto the text, its
// placeholders filled from the exam on the way. The window also keeps the phrase library (new,
// renamed, deleted and moved groups and phrases), carries it to and from a package file, opens a
// phrase in the phrase editor and the calculation review dialog, and posts WM_LAUDO_FECHADO to
// JanelaPrincipal when it closes.
//
// How the library keeps its groups: a group without phrases is one row with its name in Grupo and
// an empty Mnemonico; a group with phrases is the set of its phrase rows and has no row of its
// own. Every operation below keeps it so.
//
// Window thread only. Long-lived: the program entry creates it into pFrmLaudo; the main window
// owns it. It owns neither JanelaPrincipal nor Exame. Without the data module (or with its
// datasets closed) the tree and the text stay empty and the commands do nothing.

#include "reports/PacoteDeFrases.h"

#include <QMainWindow>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QMenu;
class QMenuBar;
class QScrollBar;
class QTreeWidget;
class QTreeWidgetItem;
class QToolBar;
class QToolButton;
class TDBRichEditRyq;
class TErgometria;
class TRichEditRyq;
class ArvoreDeFrases;

class TpFrmLaudo : public QMainWindow {
    Q_OBJECT
public:
    explicit TpFrmLaudo(QWidget *owner);
    ~TpFrmLaudo() override;

    // ---- Members ----
    QString NomePaciente;               // the patient's name taken at show time
    QObject *JanelaPrincipal = nullptr; // receiver of WM_LAUDO_FECHADO
    TErgometria *Exame = nullptr;       // the exam facade, set by the main window; used when saving
    // The sheet's width in mm: the report text's lines break at it in the window and on paper.
    static constexpr int LarguraPapelPadrao = 184;
    int LarguraPapel = LarguraPapelPadrao;  // width of the sheet, mm
    bool Atualizando = false;           // the tool buttons are following the selection
    bool ArrastandoDivisor = false;     // the right edge of the tree panel is being dragged
    // The tree has not been built yet in this run (one flag for the program).
    static inline bool ArvorePendente = true;
    // Shows the calculation review dialog modally over `dono`. The dialog lives with the results
    // windows, which print through this subsystem, so the program entry sets this at start-up;
    // unset, "Cálculos" shows nothing.
    static inline std::function<void(QWidget *dono)> RevisaoCalculos;

    // ---- For the main window ----
    void HabilitaAtualizaArvore();
    void DesabilitaAtualizaArvore();

    // ---- The phrase tree (TpFrmLaudoArvore.cpp) ----
    // Rebuilds the tree from the library; an empty library gets its first group.
    void MontaArvore();
    // Makes the selected phrase's row current; false when no phrase is selected or its row is
    // not found.
    bool LocalizaFrase();
    // Inserts the selected phrase, its placeholders filled, at the caret of destino. Nothing
    // when no phrase is selected or its row is not found.
    void InsereFrase(TDBRichEditRyq *destino);
    // Puts the current phrase row into editing; posts it and applies what is pending.
    void EditaFrase();
    void GravaFrase();
    // The menu commands.
    void CriaGrupo();
    void CriaFrase();
    void Renomeia(); // starts the in-place edit of the selected node
    void Deleta();
    void AbreFrase();
    // The end of an in-place edit of no with the new text: applied, or refused (old text kept).
    void RenomeiaNo(QTreeWidgetItem *no, const QString &novo);
    // A phrase node dropped on the tree on alvo (a group or a phrase; null: nothing happens).
    void MoveFrase(QTreeWidgetItem *frase, QTreeWidgetItem *alvo);
    // Brings the popup menu's items in line with the selection (before it opens).
    void PreparaMenu();
    // The placeholders of the hidden phrase edit filled from the exam's rows.
    void SubstituiVariaveis();
    void SubstituiTexto(TDBRichEditRyq *edit, const QString &token, const QString &valor);

    // ---- The report text (TpFrmLaudoTexto.cpp) ----
    // Posts the exam record (the exam reaches the database when the main window saves it) and,
    // for an exam on the DICOM list, sets its DICOM status: 0 for an empty report, 1 otherwise.
    void SalvaLaudo();
    // Leaving the font size edit: a whole number 1 to 99 becomes the selection's size; anything
    // else is refused with a message. True when taken.
    bool ConfereTamanho();
    // The sheet as wide as the printed text (mm), lines broken as on paper.
    void DefineLarguraPapel(int milimetros);
    void AjustaBarrasDeRolagem();
    // Window events as the system names them (tests call them too).
    void FormShow();
    void FormActivate();
    void FormDeactivate();
    bool FormCloseQuery();
    void FormClose();

    // ---- The phrase-library package (TpFrmLaudoPacote.cpp) ----
    // Package file and success; every failure leaves an existing package file as it was.
    bool ExportaFrases(const QString &arquivo);
    bool ImportaFrases(const QString &arquivo);
    // Tests: packs the working folder into the package in place of the ZIP component (1 on
    // success, 0 on failure), to make the write fail; null: the ZIP component.
    static inline std::function<int(const QString &pasta, const QString &arquivo)> Compactador;

    // ---- Controls ----
    QMenuBar *pMenuLaudo;
    QMenu *pPopupMenuArvore;
    QAction *pMenuItemInserirFrase, *pMenuItemCriarFrase, *pMenuItemCriarGrupo, *pMenuItemObservarFrase;
    QAction *pMenuItemDeletar, *pMenuItemRenomear;
    QAction *pMenuItemAtualizarArvore; // "&Atualizar Árvore"
    QAction *pMenuItemExportarFrases, *pMenuItemImportarFrases;

    QToolBar *pToolbarNavegacao, *pToolbarFormatacao;
    QAction *pBotaoSalvar, *pBotaoArvore, *pBotaoRecortar, *pBotaoCopiar, *pBotaoColar, *pBotaoFonte;
    QAction *pBotaoNegrito, *pBotaoItalico, *pBotaoSublinhado;
    QAction *pBotaoAlinharEsquerda, *pBotaoCentralizar, *pBotaoAlinharDireita, *pBotaoTopicos;
    QAction *pBotaoSair, *pBotaoCalculos;
    QComboBox *pComboBoxListaDeFontes;
    QLineEdit *pEditTamanhoFonte;
    QToolButton *pUpDownMais, *pUpDownMenos;

    QWidget *pPanelArvore;
    QGroupBox *pGroupBoxArvore;
    QTreeWidget *pArvoreFrases;
    QWidget *pPanelTexto; // grey background of the sheet
    QFrame *pPanelFolha;  // the white sheet
    TDBRichEditRyq *pDBRichEditLaudo;
    QScrollBar *pScrollBarHorizontal, *pScrollBarVertical;
    TDBRichEditRyq *pDBRichEditFrase; // hidden, read-only: the phrase being inserted
    TRichEditRyq *pFrase;             // hidden: plain text of imported phrases

    // The file the toolbar layout is kept in for the current user (not one of the ini files).
    static QString ArquivoBarras();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class ArvoreDeFrases;
    void CriaControles();
    void CriaMenu();
    void CriaBarras();
    void LigaEditor();
    void AtualizaBotoes();
    void HabilitaSalvar();
    void AplicaEstilo(QAction *botao, bool ligado);
    void Alinha(QAction *botao, Qt::Alignment alinhamento);
    void Topicos(bool ligado);
    void EscolheFonte();
    void AplicaFamilia(const QString &familia);
    void AplicaTamanho(int tamanho);
    void MoveUpDown(int passo);
    void BotaoSalvarClick();
    void AbreRevisaoCalculos();
    void RolagemHorizontal(int posicao);
    void RolagemVertical(int posicao);
    void RedimensionaTexto();
    void SalvaBarras() const;
    void RestauraBarras();
    void MenuExportar();
    void MenuImportar();
    // The tree.
    QTreeWidget *CriaArvore(QWidget *pai);
    bool SoltaNoLaudo(QEvent *event);
    void PreparaFrases();
    bool EditaLinha();
    bool GravaLinha();
    QTreeWidgetItem *Grupo(const QString &nome) const;
    QTreeWidgetItem *NovoGrupo(const QString &nome, int imagem);
    QTreeWidgetItem *NovaFrase(QTreeWidgetItem *grupo, const QString &nome);
    bool LocalizaLinha(const QString &grupo, const QString &mnemonico);
    bool LocalizaGrupo(const QString &grupo);
    // The package.
    bool LeCabecalhoFrases(const QString &pasta);
    void GravaFraseImportada(std::size_t i, const QString &pasta);

    int posicaoUpDown_ = 8;
    int maximoHorizontal_ = 0;
    bool criado_ = false;
    std::vector<frases::TRegistroFrase> registros_; // the working records of an export or import
};

extern TpFrmLaudo *pFrmLaudo;

#pragma once
// TpFrmPaciente2 ("Paciente"): the modal dialog through which every exam reaches its patient.
// Page "Abrir" searches the stored patients, lists the current patient's exams and opens,
// deletes or starts exams; page "Dados" registers or edits the patient. The dialog never makes
// an exam: it leaves the patients dataset on the chosen patient (and, for an exam to open, the
// exams dataset filtered to it with the exam's tables open) and tells its caller what to do
// through its modal result:
//   1 the patient shown is stored (saved now or chosen), 2 cancelled, -1 start a stress test,
//   -3 open the exam chosen in the list, -4 start a resting ECG.
// All patient data go through pPaciente and the data module's datasets.
//
// Window thread only. The caller makes it, calls one entry, reads the modal result and frees
// it; while it exists it is the global pFrmPaciente2. It needs
// pDataModuleKinvexFirebird and pPaciente (pErgometria for an exam delete), owning none of them.

#include "platform/ui/ModalDialog.h"

#include <QDateTime>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace platform::db {
class TClientDataSet;
class TDBGrid;
enum class TReconcileAction;
enum class TDataSetState;
enum class TUpdateKind;
}

class TpFrmPaciente2 : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    // Modal results besides mrOk and mrCancel.
    static constexpr int ResultadoNovoExame = -1;
    static constexpr int ResultadoAbrirExame = -3;
    static constexpr int ResultadoECGRepouso = -4;

    explicit TpFrmPaciente2(QWidget *owner);
    ~TpFrmPaciente2() override;

    // The three entries; each shows the dialog modally and returns its modal result.
    // Register a new patient (Dados only).
    int NovoPaciente();
    // Search the stored patients, reloaded in name order (Abrir, and Dados while patients exist).
    int AbrirPaciente();
    // The patient of a worklist entry: existe tells that the caller already positioned the
    // patients dataset on a stored patient with that name and birth date. The birth date text is
    // read as dd/mm/yyyy; a text that is not a date raises platform::EConvertError before the
    // dialog shows; an empty one leaves the new patient's birth date empty and editable.
    // sexo: "M" or "F" (any other code leaves the new row's sex).
    int PacienteDaWorklist(const QString &nome, const QString &dataNascimento, const QString &sexo,
                                    const QString &registroClinico, bool existe);

    // Re-reads the current patient's exams into the data module's ExamesPaciente.
    void AtualizaExamesDoPaciente();
    // After-scroll handler of the patients dataset while the search box is not being typed in.
    void AposRolarPacientes();

    // The new-exam and resting-ECG buttons may be enabled; true after construction.
    bool PermiteNovoExame = true;
    // "Today" for the birth-date check: the workstation's local time (tests set it).
    std::function<QDateTime()> Agora = [] { return QDateTime::currentDateTime(); };

    bool PacienteSalvo = false;
    bool DadosAlterados = false;
    bool BuscaDigitada = false;
    QString NomeSelecionado;
    QString DataNascimentoSelecionada;
    bool GravacaoRecusada = false;
    int RespostaDuplicado = 0;

    QTabWidget *pPageControlPaciente;
    QWidget *pTabSheetSelecaoPaciente;
    QWidget *pTabSheetDadosPaciente;
    // Abrir page.
    QGroupBox *pGroupBoxPacientes;
    QLineEdit *pEditNomePacienteSelecionado;
    platform::db::TDBGrid *pDBGridSelecaoPaciente;
    QLineEdit *pDBEditNomePacienteSelecionado;
    QLineEdit *pDBEditDataNascimentoSel;
    QPushButton *pBotaoNovoPaciente;
    QPushButton *pBotaoDeletarPaciente;
    QGroupBox *pGroupBoxExames;
    platform::db::TDBGrid *pDBGridExames;
    QPushButton *pBotaoSelecionarExame;
    QPushButton *pBotaoDeletarExame;
    QPushButton *pBotaoNovoExame;
    QPushButton *pBotaoECGRepouso;
    // Dados page.
    QLineEdit *pDBEditNome;
    QLineEdit *pDBEditDataNascimento;
    QLineEdit *pDBEditRegistroClinico;
    QLineEdit *pDBEditEndereco;
    QLineEdit *pDBEditCidade;
    QLineEdit *pDBEditEstado;
    QLineEdit *pDBEditCep;
    QLineEdit *pDBEditFoneResi;
    QLineEdit *pDBEditFoneTrab;
    QLineEdit *pDBEditRG;
    QLineEdit *pDBEditCPF;
    QComboBox *pDBComboBoxSexo;
    QPushButton *pBotaoSalvar;
    QPushButton *pBotaoNovoExame2;
    QPushButton *pBotaoECGRepouso2;
    // Bottom panel.
    QPushButton *pBotaoOk;
    QPushButton *pBotaoCancelar;

    static constexpr int PaginaAbrir = 0;
    static constexpr int PaginaDados = 1;

    // Closing removes the patients dataset's after-scroll handler.
    void done(int result) override;
    // Escape is "&Cancelar" while it is enabled.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    class Observador;
    QLineEdit *EditDeDados(const char *nome, const char *campo);
    void Conecta(QPushButton *botao, void (TpFrmPaciente2::*acao)());
    void Executa(QObject *remetente, const std::function<void()> &acao);
    platform::db::TClientDataSet &Pacientes() const;
    platform::db::TClientDataSet &ExamesPaciente() const;
    platform::db::TClientDataSet &Exames() const;

    // Page changes asked by the user (a tab click, a key on the tabs): true lets it happen.
    bool PageControlChanging();
    void MostraPagina(int pagina, bool soDados);
    void LigaAposRolar(bool liga);
    void HabilitaNovoExameDados(bool habilita);

    // Rules evaluated on show and after every change of the patients dataset and exam list.
    void AtualizaPacientes(bool perguntaExistencia);
    void AtualizaExames();

    void SelecionaPaciente();
    void BuscaPaciente();
    void EntraNaBusca();
    void SaiDaBusca();
    void AlteracaoNosDados();

    void pBotaoSelecionarExameClick();
    void AbreExameEscolhido();
    void FiltraExameEscolhido();
    void pBotaoDeletarExameClick();
    void pBotaoDeletarPacienteClick();
    void pBotaoNovoPacienteClick();
    void pBotaoSalvarClick();
    void pBotaoNovoExameClick(QPushButton *remetente);
    void pBotaoNovoExame2Click(QPushButton *remetente);
    void pBotaoOkClick();
    void pBotaoCancelarClick();

    platform::db::TReconcileAction ErroAoGravar(platform::db::TClientDataSet &dataSet, const std::exception &erro,
                                                platform::db::TUpdateKind tipo);
    // The duplicate question and its answer, for a row the client index or the database refused.
    void PerguntaDuplicado();
    // After Yes: the stored patient with the typed name and birth date, made current.
    bool UsaPacienteCadastrado(std::exception_ptr recusa);
    bool PacienteCadastrado(const QString &nome, const QDate &nascimento);

    std::unique_ptr<Observador> observadorPacientes_;
    std::unique_ptr<Observador> observadorExames_;
    bool existemPacientes_ = false;
    bool afterScrollProprio_ = false;
    bool pendente_ = false;
    bool pendentePergunta_ = false;
    platform::db::TDataSetState estadoAnterior_{};
};

// The patient dialog while one exists, else null. Window thread.
extern TpFrmPaciente2 *pFrmPaciente2;

// The worklist side of the main window: the "Worklist" button that starts or opens an exam from
// the worklist window, the check of an exam's responsible physician, what the worklist window
// reaches of the main window, and the routine that sends an exam of the worklist's list.

#include "monitor/TpJanelaMonitorECG.h"

#include "components/TNAXCGauge.h"
#include "devices/TWatchDog.h"
#include "patients/IJanelaWorklist.h"
#include "patients/TpFrmAguardeWorklist.h"
#include "patients/TpFrmExamesWorklist.h"
#include "patients/TpFrmPaciente2.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/text/Cp1252.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TErgometria.h"
#include "records/TPaciente.h"

#include <QCoreApplication>
#include <QLabel>
#include <QToolButton>

using namespace platform::db;

namespace {

class JanelaDoWorklist final : public IJanelaWorklist {
public:
    explicit JanelaDoWorklist(TpJanelaMonitorECG &janela) : janela_(janela) {}

    bool SemEletro() const override { return janela_.SemEletro != 0; }
    bool MonitorLigado() const override
    {
        return janela_.pSpeedButtonMonitor != nullptr && janela_.pSpeedButtonMonitor->isChecked();
    }
    void LigaMonitor() override
    {
        if (janela_.pSpeedButtonMonitor == nullptr)
            return;
        janela_.pSpeedButtonMonitor->setChecked(true);
        janela_.pSpeedButtonMonitorClick();
    }
    int NumeroExameAberto() const override
    {
        if (janela_.EstadoExame == 0 || pErgometria == nullptr)
            return 0;
        try {
            return pErgometria->GetNumeroExame();
        } catch (const std::exception &) {
            return 0; // no exam row to read
        }
    }
    void EnviarExameDaWorklist() override { janela_.EnviarExameDaWorklist(); }

private:
    TpJanelaMonitorECG &janela_;
};

} // namespace

void TpJanelaMonitorECG::RegistraJanelaDoWorklist()
{
    janelaWorklist_ = std::make_unique<JanelaDoWorklist>(*this);
    RegistraJanelaWorklist(janelaWorklist_.get());
}

// ---- The "Worklist" button ----

void TpJanelaMonitorECG::pToolbarButtonWorklistClick()
{
    if (pFrmExamesWorklist == nullptr || pDataModuleKinvexFirebird == nullptr || pErgometria == nullptr)
        return;
    // 1. The wait box behind the worklist window while it reads the orders.
    if (pFrmAguardeWorklist) {
        pFrmAguardeWorklist->show();
        QCoreApplication::processEvents();
    }
    int resultado;
    try {
        resultado = pFrmExamesWorklist->ShowModal();
    } catch (...) {
        if (pFrmAguardeWorklist)
            pFrmAguardeWorklist->close();
        throw;
    }
    if (pFrmAguardeWorklist) {
        pFrmAguardeWorklist->close();
        QCoreApplication::processEvents();
    }
    // 2. The in-progress exam the hidden labels carry.
    if (resultado == TpFrmExamesWorklist::mrAbrirExame) {
        AbreExameDoWorklist();
        return;
    }
    // 3. What the patient dialog the window left asks for.
    if (pFrmPaciente2 == nullptr)
        return;
    const int resposta = pFrmPaciente2->ModalResult();
    delete pFrmPaciente2; // clears the holder
    switch (resposta) {
    case TpFrmPaciente2::ResultadoECGRepouso:
    case TpFrmPaciente2::ResultadoNovoExame:
        IniciaExameDoWorklist(resposta);
        break;
    case TpFrmPaciente2::ResultadoAbrirExame:
        pErgometria->Abre();
        SetEstadoExame(20);
        VerificaResponsavel();
        break;
    default:
        break;
    }
}

void TpJanelaMonitorECG::AbreExameDoWorklist()
{
    auto &modulo = *pDataModuleKinvexFirebird;
    const TpFrmExamesWorklist &w = *pFrmExamesWorklist;
    // 1. A patient not found leaves the patients dataset where the key search put it.
    TClientDataSet &pacientes = modulo.pClientDataSetPacientes;
    try {
        pacientes.Close();
        pacientes.SetCommandText(QStringLiteral("SELECT * FROM PACIENTES ORDER BY NOME,DATANASCIMENTO"));
        pacientes.Open();
        pacientes.First();
    } catch (const EDatabaseError &erro) {
        modulo.MostraErroBaseDeDados(erro, pacientes, QStringLiteral("main"), __LINE__);
        return;
    }
    (void)pPaciente->Localiza(w.pLabelNomePaciente->text(), w.pLabelDataNascimento->text());
    // 2.
    TClientDataSet &exames = modulo.pClientDataSetExames;
    if (exames.State() != TDataSetState::dsEdit && exames.State() != TDataSetState::dsInsert)
        exames.Edit();
    pErgometria->SetNumeroPaciente(w.pLabelNumeroPaciente->text().toInt());
    pErgometria->SetNumeroExame(w.pLabelNumeroExame->text().toInt());
    // 3.
    pErgometria->Abre();
    SetEstadoExame(20);
    FormResize();
    VerificaResponsavel();
}

void TpJanelaMonitorECG::IniciaExameDoWorklist(int resposta)
{
    auto &modulo = *pDataModuleKinvexFirebird;
    const auto celula = [](int coluna) {
        return QByteArray::fromStdString(platform::text::toCp1252(pFrmExamesWorklist->Celula(coluna)));
    };
    if (resposta == TpFrmPaciente2::ResultadoECGRepouso)
        modulo.NumeroDerivacoesPadrao = 12;
    pErgometria->NovoDoWorklist(celula(cwAdesao), celula(cwStudyUID), 1, 0, celula(cwNomeDicom), celula(cwPeso),
                                celula(cwAltura), celula(cwSolicitante), celula(cwProcedimento));
    if (WatchDog)
        WatchDog->SemExame = false;
    if (resposta == TpFrmPaciente2::ResultadoECGRepouso) {
        MostraLimitesFCRepouso();
        modulo.ECGRepouso = true;
    } else {
        pMenuItemAnamneseIndicacaoClick();
    }
    SetEstadoExame(10);
}

// ---- The responsible physician ----

void TpJanelaMonitorECG::VerificaResponsavel()
{
    if (pDataModuleKinvexFirebird == nullptr)
        return;
    auto &modulo = *pDataModuleKinvexFirebird;
    TClientDataSet &exames = modulo.pClientDataSetExames;
    if (!exames.Active() || exames.IsEmpty())
        return;
    const int id = exames.FieldByName(QStringLiteral("ID_RESPONSAVEL")).AsInteger();
    // 1. A name typed without a physician of the catalogue: chosen in the anamnesis.
    if (id == 0) {
        if (!exames.FieldByName(QStringLiteral("Responsavel")).AsString().isEmpty())
            pMenuItemAnamneseIndicacaoClick();
        return;
    }
    // 2. The catalogue's name and CRM; a physician no longer there empties both.
    QString crm, nome;
    try {
        inTransaction(
            modulo.pDatabaseKinvex,
            [&](Transaction &t) {
                Statement s(t, QStringLiteral("SELECT * FROM RESPONSAVEIS WHERE ID=:ID"));
                s.setParam(QStringLiteral("ID"), id);
                for (const Row &linha : s.fetchAll()) {
                    const auto texto = [&](const char *coluna) {
                        const Value &v = linha.at(std::size_t(s.columnIndex(QString::fromLatin1(coluna))));
                        const auto *q = std::get_if<QString>(&v);
                        return q ? *q : QString();
                    };
                    crm = texto("CRM");
                    nome = texto("NOME");
                }
            },
            Transaction::Access::ReadOnly);
    } catch (const std::exception &) {
        crm.clear();
        nome.clear();
    }
    try {
        if (exames.State() != TDataSetState::dsEdit && exames.State() != TDataSetState::dsInsert)
            exames.Edit();
    } catch (const EDatabaseError &erro) {
        modulo.MostraErroBaseDeDados(erro, exames, QStringLiteral("main"), __LINE__);
        return;
    }
    exames.FieldByName(QStringLiteral("CRM")).SetAsString(crm);
    exames.FieldByName(QStringLiteral("Responsavel")).SetAsString(nome);
    try {
        if (exames.ApplyUpdates(0) > 0)
            throw EDatabaseError("O responsável do exame não pôde ser gravado.");
    } catch (...) {
        exames.CancelUpdates();
        throw;
    }
}

#include "records/TPaciente.h"

#include "platform/db/DbError.h"
#include "records/DataModuleKinvexFirebird.h"

using namespace platform::db;

TPaciente *pPaciente = nullptr;

namespace {
const QString Unidade = QStringLiteral("TPaciente");
const QString Consulta = QStringLiteral("SELECT * FROM PACIENTES ORDER BY NOME,DATANASCIMENTO");

bool Editando(const TClientDataSet &d)
{
    return d.State() == TDataSetState::dsEdit || d.State() == TDataSetState::dsInsert;
}
} // namespace

TClientDataSet &TPaciente::Dados() const
{
    return modulo_.pClientDataSetPacientes;
}

TDataSetState TPaciente::GetEstado() const { return Dados().State(); }
int TPaciente::GetNumero() const { return Dados().FieldByName(QStringLiteral("Numero")).AsInteger(); }
QString TPaciente::GetNome() const { return Dados().FieldByName(QStringLiteral("Nome")).AsString(); }
void TPaciente::SetNome(const QString &nome) { Dados().FieldByName(QStringLiteral("Nome")).SetAsString(nome); }
QDateTime TPaciente::GetDataNascimento() const
{
    return Dados().FieldByName(QStringLiteral("DataNascimento")).AsDateTime();
}
void TPaciente::SetDataNascimento(const QDateTime &data)
{
    Dados().FieldByName(QStringLiteral("DataNascimento")).SetAsDateTime(data);
}
QString TPaciente::GetSexo() const { return Dados().FieldByName(QStringLiteral("Sexo")).AsString(); }
void TPaciente::SetSexo(const QString &sexo) { Dados().FieldByName(QStringLiteral("Sexo")).SetAsString(sexo); }
QString TPaciente::GetRegistroClinico() const
{
    return Dados().FieldByName(QStringLiteral("RegistroClinico")).AsString();
}
void TPaciente::SetRegistroClinico(const QString &registro)
{
    Dados().FieldByName(QStringLiteral("RegistroClinico")).SetAsString(registro);
}

void TPaciente::Insere()
{
    TClientDataSet &d = Dados();
    try {
        if (!d.Active()) {
            d.SetCommandText(QStringLiteral("SELECT * FROM PACIENTES ORDER BY NOME, DATANASCIMENTO"));
            d.Open();
        }
        d.Append();
    } catch (const EDatabaseError &erro) {
        modulo_.MostraErroBaseDeDados(erro, d, Unidade, 195);
    }
}

void TPaciente::Edita()
{
    try {
        Dados().Edit();
    } catch (const EDatabaseError &erro) {
        modulo_.MostraErroBaseDeDados(erro, Dados(), Unidade, 177);
    }
}

void TPaciente::Grava(const TReconcileErrorEvent &tratador)
{
    TClientDataSet &d = Dados();
    if (!Editando(d))
        return;
    const TReconcileErrorEvent proprio = d.OnReconcileError;
    d.OnReconcileError = tratador;
    try {
        d.Post();
        d.ApplyUpdates(0);
    } catch (...) {
        d.OnReconcileError = proprio;
        throw;
    }
    d.OnReconcileError = proprio;
}

void TPaciente::Cancela()
{
    TClientDataSet &d = Dados();
    if (Editando(d)) {
        try {
            d.Cancel();
        } catch (const EDatabaseError &erro) {
            modulo_.MostraErroBaseDeDados(erro, d, Unidade, 211);
        }
    }
    if (d.Active())
        d.CancelUpdates();
}

void TPaciente::Exclui()
{
    try {
        Dados().Delete();
    } catch (const EDatabaseError &erro) {
        modulo_.MostraErroBaseDeDados(erro, Dados(), Unidade, 241);
    }
}

bool TPaciente::Localiza(const QString &nome, const QString &dataNascimento)
{
    TClientDataSet &d = Dados();
    if (!d.Active()) {
        d.SetCommandText(Consulta);
        d.Open();
    }
    d.SetKey();
    try {
        d.FieldByName(QStringLiteral("Nome")).SetAsString(nome);
        d.FieldByName(QStringLiteral("DataNascimento")).SetAsString(dataNascimento);
    } catch (...) {
        d.Cancel(); // leave the key state: the current row stays
        throw;
    }
    return d.GotoKey();
}

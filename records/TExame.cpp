#include "records/TExame.h"

#include "platform/text/Cp1252.h"
#include "records/DataModuleKinvexFirebird.h"

using platform::db::TField;

TField &TExame::Campo(const char *nome) const
{
    return modulo_.pClientDataSetExames.FieldByName(QString::fromLatin1(nome));
}

QByteArray TExame::Texto(const char *nome) const
{
    return QByteArray::fromStdString(platform::text::toCp1252(Campo(nome).AsString()));
}

void TExame::SetTexto(const char *nome, const QByteArray &texto)
{
    Campo(nome).SetAsString(platform::text::fromCp1252(std::string_view(texto.constData(), std::size_t(texto.size()))));
}

int TExame::GetNumeroExame() const { return Campo("NumeroExame").AsInteger(); }
void TExame::SetNumeroExame(int numero) { Campo("NumeroExame").SetAsInteger(numero); }
int TExame::GetNumero() const { return Campo("Numero").AsInteger(); }
void TExame::SetNumero(int numero) { Campo("Numero").SetAsInteger(numero); }
void TExame::SetTipoExame(const QByteArray &tipo) { SetTexto("TipoExame", tipo); }
void TExame::SetNumeroPaciente(int numero) { Campo("NumeroPaciente").SetAsInteger(numero); }
QDateTime TExame::GetData() const { return Campo("Data").AsDateTime(); }
void TExame::SetData(const QDateTime &data) { Campo("Data").SetAsDateTime(data); }
QDateTime TExame::GetHora() const { return Campo("Hora").AsDateTime(); }
void TExame::SetHora(const QDateTime &hora) { Campo("Hora").SetAsDateTime(hora); }
QByteArray TExame::GetSolicitante() const { return Texto("Solicitante"); }
void TExame::SetSolicitante(const QByteArray &texto) { SetTexto("Solicitante", texto); }
QByteArray TExame::GetProcedimento() const { return Texto("Procedimento"); }
void TExame::SetProcedimento(const QByteArray &texto) { SetTexto("Procedimento", texto); }
QByteArray TExame::GetDcmAccessionNumber() const { return Texto("DCM_ACCESSIONNUMBER"); }
void TExame::SetDcmAccessionNumber(const QByteArray &texto) { SetTexto("DCM_ACCESSIONNUMBER", texto); }
QByteArray TExame::GetDcmStudyInstanceUID() const { return Texto("DCM_STUDYINSTANCEUID"); }
void TExame::SetDcmStudyInstanceUID(const QByteArray &texto) { SetTexto("DCM_STUDYINSTANCEUID", texto); }
int TExame::GetDcmExameDicom() const { return Campo("DCM_EXAMEDICOM").AsInteger(); }
void TExame::SetDcmExameDicom(int valor) { Campo("DCM_EXAMEDICOM").SetAsInteger(valor); }
int TExame::GetDcmStatusExame() const { return Campo("DCM_STATUSEXAME").AsInteger(); }
void TExame::SetDcmStatusExame(int valor) { Campo("DCM_STATUSEXAME").SetAsInteger(valor); }
QByteArray TExame::GetDcmPatientName() const { return Texto("DCM_PATIENTNAME"); }
void TExame::SetDcmPatientName(const QByteArray &texto) { SetTexto("DCM_PATIENTNAME", texto); }
QByteArray TExame::GetDcmPatientSize() const { return Texto("DCM_PATIENTSIZE"); }
void TExame::SetDcmPatientSize(const QByteArray &texto) { SetTexto("DCM_PATIENTSIZE", texto); }
QByteArray TExame::GetDcmPatientWeight() const { return Texto("DCM_PATIENTWEIGHT"); }
void TExame::SetDcmPatientWeight(const QByteArray &texto) { SetTexto("DCM_PATIENTWEIGHT", texto); }

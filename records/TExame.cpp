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

// ---- Strip records ----

void TExame::NovoRegistro(const TNovoRegistro &n)
{
    platform::db::TClientDataSet &r = modulo_.pClientDataSetRegistros;
    const auto campo = [&r](const char *nome) -> TField & { return r.FieldByName(QString::fromLatin1(nome)); };
    r.Append();
    campo("NumeroExame").SetAsInteger(modulo_.pClientDataSetErgometrias.FieldByName(QStringLiteral("NumeroExame")).AsInteger());
    campo("NumeroRegistro").SetAsInteger(n.Numero);
    campo("TipoRegistro").SetAsInteger(n.Tipo);
    campo("Minutos").SetAsInteger(n.Minutos);
    campo("Segundos").SetAsInteger(n.Segundos);
    campo("Tempo").SetAsVariant(n.Tempo);
    campo("SegundosTotal").SetAsInteger(n.SegundosTotal);
    campo("Fase").SetAsInteger(n.Fase);
    campo("VelocidadeErgometro").SetAsFloat(n.Velocidade);
    campo("ElevacaoErgometro").SetAsFloat(n.Elevacao);
    campo("Estagio").SetAsInteger(n.Estagio);
    campo("EstagioNome").SetAsString(n.EstagioNome);
    campo("DATAHORA").SetAsDateTime(n.DataHora);
    if (n.Vo2) {
        campo("Vo2").SetAsFloat(*n.Vo2);
        campo("Met").SetAsFloat(float(*n.Vo2 * 0.2857142857));
    }
    campo("CanalRitmo").SetAsInteger(n.CanalRitmo);
    campo("IMPRIME").SetAsInteger(1);
    campo("Nota").SetAsString(n.Nota);
    QByteArray sensibilidade(records::NumeroCanais, '\0');
    for (int c = 0; c < records::NumeroCanais; ++c)
        sensibilidade[c] = char(n.Sensibilidade[std::size_t(c)]);
    campo("Sensibilidade").SetAsBytes(sensibilidade);
    QByteArray cores(4 * records::NumeroCanais, '\0');
    for (int c = 0; c < records::NumeroCanais; ++c) {
        const std::uint32_t v = n.Cores[std::size_t(c)];
        for (int b = 0; b < 4; ++b)
            cores[4 * c + b] = char((v >> (8 * b)) & 0xFF);
    }
    campo("Cores").SetAsBytes(cores);
}

void TExame::GravaSinalDoRegistro(const TSinalDoRegistro &s)
{
    platform::db::TClientDataSet &r = modulo_.pClientDataSetRegistros;
    const auto campo = [&r](const char *nome) -> TField & { return r.FieldByName(QString::fromLatin1(nome)); };
    const auto bytes = [](std::span<const std::uint8_t> b) {
        return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size()));
    };
    campo("Fc").SetAsInteger(s.Fc);
    campo("FILTROMUSCULAR").SetAsInteger(s.FiltroMuscular ? 1 : 0);
    campo("FILTRO60HZ").SetAsInteger(s.FiltroRede ? 1 : 0);
    const struct {
        const char *blob, *ritmo;
        const records::TMedidasCanais &valores;
    } medidas[] = {
        {"InclST", "InclSTRitmo", s.InclST},
        {"NivelST", "NivelSTRitmo", s.NivelST},
        {"NivelPTJ", "NivelPTJRitmo", s.NivelPTJ},
        {"AmplR", "AmplRRitmo", s.AmplR},
    };
    for (const auto &m : medidas) {
        campo(m.blob).SetAsBytes(records::CodificaMedidas(m.valores));
        campo(m.ritmo).SetAsFloat(m.valores[std::size_t(s.CanalTendencia)]);
    }
    campo("Velocidade").SetAsInteger(s.Velocidade);
    TField &amostras = campo("Amostras");
    amostras.Clear();
    amostras.SetAsBytes(bytes(s.Amostras));
    TField &medias = campo("Medias");
    medias.Clear();
    medias.SetAsBytes(bytes(s.Medias));
    campo("ComprimentoMedias").SetAsInteger(s.ComprimentoMedias);
}

#include "records/TRitmoOffLine.h"

#include "platform/db/DbError.h"
#include "platform/text/StringTable.h"
#include "records/DataModuleKinvexFirebird.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"

#include <QtEndian>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace platform::db;

TRitmoOffLine *pRitmoOffLine = nullptr;

namespace {

constexpr int C = records::NumeroCanais;
const QString Unidade = QStringLiteral("TRitmo");

bool LeTudo(int fd, char *destino, qint64 tamanho, qint64 posicao)
{
    while (tamanho > 0) {
        const ssize_t n = ::pread(fd, destino, size_t(tamanho), posicao);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        destino += n;
        tamanho -= n;
        posicao += n;
    }
    return true;
}

// The start of a stored run into `destino` (amostras samples); what the blob lacks is 0.
void CopiaCorrida(const QByteArray &blob, std::int16_t *destino, int amostras)
{
    const qsizetype n = std::min<qsizetype>(blob.size() / 2, amostras);
    qFromLittleEndian<std::int16_t>(blob.constData(), n, destino);
    std::fill(destino + n, destino + amostras, std::int16_t(0));
}

QByteArray Corrida(const std::int16_t *origem, int amostras)
{
    QByteArray blob(qsizetype(amostras) * 2, Qt::Uninitialized);
    qToLittleEndian<std::int16_t>(origem, amostras, blob.data());
    return blob;
}

TField &Grupo(TClientDataSet &d, const char *primeiro, int canal)
{
    return d.Fields(d.FieldByName(QString::fromLatin1(primeiro)).Index() + canal);
}

} // namespace

TRitmoOffLine::TRitmoOffLine(TpDataModuleKinvexFirebird &modulo, int handle, int numeroBlocos) : modulo_(modulo)
{
    if (numeroBlocos < 1)
        return;
    const auto valores = TValoresProporcionaisAAmostragem::Instancia();
    bloco_ = TBlocoRitmo(valores.GetAmostrasPorBloco(), valores.GetAmostrasPorMedia());
    buffer_.resize(std::size_t(TBlocoRitmo::TamanhoBloco(bloco_.N, bloco_.M)));
    numeroBlocos_ = numeroBlocos;
    handle_ = handle;
    valido_ = handle > 0 && ::fcntl(handle, F_GETFD) != -1;
}

TRitmoOffLine::TRitmoOffLine(TpDataModuleKinvexFirebird &modulo, int numeroBlocos) : modulo_(modulo)
{
    if (numeroBlocos < 1)
        return;
    const auto valores = TValoresProporcionaisAAmostragem::Instancia();
    bloco_ = TBlocoRitmo(valores.GetAmostrasPorBloco(), valores.GetAmostrasPorMedia());
    numeroBlocos_ = numeroBlocos;
    valido_ = true;
}

bool TRitmoOffLine::LeBloco(int n)
{
    if (!valido_ || n < 0 || n >= numeroBlocos_)
        return false;
    return handle_ >= 0 ? LeArquivo(n) : LeTabela(n);
}

bool TRitmoOffLine::LeArquivo(int n)
{
    char numero[4];
    if (!LeTudo(handle_, numero, 4, 0) ||
        !LeTudo(handle_, buffer_.data(), qint64(buffer_.size()), PosicaoBloco(n, bloco_.N, bloco_.M)))
        return false;
    numeroExame_ = qFromLittleEndian<std::int32_t>(numero);
    bloco_.Decodifica(buffer_.data());
    return true;
}

bool TRitmoOffLine::LeTabela(int n)
{
    TClientDataSet &d = modulo_.pClientDataSetRitmo;
    try {
        if (!d.Active() || d.IsEmpty())
            return false;
        d.First();
        if (d.MoveBy(n) != n)
            return false;
        auto inteiro = [&d](const char *nome) { return d.FieldByName(QString::fromLatin1(nome)).AsInteger(); };
        auto real = [&d](const char *nome) { return float(d.FieldByName(QString::fromLatin1(nome)).AsFloat()); };
        numeroExame_ = inteiro("NumeroExame");
        bloco_.FC = inteiro("FC");
        bloco_.FiltroMuscular = inteiro("FILTROMUSCULAR") != 0;
        bloco_.Filtro60Hz = inteiro("FILTRO60HZ") != 0;
        bloco_.CanalRitmo = inteiro("CanalRitmo");
        bloco_.Minutos = inteiro("Minutos");
        bloco_.Segundos = inteiro("Segundos");
        bloco_.SegundosTotal = inteiro("SegundosTotal");
        bloco_.Fase = inteiro("Fase");
        bloco_.NumeroEstagio = inteiro("NumeroEstagio");
        bloco_.Velocidade = real("Velocidade");
        bloco_.Elevacao = real("Elevacao");
        for (int c = 0; c < C; ++c) {
            const auto i = std::size_t(c);
            bloco_.Sensibilidade[i] = Grupo(d, "Sensibilidade_1", c).AsInteger();
            bloco_.AmpR[i] = float(Grupo(d, "AmpR_1", c).AsFloat());
            bloco_.PTJ[i] = float(Grupo(d, "PTJ_1", c).AsFloat());
            bloco_.NivelST[i] = float(Grupo(d, "NivelST_1", c).AsFloat());
            bloco_.InclST[i] = float(Grupo(d, "InclST_1", c).AsFloat());
            CopiaCorrida(Grupo(d, "Ritmo_1", c).AsBytes(), bloco_.Canal(c), bloco_.N);
            CopiaCorrida(Grupo(d, "Media_1", c).AsBytes(), bloco_.MediaCanal(c), bloco_.M);
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void TRitmoOffLine::SalvaRitmo()
{
    TClientDataSet &d = modulo_.pClientDataSetRitmo;
    IProgresso *progresso = modulo_.Servicos.Progresso;
    if (progresso) {
        progresso->AlteraProgresso(0, platform::text::LoadStr(45708));
        progresso->SetMaximo(numeroBlocos_);
        progresso->Mostra();
    }
    auto fecha = [progresso] {
        if (progresso) {
            progresso->Fecha();
            progresso->SetMaximo(100);
        }
    };
    for (int n = 0; n < numeroBlocos_; ++n) {
        if (!LeBloco(n))
            continue;
        if (progresso)
            progresso->AlteraProgresso(n, QString());
        try {
            if (d.Locate(QStringLiteral("NumeroExame;NumeroAmostra"),
                         std::vector<Value>{std::int32_t(numeroExame_), std::int32_t(n + 1)}))
                d.Edit();
            else
                d.Append();
        } catch (const EDatabaseError &erro) {
            modulo_.MostraErroBaseDeDados(erro, d, Unidade, 633);
            fecha();
            return;
        }
        try {
            auto inteiro = [&d](const char *nome, int valor) {
                d.FieldByName(QString::fromLatin1(nome)).SetAsInteger(valor);
            };
            inteiro("NumeroAmostra", n + 1);
            inteiro("NumeroExame", numeroExame_);
            inteiro("FC", bloco_.FC);
            inteiro("FILTROMUSCULAR", bloco_.FiltroMuscular ? 1 : 0);
            inteiro("FILTRO60HZ", bloco_.Filtro60Hz ? 1 : 0);
            inteiro("CanalRitmo", bloco_.CanalRitmo);
            inteiro("Minutos", bloco_.Minutos);
            inteiro("Segundos", bloco_.Segundos);
            inteiro("SegundosTotal", bloco_.SegundosTotal);
            inteiro("Fase", bloco_.Fase);
            inteiro("NumeroEstagio", bloco_.NumeroEstagio);
            d.FieldByName(QStringLiteral("Velocidade")).SetAsFloat(bloco_.Velocidade);
            d.FieldByName(QStringLiteral("Elevacao")).SetAsFloat(bloco_.Elevacao);
            for (int c = 0; c < C; ++c) {
                const auto i = std::size_t(c);
                Grupo(d, "Sensibilidade_1", c).SetAsInteger(bloco_.Sensibilidade[i]);
                Grupo(d, "AmpR_1", c).SetAsFloat(bloco_.AmpR[i]);
                Grupo(d, "PTJ_1", c).SetAsFloat(bloco_.PTJ[i]);
                Grupo(d, "NivelST_1", c).SetAsFloat(bloco_.NivelST[i]);
                Grupo(d, "InclST_1", c).SetAsFloat(bloco_.InclST[i]);
                Grupo(d, "Ritmo_1", c).SetAsBytes(Corrida(bloco_.Canal(c), bloco_.N));
                Grupo(d, "Media_1", c).SetAsBytes(Corrida(bloco_.MediaCanal(c), bloco_.M));
            }
            d.Post();
        } catch (const EDatabaseError &erro) {
            modulo_.MostraErroBaseDeDados(erro, d, Unidade, 721);
            if (d.State() != TDataSetState::dsBrowse)
                d.Cancel();
            fecha();
            return;
        }
    }
    fecha();
}

void TRitmoOffLine::ApagaRitmo()
{
    if (handle_ < 0 && valido_) {
        TClientDataSet &d = modulo_.pClientDataSetRitmo;
        IProgresso *progresso = modulo_.Servicos.Progresso;
        if (progresso) {
            progresso->AlteraProgresso(0, platform::text::LoadStr(45707));
            progresso->SetMaximo(d.Active() ? d.RecordCount() : 0);
            progresso->Mostra();
        }
        try {
            if (d.Active()) {
                d.First();
                while (!d.IsEmpty()) {
                    d.Delete();
                    if (progresso)
                        progresso->Avanca();
                }
            }
        } catch (const EDatabaseError &erro) {
            modulo_.MostraErroBaseDeDados(erro, d, Unidade, 760);
        }
        if (progresso) {
            progresso->Fecha();
            progresso->SetMaximo(100);
        }
    }
    valido_ = false;
    numeroBlocos_ = 0;
}

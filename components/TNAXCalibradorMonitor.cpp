#include "components/TNAXCalibradorMonitor.h"

#include "platform/ui/MessageBox.h"

#include <cmath>

namespace {

constexpr int ResolucaoReservaX = 1024;
constexpr int ResolucaoReservaY = 768;
constexpr double DpiReserva = 96.0;

int Trunca(double v) { return static_cast<int>(v); }

// The number in an edit; 0 when it is not one.
int NumeroDoTexto(const QString &texto)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    return ok ? n : 0;
}

} // namespace

TNAXCalibradorMonitor::TNAXCalibradorMonitor(std::shared_ptr<kinvex::MetricasDaTela> metricas,
                                             std::function<void(const QString &)> registra)
    : FMetricas(metricas ? std::move(metricas) : kinvex::MetricasDaTelaPrincipal()),
      FRegistra(std::move(registra))
{
    CalculaAutomatico();
}

void TNAXCalibradorMonitor::FAlteraTipoCalibracao(TEnumTipoCalibracao tipo) { TipoCalibracao = tipo; }

void TNAXCalibradorMonitor::FAlteraAmplitude1mV(int valor)
{
    Amplitude1mV = static_cast<float>(valor);
    TaxaAmplitudeVideo_Amostra = static_cast<float>(Amplitude1mV / static_cast<double>(PxPorCm_Altura));
    if (TipoCalibracao == Manual)
        AplicaCalibracaoManual();
    else
        CalculaAutomatico();
}

int TNAXCalibradorMonitor::FPegaAmplitude1mV() const { return Trunca(Amplitude1mV); }

void TNAXCalibradorMonitor::AlteraTaxaDeAmostragem(int valor)
{
    TaxaDeAmostragem = valor;
    CalculaAutomatico();
}

void TNAXCalibradorMonitor::AlteraCalibracaoLargura(int mm) { FTextoLargura = QString::number(mm); }
void TNAXCalibradorMonitor::AlteraCalibracaoAltura(int mm) { FTextoAltura = QString::number(mm); }
int TNAXCalibradorMonitor::PegaCalibracaoLargura() const { return NumeroDoTexto(FTextoLargura); }
int TNAXCalibradorMonitor::PegaCalibracaoAltura() const { return NumeroDoTexto(FTextoAltura); }

void TNAXCalibradorMonitor::AplicaCalibracaoManual()
{
    TipoCalibracao = Manual;
    Aplica();
}

void TNAXCalibradorMonitor::CalculaEscalas(double pxPorCmAltura, double pxPorCmLargura)
{
    PxPorCm_Altura = static_cast<float>(pxPorCmAltura);
    PxPorCm_Largura = static_cast<float>(pxPorCmLargura);
    TaxaAmplitudeVideo_Amostra = static_cast<float>(Amplitude1mV / pxPorCmAltura);
    EscalaDeDescarte = static_cast<float>(TaxaDeAmostragem / (pxPorCmLargura * 2.5));
}

void TNAXCalibradorMonitor::CalculaAutomatico()
{
    kinvex::DadosDaTela tela = FMetricas->Le();
    FAreaTrabalhoLargura = tela.areaTrabalhoLargura;
    FAreaTrabalhoAltura = tela.areaTrabalhoAltura;

    // A display that reports no size would divide by zero: it is taken at its logical
    // resolution instead, which is the best the system knows of it.
    QString reserva;
    if (tela.larguraPx <= 0 || tela.alturaPx <= 0) {
        tela.larguraPx = ResolucaoReservaX;
        tela.alturaPx = ResolucaoReservaY;
        reserva = QStringLiteral("sem resolução informada; usando %1 x %2 px").arg(tela.larguraPx).arg(tela.alturaPx);
    }
    const double dpiX = tela.dpiLogicoX > 0 ? tela.dpiLogicoX : DpiReserva;
    const double dpiY = tela.dpiLogicoY > 0 ? tela.dpiLogicoY : DpiReserva;
    if (!(tela.larguraMm > 0) || !(tela.alturaMm > 0)) {
        tela.larguraMm = tela.larguraPx / dpiX * 25.4;
        tela.alturaMm = tela.alturaPx / dpiY * 25.4;
        if (!reserva.isEmpty())
            reserva += QStringLiteral("; ");
        reserva += QStringLiteral("sem tamanho físico informado; usando %1 x %2 dpi").arg(dpiX).arg(dpiY);
    }
    if (FAreaTrabalhoLargura <= 0 || FAreaTrabalhoAltura <= 0) {
        FAreaTrabalhoLargura = tela.larguraPx;
        FAreaTrabalhoAltura = tela.alturaPx;
    }
    if (!reserva.isEmpty() && !FReservaRegistrada) {
        FReservaRegistrada = true;
        if (FRegistra)
            FRegistra(QStringLiteral("Calibração automática do monitor: ") + reserva);
    }

    ResolucaoVertical = static_cast<float>(tela.alturaPx);
    ResolucaoHorizontal = static_cast<float>(tela.larguraPx);
    TamanhoVertical = static_cast<float>(tela.alturaMm);
    TamanhoHorizontal = static_cast<float>(tela.larguraMm);
    CalculaEscalas(ResolucaoVertical / (TamanhoVertical * 0.1), ResolucaoHorizontal / (TamanhoHorizontal * 0.1));
    LinhaDeBase = PxPorCm_Altura;
}

void TNAXCalibradorMonitor::AjustaLayout()
{
    const double rv = ResolucaoVertical;
    const double rh = ResolucaoHorizontal;
    TLayout l;
    if (rv >= 768) {
        l.alturaCliente = Trunca(0.6 * rv);
        l.figuraAltura = Trunca(0.6 * rv);
        l.figuraTopo = Trunca((0.6 * rv - l.figuraAltura) * 0.5);
    } else {
        l.alturaCliente = FAreaTrabalhoAltura;
        l.figuraAltura = FAreaTrabalhoAltura;
        l.figuraTopo = 0;
    }
    if (rh >= 1024) {
        l.larguraCliente = Trunca(0.8 * rh);
        l.figuraLargura = Trunca(0.6 * rh);
        l.figuraEsquerda = Trunca((0.6 * rh - l.figuraLargura) * 0.5);
        l.larguraPainelPrincipal = Trunca(0.2 * rh);
    } else {
        l.larguraCliente = FAreaTrabalhoLargura;
        l.figuraLargura = Trunca(0.68 * l.larguraCliente);
        l.figuraEsquerda = Trunca((0.68 * l.larguraCliente - l.figuraLargura) * 0.5);
        l.larguraPainelPrincipal = Trunca(0.32 * l.larguraCliente);
    }
    FLayout = l;
    AlturaMedida = Trunca(0.94 * l.figuraAltura);
    LarguraMedida = Trunca(0.94 * l.figuraLargura);
}

void TNAXCalibradorMonitor::Aplica()
{
    if (TipoCalibracao == Automatica) {
        CalculaAutomatico();
        AjustaLayout();
        FTextoLargura.clear();
        FTextoAltura.clear();
        return;
    }
    // A size of 0 mm is refused like a missing one: it gives no scale.
    const int largura = PegaCalibracaoLargura();
    const int altura = PegaCalibracaoAltura();
    const auto recusa = [] {
        platform::ui::MessageBox("Valores incorretos.", "Calibração Monitor", platform::ui::MessageIcon::Warning);
    };
    if (largura <= 0 || altura <= 0)
        return recusa();
    AjustaLayout();
    if (LarguraMedida <= 0 || AlturaMedida <= 0)
        return recusa();
    TamanhoHorizontal = static_cast<float>(static_cast<double>(largura) * ResolucaoHorizontal / LarguraMedida);
    TamanhoVertical = static_cast<float>(static_cast<double>(altura) * ResolucaoVertical / AlturaMedida);
    CalculaEscalas(ResolucaoVertical / (TamanhoVertical * 0.1), ResolucaoHorizontal / (TamanhoHorizontal * 0.1));
    LinhaDeBase = PxPorCm_Largura;
}

void TNAXCalibradorMonitor::AplicaConfiguracao()
{
    kinvex::IProvedorConfiguracao *config = kinvex::ProvedorConfiguracao();
    if (!config)
        return;
    FAlteraTipoCalibracao(config->TipoCalibracao() == Manual ? Manual : Automatica);
    if (TipoCalibracao == Manual && config->CalibracaoMonitorAltura() > 0 && config->CalibracaoMonitorLargura() > 0) {
        AlteraCalibracaoLargura(config->CalibracaoMonitorAltura());
        AlteraCalibracaoAltura(config->CalibracaoMonitorLargura());
        AplicaCalibracaoManual();
    }
}

void TNAXCalibradorMonitor::GuardaConfiguracao() const
{
    kinvex::IProvedorConfiguracao *config = kinvex::ProvedorConfiguracao();
    if (!config)
        return;
    config->AlteraTipoCalibracao(TipoCalibracao);
    config->AlteraCalibracaoMonitorAltura(PegaCalibracaoLargura());
    config->AlteraCalibracaoMonitorLargura(PegaCalibracaoAltura());
    config->AlteraConfiguracaoModificada(true);
}

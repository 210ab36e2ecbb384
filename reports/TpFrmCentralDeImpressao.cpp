#include "reports/TpFrmCentralDeImpressao.h"

#include <QPrinterInfo>
#include <stdexcept>

TpFrmCentralDeImpressao *pFrmCentralDeImpressao = nullptr;

TpFrmCentralDeImpressao::TpFrmCentralDeImpressao(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName("pFrmCentralDeImpressao");
}

std::function<bool()> &TpFrmCentralDeImpressao::ImpressoraDeTeste()
{
    static std::function<bool()> f;
    return f;
}

std::function<void(TpFrmCentralDeImpressao &, const QString &)> &TpFrmCentralDeImpressao::ImpressaoDeTeste()
{
    static std::function<void(TpFrmCentralDeImpressao &, const QString &)> f;
    return f;
}

bool TpFrmCentralDeImpressao::ExisteImpressora()
{
    if (ImpressoraDeTeste())
        return ImpressoraDeTeste()();
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

void TpFrmCentralDeImpressao::LimpaSelecao()
{
    Ocupado = false;
    for (bool *f : {&ImprimeDados, &ImprimeAnamnese, &ImprimeCalculosBasicos, &ImprimeResPrevAval,
                    &ImprimeCalculosEstendidos, &ImprimeLaudo, &ImprimeGraficos, &ImprimeRegistros,
                    &ImprimeTabelaRegistros, &ImprimeTabelaPressao, &ImprimeTodoRitmo, &ImprimeTrechoRitmo,
                    &ImprimeRegistrosRitmo, &ImprimeProgramaCondFisico, &ImprimeVentilometria,
                    &ImprimeVentilometriaGraficos, &ImprimeVentilometriaDadosTabulares,
                    &ImprimeIdentificacaoPaciente, &ImprimeRegistroAtual, &ImprimeUltimosRegistros})
        *f = false;
}

void TpFrmCentralDeImpressao::Imprime(const QString &titulo, bool, bool, bool)
{
    if (const auto corrida = ImpressaoDeTeste()) {
        paisagem_ = false;
        Ocupado = true;
        struct Fim {
            TpFrmCentralDeImpressao &c;
            ~Fim()
            {
                c.Ocupado = false;
                emit c.ImpressaoTerminada();
            }
        } fim{*this};
        corrida(*this, titulo);
        return;
    }
    throw std::runtime_error("printing is not available in this build");
}

QImage *TpFrmCentralDeImpressao::IniciaSaidaBitmap(int)
{
    throw std::runtime_error("page-bitmap output is not available in this build");
}

void TpFrmCentralDeImpressao::DefineOrientacao(int orientacao)
{
    paisagem_ = orientacao != 0;
}

void TpFrmCentralDeImpressao::RestauraSaidaImpressora()
{
    saidaBitmap_ = false;
}

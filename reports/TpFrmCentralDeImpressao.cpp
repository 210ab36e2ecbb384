#include "reports/TpFrmCentralDeImpressao.h"

#include <QPrinterInfo>
#include <stdexcept>

TpFrmCentralDeImpressao *pFrmCentralDeImpressao = nullptr;

TpFrmCentralDeImpressao::TpFrmCentralDeImpressao(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName("pFrmCentralDeImpressao");
}

bool TpFrmCentralDeImpressao::ExisteImpressora()
{
    if (ImpressoraDeTeste >= 0)
        return ImpressoraDeTeste != 0;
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

void TpFrmCentralDeImpressao::Imprime(const QString &, bool, bool, bool)
{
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

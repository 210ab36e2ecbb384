#include "reports/TpFrmCentralDeImpressao.h"

#include "reports/TPaginaBitmap.h"
#include "reports/TpFrmRelatorio.h"

#include "components/TnaxGraph.h"
#include "platform/canvas/Colors.h"
#include "records/DataModuleKinvexFirebird.h"
#include "settings/TpFrmDialogoConfigGerais.h"

#include <QApplication>
#include <QLabel>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

TpFrmCentralDeImpressao *pFrmCentralDeImpressao = nullptr;

TpFrmCentralDeImpressao::TpFrmCentralDeImpressao(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName("pFrmCentralDeImpressao");
    setWindowTitle(QStringLiteral("Imprimindo"));
    setFixedSize(293, 103);
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(0, 0, 293, 103);
    pLabelRelatorio = new QLabel(QString::fromUtf8("Preparando a impressão"), Panel1);
    pLabelRelatorio->setObjectName("pLabelRelatorio");
    pLabelRelatorio->setGeometry(12, 10, 269, 18);
    pProgressBar = new QProgressBar(Panel1);
    pProgressBar->setObjectName("pProgressBar");
    pProgressBar->setRange(0, 100);
    pProgressBar->setGeometry(12, 34, 269, 18);
    pBotaoCancelar = new QPushButton(QStringLiteral("&Cancelar"), Panel1);
    pBotaoCancelar->setObjectName("pBotaoCancelar");
    pBotaoCancelar->setGeometry(106, 64, 81, 27);
    connect(pBotaoCancelar, &QPushButton::clicked, this, [this] { pBotaoCancelarClick(); });
    // Off screen: the graph section draws on them, never shown.
    int y = 0;
    for (TnaxGraph **g : {&pSLGgraphST, &pSLGgraphPA, &pSLGgraphFC, &pSLGgraphDP}) {
        *g = new TnaxGraph(this);
        (*g)->setGeometry(400, y, 400, 300);
        (*g)->hide();
        y += 300;
    }
    pSLGgraphST->setObjectName("pSLGgraphST");
    pSLGgraphPA->setObjectName("pSLGgraphPA");
    pSLGgraphFC->setObjectName("pSLGgraphFC");
    pSLGgraphDP->setObjectName("pSLGgraphDP");
    // As designed: X 3 divisions of 5 minutes; heart rate 3 x 80 bpm, ST 4 x 0.25 mV from -0.5,
    // pressures 3 x 100 mmHg from 0, double product 3 x 4000.
    const struct {
        TnaxGraph *grafico;
        int divisoes;
        double origem, escala;
        int decimais;
    } eixos[] = {{pSLGgraphFC, 3, 0, 80.0, 0}, {pSLGgraphST, 4, -0.5, 0.25, 2}, {pSLGgraphPA, 3, 0, 100.0, 0},
                 {pSLGgraphDP, 3, 0, 4000.0, 0}};
    for (const auto &e : eixos) {
        e.grafico->XAxis()->SetNumberOfDivisions(3);
        e.grafico->XAxis()->SetScalePerDivision(5.0);
        e.grafico->YAxis()->SetNumberOfDivisions(e.divisoes);
        e.grafico->YAxis()->SetOriginValue(e.origem);
        e.grafico->YAxis()->SetScalePerDivision(e.escala);
        e.grafico->YAxis()->SetNumberOfDecimals(e.decimais);
        for (TAxis *a : {e.grafico->XAxis(), e.grafico->YAxis(), e.grafico->YAxis2()})
            a->SetAxisLabel(QString());
        e.grafico->SetMinorXGridDivisions(5);
        e.grafico->SetPenWidth(3);
        e.grafico->SetPrinterPenWidth(3);
    }
    pSLGgraphFC->SetPenColor(platform::canvas::clBlue);
    pSLGgraphST->SetPenColor(platform::canvas::clGreen);
}

TpFrmCentralDeImpressao::~TpFrmCentralDeImpressao() = default;

const TConfiguracoesGerais &TpFrmCentralDeImpressao::Configuracoes() const
{
    if (configuracoes_)
        return *configuracoes_;
    if (pFrmDialogoConfigGerais)
        return *pFrmDialogoConfigGerais;
    static const TConfiguracoesGerais padrao;
    return padrao;
}

void TpFrmCentralDeImpressao::MostraJanelaDeProgresso()
{
    if (!MostraProgresso)
        return;
    pLabelRelatorio->setText(QString::fromUtf8("Preparando a Impressão"));
    if (pFrmRelatorio != nullptr)
        pFrmRelatorio->BarraProgresso = pProgressBar;
    show();
    repaint();
}

void TpFrmCentralDeImpressao::DefineProgresso(int posicao)
{
    pProgressBar->setValue(std::clamp(posicao, 0, 100));
}

void TpFrmCentralDeImpressao::pBotaoCancelarClick()
{
    Cancelado = true;
    if (pFrmRelatorio != nullptr)
        pFrmRelatorio->Cancelado = true;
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
    // A run in progress keeps its busy flag; its own flags were copied when it started.
    if (!emCorrida_)
        Ocupado = false;
    static_cast<SelecaoDeImpressao &>(*this) = {};
}

bool TpFrmCentralDeImpressao::Imprime(const QString &titulo, bool mostraProgresso, bool retornaRetrato,
                                      bool laudoNaMesmaPagina)
{
    if (Ocupado)
        return false;
    const auto corridaDeTeste = ImpressaoDeTeste();
    // 1.
    DefineOrientacaoDaCorrida(false);
    corrida_ = *this;
    laudoNaMesmaPagina_ = laudoNaMesmaPagina;
    Cancelado = false;
    if (pFrmRelatorio != nullptr)
        pFrmRelatorio->Cancelado = false;
    Ocupado = emCorrida_ = true;
    struct Fim {
        TpFrmCentralDeImpressao &c;
        ~Fim()
        {
            // 10.
            if (c.MostraProgresso)
                c.hide();
            c.Ocupado = c.emCorrida_ = false;
            c.corrida_ = {};
            emit c.ImpressaoTerminada();
        }
    } fim{*this};
    MostraProgresso = mostraProgresso;
    if (corridaDeTeste) {
        MostraJanelaDeProgresso();
        corridaDeTeste(*this, titulo);
        return true;
    }
    Corre(titulo, retornaRetrato, laudoNaMesmaPagina);
    return true;
}

TPaginaBitmap *TpFrmCentralDeImpressao::IniciaSaidaBitmap(int pontosPorPolegada)
{
    if (emCorrida_ || pFrmRelatorio == nullptr)
        return nullptr;
    return pFrmRelatorio->NovaPaginaBitmap(pontosPorPolegada);
}

TPaginaBitmap *TpFrmCentralDeImpressao::PaginaAtual() const
{
    if (pFrmRelatorio == nullptr || pFrmRelatorio->Paginas.empty())
        return nullptr;
    return pFrmRelatorio->Paginas.front();
}

void TpFrmCentralDeImpressao::DefineOrientacao(bool paisagem)
{
    if (!emCorrida_)
        DefineOrientacaoDaCorrida(paisagem);
}

void TpFrmCentralDeImpressao::DefineOrientacaoDaCorrida(bool paisagem)
{
    paisagem_ = paisagem;
    TpFrmRelatorio *r = pFrmRelatorio;
    if (r == nullptr)
        return;
    r->AlturaPaginaMm = paisagem ? 210 : 297;
    r->LarguraPaginaMm = paisagem ? 297 : 210;
    r->MargemSuperior = paisagem ? 10 : 5;
    r->MargemInferior = paisagem ? 0 : 20;
    r->Orientacao = paisagem ? 1 : 0;
    if (r->SaidaBitmap)
        r->NovaPaginaBitmap(static_cast<int>(r->ResolucaoX));
    else
        r->PreparaSaida();
}

void TpFrmCentralDeImpressao::RestauraSaidaImpressora()
{
    if (!emCorrida_ && pFrmRelatorio != nullptr)
        pFrmRelatorio->PreparaSaida();
}

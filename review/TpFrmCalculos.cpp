#include "review/TpFrmCalculos.h"

#include "records/DataModuleKinvexFirebird.h"
#include "review/TCalculosExame.h"
#include "settings/TpFrmDialogoConfigGerais.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TpFrmCalculos *pFrmCalculos = nullptr;

namespace {

QWidget *Pagina(QTabWidget *paginas, const char *nome, const QString &titulo)
{
    auto *pagina = new QWidget(paginas);
    pagina->setObjectName(QLatin1String(nome));
    paginas->addTab(pagina, titulo);
    return pagina;
}

} // namespace

TpFrmCalculos::TpFrmCalculos(QWidget *owner) : TpFrmCalculos(owner, pFrmDialogoConfigGerais) {}

TpFrmCalculos::TpFrmCalculos(QWidget *owner, TConfiguracoesGerais *configuracoes)
    : FormularioRoteirizado(owner), configuracoes_(configuracoes)
{
    ++Criados;
    setObjectName(QStringLiteral("pFrmCalculos"));
    setWindowTitle(QString::fromUtf8("Cálculos"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    if (pDataModuleKinvexFirebird != nullptr && configuracoes_ != nullptr)
        calculos_ = std::make_unique<TCalculosExame>(*pDataModuleKinvexFirebird, *configuracoes_);
    pPageControlCalculos = new QTabWidget(this);
    pPageControlCalculos->setObjectName(QStringLiteral("pPageControlCalculos"));
    pTabSheetCalcBasicos = Pagina(pPageControlCalculos, "pTabSheetCalcBasicos", QString::fromUtf8("Básicos"));
    pTabSheetCalcEstendidos = Pagina(pPageControlCalculos, "pTabSheetCalcEstendidos", QStringLiteral("Estendidos"));
    pTabSheetEsfMaximo = Pagina(pPageControlCalculos, "pTabSheetEsfMaximo", QString::fromUtf8("Esforço máximo"));
    pTabSheetEscores = Pagina(pPageControlCalculos, "pTabSheetEscores", QStringLiteral("Escores"));
    pTabSheetPrescricao = Pagina(pPageControlCalculos, "pTabSheetPrescricao", QString::fromUtf8("Prescrição de Exercícios"));
    pBotaoOk = new QPushButton(QStringLiteral("&OK"), this);
    pBotaoOk->setObjectName(QStringLiteral("pBotaoOk"));
    SetButtonModalResult(pBotaoOk, platform::ui::mrOk);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(pBotaoOk);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pPageControlCalculos);
    layout->addLayout(botoes);
    MontaBasicos();
    MontaEstendidos();
    MontaEsforcoMaximo();
    MontaEscores();
    MontaPrescricao();
    pFrmCalculos = this;
}

TpFrmCalculos::~TpFrmCalculos()
{
    if (pFrmCalculos == this)
        pFrmCalculos = nullptr;
}

void TpFrmCalculos::ZeraContadores()
{
    Criados = ChamadasCalculaResultados = ChamadasClassificaAptidao = ChamadasAtualizaRegistrosEsforcoMaximo = 0;
    Mostradas = 0;
}

int TpFrmCalculos::ShowModal()
{
    FormShow();
    const int resultado = FormularioRoteirizado::ShowModal();
    FormClose();
    return resultado;
}

void TpFrmCalculos::CalculaResultados()
{
    ++ChamadasCalculaResultados;
    if (calculos_)
        calculos_->CalculaResultados();
}

void TpFrmCalculos::ClassificaAptidao()
{
    ++ChamadasClassificaAptidao;
    if (calculos_)
        calculos_->ClassificaAptidao();
}

void TpFrmCalculos::AtualizaRegistrosEsforcoMaximo()
{
    ++ChamadasAtualizaRegistrosEsforcoMaximo;
    if (calculos_)
        calculos_->AtualizaRegistrosEsforcoMaximo();
}

void TpFrmCalculos::CalculaEscoreDuke()
{
    if (calculos_)
        calculos_->CalculaEscoreDuke();
}

void TpFrmCalculos::CalculaEscoreVA()
{
    if (calculos_)
        calculos_->CalculaEscoreVA();
}

void TpFrmCalculos::AvaliaRecuperacaoFC()
{
    if (calculos_)
        calculos_->AvaliaRecuperacaoFC();
}

void TpFrmCalculos::CalculaDepressaoMaxST()
{
    if (calculos_)
        calculos_->CalculaDepressaoMaxST();
}

void TpFrmCalculos::BuscaFCPrimeiroMinuto()
{
    if (calculos_)
        calculos_->BuscaFCPrimeiroMinuto();
}

bool TpFrmCalculos::IdadeNaFaixa() const { return calculos_ && calculos_->IdadeNaFaixa(); }

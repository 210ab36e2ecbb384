#include "settings/TpFrmConfigGraficos.h"

#include "components/TnaxGraph.h"
#include "platform/text/StringTable.h"
#include "platform/ui/Choosers.h"
#include "settings/ControlesConfiguracao.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using platform::canvas::TColor;

TpFrmConfigGraficos *pFrmConfigGraficos = nullptr;

namespace {

template <typename T>
T *Nomeado(T *widget, const char *nome)
{
    widget->setObjectName(QString::fromLatin1(nome));
    return widget;
}

} // namespace

TpFrmConfigGraficos::TpFrmConfigGraficos(QWidget *owner) : platform::ui::ModalDialog(owner)
{
    setObjectName(QStringLiteral("pFrmConfigGraficos"));
    setWindowTitle(platform::text::LoadStr(40012).trimmed());
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    // The preview: a small graph with room for the sample line (1, 1) - (2, 2) - (1, 3).
    auto *moldura = new QWidget(this);
    pGraficoEx = Nomeado(new TnaxGraph(moldura), "pGraficoEx");
    pGraficoEx->SetTitle(QString());
    pGraficoEx->SetMajorGridColor(platform::canvas::clSilver);
    pGraficoEx->SetMinorGridColor(platform::canvas::clGray);
    pGraficoEx->SetMinorGridDivisions(5);
    pGraficoEx->SetMinorYGridDivisions(5);
    const auto eixo = [](TAxis &axis, int divisoes) {
        axis.SetOriginValue(0);
        axis.SetScalePerDivision(1);
        axis.SetNumberOfDivisions(divisoes);
        axis.SetDivisionWidth(40);
        axis.SetNumberOfDecimals(0);
        axis.SetAxisLabel(QString());
    };
    eixo(*pGraficoEx->XAxis(), 3);
    eixo(*pGraficoEx->YAxis(), 4);
    pGraficoEx->CalculaDimensoes();
    moldura->setFixedSize(pGraficoEx->size());

    const auto linhaCor = [this](const char *nomeForma, TFormaCor *&forma, const char *nomeBotao,
                                 const QString &texto, QPushButton *&botao) {
        forma = Nomeado(new TFormaCor(this), nomeForma);
        forma->setFixedSize(40, 22);
        botao = Nomeado(new QPushButton(texto, this), nomeBotao);
    };
    linhaCor("pShapeCorFundo", pShapeCorFundo, "pBotaoCorDoFundo", QStringLiteral("Cor do &fundo"),
             pBotaoCorDoFundo);
    linhaCor("pShapeCorGridMaior", pShapeCorGridMaior, "pBotaoGridMaior", QStringLiteral("&Grid maior"),
             pBotaoGridMaior);
    linhaCor("pShapeCorGridMenor", pShapeCorGridMenor, "pBotaoGridMenor", QStringLiteral("Grid &menor"),
             pBotaoGridMenor);
    linhaCor("pShapeCorTracado", pShapeCorTracado, "pBotaoTracado", QStringLiteral("&Traçado"), pBotaoTracado);

    Label1 = Nomeado(new QLabel(QStringLiteral("Espessura do traço"), this), "Label1");
    pComboBoxEspessura = Nomeado(new QComboBox(this), "pComboBoxEspessura");
    for (int largura = 1; largura <= 5; ++largura)
        pComboBoxEspessura->addItem(QString::number(largura));
    Label1->setBuddy(pComboBoxEspessura);

    pBotaoOk = Nomeado(new QPushButton(QStringLiteral("&OK"), this), "pBotaoOk");
    pBotaoCancelar = Nomeado(new QPushButton(QStringLiteral("&Cancelar"), this), "pBotaoCancelar");
    pBotaoOk->setDefault(true);

    auto *grade = new QGridLayout;
    const std::pair<TFormaCor *, QPushButton *> linhas[] = {{pShapeCorFundo, pBotaoCorDoFundo},
                                                           {pShapeCorGridMaior, pBotaoGridMaior},
                                                           {pShapeCorGridMenor, pBotaoGridMenor},
                                                           {pShapeCorTracado, pBotaoTracado}};
    int linha = 0;
    for (const auto &[forma, botao] : linhas) {
        grade->addWidget(forma, linha, 0);
        grade->addWidget(botao, linha++, 1);
    }
    grade->addWidget(Label1, linha++, 0, 1, 2);
    grade->addWidget(pComboBoxEspessura, linha++, 0, 1, 2);
    grade->setRowStretch(linha, 1);

    auto *corpo = new QHBoxLayout;
    corpo->addWidget(moldura, 0, Qt::AlignTop);
    corpo->addLayout(grade);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(pBotaoOk);
    botoes->addWidget(pBotaoCancelar);
    auto *principal = new QVBoxLayout(this);
    principal->addLayout(corpo);
    principal->addLayout(botoes);
    principal->setSizeConstraint(QLayout::SetFixedSize);

    SetButtonModalResult(pBotaoCancelar, platform::ui::mrCancel);
    connect(pBotaoOk, &QPushButton::clicked, this, &TpFrmConfigGraficos::pBotaoOkClick);
    connect(pBotaoCorDoFundo, &QPushButton::clicked, this, &TpFrmConfigGraficos::pBotaoCorDoFundoClick);
    connect(pBotaoGridMaior, &QPushButton::clicked, this, &TpFrmConfigGraficos::pBotaoGridMaiorClick);
    connect(pBotaoGridMenor, &QPushButton::clicked, this, &TpFrmConfigGraficos::pBotaoGridMenorClick);
    connect(pBotaoTracado, &QPushButton::clicked, this, &TpFrmConfigGraficos::pBotaoTracadoClick);
    connect(pComboBoxEspessura, &QComboBox::activated, this, &TpFrmConfigGraficos::pComboBoxEspessuraClick);
}

TpFrmConfigGraficos::~TpFrmConfigGraficos() = default;

void TpFrmConfigGraficos::showEvent(QShowEvent *event)
{
    FormShow();
    ModalDialog::showEvent(event);
}

void TpFrmConfigGraficos::FormShow()
{
    if (Grafico == nullptr)
        return;
    pGraficoEx->SetPlotAreaColor(Grafico->PlotAreaColor());
    pGraficoEx->SetMajorGridColor(Grafico->MajorGridColor());
    pGraficoEx->SetMinorGridColor(Grafico->MinorGridColor());
    pGraficoEx->SetPenColor(Grafico->PenColor());
    pGraficoEx->SetPenWidth(Grafico->PenWidth());
    // A width outside the list (from an edited settings file) selects nothing.
    pComboBoxEspessura->setCurrentIndex(pGraficoEx->PenWidth() - 1);
    DesenhaExemplo();
    pShapeCorFundo->SetBrushColor(pGraficoEx->PlotAreaColor());
    pShapeCorGridMaior->SetBrushColor(pGraficoEx->MajorGridColor());
    pShapeCorGridMenor->SetBrushColor(pGraficoEx->MinorGridColor());
    pShapeCorTracado->SetBrushColor(pGraficoEx->PenColor());
    setWindowTitle(platform::text::LoadStr(40012) + Grafico->Title());
}

namespace {

// Starts the colour chooser on the preview's colour; a confirmed colour goes to the preview
// (through `aplica`) and to the shape, and the preview is drawn again.
template <typename Aplica>
void AlteraCor(TpFrmConfigGraficos &d, TColor atual, TFormaCor &forma, Aplica aplica)
{
    const auto cor = platform::ui::ChooseColor(atual);
    if (!cor)
        return;
    aplica(*cor);
    forma.SetBrushColor(*cor);
    d.DesenhaExemplo();
}

} // namespace

void TpFrmConfigGraficos::pBotaoCorDoFundoClick()
{
    AlteraCor(*this, pGraficoEx->PlotAreaColor(), *pShapeCorFundo,
              [this](TColor c) { pGraficoEx->SetPlotAreaColor(c); });
}

void TpFrmConfigGraficos::pBotaoGridMaiorClick()
{
    AlteraCor(*this, pGraficoEx->MajorGridColor(), *pShapeCorGridMaior,
              [this](TColor c) { pGraficoEx->SetMajorGridColor(c); });
}

void TpFrmConfigGraficos::pBotaoGridMenorClick()
{
    AlteraCor(*this, pGraficoEx->MinorGridColor(), *pShapeCorGridMenor,
              [this](TColor c) { pGraficoEx->SetMinorGridColor(c); });
}

void TpFrmConfigGraficos::pBotaoTracadoClick()
{
    AlteraCor(*this, pGraficoEx->PenColor(), *pShapeCorTracado, [this](TColor c) { pGraficoEx->SetPenColor(c); });
}

void TpFrmConfigGraficos::pComboBoxEspessuraClick()
{
    pGraficoEx->SetPenWidth(pComboBoxEspessura->currentIndex() + 1);
    DesenhaExemplo();
}

void TpFrmConfigGraficos::pBotaoOkClick()
{
    if (Grafico != nullptr) {
        Grafico->SetPlotAreaColor(pGraficoEx->PlotAreaColor());
        Grafico->SetMajorGridColor(pGraficoEx->MajorGridColor());
        Grafico->SetMinorGridColor(pGraficoEx->MinorGridColor());
        Grafico->SetPenColor(pGraficoEx->PenColor());
        Grafico->SetPenWidth(pGraficoEx->PenWidth());
    }
    SetModalResult(platform::ui::mrOk);
}

void TpFrmConfigGraficos::DesenhaExemplo()
{
    pGraficoEx->Clear();
    pGraficoEx->MoveScaledTo(1, 1);
    pGraficoEx->LineScaledTo(2, 2);
    pGraficoEx->LineScaledTo(1, 3);
}

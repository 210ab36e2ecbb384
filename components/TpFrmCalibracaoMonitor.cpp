#include "components/TpFrmCalibracaoMonitor.h"

#include "components/TNAXCalibradorMonitor.h"
#include "platform/canvas/TCanvas.h"
#include "platform/canvas/TCanvasPanel.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace platform::canvas;

namespace {

int Arredonda(double v) { return static_cast<int>(v + 0.5); }

QFrame *Painel(QWidget *pai)
{
    auto *p = new QFrame(pai);
    p->setFrameShape(QFrame::StyledPanel);
    return p;
}

} // namespace

TpFrmCalibracaoMonitor::TpFrmCalibracaoMonitor(TNAXCalibradorMonitor &calibrador, QWidget *parent)
    : platform::ui::ModalDialog(parent), Calibrador(calibrador)
{
    setWindowTitle(QStringLiteral("Calibração Monitor"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    ImagemTeste = new TCanvasPanel(this);
    ImagemTeste->OnPaint = [this] {
        TCanvasPanel &p = *ImagemTeste;
        DesenhaFigura(p.Canvas(), p.width(), p.height(), Calibrador);
    };

    pPanelPrincipal = Painel(this);
    auto *principal = new QVBoxLayout(pPanelPrincipal);

    auto *panel1 = Painel(pPanelPrincipal);
    auto *label1 = new QLabel(QStringLiteral("Calibração Manual do Monitor de Vídeo"), panel1);
    label1->setAlignment(Qt::AlignCenter);
    label1->setWordWrap(true);
    QFont negrito = label1->font();
    negrito.setBold(true);
    label1->setFont(negrito);
    (new QVBoxLayout(panel1))->addWidget(label1);

    auto *panel2 = Painel(pPanelPrincipal);
    auto *label2 = new QLabel(
        QStringLiteral("\r • Para calibrar o monitor manualmente é necessário uma régua com precisão de "
                       "milímetros;\r • Para definir a largura, efetue a medida na horizontal da figura ao "
                       "lado;\r • Para definir a altura, efetue a medida na vertical da figura ao lado;\r • "
                       "Efetuar as medidas com base na linha amarela da figura;")
            .replace(QLatin1Char('\r'), QLatin1Char('\n')),
        panel2);
    label2->setWordWrap(true);
    label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    (new QVBoxLayout(panel2))->addWidget(label2);

    auto *panel3 = Painel(pPanelPrincipal);
    auto *l3 = new QVBoxLayout(panel3);
    l3->addWidget(new QLabel(QStringLiteral("Tipo de Calibração:"), panel3));
    pComboBoxTipoCalibracao = new QComboBox(panel3);
    pComboBoxTipoCalibracao->addItems({QStringLiteral("Automática"), QStringLiteral("Manual")});
    l3->addWidget(pComboBoxTipoCalibracao);
    const auto edicao = [this, panel3, l3](const QString &rotulo, QLabel *&label, QLineEdit *&edit) {
        label = new QLabel(rotulo, panel3);
        edit = new QLineEdit(panel3);
        edit->setMaxLength(4);
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), edit));
        edit->installEventFilter(this);
        l3->addWidget(label);
        l3->addWidget(edit);
    };
    edicao(QStringLiteral("Informe a Largura (mm):"), pLabelLargura, pEditLargura);
    edicao(QStringLiteral("Informe a Altura (mm):"), pLabelAltura, pEditAltura);
    pBotaoAplicar = new QPushButton(QStringLiteral("Aplicar"), panel3);
    l3->addWidget(pBotaoAplicar, 0, Qt::AlignHCenter);

    auto *panel4 = Painel(pPanelPrincipal);
    auto *l4 = new QHBoxLayout(panel4);
    pBotaoOK = new QPushButton(QStringLiteral("OK"), panel4);
    pBotaoCancelar = new QPushButton(QStringLiteral("Cancelar"), panel4);
    l4->addStretch();
    l4->addWidget(pBotaoOK);
    l4->addWidget(pBotaoCancelar);
    l4->addStretch();

    principal->addWidget(panel1);
    principal->addWidget(panel2, 1);
    principal->addWidget(panel3);
    principal->addWidget(panel4);

    SetButtonModalResult(pBotaoOK, platform::ui::mrOk);
    SetButtonModalResult(pBotaoCancelar, platform::ui::mrCancel);
    connect(pComboBoxTipoCalibracao, &QComboBox::activated, this,
            &TpFrmCalibracaoMonitor::pComboBoxTipoCalibracaoChange);
    connect(pBotaoAplicar, &QPushButton::clicked, this, &TpFrmCalibracaoMonitor::pBotaoAplicarClick);
    connect(pEditLargura, &QLineEdit::textChanged, this,
            [this](const QString &t) { Calibrador.AlteraTextoLargura(t); });
    connect(pEditAltura, &QLineEdit::textChanged, this,
            [this](const QString &t) { Calibrador.AlteraTextoAltura(t); });
}

TpFrmCalibracaoMonitor::~TpFrmCalibracaoMonitor() = default;

int TpFrmCalibracaoMonitor::IniciaCalibracao(TNAXCalibradorMonitor &calibrador, QWidget *parent)
{
    TpFrmCalibracaoMonitor dialogo(calibrador, parent);
    const int resultado = dialogo.ShowModal();
    if (resultado == platform::ui::mrOk)
        calibrador.GuardaConfiguracao();
    return resultado;
}

void TpFrmCalibracaoMonitor::showEvent(QShowEvent *event)
{
    pComboBoxTipoCalibracao->setCurrentIndex(Calibrador.FPegaTipoCalibracao());
    pEditLargura->setText(Calibrador.TextoLargura());
    pEditAltura->setText(Calibrador.TextoAltura());
    HabilitaEdicoes(Calibrador.FPegaTipoCalibracao() == Manual);
    Calibrador.AjustaLayout();
    AjustaLayout();
    ImagemTeste->Repaint();
    ModalDialog::showEvent(event);
}

void TpFrmCalibracaoMonitor::AjustaLayout()
{
    const TNAXCalibradorMonitor::TLayout &l = Calibrador.Layout();
    setFixedSize(l.larguraCliente, l.alturaCliente);
    ImagemTeste->setGeometry(l.figuraEsquerda, l.figuraTopo, l.figuraLargura, l.figuraAltura);
    pPanelPrincipal->setGeometry(l.larguraCliente - l.larguraPainelPrincipal, 0, l.larguraPainelPrincipal,
                                 l.alturaCliente);
}

void TpFrmCalibracaoMonitor::HabilitaEdicoes(bool habilita)
{
    pLabelLargura->setEnabled(habilita);
    pEditLargura->setEnabled(habilita);
    pLabelAltura->setEnabled(habilita);
    pEditAltura->setEnabled(habilita);
}

void TpFrmCalibracaoMonitor::pComboBoxTipoCalibracaoChange(int indice)
{
    const bool manual = indice == Manual;
    Calibrador.FAlteraTipoCalibracao(manual ? Manual : Automatica);
    HabilitaEdicoes(manual);
}

void TpFrmCalibracaoMonitor::pBotaoAplicarClick()
{
    Calibrador.Aplica();
    // The automatic calibration empties the edits.
    if (pEditLargura->text() != Calibrador.TextoLargura())
        pEditLargura->setText(Calibrador.TextoLargura());
    if (pEditAltura->text() != Calibrador.TextoAltura())
        pEditAltura->setText(Calibrador.TextoAltura());
    AjustaLayout();
    ImagemTeste->Repaint();
}

bool TpFrmCalibracaoMonitor::eventFilter(QObject *watched, QEvent *event)
{
    // Only the digits and backspace get into the size edits; keys without a character
    // (arrows, Delete, Tab) work as usual.
    if ((watched == pEditLargura || watched == pEditAltura) && event->type() == QEvent::KeyPress) {
        const QString texto = static_cast<QKeyEvent *>(event)->text();
        if (!texto.isEmpty()) {
            const QChar c = texto.at(0);
            const bool passa = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('\b');
            if (!passa)
                return true;
        }
    }
    return ModalDialog::eventFilter(watched, event);
}

void TpFrmCalibracaoMonitor::DesenhaFigura(TCanvas &canvas, int W, int H, const TNAXCalibradorMonitor &calibrador)
{
    constexpr TColor Fundo = 0x3C5A9C;
    canvas.Brush = TBrush{Fundo, bsSolid};
    canvas.FillRect(TRect{0, 0, W, H});

    canvas.Pen = TPen{0x00FFFF, 1, psSolid, pmCopy};
    canvas.Rectangle(Arredonda(0.03 * W), Arredonda(0.03 * H), Arredonda(0.97 * W), Arredonda(0.97 * H));

    const double c = 0.1 * W;
    const double d = 0.75 * H;
    canvas.Pen = TPen{clBlack, 1, psSolid, pmCopy};
    canvas.Rectangle(Arredonda(c), Arredonda(d), Arredonda(c + 250), Arredonda(d + 60));

    canvas.Font = TFont{QStringLiteral("Arial"), 11, clBlack, 0};
    const int x = static_cast<int>(1.1 * c);
    canvas.TextOut(x, static_cast<int>(1.02 * d),
                   QStringLiteral("Resolução (px): %1 x %2")
                       .arg(calibrador.PegaResolucaoHorizontal())
                       .arg(calibrador.PegaResolucaoVertical()));
    canvas.TextOut(x, static_cast<int>(1.02 * d + 20),
                   QStringLiteral("Tamanho Monitor (mm): %1 x %2")
                       .arg(static_cast<int>(calibrador.PegaTamanhoHorizontal()))
                       .arg(static_cast<int>(calibrador.PegaTamanhoVertical())));
}

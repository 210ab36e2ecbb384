#include "devices/TpFrmP300.h"

#include "platform/text/StringTable.h"
#include "platform/timer/MessageWait.h"
#include "platform/ui/MessageBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using platform::text::LoadStr;
using platform::text::StrId;
using namespace platform::ui;

TpFrmP300 *pFrmP300 = nullptr;

namespace {

// The model that has a maintenance dialog, and what its replies carry.
constexpr int ModeloPalvera300 = 10;
constexpr std::uint8_t Ack = 0x06;
constexpr std::uint8_t BitReservatorioBaixo = 0x10;
constexpr int TamanhoResposta = 5;
// The wait between the reset and the lubrication command.
constexpr int EsperaAntesDaLubrificacaoMs = 5000;

bool avisoExibido = false;

QLabel *Rotulo(QWidget *pai, const char *nome, const QString &texto)
{
    auto *l = new QLabel(texto, pai);
    l->setObjectName(QString::fromLatin1(nome));
    return l;
}

QPushButton *Botao(QWidget *pai, const char *nome, const char *texto)
{
    auto *b = new QPushButton(QString::fromUtf8(texto), pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    return b;
}

void NaoConectada()
{
    MessageBox(StrId(40690), "Kinvex", MessageIcon::Error, MessageButtons::Ok);
}

bool Pronta(const TEsteira *e)
{
    return e && (e->Resetada() || e->TimerAcionado());
}

} // namespace

TpFrmP300::TpFrmP300(QWidget *owner) : ModalDialog(owner)
{
    setObjectName(QStringLiteral("pFrmP300"));
    setWindowTitle(QString::fromUtf8("Configurações da P300"));

    pLabelAvisarHoras1 = Rotulo(this, "pLabelAvisarHoras1", QStringLiteral("Tempo total de uso da esteira:"));
    pLabelHoras = Rotulo(this, "pLabelHoras", QStringLiteral("0"));
    pLabelAvisarHoras2 = Rotulo(this, "pLabelAvisarHoras2", QStringLiteral("hora(s)."));
    Label2 = Rotulo(this, "Label2", QString::fromUtf8("Atenção"));
    QFont negrito = Label2->font();
    negrito.setBold(true);
    Label2->setFont(negrito);
    pLabelHoras->setFont(negrito);
    pLabelMensagem1 = Rotulo(this, "pLabelMensagem1", QString());
    pLabelMensagem1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    BotaoIgnorar = Botao(this, "BotaoIgnorar", "Ignorar");
    pBotaoLubrificar = Botao(this, "pBotaoLubrificar", "Lubrificar Agora");
    pBotaoLubrificar->setToolTip(QString::fromUtf8("Iniciar processo de lubrificação da esteira."));
    pBotaoReservatorioCheio = Botao(this, "pBotaoReservatorioCheio", "Reservatório Cheio");
    pBotaoReservatorioCheio->setToolTip(QString::fromUtf8("Avisa que o reservatório de silicone está cheio."));

    auto *coluna = new QVBoxLayout(this);
    coluna->setSizeConstraint(QLayout::SetFixedSize);
    auto *horas = new QHBoxLayout;
    horas->addWidget(pLabelAvisarHoras1);
    horas->addWidget(pLabelHoras);
    horas->addWidget(pLabelAvisarHoras2);
    horas->addStretch();
    coluna->addLayout(horas);
    coluna->addSpacing(8);
    coluna->addWidget(Label2);
    coluna->addWidget(pLabelMensagem1, 1);
    coluna->addSpacing(8);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(pBotaoLubrificar);
    botoes->addWidget(pBotaoReservatorioCheio);
    botoes->addStretch();
    botoes->addWidget(BotaoIgnorar);
    coluna->addLayout(botoes);

    connect(pBotaoLubrificar, &QPushButton::clicked, this, [this] { pBotaoLubrificarClick(); });
    connect(pBotaoReservatorioCheio, &QPushButton::clicked, this, [this] { pBotaoReservatorioCheioClick(); });
    connect(BotaoIgnorar, &QPushButton::clicked, this, [this] { BotaoIgnorarClick(); });
}

TpFrmP300::~TpFrmP300()
{
    if (pFrmP300 == this)
        pFrmP300 = nullptr;
}

TEsteira::TRespostaEvent TpFrmP300::ManipuladorResposta()
{
    QPointer<TpFrmP300> dialogo(this);
    return [dialogo](TEsteira *sender, const std::uint8_t *resposta, int quantidade) {
        if (dialogo)
            dialogo->Resposta(sender, resposta, quantidade);
    };
}

bool TpFrmP300::AvisoReservatorioExibido()
{
    return avisoExibido;
}

void TpFrmP300::EsqueceAvisoReservatorio()
{
    avisoExibido = false;
}

void TpFrmP300::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        FormShow();
    ModalDialog::showEvent(event);
}

void TpFrmP300::FormShow()
{
    const TEsteira *e = esteira_;
    const bool pronta = Pronta(e);
    if (e && e->LubrificacaoAutomatica()) {
        pBotaoLubrificar->setVisible(true);
        pBotaoReservatorioCheio->setVisible(true);
        if (ReservatorioBaixo) {
            Mensagem = LoadStr(40685) + LoadStr(40684) + LoadStr(40683) + LoadStr(40682);
            BotaoIgnorar->setText(LoadStr(40681));
        } else {
            Mensagem = LoadStr(40680) + LoadStr(40679);
            BotaoIgnorar->setText(LoadStr(40678));
        }
    } else {
        pBotaoLubrificar->setVisible(false);
        pBotaoReservatorioCheio->setVisible(false);
        Mensagem = LoadStr(40677) + (pronta ? QStringLiteral("Ok.") : LoadStr(40675));
        BotaoIgnorar->setText(LoadStr(40678));
    }
    pLabelMensagem1->setText(Mensagem);
    pLabelAvisarHoras1->setVisible(pronta);
    pLabelHoras->setVisible(pronta);
    pLabelAvisarHoras2->setVisible(pronta);
    adjustSize(); // the texts differ in length and lines
}

void TpFrmP300::pBotaoLubrificarClick()
{
    if (TEsteira *e = esteira_)
        e->RegistraJanela(this);
    if (MessageBox(StrId(40692), StrId(49941), MessageIcon::Question, MessageButtons::YesNo) != mrYes)
        return;
    // The driver is read again after each wait: the main window may replace it meanwhile.
    TEsteira *e = esteira_;
    if (!e || e->Modelo() != ModeloPalvera300 || !e->Reseta()) {
        NaoConectada();
        return;
    }
    (void)platform::timer::pauseWithMessages(EsperaAntesDaLubrificacaoMs, e->Relogio());
    e = esteira_;
    // Only an accepted command (or one the treadmill did not answer in time, which the driver
    // counts as done) is reported as started; a refusal or a lost link is not.
    if (!e || e->Lubrifica() != 0) {
        NaoConectada();
        return;
    }
    MessageBox(StrId(40691), "Kinvex", MessageIcon::Information, MessageButtons::Ok);
    close();
}

void TpFrmP300::pBotaoReservatorioCheioClick()
{
    if (!Pronta(esteira_)) {
        NaoConectada();
        return;
    }
    const QString pergunta = LoadStr(40689) + LoadStr(40688) + LoadStr(40687) + LoadStr(40686);
    if (MessageBox(pergunta, StrId(49972), MessageIcon::Warning, MessageButtons::YesNo) != mrYes)
        return;
    if (TEsteira *e = esteira_)
        (void)e->AvisaReservatorioCheio();
}

void TpFrmP300::BotaoIgnorarClick()
{
    close();
}

void TpFrmP300::Resposta(TEsteira *Sender, const std::uint8_t *Resposta, int Quantidade)
{
    if (!Sender || !Resposta || Quantidade < TamanhoResposta)
        return;
    if (Sender->LubrificacaoAutomatica() && Resposta[0] == 'l') {
        if (Resposta[1] == Ack)
            MessageBox(StrId(40674), "Kinvex", MessageIcon::Information, MessageButtons::Ok);
        else
            MessageBox(StrId(40673), "Kinvex", MessageIcon::Error, MessageButtons::Ok);
        close();
    }
    if (Resposta[0] == 'T' && Resposta[1] == Ack) {
        if (Sender->LubrificacaoAutomatica() && (Resposta[2] & BitReservatorioBaixo) && !avisoExibido) {
            avisoExibido = true;
            ReservatorioBaixo = true;
            show();
        } else {
            ReservatorioBaixo = false;
        }
        pLabelHoras->setText(QString::number((int(Resposta[3]) * 256 + int(Resposta[4])) * 2));
    }
}

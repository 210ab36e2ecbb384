/*
 * Leads the user through a treadmill lubrication run on three pages: warning, progress and end.
 * WM_LUBRIFICACAO drives it: 1 starts the run and its timer, 0 reports an error and ends it. While
 * the timer runs, each tick moves the dots and compares the elapsed time with the run's duration.
 * Both endings go through Finaliza, which stops the treadmill. podeFechar_ is the shared lock: it
 * is false during a run, and done then refuses to close the dialog.
 */
#include "devices/TpFrmLubrificacao.h"

#include "devices/TAnimacao.h"
#include "devices/TEsteira.h"
#include "platform/text/StringTable.h"
#include "platform/timer/WindowTimer.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageNumbers.h"
#include "platform/ui/WindowMessageHandlers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

using platform::text::LoadStr;
using platform::text::StrId;
using namespace platform::ui;

TpFrmLubrificacao *pFrmLubrificacao = nullptr;

namespace {

// A size of 0 keeps the label's own point size; a positive one replaces it.
QLabel *Texto(QWidget *pai, const char *texto, bool negrito = false, int tamanho = 0)
{
    auto *l = new QLabel(QString::fromUtf8(texto), pai);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setBold(negrito);
    if (tamanho > 0)
        f.setPointSize(tamanho);
    l->setFont(f);
    return l;
}

// The object name is the key MostraPagina searches by and PaginaAtual returns, and the page must
// be a direct child of the stack to be found.
QWidget *Pagina(QStackedWidget *notebook, const char *nome)
{
    auto *p = new QWidget(notebook);
    p->setObjectName(QString::fromLatin1(nome));
    notebook->addWidget(p);
    return p;
}

} // namespace

// The timer and the elapsed-time check use the same clock, so ticks and duration agree whichever
// clock is passed in.
TpFrmLubrificacao::TpFrmLubrificacao(QWidget *owner, platform::timer::Clock &clock)
    : ModalDialog(owner), clock_(clock), timer_(new platform::timer::WindowTimer(this, clock))
{
    setObjectName(QStringLiteral("pFrmLubrificacao"));
    setWindowTitle(QString::fromUtf8("Lubrificação Esteira Palvera 300"));
    setMinimumWidth(440);

    pNotebookFases = new QStackedWidget(this);
    pNotebookFases->setObjectName(QStringLiteral("pNotebookFases"));

    QWidget *inicio = Pagina(pNotebookFases, "Inicio");
    auto *colInicio = new QVBoxLayout(inicio);
    auto *aviso = Texto(inicio, "Aviso Importante", true, 12);
    aviso->setStyleSheet(QStringLiteral("color: #b00000"));
    colInicio->addWidget(aviso);
    colInicio->addWidget(Texto(inicio, "1. Não utilize a esteira durante a lubrificação."));
    colInicio->addWidget(Texto(inicio, "2. Mantenha a esteira livre, sem pessoas ou objetos sobre a lona."));
    colInicio->addWidget(Texto(inicio, "3. Aguarde o fim do processo antes de desligar a esteira."));
    colInicio->addStretch();
    Button1 = new QPushButton(QStringLiteral("Iniciar"), inicio);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Keeps Enter from starting the lubrication merely because the button has the focus.
    Button1->setAutoDefault(false);
    auto *linhaInicio = new QHBoxLayout;
    linhaInicio->addStretch();
    linhaInicio->addWidget(Button1);
    colInicio->addLayout(linhaInicio);

    QWidget *aguarde = Pagina(pNotebookFases, "Aguarde");
    auto *colAguarde = new QVBoxLayout(aguarde);
    colAguarde->addWidget(Texto(aguarde, "Este processo não pode ser interrompido!", true));
    colAguarde->addWidget(Texto(aguarde, "Lubrificando esteira", false, 12));
    Label11 = Texto(aguarde, "Aguarde ....");
    Label11->setObjectName(QStringLiteral("Label11"));
    colAguarde->addWidget(Label11);
    pCatraca = new TAnimacao(aguarde);
    pCatraca->setObjectName(QStringLiteral("pCatraca"));
    pCatraca->setFixedSize(96, 96);
    colAguarde->addWidget(pCatraca, 0, Qt::AlignHCenter);
    colAguarde->addStretch();

    QWidget *fim = Pagina(pNotebookFases, "Fim");
    auto *colFim = new QVBoxLayout(fim);
    colFim->addWidget(Texto(fim, "Lubrificação Concluída", true, 12));
    colFim->addWidget(Texto(fim, "A esteira encontra-se lubrificada e pronta para uso."));
    colFim->addStretch();
    Button2 = new QPushButton(QStringLiteral("Fechar"), fim);
    Button2->setObjectName(QStringLiteral("Button2"));
    auto *linhaFim = new QHBoxLayout;
    linhaFim->addStretch();
    linhaFim->addWidget(Button2);
    colFim->addLayout(linhaFim);

    auto *coluna = new QVBoxLayout(this);
    coluna->addWidget(pNotebookFases);

    // The timer is only prepared here; the start message enables it.
    timer_->SetInterval(IntervaloTimerMs);
    timer_->SetOnTimer([this] { TimerLubrificacaoTimer(); });
    connect(Button2, &QPushButton::clicked, this, [this] { close(); });
    auto *mensagens = new WindowMessageHandlers(this);
    mensagens->On(WM_LUBRIFICACAO, [this](quintptr w, qintptr) { WMLubrificacao(w); });
}

TpFrmLubrificacao::~TpFrmLubrificacao()
{
    // The tick handler captures this dialog, so the timer is stopped before the members it uses
    // are destroyed.
    timer_->SetEnabled(false);
    if (pFrmLubrificacao == this)
        pFrmLubrificacao = nullptr;
}

bool TpFrmLubrificacao::TimerAtivo() const
{
    return timer_->Enabled();
}

QString TpFrmLubrificacao::PaginaAtual() const
{
    const QWidget *p = pNotebookFases->currentWidget();
    return p ? p->objectName() : QString();
}

void TpFrmLubrificacao::MostraPagina(const char *nome)
{
    // A name that matches no page leaves the current one showing.
    if (auto *p = pNotebookFases->findChild<QWidget *>(QString::fromLatin1(nome), Qt::FindDirectChildrenOnly))
        pNotebookFases->setCurrentWidget(p);
}

void TpFrmLubrificacao::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Running FormShow then would go back to the first page and unlock closing in the
    // middle of a run.
    if (!event->spontaneous())
        FormShow();
    ModalDialog::showEvent(event);
}

void TpFrmLubrificacao::FormShow()
{
    pCatraca->CarregaRecurso(QStringLiteral("CATRACA1"));
    podeFechar_ = true;
    MostraPagina("Inicio");
}

void TpFrmLubrificacao::WMLubrificacao(quintptr wParam)
{
    // Values other than 1 and 0 are ignored.
    if (wParam == 1) {
        // The start time must be set before the timer is enabled, because each tick measures the
        // run from it.
        inicio_ = clock_.nowMs();
        pontos_ = 0;
        Label11->setText(LoadStr(29189));
        // The progress lives on its own page, and the run cannot be broken off from here.
        MostraPagina("Aguarde");
        // From here until Finaliza, done ignores every request to close.
        podeFechar_ = false;
        timer_->SetEnabled(true);
        pCatraca->SetAtivo(true);
    } else if (wParam == 0) {
        MessageBox(StrId(29190), "Kinvex", MessageIcon::Error, MessageButtons::Ok);
        MostraPagina("Fim");
        Finaliza();
    }
}

void TpFrmLubrificacao::TimerLubrificacaoTimer()
{
    // The base text gains a dot on each of three ticks, taking the count from 0 to 3; the fourth
    // tick restores the text and the count, and the cycle repeats.
    if (pontos_ > 2) {
        Label11->setText(LoadStr(29189));
        pontos_ = 0;
    } else {
        Label11->setText(Label11->text() + QLatin1Char('.'));
        ++pontos_;
    }
    // The time is looked at only on a tick and must exceed the duration, so the run ends on the
    // first tick after it has passed.
    if (inicio_ >= 0 && clock_.nowMs() - inicio_ > DuracaoLubrificacaoMs)
        Finaliza();
}

void TpFrmLubrificacao::Finaliza()
{
    // Stopped first, so no further tick can call this method again for the same run.
    timer_->SetEnabled(false);
    pCatraca->SetAtivo(false);
    pontos_ = 0;
    MostraPagina("Fim");
    // With no treadmill attached, the dialog's own state is still reset and closing is unlocked.
    if (TEsteira *e = esteira_) {
        e->AlteraVelocidade(0);
        e->AlteraInclinacao(0);
    }
    inicio_ = 0;
    podeFechar_ = true;
}

void TpFrmLubrificacao::done(int result)
{
    // Returning without calling the base class keeps the dialog open and drops the result.
    if (!podeFechar_)
        return;
    // The reply handler and the window registration are withdrawn before closing, so the treadmill
    // no longer reports to a dialog that has been dismissed.
    if (TEsteira *e = esteira_) {
        e->SetOnResposta({});
        e->RegistraJanela(nullptr);
    }
    ModalDialog::done(result);
}

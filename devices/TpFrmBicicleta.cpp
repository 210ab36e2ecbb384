/*
 * Builds the panel in code as a single column and ties each button to the modal result it answers
 * with. The two mode buttons are checkable and release each other, so the panel also shows which
 * mode is on. The constructor sets up everything, and the destructor withdraws the global pointer.
 */
#include "devices/TpFrmBicicleta.h"

#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TpFrmBicicleta *pFrmBicicleta = nullptr;

TpFrmBicicleta::TpFrmBicicleta(QWidget *owner) : ModalDialog(owner)
{
    setObjectName(QStringLiteral("pFrmBicicleta"));
    setWindowTitle(QString::fromUtf8("Controles do Cicloergômetro"));

    auto *coluna = new QVBoxLayout(this);
    pBotaoAvancaEstagio = new QPushButton(QString::fromUtf8("&Avançar estágio"), this);
    pBotaoAvancaEstagio->setObjectName(QStringLiteral("pBotaoAvancaEstagio"));
    // Dialog push buttons are auto-default unless told otherwise; turning it off keeps Enter on OK
    // instead of advancing the stage when this button has the focus.
    pBotaoAvancaEstagio->setAutoDefault(false);
    pBotaoAvancaEstagio->setMinimumWidth(160);
    // Flat speed buttons, as wide as the push buttons; each stays down while its mode is on.
    const auto rapido = [this](const char *nome, const char *texto) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setText(QString::fromUtf8(texto));
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return b;
    };
    pSpeedButtonCargaRepouso = rapido("pSpeedButtonCargaRepouso", "Carga de repouso");
    pSpeedButtonLimitacao = rapido("pSpeedButtonLimitacao", "Limitar");
    // One group in which at most one is down: pressing one releases the other.
    connect(pSpeedButtonCargaRepouso, &QToolButton::toggled, this, [this](bool down) {
        // Only a press acts. Releasing the other button emits its own toggled(false), which this
        // test ignores, so the two handlers do not chase each other, and both buttons may be up at
        // once.
        if (down)
            pSpeedButtonLimitacao->setChecked(false);
    });
    connect(pSpeedButtonLimitacao, &QToolButton::toggled, this, [this](bool down) {
        if (down)
            pSpeedButtonCargaRepouso->setChecked(false);
    });
    pBotaoOK = new QPushButton(QStringLiteral("&OK"), this);
    pBotaoOK->setObjectName(QStringLiteral("pBotaoOK"));
    pBotaoOK->setDefault(true);

    coluna->addWidget(pBotaoAvancaEstagio);
    coluna->addWidget(pSpeedButtonCargaRepouso);
    coluna->addWidget(pSpeedButtonLimitacao);
    coluna->addSpacing(6);
    coluna->addWidget(pBotaoOK);

    SetButtonModalResult(pBotaoAvancaEstagio, mrAvancaEstagio);
    SetButtonModalResult(pSpeedButtonCargaRepouso, mrCargaRepouso);
    SetButtonModalResult(pSpeedButtonLimitacao, mrLimitacao);
    SetButtonModalResult(pBotaoOK, platform::ui::mrOk);
}

TpFrmBicicleta::~TpFrmBicicleta()
{
    // Cleared only when it points to this panel, so destroying another instance leaves the
    // registered one reachable.
    if (pFrmBicicleta == this)
        pFrmBicicleta = nullptr;
}

/*
 * Builds the channel dialog, whose controls are themselves its data: the caller writes them before
 * showing it and reads them afterwards. The constructor creates the controls, arranges them, then
 * attaches the modal results and the colour handlers. Both colour buttons go through AlteraCor,
 * which changes nothing but the brush of a shape. OK has no handler of its own, as no input here
 * needs checking.
 */
#include "settings/TpFrmDialogoConfigCanal.h"

#include "platform/ui/Choosers.h"
#include "settings/ControlesConfiguracao.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TpFrmDialogoConfigCanal *pFrmDialogoConfigCanal = nullptr;

namespace {

// Starts the colour chooser on the shape's colour; a confirmed colour becomes its brush.
void AlteraCor(TFormaCor &forma)
{
    // The chooser returns an empty optional when no colour was confirmed, and the shape then keeps
    // its brush.
    if (const auto cor = platform::ui::ChooseColor(forma.BrushColor()))
        forma.SetBrushColor(*cor);
}

// Hands back the same pointer with its own type, so a control can be created, named and stored in
// one expression.
template <typename T>
T *Nomeado(T *widget, const char *nome)
{
    widget->setObjectName(QString::fromLatin1(nome));
    return widget;
}

} // namespace

TpFrmDialogoConfigCanal::TpFrmDialogoConfigCanal(QWidget *owner) : platform::ui::ModalDialog(owner)
{
    setObjectName(QStringLiteral("pFrmDialogoConfigCanal"));
    // The call replaces the whole set of flags, so the title bar and close button must be asked
    // for again. It stands in the constructor because changing the flags of a visible window hides
    // it.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    // Builds one colour group and delivers the shape and button through the reference parameters.
    // The group is their parent and the dialog is the group's, so Qt frees them together.
    const auto grupoCor = [this](const char *nomeGrupo, const QString &titulo, const char *nomeForma,
                                 TFormaCor *&forma, const char *nomeBotao, const QString &textoBotao,
                                 QPushButton *&botao) {
        auto *grupo = Nomeado(new QGroupBox(titulo, this), nomeGrupo);
        forma = Nomeado(new TFormaCor(grupo), nomeForma);
        forma->setFixedSize(65, 25);
        botao = Nomeado(new QPushButton(textoBotao, grupo), nomeBotao);
        auto *l = new QHBoxLayout(grupo);
        l->addWidget(forma);
        l->addWidget(botao);
        return grupo;
    };
    // Both buttons read "Alterar" but underline different letters, A here and T in the next group,
    // to keep their Alt keys apart from each other and from R, F, O and C below.
    GroupBox2 = grupoCor("GroupBox2", QStringLiteral("Cor do traçado na tela"), "pShapeCorTracadoTela",
                         pShapeCorTracadoTela, "pBotaoAlterarCorTela", QStringLiteral("&Alterar"),
                         pBotaoAlterarCorTela);
    GroupBox3 = grupoCor("GroupBox3", QStringLiteral("Cor do traçado na impressão"), "pShapeCorTracadoPapel",
                         pShapeCorTracadoPapel, "pBotaoAlterarCorPapel", QStringLiteral("Al&terar"),
                         pBotaoAlterarCorPapel);

    GroupBox1 = Nomeado(new QGroupBox(QStringLiteral("Sensibilidade"), this), "GroupBox1");
    pComboBoxSensibilidade = Nomeado(new QComboBox(GroupBox1), "pComboBoxSensibilidade");
    // The caller exchanges the item's index, not its text, so a new entry placed before the end
    // would change the meaning of the later ones.
    pComboBoxSensibilidade->addItems({QStringLiteral("5 mm/mV"), QStringLiteral("10 mm/mV"),
                                      QStringLiteral("20 mm/mV")});
    (new QVBoxLayout(GroupBox1))->addWidget(pComboBoxSensibilidade);

    pCheckBoxRitmo = Nomeado(new QCheckBox(QStringLiteral("Definir como canal de &ritmo"), this), "pCheckBoxRitmo");
    pCheckBoxFCMedia = Nomeado(
        new QCheckBox(QStringLiteral("Definir como canal básico para medida de &FC média"), this), "pCheckBoxFCMedia");

    pBotaoOK = Nomeado(new QPushButton(QStringLiteral("&OK"), this), "pBotaoOK");
    pBotaoCancelar = Nomeado(new QPushButton(QStringLiteral("&Cancelar"), this), "pBotaoCancelar");
    // Makes Enter act as OK.
    pBotaoOK->setDefault(true);

    auto *cores = new QHBoxLayout;
    cores->addWidget(GroupBox2);
    cores->addWidget(GroupBox3);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(pBotaoOK);
    botoes->addWidget(pBotaoCancelar);
    auto *principal = new QVBoxLayout(this);
    principal->addLayout(cores);
    principal->addWidget(GroupBox1);
    principal->addWidget(pCheckBoxRitmo);
    principal->addWidget(pCheckBoxFCMedia);
    principal->addLayout(botoes);
    // Ties the window to the layout's size hint: it follows the texts and the font, and the user
    // cannot resize it.
    principal->setSizeConstraint(QLayout::SetFixedSize);

    // The modal results do all the closing; the two colour buttons get none, so the dialog stays
    // open after a colour is chosen.
    SetButtonModalResult(pBotaoOK, platform::ui::mrOk);
    SetButtonModalResult(pBotaoCancelar, platform::ui::mrCancel);
    connect(pBotaoAlterarCorTela, &QPushButton::clicked, this, &TpFrmDialogoConfigCanal::pBotaoAlterarCorTelaClick);
    connect(pBotaoAlterarCorPapel, &QPushButton::clicked, this,
            &TpFrmDialogoConfigCanal::pBotaoAlterarCorPapelClick);
}

TpFrmDialogoConfigCanal::~TpFrmDialogoConfigCanal() = default;

// The new colour lives in the shape alone until the caller reads it after OK, so Cancel has
// nothing to undo.
void TpFrmDialogoConfigCanal::pBotaoAlterarCorTelaClick()
{
    AlteraCor(*pShapeCorTracadoTela);
}

void TpFrmDialogoConfigCanal::pBotaoAlterarCorPapelClick()
{
    AlteraCor(*pShapeCorTracadoPapel);
}

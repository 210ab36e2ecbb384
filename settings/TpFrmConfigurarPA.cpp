#include "settings/TpFrmConfigurarPA.h"

#include "platform/text/RegionalSettings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

TpFrmConfigurarPA *pFrmConfigurarPA = nullptr;

namespace {

// Digits only, and a value that fits one byte (0 to 255); empty is allowed while typing.
class ValidadorByte : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        if (input.isEmpty())
            return Intermediate;
        if (input.size() > 3)
            return Invalid;
        for (const QChar c : input)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Invalid;
        return input.toInt() <= 255 ? Acceptable : Invalid;
    }
};

template <typename T>
T *Nomeado(T *widget, const char *nome)
{
    widget->setObjectName(QString::fromLatin1(nome));
    return widget;
}

} // namespace

TpFrmConfigurarPA::TpFrmConfigurarPA(QWidget *owner, bool habilitado, std::uint8_t segundosAntes,
                                     std::uint8_t segundosDepois)
    : platform::ui::ModalDialog(owner), Habilitado(habilitado), SegundosAntes(segundosAntes),
      SegundosDepois(segundosDepois)
{
    setObjectName(QStringLiteral("pFrmConfigurarPA"));
    setWindowTitle(QStringLiteral("Avisos - Protocolos"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    pCheckBoxHabilitarAlertaDeRegistroIminente =
        Nomeado(new QCheckBox(QStringLiteral("Habilitar &Aviso"), this), "pCheckBoxHabilitarAlertaDeRegistroIminente");
    GroupBox1 = Nomeado(new QGroupBox(QStringLiteral("Aviso de Registro de Pressão Iminente"), this), "GroupBox1");
    const auto edicao = [this](const char *nomeLabel, const QString &texto, QLabel *&label, const char *nomeEdit,
                               QLineEdit *&edit) {
        label = Nomeado(new QLabel(texto, GroupBox1), nomeLabel);
        edit = Nomeado(new QLineEdit(GroupBox1), nomeEdit);
        edit->setMaxLength(3);
        edit->setFixedWidth(50);
        edit->setValidator(new ValidadorByte(edit));
        label->setBuddy(edit);
    };
    edicao("Label1", QStringLiteral("Segundos antes do Registro:"), Label1, "pEditSegundosAntesRegistro",
           pEditSegundosAntesRegistro);
    edicao("Label2", QStringLiteral("Segundos depois do Registro:"), Label2, "pEditSegundosDepoisRegistro",
           pEditSegundosDepoisRegistro);
    auto *grade = new QGridLayout(GroupBox1);
    grade->addWidget(Label1, 0, 0);
    grade->addWidget(pEditSegundosAntesRegistro, 0, 1);
    grade->addWidget(Label2, 1, 0);
    grade->addWidget(pEditSegundosDepoisRegistro, 1, 1);

    Button1 = Nomeado(new QPushButton(QStringLiteral("&OK"), this), "Button1");
    Button2 = Nomeado(new QPushButton(QStringLiteral("&Cancelar"), this), "Button2");
    Button1->setDefault(true);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(Button1);
    botoes->addWidget(Button2);
    auto *principal = new QVBoxLayout(this);
    principal->addWidget(pCheckBoxHabilitarAlertaDeRegistroIminente);
    principal->addWidget(GroupBox1);
    principal->addLayout(botoes);
    principal->setSizeConstraint(QLayout::SetFixedSize);

    // Any change of the check box, by the user or by FormShow, is its click.
    connect(pCheckBoxHabilitarAlertaDeRegistroIminente, &QCheckBox::toggled, this,
            &TpFrmConfigurarPA::pCheckBoxHabilitarAlertaDeRegistroIminenteClick);
    connect(Button1, &QPushButton::clicked, this, &TpFrmConfigurarPA::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TpFrmConfigurarPA::Button2Click);
}

TpFrmConfigurarPA::~TpFrmConfigurarPA() = default;

void TpFrmConfigurarPA::showEvent(QShowEvent *event)
{
    FormShow();
    ModalDialog::showEvent(event);
}

void TpFrmConfigurarPA::FormShow()
{
    pCheckBoxHabilitarAlertaDeRegistroIminente->setChecked(Habilitado);
    AtualizaControles();
}

void TpFrmConfigurarPA::pCheckBoxHabilitarAlertaDeRegistroIminenteClick()
{
    Habilitado = pCheckBoxHabilitarAlertaDeRegistroIminente->isChecked();
    AtualizaControles();
}

void TpFrmConfigurarPA::AtualizaControles()
{
    for (QWidget *w : std::initializer_list<QWidget *>{Label1, Label2, pEditSegundosAntesRegistro,
                                                       pEditSegundosDepoisRegistro})
        w->setEnabled(Habilitado);
    pEditSegundosAntesRegistro->setReadOnly(!Habilitado);
    pEditSegundosDepoisRegistro->setReadOnly(!Habilitado);
    if (Habilitado) {
        pEditSegundosAntesRegistro->setText(QString::number(SegundosAntes));
        pEditSegundosDepoisRegistro->setText(QString::number(SegundosDepois));
    } else {
        pEditSegundosAntesRegistro->clear();
        pEditSegundosDepoisRegistro->clear();
    }
}

void TpFrmConfigurarPA::Button1Click()
{
    if (Habilitado) {
        // The validator keeps both texts within 0..255; a text that does not convert (empty)
        // raises the conversion error before anything is taken, and the dialog stays open.
        const int antes = platform::text::StrToInt(pEditSegundosAntesRegistro->text());
        const int depois = platform::text::StrToInt(pEditSegundosDepoisRegistro->text());
        SegundosAntes = static_cast<std::uint8_t>(antes);
        SegundosDepois = static_cast<std::uint8_t>(depois);
    }
    SetModalResult(platform::ui::mrOk);
}

void TpFrmConfigurarPA::Button2Click()
{
    SetModalResult(platform::ui::mrCancel);
}

#include "patients/TfrmResolucaoDeConflitoDePaciente.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmResolucaoDeConflitoDePaciente::TfrmResolucaoDeConflitoDePaciente(QWidget *owner, const QString &nomeImportado)
    : ModalDialog(owner), NomeImportado(nomeImportado),
      LabelMensagem(new QLabel(QString::fromUtf8("O paciente do exame sendo importado já existe na base de dados"), this)),
      GroupBoxOpcoes(new QGroupBox(QString::fromUtf8("Selecione uma opção:"), this)),
      RadioButtonIntegrarAoPacienteExistente(
          new QRadioButton(QStringLiteral("Integrar o exame ao paciente existente"), GroupBoxOpcoes)),
      RadioButtonRenomearPacienteImportado(new QRadioButton(QStringLiteral("Alterar o nome do paciente:"), GroupBoxOpcoes)),
      EditNovoNomePaciente(new QLineEdit(GroupBoxOpcoes)), Ok(new QPushButton(QStringLiteral("Ok"), this)),
      Cancelar(new QPushButton(QStringLiteral("Cancelar"), this))
{
    setObjectName(QStringLiteral("frmResolucaoDeConflitoDePaciente"));
    setWindowTitle(QString::fromUtf8("Resolução de Conflitos"));
    // No system buttons: the dialog ends only through its own.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    RadioButtonIntegrarAoPacienteExistente->setObjectName(QStringLiteral("RadioButtonIntegrarAoPacienteExistente"));
    RadioButtonRenomearPacienteImportado->setObjectName(QStringLiteral("RadioButtonRenomearPacienteImportado"));
    EditNovoNomePaciente->setObjectName(QStringLiteral("EditNovoNomePaciente"));
    Ok->setObjectName(QStringLiteral("Ok"));
    Cancelar->setObjectName(QStringLiteral("Cancelar"));
    // The two options are set by hand, as their clicks say (no automatic exclusivity).
    RadioButtonIntegrarAoPacienteExistente->setAutoExclusive(false);
    RadioButtonRenomearPacienteImportado->setAutoExclusive(false);

    auto *opcoes = new QVBoxLayout(GroupBoxOpcoes);
    opcoes->addWidget(RadioButtonIntegrarAoPacienteExistente);
    opcoes->addWidget(RadioButtonRenomearPacienteImportado);
    opcoes->addWidget(EditNovoNomePaciente);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(Ok);
    botoes->addWidget(Cancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabelMensagem);
    layout->addWidget(GroupBoxOpcoes);
    layout->addLayout(botoes);

    SetButtonModalResult(Ok, platform::ui::mrOk);
    SetButtonModalResult(Cancelar, platform::ui::mrCancel);
    connect(Ok, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(RadioButtonIntegrarAoPacienteExistente, &QRadioButton::clicked, this, [this] { SelecionaIntegrar(); });
    connect(RadioButtonRenomearPacienteImportado, &QRadioButton::clicked, this, [this] { SelecionaRenomear(); });

    EditNovoNomePaciente->setText(NomeImportado);
    SelecionaIntegrar();
}

void TfrmResolucaoDeConflitoDePaciente::SelecionaIntegrar()
{
    Opcao = 0;
    RadioButtonIntegrarAoPacienteExistente->setChecked(true);
    RadioButtonRenomearPacienteImportado->setChecked(false);
    EditNovoNomePaciente->setEnabled(false);
}

void TfrmResolucaoDeConflitoDePaciente::SelecionaRenomear()
{
    Opcao = 1;
    RadioButtonRenomearPacienteImportado->setChecked(true);
    RadioButtonIntegrarAoPacienteExistente->setChecked(false);
    EditNovoNomePaciente->setEnabled(true);
}

void TfrmResolucaoDeConflitoDePaciente::OkClick()
{
    NovoNome = EditNovoNomePaciente->text();
}

TRespostaConflitoDePaciente TDialogoDeConflitoDePaciente::Mostra(const QString &nomeImportado)
{
    // Centred on the main window: Qt places a dialog over its owner.
    TfrmResolucaoDeConflitoDePaciente dialogo(QApplication::activeWindow(), nomeImportado);
    TRespostaConflitoDePaciente resposta;
    resposta.ResultadoModal = dialogo.ShowModal();
    resposta.Opcao = dialogo.GetOpcao();
    resposta.NovoNome = dialogo.GetNovoNome();
    return resposta;
}

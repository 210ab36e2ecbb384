/*
 * Lets the user choose between a local database file and one on a server, test the choice and save
 * it to the configuration file. FormShow loads the saved location into the fields, the radio
 * button handlers switch between the two groups, and TestaConexao tries the field values without
 * saving them. A successful test is what enables OK, whose handler then writes the same fields
 * back. The test runs on a worker that shares only a small result object with the window, so the
 * dialog keeps repainting and a late answer does no harm.
 */
#include "records/TpFrmConfigurarBaseDeDados.h"

#include "platform/db/DbError.h"
#include "platform/db/TSQLConnection.h"
#include "platform/ini/TIniFile.h"
#include "platform/paths/Paths.h"
#include "platform/text/Cp1252.h"
#include "platform/text/StringTable.h"
#include "platform/ui/Choosers.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TrabalhoForaDaJanela.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <memory>
#include <optional>

using platform::text::StrId;
using platform::ui::MessageBox;
using platform::ui::MessageButtons;
using platform::ui::MessageIcon;

TpFrmConfigurarBaseDeDados *pFrmConfigurarBaseDeDados = nullptr;

namespace {

// Shared by FormShow and pBotaoOKClick; with different sections a saved location would not show up
// again.
const QString SecaoBase = QStringLiteral("DataBase");

// The connection test's longest wait: the check that the server answers, then the client
// library's own connect, each bounded by the connection's time-out.
constexpr int LimiteDoTesteMs = (2 * platform::db::Connection::kConnectTimeoutSeconds + 10) * 1000;

// Returns the pointer it was given, so that a control can be created and named within the
// constructor's initialiser list.
template <typename T>
T *Nomeado(T *controle, const char *nome)
{
    controle->setObjectName(QString::fromLatin1(nome));
    return controle;
}

} // namespace

// Members are initialised in the order the class declares them, not the order written here.
// pGroupBoxPrincipal must therefore be declared before the two inner boxes, and those before the
// controls that take them as parent. The Qt parents delete the controls.
TpFrmConfigurarBaseDeDados::TpFrmConfigurarBaseDeDados(QWidget *parent)
    : ModalDialog(parent), pLabelMotivoFalha(Nomeado(new QLabel(this), "pLabelMotivoFalha")),
      pGroupBoxPrincipal(Nomeado(new QGroupBox(QStringLiteral("Tipo de acesso a base de dados"), this),
                                 "pGroupBoxPrincipal")),
      pGroupBoxLocal(Nomeado(new QGroupBox(pGroupBoxPrincipal), "pGroupBoxLocal")),
      pRadioButtonLocal(Nomeado(new QRadioButton(QStringLiteral("Local"), pGroupBoxLocal), "pRadioButtonLocal")),
      pLabelCaminhoLocal(Nomeado(new QLabel(QStringLiteral("Caminho:"), pGroupBoxLocal), "pLabelCaminhoLocal")),
      pEditCaminhoLocal(Nomeado(new QLineEdit(pGroupBoxLocal), "pEditCaminhoLocal")),
      pBotaoEscolherCaminho(Nomeado(new QPushButton(QStringLiteral("..."), pGroupBoxLocal), "pBotaoEscolherCaminho")),
      pGroupBoxRede(Nomeado(new QGroupBox(pGroupBoxPrincipal), "pGroupBoxRede")),
      pRadioButtonRede(Nomeado(new QRadioButton(QStringLiteral("Rede"), pGroupBoxRede), "pRadioButtonRede")),
      pLabelNomeServidor(
          Nomeado(new QLabel(QStringLiteral("Nome ou IP do Servidor:"), pGroupBoxRede), "pLabelNomeServidor")),
      pEditNomeServidor(Nomeado(new QLineEdit(pGroupBoxRede), "pEditNomeServidor")),
      pLabelCaminhoServidor(
          Nomeado(new QLabel(QStringLiteral("Caminho no Servidor:"), pGroupBoxRede), "pLabelCaminhoServidor")),
      pEditCaminhoServidor(Nomeado(new QLineEdit(pGroupBoxRede), "pEditCaminhoServidor")),
      pBotaoOK(Nomeado(new QPushButton(QStringLiteral("&OK"), this), "pBotaoOK")),
      pBotaoCancelar(Nomeado(new QPushButton(QStringLiteral("&Cancelar"), this), "pBotaoCancelar")),
      pBotaoTestar(Nomeado(new QPushButton(QStringLiteral("&Testar Conexão"), this), "pBotaoTestar"))
{
    setObjectName(QStringLiteral("pFrmConfigurarBaseDeDados"));
    setWindowTitle(QStringLiteral("Configurar Base de Dados"));

    pLabelMotivoFalha->setWordWrap(true);
    pLabelMotivoFalha->setVisible(false);
    // Each radio button sits in a box of its own; their handlers keep them exclusive.
    pRadioButtonLocal->setAutoExclusive(false);
    pRadioButtonRede->setAutoExclusive(false);
    pRadioButtonLocal->setChecked(true);
    pEditCaminhoLocal->setMinimumWidth(300);
    pBotaoEscolherCaminho->setFixedWidth(30);
    // OK stays disabled until TestaConexao has connected once.
    pBotaoOK->setEnabled(false);

    auto *local = new QGridLayout(pGroupBoxLocal);
    local->addWidget(pRadioButtonLocal, 0, 0, 1, 3);
    local->addWidget(pLabelCaminhoLocal, 1, 0);
    local->addWidget(pEditCaminhoLocal, 1, 1);
    local->addWidget(pBotaoEscolherCaminho, 1, 2);
    auto *rede = new QGridLayout(pGroupBoxRede);
    rede->addWidget(pRadioButtonRede, 0, 0, 1, 2);
    rede->addWidget(pLabelNomeServidor, 1, 0);
    rede->addWidget(pEditNomeServidor, 1, 1);
    rede->addWidget(pLabelCaminhoServidor, 2, 0);
    rede->addWidget(pEditCaminhoServidor, 2, 1);
    auto *principal = new QVBoxLayout(pGroupBoxPrincipal);
    principal->addWidget(pGroupBoxLocal);
    principal->addWidget(pGroupBoxRede);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(pBotaoTestar);
    botoes->addStretch();
    botoes->addWidget(pBotaoOK);
    botoes->addWidget(pBotaoCancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pLabelMotivoFalha);
    layout->addWidget(pGroupBoxPrincipal);
    layout->addLayout(botoes);
    // The fixed size follows the layout's size hint, so the dialog grows or shrinks when
    // SetMotivoFalha shows or hides its label.
    layout->setSizeConstraint(QLayout::SetFixedSize); // a dialog border

    // The result set for Cancel is not final: pBotaoCancelarClick can put mrNone in its place.
    SetButtonModalResult(pBotaoOK, platform::ui::mrOk);
    SetButtonModalResult(pBotaoCancelar, platform::ui::mrCancel);
    connect(pBotaoOK, &QPushButton::clicked, this, &TpFrmConfigurarBaseDeDados::pBotaoOKClick);
    connect(pBotaoCancelar, &QPushButton::clicked, this, &TpFrmConfigurarBaseDeDados::pBotaoCancelarClick);
    connect(pBotaoTestar, &QPushButton::clicked, this, &TpFrmConfigurarBaseDeDados::pBotaoTestarClick);
    connect(pBotaoEscolherCaminho, &QPushButton::clicked, this,
            &TpFrmConfigurarBaseDeDados::pBotaoEscolherCaminhoClick);
    // The user's click only: the program's own setChecked runs no handler.
    connect(pRadioButtonLocal, &QRadioButton::clicked, this, &TpFrmConfigurarBaseDeDados::pRadioButtonLocalClick);
    connect(pRadioButtonRede, &QRadioButton::clicked, this, &TpFrmConfigurarBaseDeDados::pRadioButtonRedeClick);
}

// An empty reason clears the label and hides it, so a dialog used again does not keep the text of
// an earlier failure.
void TpFrmConfigurarBaseDeDados::SetMotivoFalha(const QString &motivo)
{
    pLabelMotivoFalha->setText(motivo.isEmpty() ? QString()
                                                : QStringLiteral("A base de dados não pôde ser aberta:\n") + motivo);
    pLabelMotivoFalha->setVisible(!motivo.isEmpty());
}

void TpFrmConfigurarBaseDeDados::showEvent(QShowEvent *event)
{
    ModalDialog::showEvent(event);
    // Spontaneous events come from the window system, for instance when a minimised window is
    // restored. Reloading then would overwrite what the user has typed and move the dialog.
    if (!event->spontaneous()) {
        CentraNaJanelaPrincipal();
        FormShow();
    }
}

void TpFrmConfigurarBaseDeDados::CentraNaJanelaPrincipal()
{
    // Takes the first visible main window found; with none, the dialog stays where it was placed.
    for (QWidget *janela : QApplication::topLevelWidgets()) {
        if (janela != this && janela->isVisible() && qobject_cast<QMainWindow *>(janela)) {
            QRect area = frameGeometry();
            area.moveCenter(janela->frameGeometry().center());
            move(area.topLeft());
            return;
        }
    }
}

// The type is compared in upper case, so the "Local" and "Rede" that pBotaoOKClick writes match
// here. The key "Local" holds the path for both types: a local file for one, the path on the
// server for the other. A missing or unknown type changes nothing, which on a first show leaves
// the constructor's choice of Local with empty fields.
void TpFrmConfigurarBaseDeDados::FormShow()
{
    const platform::ini::TIniFile ini(TpDataModuleKinvexFirebird::CaminhoDBC());
    const QString tipo = ini.ReadString(SecaoBase, QStringLiteral("Tipo"), QString()).toUpper();
    if (tipo == QLatin1String("LOCAL")) {
        pRadioButtonLocal->setChecked(true);
        pRadioButtonRede->setChecked(false);
        pEditCaminhoLocal->setText(ini.ReadString(SecaoBase, QStringLiteral("Local"), QString()));
        pEditNomeServidor->clear();
        pEditCaminhoServidor->clear();
        pEditNomeServidor->setEnabled(false);
        pEditCaminhoServidor->setEnabled(false);
        pBotaoEscolherCaminho->setEnabled(true);
    } else if (tipo == QLatin1String("REDE")) {
        pRadioButtonRede->setChecked(true);
        pRadioButtonLocal->setChecked(false);
        pEditCaminhoServidor->setText(ini.ReadString(SecaoBase, QStringLiteral("Local"), QString()));
        pEditNomeServidor->setText(ini.ReadString(SecaoBase, QStringLiteral("Ip"), QString()));
        pEditCaminhoLocal->setEnabled(false);
        pBotaoEscolherCaminho->setEnabled(false);
    }
}

void TpFrmConfigurarBaseDeDados::EscolheArquivo()
{
    platform::ui::FileRequest pedido;
    pedido.kind = platform::ui::FileDialogKind::Open;
    pedido.filter = QStringLiteral("Base de Dados Kinvex (FDB)|*.FDB");
    // Without a chosen file the path already in the field is kept.
    if (const auto arquivo = platform::ui::ChooseFile(pedido))
        pEditCaminhoLocal->setText(QFileInfo(*arquivo).absoluteFilePath());
}

void TpFrmConfigurarBaseDeDados::pRadioButtonLocalClick()
{
    // With auto-exclusion off, a click on the button already selected turns it off, so it is set
    // again here. TestaConexao and pBotaoOKClick look only at this button and depend on exactly
    // one being selected.
    pRadioButtonLocal->setChecked(true);
    pRadioButtonRede->setChecked(false);
    pEditNomeServidor->clear();
    pEditCaminhoServidor->clear();
    pEditNomeServidor->setEnabled(false);
    pEditCaminhoServidor->setEnabled(false);
    // The chooser opens at once; the path edit and "..." stay as they are.
    EscolheArquivo();
}

// Counterpart of pRadioButtonLocalClick: the local path is cleared, so changing the type and back
// loses what was entered. The selected button is set again here for the same reason as there.
void TpFrmConfigurarBaseDeDados::pRadioButtonRedeClick()
{
    pRadioButtonRede->setChecked(true);
    pRadioButtonLocal->setChecked(false);
    pEditCaminhoLocal->clear();
    pBotaoEscolherCaminho->setEnabled(false);
    pEditNomeServidor->setEnabled(true);
    pEditCaminhoServidor->setEnabled(true);
}

void TpFrmConfigurarBaseDeDados::pBotaoEscolherCaminhoClick()
{
    EscolheArquivo();
}

void TpFrmConfigurarBaseDeDados::TestaConexao()
{
    // Without a configuration file the test ends with a warning and OK keeps its state.
    if (!QFileInfo::exists(TpDataModuleKinvexFirebird::CaminhoDBC())) {
        MessageBox(StrId(39343), StrId(49972), MessageIcon::Warning);
        return;
    }
    // The location from the fields, with the libraries and the account the program uses.
    TConfiguracaoDBC configuracao = TpDataModuleKinvexFirebird::LeConfiguracaoDBC();
    // (The click handlers keep exactly one of the two selected.)
    if (pRadioButtonLocal->isChecked()) {
        configuracao.Tipo = QStringLiteral("Local");
        configuracao.Local = pEditCaminhoLocal->text();
    } else {
        configuracao.Tipo = QStringLiteral("Rede");
        configuracao.Ip = pEditNomeServidor->text();
        configuracao.Local = pEditCaminhoServidor->text();
    }
    // The attempt runs off the window thread (a silent server takes the connection's time-out),
    // the dialog repainting meanwhile; its buttons wait for the answer.
    struct Tentativa {
        std::optional<QString> erro;
    };
    // Held jointly by this function and the worker's lambda. When the wait runs out, this function
    // returns while the attempt may still be running, and a local variable would be gone by the
    // time the worker stores its error. The configuration is captured by copy for the same reason,
    // and no widget is touched from the worker.
    auto tentativa = std::make_shared<Tentativa>();
    const auto tenta = [tentativa, configuracao] {
        // Errors are kept as text for the window thread to show, since an exception cannot cross
        // to it by itself. An empty result after a finished attempt therefore means that the
        // connection opened and closed.
        try {
            platform::db::TSQLConnection conexao;
            TpDataModuleKinvexFirebird::PreparaConexao(conexao, configuracao);
            conexao.Open();
            conexao.Close();
        } catch (const platform::db::EDatabaseError &erro) {
            tentativa->erro = platform::text::fromCp1252(erro.what());
        } catch (const std::exception &erro) {
            tentativa->erro = platform::text::fromCp1252(erro.what());
        }
    };
    // OK may be enabled from an earlier test, so its state is remembered and put back after the
    // wait. The outcome then decides: a failure disables it, a success enables it once the message
    // is closed.
    const bool okHabilitado = pBotaoOK->isEnabled();
    for (QPushButton *botao : {pBotaoOK, pBotaoCancelar, pBotaoTestar})
        botao->setEnabled(false);
    const bool terminou = ExecutaForaDaJanela(tenta, LimiteDoTesteMs);
    pBotaoOK->setEnabled(okHabilitado);
    pBotaoCancelar->setEnabled(true);
    pBotaoTestar->setEnabled(true);
    // An attempt still running is the worker's alone.
    const std::optional<QString> erro =
        terminou ? tentativa->erro : platform::db::ServerNotAnsweredMessage(configuracao.BaseDeDados());
    if (erro) {
        // A failure withdraws the permission an earlier successful test gave.
        pBotaoOK->setEnabled(false);
        MessageBox(*erro, StrId(49972), MessageIcon::Error);
        return;
    }
    MessageBox(StrId(39342), StrId(49972), MessageIcon::Information);
    pBotaoOK->setEnabled(true);
}

void TpFrmConfigurarBaseDeDados::pBotaoTestarClick()
{
    TestaConexao();
}

void TpFrmConfigurarBaseDeDados::pBotaoOKClick()
{
    // The product folder has to exist before the first value is written.
    platform::paths::CreateProductFolder();
    platform::ini::TIniFile ini(TpDataModuleKinvexFirebird::CaminhoDBC());
    if (pRadioButtonLocal->isChecked()) {
        ini.WriteString(SecaoBase, QStringLiteral("Tipo"), QStringLiteral("Local"));
        // Replaces a server address left from an earlier Rede configuration; FormShow does not
        // read this key for the local type.
        ini.WriteString(SecaoBase, QStringLiteral("Ip"), QStringLiteral("0.0.0.0"));
        ini.WriteString(SecaoBase, QStringLiteral("Local"), pEditCaminhoLocal->text());
    } else {
        ini.WriteString(SecaoBase, QStringLiteral("Tipo"), QStringLiteral("Rede"));
        ini.WriteString(SecaoBase, QStringLiteral("Ip"), pEditNomeServidor->text());
        ini.WriteString(SecaoBase, QStringLiteral("Local"), pEditCaminhoServidor->text());
    }
}

void TpFrmConfigurarBaseDeDados::pBotaoCancelarClick()
{
    // When the configuration is not mandatory, the button's mrCancel stands and the dialog closes
    // without a question. Otherwise the user must confirm, with No as the default, and any answer
    // but Yes sets mrNone, which keeps the dialog open.
    if (!configuracaoObrigatoria_)
        return;
    if (MessageBox(StrId(39347), StrId(49972), MessageIcon::Question, MessageButtons::YesNo, platform::ui::mrNo) !=
        platform::ui::mrYes)
        SetModalResult(platform::ui::mrNone);
}

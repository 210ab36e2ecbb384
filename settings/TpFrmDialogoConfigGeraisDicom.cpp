// The "Dicom" page's server tests: "Testar" of the worklist and of the sending server sends a
// DICOM verification with the edits as typed and shows "Online" or "Offline".

#include "settings/TpFrmDialogoConfigGerais.h"

#include "platform/dicom/DicomEcho.h"
#include "platform/text/Cp1252.h"
#include "platform/text/RegionalSettings.h"
#include "platform/ui/ExceptionBoundary.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The hourglass for the scope of a blocking call.
class CursorEspera {
public:
    // Qt keeps override cursors on an application-wide stack, so this push needs exactly one pop.
    // The destructor gives it even when the blocking call throws.
    CursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorEspera() { QApplication::restoreOverrideCursor(); }
    // A copy would pop a cursor it had not pushed.
    CursorEspera(const CursorEspera &) = delete;
    CursorEspera &operator=(const CursorEspera &) = delete;
};

// Both labels of a row start hidden, so no state is claimed before the first test. `nome` and
// `cor` are read as Latin-1, `texto` as UTF-8.
QLabel *Estado(QWidget *pai, const char *nome, const char *texto, const char *cor)
{
    auto *l = new QLabel(QString::fromUtf8(texto), pai);
    l->setObjectName(QString::fromLatin1(nome));
    l->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: bold; }").arg(QLatin1String(cor)));
    l->hide();
    return l;
}

// One server's test: no call without a host and a port (the result counts as 1); the port text
// must be a number (platform::EConvertError otherwise, the labels untouched).
void TestaServidor(const QLineEdit *servidor, const QLineEdit *porta, const QLineEdit *aeLocal,
                   const QLineEdit *aeChamado, QLabel *online, QLabel *offline)
{
    // Only 0 means online; starting at 1 makes an empty host or port show "Offline" without
    // touching the network.
    int resultado = 1;
    if (!servidor->text().isEmpty() && !porta->text().isEmpty()) {
        // Converted before the cursor changes and before the call, so a port such as "abc" leaves
        // the result of the previous test on screen. The exception ends in the click handler made
        // by CriaTestesDicom.
        const int numero = platform::text::StrToInt(porta->text());
        CursorEspera espera;
        resultado = platform::dicom::naxDcmEchoServer(platform::text::toCp1252(servidor->text()), numero,
                                                      platform::text::toCp1252(aeLocal->text()),
                                                      platform::text::toCp1252(aeChamado->text()));
    }
    online->setVisible(resultado == 0);
    offline->setVisible(resultado != 0);
}

} // namespace

void TpFrmDialogoConfigGerais::CriaTestesDicom(QFormLayout *worklist, QFormLayout *envio)
{
    // The label and button pointers come in by reference because the row fills the dialog's own
    // members, which the click methods later hand to TestaServidor.
    const auto linha = [this](QFormLayout *form, QLabel *&on, QLabel *&off, QPushButton *&botao, const char *nomeOn,
                              const char *nomeOff, const char *nomeBotao, void (TpFrmDialogoConfigGerais::*h)()) {
        QWidget *pai = form->parentWidget();
        auto *caixa = new QWidget(pai);
        auto *l = new QHBoxLayout(caixa);
        l->setContentsMargins(0, 0, 0, 0);
        on = Estado(caixa, nomeOn, "Online", "green");
        off = Estado(caixa, nomeOff, "Offline", "red");
        botao = new QPushButton(QStringLiteral("Testar"), caixa);
        botao->setObjectName(QString::fromLatin1(nomeBotao));
        // Keeps Enter typed in an edit from starting a test.
        botao->setAutoDefault(false);
        l->addWidget(on);
        l->addWidget(off);
        l->addStretch();
        l->addWidget(botao);
        form->addRow(QStringLiteral("Status do Servidor:"), caixa);
        // `botao` is captured by value, so the lambda holds the button itself and not the
        // reference parameter, which ends with this call. The catch is there because an exception
        // must not travel through Qt's signal delivery.
        connect(botao, &QPushButton::clicked, this, [this, botao, h] {
            try {
                (this->*h)();
            } catch (...) {
                platform::ui::HandleEscapedException(botao, std::current_exception());
            }
        });
    };
    linha(worklist, pLabelOnWorklist, pLabelOffWorklist, pButtonTestarWorklist, "pLabelOnWorklist",
          "pLabelOffWorklist", "pButtonTestarWorklist", &TpFrmDialogoConfigGerais::pButtonTestarWorklistClick);
    linha(envio, pLabelOnEnvio, pLabelOffEnvio, pButtonTestarEnvio, "pLabelOnEnvio", "pLabelOffEnvio",
          "pButtonTestarEnvio", &TpFrmDialogoConfigGerais::pButtonTestarEnvioClick);
}

void TpFrmDialogoConfigGerais::pButtonTestarWorklistClick()
{
    TestaServidor(pEditServidorWorklist, pEditPortaServidorWorklist, pEditLocalAEWorklist, pEditCalledAEWorklist,
                  pLabelOnWorklist, pLabelOffWorklist);
}

void TpFrmDialogoConfigGerais::pButtonTestarEnvioClick()
{
    TestaServidor(pEditServidorEnvio, pEditPortaServidorEnvio, pEditLocalAEEnvio, pEditCalledAEEnvio, pLabelOnEnvio,
                  pLabelOffEnvio);
}

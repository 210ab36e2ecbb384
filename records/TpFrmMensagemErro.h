#pragma once
// TpFrmMensagemErro: the window that reports a database error, which this workstation treats
// as fatal. The report names the error, the dataset and the place in the caller's source; the
// user may print it. Each report is appended to the log WINKVX.LOG before the window shows it;
// closing the window by any means (Sair, Escape, the title bar) ends the program with a non-zero
// exit code through platform::ui::EndProcess.
//
// Window thread only.

#include "platform/ui/ModalDialog.h"

#include <QFile>
#include <QString>
#include <exception>

class QPlainTextEdit;
class QPrinter;
class QPushButton;

class TpFrmMensagemErro : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    // The program's exit code after a database error.
    static constexpr int CodigoSaida = 1;

    // Window thread, like every member. Made hidden, with no parent: the data module creates
    // it and owns it. The print button is enabled only when a printer is installed.
    explicit TpFrmMensagemErro(QWidget *parent = nullptr);

    // Opens the log at `caminho` for appending, keeping what it holds, and keeps it open for the
    // window's life; makes the file and any missing folder above it (the product folder) when
    // needed. Raises platform::paths::EPathError, naming the path, when that fails.
    void AbreArquivoLog(const QString &caminho);

    // Fills the report (the error's message; "Tabela : " with the component name without its
    // first 14 characters, the "pClientDataSet" prefix; the caller's unit; its line), appends it
    // to the log (a line under it says so when that fails) and shows the window modally, centred on the main window. Closing it ends the program, so this
    // returns only when a test's process terminator returns. A report made while the window
    // shows one is added below it and waits, like the first, for the window to close.
    void MostraErro(const std::exception &erro, const QString &nomeComponente, const QString &unidade, int linha);

    // Appends lines to the log (on disk when this returns) without showing anything; false
    // when they could not be written.
    bool RegistraNoLog(const QStringList &linhas) { return GravaNoLog(linhas).isEmpty(); }

    // Prints the report on `impressora` as one page: 12 points, line i (from 1) at x = 100 and
    // y = (height of the line's text + 10) * i in printer units; what does not fit is lost.
    // Returns false when the printer could not start the job.
    bool Imprime(QPrinter &impressora);

    // The window's controls, owned by it.
    QPlainTextEdit *const pMemoMensagem;
    QPushButton *const pBotaoSair;
    QPushButton *const pBotaoImprimir;

    // Closing by any means ends the program.
    void done(int result) override;

private:
    void pBotaoSairClick();
    void pBotaoImprimirClick();
    void FormClose();
    void CentraNaJanelaPrincipal();
    QStringList LinhasDoRelatorio() const;
    // Appends the lines to the log, on disk; empty when done, else the sentence telling so.
    QString GravaNoLog(const QStringList &linhas);

    QFile ArquivoLog;
};

// The one window of the run, created by the data module's constructor and owned by it; null
// before that. Window thread only.
extern TpFrmMensagemErro *pFrmMensagemErro;

#include "records/TpFrmMensagemErro.h"

#include "platform/paths/Paths.h"
#include "platform/text/Cp1252.h"
#include "platform/text/StringTable.h"
#include "platform/ui/ExceptionBoundary.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>
#include <unistd.h>

using platform::text::LoadStr;

TpFrmMensagemErro *pFrmMensagemErro = nullptr;

namespace {

// The dataset components are named "pClientDataSet" + the table: the report names the table.
constexpr int TamanhoPrefixoComponente = 14;

[[noreturn]] void FalhaArquivo(const QString &mensagem)
{
    throw platform::paths::EPathError(platform::text::toCp1252(mensagem));
}

} // namespace

TpFrmMensagemErro::TpFrmMensagemErro(QWidget *parent)
    : ModalDialog(parent), pMemoMensagem(new QPlainTextEdit(this)), pBotaoSair(new QPushButton(this)),
      pBotaoImprimir(new QPushButton(this))
{
    setObjectName(QStringLiteral("pFrmMensagemErro"));
    setWindowTitle(QStringLiteral("Erro na Base de Dados"));

    pMemoMensagem->setObjectName(QStringLiteral("pMemoMensagem"));
    pMemoMensagem->setReadOnly(true);
    pMemoMensagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // long lines wrap
    pBotaoSair->setObjectName(QStringLiteral("pBotaoSair"));
    pBotaoSair->setText(QStringLiteral("&Sair"));
    pBotaoSair->setDefault(true);
    pBotaoImprimir->setObjectName(QStringLiteral("pBotaoImprimir"));
    pBotaoImprimir->setText(QStringLiteral("&Imprimir mensagem"));
    pBotaoImprimir->setEnabled(!QPrinterInfo::availablePrinterNames().isEmpty());

    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(pBotaoSair);
    botoes->addWidget(pBotaoImprimir);
    botoes->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pMemoMensagem);
    layout->addLayout(botoes);

    // A dialog border: the window keeps its size.
    setFixedSize(460, 200);

    connect(pBotaoSair, &QPushButton::clicked, this, &TpFrmMensagemErro::pBotaoSairClick);
    connect(pBotaoImprimir, &QPushButton::clicked, this, &TpFrmMensagemErro::pBotaoImprimirClick);
}

void TpFrmMensagemErro::AbreArquivoLog(const QString &caminho)
{
    // The product folder may not exist yet on the first start.
    const QString pasta = QFileInfo(caminho).absolutePath();
    if (!QDir().mkpath(pasta))
        FalhaArquivo(QStringLiteral("Não foi possível criar a pasta %1.").arg(QDir::toNativeSeparators(pasta)));
    if (ArquivoLog.isOpen())
        ArquivoLog.close();
    ArquivoLog.setFileName(caminho);
    if (!ArquivoLog.open(QIODevice::ReadWrite | QIODevice::Append))
        FalhaArquivo(QStringLiteral("Não foi possível abrir ou criar o arquivo %1: %2.")
                         .arg(QDir::toNativeSeparators(caminho), ArquivoLog.errorString()));
}

void TpFrmMensagemErro::MostraErro(const std::exception &erro, const QString &nomeComponente, const QString &unidade,
                                   int linha)
{
    QString mensagem = platform::text::fromCp1252(erro.what());
    mensagem.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList linhas{
        mensagem,
        LoadStr(49953) + nomeComponente.mid(TamanhoPrefixoComponente),
        LoadStr(49950) + unidade,
        LoadStr(49949) + QString::number(linha),
    };
    // The report reaches the log before the window shows: a program killed while the window
    // is up loses nothing. When it cannot be written, the window says so.
    const QString falhaLog = GravaNoLog(linhas);
    if (!falhaLog.isEmpty())
        linhas << falhaLog;
    if (isVisible()) {
        // Another error while the window is up (a timer's dataset operation): its report goes
        // below the first, and its caller waits for the end as well.
        pMemoMensagem->appendPlainText(linhas.join(u'\n'));
        QEventLoop espera;
        connect(this, &QDialog::finished, &espera, &QEventLoop::quit);
        espera.exec();
        return;
    }
    pMemoMensagem->setPlainText(linhas.join(u'\n'));
    CentraNaJanelaPrincipal();
    ShowModal();
}

QString TpFrmMensagemErro::GravaNoLog(const QStringList &linhas)
{
    QByteArray bytes;
    for (const QString &linha : linhas) {
        bytes += QByteArray::fromStdString(platform::text::toCp1252(linha));
        bytes += "\r\n";
    }
    // On disk at once: the program ends when the window closes, and may be killed before.
    if (ArquivoLog.isOpen() && ArquivoLog.write(bytes) == bytes.size() && ArquivoLog.flush()
        && ::fsync(ArquivoLog.handle()) == 0)
        return {};
    const QString motivo = ArquivoLog.isOpen() ? ArquivoLog.errorString() : QStringLiteral("arquivo não aberto");
    qCritical("Kinvex: the database error report could not be written to the log %s:\n%s",
              qUtf8Printable(ArquivoLog.fileName()), qUtf8Printable(linhas.join(u'\n')));
    return QStringLiteral("Este erro não pôde ser gravado no arquivo de registro %1 (%2).")
        .arg(QDir::toNativeSeparators(ArquivoLog.fileName().isEmpty() ? QStringLiteral("WINKVX.LOG")
                                                                      : ArquivoLog.fileName()),
             motivo);
}

void TpFrmMensagemErro::CentraNaJanelaPrincipal()
{
    for (QWidget *janela : QApplication::topLevelWidgets()) {
        if (janela != this && janela->isVisible() && qobject_cast<QMainWindow *>(janela)) {
            winId(); // the window's frame is known once it exists
            QRect area = frameGeometry();
            area.moveCenter(janela->frameGeometry().center());
            move(area.topLeft());
            return;
        }
    }
}

QStringList TpFrmMensagemErro::LinhasDoRelatorio() const
{
    const QString texto = pMemoMensagem->toPlainText();
    return texto.isEmpty() ? QStringList() : texto.split(u'\n');
}

bool TpFrmMensagemErro::Imprime(QPrinter &impressora)
{
    // Qt takes the job's title when the job starts.
    impressora.setDocName(LoadStr(28041));
    QPainter pintor;
    if (!pintor.begin(&impressora))
        return false;
    QFont fonte = pintor.font();
    fonte.setPointSize(12);
    pintor.setFont(fonte);
    const QFontMetrics metricas = pintor.fontMetrics();
    int i = 1;
    for (const QString &linha : LinhasDoRelatorio()) {
        // (x, y) is the top left of the line's text.
        const int y = (metricas.height() + 10) * i;
        pintor.drawText(QPoint(100, y + metricas.ascent()), linha);
        ++i;
    }
    return pintor.end();
}

void TpFrmMensagemErro::pBotaoImprimirClick()
{
    QPrinter impressora; // the current (default) printer
    if (!Imprime(impressora))
        qWarning("Kinvex: the printer %s did not start the job", qUtf8Printable(impressora.printerName()));
}

void TpFrmMensagemErro::pBotaoSairClick()
{
    close();
}

void TpFrmMensagemErro::done(int result)
{
    if (isVisible())
        FormClose();
    ModalDialog::done(result);
}

void TpFrmMensagemErro::FormClose()
{
    // The reports are in the log already (MostraErro wrote each before showing it).
    platform::ui::EndProcess(CodigoSaida);
}

#include "monitor/TpFrmSplashKinvex.h"

#include "components/TNAXCGauge.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

TpFrmSplashKinvex *pFrmSplashKinvex = nullptr;

TpFrmSplashKinvex::TpFrmSplashKinvex(QWidget *owner) : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName("pFrmSplashKinvex");
    // Not the main window's title: scripts and people tell the two apart by it.
    setWindowTitle("Kinvex - Iniciando");
    setFixedSize(420, 260);
    auto *fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    Panel1->setAutoFillBackground(true);
    QPalette p = Panel1->palette();
    p.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(p);
    fora->addWidget(Panel1);
    auto *l = new QVBoxLayout(Panel1);
    pImage = new QLabel(Panel1);
    pImage->setObjectName("pImage");
    pImage->setAlignment(Qt::AlignCenter);
    QFont grande = pImage->font();
    grande.setPointSize(28);
    grande.setBold(true);
    pImage->setFont(grande);
    pImage->setText("Kinvex");
    pImage->setStyleSheet("color: #A01010;");
    l->addWidget(pImage, 1);
    pLabelMensagem = new QLabel(QString::fromUtf8("Iniciando o eletrocardiógrafo..."), Panel1);
    pLabelMensagem->setObjectName("pLabelMensagem");
    l->addWidget(pLabelMensagem);
    pDSProgress = new TNAXCGauge(Panel1);
    pDSProgress->setObjectName("pDSProgress");
    pDSProgress->SetKind(gkHorizontalBar);
    pDSProgress->SetMinValue(0);
    pDSProgress->SetMaxValue(100);
    pDSProgress->SetForeColor(platform::canvas::clNavy);
    pDSProgress->setFixedHeight(18);
    l->addWidget(pDSProgress);
    LabelVersao = new QLabel("-.-.-.-", Panel1);
    LabelVersao->setObjectName("LabelVersao");
    LabelVersao->setAlignment(Qt::AlignRight);
    l->addWidget(LabelVersao);
    LabelVersao->setText(GetKinvexVersion());
}

QString TpFrmSplashKinvex::VersaoDeTexto(const char *versao)
{
    const QString naoHa = QStringLiteral("?.?.?.?");
    if (versao == nullptr || *versao == '\0')
        return naoHa;
    QStringList partes = QString::fromLatin1(versao).split('.');
    if (partes.size() > 4)
        return naoHa;
    QStringList numeros;
    for (const QString &parte : partes) {
        bool ok = false;
        const uint n = parte.toUInt(&ok);
        if (!ok || n > 0xFFFF)
            return naoHa;
        numeros << QString::number(n);
    }
    while (numeros.size() < 4)
        numeros << QStringLiteral("0");
    return numeros.join('.');
}

QString TpFrmSplashKinvex::GetKinvexVersion()
{
#ifdef KINVEX_VERSION
    return VersaoDeTexto(KINVEX_VERSION);
#else
    return VersaoDeTexto(nullptr);
#endif
}

std::function<void(int)> &TpFrmSplashKinvex::ObservadorProgresso()
{
    static std::function<void(int)> observador;
    return observador;
}

void TpFrmSplashKinvex::AlteraProgresso(std::uint8_t posicao, const QString &texto)
{
    if (!texto.isEmpty()) {
        pLabelMensagem->setText(texto);
        pLabelMensagem->repaint();
    }
    posicao_ = posicao;
    pDSProgress->SetProgress(posicao);
    if (ObservadorProgresso())
        ObservadorProgresso()(posicao);
    QApplication::processEvents();
}

void TpFrmSplashKinvex::IncrementaProgresso(int passo, const QString &texto)
{
    AlteraProgresso(static_cast<std::uint8_t>((Posicao() + passo) & 0xFF), texto);
}

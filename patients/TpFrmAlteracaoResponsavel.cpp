#include "patients/TpFrmAlteracaoResponsavel.h"

#include "patients/TGradeEditavel.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/ui/DBControlBindings.h"
#include "platform/text/StringTable.h"
#include "platform/ui/Choosers.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace platform::db;
using platform::text::StrId;

TpFrmAlteracaoResponsavel *pFrmAlteracaoResponsavel = nullptr;

namespace {
const QString Unidade = QStringLiteral("frmAlteracaoResponsavel");
}

TpFrmAlteracaoResponsavel::TpFrmAlteracaoResponsavel(QWidget *owner)
    : ModalDialog(owner), pLabelNome(new QLabel(QStringLiteral("Nome"), this)),
      pDBEditNomeResponsavel(new QLineEdit(this)), pLabelCRM(new QLabel(QStringLiteral("CRM"), this)),
      pDBEditCRMResponsavel(new QLineEdit(this)),
      pGroupBoxLogotipo(new QGroupBox(QString::fromUtf8("Assinatura Digital do Responsável  (400 x 100  pontos)"), this)),
      pDBImageAssinaturaResponsavel(new QLabel(pGroupBoxLogotipo)), Button1(new QPushButton(QStringLiteral("Ok"), this)),
      Button2(new QPushButton(QStringLiteral("Cancelar"), this)),
      Button3(new QPushButton(QStringLiteral("Alterar Assinatura"), this))
{
    setObjectName(QStringLiteral("pFrmAlteracaoResponsavel"));
    setWindowTitle(QString::fromUtf8("Cadastro de Responsável"));
    pDBEditNomeResponsavel->setObjectName(QStringLiteral("pDBEditNomeResponsavel"));
    pDBEditCRMResponsavel->setObjectName(QStringLiteral("pDBEditCRMResponsavel"));
    pGroupBoxLogotipo->setObjectName(QStringLiteral("pGroupBoxLogotipo"));
    pDBImageAssinaturaResponsavel->setObjectName(QStringLiteral("pDBImageAssinaturaResponsavel"));
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3->setObjectName(QStringLiteral("Button3"));
    // The picture is drawn stretched over a box of the signature's largest size.
    pDBImageAssinaturaResponsavel->setFixedSize(LarguraMaximaAssinatura, AlturaMaximaAssinatura);
    pDBImageAssinaturaResponsavel->setFrameShape(QFrame::Box);
    pDBImageAssinaturaResponsavel->setAutoFillBackground(true);
    pDBImageAssinaturaResponsavel->setBackgroundRole(QPalette::Base);

    auto *campos = new QGridLayout;
    campos->addWidget(pLabelNome, 0, 0);
    campos->addWidget(pDBEditNomeResponsavel, 1, 0);
    campos->addWidget(pLabelCRM, 0, 1);
    campos->addWidget(pDBEditCRMResponsavel, 1, 1);
    campos->setColumnStretch(0, 3);
    campos->setColumnStretch(1, 1);
    auto *grupo = new QVBoxLayout(pGroupBoxLogotipo);
    grupo->addWidget(pDBImageAssinaturaResponsavel, 0, Qt::AlignCenter);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(Button3);
    botoes->addStretch();
    botoes->addWidget(Button1);
    botoes->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(campos);
    layout->addWidget(pGroupBoxLogotipo);
    layout->addLayout(botoes);

    TClientDataSet &r = Responsaveis();
    new DBEditBinding(pDBEditNomeResponsavel, r, QStringLiteral("Nome"));
    new DBEditBinding(pDBEditCRMResponsavel, r, QStringLiteral("CRM"));
    assinatura_ = new DBImageBinding(pDBImageAssinaturaResponsavel, r, QStringLiteral("Assinatura"));

    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);
    Button3->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { CancelaEFecha(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
}

TpFrmAlteracaoResponsavel::~TpFrmAlteracaoResponsavel()
{
    if (filtrando_)
        qApp->removeEventFilter(this);
}

const QImage &TpFrmAlteracaoResponsavel::Assinatura() const
{
    return assinatura_->Picture();
}

TClientDataSet &TpFrmAlteracaoResponsavel::Responsaveis() const
{
    return pDataModuleKinvexFirebird->pClientDataSetResponsaveis;
}

void TpFrmAlteracaoResponsavel::showEvent(QShowEvent *event)
{
    ModalDialog::showEvent(event);
    // The form sees the keys first (Escape anywhere in it).
    if (!filtrando_) {
        qApp->installEventFilter(this);
        filtrando_ = true;
    }
    FormShow();
}

void TpFrmAlteracaoResponsavel::hideEvent(QHideEvent *event)
{
    if (filtrando_) {
        qApp->removeEventFilter(this);
        filtrando_ = false;
    }
    ModalDialog::hideEvent(event);
}

bool TpFrmAlteracaoResponsavel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && (w == this || isAncestorOf(w))) {
            CancelaEFecha();
            return true;
        }
    }
    return ModalDialog::eventFilter(watched, event);
}

void TpFrmAlteracaoResponsavel::FormShow()
{
    TClientDataSet &r = Responsaveis();
    if (r.Active() && !biblioteca::Editando(r))
        biblioteca::Executa(r, Unidade, __LINE__, [&] { r.Edit(); });
}

void TpFrmAlteracaoResponsavel::Button1Click()
{
    TClientDataSet &r = Responsaveis();
    // The name's rule refuses an empty one (and said so): the dialog stays with the row pending.
    if (!biblioteca::GravaPendente(r, Unidade, __LINE__))
        return;
    SetModalResult(platform::ui::mrOk);
}

void TpFrmAlteracaoResponsavel::CancelaEFecha()
{
    TClientDataSet &r = Responsaveis();
    if (biblioteca::Editando(r))
        biblioteca::Executa(r, Unidade, __LINE__, [&] { r.Cancel(); });
    done(platform::ui::mrCancel);
}

void TpFrmAlteracaoResponsavel::Button3Click()
{
    using namespace platform::ui;
    FileRequest pedido;
    pedido.kind = FileDialogKind::Open;
    pedido.filter = QStringLiteral("Arquivos BMP|*.bmp");
    const std::optional<QString> arquivo = ChooseFile(pedido);
    if (!arquivo)
        return;
    // A file that cannot be read as a picture leaves the signature as it was, without a word.
    QByteArray bytes;
    QImage imagem;
    {
        QFile f(*arquivo);
        if (!f.open(QIODevice::ReadOnly))
            return;
        bytes = f.readAll();
        if (!imagem.loadFromData(bytes, "BMP"))
            return;
    }
    TClientDataSet &r = Responsaveis();
    biblioteca::Executa(r, Unidade, __LINE__, [&] {
        if (imagem.width() > LarguraMaximaAssinatura || imagem.height() > AlturaMaximaAssinatura) {
            assinatura_->ClearPicture();
            MessageBox(StrId(42610), QStringLiteral("Kinvex"), MessageIcon::Error, MessageButtons::Ok);
        } else {
            assinatura_->LoadPicture(bytes);
        }
    });
}

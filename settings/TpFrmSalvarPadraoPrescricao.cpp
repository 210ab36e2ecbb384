#include "settings/TpFrmSalvarPadraoPrescricao.h"

#include "platform/text/StringTable.h"
#include "platform/ui/MessageBox.h"
#include "settings/TpFrmDialogoConfigGerais.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TpFrmSalvarPadraoPrescricao *pFrmSalvarPadraoPrescricao = nullptr;

TpFrmSalvarPadraoPrescricao::TpFrmSalvarPadraoPrescricao(QWidget *owner) : ModalDialog(owner)
{
    setObjectName(QStringLiteral("pFrmSalvarPadraoPrescricao"));
    setWindowTitle(QStringLiteral("Salvar Padrão de Prescrição"));
    const auto nomeado = [](auto *w, const char *nome) {
        w->setObjectName(QString::fromLatin1(nome));
        return w;
    };
    radAtualizar = nomeado(new QRadioButton(QStringLiteral("Atualizar Padrão de Prescrição"), this), "radAtualizar");
    lstAtualizar = nomeado(new QListWidget(this), "lstAtualizar");
    radNovo = nomeado(new QRadioButton(QStringLiteral("Novo Padrão de Prescrição"), this), "radNovo");
    edtNovo = nomeado(new QLineEdit(this), "edtNovo");
    btnOK = nomeado(new QPushButton(QStringLiteral("OK"), this), "btnOK");
    btnCancelar = nomeado(new QPushButton(QStringLiteral("Cancelar"), this), "btnCancelar");
    radAtualizar->setChecked(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(radAtualizar);
    layout->addWidget(lstAtualizar);
    layout->addWidget(radNovo);
    layout->addWidget(edtNovo);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnOK);
    botoes->addWidget(btnCancelar);
    layout->addLayout(botoes);
    resize(320, 300);

    SetButtonModalResult(btnCancelar, platform::ui::mrCancel);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(lstAtualizar, &QListWidget::itemClicked, this, [this] { lstAtualizarClick(); });
    connect(edtNovo, &QLineEdit::textChanged, this, [this] { edtNovoChange(); });
    lstAtualizar->setFocus();
    FormCreate();
}

TpFrmSalvarPadraoPrescricao::~TpFrmSalvarPadraoPrescricao() = default;

void TpFrmSalvarPadraoPrescricao::FormCreate()
{
    lstAtualizar->clear();
    int lembrado = -1;
    if (pFrmDialogoConfigGerais && pFrmDialogoConfigGerais->pmemtbPadroesPrescricao.Active()) {
        platform::db::TClientDataSet &padroes = pFrmDialogoConfigGerais->pmemtbPadroesPrescricao;
        lembrado = padroes.RecNo();
        padroes.DisableControls();
        try {
            for (int registro = 1; registro <= padroes.RecordCount(); ++registro) {
                padroes.SetRecNo(registro);
                auto *item = new QListWidgetItem(padroes.FieldByName(QStringLiteral("DescPadraoPrescricao")).AsString());
                item->setData(Qt::UserRole, padroes.FieldByName(QStringLiteral("IdPadraoPrescricao")).AsInteger());
                lstAtualizar->addItem(item);
            }
            if (lembrado >= 1)
                padroes.SetRecNo(lembrado);
        } catch (...) {
            padroes.EnableControls();
            throw;
        }
        padroes.EnableControls();
    }
    if (lembrado < 1)
        radNovo->setChecked(true);
    if (lstAtualizar->count() == 0) {
        radAtualizar->setEnabled(false);
        lstAtualizar->setEnabled(false);
        radNovo->setChecked(true);
    }
}

void TpFrmSalvarPadraoPrescricao::showEvent(QShowEvent *event)
{
    ModalDialog::showEvent(event);
    FormShow();
}

void TpFrmSalvarPadraoPrescricao::FormShow()
{
    (radAtualizar->isEnabled() ? static_cast<QWidget *>(lstAtualizar) : edtNovo)->setFocus();
}

void TpFrmSalvarPadraoPrescricao::lstAtualizarClick()
{
    radAtualizar->setChecked(true);
}

void TpFrmSalvarPadraoPrescricao::edtNovoChange()
{
    radNovo->setChecked(true);
}

void TpFrmSalvarPadraoPrescricao::btnOKClick()
{
    using namespace platform::ui;
    if (radAtualizar->isChecked()) {
        if (MessageBox(platform::text::StrId(19553), "Confirmação", MessageIcon::Question, MessageButtons::YesNo)
            == mrYes)
            SetModalResult(mrOk);
    } else if (radNovo->isChecked() && !edtNovo->text().isEmpty()) {
        SetModalResult(mrOk);
    }
}

int TpFrmSalvarPadraoPrescricao::IdSelecionado() const
{
    const QListWidgetItem *item = lstAtualizar->currentItem();
    return item && item->isSelected() ? item->data(Qt::UserRole).toInt() : 0;
}

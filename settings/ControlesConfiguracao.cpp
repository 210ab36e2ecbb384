#include "settings/ControlesConfiguracao.h"

#include "platform/canvas/Colors.h"

#include <QButtonGroup>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

using platform::canvas::toQRgb;

TRadioGroup::TRadioGroup(const QString &caption, const QStringList &items, QWidget *parent)
    : QGroupBox(caption, parent), grupo_(new QButtonGroup(this))
{
    auto *layout = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto *botao = new QRadioButton(items[i], this);
        grupo_->addButton(botao, i);
        layout->addWidget(botao);
    }
    // Any change of the selection, by the user or by SetItemIndex, is a click of the group.
    connect(grupo_, &QButtonGroup::idToggled, this, [this](int, bool marcado) {
        if (marcado)
            emit Click();
    });
}

int TRadioGroup::ItemIndex() const
{
    return grupo_->checkedId();
}

int TRadioGroup::Count() const
{
    return int(grupo_->buttons().size());
}

void TRadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton *botao = grupo_->button(index)) {
        botao->setChecked(true);
        return;
    }
    if (QAbstractButton *marcado = grupo_->checkedButton()) {
        grupo_->setExclusive(false);
        marcado->setChecked(false);
        grupo_->setExclusive(true);
    }
}

TPainelCor::TPainelCor(const QString &caption, QWidget *parent) : QLabel(caption, parent)
{
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    setFrameShape(QFrame::Panel);
    aplica();
}

void TPainelCor::SetColor(int cor)
{
    cor_ = cor;
    aplica();
}

void TPainelCor::SetFontColor(int cor)
{
    corFonte_ = cor;
    aplica();
}

void TPainelCor::aplica()
{
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(toQRgb(cor_)));
    p.setColor(QPalette::WindowText, QColor(toQRgb(corFonte_)));
    setPalette(p);
}

TFormaCor::TFormaCor(QWidget *parent) : QFrame(parent)
{
    setMinimumSize(24, 16);
}

void TFormaCor::SetBrushColor(int cor)
{
    cor_ = cor;
    update();
}

void TFormaCor::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(Qt::black);
    p.setBrush(QColor(toQRgb(cor_)));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

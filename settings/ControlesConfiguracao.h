#pragma once
// Controls of the settings dialogs that Qt lacks in the class library's shape: the radio group
// (an item index and a click when it changes), the coloured preview panel and the colour swatch.
// Colours are Windows colour values 0x00BBGGRR, kept exactly as set. Window thread only; each
// control is owned by its parent widget.

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QStringList>

class QButtonGroup;

// A group of radio buttons, one per item.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString &caption, const QStringList &items, QWidget *parent = nullptr);

    int ItemIndex() const; // -1 when no item is selected
    // Selects the item (-1 or an index out of range: none); a change emits Click, as a user's.
    void SetItemIndex(int index);
    int Count() const;

signals:
    void Click();

private:
    QButtonGroup *grupo_;
};

// A panel showing its caption in a font colour on a background colour.
class TPainelCor : public QLabel {
    Q_OBJECT
public:
    TPainelCor(const QString &caption, QWidget *parent = nullptr);
    int Color() const { return cor_; }
    void SetColor(int cor);
    int FontColor() const { return corFonte_; }
    void SetFontColor(int cor);

private:
    void aplica();
    int cor_ = 0xF0F0F0;
    int corFonte_ = 0;
};

// A rectangle filled with its brush colour.
class TFormaCor : public QFrame {
    Q_OBJECT
public:
    explicit TFormaCor(QWidget *parent = nullptr);
    int BrushColor() const { return cor_; }
    void SetBrushColor(int cor);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int cor_ = 0xFFFFFF;
};

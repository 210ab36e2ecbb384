#pragma once
// TpFrmSplashKinvex: the start-up window. It shows the program's version and the progress of
// the start-up; the program entry creates it before the main form and deletes it after the
// message loop. Window thread only; the entry owns the object (global pFrmSplashKinvex).

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

class QLabel;
class QFrame;
class TNAXCGauge;

class TpFrmSplashKinvex : public QWidget {
    Q_OBJECT
public:
    explicit TpFrmSplashKinvex(QWidget *owner = nullptr);

    // The program's version as four numbers joined by "." (missing numbers 0); "?.?.?.?" when
    // the build gave none.
    static QString GetKinvexVersion();
    // The same from a version text such as "1.2" (null or empty: "?.?.?.?").
    static QString VersaoDeTexto(const char *versao);

    // Sets the message (when `texto` is not empty) and the gauge, then lets pending window
    // messages run so the window paints while the start-up holds the window thread.
    void AlteraProgresso(std::uint8_t posicao, const QString &texto);
    // AlteraProgresso with the gauge position + passo, modulo 256.
    void IncrementaProgresso(int passo, const QString &texto);
    // The gauge's position as set (8 bits; the gauge itself shows at most 100).
    int Posicao() const { return posicao_; }

    // Tests: called with each position AlteraProgresso sets (null: none).
    static std::function<void(int)> &ObservadorProgresso();

    QFrame *Panel1 = nullptr;
    QLabel *pImage = nullptr;
    QLabel *pLabelMensagem = nullptr;
    TNAXCGauge *pDSProgress = nullptr;
    QLabel *LabelVersao = nullptr;

private:
    std::uint8_t posicao_ = 0;
};

extern TpFrmSplashKinvex *pFrmSplashKinvex;

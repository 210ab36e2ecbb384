#pragma once
// TpFrmLaudo: the report text window, shown without being modal. For now the shell the main
// window drives: geometry, the exam it reports on, the "&Atualizar Árvore" item, and the
// WM_LAUDO_FECHADO notice to JanelaPrincipal when it closes; the editor is not built yet.
//
// Window thread only. Long-lived: the program entry creates it into pFrmLaudo; the main window
// owns it. It owns neither JanelaPrincipal nor Exame.

#include <QWidget>

class QAction;
class QMenuBar;
class TErgometria;

class TpFrmLaudo : public QWidget {
    Q_OBJECT
public:
    explicit TpFrmLaudo(QWidget *owner);

    void HabilitaAtualizaArvore();
    void DesabilitaAtualizaArvore();

    QObject *JanelaPrincipal = nullptr; // receiver of WM_LAUDO_FECHADO
    TErgometria *Exame = nullptr;       // the exam facade, set by the main window

    QMenuBar *pMenuLaudo;
    QAction *pMenuItemAtualizarArvore; // "&Atualizar Árvore"

protected:
    void closeEvent(QCloseEvent *event) override;
};

extern TpFrmLaudo *pFrmLaudo;

#pragma once
// TAnimacao: the animation control. It plays one of the program's own clips, chosen by the
// resource name the forms give, frame after frame while active, and shows the first frame
// while stopped. The clips are drawn, not stored: "CATRACA1" is a ratchet wheel that turns a
// tooth at a time under its pawl (the treadmill's lubrication).
//
// Window thread only. The frame timer is a plain real-time timer: the clip is decoration and
// nothing waits for it.

#include <QImage>
#include <QTimer>
#include <QWidget>

class TAnimacao : public QWidget {
    Q_OBJECT
public:
    explicit TAnimacao(QWidget *parent = nullptr);

    // Loads the clip of that name (stopping the one playing): false, and no clip, for a name
    // the program has none of.
    bool CarregaRecurso(const QString &nome);
    QString Recurso() const { return recurso_; }

    // Plays (true) or stops and goes back to the first frame (false); nothing without a clip.
    void SetAtivo(bool ativo);
    bool Ativo() const { return timer_.isActive(); }
    int Quadro() const { return quadro_; }
    int NumeroQuadros() const;

    // Frame `quadro` of the ratchet clip, drawn at `tamanho` (any thread: a new image).
    static QImage QuadroCatraca(int quadro, QSize tamanho);

    QSize sizeHint() const override { return {96, 96}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString recurso_;
    int quadro_ = 0;
    QTimer timer_;
};

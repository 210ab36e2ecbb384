#pragma once
// The reader of an exam exchange file held in memory: the file's bytes and a read position.
// Text is UTF-16LE, one character per 16-bit code unit; blob values are raw bytes. The import
// builds its checks and its reading on these primitives; nothing here touches a window or the
// database.
//
// Any one thread at a time; the reader owns its copy of the bytes (shared, never copied again).

#include <QByteArray>
#include <QString>
#include <functional>

class TLeitorDeExame {
public:
    // antesDeLancar: run before every exception the reader throws (the exchange file puts the
    // screen cursor back there); may be empty.
    explicit TLeitorDeExame(QByteArray dados, std::function<void()> antesDeLancar = {});

    // The characters up to the next ";" (which is consumed, not returned).
    // EValorForaDoIntervaloException (45148) when the data ends first.
    QString leAteSeparador();
    // Exactly `contagem` characters. EValorForaDoIntervaloException (45147) when fewer remain or
    // the count is negative.
    QString leNumeroDeCaracteres(qint64 contagem);
    // Exactly `contagem` bytes, as stored. The count is checked against the bytes left before
    // anything is allocated: EValorForaDoIntervaloException (45146) when fewer remain or the
    // count is negative.
    QByteArray leNumeroDeBytes(qint64 contagem);
    // Pass over exactly `contagem` characters or bytes without copying them; the same checks
    // and messages as the two above.
    void PulaNumeroDeCaracteres(qint64 contagem);
    void PulaNumeroDeBytes(qint64 contagem);
    // Passes over tab, line feed, carriage return and blank; the next read starts at the first
    // other character (or at the end).
    void PulaEspacos();
    // Passes over characters until three line feeds have been read, wherever they stand, or
    // until the data ends.
    void PulaBloco();

    // A primitive that throws leaves the position where it was before the call.
    qint64 Posicao() const { return posicao_; }
    void SetPosicao(qint64 posicao);
    qint64 Restante() const { return dados_.size() - posicao_; }
    bool Fim() const { return Restante() < 2; } // no whole character left
    const QByteArray &Dados() const { return dados_; }

    // Runs the callback given at construction, then throws EValorForaDoIntervaloException with
    // the message: for the other range errors of the file (a table index that names no table).
    [[noreturn]] void Lanca(const QString &mensagem) const;

private:
    char16_t caractere(qint64 posicao) const;

    QByteArray dados_;
    qint64 posicao_ = 0;
    std::function<void()> antesDeLancar_;
};

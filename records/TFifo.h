#pragma once
// TFifo: a byte queue through which review and printing read long sequences of blobs in
// pieces. Blobs are appended at the end; reads consume from the front; once the consumed
// prefix reaches the limit it is dropped, so the queue does not grow without bound while a
// long sequence (the rhythm blocks of a strip spanning several RITMO rows) passes through it.
//
// One thread at a time: the thread that owns it (normally the window thread).

#include <QByteArray>

class TFifo {
public:
    // An empty queue that compacts itself when its read position reaches `limite` bytes
    // (LimiteFifo of the sampling constants; 100000 for the record viewer and measurement
    // review).
    explicit TFifo(int limite);

    // Appends the bytes at the end, after every byte not yet read, whatever was read before
    // (saving a blob field into the queue). Throws std::length_error, appending nothing, when
    // the queue would hold more than INT_MAX bytes.
    void Escreve(const QByteArray &dados);

    // Copies up to `quantidade` bytes from the read position into `buffer` (which must hold
    // them) and advances the read position; compacts when it reaches the limit. Returns the
    // bytes read: fewer than asked when the queue holds fewer, 0 when it holds none or
    // `quantidade` is not positive.
    int Le(void *buffer, int quantidade);

    int GetLimite() const { return Limite; }
    int GetPosicaoLeitura() const { return PosicaoLeitura; }
    // Bytes not yet read.
    int GetRestante() const { return Restante; }
    // Bytes held, read or not (the read ones are dropped at the next compaction).
    int GetTamanho() const { return static_cast<int>(Dados.size()); }

private:
    // Drops the consumed prefix: the unread tail moves to the start and the read position
    // becomes 0.
    void Compacta();

    QByteArray Dados;
    int Limite;
    int PosicaoLeitura = 0;
    int Restante = 0;
};

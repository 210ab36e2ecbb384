#pragma once
// TFilaAmostrasTela: the lock-free single-producer, single-consumer queue through which the
// acquisition thread hands display points (one value per channel) to the window thread, in
// order and exactly once. Neither side ever blocks: a full queue refuses the point and the
// producer keeps it for later; an empty queue has nothing to give.
//
// Threads: Coloca on the producer thread only, Retira on the consumer thread only; Vazia and
// Cheia on either. No allocation after construction.

#include <array>
#include <atomic>
#include <cstddef>
#include <vector>

class TFilaAmostrasTela {
public:
    using TPonto = std::array<int, 13>;

    // `capacidade` points (rounded up to a power of two).
    explicit TFilaAmostrasTela(std::size_t capacidade = 4096);

    // Producer. False, and nothing queued, when the queue is full.
    bool Coloca(const TPonto &ponto);
    // Consumer. False when the queue is empty.
    bool Retira(TPonto &ponto);
    // Producer: whether a Coloca would fail now.
    bool Cheia() const;
    // Either side: points waiting (a snapshot).
    std::size_t Quantidade() const;
    // Only while neither side runs (the acquisition thread is paused): drops every point.
    void Esvazia();

private:
    std::vector<TPonto> Pontos;
    std::size_t Mascara;
    alignas(64) std::atomic<std::size_t> Cabeca{0}; // next to read, written by the consumer
    alignas(64) std::atomic<std::size_t> Cauda{0};  // next to write, written by the producer
};

#pragma once
// TArquivoRR: the R-R interval text file of an exam: one line per beat, the interval in
// milliseconds, ";", the phase code, ";" and a line feed, written only in exercise (30) and
// recovery (40) while recording is enabled. The exam phase machine opens and closes it on the
// window thread; the acquisition thread writes the lines. One lock guards the file.
//
// Threads: every call from any thread. The object owns the open file.

#include <QString>

#include <atomic>
#include <cstdio>
#include <mutex>

class TArquivoRR {
public:
    TArquivoRR() = default;
    ~TArquivoRR();
    TArquivoRR(const TArquivoRR &) = delete;
    TArquivoRR &operator=(const TArquivoRR &) = delete;

    // Creates (truncates) the file at `caminho`; false when it cannot be created.
    bool Abre(const QString &caminho);
    // Closes the file; nothing when none is open.
    void Fecha();
    bool Aberto() const;

    // The recording switch (setting GravarRR) and the exam phase code.
    std::atomic<bool> GravaIntervalosRR{false};
    std::atomic<int> Fase{0};

    // One line for an interval of `milissegundos` when recording is on, a file is open and the
    // phase is above 20; returns whether a line was written.
    bool Registra(int milissegundos);

private:
    mutable std::mutex Trava;
    std::FILE *Arquivo = nullptr;
};

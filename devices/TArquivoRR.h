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

    // Creates the file at `caminho` exclusively (0600, no link followed). A file already there
    // is never overwritten: it is first renamed with "-yyyyMMdd-hhmmss" (and "-n" when that is
    // taken) before its extension, and its new name is given in `guardado`. A file open here is
    // closed first. False when the file cannot be created (nothing is open then); `erro` says
    // why.
    bool Abre(const QString &caminho, QString *guardado = nullptr, QString *erro = nullptr);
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

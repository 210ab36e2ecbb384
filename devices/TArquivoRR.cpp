#include "devices/TArquivoRR.h"

#include <QFile>

TArquivoRR::~TArquivoRR() { Fecha(); }

bool TArquivoRR::Abre(const QString &caminho)
{
    std::lock_guard<std::mutex> trava(Trava);
    if (Arquivo)
        std::fclose(Arquivo);
    Arquivo = std::fopen(QFile::encodeName(caminho).constData(), "wb");
    return Arquivo != nullptr;
}

void TArquivoRR::Fecha()
{
    std::lock_guard<std::mutex> trava(Trava);
    if (Arquivo)
        std::fclose(Arquivo);
    Arquivo = nullptr;
}

bool TArquivoRR::Aberto() const
{
    std::lock_guard<std::mutex> trava(Trava);
    return Arquivo != nullptr;
}

bool TArquivoRR::Registra(int milissegundos)
{
    const int fase = Fase.load(std::memory_order_relaxed);
    if (!GravaIntervalosRR.load(std::memory_order_relaxed) || fase <= 20)
        return false;
    std::lock_guard<std::mutex> trava(Trava);
    if (!Arquivo)
        return false;
    std::fprintf(Arquivo, "%d;%d;\n", milissegundos, fase);
    std::fflush(Arquivo);
    return true;
}

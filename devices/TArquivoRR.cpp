#include "devices/TArquivoRR.h"

#include "platform/paths/Paths.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TArquivoRR::~TArquivoRR() { Fecha(); }

namespace {
bool Existe(const QString &caminho)
{
    struct stat st;
    return ::lstat(QFile::encodeName(caminho).constData(), &st) == 0;
}
} // namespace

bool TArquivoRR::Abre(const QString &caminho, QString *guardado, QString *erro)
{
    std::lock_guard<std::mutex> trava(Trava);
    if (Arquivo)
        std::fclose(Arquivo);
    Arquivo = nullptr;
    const auto falha = [&](const QString &motivo) {
        if (erro)
            *erro = motivo;
        return false;
    };
    // An earlier file of this name (an earlier exam of the same patient) is kept.
    if (Existe(caminho)) {
        const QFileInfo info(caminho);
        const QString sufixo = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
        const QString base = caminho.left(caminho.size() - sufixo.size()) + u'-' +
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
        QString novo = base + sufixo;
        for (int n = 2; Existe(novo); ++n)
            novo = base + QStringLiteral("-%1").arg(n) + sufixo;
        if (::rename(QFile::encodeName(caminho).constData(), QFile::encodeName(novo).constData()) != 0)
            return falha(QString::fromLocal8Bit(std::strerror(errno)));
        if (guardado)
            *guardado = novo;
    }
    int fd = -1;
    try {
        fd = platform::paths::CreateExclusiveFile(caminho);
    } catch (const platform::paths::EPathError &e) {
        return falha(QString::fromLocal8Bit(e.what()));
    }
    Arquivo = ::fdopen(fd, "wb");
    if (!Arquivo) {
        const int e = errno;
        ::close(fd);
        return falha(QString::fromLocal8Bit(std::strerror(e)));
    }
    return true;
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

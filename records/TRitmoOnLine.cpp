#include "records/TRitmoOnLine.h"

#include "components/TKinvex.h"
#include "platform/eventlog/EventLog.h"
#include "platform/paths/Paths.h"
#include "platform/text/Cp1252.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"

#include <QDateTime>
#include <QFile>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

TRitmoOnLine *pRitmoOnLine = nullptr;

namespace {

constexpr int C = records::NumeroCanais;
constexpr double KmPorMilha = 1.609344;

bool EscreveTudo(int fd, const char *dados, qint64 tamanho, qint64 posicao)
{
    while (tamanho > 0) {
        const ssize_t n = ::pwrite(fd, dados, size_t(tamanho), posicao);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        dados += n;
        tamanho -= n;
        posicao += n;
    }
    return true;
}

void Registra(const QString &mensagem)
{
    const std::string texto = platform::text::toCp1252(mensagem);
    if (pKinvex)
        pKinvex->RegistraEvento(texto, int(platform::eventlog::EntryType::Error));
    else
        platform::eventlog::Write(platform::eventlog::EntryType::Error, 0, mensagem);
}

} // namespace

TContextoErgometro ContextoErgometro(const TEntradasContextoRitmo &e, float velocidadeAnterior,
                                     float elevacaoAnterior)
{
    TContextoErgometro r{-1, velocidadeAnterior, elevacaoAnterior};
    const bool esteira = e.TipoErgometro == 0;
    const bool automatico = esteira ? e.ControleAutomaticoEsteira : e.ControleAutomaticoCiclo;
    auto doErgometro = [&] {
        if (esteira) {
            r.Velocidade = e.VelocidadeEsteira;
            r.Elevacao = e.InclinacaoEsteira;
        } else {
            r.Velocidade = float(e.PotenciaCiclo);
            r.Elevacao = float(e.UnidadeDeCarga);
        }
    };
    switch (e.Fase) {
    case 5:
    case 10:
        r.NumeroEstagio = -e.Manobra - 2;
        r.Velocidade = 0;
        r.Elevacao = 0;
        break;
    case 20:
        r.NumeroEstagio = -7;
        if (automatico)
            doErgometro();
        else if (esteira) {
            r.Velocidade = float(e.UnidadeVelocidade == 0 ? e.VelocidadeDigitada * KmPorMilha : e.VelocidadeDigitada);
            r.Elevacao = e.ElevacaoDigitada;
        } else {
            r.Velocidade = e.VelocidadeDigitada;
            r.Elevacao = float(e.UnidadeDeCarga);
        }
        break;
    case 30:
        r.NumeroEstagio = e.NumeroEstagio;
        if (automatico)
            doErgometro();
        else {
            r.Velocidade = float(esteira && e.EstagioEmMph ? e.VelocidadeEstagio * KmPorMilha : e.VelocidadeEstagio);
            r.Elevacao = e.ElevacaoEstagio;
        }
        break;
    case 40:
        r.NumeroEstagio = -8;
        if (automatico)
            doErgometro();
        else {
            r.Velocidade = 0;
            r.Elevacao = 0;
        }
        break;
    default:
        break;
    }
    return r;
}

bool TRitmoOnLine::Fila::Poe(int indice)
{
    const unsigned cauda = cauda_.load(std::memory_order_relaxed);
    const unsigned proxima = (cauda + 1) % itens_.size();
    if (proxima == cabeca_.load(std::memory_order_acquire))
        return false;
    itens_[cauda] = indice;
    cauda_.store(proxima, std::memory_order_release);
    return true;
}

bool TRitmoOnLine::Fila::Tira(int &indice)
{
    const unsigned cabeca = cabeca_.load(std::memory_order_relaxed);
    if (cabeca == cauda_.load(std::memory_order_acquire))
        return false;
    indice = itens_[cabeca];
    cabeca_.store((cabeca + 1) % itens_.size(), std::memory_order_release);
    return true;
}

TRitmoOnLine::TRitmoOnLine(const QString &pasta)
{
    const auto valores = TValoresProporcionaisAAmostragem::Instancia();
    N_ = valores.GetAmostrasPorBloco();
    M_ = valores.GetAmostrasPorMedia();
    if (!pasta.isEmpty())
        caminho_ = pasta + QLatin1String(NomeArquivo);
    blocos_.reserve(Blocos);
    for (int i = 0; i < Blocos; ++i) {
        blocos_.push_back({TBlocoRitmo(N_, M_), 0});
        livres_.Poe(i);
    }
    buffer_.resize(std::size_t(TBlocoRitmo::TamanhoBloco(N_, M_)));
    ultimo_ = TBlocoRitmo(N_, M_);
}

TRitmoOnLine::~TRitmoOnLine()
{
    ApagaArquivo();
}

void TRitmoOnLine::ApagaArquivo()
{
    estado_.store(0);
    if (fd_ < 0)
        return;
    ::unlink(QFile::encodeName(caminho_).constData());
    ::close(fd_); // also releases the lock
    fd_ = -1;
}

bool TRitmoOnLine::AbreArquivo()
{
    try {
        if (caminho_.isEmpty())
            caminho_ = platform::paths::TempFolder() + QLatin1String(NomeArquivo);
    } catch (const platform::paths::EPathError &erro) {
        Registra(QStringLiteral("Ritmo: pasta temporária indisponível: ") + QString::fromLocal8Bit(erro.what()));
        return false;
    }
    const QByteArray caminho = QFile::encodeName(caminho_);

    // A file of that name is one left by a run that ended without deleting it (kept under a
    // new name), or one another running workstation is recording into (left alone).
    struct stat st;
    if (::lstat(caminho.constData(), &st) == 0) {
        const int outro = ::open(caminho.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (outro >= 0) {
            const bool emUso = ::flock(outro, LOCK_EX | LOCK_NB) != 0;
            ::close(outro);
            if (emUso) {
                Registra(QStringLiteral("Ritmo: %1 está em uso por outro processo.").arg(caminho_));
                return false;
            }
        }
        const QString base = caminho_.left(caminho_.size() - 4) + u'-' +
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
        QString guardado = base + QStringLiteral(".TMP");
        struct stat outroSt;
        for (int n = 2; ::lstat(QFile::encodeName(guardado).constData(), &outroSt) == 0; ++n)
            guardado = base + QStringLiteral("-%1.TMP").arg(n);
        if (::rename(caminho.constData(), QFile::encodeName(guardado).constData()) != 0) {
            Registra(QStringLiteral("Ritmo: não foi possível guardar %1.").arg(caminho_));
            return false;
        }
        Registra(QStringLiteral("Ritmo: arquivo anterior guardado como %1.").arg(guardado));
    }
    try {
        fd_ = platform::paths::CreateExclusiveFile(caminho_);
    } catch (const platform::paths::EPathError &erro) {
        Registra(QStringLiteral("Ritmo: ") + QString::fromLocal8Bit(erro.what()));
        return false;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ApagaArquivo();
        return false;
    }
    return true;
}

void TRitmoOnLine::Inicia(int numeroExame)
{
    estado_.store(0);
    geracao_.fetch_add(1);
    // Blocks of an earlier start go back unwritten.
    int i;
    while (cheios_.Tira(i))
        livres_.Poe(i);
    numeroBlocos_.store(0);
    blocosPerdidos_.store(0);
    perdidosNaFila_.store(0);
    numeroExame_ = numeroExame;

    if (fd_ < 0 && !AbreArquivo())
        return;
    char numero[4];
    qToLittleEndian<std::int32_t>(numeroExame, numero);
    if (!EscreveTudo(fd_, numero, 4, 0)) {
        Registra(QStringLiteral("Ritmo: falha ao escrever em %1.").arg(caminho_));
        ApagaArquivo();
    }
}

void TRitmoOnLine::Habilita()
{
    if (fd_ >= 0)
        estado_.fetch_or(Capturando_ | Pedida_);
}

void TRitmoOnLine::Desabilita()
{
    estado_.fetch_and(~Pedida_);
}

bool TRitmoOnLine::AdicionaAmostra(const std::int16_t *const *aneis, int indice)
{
    if (!(estado_.load(std::memory_order_acquire) & Capturando_))
        return false;
    const unsigned geracao = geracao_.load(std::memory_order_acquire);
    if (geracao != geracaoLocal_) {
        // Restarted (Inicia): the new exam starts as a fresh store does, with no block being
        // filled and no earlier speed or grade to keep. Reset here, on the thread that owns
        // these, before any block of the new start can end.
        geracaoLocal_ = geracao;
        contador_ = 0;
        velocidadeAnterior_ = 0;
        elevacaoAnterior_ = 0;
    }
    // A block takes its buffer at its first sample or never: a buffer found part-way through
    // would go out with an earlier block's samples in its first part. With none free at the
    // first sample, the whole block is lost (counted below when it ends).
    if (enchendo_ < 0 && contador_ == 0)
        livres_.Tira(enchendo_);
    if (enchendo_ >= 0) {
        TBlocoRitmo &b = blocos_[std::size_t(enchendo_)].dados;
        for (int c = 0; c < C; ++c)
            b.Ritmo[std::size_t(c) * std::size_t(N_) + std::size_t(contador_)] = aneis[c][indice];
    }
    if (++contador_ < N_)
        return false;

    // The block is complete. Capture goes on only if still asked for.
    contador_ = 0;
    unsigned estado = estado_.load();
    while (!estado_.compare_exchange_weak(estado, (estado & Pedida_) ? (Pedida_ | Capturando_) : 0u)) {
    }
    if (concluido_ >= 0) { // the previous block never got its measures: queued as it is
        cheios_.Poe(concluido_);
        concluido_ = -1;
    }
    if (enchendo_ < 0) {
        blocosPerdidos_.fetch_add(1);
        perdidosNaFila_.fetch_add(1);
        return true;
    }

    TEntradasContextoRitmo e;
    {
        std::lock_guard trava(entradasMutex_);
        e = entradas_;
    }
    const TContextoErgometro ctx = ContextoErgometro(e, velocidadeAnterior_, elevacaoAnterior_);
    velocidadeAnterior_ = ctx.Velocidade;
    elevacaoAnterior_ = ctx.Elevacao;
    Bloco &bloco = blocos_[std::size_t(enchendo_)];
    bloco.geracao = geracaoLocal_;
    TBlocoRitmo &b = bloco.dados;
    b.Minutos = e.Minutos;
    b.Segundos = e.Segundos;
    b.SegundosTotal = e.ContadorSegundos;
    b.Fase = e.Fase;
    b.NumeroEstagio = ctx.NumeroEstagio;
    b.Velocidade = ctx.Velocidade;
    b.Elevacao = ctx.Elevacao;
    concluido_ = enchendo_;
    enchendo_ = -1;
    return true;
}

void TRitmoOnLine::DefineContextoBloco(const TMedidasBlocoRitmo &m)
{
    if (concluido_ < 0)
        return;
    TBlocoRitmo &b = blocos_[std::size_t(concluido_)].dados;
    b.FC = m.FC;
    b.CanalRitmo = m.CanalRitmo;
    b.Filtro60Hz = m.Filtro60Hz != 0;
    b.FiltroMuscular = m.FiltroMuscular != 0;
    for (int c = 0; c < C; ++c) {
        if (m.Sensibilidade)
            b.Sensibilidade[std::size_t(c)] = m.Sensibilidade[c];
        if (m.AmpR)
            b.AmpR[std::size_t(c)] = m.AmpR[c];
        if (m.PTJ)
            b.PTJ[std::size_t(c)] = m.PTJ[c];
        if (m.NivelST)
            b.NivelST[std::size_t(c)] = m.NivelST[c];
        if (m.InclST)
            b.InclST[std::size_t(c)] = m.InclST[c];
        if (m.Medias && m.Medias[c])
            std::memcpy(b.MediaCanal(c), m.Medias[c], std::size_t(M_) * sizeof(std::int16_t));
    }
    cheios_.Poe(concluido_);
    concluido_ = -1;
}

bool TRitmoOnLine::GravaBloco()
{
    if (const int perdidos = perdidosNaFila_.exchange(0))
        Registra(QStringLiteral("Ritmo: %1 bloco(s) perdido(s): a gravação não acompanhou a aquisição.").arg(perdidos));
    bool escrito = false, falhou = false;
    const unsigned geracao = geracao_.load();
    int i;
    while (cheios_.Tira(i)) {
        Bloco &bloco = blocos_[std::size_t(i)];
        if (bloco.geracao == geracao && fd_ >= 0) {
            bloco.dados.Codifica(buffer_.data());
            const int n = numeroBlocos_.load();
            if (EscreveTudo(fd_, buffer_.data(), qint64(buffer_.size()), PosicaoBloco(n, N_, M_))) {
                numeroBlocos_.store(n + 1);
                ultimo_ = bloco.dados;
                escrito = true;
            } else {
                falhou = true;
                blocosPerdidos_.fetch_add(1);
                Registra(QStringLiteral("Ritmo: falha ao gravar o bloco %1 em %2: %3")
                             .arg(n + 1)
                             .arg(caminho_, QString::fromLocal8Bit(std::strerror(errno))));
            }
        }
        livres_.Poe(i);
    }
    return escrito && !falhou;
}

void TRitmoOnLine::PublicaContexto(const TEntradasContextoRitmo &entradas)
{
    std::lock_guard trava(entradasMutex_);
    entradas_ = entradas;
}

void TRitmoOnLine::AtualizaContexto()
{
    if (monitor_)
        PublicaContexto(monitor_->EntradasContextoRitmo());
}

#include "records/TSalvaguardaDoExame.h"

#include "platform/db/DbError.h"
#include "platform/db/TClientDataSet.h"
#include "platform/eventlog/EventLog.h"
#include "platform/text/Cp1252.h"
#include "platform/text/RegionalSettings.h"
#include "platform/text/StringTable.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TBlocoRitmo.h"
#include "records/TErgometria.h"
#include "records/TLeitorDeExame.h"
#include "records/TRitmoOffLine.h"
#include "records/TSerializacaoDeExame.h"
#include "records/TVerificacaoDeExame.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <array>
#include <memory>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using platform::db::FieldType;
using platform::db::TClientDataSet;
using platform::db::TField;
using platform::db::Value;

namespace salvaguarda {

namespace {

constexpr int NumeroDeTabelas = TSerializacaoDeExame::NumeroDeTabelas;
// The rhythm's RITMO rows come from the rhythm file, never from here.
constexpr int TabelaRitmo = 7;
const QString FormatoHora = QStringLiteral("HH:mm:ss.zzz");

void AnexaTexto(QByteArray &dados, QStringView texto)
{
    const qsizetype inicio = dados.size();
    dados.resize(inicio + 2 * texto.size());
    qToLittleEndian<char16_t>(texto.utf16(), texto.size(), dados.data() + inicio);
}

// A value as the file writes it: nothing for null, else a text that reads back to the same value.
QString TextoExato(const Value &v)
{
    return std::visit(
        [](const auto &x) -> QString {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, platform::db::NotFetched> ||
                          std::is_same_v<T, QByteArray>)
                return QString();
            else if constexpr (std::is_same_v<T, QString>)
                return x;
            else if constexpr (std::is_same_v<T, double>)
                return QString::number(x, 'g', 17);
            else if constexpr (std::is_same_v<T, QDate>)
                return x.toString(Qt::ISODate);
            else if constexpr (std::is_same_v<T, QTime>)
                return x.toString(FormatoHora);
            else if constexpr (std::is_same_v<T, QDateTime>)
                return x.toUTC().date().toString(Qt::ISODate) + u' ' + x.toUTC().time().toString(FormatoHora);
            else
                return QString::number(x);
        },
        v);
}

// The text of a field record read back as a value of the field's type; nullopt when it is none.
std::optional<Value> ValorExato(FieldType tipo, const QString &texto)
{
    if (texto.isEmpty())
        return Value{};
    bool ok = false;
    switch (tipo) {
    case FieldType::Integer: {
        const int v = texto.toInt(&ok);
        return ok ? std::optional<Value>(std::int32_t(v)) : std::nullopt;
    }
    case FieldType::SmallInt: {
        const short v = texto.toShort(&ok);
        return ok ? std::optional<Value>(std::int16_t(v)) : std::nullopt;
    }
    case FieldType::BigInt: {
        const qlonglong v = texto.toLongLong(&ok);
        return ok ? std::optional<Value>(std::int64_t(v)) : std::nullopt;
    }
    case FieldType::Float: {
        const double v = texto.toDouble(&ok);
        return ok ? std::optional<Value>(v) : std::nullopt;
    }
    case FieldType::String: return Value(texto);
    case FieldType::Date: {
        const QDate d = QDate::fromString(texto, Qt::ISODate);
        return d.isValid() ? std::optional<Value>(d) : std::nullopt;
    }
    case FieldType::Time: {
        const QTime t = QTime::fromString(texto, FormatoHora);
        return t.isValid() ? std::optional<Value>(t) : std::nullopt;
    }
    case FieldType::DateTime: {
        const QDate d = QDate::fromString(texto.left(10), Qt::ISODate);
        const QTime t = QTime::fromString(texto.mid(11), FormatoHora);
        if (!d.isValid() || !t.isValid() || texto.size() < 11 || texto[10] != u' ')
            return std::nullopt;
        return Value(QDateTime(d, t, Qt::UTC));
    }
    case FieldType::Blob: break;
    }
    return std::nullopt;
}

// Appends the row block of the dataset's current row, as table n: the exchange file's layout.
void EscreveLinha(int n, const TClientDataSet &d, QByteArray &dados)
{
    AnexaTexto(dados, QStringLiteral("\n\n\nTabela%1;%2;\n\n").arg(n).arg(d.FieldCount()));
    for (int i = 0; i < d.FieldCount(); ++i) {
        const TField &campo = d.Fields(i);
        AnexaTexto(dados, campo.FieldName());
        AnexaTexto(dados, u";");
        if (campo.DataType() == FieldType::Blob) {
            const QByteArray bytes = campo.IsNull() ? QByteArray() : campo.AsBytes();
            AnexaTexto(dados, QString::number(bytes.size()));
            AnexaTexto(dados, u";");
            dados.append(bytes);
            if (bytes.size() % 2 != 0)
                dados.append('\0');
        } else {
            const QString texto = TextoExato(campo.AsVariant());
            AnexaTexto(dados, QString::number(texto.size()));
            AnexaTexto(dados, u";");
            AnexaTexto(dados, texto);
        }
        AnexaTexto(dados, u";");
    }
}

// At least the bytes EscreveLinha appends for the current row: the content is sized once, so
// that no blob is copied again while it grows.
qint64 TamanhoMaximo(const TClientDataSet &d)
{
    qint64 bytes = 2 * 32;
    for (int i = 0; i < d.FieldCount(); ++i) {
        const TField &campo = d.Fields(i);
        bytes += 2 * (campo.FieldName().size() + 24);
        bytes += campo.DataType() == FieldType::Blob ? campo.BlobSize() + 1 : 2 * qint64(TextoExato(campo.AsVariant()).size());
    }
    return bytes;
}

int Inteiro(const Value &v)
{
    if (const auto *i = std::get_if<std::int32_t>(&v))
        return *i;
    if (const auto *i = std::get_if<std::int16_t>(&v))
        return *i;
    if (const auto *i = std::get_if<std::int64_t>(&v))
        return int(*i);
    return 0;
}

const Value *Campo(const TLinha &linha, const char *nome)
{
    for (const auto &[n, v] : linha.Campos)
        if (n.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

} // namespace

QByteArray Monta(TpDataModuleKinvexFirebird &modulo)
{
    TSerializacaoDeExame s(modulo, 0);
    const TClientDataSet &exames = s.GetTabela(1);
    if (!exames.Active() || exames.IsEmpty())
        return {};
    // Each table's rows: the exam's own one as shown (an edit under way included), or every row
    // through another cursor, so that the window's own current row stays where it is.
    std::array<std::unique_ptr<TClientDataSet>, NumeroDeTabelas> cursores;
    auto cadaLinha = [&](auto &&faz) {
        for (int n = 0; n < NumeroDeTabelas; ++n) {
            TClientDataSet &d = s.GetTabela(n);
            if (n == TabelaRitmo || !d.Active() || d.IsEmpty())
                continue;
            if (n <= 3) {
                faz(n, d);
                continue;
            }
            auto &cursor = cursores[std::size_t(n)];
            if (!cursor) {
                cursor = std::make_unique<TClientDataSet>(QStringLiteral("salvaguarda"));
                cursor->CloneCursor(d);
            }
            for (cursor->First(); !cursor->Eof(); cursor->Next())
                faz(n, *cursor);
        }
    };
    qint64 tamanho = 0;
    cadaLinha([&](int, const TClientDataSet &d) { tamanho += TamanhoMaximo(d); });
    std::array<int, NumeroDeTabelas> contagens{};
    QByteArray dados;
    dados.reserve(qsizetype(tamanho));
    cadaLinha([&](int n, const TClientDataSet &d) {
        EscreveLinha(n, d, dados);
        ++contagens[std::size_t(n)];
    });
    return TSerializacaoDeExame::MontaCabecalho(contagens) + dados;
}

TConteudo Le(const QByteArray &dados, TpDataModuleKinvexFirebird &modulo)
{
    TConteudo c;
    TSerializacaoDeExame s(modulo, 1);
    const TCamposDasTabelas campos = s.CamposDasTabelas();
    try {
        TLeitorDeExame leitor(dados);
        TVerificacaoDeExame verificacao(leitor, campos);
        QString mensagem;
        if (!verificacao.VerificaArquivo(mensagem)) {
            c.Defeitos = verificacao.ErroImediato != 0 ? platform::text::LoadStr(verificacao.ErroImediato) : mensagem;
            return c;
        }
        for (int n = 0; n < NumeroDeTabelas; ++n) {
            const TClientDataSet &d = s.GetTabela(n);
            for (int k = 0; k < verificacao.RegistrosPorTabela[std::size_t(n)]; ++k) {
                leitor.PulaEspacos();
                leitor.leAteSeparador(); // "Tabela<n>", checked
                const int contagem = platform::text::StrToInt(leitor.leAteSeparador());
                leitor.PulaEspacos();
                TLinha linha;
                linha.Tabela = n;
                for (int i = 0; i < contagem; ++i) {
                    const QString nome = leitor.leAteSeparador();
                    const qint64 tamanho = TVerificacaoDeExame::Tamanho(leitor.leAteSeparador());
                    const TField &campo = d.FieldByName(nome);
                    if (campo.DataType() == FieldType::Blob) {
                        QByteArray bytes = leitor.leNumeroDeBytes(tamanho);
                        if (tamanho % 2 != 0)
                            leitor.PulaNumeroDeBytes(1);
                        linha.Campos.emplace_back(campo.FieldName(), bytes.isEmpty() ? Value{} : Value(std::move(bytes)));
                    } else {
                        const QString texto = leitor.leNumeroDeCaracteres(tamanho);
                        const std::optional<Value> valor = ValorExato(campo.DataType(), texto);
                        if (!valor) {
                            c.Defeitos = platform::text::LoadStr(90114)
                                             .arg(campo.FieldName(), TVerificacaoDeExame::NomeDaTabela(n), texto);
                            c.Linhas.clear();
                            return c;
                        }
                        linha.Campos.emplace_back(campo.FieldName(), *valor);
                    }
                    leitor.leNumeroDeCaracteres(1); // ";"
                }
                c.Linhas.push_back(std::move(linha));
            }
        }
        if (!leitor.Fim())
            c.Defeitos = platform::text::LoadStr(90115);
    } catch (const std::exception &erro) {
        c.Defeitos = platform::text::fromCp1252(erro.what());
    }
    if (!c.Defeitos.isEmpty()) {
        c.Linhas.clear();
        return c;
    }
    for (const TLinha &linha : c.Linhas) {
        if (linha.Tabela == 0) {
            if (const Value *nome = Campo(linha, "Nome"); nome && std::holds_alternative<QString>(*nome))
                c.NomePaciente = std::get<QString>(*nome);
        } else if (linha.Tabela == 1) {
            if (const Value *v = Campo(linha, "NumeroExame"))
                c.NumeroExame = Inteiro(*v);
            if (const Value *v = Campo(linha, "NumeroPaciente"))
                c.NumeroPaciente = Inteiro(*v);
            if (const Value *v = Campo(linha, "Data")) {
                if (const auto *d = std::get_if<QDate>(v))
                    c.DataExame = d->toString(QStringLiteral("dd/MM/yyyy"));
                else if (const auto *dt = std::get_if<QDateTime>(v))
                    c.DataExame = dt->toUTC().date().toString(QStringLiteral("dd/MM/yyyy"));
            }
            if (const Value *v = Campo(linha, "Hora")) {
                if (const auto *t = std::get_if<QTime>(v))
                    c.DataExame += u' ' + t->toString(QStringLiteral("HH:mm"));
                else if (const auto *dt = std::get_if<QDateTime>(v))
                    c.DataExame += u' ' + dt->toUTC().time().toString(QStringLiteral("HH:mm"));
            }
        }
    }
    if (c.NumeroExame <= 0 || c.NumeroPaciente <= 0) {
        c.Defeitos = platform::text::LoadStr(90116);
        c.Linhas.clear();
        return c;
    }
    c.Valido = true;
    return c;
}

void RestauraExame(TpDataModuleKinvexFirebird &modulo, const TConteudo &conteudo, int handleRitmo)
{
    if (!conteudo.Valido)
        throw std::invalid_argument("the safeguard was not read whole");
    auto &m = modulo;
    if (!m.NumeroExameDisponivel(conteudo.NumeroExame))
        throw std::runtime_error(platform::text::toCp1252(
            platform::text::LoadStr(90117).arg(conteudo.NumeroExame)));
    TClientDataSet &pacientes = m.pClientDataSetPacientes;
    if (!pacientes.Active())
        pacientes.Open();
    if (!pacientes.Locate(QStringLiteral("Numero"), std::int32_t(conteudo.NumeroPaciente)))
        throw std::runtime_error(platform::text::toCp1252(
            platform::text::LoadStr(90118)
                .arg(conteudo.NomePaciente)
                .arg(conteudo.NumeroPaciente)));
    TClientDataSet &exames = m.pClientDataSetExames;
    if (!exames.Active())
        exames.Open();
    m.AbreTabelasDoExame();

    TSerializacaoDeExame s(m, 1);
    TErgometria exame(m);
    try {
        for (const TLinha &linha : conteudo.Linhas) {
            if (linha.Tabela == 0 || linha.Tabela == TabelaRitmo)
                continue;
            TClientDataSet &d = s.GetTabela(linha.Tabela);
            d.Append();
            for (const auto &[nome, valor] : linha.Campos)
                d.FieldByName(nome).SetAsVariant(valor);
            d.Post();
        }
        if (handleRitmo >= 0) {
            struct stat st {};
            if (::fstat(handleRitmo, &st) != 0)
                throw std::runtime_error(platform::text::toCp1252(platform::text::LoadStr(90119)));
            if (const int blocos = BlocosCompletos(st.st_size); blocos > 0) {
                TRitmoOffLine ritmo(m, handleRitmo, blocos);
                ritmo.SalvaRitmo();
            }
        }
        exame.AplicaAlteracoes();
    } catch (...) {
        exame.CancelaAlteracoes();
        throw;
    }
    exames.Locate(QStringLiteral("NumeroExame"), std::int32_t(conteudo.NumeroExame));
}

int BlocosCompletos(qint64 tamanhoArquivo)
{
    const auto valores = TValoresProporcionaisAAmostragem::Instancia();
    const qint64 bloco = TBlocoRitmo::TamanhoBloco(valores.GetAmostrasPorBloco(), valores.GetAmostrasPorMedia());
    return tamanhoArquivo < 4 ? 0 : int((tamanhoArquivo - 4) / bloco);
}

int NumeroExameDoRitmo(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray numero = f.read(4);
    return numero.size() == 4 ? qFromLittleEndian<std::int32_t>(numero.constData()) : -1;
}

QString GuardaDeLado(const QString &caminho)
{
    const QFileInfo info(caminho);
    if (!info.exists())
        return {};
    const QString sufixo = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    const QString base = info.absolutePath() + u'/' + info.completeBaseName() + u'-' +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString destino = base + sufixo;
    for (int n = 2; QFileInfo::exists(destino); ++n)
        destino = base + QStringLiteral("-%1").arg(n) + sufixo;
    if (::rename(QFile::encodeName(caminho).constData(), QFile::encodeName(destino).constData()) != 0)
        return {};
    return destino;
}

} // namespace salvaguarda

// ---- The writer

TGravadorDeSalvaguarda::TGravadorDeSalvaguarda(QString caminho) : caminho_(std::move(caminho))
{
    thread_ = std::thread([this] { Executa(); });
}

TGravadorDeSalvaguarda::~TGravadorDeSalvaguarda()
{
    {
        std::lock_guard trava(mutex_);
        fim_ = true;
    }
    pedido_.notify_all();
    thread_.join();
}

void TGravadorDeSalvaguarda::Grava(QByteArray conteudo)
{
    {
        std::lock_guard trava(mutex_);
        pendente_ = Pedido::Grava;
        conteudo_ = std::move(conteudo);
    }
    pedido_.notify_all();
}

void TGravadorDeSalvaguarda::Apaga()
{
    {
        std::lock_guard trava(mutex_);
        pendente_ = Pedido::Apaga;
        conteudo_.clear();
    }
    pedido_.notify_all();
}

bool TGravadorDeSalvaguarda::Espera(int ms)
{
    std::unique_lock trava(mutex_);
    return feito_.wait_for(trava, std::chrono::milliseconds(ms),
                           [this] { return pendente_ == Pedido::Nenhum && !ocupado_; });
}

int TGravadorDeSalvaguarda::Falhas() const
{
    std::lock_guard trava(mutex_);
    return falhas_;
}

void TGravadorDeSalvaguarda::Executa()
{
    std::unique_lock trava(mutex_);
    for (;;) {
        pedido_.wait(trava, [this] { return fim_ || pendente_ != Pedido::Nenhum; });
        if (pendente_ == Pedido::Nenhum)
            return; // fim_, and nothing left to do
        const Pedido pedido = std::exchange(pendente_, Pedido::Nenhum);
        const QByteArray conteudo = std::exchange(conteudo_, QByteArray());
        ocupado_ = true;
        trava.unlock();
        bool falhou = false;
        if (pedido == Pedido::Grava)
            falhou = !Escreve(conteudo);
        else
            Remove();
        trava.lock();
        ocupado_ = false;
        if (falhou)
            ++falhas_;
        feito_.notify_all();
    }
}

bool TGravadorDeSalvaguarda::Escreve(const QByteArray &conteudo)
{
    const QByteArray destino = QFile::encodeName(caminho_);
    const QByteArray temporario = destino + ".tmp";
    auto falha = [&](const char *passo, int erro) {
        ::unlink(temporario.constData());
        platform::eventlog::Write(platform::eventlog::EntryType::Error, 0,
                                  QStringLiteral("Exame não salvo: falha ao %1 %2: %3")
                                      .arg(QLatin1String(passo), caminho_, QString::fromLocal8Bit(std::strerror(erro))));
        return false;
    };
    const int fd = ::open(temporario.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return falha("criar", errno);
    if (::fchmod(fd, 0600) != 0) {
        const int erro = errno;
        ::close(fd);
        return falha("proteger", erro);
    }
    const char *p = conteudo.constData();
    qint64 resta = conteudo.size();
    while (resta > 0) {
        const ssize_t n = ::write(fd, p, size_t(resta));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int erro = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return falha("gravar", erro);
        }
        p += n;
        resta -= n;
    }
    if (::fsync(fd) != 0) {
        const int erro = errno;
        ::close(fd);
        return falha("gravar", erro);
    }
    if (::close(fd) != 0)
        return falha("gravar", errno);
    if (::rename(temporario.constData(), destino.constData()) != 0)
        return falha("renomear", errno);
    // The rename itself reaches the disk with its folder.
    const QByteArray pasta = QFile::encodeName(QFileInfo(caminho_).absolutePath());
    if (const int dir = ::open(pasta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void TGravadorDeSalvaguarda::Remove()
{
    const QByteArray destino = QFile::encodeName(caminho_);
    ::unlink(destino.constData());
    ::unlink((destino + ".tmp").constData());
}

#include "tests/support/PeersDicom.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

SoqueteMudo::SoqueteMudo()
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr *>(&a), n) != 0 || ::listen(fd_, 4) != 0
        || ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &n) != 0)
        ADD_FAILURE() << "no listening socket: " << errno;
    porta_ = ntohs(a.sin_port);
}

SoqueteMudo::~SoqueteMudo() { ::close(fd_); }

bool SoqueteMudo::RecebeuConexao()
{
    const int c = ::accept(fd_, nullptr, nullptr);
    if (c < 0)
        return false;
    ::close(c);
    return true;
}

int PortaLivre()
{
    SoqueteMudo s;
    return s.Porta();
}

bool Escutando(int porta)
{
    const QString p = QStringLiteral(":%1 ").arg(porta, 4, 16, QLatin1Char('0')).toUpper();
    for (const char *tabela : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(tabela));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &linha : f.readAll().split('\n')) {
            const QList<QByteArray> campos = linha.simplified().split(' ');
            if (campos.size() > 3 && QString::fromLatin1(campos[1] + ' ').endsWith(p) && campos[3] == "0A")
                return true;
        }
    }
    return false;
}

bool PeerDicom::Inicia(const QString &programa, const QStringList &argumentos)
{
    Para();
    porta_ = PortaLivre();
    // Its output is not read: it must not fill a pipe and stop the peer.
    processo_.setStandardOutputFile(QProcess::nullDevice());
    processo_.setStandardErrorFile(QProcess::nullDevice());
    processo_.start(programa, argumentos + QStringList{QString::number(porta_)});
    if (!processo_.waitForStarted(10000)) {
        ADD_FAILURE() << programa.toStdString() << " did not start";
        return false;
    }
    for (int i = 0; i < 400 && !Escutando(porta_); ++i)
        QThread::msleep(25);
    if (!Escutando(porta_)) {
        ADD_FAILURE() << programa.toStdString() << " does not listen";
        return false;
    }
    return true;
}

void PeerDicom::Para()
{
    if (processo_.state() == QProcess::NotRunning)
        return;
    processo_.terminate();
    if (!processo_.waitForFinished(10000)) {
        processo_.kill();
        processo_.waitForFinished(10000);
    }
}

ServidorWorklistDcmtk::ServidorWorklistDcmtk(const QString &aeTitulo) : ae_(aeTitulo)
{
    QDir(dir_.path()).mkpath(ae_);
    QFile lock(dir_.filePath(ae_ + QStringLiteral("/lockfile")));
    if (!lock.open(QIODevice::WriteOnly))
        ADD_FAILURE() << "no lockfile";
}

OrdemWorklist Ordem(const QByteArray &nome, const QByteArray &studyUid, const QByteArray &adesao)
{
    OrdemWorklist o;
    o.nome = nome;
    o.studyUid = studyUid;
    o.adesao = adesao;
    return o;
}

bool ServidorWorklistDcmtk::Adiciona(const QString &nome, const OrdemWorklist &o)
{
    QByteArray dump;
    const auto linha = [&](const char *tag, const char *vr, const QByteArray &valor) {
        if (!o.omitidos.contains(QByteArray(tag)))
            dump += "(" + QByteArray(tag) + ") " + vr + " [" + valor + "]\n";
    };
    if (!o.characterSet.isEmpty())
        linha("0008,0005", "CS", o.characterSet);
    linha("0008,0050", "SH", o.adesao);
    linha("0010,0010", "PN", o.nome);
    linha("0010,0020", "LO", o.idPaciente);
    linha("0010,0030", "DA", o.nascimento);
    linha("0010,0040", "CS", o.sexo);
    linha("0010,1020", "DS", o.altura);
    linha("0010,1030", "DS", o.peso);
    linha("0020,000d", "UI", o.studyUid);
    linha("0032,1032", "PN", o.solicitante);
    linha("0032,1060", "LO", o.procedimento);
    linha("0040,1001", "SH", "RP" + o.adesao);
    dump += "(0040,0100) SQ (Sequence with undefined length)\n(fffe,e000) na (Item with undefined length)\n";
    linha("0008,0060", "CS", o.modalidade);
    linha("0040,0001", "AE", o.estacao);
    linha("0040,0002", "DA", o.data);
    linha("0040,0003", "TM", o.hora);
    linha("0040,0006", "PN", "MEDICO^EXECUTANTE");
    linha("0040,0007", "LO", "ERGOMETRIA");
    linha("0040,0009", "SH", "SPS" + o.adesao);
    dump += "(fffe,e00d) na (ItemDelimitationItem)\n(fffe,e0dd) na (SequenceDelimitationItem)\n";

    const QString arquivoDump = dir_.filePath(nome + QStringLiteral(".dump"));
    QFile f(arquivoDump);
    if (!f.open(QIODevice::WriteOnly) || f.write(dump) != dump.size()) {
        ADD_FAILURE() << "cannot write " << arquivoDump.toStdString();
        return false;
    }
    f.close();
    const int r = QProcess::execute(QStringLiteral("dump2dcm"),
                                    {arquivoDump, dir_.filePath(ae_ + QLatin1Char('/') + nome + QStringLiteral(".wl"))});
    QFile::remove(arquivoDump);
    if (r != 0)
        ADD_FAILURE() << "dump2dcm failed for " << nome.toStdString();
    return r == 0;
}

bool ServidorWorklistDcmtk::Inicia(const QStringList &extras)
{
    return peer_.Inicia(QStringLiteral("wlmscpfs"), QStringList{QStringLiteral("-s"), QStringLiteral("-csk"), QStringLiteral("-dfp"), dir_.path()} + extras);
}

} // namespace testsupport

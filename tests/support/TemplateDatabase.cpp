#include "tests/support/TemplateDatabase.h"

#include "platform/db/Connection.h"
#include "platform/db/FirebirdEnv.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace testsupport {
namespace {

// Holds an exclusive flock on `path` while it lives; other processes wait in their constructor.
class FileLock {
public:
    explicit FileLock(const QString &path) : fd_(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0)
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
            }
    }
    ~FileLock()
    {
        if (fd_ >= 0)
            ::close(fd_); // releases the lock
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_;
};

// True when a descriptor of this process still refers to `path` (an engine that kept it open).
bool OpenInThisProcess(const QString &path)
{
    const QString alvo = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == alvo)
            return true;
    return false;
}

// Makes `arquivo` with the embedded engine and runs `script` on it with isql-fb; the reason when
// it did not work.
QString Make(const QString &arquivo, const QString &script)
{
    try {
        platform::db::Connection criacao;
        criacao.create({arquivo, QStringLiteral("SYSDBA"), {}, {}});
    } catch (const std::exception &e) {
        return QStringLiteral("the engine could not create %1: %2").arg(arquivo, QString::fromLocal8Bit(e.what()));
    }
    QProcess isql;
    isql.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-user"),
                                           QStringLiteral("SYSDBA"), QStringLiteral("-i"), script, arquivo});
    if (!isql.waitForFinished(120000)) {
        isql.kill();
        isql.waitForFinished();
        return QStringLiteral("isql-fb did not finish within 120 s on %1").arg(script);
    }
    if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
        return QStringLiteral("isql-fb failed on %1: %2").arg(script, QString::fromLocal8Bit(isql.readAll()));
    if (OpenInThisProcess(arquivo))
        return QStringLiteral("the engine of this process still holds %1").arg(arquivo);
    return {};
}

} // namespace

QString TemplateDatabase(const QString &script, const QString &folder, QString *erro)
{
    QFile fonte(script);
    if (!fonte.open(QIODevice::ReadOnly)) {
        *erro = QStringLiteral("cannot read %1: %2").arg(script, fonte.errorString());
        return {};
    }
    const QString chave = QString::fromLatin1(QCryptographicHash::hash(fonte.readAll(), QCryptographicHash::Sha256).toHex().left(16));
    const QString nome = QFileInfo(script).completeBaseName() + u'-' + chave;
    const QDir pasta(folder);
    const QString modelo = pasta.absoluteFilePath(nome + QStringLiteral(".fdb"));
    if (QFileInfo::exists(modelo))
        return modelo; // only ever appears whole, by the rename below
    if (!QDir().mkpath(folder)) {
        *erro = QStringLiteral("cannot create the folder %1").arg(folder);
        return {};
    }
    FileLock trava(pasta.absoluteFilePath(nome + QStringLiteral(".lock")));
    if (!trava.Held()) {
        *erro = QStringLiteral("cannot lock %1: %2").arg(nome, QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    if (QFileInfo::exists(modelo))
        return modelo; // made by the program that held the lock before us
    platform::db::prepareFirebirdLockFolder();
    const QString temporario = pasta.absoluteFilePath(nome + QStringLiteral(".%1.tmp").arg(::getpid()));
    QFile::remove(temporario);
    *erro = Make(temporario, script);
    if (erro->isEmpty() && std::rename(QFile::encodeName(temporario).constData(), QFile::encodeName(modelo).constData()) != 0)
        *erro = QStringLiteral("cannot rename %1: %2").arg(temporario, QString::fromLocal8Bit(std::strerror(errno)));
    if (!erro->isEmpty()) {
        QFile::remove(temporario);
        return {};
    }
    return modelo;
}

void CopyNewDatabase(const QString &destino)
{
    QString erro;
    const QString modelo =
        TemplateDatabase(QStringLiteral(KINVEX_SCHEMA_DIR "/kinvex.sql"), outputFolder() + QStringLiteral("/databases"), &erro);
    ASSERT_FALSE(modelo.isEmpty()) << "no template database: " << erro.toStdString();
    ASSERT_FALSE(QFileInfo::exists(destino)) << destino.toStdString() << " exists already";
    QFile copia(modelo);
    ASSERT_TRUE(copia.copy(destino)) << "cannot copy " << modelo.toStdString() << " to " << destino.toStdString() << ": "
                                     << copia.errorString().toStdString();
}

} // namespace testsupport

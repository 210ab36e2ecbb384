// The template database that new test databases are copied from: made once per folder and
// script by one maker while others wait, a new one for a changed script, none from a failing
// one, and copies that are databases of their own beside it in this process's engine.
#include "tests/support/TemplateDatabase.h"

#include "platform/db/Connection.h"
#include "platform/db/FirebirdEnv.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace platform::db;

namespace {

QByteArray Conteudo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Escreve(const QString &caminho, const QByteArray &conteudo)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(conteudo);
}

// A folder of its own, the creation script copied into it, and isql-fb found through a stand-in
// first on PATH that writes one line per run before running the real one.
class BaseModelo : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.isValid());
        prepareFirebirdLockFolder();
        script = pasta.filePath(QStringLiteral("kinvex.sql"));
        Escreve(script, Conteudo(QStringLiteral(KINVEX_SCHEMA_DIR "/kinvex.sql")));
        const QString real = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
        ASSERT_FALSE(real.isEmpty());
        QDir().mkpath(pasta.filePath(QStringLiteral("bin")));
        const QString contador = pasta.filePath(QStringLiteral("bin/isql-fb"));
        Escreve(contador, "#!/bin/sh\necho run >> '" + QFile::encodeName(pasta.filePath("execucoes")) + "'\nexec '" +
                              QFile::encodeName(real) + "' \"$@\"\n");
        QFile::setPermissions(contador, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        pathAnterior = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(pasta.filePath(QStringLiteral("bin"))) + ':' + pathAnterior);
    }
    void TearDown() override { qputenv("PATH", pathAnterior); }

    int Execucoes() const { return int(Conteudo(pasta.filePath(QStringLiteral("execucoes"))).count('\n')); }
    QString Modelos() const { return pasta.filePath(QStringLiteral("modelos")); }
    QStringList NaPastaDosModelos() const
    {
        return QDir(Modelos()).entryList({QStringLiteral("*.fdb"), QStringLiteral("*.tmp")}, QDir::Files, QDir::Name);
    }

    QTemporaryDir pasta;
    QString script;
    QByteArray pathAnterior;
};

TEST_F(BaseModelo, MakersSideBySideRunTheScriptOnceAndShareOneTemplate)
{
    QString caminhos[3], erros[3];
    std::thread makers[3];
    for (int i = 0; i < 3; ++i)
        makers[i] = std::thread([&, i] { caminhos[i] = testsupport::TemplateDatabase(script, Modelos(), &erros[i]); });
    for (auto &t : makers)
        t.join();
    for (int i = 0; i < 3; ++i) {
        ASSERT_FALSE(caminhos[i].isEmpty()) << erros[i].toStdString();
        EXPECT_EQ(caminhos[i], caminhos[0]);
    }
    EXPECT_EQ(Execucoes(), 1);
    EXPECT_EQ(NaPastaDosModelos(), QStringList{QFileInfo(caminhos[0]).fileName()}); // no temporary file left

    // Asked again: the same file, not made again.
    const auto feito = QFileInfo(caminhos[0]).lastModified();
    QString erro;
    EXPECT_EQ(testsupport::TemplateDatabase(script, Modelos(), &erro), caminhos[0]);
    EXPECT_EQ(Execucoes(), 1);
    EXPECT_EQ(QFileInfo(caminhos[0]).lastModified(), feito);
}

TEST_F(BaseModelo, AChangedScriptMakesANewTemplateAndAFailingOneNone)
{
    QString erro;
    const QString primeiro = testsupport::TemplateDatabase(script, Modelos(), &erro);
    ASSERT_FALSE(primeiro.isEmpty()) << erro.toStdString();
    Escreve(script, Conteudo(script) + "\nCREATE TABLE EXTRA (X INTEGER);\n");
    const QString segundo = testsupport::TemplateDatabase(script, Modelos(), &erro);
    ASSERT_FALSE(segundo.isEmpty()) << erro.toStdString();
    EXPECT_NE(segundo, primeiro);
    EXPECT_EQ(Execucoes(), 2);
    {
        Connection c;
        c.open({segundo, QStringLiteral("SYSDBA"), {}, {}});
        EXPECT_NO_THROW(inTransaction(c, [](Transaction &t) { Statement(t, QStringLiteral("SELECT X FROM EXTRA")).fetchAll(); }));
    }

    // A script that fails half-way leaves no template and no temporary file, and says why.
    Escreve(script, Conteudo(script) + "\nCREATE TABLE EXTRA (X INTEGER);\n");
    EXPECT_TRUE(testsupport::TemplateDatabase(script, Modelos(), &erro).isEmpty());
    EXPECT_TRUE(erro.contains(QLatin1String("EXTRA"))) << erro.toStdString();
    EXPECT_EQ(NaPastaDosModelos().size(), 2) << NaPastaDosModelos().join(' ').toStdString();
}

// Two copies open at once in the engine of the process that made their template: each keeps
// its own rows, and the template none.
TEST_F(BaseModelo, CopiesAreDatabasesOfTheirOwnInTheProcessThatMadeTheTemplate)
{
    QString erro;
    const QString modelo = testsupport::TemplateDatabase(script, Modelos(), &erro);
    ASSERT_FALSE(modelo.isEmpty()) << erro.toStdString();
    const QString a = pasta.filePath(QStringLiteral("a.fdb")), b = pasta.filePath(QStringLiteral("b.fdb"));
    ASSERT_TRUE(QFile::copy(modelo, a));
    ASSERT_TRUE(QFile::copy(modelo, b));
    Connection ca, cb;
    ca.open({a, QStringLiteral("SYSDBA"), {}, {}});
    cb.open({b, QStringLiteral("SYSDBA"), {}, {}});
    auto insere = [](Connection &c, const char *nome) {
        inTransaction(c, [&](Transaction &t) {
            Statement(t, QStringLiteral("INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO) VALUES ('%1', '1960-01-01', 1)")
                             .arg(QLatin1String(nome)))
                .execute();
        });
    };
    auto nomes = [](Connection &c) {
        QStringList r;
        for (const Row &l : inTransaction(c, [](Transaction &t) { return Statement(t, QStringLiteral("SELECT NOME FROM PACIENTES")).fetchAll(); }))
            r << std::get<QString>(l[0]).trimmed();
        return r;
    };
    insere(ca, "Ana");
    insere(cb, "Bia");
    EXPECT_EQ(nomes(ca), QStringList{QStringLiteral("Ana")});
    EXPECT_EQ(nomes(cb), QStringList{QStringLiteral("Bia")});
    ca.close();
    cb.close();
    Connection cm;
    cm.open({modelo, QStringLiteral("SYSDBA"), {}, {}});
    EXPECT_TRUE(nomes(cm).isEmpty());
}

} // namespace

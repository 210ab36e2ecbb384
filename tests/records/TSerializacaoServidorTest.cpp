// The exam import into a database on the Firebird server that the test run starts
// (tools/services/firebird.sh): an exam exported from the embedded engine, every row compared
// with the original by SQL. Skipped with a message when there is no server.
#include "ExameExportadoFixture.h"

#include <QUuid>

namespace {

using namespace exameteste;

TEST_F(ImportaExame, IntoADatabaseOnTheServerEveryRowEqualsTheOriginal)
{
    const QString host = qEnvironmentVariable("KINVEX_FB_HOST");
    if (host.isEmpty())
        GTEST_SKIP() << "No Firebird server given: KINVEX_FB_HOST is unset "
                        "(tools/services/firebird.sh start sets it, as root)";
    const QString pasta = qEnvironmentVariable("KINVEX_FB_DIR");
    const QString senha = qEnvironmentVariable("KINVEX_FB_PASSWORD");
    ASSERT_FALSE(pasta.isEmpty()) << "KINVEX_FB_DIR is unset";
    // A fresh UUID in the file name gives each run its own database path, so a file left by an
    // earlier run cannot collide with this one.
    const QString arquivoBase = pasta + QStringLiteral("/importa-") + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                QStringLiteral(".fdb");
    // Firebird's host:path form, used by CriaBase and by the SQL comparison; EscreveDBC below
    // takes the two parts separately.
    const QString destino = host + u':' + arquivoBase;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    ambiente.insert(QStringLiteral("ISC_PASSWORD"), senha);
    // A fatal failure inside a helper only returns from that helper, so the wrapper is what stops
    // the test here when the database was not created.
    ASSERT_NO_FATAL_FAILURE(CriaBase(destino, Script("kinvex.sql"), ambiente, {{}, QStringLiteral("SYSDBA"), senha, {}}));

    // The fixture's current objects go before the settings change; Conecta runs only after the new
    // host, path and credentials are in place.
    ergometria.reset();
    DestroiModulo();
    EscreveDBC(QStringLiteral("Rede"), host, arquivoBase);
    qputenv("KINVEX_DB_USER", "SYSDBA");
    qputenv("KINVEX_DB_PASSWORD", senha.toUtf8());
    ASSERT_NO_FATAL_FAILURE(Conecta());
    Modulo().pClientDataSetPacientes.Open();
    Modulo().pClientDataSetExames.Open();
    Modulo().AbreTabelasDoExame();

    // Declared outside the block because the new patient and exam numbers are read from it after
    // the scripted message box is gone.
    std::unique_ptr<TSerializacaoDeExame> s;
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(platform::text::StrId(45150), platform::text::StrId(45149), platform::ui::mrOk);
        s = Importa(arquivo);
    }
    ASSERT_TRUE(s->Resultado);
    for (int n = 0; n < 10; ++n) {
        SCOPED_TRACE(TabelasDaBase[n]);
        const QString tabela = QString::fromLatin1(TabelasDaBase[n]);
        const bool paciente = n == 0;
        const QString chave = paciente ? QStringLiteral("NUMERO") : QStringLiteral("NUMEROEXAME");
        // The import assigns new numbers, so the key columns are left out of the comparison. Table
        // 1 also holds the patient's number, which differs for the same reason.
        const QStringList fora = paciente ? QStringList{QStringLiteral("NUMERO")}
                                 : n == 1 ? QStringList{QStringLiteral("NUMEROEXAME"), QStringLiteral("NUMEROPACIENTE")}
                                          : QStringList{QStringLiteral("NUMEROEXAME")};
        const auto original = LinhasNaBase(base, tabela, chave, paciente ? numeroPaciente : numeroExame, fora);
        const auto importado = LinhasNaBase(destino, tabela, chave,
                                            paciente ? s->NovoNumeroPaciente : s->NovoNumeroExame, fora, senha);
        // Two empty results would compare equal, so the original must have rows for the next check
        // to prove anything.
        EXPECT_FALSE(original.empty());
        EXPECT_EQ(importado, original);
    }
    Modulo().DesconectaBaseDeDados();
}

} // namespace

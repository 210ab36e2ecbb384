// The patient conflict dialog: what it answers for each way a user ends it, shown through the
// interface the import calls.
#include "patients/TfrmResolucaoDeConflitoDePaciente.h"
#include "tests/support/PrintQString.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Shows the dialog through the import's interface and lets `usuario` act on it once it shows.
TRespostaConflitoDePaciente Mostra(const QString &nome, std::function<void(TfrmResolucaoDeConflitoDePaciente &)> usuario)
{
    bool agiu = false;
    QTimer::singleShot(0, [&] {
        auto *f = qobject_cast<TfrmResolucaoDeConflitoDePaciente *>(QApplication::activeModalWidget());
        if (!f)
            return;
        agiu = true;
        usuario(*f);
    });
    TDialogoDeConflitoDePaciente dialogo;
    const TRespostaConflitoDePaciente resposta = dialogo.Mostra(nome);
    EXPECT_TRUE(agiu);
    return resposta;
}

TEST(ResolucaoDeConflitoDePaciente, TheChoiceAndTheNameAsTheUserLeavesThem)
{
    const QString nome = QString::fromUtf8("José da Conceição");

    // Opened: integrate chosen, the edit holding the name and disabled, no system buttons.
    TfrmResolucaoDeConflitoDePaciente f(nullptr, nome);
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Resolução de Conflitos"));
    EXPECT_TRUE(f.RadioButtonIntegrarAoPacienteExistente->isChecked());
    EXPECT_FALSE(f.RadioButtonRenomearPacienteImportado->isChecked());
    EXPECT_FALSE(f.EditNovoNomePaciente->isEnabled());
    EXPECT_EQ(f.EditNovoNomePaciente->text(), nome);
    EXPECT_EQ(f.GetNovoNome(), QString());
    EXPECT_FALSE(f.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint));

    struct Caso {
        const char *descricao;
        std::function<void(TfrmResolucaoDeConflitoDePaciente &)> usuario;
        int resultado, opcao;
        QString novoNome;
    };
    const Caso casos[] = {
        {"Ok at once", [](auto &d) { QTest::mouseClick(d.Ok, Qt::LeftButton); }, platform::ui::mrOk, 0, nome},
        {"rename, a typed name, Ok",
         [](auto &d) {
             QTest::mouseClick(d.RadioButtonRenomearPacienteImportado, Qt::LeftButton);
             EXPECT_TRUE(d.EditNovoNomePaciente->isEnabled());
             EXPECT_FALSE(d.RadioButtonIntegrarAoPacienteExistente->isChecked());
             d.EditNovoNomePaciente->selectAll();
             QTest::keyClicks(d.EditNovoNomePaciente, QStringLiteral("Maria Souza"));
             QTest::mouseClick(d.Ok, Qt::LeftButton);
         },
         platform::ui::mrOk, 1, QStringLiteral("Maria Souza")},
        {"rename, the edit emptied, Ok",
         [](auto &d) {
             QTest::mouseClick(d.RadioButtonRenomearPacienteImportado, Qt::LeftButton);
             d.EditNovoNomePaciente->clear();
             QTest::mouseClick(d.Ok, Qt::LeftButton);
         },
         platform::ui::mrOk, 1, QString()},
        {"rename, then back to integrate, Ok",
         [](auto &d) {
             QTest::mouseClick(d.RadioButtonRenomearPacienteImportado, Qt::LeftButton);
             QTest::mouseClick(d.RadioButtonIntegrarAoPacienteExistente, Qt::LeftButton);
             EXPECT_FALSE(d.EditNovoNomePaciente->isEnabled());
             EXPECT_TRUE(d.RadioButtonIntegrarAoPacienteExistente->isChecked());
             QTest::mouseClick(d.Ok, Qt::LeftButton);
         },
         platform::ui::mrOk, 0, nome},
        {"Cancelar", [](auto &d) { QTest::mouseClick(d.Cancelar, Qt::LeftButton); }, platform::ui::mrCancel, 0,
         QString()},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.descricao);
        const TRespostaConflitoDePaciente r = Mostra(nome, c.usuario);
        EXPECT_EQ(r.ResultadoModal, c.resultado);
        EXPECT_EQ(r.Opcao, c.opcao);
        EXPECT_EQ(r.NovoNome, c.novoNome);
    }
}

} // namespace

// The general settings dialog on a screen of 1280 x 1024 (the offscreen platform's screens of
// tests/fixtures/telas.json) at the default colours, shown modally as the program shows it over
// a fresh database: on every page the dialog lies within the screen, its tab and its buttons
// show whole and every text is readable on what is beneath it (3:1). A picture of each page is
// kept in the test output folder (configuracoes-<n>.png).

#include "tests/records/DataModuleFixture.h"

#include "CatalogoDePortas.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "settings/TpFrmModuleServerConfig.h"
#include "tests/support/Legibilidade.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class TelaConfigGerais : public NovaBase {
protected:
    void SetUp() override
    {
        NovaBase::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1280, 1024))
            << "the offscreen platform was not given tests/fixtures/telas.json "
               "(QT_QPA_PLATFORM=offscreen:configfile=...)";
        Executa(base, {"INSERT INTO USUARIOS (NUMERO, NOME, ENDERECO) VALUES (1, 'Clinica', 'Rua 1')",
                       "INSERT INTO PADROESPRESCRICAO VALUES (1, 'Aeróbico')",
                       "INSERT INTO ZONAS VALUES (1, 'Z1', 1, 60, 'LV I', 80, 'LV II')"});
        pFrmModuleServerConfig = &dicom;
        ASSERT_NO_FATAL_FAILURE(Conecta());
        erros = std::make_unique<FechaJanelasDeErro>();
        d = std::make_unique<TpFrmDialogoConfigGerais>();
        testsupport::ScriptedMessageBoxes caixas;
        d->CarregaConfiguracoes();
    }
    void TearDown() override
    {
        d.reset();
        pFrmModuleServerConfig = nullptr;
        if (erros)
            for (const QStringList &r : erros->relatorios)
                ADD_FAILURE() << "database error window: " << r.join(' ').toStdString();
        erros.reset();
        NovaBase::TearDown();
    }

    TpFrmModuleServerConfig dicom;
    settingstest::CatalogoDePortas portas{{"COM1", "COM2", "COM3", "COM4", "COM5"}};
    std::unique_ptr<FechaJanelasDeErro> erros;
    std::unique_ptr<TpFrmDialogoConfigGerais> d;
};

TEST_F(TelaConfigGerais, EveryPageFitsTheScreenWithItsButtonsWholeAndItsTextsReadable)
{
    int paginas = 0;
    QTimer::singleShot(0, d.get(), [&] {
        QTabWidget *abas = d->pPageControlConfig;
        for (int i = 0; i < abas->count(); ++i) {
            abas->setCurrentIndex(i);
            QCoreApplication::processEvents();
            if (abas->currentIndex() != i)
                continue; // a locked page stays closed
            SCOPED_TRACE(abas->tabText(i).toStdString());
            ++paginas;
            testsupport::saveWidgetPng(*d, QStringLiteral("configuracoes-%1").arg(i));
            const QRect tela = d->screen()->availableGeometry();
            EXPECT_TRUE(tela.contains(d->frameGeometry()))
                << d->frameGeometry().width() << "x" << d->frameGeometry().height() << " on the screen";
            EXPECT_EQ(testsupport::BotoesCortados(*d), QString());
            EXPECT_TRUE(abas->tabBar()->rect().contains(abas->tabBar()->tabRect(i))) << "the page's tab is cut";
            EXPECT_EQ(testsupport::TextosPoucoLegiveis(*d), QString());
        }
        d->pBotaoCancelar->click();
    });
    d->ShowModal();
    EXPECT_GE(paginas, 9);
}

} // namespace

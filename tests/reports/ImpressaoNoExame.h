#pragma once
// An open exam of the embedded database with the report composer and a printing centre of type
// `Central` printing to the PDF printer: the file and the resolution the fixture names, the
// print jobs' temporary files in the test's folder. Window thread.

#include "platform/print/Impressoras.h"
#include "reports/TpFrmRelatorio.h"
#include "settings/TConfiguracoesGerais.h"
#include "tests/fixtures/ExamFixture.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <memory>

template <class Central>
class ImpressaoNoExame : public examteste::ExamFixture {
protected:
    // The PDF printer writes `arquivo` in the test's folder at `dpi`.
    ImpressaoNoExame(const char *arquivo, int dpi) : arquivo_(arquivo), dpi_(dpi) {}

    void SetUp() override
    {
        ExamFixture::SetUp();
        if (HasFatalFailure())
            return;
        tmpAnterior_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", commonFolder().toLocal8Bit());
        pdf = QDir(commonFolder()).filePath(QString::fromLatin1(arquivo_));
        platform::print::UsaImpressoraPdf(pdf, dpi_);
        relatorio = std::make_unique<TpFrmRelatorio>(nullptr, configuracoes.get());
        pFrmRelatorio = relatorio.get();
        central = std::make_unique<Central>(nullptr);
        central->DefineConfiguracoes(configuracoes.get());
    }
    void TearDown() override
    {
        central.reset();
        pFrmRelatorio = nullptr;
        relatorio.reset();
        platform::print::UsaImpressoraPdf({});
        qputenv("TMPDIR", tmpAnterior_);
        ExamFixture::TearDown();
    }

    std::unique_ptr<TpFrmRelatorio> relatorio;
    std::unique_ptr<Central> central;
    QString pdf;

private:
    const char *arquivo_;
    int dpi_;
    QByteArray tmpAnterior_;
};

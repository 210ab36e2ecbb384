#pragma once
// Helpers of the settings tests: WinKVX.ini in the test's own product folder, the golden files,
// and the regional settings switched for one scope. Test thread only.

#include "platform/paths/Paths.h"
#include "platform/text/RegionalSettings.h"
#include "records/DataModuleKinvexFirebird.h"
#include "settings/TConfiguracoesGerais.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace settingstest {

inline QByteArray Conteudo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A golden file of tests/settings/dados.
inline QByteArray Dourado(const char *nome)
{
    return Conteudo(QStringLiteral(KINVEX_SETTINGS_DATA "/") + QString::fromLatin1(nome));
}

// WinKVX.ini holding these bytes (the product folder made when missing).
inline void EscreveIni(const QByteArray &bytes)
{
    platform::paths::CreateProductFolder();
    QFile f(CaminhoArquivoIni());
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

// A data module without a database as pDataModuleKinvexFirebird for one scope, for what the
// load hands it; made before the stores that use it.
class ModuloSemBase {
public:
    ModuloSemBase() { pDataModuleKinvexFirebird = &modulo; }
    ~ModuloSemBase() { pDataModuleKinvexFirebird = nullptr; }
    ModuloSemBase(const ModuloSemBase &) = delete;
    ModuloSemBase &operator=(const ModuloSemBase &) = delete;
    TpDataModuleKinvexFirebird modulo;
};

class SeparadorDecimal {
public:
    explicit SeparadorDecimal(QChar separador) : anterior_(platform::text::regionalSettings())
    {
        platform::text::RegionalSettings rs = anterior_;
        rs.decimalSeparator = separador;
        rs.thousandSeparator = separador == u'.' ? u',' : u'.';
        platform::text::setRegionalSettings(rs);
    }
    ~SeparadorDecimal() { platform::text::setRegionalSettings(anterior_); }

private:
    platform::text::RegionalSettings anterior_;
};

} // namespace settingstest

// The phrase-library package of the report text window: the report phrases carried to another
// workstation as one ZIP file ("header.txt" and one "k.rtf" per row). Export and import work in
// a new private folder of their own, removed at the end whatever happened. An import checks the
// whole package before the first row is stored, adds and overwrites phrases, and never deletes.

#include "reports/TpFrmLaudo.h"

#include "components/TNAXZip.h"
#include "components/TRichEditRyq.h"
#include "platform/db/Statement.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/Transaction.h"
#include "platform/paths/Paths.h"
#include "platform/text/Cp1252.h"
#include "platform/text/StringTable.h"
#include "platform/ui/Choosers.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"
#include "reports/PacoteDeFrases.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <set>

using platform::db::TClientDataSet;
using platform::db::Value;
using platform::text::StrId;
namespace ui = platform::ui;

namespace {

constexpr StrId TextoExportadas{90265}; // "Frases exportadas com sucesso."
constexpr StrId TextoErroExportando{90266}; // "Erro exportando."
constexpr StrId TextoImportadas{90267}; // "Frases importadas com sucesso."
constexpr StrId TextoErroImportando{90268}; // "Erro importando frases."
constexpr qint64 MaximoArquivoDeLinha = 16 * 1024 * 1024;

TpDataModuleKinvexFirebird *Modulo() { return pDataModuleKinvexFirebird; }

QByteArray Cp1252(const QString &texto)
{
    const std::string b = platform::text::toCp1252(texto);
    return QByteArray(b.data(), qsizetype(b.size()));
}

QString DeCp1252(const QByteArray &bytes)
{
    return platform::text::fromCp1252(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

// A new file in the working folder with these bytes; throws when it cannot be written whole.
void EscreveArquivo(const QString &caminho, const QByteArray &bytes)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(bytes) != bytes.size() || !f.flush())
        throw frases::EPacoteInvalido("falha ao gravar " + caminho.toStdString());
    f.close();
    if (f.error() != QFileDevice::NoError)
        throw frases::EPacoteInvalido("falha ao gravar " + caminho.toStdString());
}

QByteArray LeArquivo(const QString &caminho, qint64 limite)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly) || f.size() > limite)
        throw frases::EPacoteInvalido("arquivo ilegível: " + caminho.toStdString());
    return f.readAll();
}

// The private working folder of one export or import, removed with everything in it.
std::unique_ptr<QTemporaryDir> PastaDeTrabalho()
{
    auto pasta = std::make_unique<QTemporaryDir>(platform::paths::TempFolder() + QStringLiteral("/FrasesKinvex-XXXXXX"));
    if (!pasta->isValid())
        throw frases::EPacoteInvalido("pasta de trabalho");
    return pasta;
}

} // namespace

bool TpFrmLaudo::ExportaFrases(const QString &arquivo)
{
    TClientDataSet *frases = Modulo() && Modulo()->pClientDataSetFrases.Active() ? &Modulo()->pClientDataSetFrases : nullptr;
    if (!frases)
        return false;
    bool ok = false;
    registros_.clear();
    try {
        const auto pasta = PastaDeTrabalho();
        const QDir dir(pasta->path());
        PreparaFrases();
        frases->CheckBrowseMode();
        frases->Refresh();
        frases->DisableControls();
        try {
            int k = 1; // every export numbers its rows from 1
            for (frases->First(); !frases->Eof(); frases->Next(), ++k) {
                frases::TRegistroFrase r;
                r.SuperGrupo = Cp1252(frases->FieldByName(QStringLiteral("SUPERGRUPO")).AsString());
                r.Grupo = Cp1252(frases->FieldByName(QStringLiteral("GRUPO")).AsString());
                r.Mnemonico = Cp1252(frases->FieldByName(QStringLiteral("MNEMONICO")).AsString());
                r.Numero = k;
                const QByteArray texto = r.SuperGrupo == "Laudo"
                                             ? frases->FieldByName(QStringLiteral("TEXTO")).AsBytes()
                                             : Cp1252(frases->FieldByName(QStringLiteral("FRASE")).AsString());
                EscreveArquivo(dir.filePath(frases::ArquivoDaLinha(k)), texto);
                registros_.push_back(r);
            }
        } catch (...) {
            frases->EnableControls();
            throw;
        }
        frases->EnableControls();
        EscreveArquivo(dir.filePath(frases::NomeDoCabecalho()), frases::EscreveCabecalho(registros_));
        // The package replaces the chosen file only once it is complete.
        TNAXZip zip(nullptr);
        ok = (Compactador ? Compactador(pasta->path(), arquivo) : zip.CompactarDiretorio(pasta->path(), arquivo)) == 1;
    } catch (const std::exception &) {
        ok = false;
    }
    registros_.clear();
    return ok;
}

bool TpFrmLaudo::LeCabecalhoFrases(const QString &pasta)
{
    registros_ = frases::LeCabecalho(LeArquivo(QDir(pasta).filePath(frases::NomeDoCabecalho()), 64 * 1024 * 1024));
    return !registros_.empty();
}

// Stores working record i straight into the database: a new row, or the texts of the row with
// the same SuperGrupo, Grupo and Mnemonico replaced. An empty text is stored as the library's
// own rows hold it (null), and found the same way.
void TpFrmLaudo::GravaFraseImportada(std::size_t i, const QString &pasta)
{
    const frases::TRegistroFrase &r = registros_.at(i);
    const QByteArray bytes = LeArquivo(QDir(pasta).filePath(frases::ArquivoDaLinha(r.Numero)), MaximoArquivoDeLinha);
    const bool laudo = r.SuperGrupo == "Laudo";
    QString frase;
    if (!laudo) {
        // Another library's row carries plain text: the edit reads it as rich text or as text.
        if (pFrase->InsereRTF(bytes, 0) < 0)
            pFrase->setPlainText(DeCp1252(bytes));
        frase = pFrase->toPlainText();
        pFrase->clear();
    }
    auto texto = [](const QByteArray &b) -> Value { return b.isEmpty() ? Value() : Value(DeCp1252(b)); };
    platform::db::inTransaction(Modulo()->pDatabaseKinvex, [&](platform::db::Transaction &t) {
        const QString onde = QStringLiteral("SUPERGRUPO IS NOT DISTINCT FROM :SUPERGRUPO AND GRUPO IS NOT DISTINCT FROM "
                                            ":GRUPO AND MNEMONICO IS NOT DISTINCT FROM :MNEMONICO");
        auto chave = [&](platform::db::Statement &s) {
            s.setParam(QStringLiteral("SUPERGRUPO"), texto(r.SuperGrupo));
            s.setParam(QStringLiteral("GRUPO"), texto(r.Grupo));
            s.setParam(QStringLiteral("MNEMONICO"), texto(r.Mnemonico));
        };
        platform::db::Statement consulta(t, QStringLiteral("SELECT FRASE, TEXTO FROM FRASES WHERE ") + onde);
        chave(consulta);
        const bool existe = !consulta.fetchAll().empty();
        platform::db::Statement grava(
            t, existe ? QStringLiteral("UPDATE FRASES SET FRASE=:FRASE, TEXTO=:TEXTO WHERE ") + onde
                      : QStringLiteral("INSERT INTO FRASES (SUPERGRUPO, GRUPO, MNEMONICO, FRASE, TEXTO) "
                                       "VALUES (:SUPERGRUPO, :GRUPO, :MNEMONICO, :FRASE, :TEXTO)"));
        chave(grava);
        grava.setParam(QStringLiteral("FRASE"), laudo || frase.isEmpty() ? Value() : Value(frase));
        grava.setParam(QStringLiteral("TEXTO"), laudo && !bytes.isEmpty() ? Value(bytes) : Value());
        grava.execute();
    });
}

bool TpFrmLaudo::ImportaFrases(const QString &arquivo)
{
    if (!Modulo() || !Modulo()->pClientDataSetFrases.Active())
        return false;
    bool ok = false;
    registros_.clear();
    try {
        const auto pasta = PastaDeTrabalho();
        TNAXZip zip(nullptr);
        if (!zip.Descompactar(arquivo, pasta->path()))
            throw frases::EPacoteInvalido("pacote ilegível");
        // Only the header and the row files belong in a package.
        const QStringList nomes = QDir(pasta->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                                QDir::NoDotAndDotDot);
        std::set<int> arquivos;
        for (const QString &nome : nomes) {
            const int k = frases::NumeroDoArquivo(nome);
            if (k > 0 && QFileInfo(QDir(pasta->path()).filePath(nome)).isFile())
                arquivos.insert(k);
            else if (nome != frases::NomeDoCabecalho())
                throw frases::EPacoteInvalido("entrada estranha ao pacote");
        }
        if (!LeCabecalhoFrases(pasta->path()))
            throw frases::EPacoteInvalido("pacote sem frases");
        // The whole package is checked before the first row is stored.
        for (const frases::TRegistroFrase &r : registros_) {
            if (!arquivos.count(r.Numero))
                throw frases::EPacoteInvalido("falta o arquivo de uma linha");
            if (r.SuperGrupo != "Laudo") {
                const QByteArray b = LeArquivo(QDir(pasta->path()).filePath(frases::ArquivoDaLinha(r.Numero)),
                                               MaximoArquivoDeLinha);
                if (pFrase->InsereRTF(b, 0) < 0)
                    pFrase->setPlainText(DeCp1252(b));
                const int tamanho = int(Cp1252(pFrase->toPlainText()).size());
                pFrase->clear();
                if (tamanho > frases::TamanhoFrase)
                    throw frases::EPacoteInvalido("frase maior que a coluna");
            }
        }
        for (std::size_t i = 0; i < registros_.size(); ++i)
            GravaFraseImportada(i, pasta->path());
        TClientDataSet &frases = Modulo()->pClientDataSetFrases;
        frases.CheckBrowseMode();
        frases.Refresh();
        MontaArvore();
        ok = true;
    } catch (const std::exception &) {
        ok = false;
    }
    registros_.clear();
    return ok;
}

void TpFrmLaudo::MenuExportar()
{
    ui::FileRequest pedido;
    pedido.kind = ui::FileDialogKind::Save;
    pedido.initialDir = TpDataModuleKinvexFirebird::GetPastaComum();
    pedido.fileName = QStringLiteral("Frases.FLE");
    const std::optional<QString> arquivo = ui::ChooseFile(pedido);
    if (!arquivo)
        return;
    if (ExportaFrases(*arquivo))
        ui::MessageBox(TextoExportadas, QStringLiteral("Kinvex"), ui::MessageIcon::Information);
    else
        ui::MessageBox(TextoErroExportando, QStringLiteral("Kinvex"), ui::MessageIcon::Error);
}

void TpFrmLaudo::MenuImportar()
{
    ui::FileRequest pedido;
    pedido.kind = ui::FileDialogKind::Open;
    pedido.initialDir = TpDataModuleKinvexFirebird::GetPastaComum();
    const std::optional<QString> arquivo = ui::ChooseFile(pedido);
    if (!arquivo)
        return;
    if (ImportaFrases(*arquivo))
        ui::MessageBox(TextoImportadas, QStringLiteral("Kinvex"), ui::MessageIcon::Information);
    else
        ui::MessageBox(TextoErroImportando, QStringLiteral("Kinvex"), ui::MessageIcon::Error);
}

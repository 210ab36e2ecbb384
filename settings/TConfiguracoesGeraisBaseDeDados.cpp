// The settings kept in the database: the prescription patterns with their zones, and the DICOM
// modality of the CONFIGURACOES row.

#include "settings/TConfiguracoesGerais.h"

#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/text/Cp1252.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"
#include "settings/TpFrmModuleServerConfig.h"

using namespace platform::db;
using platform::memtable::TSQLMemTable;

namespace {

const QString Unidade = QStringLiteral("TpFrmDialogoConfigGerais");

// The data module, when it is there and connected.
TpDataModuleKinvexFirebird *ModuloConectado()
{
    TpDataModuleKinvexFirebird *modulo = pDataModuleKinvexFirebird;
    return modulo && modulo->pDatabaseKinvex.Connected() ? modulo : nullptr;
}

const char *const CamposZona[] = {"IdPadraoPrescricao", "Ordem", "Zona", "InferiorPorcentagem",
                                  "SuperiorPorcentagem", "InferiorReferencia", "SuperiorReferencia"};

} // namespace

TConfiguracoesGerais::Linhas TConfiguracoesGerais::LinhasDe(const TSQLMemTable &tabela)
{
    Linhas linhas;
    for (int r = 0; r < tabela.DisplayRowCount(); ++r) {
        std::vector<Value> linha;
        for (int f = 0; f < tabela.FieldCount(); ++f)
            linha.push_back(tabela.DisplayValue(r, f));
        linhas.push_back(std::move(linha));
    }
    return linhas;
}

void TConfiguracoesGerais::CarregaTabelasPrescricao()
{
    TpDataModuleKinvexFirebird *modulo = ModuloConectado();
    if (!modulo)
        return;
    TClientDataSet &padroes = modulo->pClientDataSetPadroesPrescricao;
    TClientDataSet &zonas = modulo->pClientDataSetZonas;
    if (!padroes.Active() || !zonas.Active())
        return;
    pmemtbPadroesPrescricao.DisableControls();
    pmemtbZonas.DisableControls();
    TClientDataSet *emUso = &padroes;
    try {
        pmemtbPadroesPrescricao.EmptyTable();
        pmemtbZonas.EmptyTable();
        for (padroes.First(); !padroes.Eof(); padroes.Next()) {
            emUso = &padroes;
            const Value id = padroes.FieldByName(QStringLiteral("IdPadraoPrescricao")).AsVariant();
            pmemtbPadroesPrescricao.Append();
            pmemtbPadroesPrescricao.FieldByName(QStringLiteral("IdPadraoPrescricao")).SetAsVariant(id);
            pmemtbPadroesPrescricao.FieldByName(QStringLiteral("DescPadraoPrescricao"))
                .SetAsVariant(padroes.FieldByName(QStringLiteral("DescPadraoPrescricao")).AsVariant());
            pmemtbPadroesPrescricao.Post();
            emUso = &zonas; // the detail shows the zones of this pattern
            for (zonas.First(); !zonas.Eof(); zonas.Next()) {
                pmemtbZonas.Append();
                pmemtbZonas.FieldByName(QStringLiteral("IdPadraoPrescricao")).SetAsVariant(id);
                for (const char *campo : CamposZona)
                    if (QLatin1String(campo) != QLatin1String("IdPadraoPrescricao"))
                        pmemtbZonas.FieldByName(QString::fromLatin1(campo))
                            .SetAsVariant(zonas.FieldByName(QString::fromLatin1(campo)).AsVariant());
                pmemtbZonas.Post();
            }
        }
        pmemtbPadroesPrescricao.First();
    } catch (const EDatabaseError &erro) {
        pmemtbPadroesPrescricao.EnableControls();
        pmemtbZonas.EnableControls();
        modulo->MostraErroBaseDeDados(erro, *emUso, Unidade, __LINE__);
        return;
    }
    pmemtbPadroesPrescricao.EnableControls();
    pmemtbZonas.EnableControls();
    padroesGravados_ = LinhasDe(pmemtbPadroesPrescricao);
    zonasGravadas_ = LinhasDe(pmemtbZonas);
    tabelasLidas_ = true;
}

void TConfiguracoesGerais::SalvaTabelasPrescricao()
{
    TpDataModuleKinvexFirebird *modulo = ModuloConectado();
    if (!modulo || !tabelasLidas_)
        return;
    Linhas padroes = LinhasDe(pmemtbPadroesPrescricao);
    Linhas zonas = LinhasDe(pmemtbZonas);
    if (padroes == padroesGravados_ && zonas == zonasGravadas_)
        return; // the database already holds these rows
    try {
        ReescreveTabelasPrescricao();
    } catch (const EDatabaseError &erro) {
        // Rolled back: the database keeps the library it had.
        modulo->MostraErroBaseDeDados(erro, modulo->pClientDataSetZonas, Unidade, __LINE__);
        return;
    }
    padroesGravados_ = std::move(padroes);
    zonasGravadas_ = std::move(zonas);

    // The data module's datasets show the tables as now written.
    TClientDataSet &dsPadroes = modulo->pClientDataSetPadroesPrescricao;
    TClientDataSet &dsZonas = modulo->pClientDataSetZonas;
    const bool padroesAbertos = dsPadroes.Active(), zonasAbertas = dsZonas.Active();
    try {
        dsZonas.Close();
        dsPadroes.Close();
        if (padroesAbertos)
            dsPadroes.Open();
        if (zonasAbertas)
            dsZonas.Open();
    } catch (const EDatabaseError &erro) {
        modulo->MostraErroBaseDeDados(erro, dsPadroes, Unidade, __LINE__);
    }
}

// Both tables in one transaction: every old row goes, the patterns and then the zones of the
// in-memory tables come in their order; any failure rolls the whole rewrite back.
void TConfiguracoesGerais::ReescreveTabelasPrescricao()
{
    TpDataModuleKinvexFirebird *modulo = ModuloConectado();
    inTransaction(modulo->pDatabaseKinvex, [&](Transaction &t) {
        Statement(t, QStringLiteral("DELETE FROM ZONAS")).execute();
        Statement(t, QStringLiteral("DELETE FROM PADROESPRESCRICAO")).execute();
        Statement padrao(t, QStringLiteral("INSERT INTO PADROESPRESCRICAO (IDPADRAOPRESCRICAO, DESCPADRAOPRESCRICAO) "
                                           "VALUES (:IDPADRAOPRESCRICAO, :DESCPADRAOPRESCRICAO)"));
        for (int r = 0; r < pmemtbPadroesPrescricao.DisplayRowCount(); ++r) {
            padrao.setParam(QStringLiteral("IDPADRAOPRESCRICAO"), pmemtbPadroesPrescricao.DisplayValue(r, 0));
            padrao.setParam(QStringLiteral("DESCPADRAOPRESCRICAO"), pmemtbPadroesPrescricao.DisplayValue(r, 1));
            padrao.execute();
        }
        Statement zona(t, QStringLiteral("INSERT INTO ZONAS (IDPADRAOPRESCRICAO, ORDEM, ZONA, INFERIORPORCENTAGEM, "
                                         "SUPERIORPORCENTAGEM, INFERIORREFERENCIA, SUPERIORREFERENCIA) VALUES "
                                         "(:IDPADRAOPRESCRICAO, :ORDEM, :ZONA, :INFERIORPORCENTAGEM, "
                                         ":SUPERIORPORCENTAGEM, :INFERIORREFERENCIA, :SUPERIORREFERENCIA)"));
        for (int r = 0; r < pmemtbZonas.DisplayRowCount(); ++r) {
            for (const char *campo : CamposZona) {
                const QString nome = QString::fromLatin1(campo);
                zona.setParam(nome.toUpper(), pmemtbZonas.DisplayValue(r, pmemtbZonas.FieldByName(nome).Index()));
            }
            zona.execute();
        }
    });
}

void TConfiguracoesGerais::LeConfiguracoesBaseDeDados()
{
    TpDataModuleKinvexFirebird *modulo = ModuloConectado();
    if (!modulo)
        return;
    try {
        const std::vector<Row> linhas = inTransaction(
            modulo->pDatabaseKinvex,
            [](Transaction &t) {
                Statement consulta(t, QStringLiteral("SELECT DCM_MODALITY FROM CONFIGURACOES"));
                return consulta.fetchAll();
            },
            Transaction::Access::ReadOnly);
        if (linhas.empty()) {
            platform::ui::MessageBox(platform::text::StrId(37034), platform::text::StrId(47322),
                                     platform::ui::MessageIcon::Error);
            return;
        }
        const Value &valor = linhas.front().front();
        const QString texto = std::holds_alternative<QString>(valor) ? std::get<QString>(valor) : QString();
        if (pFrmModuleServerConfig)
            pFrmModuleServerConfig->DcmModality = QByteArray::fromStdString(platform::text::toCp1252(texto));
    } catch (const std::exception &) {
        // The modality keeps its value.
    }
}

void TConfiguracoesGerais::GravaConfiguracoesBaseDeDados()
{
    TpDataModuleKinvexFirebird *modulo = ModuloConectado();
    if (!modulo || !pFrmModuleServerConfig)
        return;
    const QByteArray &modalidade = pFrmModuleServerConfig->DcmModality;
    const QString texto = platform::text::fromCp1252(std::string_view(modalidade.constData(), size_t(modalidade.size())));
    try {
        inTransaction(modulo->pDatabaseKinvex, [&](Transaction &t) {
            Statement gravacao(t, QStringLiteral("UPDATE CONFIGURACOES SET DCM_MODALITY = :DCMMODALITY"));
            gravacao.setParam(QStringLiteral("DCMMODALITY"), Value(texto));
            gravacao.execute();
        });
    } catch (const std::exception &erro) {
        // Rolled back: the column keeps the modality it had.
        platform::ui::MessageBox(platform::text::fromCp1252(erro.what()), platform::text::StrId(47322),
                                 platform::ui::MessageIcon::Error);
    }
}

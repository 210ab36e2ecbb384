// The "&Paciente" menu's exam exchange commands: the open exam exported to a .kvn file, and a
// .kvn file imported as a new exam. The file itself is written and read by TSerializacaoDeExame,
// which reports every outcome; these commands ask what must be saved first and choose the file.
// Window thread only.

#include "monitor/TpJanelaMonitorECG.h"
#include "platform/paths/Paths.h"
#include "platform/text/StringTable.h"
#include "platform/ui/Choosers.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TSerializacaoDeExame.h"

#include <QAction>

using platform::text::StrId;
namespace ui = platform::ui;

namespace {

// The exchange file dialog of either kind, as both commands prepare it.
ui::FileRequest DialogoKvn(ui::FileDialogKind tipo, int titulo)
{
    ui::FileRequest r;
    r.kind = tipo;
    r.title = StrId(titulo);
    r.filter = platform::text::LoadStr(15641);
    r.defaultExt = QStringLiteral("kvn");
    return r;
}

} // namespace

QString TpJanelaMonitorECG::NomeArquivoExportacao(const QString &nomePaciente, const QString &numeroExame)
{
    // A name holding "/" must not point the dialog into another folder.
    return platform::paths::FileNameComponent(nomePaciente + QStringLiteral(" - ") + numeroExame) +
           QStringLiteral(".kvn");
}

void TpJanelaMonitorECG::pMenuItemExportarExameClick()
{
    TpDataModuleKinvexFirebird *m = pDataModuleKinvexFirebird;
    if (m == nullptr)
        return;
    // 1. Changes not yet stored are offered to be saved.
    if (EstadoExame != 0 && (m->pClientDataSetErgometrias.ChangeCount() > 0 ||
                             m->pClientDataSetExames.ChangeCount() > 0 ||
                             m->pClientDataSetRegRitmo.ChangeCount() > 0)) {
        if (ui::MessageBox(StrId(15642), StrId(49941), ui::MessageIcon::Question, ui::MessageButtons::YesNo) ==
            ui::mrYes)
            SalvaExame(false);
    }
    // 2.
    ui::FileRequest dialogo = DialogoKvn(ui::FileDialogKind::Save, 15639);
    const auto texto = [](const platform::db::TClientDataSet &d, const char *campo) {
        return d.Active() && !d.IsEmpty() ? d.FieldByName(campo).AsString() : QString();
    };
    dialogo.fileName =
        NomeArquivoExportacao(texto(m->pClientDataSetPacientes, "Nome"), texto(m->pClientDataSetExames, "Numero"));
    // 3. The rhythm is exported only once it is stored.
    if (ExameNaoSalvo != 0) {
        if (ui::MessageBox(StrId(15638), StrId(15637), ui::MessageIcon::Question, ui::MessageButtons::YesNo) ==
            ui::mrYes)
            SalvaExame(true);
        else
            ui::MessageBox(StrId(15636), StrId(15635), ui::MessageIcon::None, ui::MessageButtons::Ok);
    }
    // 4.
    const std::optional<QString> arquivo = ui::ChooseFile(dialogo);
    if (!arquivo)
        return;
    SuspendeAquisicao();
    TSerializacaoDeExame exportacao(*m, 0);
    exportacao.Executa(*arquivo);
}

void TpJanelaMonitorECG::pMenuItemImportarExameClick()
{
    TpDataModuleKinvexFirebird *m = pDataModuleKinvexFirebird;
    if (m == nullptr)
        return;
    // 1.
    ui::FileRequest dialogo = DialogoKvn(ui::FileDialogKind::Open, 15634);
    dialogo.fileMustExist = true;
    const std::optional<QString> arquivo = ui::ChooseFile(dialogo);
    if (!arquivo)
        return;
    // 2. The import reports its own outcome; an error it raises goes on to the caller.
    SuspendeAquisicao();
    if (!m->pClientDataSetPacientes.Active())
        m->pClientDataSetPacientes.Open();
    if (!m->pClientDataSetExames.Active())
        m->pClientDataSetExames.Open();
    m->AbreTabelasDoExame();
    {
        TSerializacaoDeExame importacao(*m, 1);
        importacao.Executa(*arquivo);
    }
    // 3. The toolbar as the database now stands; the exam datasets closed.
    pToolbarButtonAbrir->setEnabled(m->ExistemPacientes());
    pToolbarButtonWorklist->setEnabled(false);
    pMenuItemAbrir->setEnabled(pToolbarButtonAbrir->isEnabled());
    m->pClientDataSetExames.Close();
    m->pClientDataSetErgometrias.Close();
}

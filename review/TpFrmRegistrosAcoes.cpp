// The strip-record viewer's work on the record it shows: the heart rate, the note, the type and
// the print mark, the lead colours, printing, the picture of the record's page, the report text
// window, and what closing leaves behind.
#include "review/TpFrmRegistros.h"

#include "components/TCanalPanel.h"
#include "platform/canvas/TCanvasPanel.h"
#include "platform/image/ArquivosDeImagem.h"
#include "platform/image/FigurasDePagina.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Errors.h"
#include "platform/text/StringTable.h"
#include "platform/ui/Choosers.h"
#include "platform/ui/ExceptionBoundary.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalResult.h"
#include "records/BlobsAmostras.h"
#include "records/DataModuleKinvexFirebird.h"
#include "reports/TPaginaBitmap.h"
#include "reports/TpFrmCentralDeImpressao.h"
#include "reports/TpFrmImpressaoRegistros.h"
#include "reports/TpFrmLaudo.h"
#include "reports/TpFrmRelatorio.h"
#include "review/DialogosCompartilhados.h"
#include "settings/TConfiguracoesGerais.h"

#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStatusBar>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

namespace cv = platform::canvas;
using platform::db::TClientDataSet;
using platform::db::TDataSetState;
using platform::text::StrId;

// The unit and lines the database errors of the viewer's posts name.
const QString Unidade = QStringLiteral("frmRegistros.cpp");
constexpr int LinhaNota = 422;
constexpr int LinhaCores = 635;
constexpr int LinhaSelecaoImpressao = 1082;
constexpr int LinhaSelecaoTipo = 1107;
constexpr int LinhaTipo = 1183;

const QString FiltroFigura = QStringLiteral("Bitmaps (*.bmp)|*.bmp|GIF (*.gif)|*.gif");
constexpr double MetrosPorPolegada = 0.0254;
// A short record's picture keeps the top six inches of its page.
constexpr double PolegadasDoRegistroCurto = 6.0;

// Insert counts as editing too, so the callers that test this post a new row's pending values as
// well as a changed row's.
bool Editando(const TClientDataSet &d)
{
    return d.State() == TDataSetState::dsEdit || d.State() == TDataSetState::dsInsert;
}

QString Texto(int numero) { return platform::text::LoadStr(StrId(numero)); }

} // namespace

// NumeroCanais being non-zero matters beyond having something to show: pPaintBoxGrade13Click
// clamps to the range 0 to NumeroCanais - 1, which needs at least one channel.
bool TpFrmRegistros::TemRegistro() const
{
    return pClientDataSetRegistros.Active() && !pClientDataSetRegistros.IsEmpty() && NumeroCanais != 0;
}

// The single path for a change to one field: altera runs between Edit and Post, so it may set
// fields directly. A database error is handed to the data module together with linha and does not
// reach the caller, which gets no result and carries on with its next statement either way.
template <typename Altera>
void TpFrmRegistros::GravaRegistro(int linha, Altera altera)
{
    TClientDataSet &r = pClientDataSetRegistros;
    try {
        r.Edit();
        altera(r);
        r.Post();
    } catch (const platform::EAbort &) {
        // An abort goes on to the caller and is not presented as a database error.
        throw;
    } catch (const std::exception &erro) {
        if (pDataModuleKinvexFirebird != nullptr)
            pDataModuleKinvexFirebird->MostraErroBaseDeDados(erro, r, Unidade, linha);
    }
}

// ---- Heart rate ----

void TpFrmRegistros::pDBEditFCEnter()
{
    TClientDataSet &r = pClientDataSetRegistros;
    // Only a row in browse state is put into edit. One that is already being edited or inserted
    // keeps its pending values.
    if (r.Active() && !r.IsEmpty() && r.State() == TDataSetState::dsBrowse)
        r.Edit();
}

void TpFrmRegistros::pDBEditFCExit()
{
    TClientDataSet &r = pClientDataSetRegistros;
    // Entering the box put the row in edit, so leaving it posts even when nothing was typed. The
    // comparison in pClientDataSetRegistrosBeforePost keeps such a post from touching other data.
    if (r.Active() && Editando(r))
        r.Post();
}

// Returns whether the key may still go on to the edit. The check leaves tecla null when it has
// dealt with the key, and eventFilter negates the result, so false here means the key event is
// swallowed.
bool TpFrmRegistros::pDBEditFCKeyPress(QChar tecla)
{
    const QString antes = pDBEditFC->text();
    TpDataModuleKinvexFirebird::ValidaTeclaNoIntervalo(*pDBEditFC, tecla, 0, FCMaxima);
    // The check writes an accepted digit itself: the data-aware edit takes it as typed.
    if (pDBEditFC->text() != antes)
        emit pDBEditFC->textEdited(pDBEditFC->text());
    return !tecla.isNull();
}

void TpFrmRegistros::pClientDataSetRegistrosBeforePost(TClientDataSet &registros)
{
    TpDataModuleKinvexFirebird *m = pDataModuleKinvexFirebird;
    const platform::db::TField &fc = registros.FieldByName(QStringLiteral("Fc"));
    // Only an edit that really changed Fc goes further. A new row, or a post for the note, type,
    // print mark or colours, leaves the rate equal to FCAntesDaEdicao_ or is not in dsEdit, and
    // stops here.
    if (m == nullptr || registros.State() != TDataSetState::dsEdit || fc.AsVariant() == FCAntesDaEdicao_)
        return;
    // The exam number, the phase and the total seconds together tell the data module where the new
    // rate belongs.
    m->AtualizaFCDosRegistros(registros.FieldByName(QStringLiteral("NumeroExame")).AsInteger(),
                              registros.FieldByName(QStringLiteral("Fase")).AsInteger(),
                              registros.FieldByName(QStringLiteral("SegundosTotal")).AsInteger(), fc.AsInteger());
}

// ---- Note, type and print mark ----

void TpFrmRegistros::pToolbarButtonNotaClick()
{
    if (!TemRegistro() || pFrmNota == nullptr)
        return;
    TpFrmNota &nota = *pFrmNota;
    // 1, 2.
    nota.pEditNota->setText(pClientDataSetRegistros.FieldByName(QStringLiteral("Nota")).AsString());
    // Centres the note window on the viewer: with the viewer at x = 100 and 1000 wide, and a note
    // 400 wide, x becomes 100 + 500 - 200 = 400.
    nota.move(x() + width() / 2 - nota.width() / 2, y() + height() / 2 - nota.height() / 2);
    // 3.
    if (nota.ShowModal() != platform::ui::mrOk)
        return;
    // The text is taken out of the shared note window first, because the same string goes to the
    // record and to the status bar before the box is cleared.
    const QString texto = nota.pEditNota->text();
    GravaRegistro(LinhaNota, [&](TClientDataSet &r) { r.FieldByName(QStringLiteral("Nota")).SetAsString(texto); });
    PaineisStatus[2]->setText(texto);
    nota.pEditNota->clear();
}

void TpFrmRegistros::pComboBoxTipoRegistroChange()
{
    if (!TemRegistro())
        return;
    const int tipo = pComboBoxTipoRegistro->currentIndex();
    // An index of -1 means no selection and must not be stored. An index equal to the stored type
    // is skipped too, so a change that merely mirrors the record causes no edit and post.
    if (tipo < 0 || tipo == pClientDataSetRegistros.FieldByName(QStringLiteral("TipoRegistro")).AsInteger())
        return;
    GravaRegistro(LinhaTipo, [tipo](TClientDataSet &r) { r.FieldByName(QStringLiteral("TipoRegistro")).SetAsInteger(tipo); });
}

void TpFrmRegistros::pToolbarButtonSelecaoTipoClick()
{
    if (!TemRegistro())
        return;
    // The sense is inverted against the print mark below: a checked button means a short record,
    // stored as TipoRegistro 0, and an unchecked one stores 1. The combo box uses the same values
    // as its indexes.
    const bool curto = pToolbarButtonSelecaoTipo->isChecked();
    pToolbarButtonSelecaoTipo->setText(Texto(curto ? 23347 : 23346));
    GravaRegistro(LinhaSelecaoTipo,
                  [curto](TClientDataSet &r) { r.FieldByName(QStringLiteral("TipoRegistro")).SetAsInteger(curto ? 0 : 1); });
}

void TpFrmRegistros::pToolbarButtonSelecaoImpressaoClick()
{
    if (!TemRegistro())
        return;
    // Here checked stores 1 and unchecked 0, and the caption is changed before the write.
    const bool imprime = pToolbarButtonSelecaoImpressao->isChecked();
    pToolbarButtonSelecaoImpressao->setText(Texto(imprime ? 23349 : 23348));
    GravaRegistro(LinhaSelecaoImpressao,
                  [imprime](TClientDataSet &r) { r.FieldByName(QStringLiteral("Imprime")).SetAsInteger(imprime ? 1 : 0); });
}

// ---- Colouring ----

void TpFrmRegistros::MostraCor()
{
    pPanelCor->setStyleSheet(QStringLiteral("background: %1;").arg(QColor(cv::toQRgb(CorBalde)).name()));
}

void TpFrmRegistros::pPanelCorClick()
{
    // A cancelled chooser gives no value and the current colour stays. A chosen one is only held
    // in CorBalde; the record changes when a strip is clicked afterwards.
    if (const std::optional<cv::TColor> cor = platform::ui::ChooseColor(CorBalde)) {
        CorBalde = *cor;
        MostraCor();
    }
}

void TpFrmRegistros::pToolbarButtonBaldeClick()
{
    const bool balde = pToolbarButtonBalde->isChecked();
    // The cursor is just the visible sign of the paint mode. pPaintBoxGrade13Click asks the button
    // itself, so the button's checked state is what decides whether a click paints.
    for (QWidget *w : std::initializer_list<QWidget *>{pPaintBoxGrade13, pPaintBoxGrade3, pPanelCor, this}) {
        if (balde)
            w->setCursor(CursorBalde);
        else
            w->unsetCursor();
    }
    PaintBoxLayout->Repaint();
}

void TpFrmRegistros::pPaintBoxGrade13MouseMove(int x, int y)
{
    const int h = PaintBoxLayout->height();
    const int w = PaintBoxLayout->width();
    // While a button is held the widget goes on receiving moves from outside its area, so y can be
    // negative and would give a negative strip.
    y = std::max(y, 0);
    if (NumeroCanais == 3) {
        const int faixa = h / 3;
        // Integer division leaves spare pixels at the bottom, hence the limit of 2: with h = 100 a
        // strip is 33 high, and y = 99 gives 3, which must still mean the last strip. A height
        // under 3 would make faixa zero, so the division is skipped.
        CanalSobMouse = faixa > 0 ? std::min(y / faixa, 2) : 0;
    } else if (NumeroCanais == 13) {
        const int faixa = h / 7;
        const int r = faixa > 0 ? y / faixa : 0;
        // Six rows of two columns stand over one full-width strip. With h = 700 and w = 800, the
        // point (500, 250) is in row 2 on the right and gives 8, (300, 250) gives 2, and any x at
        // y = 650 is in row 6 and gives 12. Spare pixels below row 6 also give 12.
        CanalSobMouse = r < 6 ? (x > w / 2 ? r + 6 : r) : 12;
    }
}

void TpFrmRegistros::pPaintBoxGrade13Click()
{
    // CanalSobMouse may date from a record with more channels, which is why it is clamped before
    // the slot lookup: a leftover 12 on a 3-channel record becomes 2.
    if (!pToolbarButtonBalde->isChecked() || !TemRegistro())
        return;
    // The bottom strip of a 12-lead exam is its rhythm lead, and a 3-lead pair keeps its slot of
    // the thirteen: the slot the strip is drawn from takes the colour.
    const int slot = SlotDaCor(std::clamp(CanalSobMouse, 0, NumeroCanais - 1));
    CoresCanais[std::size_t(slot)] = CorBalde;
    // The whole colour set is stored as one encoded field, so every slot is copied and written
    // even though a single one changed.
    records::TCoresCanais cores{};
    std::copy(CoresCanais.begin(), CoresCanais.end(), cores.begin());
    GravaRegistro(LinhaCores,
                  [&cores](TClientDataSet &r) { r.FieldByName(QStringLiteral("Cores")).SetAsBytes(records::CodificaCores(cores)); });
    PaintBoxLayout->Repaint();
}

// ---- Print, picture, report text ----

void TpFrmRegistros::pToolbarButtonImprimirClick()
{
    TpDataModuleKinvexFirebird *m = pDataModuleKinvexFirebird;
    if (!TemRegistro() || m == nullptr)
        return;
    using platform::ui::MessageBox;
    using platform::ui::MessageButtons;
    using platform::ui::MessageIcon;
    // 1.
    if (!TpFrmCentralDeImpressao::ExisteImpressora()) {
        MessageBox(StrId(48074), StrId(49941), MessageIcon::Warning, MessageButtons::Ok);
        return;
    }
    // 2.
    if (pFrmCentralDeImpressao != nullptr && pFrmCentralDeImpressao->Ocupado) {
        MessageBox(StrId(48076), StrId(48075), MessageIcon::Warning, MessageButtons::Ok);
        return;
    }
    // 3. Without a selection (the box hidden from the start) the record is not a short one.
    pFrmImpressaoRegistros->ImprimeSozinho = pComboBoxTipoRegistro->currentIndex() != 0;
    pFrmImpressaoRegistros->RegistroAtual = RegistroExibido;
    // The viewer and the data module have separate datasets, and printing is lined up by record
    // number. This relies on both holding the rows in the same order.
    m->pClientDataSetRegistros.SetRecNo(pClientDataSetRegistros.RecNo());
    pFrmImpressaoRegistros->ShowModal();
}

// The filter decides the extension, whatever was typed. With the GIF filter "/a.b/reg.png" has its
// last slash at 4 and last dot at 8 and becomes "/a.b/reg.gif". With the bitmap filter "/a.b/reg"
// keeps its folder and becomes "/a.b/reg.bmp", and "/x/.foto" becomes "/x/.foto.bmp".
QString TpFrmRegistros::NomeDaFigura(const QString &escolhido, int filtro)
{
    // Only the last component's extension goes: a dot in a folder's name stays where it is. A
    // leading dot names a file, not an extension.
    const qsizetype barra = escolhido.lastIndexOf(QLatin1Char('/'));
    const qsizetype ponto = escolhido.lastIndexOf(QLatin1Char('.'));
    QString nome = escolhido;
    if (ponto > barra + 1)
        nome.truncate(ponto);
    return nome + (filtro == FiltroGif ? QStringLiteral(".gif") : QStringLiteral(".bmp"));
}

void TpFrmRegistros::pToolbarButtonExportarClick()
{
    TpDataModuleKinvexFirebird *m = pDataModuleKinvexFirebird;
    TpFrmCentralDeImpressao *central = pFrmCentralDeImpressao;
    TpFrmRelatorio *relatorio = pFrmRelatorio;
    if (!TemRegistro() || m == nullptr || central == nullptr || relatorio == nullptr)
        return;
    platform::ui::FileRequest pedido;
    pedido.kind = platform::ui::FileDialogKind::Save;
    pedido.title = QStringLiteral("Salvando registro como figura");
    pedido.fileName = QStringLiteral("Registro");
    pedido.defaultExt = QStringLiteral("bmp");
    pedido.filter = FiltroFigura;
    const std::optional<platform::ui::FileChoice> escolha = platform::ui::ChooseFileAndFilter(pedido);
    if (!escolha)
        return;
    // The centre renders one run at a time: another run's pages are not this record's.
    if (central->Ocupado) {
        // The test comes after the file dialog, so a run that started while the dialog was open is
        // noticed as well.
        platform::ui::MessageBox(StrId(48076), StrId(48075), platform::ui::MessageIcon::Warning,
                                 platform::ui::MessageButtons::Ok);
        return;
    }

    // 1.
    relatorio->ImpressaoPorImagens = false;
    // Without settings the resolution passed is 0. A null result returns before the guard below
    // exists, so none of its restoring steps run.
    if (central->IniciaSaidaBitmap(Configuracoes != nullptr ? Configuracoes->ResolucaoAoImprimirPorImagens : 0) ==
        nullptr)
        return;
    // 7, however the picture ends.
    struct Restaura {
        TpFrmRegistros &viewer;
        TpFrmCentralDeImpressao &central;
        TpFrmRelatorio &relatorio;
        // Runs on the normal end, on the early return without a page and when saving throws. A
        // destructor must not let an exception out, above all while another is unwinding, so
        // errors are handled inside.
        ~Restaura()
        {
            try {
                // The pages are released only on leaving the function, because pagina is still
                // read for its resolution after the picture has been taken from it.
                relatorio.LiberaPaginas();
                central.RestauraSaidaImpressora();
                central.DefineOrientacao(false);
                central.ExportaFigura = false;
                viewer.PaintBoxLayout->Repaint();
            } catch (...) {
                platform::ui::HandleEscapedException(&viewer, std::current_exception());
            }
        }
    } restaura{*this, *central, *relatorio};
    // These settings are changed with the guard already in place, so a failure from here on still
    // switches ExportaFigura off.
    central->LimpaSelecao();
    central->ImprimeRegistroAtual = true;
    central->ExportaFigura = true;
    // 2.
    m->pClientDataSetRegistros.SetRecNo(pClientDataSetRegistros.RecNo());
    // 3.
    central->Imprime(Texto(48746), false, false, false);
    const TPaginaBitmap *pagina = central->PaginaAtual();
    if (pagina == nullptr)
        return;
    // 4.
    QImage figura = pagina->GetBitmap();
    if (pClientDataSetRegistros.FieldByName(QStringLiteral("TipoRegistro")).AsInteger() == 0) {
        // Inches times dots per inch gives rows: at 200 the cut is at 1200. The clamp keeps the
        // cut within the page when the page is shorter than that.
        const int linhas = int(std::trunc(PolegadasDoRegistroCurto * double(relatorio->ResolucaoY)));
        figura = figura.copy(0, 0, figura.width(), std::clamp(linhas, 1, figura.height()));
    }
    // 5, 6.
    const QString arquivo = NomeDaFigura(escolha->path, escolha->filterIndex);
    QImage oito = platform::image::Imagem8Bits(figura);
    // The file formats and QImage count dots per metre, so dots per inch are divided by 0.0254:
    // 200 becomes 7874. It is set on the 8-bit image because that is the one written.
    oito.setDotsPerMeterX(int(std::lround(pagina->ResolucaoX() / MetrosPorPolegada)));
    oito.setDotsPerMeterY(int(std::lround(pagina->ResolucaoY() / MetrosPorPolegada)));
    try {
        // The same filter index chose the extension in NomeDaFigura, so name and content agree.
        if (escolha->filterIndex == FiltroGif)
            platform::image::SalvaGif(oito, arquivo);
        else
            platform::image::SalvaBmp(oito, arquivo);
    } catch (const platform::image::EImagemError &e) {
        // The reason is placed in a user message and thrown on as a plain runtime error. The guard
        // restores the printer output while this leaves the function.
        throw std::runtime_error(platform::text::toCp1252(Texto(90220).arg(e.Motivo())));
    }
}

void TpFrmRegistros::pToolbarButtonLaudoClick()
{
    if (pFrmLaudo == nullptr)
        return;
    // The viewer is modal: the report text window opened from it stays usable beside it as a
    // window of the viewer's until the viewer hides (FormHide gives it back to its owner).
    pFrmLaudo->winId();
    QWindow *laudo = pFrmLaudo->windowHandle();
    // Once the viewer is already the transient parent, another click only shows and raises the
    // window.
    if (laudo != nullptr && windowHandle() != nullptr && laudo->transientParent() != windowHandle()) {
        // The former parent is remembered only the first time. Overwriting it later could lose the
        // window that DevolveLaudo has to give the report text back to.
        if (!LaudoAoLado_) {
            DonoDoLaudo_ = laudo->transientParent();
            LaudoAoLado_ = true;
        }
        laudo->setTransientParent(windowHandle());
    }
    pFrmLaudo->show();
    pFrmLaudo->raise();
    pFrmLaudo->activateWindow();
}

void TpFrmRegistros::DevolveLaudo()
{
    if (!LaudoAoLado_)
        return;
    // The flag is cleared first, so a repeated call does nothing. If the report text window no
    // longer exists, only the remembered parent is dropped.
    LaudoAoLado_ = false;
    if (pFrmLaudo != nullptr && pFrmLaudo->windowHandle() != nullptr)
        pFrmLaudo->windowHandle()->setTransientParent(DonoDoLaudo_);
    DonoDoLaudo_ = nullptr;
}

// ---- Closing ----

void TpFrmRegistros::FormClose()
{
    TClientDataSet &r = pClientDataSetRegistros;
    if (r.Active()) {
        // A pending edit is settled before the position is read and the dataset closed, since
        // RecNo and IsEmpty below need it open.
        if (Editando(r)) {
            try {
                r.Post();
            } catch (...) {
                // The pending edit cannot stay behind a closed cursor.
                r.Cancel();
                platform::ui::HandleEscapedException(this, std::current_exception());
            }
        }
        // Hands the position over, so the data module's dataset stands on the record last viewed.
        if (pDataModuleKinvexFirebird != nullptr && !r.IsEmpty())
            pDataModuleKinvexFirebird->pClientDataSetRegistros.SetRecNo(r.RecNo());
        r.Close();
    }
    // A short record still held for pairing is printed alone.
    pFrmImpressaoRegistros->ImprimeRegistrosMarcados();
}

void TpFrmRegistros::done(int result)
{
    // The closing work belongs to a visible viewer, so a further call once it is hidden does not
    // repeat it. Its errors are handled here so that the dialog still ends with its result.
    if (isVisible()) {
        try {
            FormClose();
        } catch (...) {
            platform::ui::HandleEscapedException(this, std::current_exception());
        }
    }
    ModalDialog::done(result);
}

// ---- Mouse and keys ----

bool TpFrmRegistros::eventFilter(QObject *objeto, QEvent *evento)
{
    const QEvent::Type tipo = evento->type();
    if (objeto == pDBEditFC) {
        if (tipo == QEvent::FocusIn) {
            pDBEditFCEnter();
        } else if (tipo == QEvent::FocusOut) {
            pDBEditFCExit();
        } else if (tipo == QEvent::MouseButtonRelease) {
            // Selecting waits for the release, because the edit's own handling of the press places
            // the cursor and would undo an earlier selection.
            pDBEditFC->selectAll();
        } else if (tipo == QEvent::KeyPress) {
            const QString texto = static_cast<QKeyEvent *>(evento)->text();
            // Only printable characters are checked. Arrows carry no text and Backspace a control
            // character, so they reach the edit untouched.
            if (!texto.isEmpty() && texto.at(0).isPrint())
                return !pDBEditFCKeyPress(texto.at(0));
        }
    } else if (objeto == pPaintBoxGrade13 || objeto == pPaintBoxGrade3) {
        if (tipo == QEvent::MouseMove || tipo == QEvent::MouseButtonPress || tipo == QEvent::MouseButtonRelease) {
            const auto *e = static_cast<QMouseEvent *>(evento);
            const QPoint p = e->position().toPoint();
            // The strip is worked out on press and release too, so a click colours the strip under
            // it even if no move came before.
            pPaintBoxGrade13MouseMove(p.x(), p.y());
            // Releasing outside the widget cancels the click, as with a button.
            if (tipo == QEvent::MouseButtonRelease && e->button() == Qt::LeftButton &&
                static_cast<QWidget *>(objeto)->rect().contains(p))
                pPaintBoxGrade13Click();
        }
    } else if (objeto == pPanelCor) {
        // The filter sees the event before the panel's own handling would ignore it, so the
        // disabled state has to be tested here.
        if (tipo == QEvent::MouseButtonRelease && pPanelCor->isEnabled())
            pPanelCorClick();
    } else if (objeto == pStatusBarRegistro) {
        if (tipo == QEvent::MouseButtonDblClick)
            pToolbarButtonNotaClick();
    }
    return ModalDialog::eventFilter(objeto, evento);
}

/*
 * Lets the user edit the treadmill's recovery settings, keeping the typed text apart from the
 * stored values until OK. Values enter the fields through AlteraValoresRecuperacao, and FormShow
 * copies them into the edits, remembering the speed and grade texts it put there. While the dialog
 * is open, eventFilter screens typed keys and the Exit handlers check ranges. On OK, done runs
 * FormClose before the base class closes the dialog, and FormClose compares the edits with the
 * remembered texts to decide which fields change. Alterado must be true by then for the type,
 * speed and grade to be taken.
 */
#include "settings/TpFrmRecuperacao.h"

#include "platform/text/RegionalSettings.h"
#include "platform/text/StringTable.h"
#include "platform/ui/ExceptionBoundary.h"
#include "platform/ui/MessageBox.h"
#include "settings/ControlesConfiguracao.h"
#include "settings/EntradaNumerica.h"
#include "settings/TpFrmDialogoConfigGerais.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

using platform::text::FloatToStr;
using platform::text::FormatFloat;
using platform::text::LoadStr;
using platform::text::StrId;
using platform::text::StrToFloat;

TpFrmRecuperacao *pFrmRecuperacao = nullptr;

namespace {

// Each factor is a rounded inverse of the other, so a value sent both ways comes back almost, but
// not exactly, the same.
constexpr double MilhasPorKm = 0.621371;
constexpr double KmPorMilha = 1.609344;
const QChar Backspace = u'\b';

QString UmDecimal(double valor)
{
    return FormatFloat(QStringLiteral("#0.0"), valor);
}

void Erro(const QString &texto)
{
    using namespace platform::ui;
    MessageBox(texto, "Kinvex", MessageIcon::Error, MessageButtons::Ok);
}

// Name of the dynamic property that carries each edit's typing limit from Edicao to eventFilter.
const char *const MaximoDigitado = "MaximoDigitado";

// The typing limit is kept by the key filter, not by the edit: a value the dialog shows (a
// percentage in the general format) is shown whole.
QLineEdit *Edicao(QWidget *pai, const char *nome, int maximo)
{
    auto *edit = new QLineEdit(pai);
    edit->setObjectName(QString::fromLatin1(nome));
    edit->setProperty(MaximoDigitado, maximo);
    edit->setFixedWidth(60);
    return edit;
}

} // namespace

TpFrmRecuperacao::TpFrmRecuperacao(QWidget *owner) : ModalDialog(owner)
{
    setObjectName(QStringLiteral("pFrmRecuperacao"));
    setWindowTitle(QString::fromUtf8("Recuperação"));
    CriaControles();
    // Registration comes after CriaControles, so the store gets to know this object only once its
    // controls exist.
    if (pFrmDialogoConfigGerais)
        pFrmDialogoConfigGerais->RegistraRecuperacao(this);
}

TpFrmRecuperacao::~TpFrmRecuperacao()
{
    // The store keeps the values it last read from here.
    if (pFrmDialogoConfigGerais) {
        // The values are handed over in the destructor body, while the fields are still alive;
        // they are copied into a struct, so the store needs nothing from this object afterwards.
        pFrmDialogoConfigGerais->RegistraRecuperacao(nullptr);
        pFrmDialogoConfigGerais->AlteraValoresRecuperacao(ValoresRecuperacao());
    }
    // Only the instance the global points to clears it; destroying another one leaves the pointer
    // alone.
    if (pFrmRecuperacao == this)
        pFrmRecuperacao = nullptr;
}

void TpFrmRecuperacao::CriaControles()
{
    auto *principal = new QVBoxLayout(this);
    pRadioGroupTipo = new TRadioGroup(QStringLiteral("Tipo de protocolo"),
                                      {QStringLiteral("Fixo "), QString::fromUtf8("Dependente do último estágio")}, this);
    pRadioGroupTipo->setObjectName(QStringLiteral("pRadioGroupTipo"));
    principal->addWidget(pRadioGroupTipo);

    pGroupBoxProtocolo = new QGroupBox(LoadStr(48628), this);
    pGroupBoxProtocolo->setObjectName(QStringLiteral("pGroupBoxProtocolo"));
    auto *grade = new QGridLayout(pGroupBoxProtocolo);
    pEditVelocidade = Edicao(pGroupBoxProtocolo, "pEditVelocidade", 5);
    pEditInclinacao = Edicao(pGroupBoxProtocolo, "pEditInclinacao", 5);
    pLabelUnidadeVelocidade = new QLabel(QStringLiteral("km/h"), pGroupBoxProtocolo);
    pLabelUnidadeVelocidade->setObjectName(QStringLiteral("pLabelUnidadeVelocidade"));
    pLabelUnidadeInclinacao = new QLabel(QStringLiteral("%"), pGroupBoxProtocolo);
    pLabelUnidadeInclinacao->setObjectName(QStringLiteral("pLabelUnidadeInclinacao"));
    grade->addWidget(new QLabel(QStringLiteral("Veloc."), pGroupBoxProtocolo), 0, 0);
    grade->addWidget(pEditVelocidade, 0, 1);
    grade->addWidget(pLabelUnidadeVelocidade, 0, 2);
    grade->addWidget(new QLabel(QStringLiteral("Inclin."), pGroupBoxProtocolo), 1, 0);
    grade->addWidget(pEditInclinacao, 1, 1);
    grade->addWidget(pLabelUnidadeInclinacao, 1, 2);
    // The empty fourth column takes up the spare width and keeps label, edit and unit together on
    // the left.
    grade->setColumnStretch(3, 1);
    principal->addWidget(pGroupBoxProtocolo);

    auto *linhaTempo = new QHBoxLayout;
    pEditTempoEntreRegistros = Edicao(this, "pEditTempoEntreRegistros", 1);
    pEditTempoEntreRegistros->setFixedWidth(30);
    linhaTempo->addWidget(new QLabel(QStringLiteral("Tempo entre registros"), this));
    linhaTempo->addWidget(pEditTempoEntreRegistros);
    linhaTempo->addWidget(new QLabel(QStringLiteral("min."), this));
    linhaTempo->addStretch();
    principal->addLayout(linhaTempo);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    pBotaoOk = new QPushButton(QStringLiteral("&OK"), this);
    pBotaoOk->setObjectName(QStringLiteral("pBotaoOk"));
    pBotaoOk->setDefault(true);
    pBotaoCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    pBotaoCancelar->setObjectName(QStringLiteral("pBotaoCancelar"));
    // Cancel does not become the default button when it gets the focus, so OK stays the one Enter
    // presses.
    pBotaoCancelar->setAutoDefault(false);
    SetButtonModalResult(pBotaoOk, platform::ui::mrOk);
    SetButtonModalResult(pBotaoCancelar, platform::ui::mrCancel);
    botoes->addWidget(pBotaoOk);
    botoes->addWidget(pBotaoCancelar);
    principal->addLayout(botoes);

    // Enter in the speed and grade edits checks the entry, as leaving them does; in the time
    // edit it presses OK. This dialog's own key filter runs before the numeric entry's.
    new TEntradaNumerica(pEditVelocidade, [this] { pEditVelocidadeExit(); });
    new TEntradaNumerica(pEditInclinacao, [this] { pEditInclinacaoExit(); });
    // Qt runs the filter installed last first, so this must stay after the two TEntradaNumerica
    // objects; installed earlier, this filter would see a key only after theirs.
    for (QLineEdit *e : {pEditVelocidade, pEditInclinacao, pEditTempoEntreRegistros})
        e->installEventFilter(this);
    // The index is set before the signal is connected, so building the dialog does not run the
    // type handler and Alterado stays false.
    pRadioGroupTipo->SetItemIndex(0);
    connect(pRadioGroupTipo, &TRadioGroup::Click, this, [this] { pRadioGroupTipoClick(); });
}

TValoresRecuperacao TpFrmRecuperacao::ValoresRecuperacao() const
{
    TValoresRecuperacao v;
    v.RecuperacaoFixa = RecuperacaoFixa;
    v.VelocidadeRecuperacao = VelocidadeRecuperacao;
    v.InclinacaoRecuperacao = InclinacaoRecuperacao;
    v.PercVelocidadeRecuperacao = PercVelocidadeRecuperacao;
    v.PercInclinacaoRecuperacao = PercInclinacaoRecuperacao;
    v.TempoEntreRegistros = TempoEntreRegistros;
    return v;
}

// Changes the fields alone. Edits already on screen keep their text until FormShow or a change of
// type fills them again, and the values are taken without a range check.
void TpFrmRecuperacao::AlteraValoresRecuperacao(const TValoresRecuperacao &v)
{
    RecuperacaoFixa = v.RecuperacaoFixa;
    VelocidadeRecuperacao = v.VelocidadeRecuperacao;
    InclinacaoRecuperacao = v.InclinacaoRecuperacao;
    PercVelocidadeRecuperacao = v.PercVelocidadeRecuperacao;
    PercInclinacaoRecuperacao = v.PercInclinacaoRecuperacao;
    TempoEntreRegistros = v.TempoEntreRegistros;
}

bool TpFrmRecuperacao::Milhas() const
{
    return pFrmDialogoConfigGerais && pFrmDialogoConfigGerais->pComboBoxUnidadeVelocidade->currentIndex() == 0;
}

// Takes only the speed or the grade edit: anything other than pEditVelocidade is remembered as the
// grade. Use plain setText for text that comes from the user, or FormClose will take it as
// unchanged.
void TpFrmRecuperacao::MostraCampo(QLineEdit *edit, const QString &texto)
{
    edit->setText(texto);
    (edit == pEditVelocidade ? mostradoVelocidade_ : mostradoInclinacao_) = texto;
}

void TpFrmRecuperacao::MostraFixo()
{
    pGroupBoxProtocolo->setTitle(LoadStr(48628));
    const bool milhas = Milhas();
    pLabelUnidadeVelocidade->setText(milhas ? QStringLiteral("mph") : QStringLiteral("km/h"));
    // The default 3.0 km/h is 1.864 mph and shows as 1.9; read back, 1.9 mph would be 3.058 km/h.
    // Remembering the shown text lets FormClose leave the field at 3.0.
    MostraCampo(pEditVelocidade,
                UmDecimal(milhas ? double(VelocidadeRecuperacao) * MilhasPorKm : double(VelocidadeRecuperacao)));
    MostraCampo(pEditInclinacao, UmDecimal(InclinacaoRecuperacao));
}

void TpFrmRecuperacao::showEvent(QShowEvent *event)
{
    // A spontaneous show event comes from the window system, for example when a minimised window
    // is restored; reloading then would wipe out what the user has typed.
    if (!event->spontaneous())
        FormShow();
    ModalDialog::showEvent(event);
}

void TpFrmRecuperacao::FormShow()
{
    Alterado = false;
    pRadioGroupTipo->SetItemIndex(RecuperacaoFixa ? 0 : 1); // a change runs the type handler
    // The edits are filled here even if the type handler has just done so, because that handler
    // does not run when the index stays the same.
    if (RecuperacaoFixa) {
        MostraFixo();
    } else {
        pGroupBoxProtocolo->setTitle(LoadStr(48627));
        pLabelUnidadeVelocidade->setText(QStringLiteral("%"));
        MostraCampo(pEditVelocidade, UmDecimal(PercVelocidadeRecuperacao));
        MostraCampo(pEditInclinacao, UmDecimal(PercInclinacaoRecuperacao));
    }
    pEditTempoEntreRegistros->setText(QString::number(TempoEntreRegistros));
}

// Fills both edits from the fields of the newly chosen type, so numbers typed for the other type
// and not yet confirmed are dropped. The grade's unit label needs no change, as it is % in both
// types.
void TpFrmRecuperacao::pRadioGroupTipoClick()
{
    Alterado = true;
    if (pRadioGroupTipo->ItemIndex() != 0) {
        pGroupBoxProtocolo->setTitle(LoadStr(48627));
        pLabelUnidadeVelocidade->setText(QStringLiteral("%"));
        MostraCampo(pEditVelocidade, FloatToStr(PercVelocidadeRecuperacao));
        MostraCampo(pEditInclinacao, FloatToStr(PercInclinacaoRecuperacao));
    } else {
        MostraFixo();
    }
}

void TpFrmRecuperacao::pEditKeyPress(QLineEdit *edit, QChar &tecla)
{
    const QChar separador = platform::text::regionalSettings().decimalSeparator;
    // Point and comma both give the regional separator, so either key of the keyboard works. Minus
    // is refused because no value here may be negative.
    if (tecla == u'.' || tecla == u',')
        tecla = separador;
    else if (tecla == u'-') {
        tecla = QChar();
        return;
    }
    if (tecla == separador) {
        // The selection is replaced by the key, so a separator inside it does not count.
        QString resto = edit->text();
        // With "12,5" in the edit and ",5" selected, the rest is "12", so a new comma is accepted;
        // with nothing selected it is refused.
        if (edit->hasSelectedText())
            resto.remove(edit->selectionStart(), edit->selectedText().size());
        if (resto.contains(separador))
            tecla = QChar();
        else
            Alterado = true;
        return;
    }
    if (DigitosAceitos.contains(tecla) || tecla == Backspace)
        Alterado = true;
    else
        tecla = QChar();
}

void TpFrmRecuperacao::VoltaFoco(QLineEdit *edit)
{
    // Queued: the focus may be on its way to another control.
    QTimer::singleShot(0, edit, [edit] { edit->setFocus(Qt::OtherFocusReason); });
}

// Checks the speed against the selected type's range. Text that is not a number raises the
// conversion error at once, before the range is looked at.
void TpFrmRecuperacao::pEditVelocidadeExit()
{
    double v = StrToFloat(pEditVelocidade->text());
    if (pRadioGroupTipo->ItemIndex() != 0) {
        if (v < 0 || v > 100) {
            Erro(LoadStr(24539));
            v = PercVelocidadeRecuperacao;
            MostraCampo(pEditVelocidade, UmDecimal(v));
            VoltaFoco(pEditVelocidade);
            return;
        }
    } else {
        const double maximo = pFrmDialogoConfigGerais ? double(pFrmDialogoConfigGerais->VelocidadeMaximaEsteira) : 0.0;
        const bool milhas = Milhas();
        // The limit is kept in km/h, so a mph entry is converted before the test. With a limit of
        // 16, typing 10 mph gives 16.09 and is refused, and the message names 9.9 mph.
        const double kmh = milhas ? v * KmPorMilha : v;
        if (kmh < 0 || kmh > maximo) {
            Erro(LoadStr(24542) + (milhas ? UmDecimal(maximo * MilhasPorKm) + QStringLiteral(" mph.")
                                          : UmDecimal(maximo) + QStringLiteral(" km/h.")));
            v = milhas ? double(VelocidadeRecuperacao) * MilhasPorKm : double(VelocidadeRecuperacao);
            MostraCampo(pEditVelocidade, UmDecimal(v));
            VoltaFoco(pEditVelocidade);
            return;
        }
    }
    // Plain setText leaves the remembered text as it was, so FormClose can still see a new value.
    // With a fixed speed shown as 3.0, typing 4 gives 4.0 and counts as new, while typing 3 gives
    // 3.0 again and does not.
    pEditVelocidade->setText(UmDecimal(v));
}

void TpFrmRecuperacao::pEditInclinacaoExit()
{
    double g = StrToFloat(pEditInclinacao->text());
    if (pRadioGroupTipo->ItemIndex() != 0) {
        if (g < 0 || g > 100) {
            Erro(LoadStr(24537));
            MostraCampo(pEditInclinacao, UmDecimal(PercInclinacaoRecuperacao));
            VoltaFoco(pEditInclinacao);
            return;
        }
    } else {
        const double maximo = pFrmDialogoConfigGerais ? double(pFrmDialogoConfigGerais->InclinacaoMaximaEsteira) : 0.0;
        if (g < 0 || g > maximo) {
            Erro(LoadStr(24538) + UmDecimal(maximo) + QStringLiteral(" %."));
            MostraCampo(pEditInclinacao, UmDecimal(InclinacaoRecuperacao));
            VoltaFoco(pEditInclinacao);
            return;
        }
    }
    // As with the speed, the text is only reformatted here; InclinacaoRecuperacao and
    // PercInclinacaoRecuperacao stay untouched until FormClose.
    pEditInclinacao->setText(UmDecimal(g));
}

void TpFrmRecuperacao::pEditTempoEntreRegistrosKeyPress(QChar &tecla)
{
    if (!((tecla >= u'1' && tecla <= u'9') || tecla == Backspace))
        tecla = QChar();
}

namespace {

// Minutes between records as typed: a whole number from 1 to 9, else 0.
int MinutosValidos(const QString &texto)
{
    // Zero can stand for "not valid" because the range starts at 1: "5" gives 5, while "0", "10"
    // and an empty text give 0.
    int minutos = 0;
    if (!platform::text::TryStrToInt(texto, minutos) || minutos < 1 || minutos > 9)
        return 0;
    return minutos;
}

} // namespace

// Puts the stored minutes back when the text is not valid, so an emptied edit does not stay empty
// once the user leaves it.
void TpFrmRecuperacao::pEditTempoEntreRegistrosExit()
{
    if (MinutosValidos(pEditTempoEntreRegistros->text()) > 0)
        Alterado = true;
    else
        pEditTempoEntreRegistros->setText(QString::number(TempoEntreRegistros));
}

void TpFrmRecuperacao::FormClose(int resultado)
{
    // Any result but OK leaves the fields as they were; the next FormShow overwrites the abandoned
    // texts.
    if (resultado != platform::ui::mrOk)
        return;
    if (Alterado) {
        // Only an edit whose text is no longer the field's as shown gives a new value; a text
        // that is not a number raises the conversion error before anything is taken.
        const bool novaVelocidade = pEditVelocidade->text() != mostradoVelocidade_;
        const bool novaInclinacao = pEditInclinacao->text() != mostradoInclinacao_;
        // Both texts are converted before the first assignment, so a bad grade cannot leave a new
        // speed already stored. The 0.0f is a filler, not read when the matching flag is false.
        const float v = novaVelocidade ? float(StrToFloat(pEditVelocidade->text().trimmed())) : 0.0f;
        const float g = novaInclinacao ? float(StrToFloat(pEditInclinacao->text().trimmed())) : 0.0f;
        if (pFrmDialogoConfigGerais)
            pFrmDialogoConfigGerais->ConfiguracaoModificada = true;
        RecuperacaoFixa = pRadioGroupTipo->ItemIndex() == 0;
        // Only the chosen type's pair can change; the other pair keeps its values for a later
        // switch back.
        if (RecuperacaoFixa) {
            if (novaVelocidade)
                VelocidadeRecuperacao = Milhas() ? float(double(v) * KmPorMilha) : v;
            if (novaInclinacao)
                InclinacaoRecuperacao = g;
        } else {
            if (novaVelocidade)
                PercVelocidadeRecuperacao = v;
            if (novaInclinacao)
                PercInclinacaoRecuperacao = g;
        }
    }
    // Stands outside the Alterado test, so valid minutes are taken on OK even when nothing else
    // was edited. An invalid text keeps the earlier number.
    if (const int minutos = MinutosValidos(pEditTempoEntreRegistros->text().trimmed()); minutos > 0)
        TempoEntreRegistros = minutos;
    Alterado = false;
}

void TpFrmRecuperacao::done(int resultado)
{
    try {
        FormClose(resultado);
    } catch (...) {
        // The conversion error keeps the dialog open, as the class library's close does.
        Alterado = true;
        platform::ui::HandleEscapedException(this, std::current_exception());
        return;
    }
    // Reached only when FormClose did not throw, so the fields already hold the new values when
    // the dialog closes.
    ModalDialog::done(resultado);
}

bool TpFrmRecuperacao::eventFilter(QObject *objeto, QEvent *evento)
{
    auto *edit = qobject_cast<QLineEdit *>(objeto);
    if (!edit)
        return false;
    // Only the time edit's loss of focus is handled here; the speed and grade edits have their
    // exit handlers passed to TEntradaNumerica. Returning false lets the edit process the event
    // too.
    if (evento->type() == QEvent::FocusOut && edit == pEditTempoEntreRegistros) {
        const Qt::FocusReason razao = static_cast<QFocusEvent *>(evento)->reason();
        // Switching to another window or opening a popup such as the context menu is not leaving
        // the field, so the text is not checked then.
        if (razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason)
            pEditTempoEntreRegistrosExit();
        return false;
    }
    if (evento->type() != QEvent::KeyPress)
        return false;
    const auto *k = static_cast<QKeyEvent *>(evento);
    QChar tecla;
    if (k->key() == Qt::Key_Backspace)
        tecla = Backspace;
    else if (k->text().size() == 1 && k->text()[0].isPrint())
        tecla = k->text()[0];
    else
        return false; // Enter, Tab, arrows, shortcuts
    // Selected characters do not count, as the key replaces them: with a limit of 5, "123.4" takes
    // no more keys, but takes one if two characters are selected. Backspace is exempt, or a full
    // edit could not be shortened.
    if (tecla != Backspace &&
        edit->text().size() - edit->selectedText().size() >= edit->property(MaximoDigitado).toInt())
        return true;
    const QChar original = tecla;
    if (edit == pEditTempoEntreRegistros)
        pEditTempoEntreRegistrosKeyPress(tecla);
    else
        pEditKeyPress(edit, tecla);
    if (tecla.isNull())
        return true;
    // The event still carries the key as pressed, so a point turned into a comma is inserted by
    // hand, replacing any selection, and the event is stopped to keep the point out.
    if (tecla != original) {
        edit->insert(QString(tecla));
        return true;
    }
    return false;
}

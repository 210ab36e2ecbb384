// The "Usuário" page of the general settings dialog: the clinic records printed on reports,
// bound to the data module's users dataset, with their logo and the width limits of the name
// and the address.

#include "settings/TpFrmDialogoConfigGerais.h"

#include "platform/canvas/FontFaces.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/ui/DBControlBindings.h"
#include "platform/text/Errors.h"
#include "platform/text/StringTable.h"
#include "platform/ui/Choosers.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"
#include "settings/FiltroDeEventos.h"

#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

using platform::db::TClientDataSet;
using platform::db::TDataSetState;
using platform::text::LoadStr;
using platform::text::StrId;

namespace {

// Passed to the data module's error display together with a line number, so a database error can
// be placed in the source.
const QString Unidade = QStringLiteral("TpFrmDialogoConfigGerais");
// Width of the report's name and address lines, in pixels of their fonts.
constexpr int LarguraDaLinhaDoRelatorio = 304;
// A second limit beside the pixel width: 30 narrow letters may fit in 304 pixels, but the name
// still stops at 30 characters.
constexpr int MaximoCaracteresNome = 30;
// A logo up to 6 cm x 2.4 cm at 600 dpi prints undistorted.
constexpr int LarguraMaximaLogotipo = 1417;
// Both limits come from the sizes above: 6 / 2.54 * 600 = 1417.3 and 2.4 / 2.54 * 600 = 566.9, cut
// down to whole pixels.
constexpr int AlturaMaximaLogotipo = 566;

// Builds a label that is never shown and only carries a report font, so that CabeNaLinha can
// measure text with it. The size is set in pixels, the unit of the line width it is compared with.
QLabel *RotuloOculto(QWidget *pai, const char *nome, const char *face, int pixels, bool negrito)
{
    auto *rotulo = new QLabel(pai);
    rotulo->setObjectName(QString::fromLatin1(nome));
    QFont fonte(platform::canvas::faceFor(QString::fromLatin1(face)));
    fonte.setPixelSize(pixels);
    fonte.setBold(negrito);
    rotulo->setFont(fonte);
    rotulo->setFixedWidth(LarguraDaLinhaDoRelatorio);
    rotulo->setVisible(false);
    return rotulo;
}

// The text with the character appended still fits the label's line.
bool CabeNaLinha(const QLineEdit &edit, const QLabel &rotulo, QChar tecla)
{
    // Backspace shortens the text, so it must pass even when the line is already full; otherwise
    // an overlong value could not be corrected from the keyboard.
    if (tecla == QChar(u'\b'))
        return true;
    // Measures the whole text with the key added at the end, wherever the cursor is. The limit is
    // inclusive: text of 298 pixels plus a 6-pixel letter gives 304 and passes, while a 7-pixel
    // letter is refused.
    return QFontMetrics(rotulo.font()).horizontalAdvance(edit.text() + tecla) <= LarguraDaLinhaDoRelatorio;
}

} // namespace

// Creates the widgets and their layout only; data and signals are connected in LigaUsuario, which
// uses these pointers and so must run later. The page control must already exist, since it is the
// parent of the page.
void TpFrmDialogoConfigGerais::CriaUsuario()
{
    auto *p = pTabSheetUsuario = new QWidget(pPageControlConfig);
    p->setObjectName(QStringLiteral("pTabSheetUsuario"));
    pPageControlConfig->addTab(p, QStringLiteral("Usuário"));
    // Names the control and hands back the same pointer with its concrete type, so creation,
    // naming and assignment fit in one statement.
    const auto nomeado = [](auto *controle, const char *nome) {
        controle->setObjectName(QString::fromLatin1(nome));
        return controle;
    };
    auto *layout = new QGridLayout(p);

    pDBLookupComboBoxNomeClinica = nomeado(new QComboBox(p), "pDBLookupComboBoxNomeClinica");
    pDBEditNome = nomeado(new QLineEdit(p), "pDBEditNome");
    pDBEditEnderecoClinica = nomeado(new QLineEdit(p), "pDBEditEnderecoClinica");
    pDBEditTelefoneClinica = nomeado(new QLineEdit(p), "pDBEditTelefoneClinica");
    // The letters after & are Alt shortcuts, and a label's shortcut moves the focus to its buddy.
    // This page uses M, E, T, N, D and L; a repeated letter would make the shortcut ambiguous.
    auto *rotuloNome = new QLabel(QStringLiteral("No&me da clínica"), p);
    rotuloNome->setBuddy(pDBLookupComboBoxNomeClinica);
    auto *rotuloEndereco = new QLabel(QStringLiteral("&Endereço"), p);
    rotuloEndereco->setBuddy(pDBEditEnderecoClinica);
    auto *rotuloTelefone = new QLabel(QStringLiteral("&Telefone"), p);
    rotuloTelefone->setBuddy(pDBEditTelefoneClinica);
    layout->addWidget(rotuloNome, 0, 0);
    layout->addWidget(pDBLookupComboBoxNomeClinica, 0, 1);
    layout->addWidget(pDBEditNome, 1, 1);
    layout->addWidget(rotuloEndereco, 2, 0);
    layout->addWidget(pDBEditEnderecoClinica, 2, 1);
    layout->addWidget(rotuloTelefone, 3, 0);
    layout->addWidget(pDBEditTelefoneClinica, 3, 1);

    // Initial title only; AtualizaTituloLogotipo replaces it with the size of the current picture.
    pGroupBoxLogotipo = nomeado(new QGroupBox(QStringLiteral(" Logotipo  (300 x 300  pontos)"), p), "pGroupBoxLogotipo");
    auto *logo = new QVBoxLayout(pGroupBoxLogotipo);
    pDBImageClinicaLogotipo = nomeado(new QLabel(pGroupBoxLogotipo), "pDBImageClinicaLogotipo");
    pDBImageClinicaLogotipo->setFixedSize(LarguraDaLinhaDoRelatorio, 122);
    pDBImageClinicaLogotipo->setFrameShape(QFrame::Box);
    // A QLabel takes no focus by default, and without focus the picture would never receive the
    // Delete key that clears it.
    pDBImageClinicaLogotipo->setFocusPolicy(Qt::StrongFocus);
    logo->addWidget(pDBImageClinicaLogotipo, 0, Qt::AlignCenter);
    layout->addWidget(pGroupBoxLogotipo, 4, 0, 1, 2);

    auto *botoes = new QHBoxLayout;
    pBotaoInserir = nomeado(new QPushButton(QStringLiteral("&Novo usuário"), p), "pBotaoInserir");
    pBotaoDeletar = nomeado(new QPushButton(QStringLiteral("&Deletar usuário"), p), "pBotaoDeletar");
    pBotaoAlterarLogotipoClinica =
        nomeado(new QPushButton(QStringLiteral("Alterar &logotipo"), p), "pBotaoAlterarLogotipoClinica");
    botoes->addWidget(pBotaoInserir);
    botoes->addWidget(pBotaoDeletar);
    botoes->addWidget(pBotaoAlterarLogotipoClinica);
    botoes->addStretch();
    layout->addLayout(botoes, 5, 0, 1, 2);
    pLabelDimIdeais = nomeado(new QLabel(p), "pLabelDimIdeais");
    layout->addWidget(pLabelDimIdeais, 6, 0, 1, 2);
    // These two stay out of the layout. Their fonts decide how much can be typed in the name and
    // address fields, so changing a face, size or weight here changes those limits.
    pDBTextClinicaNome = RotuloOculto(p, "pDBTextClinicaNome", "Times New Roman", 15, true);
    pDBTextClinicaEndereco = RotuloOculto(p, "pDBTextClinicaEndereco", "Arial", 7, false);
    // The empty row and column after the last used ones take the spare space, which keeps the
    // controls together at the top left.
    layout->setRowStretch(7, 1);
    layout->setColumnStretch(2, 1);
}

// Connects the controls to the users dataset and to their handlers. Without a data module the
// bindings are skipped but the handlers are still connected, which is why the handlers check the
// dataset for null.
void TpFrmDialogoConfigGerais::LigaUsuario()
{
    using namespace platform::db;
    if (pDataModuleKinvexFirebird) {
        TClientDataSet &usuarios = pDataModuleKinvexFirebird->pClientDataSetUsuarios;
        ligacaoNomeClinica_ = new DBLookupListBinding(pDBLookupComboBoxNomeClinica, usuarios, QStringLiteral("Nome"),
                                                      QStringLiteral("Nome"));
        // Choosing another clinic changes the picture on show, so the group title has to be
        // computed again.
        connect(ligacaoNomeClinica_, &DBLookupListBinding::Chosen, this, [this] { pDBLookupComboBoxNomeClinicaClick(); });
        new DBEditBinding(pDBEditNome, usuarios, QStringLiteral("Nome"));
        new DBEditBinding(pDBEditEnderecoClinica, usuarios, QStringLiteral("Endereco"));
        new DBEditBinding(pDBEditTelefoneClinica, usuarios, QStringLiteral("Telefone"));
        ligacaoLogotipo_ = new DBImageBinding(pDBImageClinicaLogotipo, usuarios, QStringLiteral("Logotipo"));
        pBotaoDeletar->setEnabled(usuarios.Active() && !usuarios.IsEmpty());
    }
    // Installed after the bindings' own filters, so a refused key never puts the row in Edit.
    auto *teclas = new TFiltroDeEventos(this, [this](QObject *objeto, QEvent *evento) {
        if (evento->type() == QEvent::KeyPress) {
            // The result tells whether the event is consumed: true stops the key before it reaches
            // the control. The KeyPress methods answer the opposite question, whether the key is
            // accepted, hence the negation below.
            const auto *tecla = static_cast<QKeyEvent *>(evento);
            if (objeto == pDBImageClinicaLogotipo)
                return pDBImageClinicaLogotipoKeyDown(tecla->key());
            const QString texto = tecla->text();
            // Keys without text, such as the arrows, and control characters other than backspace
            // go through unchecked. The empty test must come first because at(0) needs at least
            // one character.
            if (texto.isEmpty() || !(texto.at(0).isPrint() || texto.at(0) == QChar(u'\b')))
                return false;
            // The picture was handled above and only three widgets have this filter, so anything
            // other than the name field is the address field.
            return objeto == pDBEditNome ? !pDBEditNomeKeyPress(texto.at(0))
                                         : !pDBEditEnderecoClinicaKeyPress(texto.at(0));
        }
        if (evento->type() == QEvent::MouseButtonDblClick && objeto == pDBImageClinicaLogotipo) {
            pDBImageClinicaLogotipoDblClick();
            return true;
        }
        return false;
    });
    // Qt calls the filter installed last first, so this loop has to stay after the creation of the
    // bindings.
    for (QWidget *w : {static_cast<QWidget *>(pDBEditNome), static_cast<QWidget *>(pDBEditEnderecoClinica),
                       static_cast<QWidget *>(pDBImageClinicaLogotipo)})
        w->installEventFilter(teclas);
    connect(pBotaoInserir, &QPushButton::clicked, this, [this] { pBotaoInserirClick(); });
    connect(pBotaoDeletar, &QPushButton::clicked, this, [this] { pBotaoDeletarClick(); });
    connect(pBotaoAlterarLogotipoClinica, &QPushButton::clicked, this, [this] { pDBImageClinicaLogotipoDblClick(); });
}

namespace {

// The users dataset the page is bound to; null without one.
TClientDataSet *UsuariosDe(const platform::db::DBImageBinding *ligacao)
{
    return ligacao ? ligacao->DataSet() : nullptr;
}

// The line number is that of the calling catch block, not of the statement that failed. Without a
// data module nothing is shown.
void MostraErro(const std::exception &erro, TClientDataSet &usuarios, int linha)
{
    if (pDataModuleKinvexFirebird)
        pDataModuleKinvexFirebird->MostraErroBaseDeDados(erro, usuarios, Unidade, linha);
}

} // namespace

void TpFrmDialogoConfigGerais::pBotaoInserirClick()
{
    TClientDataSet *usuarios = UsuariosDe(ligacaoLogotipo_);
    if (!usuarios || !usuarios->Active())
        return;
    try {
        // The next number follows the largest one: after a deletion in the middle the count
        // would give a number still in use.
        usuarios->CheckBrowseMode();
        // The column index is looked up once, then used to read each row by position without
        // moving the current record.
        const int campo = usuarios->FieldByName(QStringLiteral("Numero")).Index();
        std::int64_t maior = 0;
        for (int linha = 0; linha < usuarios->DisplayRowCount(); ++linha) {
            const platform::db::Value &v = usuarios->DisplayValue(linha, campo);
            // Values that hold no 32-bit integer, such as an empty field, are skipped. With
            // numbers 1, 2 and 4 the largest is 4 and the new row gets 5, where count plus one
            // would repeat 4; with no rows it gets 1.
            if (const auto *n = std::get_if<std::int32_t>(&v))
                maior = std::max<std::int64_t>(maior, *n);
        }
        usuarios->Append();
        usuarios->FieldByName(QStringLiteral("Numero")).SetAsInteger(qint32(maior + 1));
    } catch (const platform::EAbort &) {
        // An abort ends the operation silently. It is caught ahead of the general handler so that
        // it shows no error message.
        return;
    } catch (const std::exception &erro) {
        MostraErro(erro, *usuarios, __LINE__);
        return;
    }
    AtualizaTituloLogotipo();
    pBotaoDeletar->setEnabled(true);
    pDBEditNome->setFocus();
}

void TpFrmDialogoConfigGerais::pBotaoDeletarClick()
{
    using namespace platform::ui;
    TClientDataSet *usuarios = UsuariosDe(ligacaoLogotipo_);
    if (!usuarios || !usuarios->Active())
        return;
    if (MessageBox(StrId(37026), StrId(49941), MessageIcon::Warning, MessageButtons::OkCancel) != mrOk)
        return;
    try {
        // A row still being inserted is not yet stored, so it is dropped by cancelling the
        // insertion; Delete is for rows that already exist.
        if (usuarios->State() == TDataSetState::dsInsert) {
            usuarios->Cancel();
            return;
        }
        usuarios->Delete();
    } catch (const platform::EAbort &) {
        return;
    } catch (const std::exception &erro) {
        MostraErro(erro, *usuarios, __LINE__);
        return;
    }
    AtualizaTituloLogotipo();
    // Keeps the rule set in LigaUsuario: the button is enabled only while there is a row to
    // delete. pBotaoInserirClick enables it again.
    if (usuarios->IsEmpty())
        pBotaoDeletar->setEnabled(false);
}

void TpFrmDialogoConfigGerais::pDBLookupComboBoxNomeClinicaClick()
{
    AtualizaTituloLogotipo();
}

// Reads the size from the bound picture, so call it after the picture or the current row changes.
// Without a binding or a picture the null QImage gives "0 x 0".
void TpFrmDialogoConfigGerais::AtualizaTituloLogotipo()
{
    const QImage imagem = ligacaoLogotipo_ ? ligacaoLogotipo_->Picture() : QImage();
    pGroupBoxLogotipo->setTitle(LoadStr(37025) + QString::number(imagem.width()) + QStringLiteral(" x ")
                                + QString::number(imagem.height()) + LoadStr(37024));
}

// Serves both the double click on the picture and the change button. The file is chosen first, so
// cancelling the dialog leaves the dataset untouched.
void TpFrmDialogoConfigGerais::pDBImageClinicaLogotipoDblClick()
{
    using namespace platform::ui;
    FileRequest pedido;
    pedido.kind = FileDialogKind::Open;
    pedido.title = QStringLiteral("Abrir Arquivo Logotipo");
    pedido.filter = QStringLiteral("Arquivos BMP|*.bmp");
    const std::optional<QString> arquivo = ChooseFile(pedido);
    TClientDataSet *usuarios = UsuariosDe(ligacaoLogotipo_);
    if (!arquivo || !usuarios)
        return;
    // A file that cannot be read as a BMP picture leaves the logo as it was, without a word.
    try {
        if (usuarios->State() == TDataSetState::dsBrowse)
            usuarios->Edit();
        QFile f(*arquivo);
        if (!f.open(QIODevice::ReadOnly))
            return;
        const QByteArray bytes = f.readAll();
        QImage imagem;
        // Decoding serves to check the format and obtain the size; the binding later receives the
        // file's original bytes, not this image.
        if (!imagem.loadFromData(bytes, "BMP"))
            return;
        // A logo of exactly 1417 x 566 goes in without a question; one pixel more in either
        // direction asks first, and only Yes continues.
        if ((imagem.width() > LarguraMaximaLogotipo || imagem.height() > AlturaMaximaLogotipo)
            && MessageBox(StrId(37028), StrId(49941), MessageIcon::Question, MessageButtons::YesNo, mrNo) != mrYes)
            return;
        ligacaoLogotipo_->LoadPicture(bytes);
        AtualizaTituloLogotipo();
    } catch (...) {
    }
}

// True means the key was consumed. Delete is consumed even when there is no row or the user
// declines; every other key goes on to the control.
bool TpFrmDialogoConfigGerais::pDBImageClinicaLogotipoKeyDown(int tecla)
{
    using namespace platform::ui;
    if (tecla != Qt::Key_Delete)
        return false;
    TClientDataSet *usuarios = UsuariosDe(ligacaoLogotipo_);
    if (!usuarios || !usuarios->Active() || usuarios->IsEmpty())
        return true;
    if (MessageBox(StrId(37027), StrId(49941), MessageIcon::Question, MessageButtons::YesNo, mrNo) != mrYes)
        return true;
    try {
        ligacaoLogotipo_->ClearPicture();
    } catch (const platform::EAbort &) {
    } catch (const std::exception &erro) {
        MostraErro(erro, *usuarios, __LINE__);
    }
    AtualizaTituloLogotipo();
    return true;
}

bool TpFrmDialogoConfigGerais::pDBEditNomeKeyPress(QChar tecla)
{
    // At 30 characters a further letter is refused unless text is selected, because typing then
    // replaces the selection. The width test below still applies in that case.
    if (tecla != QChar(u'\b') && pDBEditNome->text().size() >= MaximoCaracteresNome && !pDBEditNome->hasSelectedText())
        return false;
    return CabeNaLinha(*pDBEditNome, *pDBTextClinicaNome, tecla);
}

bool TpFrmDialogoConfigGerais::pDBEditEnderecoClinicaKeyPress(QChar tecla)
{
    // The address has no character limit; only its width in the 7-pixel report font counts.
    return CabeNaLinha(*pDBEditEnderecoClinica, *pDBTextClinicaEndereco, tecla);
}

#include "records/TrataExcecao.h"

#include "platform/db/DbError.h"
#include "platform/db/TField.h"
#include "platform/db/ui/DBControlBindings.h"
#include "platform/db/ui/EditMask.h"
#include "platform/text/Errors.h"
#include "platform/text/StringTable.h"
#include "platform/ui/ExceptionBoundary.h"
#include "platform/ui/MessageBox.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <typeinfo>

using platform::text::LoadStr;

namespace {

enum class ClasseExcecao { EdicaoMascara, Conversao, Outra };

ClasseExcecao Classifica(const std::exception_ptr &excecao)
{
    try {
        std::rethrow_exception(excecao);
    } catch (const std::exception &e) {
        const std::type_info &classe = typeid(e);
        if (classe == typeid(platform::db::EDBEditError))
            return ClasseExcecao::EdicaoMascara;
        if (classe == typeid(platform::EConvertError) || classe == typeid(platform::db::EDatabaseError))
            return ClasseExcecao::Conversao;
    } catch (...) {
    }
    return ClasseExcecao::Outra;
}

// An edit box of the system's own: a line edit itself, not a descendant, nor the editor inside
// a combo box or a spin box.
QLineEdit *CaixaDeEdicao(QObject *sender)
{
    if (sender == nullptr || sender->metaObject() != &QLineEdit::staticMetaObject)
        return nullptr;
    const QObject *dono = sender->parent();
    if (qobject_cast<const QComboBox *>(dono) || qobject_cast<const QAbstractSpinBox *>(dono))
        return nullptr;
    return static_cast<QLineEdit *>(sender);
}

bool LigadaACampo(const QLineEdit *caixa)
{
    return caixa->findChild<platform::db::DBEditBinding *>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
}

void MostraErro(const platform::ui::MessageText &texto)
{
    platform::ui::MessageBox(texto, QStringLiteral("Kinvex"), platform::ui::MessageIcon::Error);
}

} // namespace

void TrataExcecao(QObject *sender, std::exception_ptr excecao, const QString &textoAnteriorEdicao)
{
    const ClasseExcecao classe = Classifica(excecao);
    if (classe == ClasseExcecao::EdicaoMascara) {
        MostraErro(platform::text::StrId(49998));
        return;
    }
    QLineEdit *caixa = classe == ClasseExcecao::Conversao ? CaixaDeEdicao(sender) : nullptr;
    if (caixa == nullptr) {
        platform::ui::ShowException(sender, excecao);
        return;
    }
    if (LigadaACampo(caixa)) {
        const platform::db::TField *campo = platform::db::DBFieldBinding::BoundField(caixa);
        const auto tipo = campo ? campo->DataType() : platform::db::FieldType::String;
        const QString complemento = tipo == platform::db::FieldType::Date   ? LoadStr(49993)
                                    : tipo == platform::db::FieldType::Time ? LoadStr(49992)
                                                                            : LoadStr(49991);
        MostraErro(caixa->text() + complemento);
        return;
    }
    const QString texto = caixa->text().trimmed().isEmpty() ? LoadStr(49989) : caixa->text();
    MostraErro(texto + LoadStr(49991));
    caixa->setText(textoAnteriorEdicao);
    caixa->setFocus();
}

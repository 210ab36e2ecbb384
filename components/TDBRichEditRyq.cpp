/*
 * Ties a rich text edit to a dataset field through the nested Binding, and offers RTF transfer and
 * page layout on the same document. Binding loads the field in refresh, asks the dataset for Edit
 * before a change, marks the text modified and writes it back as RTF in commit. Flags separate
 * program loads from user changes and block saving of text that could not be read. InsereRTF goes
 * through the same checks as typing.
 */
#include "components/TDBRichEditRyq.h"

#include "components/Funcoesrtf.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/ui/DBControlBindings.h"
#include "platform/rtf/FormatRange.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"
#include "platform/text/Cp1252.h"

#include <QBuffer>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>

using platform::db::DBFieldBinding;
using platform::db::TClientDataSet;
using platform::db::TField;

// Keeps the control and its blob field in step, as the other bound controls do.
class TDBRichEditRyq::Binding : public DBFieldBinding {
public:
    Binding(TDBRichEditRyq *edit, TClientDataSet &dataSet, const QString &fieldName)
        : DBFieldBinding(edit, dataSet, fieldName), edit_(edit)
    {
        // The filter sees keys before the edit does, which lets a refused key be dropped with the
        // text still untouched.
        edit_->installEventFilter(this);
        connect(edit_->document(), &QTextDocument::contentsChanged, this, [this] { changed(); });
        refresh();
    }

    // True while the shown value is a stored text the reader refused: it is shown as it is and
    // nothing the control holds is ever written over it.
    bool protegido() const { return protegido_; }

    // Puts the dataset in Edit before a change that does not come from the keyboard.
    bool prepareChange()
    {
        // A failure to enter Edit is reported here and returned as false, so no exception passes
        // into Qt's event handling.
        try {
            return beginEdit();
        } catch (...) {
            report();
            return false;
        }
    }

protected:
    void refresh() override
    {
        // Filling the document emits contentsChanged; this flag makes changed() ignore it, so
        // merely showing a row does not put the dataset in Edit.
        loading_ = true;
        const TField *f = Field();
        const QByteArray bytes = f ? f->AsBytes() : QByteArray();
        // Without a field there is nowhere to store text, so the edit is emptied and locked.
        bool readOnly = !f;
        protegido_ = false;
        if (platform::rtf::ContainsRtf(bytes)) {
            try {
                platform::rtf::ReadRtf(*edit_->document(), bytes);
            } catch (const platform::rtf::ERtfError &) {
                // The raw bytes are shown as text. Saving them would replace the stored value with
                // a new RTF document, hence the lock and protegido_.
                edit_->setPlainText(platform::text::fromCp1252(std::string_view(bytes.constData(), std::size_t(bytes.size()))));
                readOnly = true;
                protegido_ = true;
            }
        } else {
            edit_->setPlainText(platform::text::fromCp1252(std::string_view(bytes.constData(), std::size_t(bytes.size()))));
        }
        edit_->setReadOnly(readOnly);
        edit_->document()->setModified(false);
        modified_ = false;
        loading_ = false;
    }

    void commit() override
    {
        // Unmodified text is not rewritten, so posting a row leaves a plain text value in its
        // stored form unless the user edited it.
        if (!modified_ || protegido_)
            return;
        TField *f = Field();
        if (!f)
            return;
        beginEdit();
        writing_ = true;
        try {
            f->SetAsBytes(platform::rtf::WriteRtf(*edit_->document()));
        } catch (...) {
            // The flag is cleared on failure too, while modified_ stays true so that a later
            // commit tries the write again.
            writing_ = false;
            throw;
        }
        writing_ = false;
        modified_ = false;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != edit_ || event->type() != QEvent::KeyPress || edit_->isReadOnly())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only keys that can alter the text count. Arrows and Ctrl+C, whose text is empty or a
        // control character, pass without putting the dataset in Edit.
        const bool changes = (!key->text().isEmpty() && (key->text().at(0).isPrint() || key->key() == Qt::Key_Return
                                                         || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Tab))
                             || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete
                             || key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut);
        if (changes && !prepareChange())
            return true; // refused: the key does nothing
        return false;
    }

private:
    void changed()
    {
        if (loading_ || protegido_)
            return; // a protected value is never put in Edit nor written back
        // Typed keys were already handled by the filter, so the dataset is normally past dsBrowse
        // by then; this catches changes such as a mouse drop.
        if (!modified_ && DataSet() && DataSet()->State() == platform::db::TDataSetState::dsBrowse)
            prepareChange(); // a change from the mouse or the program
        modified_ = true;
    }

    TDBRichEditRyq *edit_;
    bool loading_ = false;
    bool modified_ = false;
    bool protegido_ = false;
};

TDBRichEditRyq::TDBRichEditRyq(QWidget *parent) : QTextEdit(parent) { setReadOnly(true); }

void TDBRichEditRyq::LigaCampo(TClientDataSet *dataSet, const QString &fieldName)
{
    delete binding_;
    // Cleared before the new Binding is built, so an exception in its constructor leaves no
    // pointer to the deleted one.
    binding_ = nullptr;
    if (dataSet)
        binding_ = new Binding(this, *dataSet, fieldName);
    else
        setReadOnly(true);
}

qint64 TDBRichEditRyq::PegaRTF(QBuffer &stream, bool selectionOnly)
{
    return PegaRTFStream(*this, stream, selectionOnly);
}

qint64 TDBRichEditRyq::InsereRTF(QBuffer &stream)
{
    // The content is checked before prepareChange, so a stream without RTF leaves the dataset's
    // state alone. An unbound control skips both binding checks and inserts directly.
    if (!platform::rtf::ContainsRtf(stream.buffer()))
        return -1;
    if (binding_ && binding_->protegido())
        return -1; // the stored text the reader refused stays as it is
    if (binding_ && !binding_->prepareChange())
        return -1;
    return InsereRTFStream(*this, stream);
}

void TDBRichEditRyq::DefineLarguraLinha(int milimetros)
{
    QTextDocument *doc = document();
    // Design metrics and a zero margin are set before LayoutWidth, which receives this document to
    // convert the millimetres.
    doc->setUseDesignMetrics(true);
    doc->setDocumentMargin(0);
    setLineWrapMode(FixedPixelWidth);
    setLineWrapColumnOrWidth(platform::rtf::LayoutWidth(*doc, milimetros));
}

int TDBRichEditRyq::FormatRange(QPaintDevice &device, QPainter *painter, const QRect &page, int first, int last,
                                double *height) const
{
    // Passes on the width set by DefineLarguraLinha; in other wrap modes -1 means that no fixed
    // line width applies.
    const int linha = lineWrapMode() == FixedPixelWidth ? lineWrapColumnOrWidth() : -1;
    return platform::rtf::FormatRange(*document(), device, painter, page, first, last, height, linha);
}

int TDBRichEditRyq::TextLength() const { return platform::rtf::TextLength(*document()); }

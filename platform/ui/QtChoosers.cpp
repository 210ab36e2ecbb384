#include "platform/ui/QtChoosers.h"

#include "platform/ui/FileFilter.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QPushButton>

#include <algorithm>

namespace platform::ui {

namespace {

// Qt's filters ("Arquivos BMP (*.[bB][mM][pP])"); the dialog shows the descriptions alone.
QStringList QtNameFilters(const QString &filter)
{
    QStringList filters;
    for (const FileFilterEntry &entry : ParseFileFilter(filter)) {
        QStringList patterns;
        for (const QString &pattern : entry.patterns)
            patterns.append(CaseInsensitivePattern(pattern));
        filters.append(entry.description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')'));
    }
    return filters;
}

void PortugueseButtons(QDialogButtonBox *box)
{
    if (box == nullptr)
        return;
    if (QPushButton *ok = box->button(QDialogButtonBox::Ok))
        ok->setText(QStringLiteral("OK"));
    if (QPushButton *cancel = box->button(QDialogButtonBox::Cancel))
        cancel->setText(QStringLiteral("Cancelar"));
}

} // namespace

std::optional<platform::canvas::TColor> QtChoosers::ChooseColor(platform::canvas::TColor start)
{
    QColorDialog dialog(QColor(platform::canvas::toQRgb(start)), QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Cor"));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    PortugueseButtons(dialog.findChild<QDialogButtonBox *>());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return platform::canvas::fromQRgb(dialog.selectedColor().rgb());
}

std::optional<FileChoice> QtChoosers::ChooseFile(const FileRequest &request)
{
    const bool save = request.kind == FileDialogKind::Save;
    QFileDialog dialog(QApplication::activeWindow(), request.title.Text());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(!save && request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QStringList filters = QtNameFilters(request.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.value(std::clamp(request.filterIndex, 1, int(filters.size())) - 1));
    }
    QString suffix = request.defaultExt;
    while (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    if (!request.initialDir.isEmpty())
        dialog.setDirectory(request.initialDir);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Examinar:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Nome do arquivo:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Tipo:"));
    dialog.setLabelText(QFileDialog::Accept, save ? QStringLiteral("&Salvar") : QStringLiteral("&Abrir"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Cancelar"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    return FileChoice{chosen.front(), std::max(int(filters.indexOf(dialog.selectedNameFilter())), 0) + 1};
}

std::optional<QString> QtChoosers::InputText(const TextInputRequest &request)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(request.caption.Text());
    dialog.setLabelText(request.prompt.Text());
    dialog.setTextValue(request.text);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Cancelar"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

std::optional<FontChoice> QtChoosers::ChooseFont(const FontChoice &start)
{
    QFont font(start.family);
    font.setPointSize(std::max(start.pointSize, 1));
    font.setBold(start.bold);
    font.setItalic(start.italic);
    font.setUnderline(start.underline);
    font.setStrikeOut(start.strikeOut);
    QFontDialog dialog(font, QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Fonte"));
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    // Only fonts that scale, as the TrueType-only choice of the system's dialog.
    dialog.setOption(QFontDialog::ScalableFonts);
    PortugueseButtons(dialog.findChild<QDialogButtonBox *>());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QFont chosen = dialog.selectedFont();
    FontChoice answer = start;
    answer.family = chosen.family();
    answer.pointSize = chosen.pointSize();
    answer.bold = chosen.bold();
    answer.italic = chosen.italic();
    answer.underline = chosen.underline();
    answer.strikeOut = chosen.strikeOut();
    return answer;
}

} // namespace platform::ui

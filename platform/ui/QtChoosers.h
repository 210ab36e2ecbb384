#pragma once
// The real choosers: QColorDialog, QFileDialog, QInputDialog and QFontDialog, modal over the active window,
// with the Portuguese button and label texts. Qt's own dialogs are used on every platform, so
// the filters behave the same everywhere.

#include "platform/ui/Choosers.h"

namespace platform::ui {

class QtChoosers : public ColorChooserService,
                   public FileChooserService,
                   public TextInputService,
                   public FontChooserService {
public:
    // Window thread, like every member.
    std::optional<platform::canvas::TColor> ChooseColor(platform::canvas::TColor start) override;
    std::optional<FileChoice> ChooseFile(const FileRequest &request) override;
    std::optional<QString> InputText(const TextInputRequest &request) override;
    // Qt's font dialog chooses no colour: the start's colour is answered.
    std::optional<FontChoice> ChooseFont(const FontChoice &start) override;
};

} // namespace platform::ui

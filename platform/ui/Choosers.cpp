#include "platform/ui/Choosers.h"

#include "platform/ui/QtChoosers.h"

namespace platform::ui {

namespace {

ColorChooserService *installedColor = nullptr;
FileChooserService *installedFile = nullptr;
TextInputService *installedText = nullptr;
FontChooserService *installedFont = nullptr;

QtChoosers &Real()
{
    static QtChoosers real;
    return real;
}

template <typename Service>
Service *Replace(Service *&slot, Service *service)
{
    Service *previous = slot;
    slot = service;
    return previous;
}

} // namespace

std::optional<platform::canvas::TColor> ChooseColor(platform::canvas::TColor start)
{
    ColorChooserService &service = installedColor != nullptr ? *installedColor : Real();
    return service.ChooseColor(start & 0xFFFFFF);
}

ColorChooserService *SetColorChooserService(ColorChooserService *service)
{
    return Replace(installedColor, service);
}

std::optional<FileChoice> ChooseFileAndFilter(const FileRequest &request)
{
    FileChooserService &service = installedFile != nullptr ? *installedFile : Real();
    return service.ChooseFile(request);
}

std::optional<QString> ChooseFile(const FileRequest &request)
{
    if (std::optional<FileChoice> choice = ChooseFileAndFilter(request))
        return choice->path;
    return std::nullopt;
}

FileChooserService *SetFileChooserService(FileChooserService *service)
{
    return Replace(installedFile, service);
}

std::optional<QString> InputQuery(const MessageText &caption, const MessageText &prompt, const QString &text)
{
    TextInputService &service = installedText != nullptr ? *installedText : Real();
    return service.InputText(TextInputRequest{caption, prompt, text});
}

TextInputService *SetTextInputService(TextInputService *service)
{
    return Replace(installedText, service);
}

std::optional<FontChoice> ChooseFont(const FontChoice &start)
{
    FontChooserService &service = installedFont != nullptr ? *installedFont : Real();
    return service.ChooseFont(start);
}

FontChooserService *SetFontChooserService(FontChooserService *service)
{
    return Replace(installedFont, service);
}

} // namespace platform::ui

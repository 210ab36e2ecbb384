#pragma once
// The choosers the system's forms start: the colour dialog, the open and save file dialogs, the
// text-input box and the font dialog. Each goes through a replaceable service, like the message boxes: the
// program shows real dialogs, tests script the answers. A chooser answers the value chosen, or
// nothing when the user cancelled. No widgets here.

#include "platform/canvas/Colors.h"
#include "platform/ui/MessageBox.h"

#include <QString>
#include <optional>

namespace platform::ui {

// ---- Colour ---------------------------------------------------------------------------------

class ColorChooserService {
public:
    virtual ~ColorChooserService() = default;
    // Window thread. Shows the colour dialog on `start` (0x00BBGGRR); the colour confirmed, or
    // nothing when cancelled.
    virtual std::optional<platform::canvas::TColor> ChooseColor(platform::canvas::TColor start) = 0;
};

// Window thread. The colour dialog started on `start`; the confirmed colour (0x00BBGGRR, high
// byte clear) or nothing when the user cancelled.
std::optional<platform::canvas::TColor> ChooseColor(platform::canvas::TColor start);

// Window thread. Installs the service and returns the one it replaces; null puts back the real
// dialog. The caller keeps ownership and restores the previous service before destroying its own.
ColorChooserService *SetColorChooserService(ColorChooserService *service);

// ---- Files ----------------------------------------------------------------------------------

enum class FileDialogKind { Open, Save };

// One file dialog as asked for. A value; any thread.
struct FileRequest {
    FileDialogKind kind = FileDialogKind::Open;
    MessageText title = QString();
    // The class library's form: description and patterns in turn, "|" between them, ";" between
    // the patterns of one entry ("Arquivos BMP|*.bmp|Todos os arquivos|*.*"). Patterns match in
    // any letter case; "*.*" matches every file. Empty: every file.
    QString filter;
    // Added, after a dot, to a typed name that has no extension ("bmp"; empty: nothing added).
    QString defaultExt;
    // The folder the dialog opens in (empty: the current folder) and the name it proposes.
    QString initialDir;
    QString fileName;
    // Open: only a file that exists is accepted (otherwise any name typed is answered, as the
    // class library's open dialog does by default).
    bool fileMustExist = false;
    // Save: choosing a file that exists asks before it is replaced.
    bool overwritePrompt = true;
    // The filter entry the dialog starts on, counted from 1 (the class library's FilterIndex).
    int filterIndex = 1;
};

// What the user confirmed: the full path and the filter entry chosen, counted from 1.
struct FileChoice {
    QString path;
    int filterIndex = 1;
};

class FileChooserService {
public:
    virtual ~FileChooserService() = default;
    // Window thread. Shows the dialog; the path and filter chosen, or nothing when cancelled.
    virtual std::optional<FileChoice> ChooseFile(const FileRequest &request) = 0;
};

// Window thread. The open or save dialog; the full path chosen, or nothing when cancelled.
std::optional<QString> ChooseFile(const FileRequest &request);
// Window thread. The same with the filter entry the user left chosen.
std::optional<FileChoice> ChooseFileAndFilter(const FileRequest &request);

// Window thread. As SetColorChooserService.
FileChooserService *SetFileChooserService(FileChooserService *service);

// ---- Text input -----------------------------------------------------------------------------

// One text-input box as asked for. A value; any thread.
struct TextInputRequest {
    MessageText caption;
    MessageText prompt;
    // The text the edit starts with.
    QString text;
};

class TextInputService {
public:
    virtual ~TextInputService() = default;
    // Window thread. Shows the box; the text confirmed, or nothing when cancelled.
    virtual std::optional<QString> InputText(const TextInputRequest &request) = 0;
};

// Window thread. A box with `caption`, `prompt` and an edit holding `text`; the text confirmed
// (possibly empty), or nothing when the user cancelled.
std::optional<QString> InputQuery(const MessageText &caption, const MessageText &prompt, const QString &text);

// Window thread. As SetColorChooserService.
TextInputService *SetTextInputService(TextInputService *service);

// ---- Font -----------------------------------------------------------------------------------

// A font as the font dialog starts on it and answers it. A value; any thread.
struct FontChoice {
    QString family;
    int pointSize = 8;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    // The text colour (0x00BBGGRR); answered as given when the dialog offers no colour.
    platform::canvas::TColor color = 0;

    bool operator==(const FontChoice &) const = default;
};

class FontChooserService {
public:
    virtual ~FontChooserService() = default;
    // Window thread. Shows the font dialog on `start`; the font confirmed, or nothing when
    // cancelled.
    virtual std::optional<FontChoice> ChooseFont(const FontChoice &start) = 0;
};

// Window thread. The font dialog started on `start` (the selection's attributes); the font
// confirmed, or nothing when the user cancelled.
std::optional<FontChoice> ChooseFont(const FontChoice &start);

// Window thread. As SetColorChooserService.
FontChooserService *SetFontChooserService(FontChooserService *service);

} // namespace platform::ui

#pragma once
// TNAXZip: packs the files of a folder, or one file, into a ZIP archive (deflate, no password)
// and unpacks an archive into a folder; the phrase-library packages travel this way between
// workstations. Entry names are written in UTF-8 with the UTF-8 flag (bit 11) set; names
// without the flag are read as Windows-1252.
//
// Every failure of the archive library counts: a failed pack returns failure and leaves no
// archive (an older archive of the same name stays as it was); a finished one has the mode the
// umask gives any new file; a failed unpack removes what it
// had written. Unpacking refuses, before writing anything, archives whose entries could land
// outside the folder or are not plain files: empty names, names with "..", "/", "\" or ":",
// symbolic links, encrypted entries, and entries beyond the size limits. Files are created new
// in the folder, never over an existing file.

#include <QObject>
#include <QString>

#include <vector>

// Bounds on an archive being unpacked (it may come from another machine). Value type.
struct TLimitesZip {
    qint64 maxBytesEntrada = 256LL * 1024 * 1024; // one entry, unpacked
    qint64 maxBytesTotal = 1024LL * 1024 * 1024;  // all entries, unpacked
    int maxEntradas = 10000;
};

class TNAXZip : public QObject {
public:
    using Limites = TLimitesZip;

    // Window thread (any one thread per object). The owner (may be null) deletes it.
    explicit TNAXZip(QObject *AOwner, const Limites &limites = Limites());

    // The calls below: the object's thread; they touch only the paths given.

    // Packs every ordinary file of folder (not sub-folders, hidden files or symbolic links)
    // under its bare name into a new archive at archive: 1 on success, 0 on any failure
    // (including a folder that does not exist). An empty folder gives an empty archive.
    int CompactarDiretorio(const QString &folder, const QString &archive);
    // Packs one file under entryName into a new archive: true on success.
    bool Compactar(const QString &file, const QString &archive, const QString &entryName);
    // Unpacks every entry of archive into folder (which must exist) under its stored name: true
    // on success; on failure nothing of this archive stays in the folder.
    bool Descompactar(const QString &archive, const QString &folder);

private:
    struct Fonte {
        QString path;
        QString name;
    };
    bool escreve(const std::vector<Fonte> &sources, const QString &archive);

    Limites limites_;
};

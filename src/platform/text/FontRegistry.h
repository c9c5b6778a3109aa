// The files this process has registered for drawing, and face lookups.
//
// Registering a file makes its faces known to our own registry (path,
// PostScript name) -> descriptor, read by our own reader (which never waits
// on a file that is not a regular one). Neither Qt's font database nor
// fontconfig hears of it: nothing draws these families by name, and both
// would open the file again by path under a lock that the main thread
// takes to measure any text. Registrations last for the process.
//
// A face found by name (a stand-in) is named by its place first, which reads
// no font file, so that the main thread can have the file read elsewhere
// (FontLoader) and pick the face from what was read (faceAt()).
//
// One process-wide instance, never destroyed (threads that read files may
// still use it as the process ends); every member is safe on any thread
// (one mutex).
#pragma once

#include "platform/text/FontDescriptor.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <future>
#include <mutex>
#include <optional>

class FontFile;

class FontRegistry
{
public:
    static FontRegistry &instance();

    // Registers every face of the file; a path is offered at most once per
    // process (later calls return the first outcome). False when the file has
    // no readable face.
    bool registerFile(const QString &path);
    // Registers a file read already (without touching it again), unless its
    // path has been offered before.
    void add(const FontFile &file);
    bool isRegistered(const QString &path) const;

    // The face of `path` whose PostScript name is `postScriptName`: from the
    // registry when the file is registered, else read from the file. Looking
    // up by both keeps duplicates (two files, one PostScript name) apart.
    std::optional<FontDescriptor> find(const QString &path, const QString &postScriptName) const;
    // Where a face found by name lies: its file, the PostScript name it goes
    // by (may be empty) and, when it is to be told by its place in the file
    // should the name not be found there, fontconfig's index (instance << 16
    // | face; -1: by name only).
    struct Place
    {
        QString path;
        int fcIndex = -1;
        QString postScriptName;
        bool operator==(const Place &) const = default;
    };

    // By name alone: the first registered face with that name, else fontconfig's
    // first face with that FC_POSTSCRIPT_NAME. fontconfig's names are read
    // once, by the first lookup that gets that far. Reads the face's file
    // (not on the main thread); placeOf() does not.
    std::optional<FontDescriptor> findByPostScriptName(const QString &postScriptName) const;
    std::optional<Place> placeOf(const QString &postScriptName) const;
    // fontconfig's match for "sans-serif", looked up once. systemFont()
    // reads its file the first time (not on the main thread);
    // systemFontPlace() does not.
    std::optional<FontDescriptor> systemFont() const;
    std::optional<Place> systemFontPlace() const;
    // The face `place` names among the faces of its file, read already: by
    // PostScript name, else by fontconfig's index when the place has one.
    static std::optional<FontDescriptor> faceAt(const FontFile &file, const Place &place);

private:
    FontRegistry() = default;
    // Lists the file's faces under its path and their names.
    void store(const FontFile &file);
    // The first registered face named `postScriptName`, from the registry alone.
    std::optional<FontDescriptor> registeredFace(const QString &postScriptName) const;
    static std::optional<Place> matchSystemFont();
    // PostScript name -> (file, fontconfig index) of every face fontconfig lists.
    using FontconfigNames = QHash<QString, std::pair<QString, int>>;
    static FontconfigNames readFontconfigNames();

    mutable QMutex m_mutex;
    QHash<QString, std::shared_future<bool>> m_files;  // path -> registration outcome (may be pending)
    QHash<QString, QList<FontDescriptor>> m_faces;     // path -> its faces
    QHash<QString, QList<QString>> m_pathsByName;      // PostScript name -> paths in registration order
    mutable std::optional<Place> m_systemPlace;
    mutable std::optional<FontDescriptor> m_systemFont;
    mutable std::once_flag m_fontconfigNamesRead;
    mutable FontconfigNames m_fontconfigNames; // written once, then only read
};

// The files this process has registered for drawing, and face lookups.
//
// Registering a file makes its faces known to our own registry (path,
// PostScript name) -> descriptor, read by our own reader (which never waits
// on a file that is not a regular one). Neither Qt's font database nor
// fontconfig hears of it: nothing draws these families by name, and both
// would open the file again by path under a lock that the main thread
// takes to measure any text. Registrations last for the process.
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
    // By name alone: the first registered face with that name, else fontconfig's
    // first face with that FC_POSTSCRIPT_NAME. fontconfig's names are read
    // once, by the first lookup that gets that far.
    std::optional<FontDescriptor> findByPostScriptName(const QString &postScriptName) const;
    // fontconfig's match for "sans-serif", looked up once.
    std::optional<FontDescriptor> systemFont() const;

private:
    FontRegistry() = default;
    // Lists the file's faces under its path and their names.
    void store(const FontFile &file);
    static std::optional<FontDescriptor> matchSystemFont();
    // PostScript name -> (file, fontconfig index) of every face fontconfig lists.
    using FontconfigNames = QHash<QString, std::pair<QString, int>>;
    static FontconfigNames readFontconfigNames();

    mutable QMutex m_mutex;
    QHash<QString, std::shared_future<bool>> m_files;  // path -> registration outcome (may be pending)
    QHash<QString, QList<FontDescriptor>> m_faces;     // path -> its faces
    QHash<QString, QList<QString>> m_pathsByName;      // PostScript name -> paths in registration order
    mutable std::optional<FontDescriptor> m_systemFont;
    mutable std::once_flag m_fontconfigNamesRead;
    mutable FontconfigNames m_fontconfigNames; // written once, then only read
};

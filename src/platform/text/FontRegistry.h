// The files this process has registered for drawing, and face lookups.
//
// Registering a file makes its faces known to our own registry (path,
// PostScript name) -> descriptor at once and, when a QGuiApplication exists,
// to Qt (QFontDatabase::addApplicationFont, which also adds them to
// fontconfig) so widgets can name the family; without one, to fontconfig
// (FcConfigAppFontAddFile) at once. Qt hears of the files on a worker
// thread, in batches, soon after, or when their families are asked for.
// Registrations last for the process.
//
// One process-wide instance; every member is safe on any thread (one mutex).
#pragma once

#include "platform/text/FontDescriptor.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <future>
#include <mutex>
#include <optional>

class FontRegistry
{
public:
    static FontRegistry &instance();

    // Registers every face of the file; a path is offered at most once per
    // process (later calls return the first outcome). False when the file has
    // no readable face.
    bool registerFile(const QString &path);
    bool isRegistered(const QString &path) const;
    // Family names Qt gave the file's faces (empty without a QGuiApplication);
    // files still waiting for Qt are added to it first.
    QStringList qtFamilies(const QString &path);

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
    static std::optional<FontDescriptor> matchSystemFont();
    // PostScript name -> (file, fontconfig index) of every face fontconfig lists.
    using FontconfigNames = QHash<QString, std::pair<QString, int>>;
    static FontconfigNames readFontconfigNames();
    // Adds the files registered since the last batch to Qt's font database.
    void addPendingToQt();

    mutable QMutex m_mutex;
    QMutex m_qtMutex;                                  // one batch for Qt at a time
    QStringList m_pendingQt;                           // registered, not yet added to Qt
    QHash<QString, std::shared_future<bool>> m_files;  // path -> registration outcome (may be pending)
    QHash<QString, QList<FontDescriptor>> m_faces;     // path -> its faces
    QHash<QString, QList<QString>> m_pathsByName;      // PostScript name -> paths in registration order
    QHash<QString, QStringList> m_qtFamilies;          // path -> Qt family names
    mutable std::optional<FontDescriptor> m_systemFont;
    mutable std::once_flag m_fontconfigNamesRead;
    mutable FontconfigNames m_fontconfigNames; // written once, then only read
};

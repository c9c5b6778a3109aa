// FontSource: one folder the user added to the library, with a bookmark
// that follows the folder when it is renamed or moved. A plain value; the
// library keeps the list on the main thread, any thread may hold a copy.
#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

class QJsonValue;

struct FontSource
{
    // Made when the folder is added; never changes.
    QUuid id;
    // The folder's absolute path, in its clean spelling (normalizedPath()).
    QString url;
    // Absent when none could be made.
    std::optional<QByteArray> bookmark;

    bool operator==(const FontSource &) const = default;

    // A new entry for the folder at `path`, with a fresh id and a bookmark
    // when one can be made.
    static FontSource make(const QString &path);

    // Follows a folder that moved: when the bookmark leads to a folder at
    // another path, the entry takes that path and a fresh bookmark (the old
    // one when none can be made) and the result is true. A bookmark that
    // cannot be resolved, that leads to the same path, to something that is
    // not a folder or into a Trash leaves the entry as it is.
    bool chaseMove();

    // The one spelling of a folder path the library compares: absolute,
    // without "." and ".." parts, doubled or trailing "/".
    static QString normalizedPath(const QString &path);

    // {"id": canonical upper-case UUID, "url": file URL, "bookmark": Base64}
    // ("bookmark" left out when there is none).
    QJsonObject toJson() const;
    // std::nullopt when "id" or "url" is missing or of the wrong form, or
    // "bookmark" is present but not Base64 text.
    static std::optional<FontSource> fromJson(const QJsonValue &value);

    // The canonical text form of a UUID: 36 upper-case characters, 8-4-4-4-12.
    static QString uuidText(const QUuid &id);
};

size_t qHash(const FontSource &source, size_t seed = 0) noexcept;

// Folder paths told apart by the folder they name, as the library's list
// keeps them: two spellings of one folder (normalizedPath()), or two paths
// that lead to one existing folder (links), count as one.
class FolderSet
{
public:
    FolderSet() = default;
    // Holds the sources' folders, each looked at.
    explicit FolderSet(const QList<FontSource> &sources);

    // Holds a folder by its clean spelling and the canonical path found for
    // it before (empty when it was not there), looking at nothing.
    void hold(const QString &clean, const QString &canonical);
    // The clean spelling of `path` when it names a folder not held yet (and
    // holds it from now on); an empty string for an empty path or a folder
    // held already. Looks at the folder; `canonical`, when given, gets its
    // canonical path (empty when it is not there).
    QString insert(const QString &path, QString *canonical = nullptr);
    qsizetype size() const { return m_paths.size(); }

private:
    QSet<QString> m_paths;     // clean spellings
    QSet<QString> m_canonical; // canonical paths of those that exist
};

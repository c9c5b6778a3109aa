// The user defaults: a small typed key-value store for preferences.
//
// A store is either backed by a JSON object file (the application's store is
// $XDG_CONFIG_HOME/Fontlark/defaults.json) or held in memory only (tests).
// The file is read once when the store is made; the store never re-reads it,
// so changes made by another process meanwhile are overwritten.
//
// Writes never wait for a disk: a set or removal changes the value in memory
// at once (every reader sees it), and the file is rewritten atomically on a
// thread of the store's own about half a second after the last change, so a
// keystroke or a slider drag costs microseconds. flush() writes what is
// pending at once; the standard store is flushed when the application quits
// (aboutToQuit), and callers flush before they start a new instance. A write
// that fails is reported once on standard error and to the user
// (StoreProblems), and tried again with the next change, at the next
// flush(), and whenever StoreProblems has the failed saves made again.
//
// defaults.json may be a symbolic link a person keeps with their dotfiles:
// the file at the end of the link is written (atomically, beside it) when it
// is a regular file of the user's own; anything else at the end of a link
// (nothing, a folder, another user's file) is never written through, and the
// link is replaced by our file.
//
// Reading never fails: a missing key, or a value the typed reader cannot
// coerce, gives std::nullopt, and the caller applies its default. The typed
// readers coerce the way preference code expects of user defaults: a Boolean
// from a number or from a string such as "YES", "true" or "1"; a number from
// a string; a string from a number. Writes report no failure (a preference
// write has no failure path); a file that cannot be written leaves the
// in-memory value in place.
//
// A defaults file that cannot be read or parsed counts as empty, and is
// renamed aside with a ".bad" suffix when the store opens it (the user is
// told where it went), so nothing of the user's is overwritten. A link is
// renamed aside itself, never the file at its end, so that no link is left
// pointing at nothing. Leftovers of interrupted writes beside the file are
// removed then too.
//
// Bytes ("data values") are stored as the object {"$data": "<Base64>"}. They
// are read with dataValue() only: value() gives an undefined value for them,
// as they are not JSON values of the user's.
//
// Ownership: standard() is one store for the whole process, made on first
// use; tests replace it with installStandard(). Every member may be called
// from any thread (one mutex per store). Destroying a file store flushes it.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

class WriteBehind;

class UserDefaults
{
public:
    // A store backed by the JSON file at `path`, read now, written `writeDelay`
    // after the last change.
    static std::unique_ptr<UserDefaults> openFile(const QString &path,
                                                  std::chrono::milliseconds writeDelay = std::chrono::milliseconds(500));
    // A store held in memory only, optionally starting with `values`.
    static std::unique_ptr<UserDefaults> inMemory(const QJsonObject &values = {});

    // The application's file: $XDG_CONFIG_HOME/Fontlark/defaults.json.
    static QString standardPath();
    // The process's shared store; opens standardPath() on first use.
    static UserDefaults &standard();
    // Replaces the shared store (tests install a fresh in-memory one in
    // init()). A replaced store is kept alive until the process ends, so a
    // reference taken earlier never dangles; it just no longer is standard().
    static void installStandard(std::unique_ptr<UserDefaults> store);

    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    // The path of the backing file; empty for an in-memory store.
    QString path() const { return m_path; }

    bool contains(const QString &key) const;
    QStringList keys() const;

    // The stored JSON value, or an undefined value for a missing key or a
    // data value.
    QJsonValue value(const QString &key) const;

    // Boolean as user defaults read it: a Boolean; a number (non-zero is
    // true); a string "YES"/"true" or "NO"/"false" in any letter case, or a
    // string holding a number. Anything else: nullopt.
    std::optional<bool> boolValue(const QString &key) const;
    // Only a stored Boolean, or the number 0 or 1 (what converts to a Boolean
    // without reinterpretation). Strings never count. For preferences that are
    // true when absent: a string, even "NO", reads as absent there.
    std::optional<bool> exactBoolValue(const QString &key) const;
    // A number (truncated toward zero, saturated at the ends), a Boolean
    // (1 or 0), or a string holding a number.
    std::optional<qint64> integerValue(const QString &key) const;
    // A finite number, a Boolean (1 or 0), or a string holding a finite number.
    std::optional<double> doubleValue(const QString &key) const;
    // A string, or a number in its shortest decimal form ("2", "0.5"); a
    // Boolean reads as "1" or "0".
    std::optional<QString> stringValue(const QString &key) const;
    // The strings of an array, in order (an empty array included); elements
    // that are not strings are left out, so that one of them does not cost
    // the others.
    std::optional<QStringList> stringListValue(const QString &key) const;
    std::optional<QJsonArray> arrayValue(const QString &key) const;
    // A JSON object (a data value is not one).
    std::optional<QJsonObject> objectValue(const QString &key) const;
    // A data value stored with setData().
    std::optional<QByteArray> dataValue(const QString &key) const;

    // Stores `value` under `key`. Refuses (returns false, stores nothing)
    // what user defaults cannot hold: null or undefined, an array or object
    // with a null anywhere inside, and an object of the data value's shape.
    bool setValue(const QString &key, const QJsonValue &value);
    void setBool(const QString &key, bool value) { setValue(key, value); }
    void setInteger(const QString &key, qint64 value) { setValue(key, value); }
    void setDouble(const QString &key, double value) { setValue(key, value); }
    void setString(const QString &key, const QString &value) { setValue(key, value); }
    void setStringList(const QString &key, const QStringList &value);
    void setData(const QString &key, const QByteArray &value);
    void remove(const QString &key);

    // Whether a value can be stored by setValue() (see there).
    static bool canHold(const QJsonValue &value);

    // Writes pending changes now, on the calling thread, and returns once the
    // file holds them (or the write failed). A no-op when nothing is pending
    // and for an in-memory store.
    void flush();

private:
    explicit UserDefaults(const QString &path);
    // Expects m_mutex held.
    void store(const QString &key, const QJsonValue &value);
    QJsonValue rawValue(const QString &key) const;
    // The write itself, on the writer thread or in flush(); false when it failed.
    bool writeFile();

    mutable QMutex m_mutex;
    const QString m_path;  // empty: in memory only
    QJsonObject m_values;
    bool m_failureReported = false;       // since the last write that worked; only writeFile() uses it
    std::unique_ptr<WriteBehind> m_writer; // null for an in-memory store
    // What a failed write leaves StoreProblems to save again with: this
    // store until it is destroyed.
    struct Retry;
    std::shared_ptr<Retry> m_retry;
};

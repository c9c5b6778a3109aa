// Moves the user's whole configuration to and from one JSON file: the carried
// user-defaults keys (view options, preview settings, text presets, stars,
// sort order, panel state), the folder list, the smart collections, the
// language list and the substyle corrections.
//
// Stateless. The file work below takes the defaults store and the data folder
// as arguments so it can be tested without the user's own; exportToFile() and
// importFromFile() run it on the standard store and the data folder, talking
// to the user through a DataPorterUi. Main thread only.
//
// An import writes the stores' files and keys directly; the running objects
// keep their old state until the app starts again. Whatever the person
// changes meanwhile (after "Later") writes its key or file again, and that
// later change stands, also after the next start: nothing of the import is
// applied a second time.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

class DataPorterUi;
class UserDefaults;

namespace DataPorter {

// Nothing a settings export holds comes near this; a bigger file is refused
// before it is read.
inline constexpr qint64 maxImportBytes = 16 * 1024 * 1024;
// Every length an import keeps, far beyond what a person makes; the rest is
// left out and reported, so a hostile file cannot make every later start
// scan without end or carry names of megabytes into the sidebar. Lengths of
// text are in UTF-16 units; lists are cut after their first entries, and
// repeated folders and languages are merged first.
inline constexpr int maxImportedFolders = 1000;
// The custom specimen text and a text preset's text.
inline constexpr qsizetype maxImportedTextLength = 100000;
// Every other text: names of presets and collections, a rule's text, a
// setting's value, an entry of a list. A longer entry of a list is left
// out (no such star, tag or feature exists); a longer name is shortened.
inline constexpr qsizetype maxImportedNameLength = 1000;
// A folder's path; the system opens none longer.
inline constexpr qsizetype maxImportedPathLength = 4096;
inline constexpr int maxImportedStars = 50000;
inline constexpr int maxImportedCorrections = 50000;
inline constexpr int maxImportedRules = 100;
// Text presets, smart collections, a correction's tags and the lists among
// the settings (features, hidden scripts, open panel sections).
inline constexpr int maxImportedListLength = 1000;

// The 34 user-defaults keys that travel, in export order; also the import's
// allow-list.
const QStringList &exportedKeys();
QString defaultFileName();
// The file, in the data folder, in which earlier versions kept an import
// answered with "Later", to apply it again at the next start.
QString pendingImportFileName();

// The export document: "version", "defaults", "sources", "collections",
// "languages", "userSubstyles". Reading the folder list may move it out of
// the older "sources" key into "sources.json", as the library does at start.
QJsonObject exportDocument(UserDefaults &defaults, const QString &dataFolder);
// Pretty-printed, keys sorted at every level.
QByteArray serialize(const QJsonObject &document);
// Builds and writes the export atomically to `path` (through a symbolic link
// there: the user chose it). Returns an empty string on success, else why it
// failed (no partial file is left).
QString writeExport(const QString &path, UserDefaults &defaults, const QString &dataFolder);

struct ImportResult
{
    enum class Status {
        imported,    // the root was an object; what could be used was stored
        unreadable,  // the file could not be opened or read
        tooLarge,    // larger than maxImportBytes; not read
        notJson,     // not a JSON document
        notObject,   // JSON, but its root is not an object
    };
    Status status = Status::imported;
    QString error;            // why it failed, for the alert
    QStringList skipped;      // members and keys left out because they did not decode
    QStringList cut;          // what was left out over the import's limits
    QStringList repeatedIds;  // entries kept under new ids, as theirs repeated an earlier entry's
    QStringList failedWrites; // files that could not be written, with the reason

    bool ok() const { return status == Status::imported; }
};

// Parses `bytes` and stores what it holds. Values of the wrong type, entries
// that do not decode and folder paths that are not absolute are skipped and
// listed; what was stored before under a skipped key or member stays.
// Folders are cleaned and merged as the library's list does; whatever lies
// beyond the limits above is cut and listed. A smart collection, a rule of
// one or a text preset whose id an earlier one has is kept under a new id,
// and listed.
ImportResult importBytes(const QByteArray &bytes, UserDefaults &defaults, const QString &dataFolder);
// Reads the file at `path` (refusing one over maxImportBytes) and imports it.
ImportResult importFile(const QString &path, UserDefaults &defaults, const QString &dataFolder);

// The user-facing title and message of a failed import.
QString failureTitle();
QString failureMessage(const QString &path, const ImportResult &result);

// Asks for a destination and writes the export; a failed write is reported
// in an alert with the reason.
void exportToFile(DataPorterUi &ui);
// Asks for a file, imports it and offers to relaunch; a file that cannot be
// imported is reported and changes nothing.
void importFromFile(DataPorterUi &ui);
// The relaunch question. "Relaunch" quits only once the new instance has
// started; otherwise it says so and this instance keeps running.
void offerRelaunch(DataPorterUi &ui, const QString &details = {});

// The same two operations on a given store and data folder.
void exportToFile(DataPorterUi &ui, UserDefaults &defaults, const QString &dataFolder);
void importFromFile(DataPorterUi &ui, UserDefaults &defaults, const QString &dataFolder);

// Removes, unread, a pending import an earlier version left: the import
// itself is in the stores already, and applying it again would undo what
// was changed after it. Returns true when there was one.
bool removeLeftoverPendingImport();
bool removeLeftoverPendingImport(const QString &dataFolder);

} // namespace DataPorter

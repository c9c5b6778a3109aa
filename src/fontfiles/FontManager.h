// FontManager carries out the operations that act on the user's font files
// and on their activation for every program of the user: activating a
// family's files, deactivating what this application activated, disabling
// installed fonts by moving them aside into "~/.local/share/fonts (Disabled
// by Fontlark)", checking that files still parse, and moving files to the
// Trash after a confirmation. It tells each family's standing, remembers the
// files it activated in "activated.json", and reports the outcome of an
// operation as a Report that the main window shows as an alert.
//
// An activation follows its file: when the library follows a moved folder,
// the activations under it move with it (followMove()); a file going to the
// Trash or aside is deactivated first; and at start, a link of ours whose
// file was deleted from its folder is removed with its record (a file on a
// drive that is not mounted keeps both, and is active again when it is back:
// at start, and when the library sees a folder come back, every program is
// made to see it again, UserFontLinks::announceReturnedFiles()).
//
// The application creates one at start-up and keeps it for the whole
// process. Every operation runs on the main thread to completion, file moves
// included, except those that read font files, validating and activating:
// the files are read on the pool (a file on a share that hangs would hold
// the window), and the report, and the links, follow once all have been
// read. The other background work is the start's look at the files our
// links lead to, which lie on the user's drives and shares (a share that
// hangs holds every look there for as long as it hangs): it runs on a
// thread of its own, and what it finds is taken on the main thread a moment
// after the manager is made (checkingLinks() until then).
#pragma once

#include "fontfiles/ActivationStore.h"
#include "fontfiles/FolderMove.h"
#include "fontfiles/FontFamily.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

class FontManager : public QObject
{
    Q_OBJECT

public:
    enum class State {
        active,    // every file of the family is activated by this app
        inactive,  // none is
        installed, // every file lies in the user's or the computer's font folder
        system,    // at least one file lies in the system's font folder
        partial,   // some but not all files are activated by this app
    };

    struct Report
    {
        QUuid id = QUuid::createUuid(); // new for every report, so an identical second one still shows
        QString title;
        QString message;

        bool operator==(const Report &) const = default;
    };

    // Asks the library to rescan the locations that held the given files
    // (absolute paths) after they were moved away.
    using Refresh = std::function<void(const QStringList &removedPaths)>;

    // Reads the activated files, and starts the look at the files our links
    // lead to: links on no record are taken back onto it, and those whose
    // files are gone are removed with their records.
    explicit FontManager(QObject *parent = nullptr);

    // The start's look at the links has not been taken yet.
    bool checkingLinks() const { return m_checkingLinks; }

    // The font files (absolute paths) this app activated; saved in "activated.json".
    const QSet<QString> &activatedURLs() const { return m_activatedURLs; }
    // The families awaiting the user's confirmation before they go to the Trash.
    const std::optional<QList<FontFamily>> &pendingTrash() const { return m_pendingTrash; }
    void setPendingTrash(const std::optional<QList<FontFamily>> &families);
    // The outcome of the last operation that reports one.
    const std::optional<Report> &report() const { return m_report; }
    void setReport(const std::optional<Report> &report);

    State state(const FontFamily &family) const;

    // Links the families' files for every program of the user, once each
    // has been read on the pool (later, on the main thread); reports the
    // files that failed.
    void activate(const QList<FontFamily> &families);
    // Removes the activations this app made; other fonts are left alone.
    void deactivate(const QList<FontFamily> &families);
    // A folder moved: each activated file under it is activated at its new
    // place instead (its old link leads nowhere now), or deactivated when
    // it is not there. A file whose old link cannot be removed stays as it
    // was. Reports nothing: nobody asked for it.
    void followMove(const FolderMove &move);
    // Moves the files in the user's font folder into the disabled folder,
    // never replacing a file there, deactivating each one this app
    // activated first; always reports.
    void disableInstalled(const QList<FontFamily> &families, const Refresh &refreshing);
    // Reads every face's file again, on the pool; always reports, once all
    // have been read (later, on the main thread).
    void validate(const QList<FontFamily> &families);
    // Asks for confirmation of moving the families that are not system fonts to the Trash.
    void requestTrash(const QList<FontFamily> &families);
    void cancelTrash();
    // Moves the pending families' files to the Trash, deactivating each one
    // this app activated first; a file that cannot be deactivated stays.
    void confirmTrash(const Refresh &refreshing);

    // The folders the standing is measured against.
    static QString userFontFolder();     // ~/.local/share/fonts
    static QString computerFontFolder(); // /usr/local/share/fonts
    static QString systemFontFolder();   // /usr/share/fonts
    static QString disabledFolder();     // ~/.local/share/fonts (Disabled by Fontlark)

    // The distinct files (absolute paths) of all the families' faces, in
    // first-seen order.
    static QStringList uniqueURLs(const QList<FontFamily> &families);

signals:
    void activatedURLsChanged();
    // The start's look at the links has been taken.
    void linksChecked();
    void pendingTrashChanged();
    void reportChanged();

private:
    static bool isSystem(const QString &path);
    static bool isInstalled(const QString &path);
    void setActivatedURLs(const QSet<QString> &urls);
    // Puts a change of the activated files on record (merged with what
    // other instances recorded meanwhile); returns why it could not be
    // saved, or an empty string. Unsaved, the activated files stay as they were.
    QString recordActivations(const QSet<QString> &added, const QSet<QString> &removed);
    // Adds (activating) or removes the links of the files; `refusals`: why
    // each file may not be activated (empty when it may), read beforehand.
    void changeActivation(const QStringList &urls, const QStringList &refusals, bool activating);
    // What the start's look found: the files our links lead to that are
    // there, and those that are gone.
    struct LinkLook
    {
        QStringList linked;
        QStringList gone;
    };
    static LinkLook lookAtLinks();
    void takeLinkLook(const LinkLook &look);
    // Removes the links of ours whose files are gone, with their records.
    void removeLinksToGoneFiles(const QStringList &gone);
    // Moves one file away with `move` (to the Trash, or aside), its
    // activation first: a file whose link cannot be removed stays where it
    // is, so that no link outlives its file. Returns whether it moved;
    // `deactivated` gains the file when its activation ended.
    bool moveAway(const QString &url, const std::function<bool()> &move, QSet<QString> &deactivated) const;
    // The message of an activation record that could not be saved.
    static QString unsavedMessage(const QString &error);
    // A new report, so that an identical second one still shows.
    void showReport(const QString &title, const QString &message);

    // Declared before m_activatedURLs, which is initialised from it.
    ActivationStore m_store;
    QSet<QString> m_activatedURLs;
    std::optional<QList<FontFamily>> m_pendingTrash;
    std::optional<Report> m_report;
    bool m_checkingLinks = true;
};

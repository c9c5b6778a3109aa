#include "FontManager.h"

#include "fontfiles/BuiltInLibrary.h"
#include "platform/DataPaths.h"
#include "platform/DetachedQueue.h"
#include "platform/FileMover.h"
#include "platform/Tasks.h"
#include "platform/Trash.h"
#include "platform/UserFontLinks.h"
#include "platform/text/FontFile.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

// The disabled folder is the user's font folder with this after its name.
constexpr QLatin1StringView DisabledSuffix(" (Disabled by Fontlark)");

QString fileName(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

FontManager::FontManager(QObject *parent)
    : QObject(parent)
    , m_activatedURLs(m_store.load())
{
    // The links' files are looked at off the main thread, which a share
    // that hangs held here, before any window, for as long as it hung; the
    // thread is the look's own, as nothing may wait for it, not even the
    // end of the process.
    auto *look = new DetachedQueue(this);
    look->run(&FontManager::lookAtLinks, [this, look](const LinkLook &found) {
        takeLinkLook(found);
        look->deleteLater();
    });
}

FontManager::LinkLook FontManager::lookAtLinks()
{
    LinkLook look;
    look.linked = UserFontLinks::linkedFiles();
    look.gone = UserFontLinks::goneFiles();
    // A file kept while its drive was away may be back, and the listing of
    // the links fontconfig made meanwhile leaves it out.
    UserFontLinks::announceReturnedFiles();
    return look;
}

void FontManager::takeLinkLook(const LinkLook &look)
{
    // Our links whose files are on no record (a record cut short, a save
    // that failed, or another instance's) are activations all the same:
    // taken back onto the record, so that Deactivate can remove them. Only
    // those still there: one deactivated since the look is not taken back.
    QSet<QString> unrecorded;
    for (const QString &path : look.linked)
        if (!m_activatedURLs.contains(path) && QFile::symLinkTarget(UserFontLinks::linkPath(path)) == path)
            unrecorded.insert(path);
    if (!unrecorded.isEmpty() && !recordActivations(unrecorded, {}).isEmpty())
        setActivatedURLs(m_activatedURLs + unrecorded); // unsaved, but active all the same
    removeLinksToGoneFiles(look.gone);
    m_checkingLinks = false;
    emit linksChecked();
}

void FontManager::removeLinksToGoneFiles(const QStringList &gone)
{
    // A file deleted or moved while the app was not looking: its link leads
    // nowhere, and the record would offer Deactivate for a family that is
    // no more. A file that is only away (its drive not mounted) keeps both:
    // fontconfig passes over a link that leads nowhere, and the file is
    // active again when it comes back.
    QSet<QString> removed;
    for (const QString &path : gone)
        if (UserFontLinks::remove(path).isEmpty())
            removed.insert(path);
    if (removed.isEmpty() || recordActivations({}, removed).isEmpty())
        return;
    // Unsaved: the links are gone all the same.
    QSet<QString> left = m_activatedURLs;
    left.subtract(removed);
    setActivatedURLs(left);
}

void FontManager::followMove(const FolderMove &move)
{
    const QString from = QDir::cleanPath(move.from);
    const QString to = QDir::cleanPath(move.to);
    QSet<QString> added;
    QSet<QString> removed;
    for (const QString &path : std::as_const(m_activatedURLs)) {
        if (!DataPaths::isUnder(path, from))
            continue;
        // The old link is named after the old path; something else in its
        // place is not ours to remove.
        if (!UserFontLinks::remove(path).isEmpty())
            continue;
        removed.insert(path);
        const QString moved = to + path.mid(from.size());
        if (UserFontLinks::add(moved).isEmpty())
            added.insert(moved);
    }
    if (added.isEmpty() && removed.isEmpty())
        return;
    QSet<QString> followed = m_activatedURLs;
    followed.subtract(removed);
    followed.unite(added);
    // Unsaved, the set still says what the links say; the next start takes
    // the new links back onto the record.
    if (!recordActivations(added, removed).isEmpty())
        setActivatedURLs(followed);
}

QString FontManager::unsavedMessage(const QString &error)
{
    return QStringLiteral("The list of activated fonts could not be saved: ") + error;
}

bool FontManager::moveAway(const QString &url, const std::function<bool()> &move, QSet<QString> &deactivated) const
{
    // An activation never outlives its file: the link goes first, and a
    // file whose link cannot be removed stays where it is, so that no link
    // leads into the Trash or aside and no activation stays on record for a
    // file that is gone.
    const bool wasActivated = m_activatedURLs.contains(url);
    if (wasActivated && !UserFontLinks::remove(url).isEmpty())
        return false;
    if (!move()) {
        // The file stays, and so does its activation (its link made again,
        // the file not read: it was when it was activated); if it cannot be
        // restored, the record follows what is on disk.
        if (wasActivated && !UserFontLinks::link(url).isEmpty())
            deactivated.insert(url);
        return false;
    }
    if (wasActivated)
        deactivated.insert(url);
    return true;
}

QString FontManager::userFontFolder()
{
    // The library's installed location, so both agree on what counts as installed.
    return BuiltInLibrary(BuiltInLibrary::installed).roots().value(0);
}

QString FontManager::computerFontFolder()
{
    return BuiltInLibrary(BuiltInLibrary::installed).roots().value(1);
}

QString FontManager::systemFontFolder()
{
    return BuiltInLibrary(BuiltInLibrary::system).roots().value(0);
}

QString FontManager::disabledFolder()
{
    return userFontFolder() + DisabledSuffix;
}

bool FontManager::isSystem(const QString &path)
{
    return DataPaths::isUnder(path, systemFontFolder());
}

bool FontManager::isInstalled(const QString &path)
{
    return DataPaths::isUnder(path, userFontFolder()) || DataPaths::isUnder(path, computerFontFolder());
}

QStringList FontManager::uniqueURLs(const QList<FontFamily> &families)
{
    QStringList urls;
    QSet<QString> seen;
    for (const FontFamily &family : families) {
        for (const FontRecord &face : family.faces) {
            if (!seen.contains(face.url)) {
                seen.insert(face.url);
                urls.append(face.url);
            }
        }
    }
    return urls;
}

void FontManager::setActivatedURLs(const QSet<QString> &urls)
{
    if (urls == m_activatedURLs)
        return;
    m_activatedURLs = urls;
    emit activatedURLsChanged();
}

void FontManager::setPendingTrash(const std::optional<QList<FontFamily>> &families)
{
    if (families == m_pendingTrash)
        return;
    m_pendingTrash = families;
    emit pendingTrashChanged();
}

void FontManager::setReport(const std::optional<Report> &report)
{
    if (report == m_report)
        return;
    m_report = report;
    emit reportChanged();
}

void FontManager::showReport(const QString &title, const QString &message)
{
    setReport(Report{QUuid::createUuid(), title, message});
}

FontManager::State FontManager::state(const FontFamily &family) const
{
    const QStringList urls = uniqueURLs({family});
    if (std::any_of(urls.cbegin(), urls.cend(), isSystem))
        return State::system;
    if (std::all_of(urls.cbegin(), urls.cend(), isInstalled))
        return State::installed;
    const auto activated = std::count_if(urls.cbegin(), urls.cend(),
                                         [this](const QString &url) { return m_activatedURLs.contains(url); });
    if (activated == urls.size())
        return State::active;
    return activated == 0 ? State::inactive : State::partial;
}

void FontManager::activate(const QList<FontFamily> &families)
{
    // Activating passes over what every program sees already.
    QStringList urls;
    for (const QString &url : uniqueURLs(families))
        if (!(isSystem(url) || isInstalled(url) || m_activatedURLs.contains(url)))
            urls.append(url);
    if (urls.isEmpty())
        return;
    // Each file is read first, on the pool: a file on a share that hangs
    // would hold the window for as long as the share does. The links are
    // made once all have been read.
    Tasks::run(
        TaskPriority::UserInitiated, this,
        [urls] {
            QStringList refusals;
            for (const QString &url : urls)
                refusals.append(UserFontLinks::check(url));
            return refusals;
        },
        [this, urls](const QStringList &refusals) { changeActivation(urls, refusals, true); });
}

void FontManager::deactivate(const QList<FontFamily> &families)
{
    // Deactivating touches only what this app activated, so installed fonts
    // and fonts activated by other means are left alone.
    QStringList urls;
    for (const QString &url : uniqueURLs(families))
        if (m_activatedURLs.contains(url))
            urls.append(url);
    changeActivation(urls, {}, false);
}

void FontManager::changeActivation(const QStringList &urls, const QStringList &refusals, bool activating)
{
    QSet<QString> changed;
    QStringList failed;
    for (qsizetype i = 0; i < urls.size(); ++i) {
        const QString &url = urls[i];
        // Activated or deactivated meanwhile (while the files were read).
        if (m_activatedURLs.contains(url) == activating)
            continue;
        const QString refused = refusals.value(i);
        const QString error = !refused.isEmpty() ? refused
                              : activating       ? UserFontLinks::link(url)
                                                 : UserFontLinks::remove(url);
        if (error.isEmpty())
            changed.insert(url);
        else
            failed.append(fileName(url));
    }
    const QString title = activating ? QStringLiteral("Could Not Activate") : QStringLiteral("Could Not Deactivate");
    const QString unsaved = activating ? recordActivations(changed, {}) : recordActivations({}, changed);
    if (!unsaved.isEmpty()) {
        // An activation that is on no record would be one nobody can undo:
        // the links go back to how they were (a file read when it was
        // activated is not read again).
        for (const QString &url : std::as_const(changed))
            activating ? UserFontLinks::remove(url) : UserFontLinks::link(url);
        showReport(title, unsavedMessage(unsaved));
        return;
    }
    if (!failed.isEmpty())
        showReport(title, failed.join(QLatin1Char('\n')));
}

QString FontManager::recordActivations(const QSet<QString> &added, const QSet<QString> &removed)
{
    if (added.isEmpty() && removed.isEmpty())
        return {};
    const ActivationStore::Change change = m_store.change(m_activatedURLs, added, removed);
    setActivatedURLs(change.paths);
    return change.error;
}

void FontManager::disableInstalled(const QList<FontFamily> &families, const Refresh &refreshing)
{
    const QString userFolder = userFontFolder();
    const QString target = disabledFolder();
    QDir().mkpath(target);
    // Named where they are: XDG_DATA_HOME may put them anywhere, in home or not.
    const QString shownFolder = BuiltInLibrary(BuiltInLibrary::installed).shownRoot();
    const QString shownTarget = shownFolder + DisabledSuffix;

    QStringList moved;
    QStringList failed;
    QSet<QString> deactivated;
    for (const QString &url : uniqueURLs(families)) {
        // Only the user's own installed fonts; the computer's stay in place.
        if (!DataPaths::isUnder(url, userFolder))
            continue;
        bool taken = false;
        const auto moveAside = [&] {
            const FileMover::Result result = FileMover::moveWithoutReplacing(url, target + QLatin1Char('/') + fileName(url));
            taken = result.targetExists();
            return result.ok();
        };
        if (moveAway(url, moveAside, deactivated))
            moved.append(url);
        else if (taken)
            failed.append(fileName(url) + QStringLiteral(": a file of that name is already in ") + shownTarget);
        else
            failed.append(fileName(url));
    }
    const QString unsaved = recordActivations({}, deactivated);
    if (!moved.isEmpty() && refreshing)
        refreshing(moved);

    QString title;
    QString message;
    if (!failed.isEmpty()) {
        title = QStringLiteral("Could Not Disable");
        message = failed.join(QLatin1Char('\n'));
    } else if (!moved.isEmpty()) {
        title = QStringLiteral("Disabled");
        message = QStringLiteral("Moved to %1. Drag a file back into %2 to re-enable it.").arg(shownTarget, shownFolder);
    } else {
        title = QStringLiteral("Nothing Disabled");
        message = QStringLiteral("None of the selected files is in %1, so nothing was moved.").arg(shownFolder);
    }
    if (!unsaved.isEmpty())
        message += QStringLiteral("\n\n") + unsavedMessage(unsaved);
    showReport(title, message);
}

void FontManager::validate(const QList<FontFamily> &families)
{
    // Read on the pool, and reported when every file has answered: a file on
    // a share that hangs would otherwise hold the window for as long as the
    // share does (every open waits then, whatever its flags).
    QList<FontRecord> faces;
    for (const FontFamily &family : families)
        faces.append(family.faces);
    Tasks::run(
        TaskPriority::UserInitiated, this,
        [faces] {
            QStringList problems;
            for (const FontRecord &face : faces) {
                if (FontFile::read(face.url).descriptors().isEmpty())
                    problems.append(face.postScriptName);
            }
            return problems;
        },
        [this](const QStringList &problems) {
            if (problems.isEmpty()) {
                showReport(QStringLiteral("All Valid"), QStringLiteral("Every selected font file parsed without errors."));
            } else {
                showReport(QStringLiteral("Problems Found"),
                           QStringLiteral("These faces could not be read:\n") + problems.join(QLatin1Char('\n')));
            }
        });
}

void FontManager::requestTrash(const QList<FontFamily> &families)
{
    QList<FontFamily> kept;
    for (const FontFamily &family : families) {
        if (state(family) != State::system)
            kept.append(family);
    }
    if (!kept.isEmpty())
        setPendingTrash(kept);
}

void FontManager::cancelTrash()
{
    setPendingTrash(std::nullopt);
}

void FontManager::confirmTrash(const Refresh &refreshing)
{
    if (!m_pendingTrash)
        return;
    const QList<FontFamily> families = *m_pendingTrash;
    setPendingTrash(std::nullopt);

    QSet<QString> deactivated;
    QStringList trashed;
    QStringList failed;
    for (const QString &url : uniqueURLs(families)) {
        if (moveAway(url, [&] { return Trash::moveToTrash(url).ok; }, deactivated))
            trashed.append(url);
        else
            failed.append(fileName(url));
    }
    const QString unsaved = recordActivations({}, deactivated);
    if (!trashed.isEmpty() && refreshing)
        refreshing(trashed);
    QStringList problems;
    if (!failed.isEmpty())
        problems.append(QStringLiteral("These could not be moved to the Trash (they may be protected):\n")
                        + failed.join(QLatin1Char('\n')));
    if (!unsaved.isEmpty())
        problems.append(unsavedMessage(unsaved));
    if (!problems.isEmpty())
        showReport(failed.isEmpty() ? QStringLiteral("Activations Not Saved") : QStringLiteral("Some Files Stayed"),
                   problems.join(QStringLiteral("\n\n")));
}

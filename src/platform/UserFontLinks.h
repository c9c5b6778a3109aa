// Activation of font files for every program of the user: a symbolic link per
// activated file in a folder of our own inside the user's font folder
// ("Fontlark Activated" in $XDG_DATA_HOME/fonts, which fontconfig reads by
// default). New programs see the fonts at once, running ones after their next
// fontconfig rescan; the registration outlives this process. Removing the
// link deactivates the file again.
//
// Stateless (reads the environment on every call); safe to call from any thread.
#pragma once

#include <QString>
#include <QStringList>

namespace UserFontLinks {

// The folder that holds the links.
QString folder();

// The link for `fontPath`: a short hash of the path, "-", and the file's name,
// so that two files of one name in different folders get links of their own.
QString linkPath(const QString &fontPath);

// Links `fontPath` (an absolute path of a font file with at least one face)
// into the folder, creating the folder first. An existing link to the same
// file counts as success. Returns an empty string on success, else why not.
QString add(const QString &fontPath);
// add() in two steps: check() reads the file (a file on a share that hangs
// waits for as long as the share does: not on the main thread), link()
// only links it.
QString check(const QString &fontPath);
QString link(const QString &fontPath);

// Removes the link of `fontPath`; a link that is already gone counts as
// success. Never removes anything but a symbolic link. Returns an empty
// string on success, else why not.
QString remove(const QString &fontPath);

// The font files that links in the folder lead to: only links named as
// linkPath() names the link of their target, and only targets that are
// regular files now. In no particular order.
QStringList linkedFiles();

// The files that our links (named as above) lead to but that are gone: no
// item at the path, or a path through something that is not a folder, while
// the folder that held the file is there and holds other items. A file whose
// folder is missing or empty is only away (its drive or share not mounted,
// its folder moved away) and may come back, so it is not counted; nor is a
// target that cannot be examined for another reason (permissions, a failing
// disk). In no particular order.
QStringList goneFiles();

// Makes every program see again the files of our links that are there now.
// fontconfig trusts its cached listing of a folder while the folder's
// modification time is unchanged, and a file that comes back (its drive
// plugged in again) changes nothing in the folder of links: when the listing
// fontconfig holds now leaves out a link whose file is there, the folder's
// modification time is set to now, and every program reads the folder again.
// Returns whether it was set. Blocks on the files' drives: not for the main
// thread of a running window.
bool announceReturnedFiles();

} // namespace UserFontLinks

// The character sets of faces, shared by every opening of one face of one
// unchanged file. Collecting a face's set walks its whole cmap, read from
// the file when the face reads in place, and a face is opened again and
// again (each size or setting the activator's cache has let go of): each
// opening collecting a set of its own read the cmap over and over.
//
// A face is known by Font::faceKey(): its file as it was opened (path,
// device, inode, size, modification and change time) and its place there, so a file
// written in place or another one put in its place gets a set of its own,
// and a copy of the file in memory shares the set of the file it was read
// from.
//
// A set collected from a file lost meanwhile (OpenFontFile::isLost()) may be
// empty or short, and is not kept: the file read anew, unchanged, has the
// same key. The sets of a file go when the font loader learns that it is to
// be read anew, so that the older versions of a file saved again and again
// leave nothing behind.
//
// Holds sets of at most ByteBudget bytes together, the least recently used
// going first. Never destroyed (a pool thread may still ask as the process
// ends). Safe on any thread.
#pragma once

#include "platform/text/CharacterSet.h"

#include <QString>

#include <functional>

class CharacterSetCache
{
public:
    static constexpr qint64 ByteBudget = qint64(8) << 20;

    // The set of the face `key` (a Font::faceKey()) names, made by `collect`
    // when none is kept, and then kept unless `readShort()`, asked once it is
    // made, says its file was lost meanwhile; without a key, always made
    // (and kept by nobody here).
    static CharacterSet get(const QString &key, const std::function<CharacterSet()> &collect,
                            const std::function<bool()> &readShort = {});
    // Drops the sets of the faces of the file at `path`.
    static void forgetFile(const QString &path);

    // How many sets `collect` has made, in this process, and how many are
    // kept now (tests).
    static int collections();
    static int size();
};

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

    // The set of the face `key` names, made by `collect` when none is kept;
    // without a key, always made (and kept by nobody here).
    static CharacterSet get(const QString &key, const std::function<CharacterSet()> &collect);

    // How many sets `collect` has made, in this process (tests).
    static int collections();
};

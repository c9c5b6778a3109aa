// TextCut: the start of a text, at most a given number of UTF-16 units, never
// half a surrogate pair. Texts read from files, feeds and imports are cut to
// what the program itself keeps before anything lays them out.
//
// Stateless; any thread.
#pragma once

#include <QString>

namespace TextCut {

inline QString left(const QString &text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

} // namespace TextCut

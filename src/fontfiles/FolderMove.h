// FolderMove: a folder the library followed from one place to another (its
// bookmark led there). A plain value; absolute paths in the library's clean
// spelling.
#pragma once

#include <QString>

struct FolderMove
{
    QString from;
    QString to;

    bool operator==(const FolderMove &) const = default;
};

// FileWrites: counts the writes of one data file, for tests and benchmarks
// that check how often a store saves. Every store writes atomically, through
// a temporary file beside the target that is renamed onto it
// (JsonFile::write()); the kernel may merge the renames onto the one name
// into one event, never those away from the temporary names, which differ.
// Only writes made after the counter was made count. One thread.
#pragma once

#include <QByteArray>
#include <QString>

class FileWrites
{
public:
    // The file `name` in `folder`, which must exist.
    FileWrites(const QString &folder, const QString &name);
    ~FileWrites();
    FileWrites(const FileWrites &) = delete;
    FileWrites &operator=(const FileWrites &) = delete;

    // The writes so far; -1 when they cannot be counted. Call it now and
    // then during a long run: the kernel keeps a bounded number of events.
    int count();

private:
    QByteArray m_prefix;
    int m_fd = -1;
    int m_count = 0;
};

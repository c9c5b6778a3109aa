#include "platform/text/FontFormat.h"

#include "platform/Tasks.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FontFormat FontFormats::sniff(QByteArrayView head)
{
    if (head.size() < 4)
        return FontFormat::Unknown;
    const QByteArrayView magic = head.first(4);
    if (magic == QByteArrayView("\x00\x01\x00\x00", 4))
        return FontFormat::TrueType;
    if (magic == "OTTO")
        return FontFormat::OpenTypeCff;
    if (magic == "true")
        return FontFormat::AppleTrueType;
    if (magic == "ttcf")
        return FontFormat::Collection;
    if (magic == "wOFF")
        return FontFormat::Woff;
    if (magic == "wOF2")
        return FontFormat::Woff2;
    if (magic == QByteArrayView("\x00\x00\x01\x00", 4))
        return FontFormat::DFont;
    return FontFormat::Unknown;
}

FontFormat FontFormats::sniffFile(const QString &path)
{
    // Opened without blocking and checked through the descriptor, so a FIFO
    // (even one swapped in after a caller's check) cannot hang the reader. A
    // share that hangs still can: the application's end does not wait for it.
    const Tasks::FileCall call;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FontFormat::Unknown;
    struct stat st;
    char head[4];
    const bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::pread(fd, head, sizeof head, 0) == sizeof head;
    ::close(fd);
    return read ? sniff(QByteArrayView(head, sizeof head)) : FontFormat::Unknown;
}

QString FontFormats::displayName(FontFormat format)
{
    switch (format) {
    case FontFormat::TrueType: return QStringLiteral("TrueType");
    case FontFormat::OpenTypeCff: return QStringLiteral("OpenType");
    case FontFormat::AppleTrueType: return QStringLiteral("TrueType (Apple)");
    case FontFormat::Collection: return QStringLiteral("Collection");
    case FontFormat::Woff: return QStringLiteral("WOFF");
    case FontFormat::Woff2: return QStringLiteral("WOFF2");
    case FontFormat::DFont: return QStringLiteral("dfont");
    case FontFormat::Unknown: break;
    }
    return QStringLiteral("Unknown");
}

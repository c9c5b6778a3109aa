#include "platform/MountTable.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Space, tab, newline and backslash are written as octal escapes ("\040").
QByteArray unescaped(const QByteArray &escaped)
{
    QByteArray text;
    text.reserve(escaped.size());
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        if (escaped.at(i) == '\\' && i + 3 < escaped.size()) {
            bool ok = false;
            const int code = escaped.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                text.append(char(code));
                i += 3;
                continue;
            }
        }
        text.append(escaped.at(i));
    }
    return text;
}

} // namespace

QList<MountTable::Mount> MountTable::read(int fd)
{
    const bool own = fd < 0;
    if (own)
        fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray table;
    char buffer[16 * 1024];
    for (off_t offset = 0;;) {
        const ssize_t length = ::pread(fd, buffer, sizeof buffer, offset);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        table.append(buffer, length);
        offset += length;
    }
    if (own)
        ::close(fd);

    QList<Mount> mounts;
    for (const QByteArray &line : table.split('\n')) {
        // "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 ...":
        // the mount's id first, its device third, its mount point fifth,
        // and its type after the "-" that ends the optional fields.
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        const QList<QByteArray> device = fields.at(2).split(':');
        const qsizetype end = fields.indexOf("-", 6);
        mounts.append({QString::fromLatin1(fields.at(0)), QFile::decodeName(unescaped(fields.at(4))),
                       (device.value(0).toULongLong() << 32) | device.value(1).toULongLong(),
                       end > 0 ? QString::fromLatin1(unescaped(fields.value(end + 1))) : QString()});
    }
    return mounts;
}

QString MountTable::pointOf(const QString &path, const QStringList &points)
{
    QString best = QStringLiteral("/");
    for (const QString &point : points) {
        if (point.size() <= best.size())
            continue;
        if (path == point || (path.startsWith(point) && path.at(point.size()) == QLatin1Char('/')))
            best = point;
    }
    return best;
}

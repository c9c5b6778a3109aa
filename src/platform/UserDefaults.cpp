#include "platform/UserDefaults.h"

#include "platform/DataPaths.h"
#include "platform/JsonFile.h"
#include "platform/StoreProblems.h"
#include "platform/WriteBehind.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QLocale>
#include <QMutexLocker>
#include <QPointer>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kDataKey = QStringLiteral("$data");

bool isDataShape(const QJsonValue &value)
{
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    return object.size() == 1 && object.value(kDataKey).isString();
}

bool holdsNoNull(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return false;
    case QJsonValue::Array:
        for (const QJsonValue &element : value.toArray())
            if (!holdsNoNull(element))
                return false;
        return true;
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (!holdsNoNull(it.value()))
                return false;
        return true;
    }
    default:
        return true;
    }
}

std::optional<double> parseNumber(const QString &text)
{
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

qint64 truncateToInteger(double number)
{
    // 2^63 is exactly representable; anything at or beyond it saturates.
    constexpr double limit = 9223372036854775808.0;
    if (number >= limit)
        return std::numeric_limits<qint64>::max();
    if (number <= -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(number));
}

struct StandardHolder
{
    QMutex mutex;
    UserDefaults *current = nullptr;
    // Every store ever installed, kept so that no reference dangles.
    std::vector<std::unique_ptr<UserDefaults>> stores;
    // The application whose quitting flushes the stores.
    QPointer<QCoreApplication> watchedApplication;
};

StandardHolder &holder()
{
    // Never destroyed: the stores' writer threads may still run while the
    // process ends, and what is pending was flushed at aboutToQuit.
    static StandardHolder *s_holder = new StandardHolder;
    return *s_holder;
}

// Expects the holder's mutex held.
void flushWhenTheApplicationQuits(StandardHolder &h)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || h.watchedApplication == app)
        return;
    h.watchedApplication = app;
    // Direct: the last changes reach the disk before the application's
    // thread goes on to end the process.
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] {
        StandardHolder &h = holder();
        std::vector<UserDefaults *> stores;
        {
            QMutexLocker lock(&h.mutex);
            for (const std::unique_ptr<UserDefaults> &store : h.stores)
                stores.push_back(store.get());
        }
        for (UserDefaults *store : stores)
            store->flush();
    }, Qt::DirectConnection);
}

bool parsesAsObject(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes).isObject();
}

// Where the file at `path` is written: the end of a link when that is a
// regular file of the user's own (a person may keep defaults.json with their
// dotfiles), else the path itself, so that JsonFile replaces whatever link
// is there instead of writing through it.
QString writeDestination(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat item;
    if (::lstat(native.constData(), &item) != 0 || !S_ISLNK(item.st_mode))
        return path;
    char resolved[PATH_MAX];
    struct stat target;
    if (!::realpath(native.constData(), resolved) || ::stat(resolved, &target) != 0 || !S_ISREG(target.st_mode)
        || target.st_uid != ::geteuid())
        return path;
    return QFile::decodeName(resolved);
}

} // namespace

struct UserDefaults::Retry
{
    QMutex mutex;
    UserDefaults *store = nullptr; // null once the store is gone
};

UserDefaults::UserDefaults(const QString &path)
    : m_path(path), m_retry(std::make_shared<Retry>())
{
    m_retry->store = this;
}

// No save made again reaches the store from here on (one under way is
// waited for). The writer goes next: its last flush still needs the values.
UserDefaults::~UserDefaults()
{
    {
        QMutexLocker lock(&m_retry->mutex);
        m_retry->store = nullptr;
    }
    m_writer.reset();
}

std::unique_ptr<UserDefaults> UserDefaults::openFile(const QString &path, std::chrono::milliseconds writeDelay)
{
    std::unique_ptr<UserDefaults> defaults(new UserDefaults(path));
    const QString destination = writeDestination(path);
    JsonFile::removeLeftovers(destination);
    const JsonFile::ReadResult read = JsonFile::read(path, JsonFile::stateFileLimit);
    if (read.status != JsonFile::ReadStatus::Missing && !(read.ok() && read.document.isObject())) {
        // A file that cannot be used counts as empty. It goes aside now,
        // where the user is told to find it, rather than at the first write.
        // A link goes aside as it is, still leading to the damaged file:
        // moving the file from under it would leave a link to nothing, which
        // the first write would then have to set aside as well.
        JsonFile::setAsideDamaged(path, read.ok() ? QStringLiteral("it holds no settings") : read.error);
    } else if (read.ok()) {
        const QJsonObject object = read.document.object();
        // Values the store could not have written (nulls) are dropped
        // one by one instead of condemning the whole file.
        for (auto it = object.begin(); it != object.end(); ++it)
            if (canHold(it.value()) || isDataShape(it.value()))
                defaults->m_values.insert(it.key(), it.value());
    }
    UserDefaults *store = defaults.get();
    defaults->m_writer = std::make_unique<WriteBehind>(writeDelay, [store] { return store->writeFile(); });
    return defaults;
}

std::unique_ptr<UserDefaults> UserDefaults::inMemory(const QJsonObject &values)
{
    std::unique_ptr<UserDefaults> defaults(new UserDefaults(QString()));
    for (auto it = values.begin(); it != values.end(); ++it)
        if (canHold(it.value()) || isDataShape(it.value()))
            defaults->m_values.insert(it.key(), it.value());
    return defaults;
}

QString UserDefaults::standardPath()
{
    return DataPaths::config() + QStringLiteral("/Fontlark/defaults.json");
}

UserDefaults &UserDefaults::standard()
{
    StandardHolder &h = holder();
    QMutexLocker lock(&h.mutex);
    if (!h.current) {
        h.stores.push_back(openFile(standardPath()));
        h.current = h.stores.back().get();
    }
    flushWhenTheApplicationQuits(h);
    return *h.current;
}

void UserDefaults::installStandard(std::unique_ptr<UserDefaults> store)
{
    if (!store)
        return;
    StandardHolder &h = holder();
    QMutexLocker lock(&h.mutex);
    h.stores.push_back(std::move(store));
    h.current = h.stores.back().get();
    flushWhenTheApplicationQuits(h);
}

bool UserDefaults::canHold(const QJsonValue &value)
{
    return holdsNoNull(value) && !isDataShape(value);
}

QJsonValue UserDefaults::rawValue(const QString &key) const
{
    return m_values.value(key);
}

bool UserDefaults::contains(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

QStringList UserDefaults::keys() const
{
    QMutexLocker lock(&m_mutex);
    return m_values.keys();
}

QJsonValue UserDefaults::value(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    const QJsonValue value = rawValue(key);
    return isDataShape(value) ? QJsonValue(QJsonValue::Undefined) : value;
}

std::optional<bool> UserDefaults::boolValue(const QString &key) const
{
    const QJsonValue value = this->value(key);
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toDouble() != 0.0;
    case QJsonValue::String: {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0
            || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0
            || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        if (const std::optional<double> number = parseNumber(text))
            return *number != 0.0;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<bool> UserDefaults::exactBoolValue(const QString &key) const
{
    const QJsonValue value = this->value(key);
    if (value.isBool())
        return value.toBool();
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (number == 0.0 || number == 1.0)
            return number == 1.0;
    }
    return std::nullopt;
}

std::optional<qint64> UserDefaults::integerValue(const QString &key) const
{
    const QJsonValue value = this->value(key);
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    case QJsonValue::Double:
        return truncateToInteger(value.toDouble());
    case QJsonValue::String: {
        // Whole numbers beyond 2^53 keep every digit this way.
        bool ok = false;
        const qint64 integer = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return integer;
        if (const std::optional<double> number = parseNumber(value.toString()))
            return truncateToInteger(*number);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> UserDefaults::doubleValue(const QString &key) const
{
    const QJsonValue value = this->value(key);
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? 1.0 : 0.0;
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::String:
        return parseNumber(value.toString());
    default:
        return std::nullopt;
    }
}

std::optional<QString> UserDefaults::stringValue(const QString &key) const
{
    const QJsonValue value = this->value(key);
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        if (number == std::trunc(number) && std::fabs(number) < 9007199254740992.0)
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    default:
        return std::nullopt;
    }
}

std::optional<QStringList> UserDefaults::stringListValue(const QString &key) const
{
    const QJsonValue value = this->value(key);
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &element : value.toArray())
        if (element.isString())
            list.append(element.toString());
    return list;
}

std::optional<QJsonArray> UserDefaults::arrayValue(const QString &key) const
{
    const QJsonValue value = this->value(key);
    if (!value.isArray())
        return std::nullopt;
    return value.toArray();
}

std::optional<QJsonObject> UserDefaults::objectValue(const QString &key) const
{
    const QJsonValue value = this->value(key);
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

std::optional<QByteArray> UserDefaults::dataValue(const QString &key) const
{
    QJsonValue value;
    {
        QMutexLocker lock(&m_mutex);
        value = rawValue(key);
    }
    if (!isDataShape(value))
        return std::nullopt;
    const QByteArray encoded = value.toObject().value(kDataKey).toString().toLatin1();
    auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

bool UserDefaults::setValue(const QString &key, const QJsonValue &value)
{
    if (!canHold(value))
        return false;
    QMutexLocker lock(&m_mutex);
    store(key, value);
    return true;
}

void UserDefaults::setStringList(const QString &key, const QStringList &value)
{
    setValue(key, QJsonArray::fromStringList(value));
}

void UserDefaults::setData(const QString &key, const QByteArray &value)
{
    QJsonObject wrapped;
    wrapped.insert(kDataKey, QString::fromLatin1(value.toBase64()));
    QMutexLocker lock(&m_mutex);
    store(key, wrapped);
}

void UserDefaults::remove(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    if (!m_values.contains(key))
        return;
    m_values.remove(key);
    if (m_writer)
        m_writer->schedule();
}

void UserDefaults::store(const QString &key, const QJsonValue &value)
{
    // Rewriting an equal value would leave the file as it is: skip the disk.
    const auto it = m_values.constFind(key);
    if (it != m_values.constEnd() && it.value() == value)
        return;
    m_values.insert(key, value);
    if (m_writer)
        m_writer->schedule();
}

void UserDefaults::flush()
{
    if (m_writer)
        m_writer->flush();
}

bool UserDefaults::writeFile()
{
    QJsonObject values;
    {
        QMutexLocker lock(&m_mutex);
        values = m_values; // shared until the next change
    }
    // A file we could not read is set aside (".bad"), not overwritten.
    const QString error = JsonFile::writeKeepingDamaged(
        writeDestination(m_path), QJsonDocument(values).toJson(QJsonDocument::Compact), JsonFile::stateFileLimit,
        parsesAsObject);
    // The user hears of it too, once until a write works again. Saved
    // again, the store writes what it holds then (a flush() writes the
    // write still owed).
    StoreProblems::instance().saveEnded(m_path, error, [retry = m_retry] {
        QMutexLocker lock(&retry->mutex);
        if (!retry->store)
            return false;
        retry->store->flush();
        return true;
    });
    if (error.isEmpty()) {
        m_failureReported = false;
    } else if (!m_failureReported) {
        m_failureReported = true;
        const QByteArray line = "Settings could not be saved to " + QFile::encodeName(m_path) + ": "
                                + error.toLocal8Bit() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    }
    return error.isEmpty();
}

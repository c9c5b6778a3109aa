#include "fontfiles/SharedStrings.h"

#include "fontfiles/FontRecord.h"

#include <QHash>

#include <mutex>
#include <utility>

namespace SharedStrings {

namespace {

struct Pool
{
    std::mutex mutex;
    QSet<QString> texts;
    QHash<quint32, QSet<Script>> scriptSets;
    QSet<QList<VariationAxis>> axisLists;
};

Pool &pool()
{
    // Never destroyed: records in static storage may outlive any order of
    // destruction at exit.
    static Pool *const instance = new Pool;
    return *instance;
}

} // namespace

QString text(QStringView text)
{
    if (text.isEmpty())
        return QString();
    Pool &p = pool();
    std::lock_guard lock(p.mutex);
    const QString key = text.toString();
    auto it = p.texts.constFind(key);
    if (it == p.texts.cend())
        it = p.texts.insert(key);
    return *it;
}

QString utf8(QByteArrayView bytes)
{
    return text(QString::fromUtf8(bytes));
}

QSet<Script> scripts(const QSet<Script> &scripts)
{
    quint32 mask = 0;
    for (Script script : scripts)
        mask |= 1u << script.value();
    Pool &p = pool();
    std::lock_guard lock(p.mutex);
    auto it = p.scriptSets.constFind(mask);
    if (it == p.scriptSets.cend())
        it = p.scriptSets.insert(mask, scripts);
    return *it;
}

QList<VariationAxis> axes(const QList<VariationAxis> &axes)
{
    if (axes.isEmpty())
        return {};
    Pool &p = pool();
    std::lock_guard lock(p.mutex);
    auto it = p.axisLists.constFind(axes);
    if (it == p.axisLists.cend())
        it = p.axisLists.insert(axes);
    return *it;
}

QString tail(const QString &text, qsizetype from)
{
    QString::DataPointer end = text.data_ptr();
    // Without an allocation of its own the text may be borrowed (fromRawData),
    // and a view onto it could outlive it.
    if (!end.d_ptr())
        return text.sliced(from);
    // The copy holds a reference; the view ends where the text does, so it
    // stays terminated as every string must be.
    end.ptr += from;
    end.size -= from;
    return QString(std::move(end));
}

void share(FontRecord &record)
{
    record.familyName = text(record.familyName);
    record.styleName = text(record.styleName);
    record.designer = text(record.designer);
    record.scripts = scripts(record.scripts);
    record.axes = axes(record.axes);
}

} // namespace SharedStrings

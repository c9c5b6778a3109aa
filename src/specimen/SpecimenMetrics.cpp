#include "SpecimenMetrics.h"

#include "platform/text/Font.h"
#include "platform/text/FontLoader.h"
#include "specimen/DecimalText.h"
#include "specimen/SpecimenLayout.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

struct Memo {
    QMutex mutex;
    QHash<QString, qreal> values;
    int layouts = 0;
};

Memo &memo()
{
    // Never destroyed: the loader may tell it of a file as the process ends.
    // The heights of a file's older versions go once it is read anew.
    static Memo *m = [] {
        auto *made = new Memo;
        FontLoader::instance().addForgetListener([made](const QString &path) {
            QMutexLocker lock(&made->mutex);
            made->values.removeIf(
                [&path](QHash<QString, qreal>::iterator entry) { return Font::pathOfKey(entry.key()) == path; });
        });
        return made;
    }();
    return *m;
}

} // namespace

namespace SpecimenMetrics {

QString cacheKey(const QString &text, const Font &font, qreal kern, qreal lineHeightMultiple,
                 qreal width, qreal firstLineBox)
{
    const QLatin1Char bar('|');
    return font.faceKey() + bar + DecimalText::shortest(font.size()) + font.settingsKey() + bar
        + DecimalText::shortest(kern) + bar + DecimalText::shortest(lineHeightMultiple) + bar
        + DecimalText::shortest(width) + bar + DecimalText::shortest(firstLineBox) + bar + text;
}

qreal extraHeight(const QString &text, const Font &font, qreal kern, qreal lineHeightMultiple,
                  qreal width, qreal firstLineBox)
{
    if (!(width > 0) || !(firstLineBox > 0) || text.isEmpty())
        return 0;
    const QString key = cacheKey(text, font, kern, lineHeightMultiple, width, firstLineBox);
    Memo &m = memo();
    {
        QMutexLocker lock(&m.mutex);
        const auto it = m.values.constFind(key);
        if (it != m.values.constEnd())
            return it.value();
    }

    SpecimenLayoutOptions options;
    options.letterSpacing = kern;
    options.lineHeightMultiple = lineHeightMultiple;
    options.wraps = true;
    options.width = width;
    options.firstLineBox = firstLineBox;
    options.outlines = false;
    // The height needs the line breaks only, not the lines' glyphs.
    options.shown = QRectF();
    const qreal extra = SpecimenLayout::layout(text, font, options).extraHeight();

    QMutexLocker lock(&m.mutex);
    ++m.layouts;
    // Advances read from a file lost meanwhile may have come short.
    if (font.hasLostItsFile())
        return extra;
    if (m.values.size() > CacheLimit)
        m.values.clear();
    m.values.insert(key, extra);
    return extra;
}

int cacheSize()
{
    QMutexLocker lock(&memo().mutex);
    return int(memo().values.size());
}

int layoutCount()
{
    QMutexLocker lock(&memo().mutex);
    return memo().layouts;
}

void clearCache()
{
    QMutexLocker lock(&memo().mutex);
    memo().values.clear();
}

} // namespace SpecimenMetrics

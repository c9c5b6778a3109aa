#include "fontfiles/AlternatesProbe.h"

#include "fontfiles/FeatureImpact.h"
#include "fontfiles/FontFeature.h"
#include "fontfiles/FontRecord.h"
#include "platform/Tasks.h"

#include <QMutexLocker>
#include <QSet>
#include <QStringList>

namespace {

// Enough for the alternates sample; stops the walk of a font with hundreds
// of alternates early.
constexpr qsizetype s_maxPairs = 64;

// The texts of one probe result: its space-separated pieces when it has a
// space (sequences such as "fi"), else its characters one by one.
QStringList textsOf(const QString &affected)
{
    if (affected.contains(QLatin1Char(' ')))
        return affected.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList texts;
    for (const QChar c : affected)
        texts.append(QString(c));
    return texts;
}

} // namespace

AlternatesProbe &AlternatesProbe::shared()
{
    static AlternatesProbe *instance = new AlternatesProbe; // lives as long as the process
    return *instance;
}

QList<AlternatePair> AlternatesProbe::pairs(const FontRecord &record, const QString &faceKey)
{
    {
        QMutexLocker lock(&m_mutex);
        const auto cached = m_pairCache.constFind(record.id);
        if (cached != m_pairCache.constEnd() && (faceKey.isEmpty() || cached->faceKey == faceKey))
            return cached->pairs;
    }

    auto finish = [&](const QList<AlternatePair> &result) {
        QMutexLocker lock(&m_mutex);
        m_pairCache.insert(record.id, Found{faceKey, result});
        return result;
    };

    QSet<QString> seen;
    QList<AlternatePair> result;
    const QList<FontFeature> features = FontFeature::readDetached(record);
    for (const FontFeature &feature : features) {
        for (const FontFeature::Selector &selector : feature.selectorsToCompare()) {
            const QString affected = FeatureImpact::affected(record, feature.typeIdentifier, selector.identifier);
            for (const QString &text : textsOf(affected)) {
                if (text == QLatin1String(" ") || seen.contains(text))
                    continue;
                seen.insert(text);
                result.append({text, feature.typeIdentifier, selector.identifier});
                if (result.size() >= s_maxPairs)
                    return finish(result);
            }
        }
    }
    return finish(result);
}

void AlternatesProbe::pairs(const FontRecord &record, const QString &faceKey, QObject *context,
                            std::function<void(QList<AlternatePair>)> done)
{
    Tasks::run(TaskPriority::UserInitiated, context, [this, record, faceKey] { return pairs(record, faceKey); },
               std::move(done));
}

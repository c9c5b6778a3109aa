#include "sidebar/SidebarRowMotion.h"

#include <QVariantAnimation>

SidebarRowMotion::SidebarRowMotion(QObject *parent) : QObject(parent), m_animation(new QVariantAnimation(this))
{
    m_animation->setDuration(DurationMs);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    // Symmetric, so a reversed motion can carry on from the mirrored time.
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_animation, &QVariantAnimation::valueChanged, this, &SidebarRowMotion::stepped);
    connect(m_animation, &QAbstractAnimation::finished, this, [this] {
        m_rows.clear();
        m_chevronKey.clear();
        emit finished();
    });
}

void SidebarRowMotion::start(const QString &chevronKey, bool opening, const QSet<QString> &rows)
{
    int from = 0;
    if (isRunning() && chevronKey == m_chevronKey && opening != m_opening) {
        // The rows are where the running motion left them: turn back from there.
        from = DurationMs - m_animation->currentTime();
        m_animation->stop();
        m_rows.unite(rows);
    } else {
        end();
        m_rows = rows;
    }
    m_chevronKey = chevronKey;
    m_opening = opening;
    m_animation->start();
    if (from > 0)
        m_animation->setCurrentTime(from);
}

void SidebarRowMotion::end()
{
    if (!isRunning())
        return;
    // Ends at the last frame, as if it had run out.
    m_animation->setCurrentTime(DurationMs);
}

bool SidebarRowMotion::isRunning() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

qreal SidebarRowMotion::eased() const
{
    return m_animation->currentValue().toReal();
}

qreal SidebarRowMotion::heightFactor(const QString &key) const
{
    if (!isRunning() || !m_rows.contains(key))
        return 1;
    return m_opening ? eased() : 1 - eased();
}

std::optional<qreal> SidebarRowMotion::chevronOpening(const QString &key) const
{
    if (!isRunning() || key != m_chevronKey)
        return std::nullopt;
    return m_opening ? eased() : 1 - eased();
}

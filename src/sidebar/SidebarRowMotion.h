// SidebarRowMotion: a folder of the source sidebar opening or closing. The
// rows of its subfolders grow from nothing to their height (or shrink to
// nothing) and fade in (or out) while the rows below them slide along, and
// the folder's chevron turns with them, all eased in and out over DurationMs,
// so no row jumps.
//
// It only knows row keys and a progress: the sidebar starts it with the rows
// that come or go, keeps rows that go in the list until finished(), and the
// delegate asks it each row's height factor and the chevron's turn while
// painting. One motion at a time: starting another ends the running one at
// once (finished() is emitted first), except that reversing the running one
// (the same folder toggled back) carries on from where it is. Main thread only.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class QVariantAnimation;

class SidebarRowMotion : public QObject
{
    Q_OBJECT

public:
    static constexpr int DurationMs = 200;

    explicit SidebarRowMotion(QObject *parent = nullptr);

    // `chevronKey` is the toggled folder's row; `rows` the rows that come
    // (opening) or go (closing).
    void start(const QString &chevronKey, bool opening, const QSet<QString> &rows);
    // Ends the running motion at once, as if it had run out.
    void end();
    bool isRunning() const;
    bool isOpening() const { return m_opening; }
    const QString &chevronKey() const { return m_chevronKey; }
    const QSet<QString> &rows() const { return m_rows; }

    // 0...1: the part of its height a row shows now; 1 for rows not moving.
    qreal heightFactor(const QString &key) const;
    // 0 (closed) ... 1 (open) for the moving chevron; none for other rows.
    std::optional<qreal> chevronOpening(const QString &key) const;

signals:
    // Every frame: row heights changed.
    void stepped();
    // The motion ended (or was ended): rows that went can leave the list now.
    void finished();

private:
    // The eased progress of the motion, 0 at its start, 1 at its end.
    qreal eased() const;

    QVariantAnimation *m_animation;
    QString m_chevronKey;
    QSet<QString> m_rows;
    bool m_opening = true;
};

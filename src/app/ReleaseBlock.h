// One release of the What's New sheet: a heading row (the version, the
// "CURRENT" badge when it is the running version, the date at the trailing
// end, all on one baseline), then each section's title and its items.
//
// Painted from plain text with QTextLayout rather than built from labels:
// a changelog of hundreds of releases stays one widget per release, and a
// word longer than the width wraps anywhere instead of widening the sheet.
// An item past 10,000 characters is shown cut. Layouts are made once per
// width.
// Main thread only.
#pragma once

#include "app/Changelog.h"
#include "design/ToneLabel.h"

#include <QHash>
#include <QTextLayout>
#include <QWidget>

#include <memory>
#include <vector>

class ReleaseBlock : public QWidget
{
    Q_OBJECT

public:
    ReleaseBlock(const Changelog::Release &release, bool current, QWidget *parent = nullptr);

    const Changelog::Release &release() const { return m_release; }
    // Whether the heading carries the "CURRENT" badge.
    bool isCurrent() const { return m_current; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static QString badgeText() { return QStringLiteral("CURRENT"); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Paragraph
    {
        QString text;
        QFont font;
        ToneLabel::Tone tone;
        // Space above the paragraph.
        int gap;
        mutable std::unique_ptr<QTextLayout> layout;
        mutable int top = 0;
    };

    int headingHeight() const;
    // Lays every paragraph out at `width` (at least the minimum width)
    // unless that is the current width; returns the block's height.
    int layOut(int width) const;
    void paintHeading(QPainter &painter) const;

    Changelog::Release m_release;
    bool m_current;
    std::vector<Paragraph> m_paragraphs;
    // The width the paragraphs' lines are laid out at now, and the height
    // that gave; every width laid out so far with its height.
    mutable int m_laidOutWidth = -1;
    mutable int m_laidOutHeight = 0;
    mutable QHash<int, int> m_heights;
};

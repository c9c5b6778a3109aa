// FooterBanner: a full-width clickable banner (a symbol, a bold title and a
// small subtitle on a rounded rectangle) that emits clicked(); the sidebar
// shows one at its foot while an update is available.
//
//   auto *banner = new FooterBanner("arrow.down.circle.fill", tr("A new version is out"),
//                                   tr("Click to update"), accent, sidebar);
//   connect(banner, &FooterBanner::clicked, ...);
//
// The rectangle (radius 10, the tint at 0.12, else the primary colour at
// 0.06) sits 10 px in from the widget's left and right edges; a click
// anywhere on it, corners and empty space included, counts, a click on the
// outer margins does not. The symbol is drawn in the tint, else secondary.
// No hover effect. Takes focus by Tab only. Main thread only.
#pragma once

#include "design/Colors.h"

#include <QAbstractButton>

#include <optional>

class FooterBanner : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int OuterMargin = 10;
    static constexpr int Padding = 10;
    static constexpr qreal Radius = 10;

    FooterBanner(const QString &symbol, const QString &title, const QString &subtitle,
                 const std::optional<QColor> &tint = std::nullopt, QWidget *parent = nullptr);

    void setSymbol(const QString &symbol);
    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    void setTint(const std::optional<QColor> &tint);
    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }

    // The clickable rounded rectangle, in widget coordinates.
    QRectF bannerRect() const;

    static void paint(QPainter &painter, const QRectF &banner, const DS::Colors &colors, const QString &symbol,
                      const QString &title, const QString &subtitle, const std::optional<QColor> &tint);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool hitButton(const QPoint &pos) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    QString m_title;
    QString m_subtitle;
    std::optional<QColor> m_tint;
};

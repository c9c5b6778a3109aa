// TabTitle: one title of the filter panel's header ("View", "Filters",
// "Reset"): a painted button whose text is semibold while it stands for
// the open tab, primary while active or under the pointer and secondary
// otherwise, optionally followed by a "BETA" badge, with a 2 px bar along
// its bottom edge while active. Its whole rectangle takes clicks; the help
// text is its tooltip. Main thread only.
#pragma once

#include <QAbstractButton>

class TabTitle : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int Spacing = 4;
    static constexpr int BelowText = 8;
    static constexpr int BarHeight = 2;

    TabTitle(const QString &label, const QString &help, bool isBeta, QWidget *parent = nullptr);

    bool isActive() const { return m_active; }
    void setActive(bool active);
    bool isBeta() const { return m_beta; }
    bool isHovering() const { return underMouse(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QFont labelFont() const;
    QSizeF badgeSize() const;

    bool m_active = false;
    bool m_beta = false;
};

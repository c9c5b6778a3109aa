// MenuButton: the filter panel's menu button (the sort order, the compare
// font): the current choice on one line, elided, and an up-down chevron at
// the far end, on a faint rounded rectangle 36 px high that fills the
// width. A click pops its menu up below the button; the owner fills the
// menu on its aboutToShow, so the items follow the state of the moment.
// Main thread only.
#pragma once

#include <QAbstractButton>

class QMenu;

class MenuButton : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int Height = 36;
    static constexpr int PaddingX = 10;

    explicit MenuButton(QWidget *parent = nullptr);

    QMenu *menu() const { return m_menu; }
    void setTitle(const QString &title);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QMenu *m_menu = nullptr;
};

// EmptyStateView: the browser's explanation when it has no family to show: a
// symbol, a title, a description and, for some states, the button that fixes
// the likeliest cause. Shows one BrowserState::EmptyState; the button reports
// its action, the browser carries it out. Main thread only.
#pragma once

#include "mainwindow/BrowserState.h"

#include <QWidget>

class QLabel;
class QPushButton;

class EmptyStateView : public QWidget
{
    Q_OBJECT

public:
    explicit EmptyStateView(QWidget *parent = nullptr);

    void setState(const BrowserState::EmptyState &state);
    const BrowserState::EmptyState &state() const { return m_state; }

signals:
    void actionTriggered(BrowserState::Action action);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refreshSymbol();

    BrowserState::EmptyState m_state;
    QLabel *m_symbol;
    QLabel *m_title;
    QLabel *m_description;
    QPushButton *m_button;
};

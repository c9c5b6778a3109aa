// EmptyStateView: the browser's explanation when it has no family to show: a
// symbol, a title, a description and, for some states, the button that fixes
// the likeliest cause (drawn in the accent colour when it is the prominent
// kind). Shows one BrowserState::EmptyState; the button reports its action,
// the browser carries it out. Main thread only.
#pragma once

#include "mainwindow/BrowserState.h"

#include <QWidget>

class QLabel;
class QPushButton;
class SymbolView;

class EmptyStateView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int SymbolSize = 44;

    explicit EmptyStateView(QWidget *parent = nullptr);

    void setState(const BrowserState::EmptyState &state);
    const BrowserState::EmptyState &state() const { return m_state; }
    // The symbol shown: the first of the state's that the icon table has.
    QString symbol() const;
    QPushButton *button() const { return m_button; }

signals:
    void actionTriggered(BrowserState::Action action);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refreshButton();

    BrowserState::EmptyState m_state;
    SymbolView *m_symbol;
    QLabel *m_title;
    QLabel *m_description;
    QPushButton *m_button;
};

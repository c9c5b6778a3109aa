// InputMonitor: the application-wide handling of Escape and of clicks that
// the main window adds to what its widgets do. Installed once, as an event
// filter of the application, when the main window first appears; it sees
// each key press and mouse press once, as the window receives it, before any
// widget does.
//
// Escape, in any window but a popup menu: ends the editing of a specimen
// (the focus leaves it and PreviewSettings::editingID is cleared), else
// clears the card selection; either way the key goes no further. With
// neither to do, it passes on (a dialog can close on it).
//
// A left press outside the text field being edited ends its editing (the
// field loses focus); a press more than 12 px outside the frame of the
// specimen being edited ends that editing. A press on the menu bar or in a
// menu ends neither: the Edit menu's items act on that text. The press
// itself always goes on.
// Main thread only.
#pragma once

#include <QObject>

class FontSelection;
class PreviewSettings;

class InputMonitor : public QObject
{
    Q_OBJECT

public:
    // How far around the edited specimen's frame a press keeps it editing.
    static constexpr double EditingSlack = 12;

    InputMonitor(FontSelection &selection, PreviewSettings &preview, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool escapePressed();
    void leftPressed(QWidget *window, const QPointF &position);

    FontSelection &m_selection;
    PreviewSettings &m_preview;
};

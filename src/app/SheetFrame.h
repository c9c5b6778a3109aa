// The frame every sheet of the application shell shares (What's New, the
// licences): a window-modal dialog of fixed size holding a header row (a
// headline title, then "Done", the default button, so Return closes), a
// divider and one vertical scroll area whose column takes the content.
//
// Main thread only; the sheet is a child of the window it covers.
#pragma once

#include <QDialog>

class QScrollArea;
class QVBoxLayout;

class SheetFrame : public QDialog
{
    Q_OBJECT

public:
    // `spacing` lies between the blocks added to column().
    SheetFrame(const QString &title, const QSize &size, int spacing, QWidget *parent = nullptr);

    // The content column inside the scroll area, inset 20 px on every side.
    QVBoxLayout *column() const { return m_column; }
    QScrollArea *scrollArea() const { return m_scrollArea; }
    // The width the column's blocks get: the sheet's, less the column's
    // insets (the overlay scroll bar takes no width).
    int contentWidth() const;

private:
    QVBoxLayout *m_column;
    QScrollArea *m_scrollArea;
};

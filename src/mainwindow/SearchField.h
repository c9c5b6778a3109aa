// SearchField: the toolbar's search: a magnifying glass, a borderless text
// field ("Search") and, while there is text, a button that clears it, on the
// search-field chrome. Every edit goes to Library::setSearchText() at once; a
// search text set elsewhere is shown when it differs from the field's.
// Main thread only.
#pragma once

#include <QWidget>

class Library;
class QLineEdit;
class QToolButton;

class SearchField : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Width = 190;

    explicit SearchField(Library &library, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *clearButton() const { return m_clear; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void followLibrary();

    Library &m_library;
    QLineEdit *m_edit;
    QToolButton *m_clear;
};

// BrowserToolbar: the bar over the browser column: a back button while a
// family's page is open, the title and subtitle of what is shown, the button
// that shows and hides the filter panel (its symbol drawn in the accent
// colour, our stand-in for a filled symbol, while the panel is shown or a
// filter narrows the browser), the Rows/Grid picker and the search field.
// It writes ViewOptions::showsFilterBar, PreviewSettings::demoLayout and the
// library's search text. Main thread only.
#pragma once

#include <QWidget>

class Library;
class PreviewSettings;
class QLabel;
class QToolButton;
class SearchField;
class SegmentRow;
class ViewOptions;

class BrowserToolbar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Height = 52;

    BrowserToolbar(ViewOptions &options, Library &library, PreviewSettings &preview, QWidget *parent = nullptr);

    void setTitle(const QString &title, const QString &subtitle);
    void setBackVisible(bool visible);

    QToolButton *backButton() const { return m_back; }
    QToolButton *filterToggle() const { return m_filterToggle; }
    // The picker's two segments: 0 Rows, 1 Grid.
    SegmentRow *layoutPicker() const { return m_layout; }
    SearchField *searchField() const { return m_search; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    // The filter toggle's symbol is drawn filled.
    bool filterToggleFilled() const { return m_filled; }

signals:
    void backRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void refreshToggle();

    ViewOptions &m_options;
    Library &m_library;
    PreviewSettings &m_preview;
    QToolButton *m_back;
    QLabel *m_title;
    QLabel *m_subtitle;
    QToolButton *m_filterToggle;
    SegmentRow *m_layout;
    SearchField *m_search;
    bool m_filled = false;
};

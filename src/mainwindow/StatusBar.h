// StatusBar: the thin bar along the foot of the browser: how many families
// and styles it shows and whether a filter narrows them, or, while folders
// are being read, a progress bar and how many files were read. The first
// time the folder watcher runs out of watches, it says so in place of the
// counts for a while (once no folder is being read), naming the system
// setting to raise. It reads the library and the view options and is told
// how many families the browser shows and how many styles they have; it
// changes nothing.
//
// An overlay the browser places along its bottom edge (Height px high), in
// front of a BottomBarEdge EdgeHeight px high. The bar is a window-drag area:
// pressing on it (its texts let presses through) and dragging moves the
// window. Main thread only.
#pragma once

#include "design/WindowDragArea.h"

class Library;
class QLabel;
class QProgressBar;
class QRect;
class QTimer;
class ViewOptions;

class StatusBar : public WindowDragArea
{
    Q_OBJECT

public:
    static constexpr int Height = 28;
    static constexpr int EdgeHeight = 76;

    // "1 family" or "<n> families", then ", <n> style(s)" when styles > 0,
    // then ", filtered"; numbers in the user's locale.
    static QString counts(qsizetype shown, int styles, bool filtered);
    // "Looking for fonts…" until a total is known, then "<read> of <total>".
    static QString progressLabel(int filesRead, int filesTotal);
    // In place of the counts when the watcher reached the system's limit;
    // short enough to stay clear of the floating size slider.
    static QString watchLimitNotice();
    // How long that notice stays.
    static constexpr int NoticeMs = 30000;

    StatusBar(Library &library, ViewOptions &options, QWidget *parent = nullptr);

    // The families the browser shows, after the kind filter, and their styles.
    void setShown(qsizetype families, int styles);
    // The text shown now (counts, progress or the notice).
    QString text() const;
    bool showsProgress() const;
    bool showsNotice() const { return m_notice == Notice::showing; }
    // Where the text (and the progress bar beside it) sits in the bar.
    QRect contentRect() const;

signals:
    // The text or the progress bar came or went, or changed its width.
    void contentChanged();

private:
    void refresh();
    void showContent();
    void noticeWatchLimit();

    Library &m_library;
    ViewOptions &m_options;
    qsizetype m_shown = 0;
    int m_shownStyles = 0;
    QProgressBar *m_progress;
    QLabel *m_label;
    QTimer *m_noticeTimer;
    // The notice is given once per window, however often the watcher is remade.
    enum class Notice { none, pending, showing, given };
    Notice m_notice = Notice::none;
};

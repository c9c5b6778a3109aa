// SidebarListView: the source sidebar's list, which turns input into
// requests and leaves every decision to SourceSidebar: a click on a row
// (selectRequested), on its chevron (folderToggled), on a header
// (groupToggled), an arrow, Home, End or page key (selectRequested with the
// next selectable row; headers are skipped), a right click
// (menuRequested), and folders dropped from a file manager (foldersDropped).
//
// The view keeps no selection of its own: the highlight is the model's,
// which follows the library. Drags are judged on entering (held for the
// moves that follow): one holding no folder, or arriving while drops are
// blocked, shows "no drop". The base class's drag handling is bypassed, as
// it refuses whatever the model does not list, and no drop indicator is
// drawn. Main thread only.
#pragma once

#include <QListView>
#include <QStringList>

class SidebarModel;

class SidebarListView : public QListView
{
    Q_OBJECT

public:
    explicit SidebarListView(SidebarModel *model, QWidget *parent = nullptr);

    // While true (a drop's question is open), drops are refused.
    void setDropsBlocked(bool blocked) { m_dropsBlocked = blocked; }

    // The selectable row `steps` away from `from` (negative: up), skipping
    // headers and stopping at the ends; -1 when there is none.
    int selectableRow(int from, int steps) const;

signals:
    void selectRequested(int row);
    void groupToggled(int row);
    void folderToggled(int row);
    // `row` is -1 for the list's empty space.
    void menuRequested(int row, const QPoint &globalPos);
    void foldersDropped(const QStringList &folders);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void press(QMouseEvent *event);
    int rowsPerPage() const;

    SidebarModel *m_model;
    bool m_dropsBlocked = false;
    // Whether the drag now over the list holds a folder (judged on entering).
    bool m_dragHasFolders = false;
};

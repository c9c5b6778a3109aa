// IndexingView: what the browser shows while the first scans run (or the
// families they found are being built) and no family is visible yet:
// "Reading Fonts", a progress bar, how many files were read and a note that
// this happens once. Reads the library; main thread only.
#pragma once

#include <QWidget>

class Library;
class QLabel;
class QProgressBar;

class IndexingView : public QWidget
{
    Q_OBJECT

public:
    explicit IndexingView(Library &library, QWidget *parent = nullptr);

    QString detail() const;

private:
    void refresh();

    Library &m_library;
    QProgressBar *m_progress;
    QLabel *m_detail;
};

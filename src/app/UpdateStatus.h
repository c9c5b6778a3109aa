// What the updater has told the rest of the program: whether a newer version
// is known (the sidebar's banner shows while it is) and how many times it has
// asked to show the version history (the main window opens What's New when
// the count changes).
//
// One instance, made first of all at start-up and handed to the updater's
// delegate and to the main window. Lives on the main thread; read and written
// only there. Nothing is stored: every launch starts absent and at 0, unless
// FL_FAKE_UPDATE is set, which starts as if that version were known (its
// value, the empty text included).
#pragma once

#include <QObject>
#include <QString>

#include <optional>

class UpdateStatus : public QObject
{
    Q_OBJECT

public:
    explicit UpdateStatus(QObject *parent = nullptr);

    // The display version of a known update; nullopt while none is known. An
    // empty text counts as known.
    const std::optional<QString> &availableVersion() const { return m_availableVersion; }
    void setAvailableVersion(const std::optional<QString> &version);

    int versionHistoryRequests() const { return m_versionHistoryRequests; }
    void setVersionHistoryRequests(int count);
    void requestVersionHistory() { setVersionHistoryRequests(m_versionHistoryRequests + 1); }

signals:
    void availableVersionChanged();
    void versionHistoryRequestsChanged();

private:
    std::optional<QString> m_availableVersion;
    int m_versionHistoryRequests = 0;
};

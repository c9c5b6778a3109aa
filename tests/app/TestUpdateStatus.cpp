// UpdateStatus: the start value from FL_FAKE_UPDATE (set but empty counts as
// a known update) and notification only on a real change.
#include "app/UpdateStatus.h"

#include <QSignalSpy>
#include <QTest>

class TestUpdateStatus : public QObject
{
    Q_OBJECT

private slots:
    // Both init and cleanup clear FL_FAKE_UPDATE, so a value from the process environment or an
    // earlier row never reaches the next UpdateStatus constructor.
    void init() { qunsetenv("FL_FAKE_UPDATE"); }
    void cleanup() { qunsetenv("FL_FAKE_UPDATE"); }

    void startsFromTheEnvironment_data()
    {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("known");
        QTest::newRow("unset") << false << QByteArray() << false;
        // Set but empty still counts as known: the expected version is then an empty string, not
        // absent.
        QTest::newRow("empty") << true << QByteArray() << true;
        QTest::newRow("version") << true << QByteArray("2.1") << true;
        // A 100000-character value must come back whole, with nothing cut short.
        QTest::newRow("huge") << true << QByteArray(100000, 'x') << true;
    }

    void startsFromTheEnvironment()
    {
        QFETCH(bool, set);
        QFETCH(QByteArray, value);
        QFETCH(bool, known);
        if (set)
            qputenv("FL_FAKE_UPDATE", value);
        UpdateStatus status;
        // has_value() separates known from unknown, so the value is only dereferenced on the known
        // rows.
        QCOMPARE(status.availableVersion().has_value(), known);
        if (known)
            QCOMPARE(*status.availableVersion(), QString::fromUtf8(value));
        // A fresh status starts with no version history requests, whatever FL_FAKE_UPDATE holds.
        QCOMPARE(status.versionHistoryRequests(), 0);
    }

    void notifiesOnlyOnAChange()
    {
        UpdateStatus status;
        QSignalSpy version(&status, &UpdateStatus::availableVersionChanged);
        QSignalSpy history(&status, &UpdateStatus::versionHistoryRequestsChanged);

        // With the variable unset the status starts absent, so nullopt is no change; the first
        // "2.0" notifies, and the equal second one does not, giving 1.
        status.setAvailableVersion(std::nullopt);
        status.setAvailableVersion(QStringLiteral("2.0"));
        status.setAvailableVersion(QStringLiteral("2.0"));
        QCOMPARE(version.count(), 1);
        // Empty is a version of its own, different from absent.
        status.setAvailableVersion(QString());
        // Empty after "2.0" notifies (2), then nullopt notifies (3), and the repeated nullopt adds
        // nothing.
        status.setAvailableVersion(std::nullopt);
        status.setAvailableVersion(std::nullopt);
        QCOMPARE(version.count(), 3);

        // Setting the count to its current 0 emits nothing; each request adds one and notifies, 0
        // to 1 to 2.
        status.setVersionHistoryRequests(0);
        QCOMPARE(history.count(), 0);
        status.requestVersionHistory();
        status.requestVersionHistory();
        QCOMPARE(status.versionHistoryRequests(), 2);
        QCOMPARE(history.count(), 2);
    }
};

QTEST_GUILESS_MAIN(TestUpdateStatus)
#include "TestUpdateStatus.moc"

// DesktopColorScheme: what each source of the desktop's light or dark
// preference says, read from the answers the portal, gsettings and KDE's
// kdeglobals give.
#include "platform/DesktopColorScheme.h"

#include <QDBusVariant>
#include <QTest>

class TestDesktopColorScheme : public QObject
{
    Q_OBJECT

private slots:
    void readings_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("expected"); // -1 no answer, 0 light, 1 dark

        QTest::newRow("portal dark") << "portal" << QByteArray("1") << 1;
        QTest::newRow("portal light") << "portal" << QByteArray("2") << 0;
        QTest::newRow("portal no preference") << "portal" << QByteArray("0") << 0;
        QTest::newRow("portal nothing") << "portal" << QByteArray() << -1;
        QTest::newRow("gnome dark") << "gnome" << QByteArray("'prefer-dark'\n") << 1;
        QTest::newRow("gnome default") << "gnome" << QByteArray("'default'\n") << 0;
        QTest::newRow("gnome light") << "gnome" << QByteArray("'prefer-light'") << 0;
        QTest::newRow("gnome no key") << "gnome" << QByteArray("") << -1;
        QTest::newRow("kde dark colours") << "kde"
            << QByteArray("[General]\nColorScheme=Custom\n[Colors:Window]\nBackgroundNormal=32,35,38\n") << 1;
        QTest::newRow("kde light colours named dark") << "kde"
            << QByteArray("[General]\nColorScheme=DarkishLight\n[Colors:Window]\nBackgroundNormal=239,240,241\n") << 0;
        QTest::newRow("kde name only") << "kde" << QByteArray("[General]\nColorScheme=BreezeDark\n") << 1;
        QTest::newRow("kde other group's colour") << "kde"
            << QByteArray("[Colors:View]\nBackgroundNormal=0,0,0\n") << -1;
        QTest::newRow("kde bad colour") << "kde" << QByteArray("[Colors:Window]\nBackgroundNormal=a,b\n") << -1;
    }

    void readings()
    {
        QFETCH(QString, source);
        QFETCH(QByteArray, input);
        QFETCH(int, expected);
        std::optional<bool> dark;
        if (source == "portal") {
            // The portal's Read answers a variant inside a variant.
            const QVariant value = input.isEmpty() ? QVariant()
                : QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(input.toUInt()))));
            dark = DesktopColorScheme::darkFromPortal(value);
        } else if (source == "gnome") {
            dark = DesktopColorScheme::darkFromGnome(input);
        } else {
            dark = DesktopColorScheme::darkFromKdeGlobals(input);
        }
        QCOMPARE(dark.has_value() ? int(*dark) : -1, expected);
    }
};

QTEST_GUILESS_MAIN(TestDesktopColorScheme)
#include "TestDesktopColorScheme.moc"

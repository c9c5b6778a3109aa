#include "app/ChangelogSheet.h"

#include "app/Changelog.h"
#include "app/ReleaseBlock.h"

#include <QVBoxLayout>

ChangelogSheet::ChangelogSheet(const Changelog &changelog, const QString &runningVersion, QWidget *parent)
    : SheetFrame(QStringLiteral("What's New"), QSize(560, 620), 28, parent)
{
    setObjectName(QStringLiteral("whatsNewSheet"));
    for (const Changelog::Release &release : changelog.releases)
        column()->addWidget(new ReleaseBlock(release, release.version == runningVersion));
}

ChangelogSheet::ChangelogSheet(QWidget *parent)
    : ChangelogSheet(Changelog::bundled(), Changelog::runningVersion(), parent)
{
}

#include "app/ChangelogSheet.h"

#include "app/Changelog.h"
#include "app/ReleaseBlock.h"

#include <QVBoxLayout>

ChangelogSheet::ChangelogSheet(const Changelog &changelog, const QString &runningVersion, QWidget *parent)
    : SheetFrame(QStringLiteral("What's New"), QSize(560, 620), 28, parent)
{
    setObjectName(QStringLiteral("whatsNewSheet"));
    // One width for every block: each width a layout asks about costs a
    // layout of every note, and the sheet's width never changes.
    const int width = contentWidth();
    for (const Changelog::Release &release : changelog.releases) {
        auto *block = new ReleaseBlock(release, release.version == runningVersion);
        block->setFixedWidth(width);
        column()->addWidget(block);
    }
}

ChangelogSheet::ChangelogSheet(QWidget *parent)
    : ChangelogSheet(Changelog::bundled(), Changelog::runningVersion(), parent)
{
}

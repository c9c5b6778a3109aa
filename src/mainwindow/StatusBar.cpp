/*
 * Drives the status bar's one label and its progress bar from the library and the view options.
 * Every relevant signal ends in refresh(), which measures the content area, lets showContent()
 * choose between progress, the watch-limit notice and the counts, and emits contentChanged() only
 * if that area moved or resized. The notice moves through none, pending, showing and given:
 * noticeWatchLimit() marks it pending, showContent() starts the timer once no scan is shown, and
 * the timeout makes it given so it never returns.
 */
#include "mainwindow/StatusBar.h"

#include "design/TextStyles.h"
#include "design/ToneLabel.h"
#include "library/Library.h"
#include "mainwindow/ContentRules.h"
#include "preferences/ViewOptions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

QString StatusBar::counts(qsizetype shown, int styles, bool filtered)
{
    QString text = ContentRules::familyCount(shown);
    // Zero styles are left out. For example, counts(3, 12, true) gives "3 families, 12 styles,
    // filtered".
    if (styles > 0)
        text += QStringLiteral(", ") + QLocale().toString(styles) + (styles == 1 ? QStringLiteral(" style") : QStringLiteral(" styles"));
    if (filtered)
        text += QStringLiteral(", filtered");
    return text;
}

QString StatusBar::progressLabel(int filesRead, int filesTotal)
{
    // A total below 1 means the total is not known yet.
    if (filesTotal < 1)
        return QStringLiteral("Looking for fonts…");
    const QLocale locale;
    return locale.toString(filesRead) + QStringLiteral(" of ") + locale.toString(filesTotal);
}

QString StatusBar::watchLimitNotice()
{
    return QStringLiteral("Subfolders unwatched: raise fs.inotify.max_user_watches");
}

StatusBar::StatusBar(Library &library, ViewOptions &options, QWidget *parent)
    : WindowDragArea(parent), m_library(library), m_options(options), m_progress(new QProgressBar(this)),
      m_label(new ToneLabel(QString(), DS::Text::status(), ToneLabel::Tone::secondary, this)),
      m_noticeTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("statusBar"));
    setFixedHeight(Height);
    m_progress->setObjectName(QStringLiteral("statusProgress"));
    // The range runs to 1000, so the scan fraction shows in steps of a thousandth.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(110, 6);
    m_label->setObjectName(QStringLiteral("statusText"));
    // Presses on the texts reach the bar, which moves the window.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_progress->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_noticeTimer->setObjectName(QStringLiteral("statusNoticeTimer"));
    m_noticeTimer->setSingleShot(true);
    m_noticeTimer->setInterval(NoticeMs);
    // After the single 30 s showing, the notice becomes given and the counts return.
    connect(m_noticeTimer, &QTimer::timeout, this, [this] {
        m_notice = Notice::given;
        refresh();
    });

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(8);
    row->addStretch(1);
    row->addWidget(m_progress);
    row->addWidget(m_label);
    row->addStretch(1);

    // Each of these signals changes something that showContent() reads.
    for (auto signal : {&Library::scanningChanged, &Library::scanFractionChanged, &Library::filesReadChanged,
                        &Library::filesTotalChanged, &Library::filterScriptChanged,
                        &Library::filterStyleChanged, &Library::filterDesignerChanged, &Library::filterLicenseChanged,
                        &Library::filterSubstyleChanged})
        connect(&m_library, signal, this, &StatusBar::refresh);
    connect(&m_options, &ViewOptions::kindChanged, this, &StatusBar::refresh);
    connect(&m_library, &Library::watchLimitReachedChanged, this, &StatusBar::noticeWatchLimit);
    refresh();
    // Catches a limit already reached before the bar was built.
    noticeWatchLimit();
}

void StatusBar::noticeWatchLimit()
{
    // The notice only moves on from none, so later limit signals cannot bring it back.
    if (!m_library.watchLimitReached() || m_notice != Notice::none)
        return;
    m_notice = Notice::pending;
    refresh();
}

void StatusBar::setShown(qsizetype families, int styles)
{
    // An unchanged count skips the layout measurement in refresh().
    if (families == m_shown && styles == m_shownStyles)
        return;
    m_shown = families;
    m_shownStyles = styles;
    refresh();
}

bool StatusBar::showsProgress() const
{
    return !m_library.scanning().isEmpty();
}

QString StatusBar::text() const
{
    return m_label->text();
}

QRect StatusBar::contentRect() const
{
    // Laid out now: a new text only asks for a layout later.
    layout()->activate();
    // isHidden() rather than isVisible(), so the progress bar counts even while the bar itself is
    // not on screen.
    QRect content = m_label->geometry();
    if (!m_progress->isHidden())
        content |= m_progress->geometry();
    return content;
}

void StatusBar::refresh()
{
    // The content area before and after the change is compared; contentChanged() fires only when
    // it differs.
    const QRect before = contentRect();
    showContent();
    if (contentRect() != before)
        emit contentChanged();
}

void StatusBar::showContent()
{
    const bool progress = showsProgress();
    m_progress->setVisible(progress);
    if (progress) {
        // The fraction is clamped into 0 to 1 and scaled. For example, 0.4567 gives 456.7, which
        // rounds to 457.
        m_progress->setValue(int(std::lround(std::clamp(m_library.scanFraction(), 0.0, 1.0) * 1000)));
        m_label->setText(progressLabel(m_library.filesRead(), m_library.filesTotal()));
        return;
    }
    // Given while nothing is being read, so the progress is never hidden.
    if (m_notice == Notice::pending) {
        m_notice = Notice::showing;
        m_noticeTimer->start();
    }
    if (m_notice == Notice::showing) {
        m_label->setText(watchLimitNotice());
        return;
    }
    // The counts are marked filtered when the kind is not "all" or any facet filter is set.
    const bool filtered = m_options.kind() != ViewOptions::Kind::all() || m_library.hasFacetFilters();
    // The styles of the families shown: the library's own count is of its
    // list before the kind filter, which would count styles of families
    // the browser does not show.
    m_label->setText(counts(m_shown, m_shownStyles, filtered));
}

#include "mainwindow/BrowserToolbar.h"

#include "library/Library.h"
#include "mainwindow/SearchField.h"
#include "preferences/PreviewSettings.h"
#include "preferences/ViewOptions.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *toolButton(QWidget *parent, const QString &name, const QString &text, const QString &help)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(help);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// One line of a title: plain text, line breaks as spaces, elided.
class TitleLabel : public QLabel
{
public:
    using QLabel::QLabel;
    void setFullText(const QString &text)
    {
        m_full = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        elide();
    }
    QString fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    void elide() { setText(fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(0, width()))); }
    QString m_full;
};

} // namespace

BrowserToolbar::BrowserToolbar(ViewOptions &options, Library &library, PreviewSettings &preview, QWidget *parent)
    : QWidget(parent), m_options(options), m_library(library), m_preview(preview)
{
    setObjectName(QStringLiteral("browserToolbar"));
    setFixedHeight(Height);

    m_back = toolButton(this, QStringLiteral("backButton"), QStringLiteral("‹"), QStringLiteral("Back"));
    m_back->setVisible(false);
    connect(m_back, &QToolButton::clicked, this, &BrowserToolbar::backRequested);

    m_title = new TitleLabel(this);
    m_title->setObjectName(QStringLiteral("windowTitle"));
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(13);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_title->setMinimumWidth(40);
    m_subtitle = new TitleLabel(this);
    m_subtitle->setObjectName(QStringLiteral("windowSubtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    QFont subtitleFont = m_subtitle->font();
    subtitleFont.setPixelSize(11);
    m_subtitle->setFont(subtitleFont);
    m_subtitle->setForegroundRole(QPalette::PlaceholderText);
    m_subtitle->setMinimumWidth(40);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addStretch(1);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    titles->addStretch(1);

    m_filterToggle = toolButton(this, QStringLiteral("filterToggle"), QStringLiteral("View && Filters"),
                                QStringLiteral("Show the filters panel"));
    connect(m_filterToggle, &QToolButton::clicked, this, [this] { m_options.setShowsFilterBar(!m_options.showsFilterBar()); });

    m_rows = toolButton(this, QStringLiteral("rowsButton"), QStringLiteral("Rows"), QStringLiteral("Rows"));
    m_grid = toolButton(this, QStringLiteral("gridButton"), QStringLiteral("Grid"), QStringLiteral("Grid"));
    for (QToolButton *segment : {m_rows, m_grid})
        segment->setCheckable(true);
    auto *segments = new QButtonGroup(this);
    segments->setExclusive(true);
    segments->addButton(m_rows);
    segments->addButton(m_grid);
    connect(m_rows, &QToolButton::clicked, this, [this] { m_preview.setDemoLayout(PreviewSettings::DemoLayout::line); });
    connect(m_grid, &QToolButton::clicked, this, [this] { m_preview.setDemoLayout(PreviewSettings::DemoLayout::columns); });

    m_search = new SearchField(library, this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 12, 0);
    row->setSpacing(8);
    row->addWidget(m_back);
    row->addLayout(titles, 1);
    row->addWidget(m_filterToggle);
    auto *picker = new QHBoxLayout;
    picker->setSpacing(0);
    picker->addWidget(m_rows);
    picker->addWidget(m_grid);
    row->addLayout(picker);
    row->addWidget(m_search);

    connect(&m_options, &ViewOptions::showsFilterBarChanged, this, &BrowserToolbar::refreshToggle);
    connect(&m_options, &ViewOptions::kindChanged, this, &BrowserToolbar::refreshToggle);
    for (auto signal : {&Library::filterScriptChanged, &Library::filterStyleChanged, &Library::filterDesignerChanged,
                        &Library::filterLicenseChanged, &Library::filterSubstyleChanged})
        connect(&m_library, signal, this, &BrowserToolbar::refreshToggle);
    connect(&m_preview, &PreviewSettings::demoLayoutChanged, this, &BrowserToolbar::refreshLayout);
    refreshToggle();
    refreshLayout();
}

void BrowserToolbar::setTitle(const QString &title, const QString &subtitle)
{
    static_cast<TitleLabel *>(m_title)->setFullText(title);
    static_cast<TitleLabel *>(m_subtitle)->setFullText(subtitle);
    m_title->setToolTip(title.toHtmlEscaped());
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void BrowserToolbar::setBackVisible(bool visible)
{
    m_back->setVisible(visible);
}

void BrowserToolbar::refreshToggle()
{
    m_filled = m_options.showsFilterBar() || m_options.kind() != ViewOptions::Kind::all() || m_library.hasFacetFilters();
    m_filterToggle->setDown(false);
    m_filterToggle->setProperty("filled", m_filled);
}

void BrowserToolbar::refreshLayout()
{
    const bool grid = m_preview.demoLayout() == PreviewSettings::DemoLayout::columns;
    m_rows->setChecked(!grid);
    m_grid->setChecked(grid);
}

/*
 * Builds the bar over the browser column and keeps its filter toggle in step with the options and
 * the library. The constructor lays out, in one row, the back button, a two-line title, the filter
 * toggle, the Rows/Grid picker and the search field. It wires the toggle to ViewOptions and the
 * picker to PreviewSettings, and subscribes to every signal that can change whether the toggle
 * looks filled. setTitle and setBackVisible are driven from outside. refreshToggle redraws the
 * toggle's icon, also after a palette change, so the accent colour follows the theme.
 */
#include "mainwindow/BrowserToolbar.h"

#include "design/Colors.h"
#include "design/SegmentRow.h"
#include "design/Symbols.h"
#include "design/TextStyles.h"
#include "design/ToneLabel.h"
#include "library/Library.h"
#include "mainwindow/SearchField.h"
#include "preferences/PreviewSettings.h"
#include "preferences/ViewOptions.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int SymbolSize = 16;

// Every symbol button gets the same fixed 30 by 28 size with a 16 pixel icon. It takes focus only
// by Tab, so clicking it leaves keyboard focus where it was. It draws no frame until hovered.
QToolButton *symbolButton(QWidget *parent, const QString &name, const QString &symbol, const QString &title,
                          const QString &help)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(DS::Symbols::icon(symbol));
    button->setIconSize(QSize(SymbolSize, SymbolSize));
    button->setAccessibleName(title);
    button->setToolTip(help);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    button->setFixedSize(30, 28);
    return button;
}

// One line of a title: plain text, line breaks as spaces, elided at the end.
class TitleLabel : public ToneLabel
{
public:
    TitleLabel(const QFont &font, Tone tone, QWidget *parent) : ToneLabel(QString(), font, tone, parent)
    {
        // The Ignored horizontal policy lets the layout give the label any width down to 40 pixels
        // instead of growing to fit the whole text. Elision then makes the text fit whatever width
        // it gets.
        setMinimumWidth(40);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setFullText(const QString &text)
    {
        // The full text is kept apart from the shown text, so a later widening can show more of it
        // again. Newlines become spaces, so a title stays on one line.
        m_full = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        elide();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        ToneLabel::resizeEvent(event);
        // The label elides again after each resize, once the base class has taken the new width.
        elide();
    }

private:
    // Cuts the full text to the label's current width, ending it with an ellipsis when it does not
    // fit.
    void elide() { setText(fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(0, width()))); }
    QString m_full;
};

} // namespace

BrowserToolbar::BrowserToolbar(ViewOptions &options, Library &library, PreviewSettings &preview, QWidget *parent)
    : QWidget(parent), m_options(options), m_library(library), m_preview(preview)
{
    setObjectName(QStringLiteral("browserToolbar"));
    setFixedHeight(Height);

    m_back = symbolButton(this, QStringLiteral("backButton"), QStringLiteral("chevron.left"), QStringLiteral("Back"),
                          QStringLiteral("Back"));
    // The back button stays hidden until the window reports open pages through setBackVisible.
    m_back->setVisible(false);
    connect(m_back, &QToolButton::clicked, this, &BrowserToolbar::backRequested);

    m_title = new TitleLabel(DS::Text::headline(), ToneLabel::Tone::primary, this);
    m_title->setObjectName(QStringLiteral("windowTitle"));
    m_subtitle = new TitleLabel(DS::Text::status(), ToneLabel::Tone::secondary, this);
    m_subtitle->setObjectName(QStringLiteral("windowSubtitle"));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    // The stretches above and below centre the two lines vertically. When the subtitle is hidden,
    // the title centres alone.
    titles->addStretch(1);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    titles->addStretch(1);

    m_filterToggle = symbolButton(this, QStringLiteral("filterToggle"), QStringLiteral("sidebar.trailing"),
                                  QStringLiteral("View & Filters"), QStringLiteral("Show the filters panel"));
    // The button only flips the option. The icon follows through the showsFilterBarChanged
    // connection further down.
    connect(m_filterToggle, &QToolButton::clicked, this, [this] { m_options.setShowsFilterBar(!m_options.showsFilterBar()); });

    m_layout = new SegmentRow(this);
    m_layout->setObjectName(QStringLiteral("layoutPicker"));
    m_layout->setAccessibleName(QStringLiteral("View"));
    m_layout->setItems({{QStringLiteral("Rows"), QStringLiteral("rectangle.grid.1x2"), QStringLiteral("Rows")},
                        {QStringLiteral("Grid"), QStringLiteral("square.grid.2x2"), QStringLiteral("Grid")}});
    // The two value lists line up by index with the items above: Rows with the line layout and
    // Grid with columns.
    bindSegmentRow<PreviewSettings::DemoLayout>(
        m_layout, {PreviewSettings::DemoLayout::line, PreviewSettings::DemoLayout::columns},
        [this] { return m_preview.demoLayout(); },
        [this](PreviewSettings::DemoLayout layout) { m_preview.setDemoLayout(layout); });
    m_layout->setFixedWidth(76);
    // A layout change made anywhere else is read back into the picker.
    connect(&m_preview, &PreviewSettings::demoLayoutChanged, m_layout, &SegmentRow::refresh);

    m_search = new SearchField(library, this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 12, 0);
    row->setSpacing(8);
    row->addWidget(m_back);
    row->addLayout(titles, 1);
    row->addWidget(m_filterToggle);
    row->addWidget(m_layout);
    row->addWidget(m_search);

    // The toggle's look depends on the panel, the kind and the five facet filters, so each of
    // their change signals redraws it. The call at the end draws the first state.
    connect(&m_options, &ViewOptions::showsFilterBarChanged, this, &BrowserToolbar::refreshToggle);
    connect(&m_options, &ViewOptions::kindChanged, this, &BrowserToolbar::refreshToggle);
    for (auto signal : {&Library::filterScriptChanged, &Library::filterStyleChanged, &Library::filterDesignerChanged,
                        &Library::filterLicenseChanged, &Library::filterSubstyleChanged})
        connect(&m_library, signal, this, &BrowserToolbar::refreshToggle);
    refreshToggle();
}

void BrowserToolbar::setTitle(const QString &title, const QString &subtitle)
{
    // The casts hold because both labels are created as TitleLabel in the constructor.
    static_cast<TitleLabel *>(m_title)->setFullText(title);
    static_cast<TitleLabel *>(m_subtitle)->setFullText(subtitle);
    // The tooltip carries the whole title, which the label may elide. It is escaped so that markup
    // characters in a name show as text.
    m_title->setToolTip(title.toHtmlEscaped());
    // An empty subtitle hides its line, so the title centres alone.
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void BrowserToolbar::setBackVisible(bool visible)
{
    m_back->setVisible(visible);
}

void BrowserToolbar::refreshToggle()
{
    // The toggle counts as filled whenever the panel shows or anything narrows the browser: a kind
    // other than all or any facet filter.
    m_filled = m_options.showsFilterBar() || m_options.kind() != ViewOptions::Kind::all() || m_library.hasFacetFilters();
    const QString symbol = QStringLiteral("sidebar.trailing");
    if (!m_filled) {
        m_filterToggle->setIcon(DS::Symbols::icon(symbol));
        return;
    }
    // The theme has no filled form of this symbol: the accent colour says it.
    const qreal ratio = devicePixelRatioF();
    // The accent image is drawn at the widget's device pixel ratio so it stays sharp on
    // high-density screens.
    QPixmap filled = QPixmap::fromImage(DS::Symbols::image(symbol, SymbolSize, DS::Colors::of(this).accent, ratio));
    m_filterToggle->setIcon(QIcon(filled));
}

void BrowserToolbar::changeEvent(QEvent *event)
{
    // A palette change can change the accent colour, so the filled icon is drawn again.
    if (event->type() == QEvent::PaletteChange)
        refreshToggle();
    QWidget::changeEvent(event);
}

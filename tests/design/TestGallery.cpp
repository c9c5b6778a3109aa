// The gallery: every control of the design system in every state, and every
// symbol of the table, drawn in the light and the dark palette to
// build/test-output/design/ (gallery-light.png, gallery-dark.png,
// symbols-light.png, symbols-dark.png) for a person to look at. The checks
// here only make sure each picture was drawn.
#include "DesignTesting.h"
#include "TestSupport.h"

#include "design/BottomBarEdge.h"
#include "design/CardChrome.h"
#include "design/ChipFlow.h"
#include "design/Chrome.h"
#include "design/CountBadge.h"
#include "design/DSChip.h"
#include "design/FloatingSizeSlider.h"
#include "design/FooterBanner.h"
#include "design/RowHighlight.h"
#include "design/ScriptBadge.h"
#include "design/SegmentRow.h"
#include "design/SliderValueField.h"
#include "design/SymbolView.h"
#include "design/Symbols.h"
#include "design/TextStyles.h"
#include "design/TrackSlider.h"
#include "platform/UserDefaults.h"
#include "preferences/PreviewSettings.h"
#include "preferences/ViewOptions.h"
#include "specimen/SpecimenRenderer.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <climits>
#include <functional>
#include <memory>

using namespace DesignTesting;

namespace {

// A fixed-size box drawn by a function: for states a widget cannot be put
// in from a test (hover) and for the painter-only pieces.
class PaintBox : public QWidget
{
public:
    using Paint = std::function<void(QPainter &, const QRectF &, const DS::Colors &)>;
    // The size is fixed, so the layout neither stretches nor squeezes the box and the picture
    // always holds exactly the area the function draws into; the function is kept and called on
    // every paint event.
    PaintBox(QSize size, Paint paint)
        : m_paint(std::move(paint))
    {
        setFixedSize(size);
    }

protected:
    // The painter gets antialiasing before the function runs, and the colours come from
    // DS::Colors::of for this widget at paint time, so the same box drawn under the light or the
    // dark Gallery paints in that gallery's palette.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        m_paint(p, rect(), DS::Colors::of(this));
    }

private:
    Paint m_paint;
};

// A heading drawn rather than a QLabel: 440 wide, the columns' minimum width, with the text at the
// bottom left in the tertiary colour so it sits just above its section; the text is captured by
// value because the lambda is called long after this function returns.
QWidget *sectionTitle(const QString &text)
{
    return new PaintBox(QSize(440, 24), [text](QPainter &p, const QRectF &r, const DS::Colors &c) {
        p.setFont(DS::Text::sectionTitle());
        p.setPen(c.tertiary);
        p.drawText(r, Qt::AlignLeft | Qt::AlignBottom, text);
    });
}

// A small label in the status text style, placed to the right of the piece it describes.
QLabel *caption(const QString &text)
{
    auto *label = new QLabel(text);
    label->setFont(DS::Text::status());
    return label;
}

// A slider over a value of its own, with a caption.
struct SliderCase
{
    // The starting value, held by the case's own binding so the slider has something to read and
    // write.
    double value;
    double lower, upper;
    // std::nullopt asks for no mark at all, as in the degenerate-range case.
    std::optional<double> mark;
    // An empty list gives the slider no stops; only the weight cases pass any.
    QList<double> stops;
    // A UTF-8 literal, turned into a QString with fromUtf8 where the caption label is made.
    const char *caption;
};

// All sections of controls laid out in two columns of one grid, built once in the constructor. The
// widget owns the settings and renderer that the floating size slider needs.
class Gallery : public QWidget
{
public:
    // The palette is set on the gallery, and autoFillBackground paints its background in that
    // palette, so every child inherits the light or the dark colours together with the body font.
    // The sections fill the left column and then the right, top to bottom. The closing stretches
    // keep both columns packed at the top when one is shorter than the other.
    explicit Gallery(const QPalette &palette)
    {
        setPalette(palette);
        setAutoFillBackground(true);
        setFont(DS::Text::body());
        auto *grid = new QGridLayout(this);
        grid->setContentsMargins(24, 20, 24, 24);
        grid->setHorizontalSpacing(28);
        grid->setVerticalSpacing(10);
        grid->setColumnMinimumWidth(0, 440);
        grid->setColumnMinimumWidth(1, 440);

        QVBoxLayout *left = column(grid, 0), *right = column(grid, 1);
        addTextStyles(left);
        addSliders(left);
        addFields(left);
        addChips(left);
        addSegments(left);
        addCards(right);
        addBadges(right);
        addBanners(right);
        addWindowChrome(right);
        left->addStretch();
        right->addStretch();
    }

private:
    // Each column is a vertical box in row 0 of the grid, with 8 px between its pieces.
    static QVBoxLayout *column(QGridLayout *grid, int at)
    {
        auto *box = new QVBoxLayout;
        box->setSpacing(8);
        grid->addLayout(box, 0, at);
        return box;
    }

    // Each label names its style and size, so a wrong font shows as a mismatch in the picture; the
    // digits and the 1,234 of 5,678 sample show how numerals look in those styles.
    void addTextStyles(QVBoxLayout *to)
    {
        to->addWidget(sectionTitle(QStringLiteral("Text styles")));
        const QList<std::pair<QString, QFont>> styles = {
            {"Title 3 (15)", DS::Text::title3()}, {"Headline (13 semibold)", DS::Text::headline()},
            {"Body (13) 0123456789", DS::Text::body()}, {"Callout (12)", DS::Text::callout()},
            {"Status (11) 1,234 of 5,678", DS::Text::status()}, {"Section title", DS::Text::sectionTitle()}};
        for (const auto &[text, font] : styles) {
            auto *label = new QLabel(text);
            label->setFont(font);
            to->addWidget(label);
        }
    }

    // The seven cases cover a value at each end of the range, on the mark, and past it; a weight
    // range from 100 to 900 with stops; the value 0, which lies outside that range; and a range
    // from 5 to 5 with no width.
    void addSliders(QVBoxLayout *to)
    {
        to->addWidget(sectionTitle(QStringLiteral("Track slider")));
        const QList<SliderCase> cases = {
            {10, 10, 200, 48, {}, "at the lower end, mark at 48"},
            {48, 10, 200, 48, {}, "on the mark (dot hidden)"},
            {120, 10, 200, 48, {}, "past the mark"},
            {200, 10, 200, 48, {}, "at the upper end"},
            {550, 100, 900, 400, {200, 300, 500, 600, 700, 800, 900}, "weight: stops, some covered"},
            {0, 100, 900, 400, {200, 300, 500, 600, 700, 800}, "weight Auto (0, outside the range)"},
            {5, 5, 5, std::nullopt, {}, "degenerate range"},
        };
        for (const SliderCase &c : cases) {
            auto *line = new QHBoxLayout;
            auto *slider = new TrackSlider;
            // Each slider gets its own shared double, and both lambdas copy the shared_ptr, so the
            // value lives as long as the binding does, after this loop and this function have
            // returned; the setter writes it back, so a drag would change what the getter reads.
            auto value = std::make_shared<double>(c.value);
            slider->setBinding([value] { return *value; }, [value](double v) { *value = v; });
            slider->setRange(c.lower, c.upper);
            slider->setMarkValue(c.mark);
            slider->setStops(c.stops);
            slider->setFixedWidth(200);
            line->addWidget(slider);
            line->addWidget(caption(QString::fromUtf8(c.caption)));
            line->addStretch();
            to->addLayout(line);
        }
    }

    // Four value fields on one line, each bound to its own shared value with 0 as the empty value
    // and aligned to the right.
    void addFields(QVBoxLayout *to)
    {
        to->addWidget(sectionTitle(QStringLiteral("Value field")));
        auto *line = new QHBoxLayout;
        // The lambda captures line by reference and adds each field and its caption to that one
        // line, with 12 px after each pair.
        const auto field = [&](double v, std::optional<QString> sentinel, std::optional<int> decimals, int width,
                               const char *what) {
            auto *f = new SliderValueField;
            auto value = std::make_shared<double>(v);
            f->setBinding([value] { return *value; }, [value](double x) { *value = x; });
            f->setEmptyValue(0);
            f->setSentinelLabel(sentinel);
            f->setDisplayDecimals(decimals);
            f->setFixedWidth(width);
            f->setAlignment(Qt::AlignRight);
            line->addWidget(f);
            line->addWidget(caption(QString::fromUtf8(what)));
            line->addSpacing(12);
        };
        field(48, std::nullopt, std::nullopt, 28, "48");
        // The value 0 here equals the empty value set in the lambda, and it comes with the
        // sentinel label Auto.
        field(0, QStringLiteral("Auto"), std::nullopt, 40, "sentinel");
        // 437.284 shown with two display decimals.
        field(437.284, std::nullopt, 2, 52, "2 decimals");
        field(1234567, std::nullopt, std::nullopt, 80, "six digits");
        line->addStretch();
        to->addLayout(line);
    }

    // Chips in every state inside a holder fixed at 440 px, so the flow has a width to wrap at.
    void addChips(QVBoxLayout *to)
    {
        to->addWidget(sectionTitle(QStringLiteral("Chips and chip flow")));
        auto *holder = new QWidget;
        auto *flow = new ChipFlow(6, holder);
        const auto chip = [&](const QString &label, bool on) {
            auto *c = new DSChip(label);
            c->setOn(on);
            flow->addWidget(c);
            return c;
        };
        chip(QStringLiteral("Off"), false);
        chip(QStringLiteral("On"), true);
        // No test can hover a real chip, so the hovered state is painted directly; DSChip::sizeFor
        // gives the box the size a chip with that label would take in the flow.
        flow->addWidget(new PaintBox(DSChip::sizeFor(QStringLiteral("Hovered")),
                                     [](QPainter &p, const QRectF &r, const DS::Colors &c) {
                                         DSChip::paint(p, r, c, QStringLiteral("Hovered"), false, true);
                                     }));
        // Both the off and the on chip are drawn faded at 0.55 opacity.
        chip(QStringLiteral("Faded"), false)->setOpacity(0.55);
        chip(QStringLiteral("Faded on"), true)->setOpacity(0.55);
        // A chip with an empty label and no symbol, to show what such a chip looks like.
        chip(QString(), false);
        chip(QStringLiteral("Slashed zero"), false);
        // An empty label combined with a symbol, so the chip holds only the plus symbol.
        auto *plus = chip(QString(), false);
        plus->setSymbol(QStringLiteral("plus"));
        // This label is wider than the 440 px holder. It checks that the chip takes a row of its
        // own and is not shrunk, and the After chip shows where the flow goes on.
        chip(QStringLiteral("A label of many words that is long enough to need a row of its own, "
                            "wider than the whole flow, and so overflows it without shrinking"),
             false);
        chip(QStringLiteral("After"), true);
        holder->setFixedWidth(440);
        to->addWidget(holder);
    }

    // Every row is read-only: the getter always returns the fixed set and the setter ignores
    // clicks. The cases are text labels, symbols, a row with nothing selected, duplicate labels
    // with both selected, and a row with no items.
    void addSegments(QVBoxLayout *to)
    {
        to->addWidget(sectionTitle(QStringLiteral("Segment rows")));
        const auto row = [&](const QList<SegmentRow::Item> &items, const QSet<int> &selected) {
            auto *r = new SegmentRow;
            r->setItems(items);
            r->setBinding([selected] { return selected; }, [](int) {});
            r->setFixedWidth(300);
            to->addWidget(r);
        };
        // The last label uses small capital letters, a case with glyphs that differ from the plain
        // Latin ones before it.
        const QList<SegmentRow::Item> text = {{"Aa", {}, {}}, {"AA", {}, {}}, {"aa", {}, {}}, {"ᴀᴀ", {}, {}}};
        row(text, {0});
        row({{{}, "text.alignleft", {}}, {{}, "text.aligncenter", {}}, {{}, "text.alignright", {}}}, {1});
        row({{{}, "arrow.right.to.line", {}}, {{}, "arrow.turn.down.left", {}}}, {1});
        row({{"Light", {}, {}}, {"Dark", {}, {}}, {"System", {}, {}}}, {});
        row({{"Same", {}, {}}, {"Other", {}, {}}, {"Same", {}, {}}}, {0, 2});
        row({}, {});
    }

    void addCards(QVBoxLayout *to)
    {
        to->addWidget(sectionTitle(QStringLiteral("Card chrome and row highlight")));
        to->addWidget(new PaintBox(QSize(440, 110), [](QPainter &p, const QRectF &r, const DS::Colors &c) {
            // Card a starts 12 px in and is 190 px wide; b is moved 214 px right, so it runs from
            // x 226 to 416 and stays inside the 440 px box.
            const QRectF a(r.left() + 12, r.top() + 10, 190, 84), b(a.translated(214, 0));
            CardChrome::paint(p, a, c, false);
            CardChrome::paint(p, b, c, true);
            p.setFont(DS::Text::status());
            p.setPen(c.secondary);
            p.drawText(a.adjusted(14, 10, -14, -10), QStringLiteral("Card"));
            p.drawText(b.adjusted(14, 10, -14, -10), QStringLiteral("Selected card"));
        }));
        // Four cells, each 104 px wide, start 110 px apart. The first flag is true for cells 1 and
        // 3 and the second for cells 2 and 3, which gives the states in the names list: plain,
        // hovered, selected and both.
        to->addWidget(new PaintBox(QSize(440, 34), [](QPainter &p, const QRectF &r, const DS::Colors &c) {
            const char *names[] = {"plain", "hovered", "selected", "both"};
            for (int i = 0; i < 4; ++i) {
                const QRectF cell(r.left() + i * 110, r.top() + 2, 104, 28);
                RowHighlight::paint(p, cell, c, i == 1 || i == 3, i >= 2, 8);
                p.setFont(DS::Text::body());
                p.setPen(c.primary);
                p.drawText(cell.adjusted(10, 0, 0, 0), Qt::AlignVCenter, QString::fromLatin1(names[i]));
            }
        }));
    }

    // The count badges go from zero to INT_MAX to show the widest number a badge may have to fit;
    // one script badge is made for each case in Script::allCases.
    void addBadges(QVBoxLayout *to)
    {
        to->addWidget(sectionTitle(QStringLiteral("Badges")));
        auto *counts = new QHBoxLayout;
        for (int n : {0, 7, 12345, INT_MAX})
            counts->addWidget(new CountBadge(n));
        counts->addStretch();
        to->addLayout(counts);
        auto *scripts = new QHBoxLayout;
        scripts->setSpacing(6);
        for (const Script &s : Script::allCases())
            scripts->addWidget(new ScriptBadge(s));
        scripts->addStretch();
        to->addLayout(scripts);
    }

    void addBanners(QVBoxLayout *to)
    {
        to->addWidget(sectionTitle(QStringLiteral("Footer banner")));
        auto *banners = new QWidget;
        banners->setFixedWidth(300);
        auto *box = new QVBoxLayout(banners);
        box->setContentsMargins(0, 0, 0, 0);
        // The first banner is tinted with the gallery palette's highlight colour; the second
        // passes no tint and has a subtitle long enough to be cut off at 300 px.
        box->addWidget(new FooterBanner(QStringLiteral("arrow.down.circle.fill"),
                                        QStringLiteral("A new version is out"), QStringLiteral("Click to update"),
                                        palette().color(QPalette::Highlight)));
        box->addWidget(new FooterBanner(QStringLiteral("sparkles"), QStringLiteral("Neutral banner"),
                                        QStringLiteral("Without a tint, in greys; a long subtitle is cut off")));
        to->addWidget(banners);
    }

    // Two pieces of chrome. First, a search field whose frame, drawn behind and over the children
    // by a PaintBox, holds a real frameless QLineEdit between two symbols. Second, a corner of the
    // browser with cards, the bottom bar's edge, a status line and the floating size slider.
    void addWindowChrome(QVBoxLayout *to)
    {
        to->addWidget(sectionTitle(QStringLiteral("Window chrome")));
        // Search field chrome around a frameless field.
        auto *search = new PaintBox(QSize(240, 28), [](QPainter &p, const QRectF &r, const DS::Colors &c) {
            SearchFieldChrome::paintBehind(p, r, c);
            SearchFieldChrome::paintOver(p, r, c);
        });
        auto *searchLine = new QHBoxLayout(search);
        // The vertical margins use the chrome's own padding, so the icon and the text sit where
        // the painted frame expects them.
        searchLine->setContentsMargins(10, SearchFieldChrome::VerticalPadding, 10, SearchFieldChrome::VerticalPadding);
        searchLine->setSpacing(5);
        searchLine->addWidget(new SymbolView(QStringLiteral("magnifyingglass"), 16));
        auto *edit = new QLineEdit;
        edit->setFrame(false);
        edit->setPlaceholderText(QStringLiteral("Search"));
        // A transparent Base colour and no frame keep the line edit from covering the chrome
        // painted behind it.
        QPalette clear = edit->palette();
        clear.setColor(QPalette::Base, Qt::transparent);
        edit->setPalette(clear);
        searchLine->addWidget(edit);
        searchLine->addWidget(new SymbolView(QStringLiteral("xmark.circle.fill"), 14, SymbolView::Tone::tertiary));
        to->addWidget(search);

        // A browser corner: cards behind the bottom bar's wash and the size slider.
        m_defaults = UserDefaults::inMemory();
        // The settings are built on in-memory defaults and kept as members because the slider
        // holds a reference to them. m_preview is declared after m_defaults, so it is destroyed
        // before the defaults it was made from.
        m_preview = std::make_unique<PreviewSettings>(*m_defaults);
        m_preview->setSize(72);
        // Three 130 px cards start at x 12, 154 and 296, so the last ends at 426, inside the 440
        // px box, and at 150 px tall they reach the bottom of the box.
        auto *browser = new PaintBox(QSize(440, 170), [](QPainter &p, const QRectF &r, const DS::Colors &c) {
            p.fillRect(r, c.windowBackground);
            for (int i = 0; i < 3; ++i)
                CardChrome::paint(p, QRectF(r.left() + 12 + i * 142, r.top() + 12, 130, 150), c, false);
        });
        auto *edge = new BottomBarEdge(browser);
        // The edge covers the lowest 76 px, from y 94 to 170, so the cards show through its wash.
        edge->setGeometry(0, 170 - 76, 440, 76);
        auto *status = new QLabel(QStringLiteral("1,234 families"), browser);
        status->setFont(DS::Text::status());
        // The status label takes the lowest 28 px, under the edge's wash.
        status->setGeometry(14, 170 - 28, 200, 28);
        // The slider is not stored: the browser box is its parent and owns it.
        new FloatingSizeSlider(*m_preview, 150, browser, m_renderer);
        to->addWidget(browser);
    }

    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<PreviewSettings> m_preview;
    // Held here so the renderer given to the slider lives as long as the gallery does.
    SpecimenRenderer m_renderer;
};

// Every symbol in the table, plus two names kept out of it. Each row shows a symbol at 16 px in
// the primary tone, at 24 px in the accent, its name, and its icon name or a status.
class SymbolSheet : public QWidget
{
public:
    explicit SymbolSheet(const QPalette &palette)
    {
        setPalette(palette);
        setAutoFillBackground(true);
        auto *grid = new QGridLayout(this);
        grid->setContentsMargins(20, 16, 20, 16);
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(6);
        QStringList names = DS::Symbols::names();
        // Left out of the table on purpose: availableSymbol() takes the other name.
        names << QStringLiteral("finder") << QStringLiteral("arrow.trianglehead.2.clockwise");
        // Half the names, rounded up, go in each column group: with 41 names, perColumn is 21, so
        // name 21 goes to row 0 of the second group.
        const int perColumn = (int(names.size()) + 1) / 2;
        for (int i = 0; i < names.size(); ++i) {
            const QString &name = names.at(i);
            // Each group takes four grid columns, so the second group starts at column 4.
            const int row = i % perColumn, col = (i / perColumn) * 4;
            grid->addWidget(new SymbolView(name, 16, SymbolView::Tone::primary), row, col);
            grid->addWidget(new SymbolView(name, 24, SymbolView::Tone::accent), row, col + 1);
            const bool present = DS::Symbols::has(name);
            auto *label = new QLabel(name);
            label->setFont(DS::Text::body());
            grid->addWidget(label, row, col + 2);
            // A name in the table shows its icon name. A name outside it shows "not in the table"
            // when iconNames is empty and "MISSING" otherwise, and both of those statuses are
            // painted red below.
            auto *icon = new QLabel(present ? DS::Symbols::iconName(name)
                                            : DS::Symbols::iconNames(name).isEmpty() ? QStringLiteral("not in the table")
                                                                                     : QStringLiteral("MISSING"));
            icon->setFont(DS::Text::status());
            if (!present) {
                QPalette red = icon->palette();
                red.setColor(QPalette::WindowText, QColor(0xD0, 0x30, 0x30));
                icon->setPalette(red);
            }
            grid->addWidget(icon, row, col + 3);
        }
        // Only the first group's icon column gets the 230 px minimum; the last group's column lies
        // at the grid's edge.
        grid->setColumnMinimumWidth(3, 230);
    }
};

// Shows the widget, sizes it to its size hint, lets pending layout and paint events run, then
// grabs it and writes the PNG. A failed QVERIFY records the failure and returns from this helper
// only.
void save(QWidget &widget, const QString &name)
{
    // The picture shows no field in editing.
    widget.setFocusPolicy(Qt::StrongFocus);
    widget.setFocus();
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // The resize comes after the window is exposed, so the size hint comes from the laid-out
    // contents.
    widget.resize(widget.sizeHint());
    QCoreApplication::processEvents();
    const QImage image = widget.grab().toImage();
    QVERIFY(!image.isNull());
    QVERIFY(image.save(TestSupport::picturePath(QStringLiteral("design"), name)));
}

} // namespace

class TestGallery : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before both rows of gallery.
    void initTestCase() { pinTheme(); }

    // Two rows, light and dark, so each picture is drawn in both palettes.
    void gallery_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // Each widget lives in its own block, so the gallery is destroyed before the sheet is built
    // and only one window is on screen at a time. The suffix names the files, for example
    // gallery-dark and symbols-dark.
    void gallery()
    {
        QFETCH(bool, dark);
        const QPalette palette = dark ? ViewOptions::darkPalette() : ViewOptions::lightPalette();
        const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");
        {
            Gallery gallery(palette);
            save(gallery, QStringLiteral("gallery-%1").arg(suffix));
        }
        {
            SymbolSheet sheet(palette);
            save(sheet, QStringLiteral("symbols-%1").arg(suffix));
        }
    }
};

QTEST_MAIN(TestGallery)
#include "TestGallery.moc"

/*
 * Builds the tabs of a family's detail page, each on a DetailScroll: a frameless scroll area
 * holding one padded, top-aligned column. StylesTab shows one row per face, a name button over an
 * editable specimen; it reuses rows by face id and adds new ones a few per turn through an
 * AfterPaint. WaterfallTab draws the sample's first line at a fixed ladder of sizes. AlternatesTab
 * compares the face's feature selectors one after another, and AboutTab reads the face's info
 * asynchronously; both drop late replies by checking a generation number. The tabs share one
 * PreviewSettings for the size, the sample text and the id of the specimen being edited.
 */
#include "mainwindow/DetailTabs.h"

#include "design/Colors.h"
#include "design/FloatingSizeSlider.h"
#include "design/SymbolView.h"
#include "design/TextStyles.h"
#include "design/ToneLabel.h"
#include "fontfiles/FeatureImpact.h"
#include "fontfiles/FontActivator.h"
#include "mainwindow/AfterPaint.h"
#include "mainwindow/PlainText.h"
#include "preferences/PreviewSettings.h"
#include "specimen/EditableSpecimen.h"
#include "specimen/SpecimenImage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

#include <cmath>

// ---- DetailScroll ------------------------------------------------------------

DetailScroll::DetailScroll(int padding, int bottomExtra, int spacing, QWidget *parent) : QWidget(parent)
{
    // The outer layout has no margins, so the scroll area fills the widget; the padding is set on
    // the inner column.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // A resizable widget follows the viewport's width, and with the horizontal bar off the content
    // wraps to that width rather than scrolling sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setBackgroundRole(QPalette::Base);
    m_content = new QWidget;
    m_content->setBackgroundRole(QPalette::Base);
    m_column = new QVBoxLayout(m_content);
    // bottomExtra adds to the bottom margin only: StylesTab passes 24 and 64, giving 24 on three
    // sides and 88 at the bottom.
    m_column->setContentsMargins(padding, padding, padding, padding + bottomExtra);
    m_column->setSpacing(spacing);
    // Top alignment keeps a short column against the top instead of spreading its rows down the
    // viewport.
    m_column->setAlignment(Qt::AlignTop);
    m_scroll->setWidget(m_content);
    outer->addWidget(m_scroll);
}

// ---- StylesTab -----------------------------------------------------------------

namespace {

// A style's name as a flat button: the accent colour when its face is the
// chosen one, else the secondary colour; the whole label takes the click.
class StyleNameButton : public QAbstractButton
{
public:
    explicit StyleNameButton(QWidget *parent) : QAbstractButton(parent)
    {
        setFont(DS::Text::body());
        setCursor(Qt::PointingHandCursor);
        // Tab focus only: the button is reached from the keyboard, but a click does not move the
        // focus to it.
        setFocusPolicy(Qt::TabFocus);
        setToolTip(QStringLiteral("Show this style in the other tabs"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // The name as shown; the button's text is its mnemonic form.
    void setName(const QString &name)
    {
        // m_name is the one-line form that is drawn and measured, while the button's text holds
        // the action form.
        m_name = PlainText::oneLine(name);
        setText(PlainText::actionText(name));
        setAccessibleName(m_name);
        // The size hint depends on the name's width, so the layout is told to ask again.
        updateGeometry();
        update();
    }
    QString name() const { return m_name; }
    void setChosen(bool chosen)
    {
        if (chosen != m_chosen) {
            m_chosen = chosen;
            update();
        }
    }
    bool isChosen() const { return m_chosen; }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        // Two extra pixels in each dimension around the name's advance and line height.
        return QSize(fm.horizontalAdvance(m_name) + 2, fm.height() + 2);
    }
    // A minimum width of zero lets the layout narrow the button; the paint event then elides the
    // name to fit.
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const DS::Colors colors = DS::Colors::of(this);
        p.setPen(m_chosen ? colors.accent : colors.secondary);
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(m_name, Qt::ElideRight, width()));
    }

private:
    QString m_name;
    bool m_chosen = false;
};

} // namespace

// One face's row in the styles list. face keeps the record last set, which the click handler and
// setFamily read by id.
class StylesTab::Row : public QWidget
{
public:
    Row(PreviewSettings &preview, QWidget *parent) : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 8, 0, 8);
        column->setSpacing(4);
        name = new StyleNameButton(this);
        specimen = new EditableSpecimen(preview, this);
        // Only the starting size; later changes reach every row through StylesTab's sizeChanged
        // connection.
        specimen->setPointSize(preview.size());
        specimen->setShowsAdjustments(true);
        specimen->setFixedWrapHeight(false);
        specimen->onEditingChanged = [this](bool editing) {
            // Drawn above the rows after it while its panel is open.
            if (editing)
                raise();
        };
        column->addWidget(name, 0, Qt::AlignLeft);
        column->addWidget(specimen);
    }
    ~Row() override
    {
        // The specimen ends its editing as it goes: while the row is whole.
        delete specimen;
    }

    // The name is set every time. The specimen is given the record only when it differs, so an
    // equal record after a rescan leaves the specimen as it is.
    void setFace(const FontRecord &f)
    {
        face = f;
        name->setName(f.styleName);
        if (specimen->record() != f) {
            specimen->setRecord(f);
            specimen->setFamilyName(f.familyName);
        }
    }

    FontRecord face;
    StyleNameButton *name;
    EditableSpecimen *specimen;
};

// The content gets this tab as an event filter so that clicks between rows can end editing.
// m_moreRows calls addRows again when addRows requests it.
StylesTab::StylesTab(PreviewSettings &preview, QWidget *parent)
    : DetailScroll(24, 64, 8, parent), m_preview(preview)
{
    content()->installEventFilter(this);
    m_moreRows = new AfterPaint([this] { addRows(); }, this);
    m_slider = new FloatingSizeSlider(preview, SliderTrack, this);
    // A size change goes to every row made so far; rows made later take the size in their
    // constructor.
    connect(&preview, &PreviewSettings::sizeChanged, this, [this](double size) {
        for (Row *row : std::as_const(m_rows))
            row->specimen->setPointSize(size);
    });
}

// Rows are matched by face id. For example, old rows A, B, C and new faces A, C, D keep A and C in
// that order, delete B, and leave D for addRows to make.
void StylesTab::setFamily(const FontFamily &family, const std::optional<QString> &selection)
{
    m_family = family;
    // Rows are kept by face id, so a row being edited survives a rescan.
    QHash<QString, Row *> old;
    for (Row *row : std::as_const(m_rows))
        old.insert(row->face.id, row);
    QList<Row *> rows;
    for (const FontRecord &face : family.faces) {
        if (Row *row = old.take(face.id)) {
            row->setFace(face);
            rows.append(row);
        }
    }
    qDeleteAll(old);
    m_rows = rows;

    // The selection is used only if it names one of the family's faces; otherwise the
    // representative face is highlighted, for example after a rescan removed the selected style.
    const bool known = selection && std::any_of(family.faces.cbegin(), family.faces.cend(),
                                                [&selection](const FontRecord &f) { return f.id == *selection; });
    m_highlighted = known ? *selection : family.representative().id;
    // Reused rows may have been chosen under the earlier highlight, so every row is set again.
    for (Row *row : std::as_const(m_rows))
        row->name->setChosen(row->face.id == m_highlighted);
    addRows();
}

void StylesTab::addRows()
{
    // Each live specimen opens its face: a family of many faces gets the
    // rows that fill the view at once and the others a few per turn, so the
    // tab shows without waiting for all of them. m_rows is in face order
    // and lacks only the faces still to come.
    //
    // A row shown lays the column out at once, in the height the scroll
    // area gave it for the rows before: the column is laid out once for the
    // turn's rows instead, grown first to their height. Laid out per row, in
    // a height short of the new rows, every row of the page was squeezed
    // and then grown back, each resized again at every turn.
    column()->setEnabled(false);
    // made counts the rows created this turn. at walks m_rows in step with the faces, since m_rows
    // is in face order.
    int made = 0;
    int at = 0;
    for (const FontRecord &face : std::as_const(m_family.faces)) {
        // A face that already has its row at position at is passed over; this holds because m_rows
        // lists rows in the same order as the faces.
        if (at < m_rows.size() && m_rows.at(at)->face.id == face.id) {
            ++at;
            continue;
        }
        // Once RowsPerTurn rows are made, another turn is requested and the remaining faces wait
        // for it.
        if (made == RowsPerTurn) {
            m_moreRows->request();
            break;
        }
        ++made;
        auto *row = new Row(m_preview, content());
        // The face id is read from the row when the click happens, so a later setFace on the
        // reused row reports its new id.
        connect(row->name, &QAbstractButton::clicked, this, [this, row] {
            if (onSelect)
                onSelect(row->face.id);
        });
        row->setFace(face);
        row->name->setChosen(face.id == m_highlighted);
        // Inserting at at keeps m_rows in face order with the new row in its face's place.
        m_rows.insert(at++, row);
    }
    // The layout is brought into m_rows' order: a row found at the wrong index is taken out and
    // reinserted at i, which covers both new rows and reused rows whose faces moved.
    for (int i = 0; i < m_rows.size(); ++i) {
        QLayoutItem *item = column()->itemAt(i);
        if (!item || item->widget() != m_rows.at(i)) {
            column()->removeWidget(m_rows.at(i));
            column()->insertWidget(i, m_rows.at(i));
        }
        m_rows.at(i)->show();
    }
    column()->setEnabled(true);
    // The content is only ever grown here, to the column's height at its current width; the scroll
    // area's own resizing handles any shrinking.
    const int height = column()->heightForWidth(content()->width());
    if (height > content()->height())
        content()->resize(content()->width(), height);
    // One layout pass places all of this turn's rows at the grown height.
    column()->activate();
    // Rows created after the slider stack above it, so it is raised again to stay on top.
    m_slider->raise();
}

// Listed in face order, holding only the rows made so far; faces still waiting for a turn have no
// button yet.
QList<QAbstractButton *> StylesTab::nameButtons() const
{
    QList<QAbstractButton *> buttons;
    for (Row *row : m_rows)
        buttons.append(row->name);
    return buttons;
}

QList<EditableSpecimen *> StylesTab::specimens() const
{
    QList<EditableSpecimen *> list;
    for (Row *row : m_rows)
        list.append(row->specimen);
    return list;
}

bool StylesTab::eventFilter(QObject *watched, QEvent *event)
{
    // A click on the list that no row takes ends inline editing.
    if (watched == content() && event->type() == QEvent::MouseButtonPress) {
        // Clearing the editing id closes any open inline editor; the focus is cleared too so that
        // no field keeps taking keys.
        m_preview.setEditingID(std::nullopt);
        if (QWidget *focus = QApplication::focusWidget())
            focus->clearFocus();
    }
    // The press is not consumed here; the base class decides what happens to it.
    return DetailScroll::eventFilter(watched, event);
}

// ---- WaterfallTab ----------------------------------------------------------------

const QList<int> &WaterfallTab::sizes()
{
    // Eight sizes in points, drawn from smallest to largest.
    static const QList<int> ladder{12, 16, 20, 28, 40, 56, 80, 112};
    return ladder;
}

WaterfallTab::WaterfallTab(PreviewSettings &preview, QWidget *parent)
    : DetailScroll(24, 0, 16, parent), m_preview(preview)
{
    for (const int size : sizes()) {
        auto *row = new QWidget(content());
        auto *stack = new QVBoxLayout(row);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        auto *label = new ToneLabel(QStringLiteral("%1 pt").arg(size), DS::Text::status(), DS::Tone::tertiary, row);
        auto *image = new SpecimenImage(row);
        image->setPointSize(size);
        image->setLayout(SpecimenImage::Layout::singleLine);
        image->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        // The line height is 1.4 times the size, rounded up: 12 pt gives 16.8, so 17 px, and 112
        // pt gives 156.8, so 157 px.
        image->setFixedHeight(int(std::ceil(1.4 * size)));
        image->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        stack->addWidget(label);
        stack->addWidget(image);
        column()->addWidget(row);
        m_labels.append(label);
        m_images.append(image);
    }
    // Any of these four sample changes redraws every size with the new first line.
    connect(&preview, &PreviewSettings::sampleChanged, this, &WaterfallTab::updateText);
    connect(&preview, &PreviewSettings::customTextChanged, this, &WaterfallTab::updateText);
    connect(&preview, &PreviewSettings::scopeSampleChanged, this, &WaterfallTab::updateText);
    connect(&preview, &PreviewSettings::sampleBodyChanged, this, &WaterfallTab::updateText);
}

void WaterfallTab::setFace(const FontRecord &face)
{
    m_face = face;
    // Every image gets the record before the text is set, so each size is redrawn in the new face.
    for (SpecimenImage *image : std::as_const(m_images))
        image->setRecord(face);
    updateText();
}

void WaterfallTab::updateText()
{
    // One line, taken for the face's family name, is shared by all sizes.
    const QString line = m_preview.firstLine(m_face.familyName);
    for (SpecimenImage *image : std::as_const(m_images))
        image->setText(line);
}

// ---- AlternatesTab -------------------------------------------------------------

namespace {

QString comparingText()
{
    return QStringLiteral("Comparing alternates…");
}

QString noneText()
{
    return QStringLiteral("No alternate changes any glyph in this face.");
}

} // namespace

AlternatesTab::AlternatesTab(QWidget *parent) : DetailScroll(24, 0, 0, parent)
{
    // The comparison and the feature lookup are held as function members; these defaults call
    // FeatureImpact and FontActivator.
    m_compare = [](const FontRecord &face, int type, int selector, QObject *context,
                   std::function<void(QString)> done) {
        FeatureImpact::affected(face, type, selector, context, std::move(done));
    };
    m_features = [](const FontRecord &face) { return FontActivator::shared().features(face); };
    m_message = new ToneLabel(comparingText(), DS::Text::body(), DS::Tone::secondary, content());
    m_message->setWordWrap(true);
    m_cells = new QWidget(content());
    m_cellColumn = new QVBoxLayout(m_cells);
    m_cellColumn->setContentsMargins(0, 0, 0, 0);
    m_cellColumn->setSpacing(32);
    column()->addWidget(m_message);
    column()->addWidget(m_cells);
    // A loaded file restarts the comparison if this tab was waiting for a file or if the file is
    // this face's own.
    connect(&FontActivator::shared(), &FontActivator::fileLoaded, this, [this](const QString &path) {
        if (m_waitingForFile || path == m_face.url)
            start();
    });
}

QString AlternatesTab::message() const
{
    // Empty once the message is hidden, which happens when the first changing alternate arrives.
    return m_message->isVisibleTo(this) ? m_message->text() : QString();
}

QList<SpecimenImage *> AlternatesTab::images() const
{
    return m_cells->findChildren<SpecimenImage *>();
}

void AlternatesTab::setFace(const FontRecord &face)
{
    // The same face is skipped only after a run has started; while the generation is 0, even an
    // equal face starts one.
    if (face == m_face && m_generation.current() > 0)
        return;
    m_face = face;
    start();
}

void AlternatesTab::start()
{
    // Advancing the generation makes every callback still pending from an earlier run return
    // without effect.
    const quint64 generation = m_generation.advance();
    m_pairs.clear();
    m_loading = true;
    // A cell's widgets go at once: none of an earlier face may show.
    while (QLayoutItem *item = m_cellColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_message->setText(comparingText());
    m_message->show();

    m_featureList = m_features(m_face);
    m_queue.clear();
    // A face whose file is still loading has no features yet: it is still
    // being compared, and is read again once it has loaded.
    m_waitingForFile = m_featureList.isEmpty() && FontActivator::shared().isLoading(m_face.url);
    if (m_waitingForFile)
        return;
    // Each selector that the feature offers for comparison becomes one probe. Probes point into
    // m_featureList, so the list must stay unchanged while the queue runs.
    for (const FontFeature &feature : std::as_const(m_featureList)) {
        for (const FontFeature::Selector &selector : feature.selectorsToCompare())
            m_queue.append({&feature, selector});
    }
    next(generation);
}

// Comparisons run one at a time: each callback calls next, which takes the following probe, until
// the queue is empty or the generation has moved on.
void AlternatesTab::next(quint64 generation)
{
    if (!m_generation.isCurrent(generation))
        return;
    if (m_queue.isEmpty()) {
        m_loading = false;
        // The "none" text replaces "Comparing…" only when no pair was found; otherwise the message
        // was hidden when the first cell was added.
        if (m_pairs.isEmpty())
            m_message->setText(noneText());
        return;
    }
    const Probe probe = m_queue.takeFirst();
    const int type = probe.feature->typeIdentifier;
    const int selector = probe.selector.identifier;
    // The id joins the type and the selector, so type 6 with selector 1 gives "6-1". The settings
    // turn on that one selector, and affected stays empty until the reply.
    Pair pair{QStringLiteral("%1-%2").arg(type).arg(selector), probe.feature->name, probe.selector.name,
              FeatureSettings{{type, {selector}}}, QString()};
    m_compare(m_face, type, selector, this, [this, generation, pair](const QString &affected) mutable {
        if (!m_generation.isCurrent(generation))
            return;
        // An empty reply means the selector changes no glyph, so no cell is added for it.
        if (!affected.isEmpty()) {
            pair.affected = affected;
            m_pairs.append(pair);
            m_message->hide();
            addCell(pair);
        }
        next(generation);
    });
}

// The cell shows the affected text twice at 44 pt in 60 px rows: first with no features, then with
// the pair's selector, with an arrow between the two.
void AlternatesTab::addCell(const Pair &pair)
{
    auto *cell = new QWidget(m_cells);
    auto *stack = new QVBoxLayout(cell);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    auto *label = new ToneLabel(PlainText::oneLine(pair.featureName + QStringLiteral(" · ") + pair.selectorName),
                                DS::Text::body(), DS::Tone::secondary, cell);
    // An ignored horizontal policy keeps a long feature name from widening the page.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    stack->addWidget(label);
    auto *line = new QHBoxLayout;
    line->setSpacing(16);
    auto image = [&](const FeatureSettings &features) {
        auto *view = new SpecimenImage(cell);
        view->setRecord(m_face);
        view->setText(pair.affected);
        view->setPointSize(44);
        view->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        view->setLayout(SpecimenImage::Layout::singleLine);
        view->setFeatures(features);
        view->setFixedHeight(60);
        view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return view;
    };
    line->addWidget(image({}), 1);
    line->addWidget(new SymbolView(QStringLiteral("arrow.right"), 16, DS::Tone::tertiary, cell), 0, Qt::AlignVCenter);
    line->addWidget(image(pair.settings), 1);
    stack->addLayout(line);
    m_cellColumn->addWidget(cell);
}

// ---- AboutTab ------------------------------------------------------------------

AboutTab::AboutTab(QWidget *parent) : DetailScroll(24, 0, 16, parent)
{
    // The default reader is FontInfo::read; the reply comes back through done.
    m_read = [](const FontRecord &face, QObject *context, std::function<void(FontInfo)> done) {
        FontInfo::read(face, context, std::move(done));
    };
    auto *licence = new QWidget(content());
    auto *lines = new QVBoxLayout(licence);
    lines->setContentsMargins(0, 0, 0, 8);
    lines->setSpacing(2);
    m_title = new ToneLabel(QString(), DS::Text::semibold(DS::Text::title3()), DS::Tone::primary, licence);
    m_label = new ToneLabel(QString(), DS::Text::body(), DS::Tone::secondary, licence);
    lines->addWidget(m_title);
    lines->addWidget(m_label);
    column()->addWidget(licence);
    m_entries = new QWidget(content());
    m_entryColumn = new QVBoxLayout(m_entries);
    m_entryColumn->setContentsMargins(0, 0, 0, 0);
    m_entryColumn->setSpacing(16);
    column()->addWidget(m_entries);
}

std::pair<QString, QString> AboutTab::licenceLines(const License &license)
{
    // The open-font and Apache licences share the same title; the second line is always the
    // licence's own label.
    switch (license.value()) {
    case License::openFontLicense: return {QStringLiteral("Free & open source"), license.label()};
    case License::apache: return {QStringLiteral("Free & open source"), license.label()};
    case License::ubuntu: return {QStringLiteral("Free"), license.label()};
    case License::trial: return {QStringLiteral("Trial, not for production"), license.label()};
    case License::proprietary: return {QStringLiteral("Paid / licensed"), license.label()};
    case License::unknown: return {QStringLiteral("License unknown"), license.label()};
    }
    // A value outside the cases above gives an empty title and an empty label.
    return {};
}

QString AboutTab::licenceTitle() const
{
    return m_title->text();
}

QString AboutTab::licenceLabel() const
{
    return m_label->text();
}

void AboutTab::setFace(const FontRecord &face)
{
    // The same guard as AlternatesTab: a face equal to the current one is read only once, after
    // the first read has started.
    if (face == m_face && m_generation.current() > 0)
        return;
    m_face = face;
    const auto [title, label] = licenceLines(face.license);
    m_title->setText(title);
    m_label->setText(label);
    // The earlier face's entries stay until the new ones arrive.
    const quint64 generation = m_generation.advance();
    // A reply for a face that has since been replaced fails the generation check and is dropped.
    m_read(face, this, [this, generation](const FontInfo &info) {
        if (m_generation.isCurrent(generation))
            show(info);
    });
}

void AboutTab::show(const FontInfo &info)
{
    // All the earlier entries are removed before the new ones are built, so the entries always
    // match one FontInfo.
    while (QLayoutItem *item = m_entryColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const FontInfo::Entry &entry : info.entries) {
        auto *item = new QWidget(m_entries);
        auto *stack = new QVBoxLayout(item);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        stack->addWidget(new ToneLabel(entry.label, DS::Text::status(), DS::Tone::tertiary, item));
        auto *value = new QLabel(item);
        value->setTextFormat(Qt::PlainText);
        value->setText(entry.value);
        value->setFont(DS::Text::body());
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        value->setCursor(Qt::IBeamCursor);
        // A long path or notice wraps at the page's width instead of widening
        // it. The height follows the wrapped lines at that width: a new
        // policy drops the one word wrap set, and the label then kept the
        // height of its narrower size hint, centring its text in blank lines.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        value->setSizePolicy(policy);
        // The entry's label is stored as the object name, which shownEntries reads back beside the
        // value.
        value->setObjectName(entry.label);
        stack->addWidget(value);
        m_entryColumn->addWidget(item);
    }
}

QList<std::pair<QString, QString>> AboutTab::shownEntries() const
{
    QList<std::pair<QString, QString>> list;
    // Pairs of each entry's label and value, in layout order.
    for (QLabel *value : valueLabels())
        list.append({value->objectName(), value->text()});
    return list;
}

QList<QLabel *> AboutTab::valueLabels() const
{
    QList<QLabel *> labels;
    for (int i = 0; i < m_entryColumn->count(); ++i) {
        if (QWidget *item = m_entryColumn->itemAt(i)->widget()) {
            // Each entry's value is taken as the second QLabel among its direct children, the one
            // created after the label; an entry with fewer is skipped.
            const auto found = item->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
            if (found.size() >= 2)
                labels.append(found.at(1));
        }
    }
    return labels;
}

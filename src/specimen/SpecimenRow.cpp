#include "SpecimenRow.h"

#include "design/Colors.h"
#include "design/RowHighlight.h"
#include "design/TextStyles.h"
#include "preferences/PreviewSettings.h"
#include "specimen/EditableSpecimen.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QPainter>

// One line of plain text in a text tone, cut with an ellipsis where it does
// not fit. Names and paths come from files: line breaks become spaces, and
// the text is isolated so that a bidi override inside it cannot reorder what
// follows; paths always read left to right.
class SpecimenRowLabel : public QWidget
{
public:
    SpecimenRowLabel(const QFont &font, DS::Tone tone, Qt::TextElideMode elide, bool path, QWidget *parent)
        : QWidget(parent), m_tone(tone), m_elide(elide), m_path(path)
    {
        setFont(font);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(path ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
        if (path)
            setLayoutDirection(Qt::LeftToRight);
    }

    QString text() const { return m_text; }
    void setText(QString text)
    {
        for (QChar &c : text)
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029)
                || c == QLatin1Char('\t'))
                c = QLatin1Char(' ');
        if (text == m_text)
            return;
        m_text = text;
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return QSize(metrics.horizontalAdvance(shown()) + 1, metrics.height());
    }
    QSize minimumSizeHint() const override { return QSize(0, QFontMetrics(font()).height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(DS::Colors::of(this).tone(m_tone));
        const QString elided = QFontMetrics(font()).elidedText(shown(), m_elide, width());
        QTextOption option(Qt::AlignLeading | Qt::AlignVCenter);
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(m_path ? Qt::LeftToRight : layoutDirection());
        painter.drawText(QRectF(rect()), elided, option);
    }

private:
    QString shown() const
    {
        // LRI ... PDI for paths, FSI ... PDI for names.
        return (m_path ? QChar(0x2066) : QChar(0x2068)) + m_text + QChar(0x2069);
    }

    QString m_text;
    DS::Tone m_tone;
    Qt::TextElideMode m_elide;
    bool m_path;
};

namespace {

constexpr int Spacing = 6;
constexpr int PaddingX = 6;
constexpr int PaddingY = 8;

} // namespace

SpecimenRow::SpecimenRow(PreviewSettings &preview, QWidget *parent)
    : QWidget(parent), m_preview(preview)
{
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(PaddingX, PaddingY, PaddingX, PaddingY);
    column->setSpacing(Spacing);

    m_specimen = new EditableSpecimen(preview, this);
    m_specimen->setPointSize(preview.size());
    m_specimen->onEditingChanged = [this](bool editing) {
        // The row first, then its owner.
        m_editing = editing;
        updateLabel();
        if (onEditingChanged) {
            const auto callback = onEditingChanged;
            callback(editing);
        }
    };
    column->addWidget(m_specimen);

    m_labelLine = new QWidget(this);
    m_labelLine->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *line = new QHBoxLayout(m_labelLine);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(Spacing);
    m_style = new SpecimenRowLabel(DS::Text::body(), DS::Tone::secondary, Qt::ElideRight, false, m_labelLine);
    // Secondary, not the faint tertiary: a path is read, and the tertiary
    // tone stands under 3:1 on both palettes.
    m_folder = new SpecimenRowLabel(DS::Text::status(), DS::Tone::secondary, Qt::ElideMiddle, true, m_labelLine);
    line->addWidget(m_style, 0, Qt::AlignVCenter);
    line->addWidget(m_folder, 1, Qt::AlignVCenter);
    column->addWidget(m_labelLine);

    connect(&preview, &PreviewSettings::sizeChanged, this, [this](double size) { m_specimen->setPointSize(size); });
    updateLabel();
}

SpecimenRow::~SpecimenRow()
{
    // The specimen tells the row when it goes while editing: let it go while
    // the row is still whole.
    delete m_specimen;
    m_specimen = nullptr;
}

void SpecimenRow::setFace(const FontRecord &face)
{
    m_face = face;
    m_specimen->setRecord(face);
    updateLabel();
}

void SpecimenRow::setFamilyName(const QString &name)
{
    m_specimen->setFamilyName(name);
}

void SpecimenRow::setShowLabel(bool show)
{
    m_showLabel = show;
    updateLabel();
}

void SpecimenRow::setShowsAdjustments(bool shows)
{
    m_specimen->setShowsAdjustments(shows);
}

void SpecimenRow::setFixedWrapHeight(bool fixed)
{
    m_specimen->setFixedWrapHeight(fixed);
}

void SpecimenRow::setShowsFilePath(bool shows)
{
    m_showsFilePath = shows;
    updateLabel();
}

void SpecimenRow::setOverlayFont(const std::optional<Font> &font)
{
    m_specimen->setOverlayFont(font);
}

void SpecimenRow::setTags(const SpecimenTags &tags)
{
    m_specimen->setTags(tags);
}

QString SpecimenRow::styleLabel() const
{
    return m_labelLine->isVisibleTo(this) ? m_style->text() : QString();
}

QString SpecimenRow::folderLabel() const
{
    return m_labelLine->isVisibleTo(this) && m_folder->isVisibleTo(this) ? m_folder->text() : QString();
}

QString SpecimenRow::folderText(const QString &filePath, const QString &homePath)
{
    const QString folder = QFileInfo(filePath).path();
    QString home = QDir::cleanPath(homePath);
    if (homePath.isEmpty() || home == QLatin1String("/"))
        return folder;
    // Whole components only: "/home/anna" is not inside "/home/ann".
    if (folder == home)
        return QStringLiteral("~");
    if (folder.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + folder.mid(home.size());
    return folder;
}

void SpecimenRow::updateLabel()
{
    if (!m_labelLine)
        return;
    m_labelLine->setVisible(m_showLabel && !m_editing);
    m_style->setText(m_face.styleName);
    m_folder->setVisible(m_showsFilePath);
    m_folder->setText(m_showsFilePath ? folderText(m_face.url, QDir::homePath()) : QString());
}

void SpecimenRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Never the selected tint: a row is hovered or plain.
    RowHighlight::paint(painter, QRectF(rect()), DS::Colors::of(this), m_hovering, false, HighlightRadius);
}

void SpecimenRow::refreshHover(const QWidget *atPointer)
{
    const bool hovering = atPointer && (atPointer == this || isAncestorOf(atPointer));
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    update();
}

void SpecimenRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovering = true;
    update();
}

void SpecimenRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovering = false;
    update();
}

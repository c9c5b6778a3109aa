/*
 * Builds a scrolling settings page of titled sections stacked top to bottom, with a stretch below
 * so they gather at the top. Each Section has a secondary-tone header, a group widget holding its
 * rows, and a word-wrapped footer hidden while empty. The Section filters the group's paint events
 * to draw a rounded, faintly filled ground with hairline dividers between visible rows. These use
 * tints of the palette's Text colour, so they follow light and dark. Rows come in through addRow
 * or addToggle, and each gets at least rowHeight of height.
 */
#include "app/SettingsForm.h"

#include "design/TextStyles.h"
#include "design/ToneLabel.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int rowHeight = 34;
constexpr int groupRadius = 8;

// The palette's Text colour at `alpha`, so the tints over the window ground follow light and dark
// palettes.
QColor primary(const QWidget *widget, qreal alpha)
{
    QColor colour = widget->palette().color(QPalette::Text);
    colour.setAlphaF(alpha);
    return colour;
}

} // namespace

SettingsForm::SettingsForm(QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // A resizable content widget tracks the viewport's width; with the horizontal bar off, rows
    // fit that width instead of scrolling sideways.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(20, 16, 20, 20);
    m_sections = new QVBoxLayout;
    m_sections->setSpacing(18);
    outer->addLayout(m_sections);
    // The stretch keeps the sections at the top when they are shorter than the viewport.
    outer->addStretch(1);
    setWidget(content);
    // The page shows the window's ground, not the viewport's base colour.
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
}

// The section goes to the bottom of the page; the pointer is returned so rows can be added to it.
SettingsForm::Section *SettingsForm::addSection(const QString &header, const QString &footer)
{
    auto *section = new Section(header, footer);
    m_sections->addWidget(section);
    return section;
}

SettingsForm::Section::Section(const QString &header, const QString &footer, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *title = new ToneLabel(header, DS::Text::semibold(DS::Text::callout()), ToneLabel::Tone::secondary);
    title->setContentsMargins(4, 0, 0, 0);
    layout->addWidget(title);

    // The group paints its own rounded ground and the dividers.
    m_group = new QWidget;
    // The group is a plain QWidget; its ground and dividers are drawn in this Section's
    // eventFilter.
    m_group->installEventFilter(this);
    m_rows = new QVBoxLayout(m_group);
    // The 12 px side margins match the 12 px inset of the dividers.
    m_rows->setContentsMargins(12, 0, 12, 0);
    m_rows->setSpacing(0);
    layout->addWidget(m_group);

    m_footer = new ToneLabel(footer, DS::Text::status(), ToneLabel::Tone::secondary);
    m_footer->setWordWrap(true);
    m_footer->setContentsMargins(4, 0, 4, 0);
    // An empty footer is hidden so it takes no room under the group.
    m_footer->setVisible(!footer.isEmpty());
    layout->addWidget(m_footer);
}

void SettingsForm::Section::addRow(QWidget *widget)
{
    // Rows may be taller, but none is shorter than rowHeight (34 px).
    widget->setMinimumHeight(rowHeight);
    m_rows->addWidget(widget);
}

void SettingsForm::Section::addRow(const QString &label, QWidget *control)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    // 4 px above and below around the label and the right-aligned control.
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(new ToneLabel(label, DS::Text::body()));
    layout->addStretch(1);
    layout->addWidget(control);
    addRow(row);
}

QCheckBox *SettingsForm::Section::addToggle(const QString &label, const QString &name)
{
    auto *box = new QCheckBox(label);
    box->setObjectName(name);
    box->setFont(DS::Text::body());
    addRow(box);
    return box;
}

void SettingsForm::Section::setFooter(const QString &footer)
{
    // Text is set only when it changes; visibility always follows whether the footer is empty.
    if (m_footer->text() != footer)
        m_footer->setText(footer);
    m_footer->setVisible(!footer.isEmpty());
}

bool SettingsForm::Section::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_group && event->type() == QEvent::Paint) {
        QPainter painter(m_group);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half a pixel so the 1 px border falls on pixel centres and stays inside the
        // group.
        const QRectF bounds = QRectF(m_group->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(primary(m_group, 0.1), 1));
        painter.setBrush(primary(m_group, 0.04));
        painter.drawRoundedRect(bounds, groupRadius, groupRadius);
        painter.setPen(QPen(primary(m_group, 0.08), 1));
        bool first = true;
        // A divider goes at the top of each visible row except the first; hidden rows and
        // non-widget items are skipped. Example: rows A (hidden), B, C give one line, above C.
        for (int i = 0; i < m_rows->count(); ++i) {
            const QWidget *row = m_rows->itemAt(i)->widget();
            if (!row || row->isHidden())
                continue;
            if (!first) {
                const qreal y = row->geometry().top() + 0.5;
                painter.drawLine(QPointF(12, y), QPointF(m_group->width() - 12, y));
            }
            first = false;
        }
    }
    // The base filter passes the paint on, so the group's own painting still runs after this
    // ground is drawn.
    return QWidget::eventFilter(watched, event);
}

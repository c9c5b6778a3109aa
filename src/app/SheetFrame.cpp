/*
 * Builds the shared sheet layout once, in the constructor: a header row with the title and Done,
 * which accepts, then a divider, then a frameless scroll area taking all the remaining height.
 * Content goes into m_column, which sits above a stretch, so short content stays at the top.
 * contentWidth reports the width those blocks get.
 */
#include "app/SheetFrame.h"

#include "design/TextStyles.h"
#include "design/ToneLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

SheetFrame::SheetFrame(const QString &title, const QSize &size, int spacing, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    // Window-modal: it blocks only the window it is a child of, not the whole application.
    setWindowModality(Qt::WindowModal);
    setFixedSize(size);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 14, 20, 14);
    auto *heading = new ToneLabel(title, DS::Text::headline());
    heading->setObjectName(QStringLiteral("sheetTitle"));
    header->addWidget(heading);
    header->addStretch(1);
    auto *done = new QPushButton(QStringLiteral("Done"));
    done->setObjectName(QStringLiteral("doneButton"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    header->addWidget(done);
    outer->addLayout(header);

    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    outer->addWidget(divider);

    m_scrollArea = new QScrollArea;
    m_scrollArea->setObjectName(QStringLiteral("sheetScrollArea"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // With a resizable widget and no horizontal scroll bar, the content is kept as wide as the
    // viewport and never scrolls sideways.
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Blocks stack from the top; what the viewport has left stays below them.
    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(20, 20, 20, 20);
    m_column = new QVBoxLayout;
    m_column->setSpacing(spacing);
    contentLayout->addLayout(m_column);
    contentLayout->addStretch(1);
    m_scrollArea->setWidget(content);
    outer->addWidget(m_scrollArea, 1);
}

int SheetFrame::contentWidth() const
{
    // Reads the insets from the content layout, so it follows if those margins change; a sheet 560
    // wide gives 560 − 20 − 20 = 520.
    const QMargins insets = m_scrollArea->widget()->layout()->contentsMargins();
    // The scroll bar lies over the right inset, so it takes none of the width.
    return width() - insets.left() - insets.right();
}

#include "mainwindow/IndexingView.h"

#include "library/Library.h"
#include "mainwindow/BrowserState.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

IndexingView::IndexingView(Library &library, QWidget *parent)
    : QWidget(parent), m_library(library), m_progress(new QProgressBar(this)), m_detail(new QLabel(this))
{
    setObjectName(QStringLiteral("indexingView"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto *title = new QLabel(QStringLiteral("Reading Fonts"), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(15);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);

    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(280);
    m_progress->setFixedHeight(6);

    m_detail->setObjectName(QStringLiteral("indexingDetail"));
    m_detail->setAlignment(Qt::AlignCenter);
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setForegroundRole(QPalette::PlaceholderText);

    auto *note = new QLabel(QStringLiteral("This happens once. Every later start reads the saved index instead."), this);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    note->setFixedWidth(340);
    QPalette notePalette = note->palette();
    QColor tertiary = notePalette.color(QPalette::Text);
    tertiary.setAlphaF(0.25);
    notePalette.setColor(QPalette::WindowText, tertiary);
    note->setPalette(notePalette);

    auto *column = new QVBoxLayout(this);
    column->setSpacing(14);
    column->addStretch(1);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(m_progress, 0, Qt::AlignHCenter);
    column->addWidget(m_detail, 0, Qt::AlignHCenter);
    column->addWidget(note, 0, Qt::AlignHCenter);
    column->addStretch(1);

    for (auto signal : {&Library::scanFractionChanged, &Library::filesReadChanged, &Library::filesTotalChanged})
        connect(&m_library, signal, this, &IndexingView::refresh);
    refresh();
}

QString IndexingView::detail() const
{
    return m_detail->text();
}

void IndexingView::refresh()
{
    m_progress->setValue(int(std::lround(std::clamp(m_library.scanFraction(), 0.0, 1.0) * 1000)));
    m_detail->setText(BrowserState::indexingDetail(m_library.filesRead(), m_library.filesTotal()));
}

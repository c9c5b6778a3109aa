#include "mainwindow/IndexingView.h"

#include "design/TextStyles.h"
#include "design/ToneLabel.h"
#include "library/Library.h"
#include "mainwindow/BrowserState.h"

#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

IndexingView::IndexingView(Library &library, QWidget *parent)
    : QWidget(parent), m_library(library), m_progress(new QProgressBar(this)),
      m_detail(new ToneLabel(QString(), DS::Text::body(), ToneLabel::Tone::secondary, this))
{
    setObjectName(QStringLiteral("indexingView"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto *title = new ToneLabel(QStringLiteral("Reading Fonts"), DS::Text::semibold(DS::Text::title3()),
                                ToneLabel::Tone::primary, this);
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(280, 6);
    m_detail->setObjectName(QStringLiteral("indexingDetail"));
    auto *note = new ToneLabel(QStringLiteral("This happens once. Every later start reads the saved index instead."),
                               DS::Text::body(), ToneLabel::Tone::secondary, this);
    // Secondary, not the faint tertiary: the note is read, and the tertiary
    // tone stands under 3:1 on both palettes.
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    note->setFixedWidth(340);
    // A centred wrapped label gets no height for its width from the layout.
    note->setFixedHeight(note->heightForWidth(340));

    auto *column = new QVBoxLayout(this);
    column->setSpacing(14);
    column->addStretch(1);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(m_progress, 0, Qt::AlignHCenter);
    column->addWidget(m_detail, 0, Qt::AlignHCenter);
    column->addWidget(note, 0, Qt::AlignHCenter);
    column->addStretch(1);

    for (auto signal : {&Library::scanFractionChanged, &Library::filesReadChanged, &Library::filesTotalChanged,
                        &Library::scanningChanged})
        connect(&m_library, signal, this, [this] {
            // The counters go back to 0 as the last scan ends, while its
            // families are still being built: the view keeps what was read.
            if (!m_library.scanning().isEmpty())
                refresh();
        });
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

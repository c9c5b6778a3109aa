#include "mainwindow/EmptyStateView.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

EmptyStateView::EmptyStateView(QWidget *parent)
    : QWidget(parent), m_symbol(new QLabel(this)), m_title(new QLabel(this)), m_description(new QLabel(this)),
      m_button(new QPushButton(this))
{
    setObjectName(QStringLiteral("emptyState"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);

    m_symbol->setObjectName(QStringLiteral("emptyStateSymbol"));
    m_symbol->setFixedSize(48, 48);
    m_symbol->setAlignment(Qt::AlignCenter);
    m_title->setObjectName(QStringLiteral("emptyStateTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(17);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_description->setObjectName(QStringLiteral("emptyStateDescription"));
    m_description->setTextFormat(Qt::PlainText);
    m_description->setWordWrap(true);
    m_description->setAlignment(Qt::AlignCenter);
    m_description->setFixedWidth(380);
    m_description->setForegroundRole(QPalette::PlaceholderText);
    m_button->setObjectName(QStringLiteral("emptyStateButton"));
    m_button->setFocusPolicy(Qt::TabFocus);

    auto *column = new QVBoxLayout(this);
    // The status bar lies over the foot of the browser.
    column->setContentsMargins(24, 24, 24, 44);
    column->setSpacing(10);
    column->addStretch(1);
    column->addWidget(m_symbol, 0, Qt::AlignHCenter);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    column->addWidget(m_description, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    column->addStretch(1);

    connect(m_button, &QPushButton::clicked, this, [this] { emit actionTriggered(m_state.action); });
}

void EmptyStateView::setState(const BrowserState::EmptyState &state)
{
    m_state = state;
    m_title->setText(state.title);
    m_description->setText(state.description);
    m_description->setVisible(!state.description.isEmpty());
    QString label = state.button;
    m_button->setText(label.replace(QLatin1Char('&'), QStringLiteral("&&")));
    m_button->setVisible(!state.button.isEmpty());
    m_button->setDefault(state.prominentButton);
    refreshSymbol();
}

void EmptyStateView::refreshSymbol()
{
    // The design system's symbol table draws these; until then the state
    // shows no symbol.
    m_symbol->clear();
}

void EmptyStateView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        refreshSymbol();
    QWidget::changeEvent(event);
}

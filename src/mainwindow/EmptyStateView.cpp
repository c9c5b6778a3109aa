/*
 * Builds the browser's empty-state panel as a centred column of symbol, title, wrapped description
 * and button, and fills it from a BrowserState::EmptyState in setState(). The whole state is kept,
 * so a click on the button reports the action of the latest state, and refreshButton() can apply
 * the prominent look again whenever the palette changes.
 */
#include "mainwindow/EmptyStateView.h"

#include "design/ProminentButton.h"
#include "design/SymbolView.h"
#include "design/Symbols.h"
#include "design/TextStyles.h"
#include "design/ToneLabel.h"

#include <QEvent>
#include <QPushButton>
#include <QVBoxLayout>

EmptyStateView::EmptyStateView(QWidget *parent)
    : QWidget(parent), m_symbol(new SymbolView(QString(), SymbolSize, SymbolView::Tone::secondary, this)),
      m_title(new ToneLabel(QString(), DS::Text::semibold(DS::Text::title2()), ToneLabel::Tone::primary, this)),
      m_description(new ToneLabel(QString(), DS::Text::body(), ToneLabel::Tone::secondary, this)),
      m_button(new QPushButton(this))
{
    setObjectName(QStringLiteral("emptyState"));
    setAutoFillBackground(true);
    // Filled with the palette's Base colour, so the panel covers whatever lies behind it.
    setBackgroundRole(QPalette::Base);

    m_symbol->setObjectName(QStringLiteral("emptyStateSymbol"));
    m_title->setObjectName(QStringLiteral("emptyStateTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_description->setObjectName(QStringLiteral("emptyStateDescription"));
    m_description->setWordWrap(true);
    m_description->setAlignment(Qt::AlignCenter);
    // A fixed width of 380 makes the text wrap at the same measure at any window width, and gives
    // setState() a known width to measure the height for.
    m_description->setFixedWidth(380);
    m_button->setObjectName(QStringLiteral("emptyStateButton"));
    // Reachable with Tab, but a mouse click does not give it the focus.
    m_button->setFocusPolicy(Qt::TabFocus);

    auto *column = new QVBoxLayout(this);
    // The status bar lies over the foot of the browser.
    column->setContentsMargins(24, 24, 24, 44);
    column->setSpacing(8);
    // Equal stretches above and below keep the group centred vertically.
    column->addStretch(1);
    column->addWidget(m_symbol, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    column->addWidget(m_description, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // Reads m_state when clicked, not when connected, so it always reports the action of the
    // latest setState().
    connect(m_button, &QPushButton::clicked, this, [this] { emit actionTriggered(m_state.action); });
}

QString EmptyStateView::symbol() const
{
    return m_symbol->symbol();
}

void EmptyStateView::setState(const BrowserState::EmptyState &state)
{
    m_state = state;
    // A state names at most a newer symbol and the older one beside it.
    m_symbol->setSymbol(state.symbols.size() > 1 ? availableSymbol({state.symbols.at(0), state.symbols.at(1)})
                                                 : state.symbols.value(0));
    m_title->setText(state.title);
    m_description->setText(state.description);
    // A centred wrapped label gets no height for its width from the layout.
    m_description->setFixedHeight(m_description->heightForWidth(m_description->width()));
    // Hidden when empty, so the layout gives it no room.
    m_description->setVisible(!state.description.isEmpty());
    QString label = state.button;
    // Ampersands are doubled so they show as written instead of marking a mnemonic, e.g. "Fonts &
    // Styles" becomes "Fonts && Styles"; only the copy changes, so state.button on the next line
    // is untested by this.
    m_button->setText(label.replace(QLatin1Char('&'), QStringLiteral("&&")));
    m_button->setVisible(!state.button.isEmpty());
    // Example: a label whose hint is 80 wide gets a button at least 104 by 28.
    m_button->setMinimumSize(m_button->sizeHint().width() + 24, 28);
    refreshButton();
}

void EmptyStateView::refreshButton()
{
    DS::makeProminent(m_button, m_state.prominentButton);
}

void EmptyStateView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A palette change, such as a switch between light and dark, needs the prominent colours
    // applied again.
    if (event->type() == QEvent::PaletteChange)
        refreshButton();
}

/*
 * Builds the toolbar search field: a magnifying-glass symbol, a frameless line edit and a clear
 * button in one row, painted on the search-field chrome. User edits go straight to
 * Library::setSearchText(). The library's searchTextChanged signal comes back through
 * followLibrary(), which syncs the edit and shows the clear button only while there is text.
 */
#include "mainwindow/SearchField.h"

#include "design/Chrome.h"
#include "design/Colors.h"
#include "design/SymbolView.h"
#include "design/Symbols.h"
#include "design/TextStyles.h"
#include "library/Library.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

namespace {

// A field's edit is drawn on the chrome, not on a box of its own.
void makeTransparent(QLineEdit *edit)
{
    edit->setFrame(false);
    QPalette palette = edit->palette();
    // A transparent base lets the chrome painted by SearchField show through the edit.
    palette.setColor(QPalette::Base, Qt::transparent);
    edit->setPalette(palette);
    edit->setAutoFillBackground(false);
}

} // namespace

SearchField::SearchField(Library &library, QWidget *parent)
    : QWidget(parent), m_library(library), m_edit(new QLineEdit(this)), m_clear(new QToolButton(this))
{
    setObjectName(QStringLiteral("searchField"));
    setFixedSize(Width, 28);
    // The symbol size follows the body text size, and the clear button is sized 2 px around it.
    const int symbol = int(DS::Symbols::pixelSize(DS::Text::body().pixelSize()));
    auto *glass = new SymbolView(QStringLiteral("magnifyingglass"), symbol, SymbolView::Tone::secondary, this);
    m_edit->setObjectName(QStringLiteral("searchEdit"));
    m_edit->setPlaceholderText(QStringLiteral("Search"));
    m_edit->setFont(DS::Text::body());
    makeTransparent(m_edit);
    m_clear->setObjectName(QStringLiteral("searchClear"));
    m_clear->setToolTip(QStringLiteral("Clear the search"));
    m_clear->setAccessibleName(QStringLiteral("Clear the search"));
    m_clear->setAutoRaise(true);
    // Clicking clear must not take keyboard focus away from the edit.
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setCursor(Qt::ArrowCursor);
    m_clear->setIcon(DS::Symbols::icon(QStringLiteral("xmark.circle.fill"), DS::Tone::tertiary));
    m_clear->setIconSize(QSize(symbol - 2, symbol - 2));
    m_clear->setFixedSize(symbol + 2, symbol + 2);
    m_clear->setVisible(false);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, SearchFieldChrome::VerticalPadding, 6, SearchFieldChrome::VerticalPadding);
    row->setSpacing(5);
    row->addWidget(glass);
    row->addWidget(m_edit, 1);
    row->addWidget(m_clear);

    // textEdited fires only for user input, so the setText() in followLibrary() does not loop back
    // into the library.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &text) { m_library.setSearchText(text); });
    // The edit itself empties when the library signals the change back.
    connect(m_clear, &QToolButton::clicked, this, [this] { m_library.setSearchText(QString()); });
    connect(&m_library, &Library::searchTextChanged, this, &SearchField::followLibrary);
    // Shows a search text the library already holds when the field is built.
    followLibrary();
}

void SearchField::followLibrary()
{
    const QString &text = m_library.searchText();
    // Setting the same text again would move the cursor to the end.
    if (m_edit->text() != text)
        m_edit->setText(text);
    m_clear->setVisible(!text.isEmpty());
}

void SearchField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const DS::Colors colors = DS::Colors::of(this);
    // Both chrome layers are drawn in the widget's own paint event, under its child widgets.
    SearchFieldChrome::paintBehind(painter, rect(), colors);
    SearchFieldChrome::paintOver(painter, rect(), colors);
}

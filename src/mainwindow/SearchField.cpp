#include "mainwindow/SearchField.h"

#include "library/Library.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

SearchField::SearchField(Library &library, QWidget *parent)
    : QWidget(parent), m_library(library), m_edit(new QLineEdit(this)), m_clear(new QToolButton(this))
{
    setObjectName(QStringLiteral("searchField"));
    setFixedWidth(Width);
    m_edit->setObjectName(QStringLiteral("searchEdit"));
    m_edit->setPlaceholderText(QStringLiteral("Search"));
    m_edit->setFrame(false);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_clear->setObjectName(QStringLiteral("searchClear"));
    m_clear->setToolTip(QStringLiteral("Clear the search"));
    m_clear->setAutoRaise(true);
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setText(QStringLiteral("×"));
    m_clear->setVisible(false);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 3, 10, 3);
    row->setSpacing(5);
    row->addWidget(m_edit, 1);
    row->addWidget(m_clear);

    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &text) { m_library.setSearchText(text); });
    connect(m_clear, &QToolButton::clicked, this, [this] { m_library.setSearchText(QString()); });
    connect(&m_library, &Library::searchTextChanged, this, &SearchField::followLibrary);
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

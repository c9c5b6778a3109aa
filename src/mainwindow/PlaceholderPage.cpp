/*
 * Shows a family's name and a comma-separated list of its style names stacked at the top of a page
 * on the base background. The constructor builds both labels and fills them through setFamily(),
 * which also handles later updates and emits titleChanged() only when the name actually differs.
 */
#include "mainwindow/PlaceholderPage.h"

#include "design/TextStyles.h"
#include "design/ToneLabel.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const FontFamily &family, QWidget *parent)
    : FamilyPageView(parent),
      m_name(new ToneLabel(QString(), DS::Text::semibold(DS::Text::title2()), ToneLabel::Tone::primary, this)),
      m_styles(new ToneLabel(QString(), DS::Text::body(), ToneLabel::Tone::secondary, this))
{
    setObjectName(QStringLiteral("familyPage"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    m_name->setObjectName(QStringLiteral("familyPageName"));
    m_styles->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(8);
    layout->addWidget(m_name);
    layout->addWidget(m_styles);
    layout->addStretch(1);
    setFamily(family);
}

void PlaceholderPage::setFamily(const FontFamily &family)
{
    // Compared before m_family is replaced, because title() returns the stored name.
    const bool renamed = family.name != m_family.name;
    m_family = family;
    // Newlines in the name become spaces so the title stays on one line.
    m_name->setText(QString(family.name).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    QStringList styles;
    // Style names appear in face order; a family without faces shows empty text.
    for (const FontRecord &face : family.faces)
        styles.append(face.styleName);
    m_styles->setText(styles.join(QStringLiteral(", ")));
    if (renamed)
        emit titleChanged();
}

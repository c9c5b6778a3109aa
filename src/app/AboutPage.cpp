#include "app/AboutPage.h"

#include "design/TextStyles.h"
#include "design/ToneLabel.h"
#include "preferences/ViewOptions.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

using Tone = ToneLabel::Tone;

// A button drawn as a link: its text in the link colour, no frame, a hand
// cursor, underlined while hovered.
class LinkButton : public QAbstractButton
{
public:
    LinkButton(const QString &text, const QString &name)
    {
        setText(text);
        setObjectName(name);
        setFont(DS::Text::status());
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 4, metrics.height() + 2};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QFont shown = font();
        shown.setUnderline(underMouse());
        painter.setFont(shown);
        painter.setPen(palette().color(QPalette::Link));
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (hasFocus()) {
            QColor ring = palette().color(QPalette::Highlight);
            ring.setAlphaF(0.5);
            painter.setPen(ring);
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }
};

ToneLabel *centred(const QString &text, const QFont &font, Tone tone)
{
    auto *label = new ToneLabel(text, font, tone);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

// The open-source box: a faint rounded ground behind its contents.
class OpenSourceBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::Text);
        fill.setAlphaF(0.04);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(rect(), 10, 10);
    }
};

void addCentred(QVBoxLayout *layout, QWidget *widget)
{
    layout->addWidget(widget, 0, Qt::AlignHCenter);
}

} // namespace

QString AboutPage::versionLine()
{
    const QString version = QCoreApplication::applicationVersion();
    return QStringLiteral("Version ") + (version.isEmpty() ? QStringLiteral("\u2014") : version);
}

QString AboutPage::websiteUrl()
{
    return QStringLiteral(FONTLARK_WEBSITE_URL);
}

AboutPage::AboutPage(ViewOptions &options, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addStretch(1);

    auto *icon = new QLabel;
    icon->setObjectName(QStringLiteral("appIcon"));
    icon->setPixmap(QGuiApplication::windowIcon().pixmap(QSize(96, 96), devicePixelRatioF()));
    icon->setFixedSize(96, 96);
    addCentred(layout, icon);
    addCentred(layout, new ToneLabel(QStringLiteral("Fontlark"), DS::Text::semibold(DS::Text::title2())));
    auto *version = new ToneLabel(versionLine(), DS::Text::status(), Tone::secondary);
    version->setObjectName(QStringLiteral("version"));
    addCentred(layout, version);
    auto *whatsNew = new LinkButton(QStringLiteral("What's new"), QStringLiteral("whatsNew"));
    connect(whatsNew, &LinkButton::clicked, &options,
            [&options] { options.setChangelogRequests(options.changelogRequests() + 1); });
    addCentred(layout, whatsNew);

    auto *credit = new QVBoxLayout;
    credit->setSpacing(4);
    credit->setContentsMargins(0, 12, 0, 0);
    credit->addWidget(centred(QStringLiteral("Designed & built by Orwen Daske"), DS::Text::status(), Tone::primary));
    const QUrl site(websiteUrl());
    if (site.isValid() && !site.host().isEmpty()) {
        auto *link = new LinkButton(site.host(), QStringLiteral("website"));
        connect(link, &LinkButton::clicked, this, [site] { QDesktopServices::openUrl(site); });
        credit->addWidget(link, 0, Qt::AlignHCenter);
    }
    layout->addLayout(credit);
    layout->addStretch(1);

    auto *box = new OpenSourceBox;
    auto *boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(12, 12, 12, 12);
    boxLayout->setSpacing(12);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(new ToneLabel(QStringLiteral("Built on open source"), DS::Text::semibold(DS::Text::callout())));
    auto *note = new ToneLabel(QStringLiteral("Built with Qt, FreeType, HarfBuzz and fontconfig. "
                                              "The built-in collection is open-licensed type."),
                               DS::Text::status(), Tone::secondary);
    note->setWordWrap(true);
    text->addWidget(note);
    boxLayout->addLayout(text, 1);
    auto *licences = new QPushButton(QStringLiteral("Licences…"));
    licences->setObjectName(QStringLiteral("licences"));
    connect(licences, &QPushButton::clicked, &options,
            [&options] { options.setLicencesRequests(options.licencesRequests() + 1); });
    boxLayout->addWidget(licences, 0, Qt::AlignTop);
    auto *boxRow = new QHBoxLayout;
    boxRow->setContentsMargins(20, 0, 20, 12);
    boxRow->addWidget(box);
    layout->addLayout(boxRow);

    auto *thanks = new QVBoxLayout;
    thanks->setSpacing(4);
    thanks->setContentsMargins(40, 0, 40, 16);
    QFont small = DS::Text::status();
    thanks->addWidget(centred(QStringLiteral("Thanks"), DS::Text::semibold(small), Tone::tertiary));
    thanks->addWidget(centred(QStringLiteral("Substyle tags come from Fontlark's own catalogue of open-licensed "
                                             "families and from measuring each font's letterforms."),
                              small, Tone::secondary));
    thanks->addWidget(centred(QStringLiteral("Fonts are read where they sit \u2014 thanks to every foundry whose "
                                             "work passes through here."),
                              small, Tone::secondary));
    layout->addLayout(thanks);
}

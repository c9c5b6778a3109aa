/*
 * Builds the licences sheet: for each entry of entries(), in order, it reads that entry's licence
 * texts from the resources, joins them, and stacks a titled block with the entry's one-line
 * description and one LicenceText into the SheetFrame's column; a last block notes the fonts'
 * licences. LicenceText is a read-only QTextEdit sized once to its whole text at the content
 * width, so the sheet's own scrolling carries it. It takes its secondary text colour from its
 * parent's palette again whenever its palette changes.
 */
#include "app/LicencesSheet.h"

#include "design/TextStyles.h"
#include "design/ToneLabel.h"
#include "app/Utf8Text.h"

#include <QApplication>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtMath>

namespace {

using Tone = ToneLabel::Tone;

// A licence text: tens of kilobytes, selectable for copying, as tall as
// its lines (the sheet scrolls, not the text). A read-only text view laid
// out once at the sheet's fixed width: a selectable QLabel lays the whole
// text out two or three times for every width a layout asks about, which
// kept the sheet from opening in a tenth of a second. Drawn in the
// secondary tone, worked out again when the palette changes.
class LicenceText : public QTextEdit
{
public:
    // The caller gives the width (the sheet's contentWidth()), so lines wrap at that pixel width
    // and the height is measured only once, after the text is set.
    LicenceText(const QString &text, const QFont &font, int width)
    {
        setObjectName(QStringLiteral("licenceText"));
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Both scroll bars stay off because the widget is made exactly as tall as its document at
        // the end of the constructor.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setContextMenuPolicy(Qt::DefaultContextMenu);
        viewport()->setAutoFillBackground(false);
        // With no document margin, the text lines up with the block's other labels and the
        // measured height holds only the lines.
        document()->setDocumentMargin(0);
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        setLineWrapColumnOrWidth(width);
        setFont(font);
        applyTone();
        setPlainText(text);
        // The document size is read after setPlainText, so it reflects the text wrapped at
        // `width`; qCeil rounds a fractional height up so the last line is not clipped.
        setFixedSize(width, qCeil(document()->size().height()));
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QTextEdit::changeEvent(event);
        // applyTone's own setPalette sends a PaletteChange; m_applying stops that event from
        // calling applyTone again.
        if (event->type() == QEvent::PaletteChange && !m_applying)
            applyTone();
    }

    // The page scrolls over the text: wheel turns go to the sheet.
    void wheelEvent(QWheelEvent *event) override { event->ignore(); }

private:
    // Only Text is set on the new palette, so the widget's other roles still come from its parent.
    // The colour is worked out from the parent's palette, not the widget's own, which this
    // overwrites; with no parent yet (as in the constructor) the application palette is used.
    void applyTone()
    {
        const QWidget *above = parentWidget();
        const QPalette inherited = above ? above->palette() : QApplication::palette();
        m_applying = true;
        QPalette own;
        own.setColor(QPalette::Text, ToneLabel::colour(inherited, ToneLabel::Tone::secondary));
        setPalette(own);
        m_applying = false;
    }

    bool m_applying = false;
};

// A word-wrapped ToneLabel, used for each entry's description line and for the fonts note.
ToneLabel *wrapped(const QString &text, const QFont &font, Tone tone)
{
    auto *label = new ToneLabel(text, font, tone);
    label->setWordWrap(true);
    return label;
}

// Stacks a semibold title3 heading above `parts`, 8 px apart and with no margins, so the column
// alone spaces the blocks.
QWidget *block(const QString &name, const QList<QWidget *> &parts)
{
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new ToneLabel(name, DS::Text::semibold(DS::Text::title3())));
    for (QWidget *part : parts)
        layout->addWidget(part);
    return widget;
}

} // namespace

// Built once, on the first call, and returned by reference; its order is the order of the blocks
// on the sheet.
const QList<LicencesSheet::Entry> &LicencesSheet::entries()
{
    static const QList<Entry> list{
        {QStringLiteral("Qt"),
         QStringLiteral("The application framework, by The Qt Company and the Qt Project, used under the GNU "
                        "Lesser General Public License 3.0 and the GNU General Public License 3.0 it adds to."),
         {QStringLiteral("Qt"), QStringLiteral("LGPL-3.0"), QStringLiteral("GPL-3.0")}},
        {QStringLiteral("FreeType"),
         QStringLiteral("Reads and draws the glyphs of every font, under the FreeType License. Portions of this "
                        "software are copyright © 2022 The FreeType Project (www.freetype.org). All rights "
                        "reserved."),
         {QStringLiteral("FreeType")}},
        {QStringLiteral("HarfBuzz"),
         QStringLiteral("Shapes the text of every specimen, by Behdad Esfahbod and the HarfBuzz contributors, "
                        "under the MIT licence."),
         {QStringLiteral("HarfBuzz")}},
        {QStringLiteral("fontconfig"),
         QStringLiteral("Finds the fonts of this computer and makes activated fonts reach your other programs, "
                        "by Keith Packard and the fontconfig contributors, under an MIT-style licence."),
         {QStringLiteral("fontconfig")}},
        {QStringLiteral("WOFF2 and Brotli"),
         QStringLiteral("Unpack web fonts in the WOFF2 format, by the WOFF2 Authors, Google Inc. and the Brotli "
                        "Authors, under the MIT licence."),
         {QStringLiteral("WOFF2"), QStringLiteral("Brotli")}},
        {QStringLiteral("OpenSSL 3"),
         QStringLiteral("Secures connections over HTTPS and checks the signatures of updates, by the OpenSSL "
                        "Project Authors, under the Apache License 2.0."),
         {QStringLiteral("OpenSSL"), QStringLiteral("Apache-2.0")}},
        {QStringLiteral("Adwaita icon theme"),
         QStringLiteral("The symbols of the interface, by the GNOME Project, under the Creative Commons "
                        "Attribution-ShareAlike 3.0 licence or the GNU LGPL 3.0 (its text is given with Qt)."),
         {QStringLiteral("Adwaita"), QStringLiteral("CC-BY-SA-3.0")}},
    };
    return list;
}

QString LicencesSheet::missingText()
{
    return QStringLiteral("The licence text is missing from this build.");
}

QString LicencesSheet::textAt(const QString &path)
{
    // Used whenever readFile gives no value, so the sheet always shows some text for each file.
    return Utf8Text::readFile(path).value_or(missingText());
}

QString LicencesSheet::text(const QString &file)
{
    // For example, file "LGPL-3.0" reads the resource ":/licences/LGPL-3.0.txt".
    return textAt(QStringLiteral(":/licences/") + file + QStringLiteral(".txt"));
}

LicencesSheet::LicencesSheet(QWidget *parent)
    : SheetFrame(QStringLiteral("Open Source Licences"), QSize(560, 560), 24, parent)
{
    setObjectName(QStringLiteral("licencesSheet"));
    for (const Entry &entry : entries()) {
        QStringList texts;
        for (const QString &file : entry.files)
            texts.append(text(file).trimmed());
        auto *licence = new LicenceText(texts.join(QStringLiteral("\n\n\n")), DS::Text::monospaced(), contentWidth());
        QWidget *widget = block(entry.name, {wrapped(entry.line, DS::Text::callout(), Tone::secondary), licence});
        // Each block is named after its entry, for example "licence:WOFF2 and Brotli".
        widget->setObjectName(QStringLiteral("licence:") + entry.name);
        column()->addWidget(widget);
    }
    // The fonts note follows every software entry and carries no licence text of its own.
    column()->addWidget(block(
        QStringLiteral("The fonts"),
        {wrapped(QStringLiteral("The built-in collection is open-licensed type, most of it under the SIL Open Font "
                                "License. Each family carries its own licence, shown on the family's About tab."),
                 DS::Text::callout(), Tone::secondary)}));
}

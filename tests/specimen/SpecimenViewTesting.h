// Helpers of the live specimen view tests: the caret notation ("Ham|burg",
// "Ham^bu|rg" with the anchor at ^), keys by name, a shown window holding one
// view, and rendering a view onto a transparent image.
#pragma once

#include "TestSupport.h"

#include "platform/text/Font.h"
#include "platform/text/FontFile.h"
#include "preferences/ViewOptions.h"
#include "specimen/SpecimenTextView.h"

#include <QImage>
#include <QKeySequence>
#include <QTest>
#include <QWidget>

#include <functional>

namespace SpecimenViewTesting {

// The box fixture: H advance 60 (ink 5..55), I 30, x and p 50, space 30 per
// 100 points; cap height 70; covers only H, I, x, p and the space.
inline Font boxFont(double size)
{
    return Font::open(FontFile::read(TestSupport::fixture("SpecimenBox.ttf")).descriptors().first(), size);
}

inline Font systemFont(const QString &file, double size, const VariationSettings &variations = {},
                       const FeatureSettings &features = {})
{
    const QList<FontDescriptor> faces = FontFile::read(file).descriptors();
    return faces.isEmpty() ? Font() : Font::open(faces.first(), size, variations, features);
}

struct Marked {
    QString text;
    int anchor = 0;
    int caret = 0;
};

// "Ham^bu|rg": text "Hamburg", anchor 3, caret 5; without ^ the anchor is the caret.
inline Marked parse(const QString &marked)
{
    Marked m;
    int anchor = -1;
    for (QChar c : marked) {
        if (c == QLatin1Char('|'))
            m.caret = int(m.text.size());
        else if (c == QLatin1Char('^'))
            anchor = int(m.text.size());
        else
            m.text += c;
    }
    m.anchor = anchor < 0 ? m.caret : anchor;
    return m;
}

inline QString show(const SpecimenTextView &view)
{
    QString s = view.text();
    const int anchor = view.anchorPosition();
    const int caret = view.caretPosition();
    if (anchor == caret)
        return s.insert(caret, QLatin1Char('|'));
    if (anchor > caret)
        return s.insert(anchor, QLatin1Char('^')).insert(caret, QLatin1Char('|'));
    return s.insert(caret, QLatin1Char('|')).insert(anchor, QLatin1Char('^'));
}

// "Ctrl+Left", "Shift+Home", or "type:abc" for typed text.
inline void press(QWidget *target, const QString &key)
{
    if (key.startsWith(QLatin1String("type:"))) {
        QTest::keyClicks(target, key.mid(5));
        return;
    }
    const QKeyCombination combination = QKeySequence(key, QKeySequence::PortableText)[0];
    QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
}

// A shown, active window with one view filling it, focused.
struct Window {
    QWidget window;
    SpecimenTextView *view = nullptr;

    explicit Window(const Font &font, QSize size = QSize(600, 200), bool focus = true)
    {
        window.resize(size);
        view = new SpecimenTextView(&window);
        view->setGeometry(QRect(QPoint(), size));
        view->apply(font);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("window not exposed");
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("window not active");
        if (focus)
            view->setFocus(Qt::MouseFocusReason);
    }
};

// The view painted alone onto a transparent image.
inline QImage render(QWidget *view)
{
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// First and last rows / columns with ink (alpha above `threshold`); -1 when none.
inline std::pair<int, int> inkRows(const QImage &image, int threshold = 128)
{
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > threshold) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return {first, last};
}

inline std::pair<int, int> inkColumns(const QImage &image, int threshold = 128)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qAlpha(image.pixel(x, y)) > threshold) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

// Grabs `window` in the light and then the dark palette, on the text
// background a card has, into <dir>/<name>-light.png and <name>-dark.png.
// `settle` runs after each palette change (to let timers and layouts run).
inline bool saveLightAndDark(QWidget *window, const QString &dir, const QString &name,
                             const std::function<void()> &settle = {})
{
    window->setAutoFillBackground(true);
    window->setBackgroundRole(QPalette::Base);
    bool saved = true;
    for (const bool dark : {false, true}) {
        window->setPalette(dark ? ViewOptions::darkPalette() : ViewOptions::lightPalette());
        QCoreApplication::processEvents();
        if (settle)
            settle();
        const QString file = dir + QLatin1Char('/') + name + (dark ? "-dark.png" : "-light.png");
        saved = window->grab().toImage().save(file) && saved;
    }
    return saved;
}

} // namespace SpecimenViewTesting

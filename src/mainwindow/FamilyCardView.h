// FamilyCardView: what the browser needs of a family card. The browser makes
// cards through MainWindowParts::card and reuses them as the user scrolls:
// setFamily() can be called again with another family at any time, and a
// card must then forget everything it showed or remembered for the old one
// (a pending image, the last click).
//
// A card is as wide as the browser's column and as high as heightForWidth()
// says; it emits heightChanged() when that height changes for the same width
// (expanding, wrapped text, another specimen size), and the browser lays the
// cards out again. Whether a card is expanded is kept by the browser per
// family, since the widget outlives its family: the browser calls
// setExpanded() after setFamily(), and the card reports the user's changes
// with expandedChanged(). Neither setFamily() nor setExpanded() needs to
// signal heightChanged(): the browser measures the card after both.
//
// The card accepts the mouse presses it is given, so a press on a card never
// counts as a click on the browser's background. Main thread only.
#pragma once

#include "fontfiles/FontFamily.h"

#include <QList>
#include <QWidget>

#include <functional>

class FontManager;
class FontSelection;
class Library;
class PreviewSettings;

// The shared objects and actions a card is made with.
struct FamilyCardContext
{
    Library &library;
    PreviewSettings &preview;
    FontSelection &selection;
    FontManager &manager;
    // Rows cards can be expanded; grid cards cannot.
    bool expandable = false;
    // Opens the family's detail page.
    std::function<void(const FontFamily &)> open;
    // Gives the keyboard focus to the list the card is in (a click selected
    // the card), so the keys scroll it; set by the browser.
    std::function<void()> focusList;
};

class FamilyCardView : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // Shows `family`; `families` is the browser's whole list in display order
    // (implicitly shared, so keeping a copy costs nothing).
    virtual void setFamily(const FontFamily &family, const QList<FontFamily> &families) = 0;

    virtual bool isExpanded() const { return false; }
    virtual void setExpanded(bool expanded) { Q_UNUSED(expanded); }

    // Brings the hover look in line with `atPointer`, the widget under the
    // pointer now (null when none): Qt moves the hover only as the pointer
    // moves, so a card scrolled under a still pointer, or out from under it,
    // is told here.
    virtual void refreshHover(const QWidget *atPointer) { Q_UNUSED(atPointer); }
    // The card shows the pointer over it.
    virtual bool isHovering() const { return false; }

    bool hasHeightForWidth() const override { return true; }

signals:
    void heightChanged();
    void expandedChanged(bool expanded);
    // A menu the card opened has closed (the pointer may be anywhere now).
    void menuClosed();
};

// The live, editable specimen text: our own QWidget drawing with the shared
// specimen layout and painter, so it shows variation axes, OpenType features,
// letter spacing and coverage dimming exactly as the specimen images do.
//
// Geometry: the first baseline sits where `anchorBaseline` says, else so that
// the band between baseline and cap height is centred on a centre line: the
// middle of `firstLineBox` when wrapping with a box, else the middle of the
// view. Wrapped text reports, through onHeightChange, how far it reaches
// below the first line box (only when that moved by more than 0.5 points).
//
// Editing: caret and selection by mouse and keys, word moves, the delete
// keys, plain-text clipboard, input-method commit and preedit, and an undo
// history of its own that is cleared when the view leaves its window.
// Return, Escape and the completion key (Alt+Escape, F5) are handed to the
// delegate as commands; SpecimenField's coordinator ends editing with them.
// The arrows move visually (Left goes on in a right-to-left paragraph); Home
// and End go to the ends of the visual line.
//
// Owned by its parent widget (usually made by SpecimenField). Main thread only.
#pragma once

#include "platform/text/CharacterSet.h"
#include "platform/text/Font.h"
#include "specimen/SpecimenLayout.h"
#include "specimen/SpecimenText.h"
#include "specimen/SpecimenUndoStack.h"

#include <QBasicTimer>
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class SpecimenTextView;

// What a view asks its owner. One delegate per view; it must outlive the view
// or be cleared first (SpecimenField's coordinator is a child of the view).
class SpecimenTextViewDelegate
{
public:
    enum class Command { InsertNewline, Cancel, Complete };
    virtual ~SpecimenTextViewDelegate() = default;
    // After every edit made by the user (typing, deleting, paste, cut,
    // undo, redo, input-method commit), not after setText().
    virtual void textDidChange(SpecimenTextView &view) = 0;
    // True when the delegate handled the command; else the view's default
    // (a line break for InsertNewline when wrapping, nothing otherwise).
    virtual bool doCommand(SpecimenTextView &view, Command command) = 0;
};

class SpecimenTextView : public QWidget
{
    Q_OBJECT

public:
    explicit SpecimenTextView(QWidget *parent = nullptr);
    ~SpecimenTextView() override;

    // Editing began (true) or ended (false). Not told when the window merely
    // loses activation or a popup opens: the view keeps its editing focus then.
    std::function<void(bool)> onFocusChange = [](bool) {};
    // Extra height of wrapped text beyond the first line box, whole points.
    std::function<void(qreal)> onHeightChange = [](qreal) {};

    void setDelegate(SpecimenTextViewDelegate *delegate) { m_delegate = delegate; }
    SpecimenTextViewDelegate *delegate() const { return m_delegate; }

    // ---- Content and typography ------------------------------------------
    QString text() const { return m_document.text(); }
    // Replaces the text without an undo step (the history is cleared, as its
    // steps would no longer fit); keeps the selection within the new text.
    void setText(const QString &text);
    const Font &font() const { return m_font; }
    bool hasFont() const { return m_font.isValid(); }
    // Sets the font and its coverage, then re-colours and repaints.
    void apply(const Font &font);
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

    bool wraps() const { return m_wraps; }
    // On a real change: lays out afresh and forces the next height report.
    void setWraps(bool wraps);
    qreal lastReportedExtra() const { return m_lastReportedExtra; }
    const CharacterSet &coverage() const { return m_coverage; }
    qreal kern() const { return m_kern; }
    void setKern(qreal kern);
    qreal lineHeightMultiple() const { return m_lineHeightMultiple; }
    void setLineHeightMultiple(qreal multiple);
    // None: the palette's text colour, followed when the palette changes.
    std::optional<QColor> inkOverride() const { return m_inkOverride; }
    void setInkOverride(const std::optional<QColor> &ink);
    qreal firstLineBox() const { return m_firstLineBox; }
    void setFirstLineBox(qreal box);
    std::optional<qreal> anchorBaseline() const { return m_anchorBaseline; }
    void setAnchorBaseline(const std::optional<qreal> &baseline);

    // Fading out the trailing edge (the last 32 points) and the bottom (the
    // lower 18 %) of everything the view draws.
    bool fadesTrailingEdge() const { return m_fadeTrailing; }
    void setFadesTrailingEdge(bool fades);
    bool fadesBottomEdge() const { return m_fadeBottom; }
    void setFadesBottomEdge(bool fades);
    // Opacity of the whole drawing (the dimmed clusters' alpha is relative to it).
    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);

    // Makes the drawing follow the current ink and coverage (repaints).
    void recolor();
    // The colour glyphs are drawn in now (dimmed ones in it at alpha 0.3).
    QColor ink() const;

    // ---- Behaviour ---------------------------------------------------------
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);
    // A view that is not selectable takes no focus and lets mouse events
    // through to the widget beneath it.
    bool isSelectable() const { return m_selectable; }
    void setSelectable(bool selectable);
    bool allowsUndo() const { return m_allowsUndo; }
    void setAllowsUndo(bool allows) { m_allowsUndo = allows; }
    // True between focus gained and focus lost (see onFocusChange).
    bool isEditing() const { return m_editing; }
    // Ends editing now, also while the window is inactive or a popup is
    // open (when losing the focus would not end it): the view gives up the
    // focus, and its window will not hand it back.
    void endEditing();

    // ---- Selection (UTF-16 offsets on grapheme boundaries) -----------------
    int caretPosition() const { return m_caret; }
    int anchorPosition() const { return m_anchor; }
    bool hasSelection() const { return m_caret != m_anchor; }
    QString selectedText() const;
    void setSelection(int anchor, int caret);
    void setCaretPosition(int position) { setSelection(position, position); }
    QString preeditText() const { return m_preedit; }

    // ---- Undo --------------------------------------------------------------
    SpecimenUndoStack &ownUndoStack() { return m_undo; }
    // Drops the whole history (the view left its window, or its field went away).
    void forgetUndo() { m_undo.clear(); }
    // Removes every character (grapheme cluster) that starts with a line
    // break, as part of the last edit's undo step (after an undo or a redo
    // that is not the last, the history is cleared instead).
    void removeLineBreaks();

    // ---- Geometry ------------------------------------------------------------
    // The layout as drawn (the preedit included), in layout coordinates; add
    // textOrigin() for the view's. Its lines are built (glyphs and clusters)
    // where the view can be seen, with a screenful of slack above and below;
    // the others are only placed (see SpecimenLayoutOptions::shown), and are
    // built when they are painted or the caret goes there.
    const SpecimenLayout &currentLayout() const;
    // Where the layout's (0, 0) sits in the view: (0, first baseline − the
    // layout's own first baseline).
    QPointF textOrigin() const;
    // Where the first baseline sits in the view.
    qreal firstBaselineY() const;
    QRect caretRectangle() const;

    QSize sizeHint() const override { return QSize(10, 10); }
    QSize minimumSizeHint() const override { return QSize(0, 0); }
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // The most characters (UTF-16 units) the text being edited holds: an
    // edit that would pass it (a paste, typing, an input method's commit)
    // inserts only what fits, cut between two characters, and one that
    // nothing fits changes nothing. No specimen keeps more than this.
    // setText() is not held to it.
    static constexpr int PasteLimit = 10000;

public slots:
    void undo();
    void redo();
    void cut();
    void copy();
    void paste();
    void selectAll();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class SpecimenField; // its update rules call the height report
    using Kind = SpecimenUndoStack::Kind;
    // The one edit path: replaces [from, to) with as much of `text` as the
    // limit leaves room for, records undo, puts the caret after the
    // insertion and tells the delegate.
    void edit(int from, int to, const QString &text, Kind kind);
    void didChangeText();
    // Undoes or redoes one group and restores its selection.
    void replay(bool (SpecimenUndoStack::*step)(SpecimenText &, SpecimenUndoStack::Selection *));
    void deleteBackward(bool word);
    void deleteForward(bool word);
    void moveCaret(int position, bool extend);
    int verticalMove(int position, int lines);
    bool isEditingKey(const QKeyEvent *event) const;
    void insertTyped(const QString &text);
    // `repeat`: a key held down pasting again, which reuses what its press took.
    void pasteClipboard(bool repeat);
    // True when the command was carried out (by the delegate or the view).
    bool command(SpecimenTextViewDelegate::Command command);
    bool paragraphIsRightToLeft(int position) const;
    void markNeedsLayout();
    void reportHeightIfWrapping();
    SpecimenLayoutOptions layoutOptions() const;
    // The text as drawn: the document with the preedit at the caret.
    QString shownText() const;
    // What the view can show now, with a screenful of slack above and below,
    // in layout coordinates; empty when none of it can be seen.
    QRectF shownArea() const;
    void buildLayout(const QRectF &shown) const;
    // The layout, built first where `viewArea` (view coordinates) meets lines it has not built.
    const SpecimenLayout &layoutCovering(const QRectF &viewArea) const;
    // The layout, built first where lines [first, last] are not.
    const SpecimenLayout &layoutWithLines(int first, int last) const;
    // Leaves the editing state (once) and reports it; the focus is left as it is.
    void finishEditing();
    void invalidateLayout();
    int documentToDisplay(int position) const;
    int displayToDocument(int position) const;
    int hitTest(const QPointF &point) const;
    void restartBlink();
    void watchWindow();
    void paintContent(QPainter &painter);

    SpecimenTextViewDelegate *m_delegate = nullptr;
    SpecimenText m_document;
    Font m_font;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_wraps = false;
    qreal m_lastReportedExtra = 0;
    CharacterSet m_coverage;
    qreal m_kern = 0;
    qreal m_lineHeightMultiple = 1;
    std::optional<QColor> m_inkOverride;
    qreal m_firstLineBox = 0;
    std::optional<qreal> m_anchorBaseline;
    bool m_fadeTrailing = false;
    bool m_fadeBottom = false;
    qreal m_opacity = 1;
    SpecimenUndoStack m_undo;

    bool m_editable = true;
    bool m_selectable = true;
    bool m_allowsUndo = true;
    bool m_editing = false;

    int m_anchor = 0;
    int m_caret = 0;
    QString m_preedit;          // valid only while composing; shown at the caret
    int m_preeditCursor = 0;    // the input method's cursor inside the preedit
    std::optional<qreal> m_goalX; // kept across up/down moves
    // The start of the clipboard's text the press of a held Ctrl+V took,
    // PasteLimit + 2 units at most; kept while the keys stay down and the
    // view keeps the focus.
    std::optional<QString> m_heldPaste;
    bool m_selectingWords = false; // a drag that began with a double click
    std::pair<int, int> m_wordAnchor; // the word the double click selected

    bool m_caretVisible = true;
    QBasicTimer m_blink;
    bool m_layoutPosted = false;

    mutable std::optional<SpecimenLayout> m_layout; // dropped on every change that moves glyphs
    QPointer<QWidget> m_window; // the window whose closing clears the undo history
};

#include "SpecimenTextView.h"

#include "specimen/SpecimenFade.h"
#include "specimen/SpecimenMetrics.h"
#include "specimen/SpecimenPainter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyleHints>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

// How the view keeps its layout: the whole text (with any preedit spliced in
// at the caret) is laid out by SpecimenLayout on first use after a change and
// kept until the next change of text, font, typography or width. Every line
// is broken and placed, but only those the window can show (and a screenful
// either side) are made with their glyphs: a preset's text of thousands of
// words wraps to a view many screens tall, and a long line left unwrapped
// runs far past the view's edge. A paint or a caret move that reaches lines
// not made lays the text out again with them. The height report comes from
// the wrapped-text metrics, which remember the specimen's own prediction.
// Glyph outlines come from the shared path cache either way.
//
// Editing focus is not Qt's focus one to one: Qt takes focus away when the
// window is deactivated or a popup opens and gives it back later; the view
// stays "editing" across those, so its owner does not see editing end and
// begin again.

namespace {

constexpr qreal ReportThreshold = 0.5;

bool isPrintable(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

// The start of `text` that fits in `room` UTF-16 units, cut between two
// characters (grapheme clusters) before anything lays it out, and a copy of
// its own: a clipboard of megabytes laid out whole held the window for
// seconds, and a part that shared its buffer kept all of it alive in the
// undo history. Whether a place is a boundary depends only on what comes
// before it and on the one character after, so the finder reads no further
// than that.
QString fitting(const QString &text, qsizetype room)
{
    if (text.size() <= room)
        return text;
    if (room <= 0)
        return {};
    const QStringView head = QStringView(text).left(room + 2);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, head);
    finder.setPosition(room);
    qsizetype end = finder.isAtBoundary() ? room : finder.toPreviousBoundary();
    // A first cluster longer than the whole limit (marks without end) could
    // never go in whole: it is cut between code points instead.
    if (end <= 0 && room == SpecimenTextView::PasteLimit)
        end = text.at(room - 1).isHighSurrogate() ? room - 1 : room;
    return end > 0 ? text.left(end) : QString();
}

// Both common redo keys, whatever the platform theme binds.
bool isRedoKey(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return (event->key() == Qt::Key_Z && mods == (Qt::ControlModifier | Qt::ShiftModifier))
        || (event->key() == Qt::Key_Y && mods == Qt::ControlModifier);
}

} // namespace

SpecimenTextView::SpecimenTextView(QWidget *parent)
    : QWidget(parent)
{
    // Click focus only: a window that is activated with no focus widget
    // gives focus to the first tab-focusable one, and that must never start
    // editing a specimen.
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(false);
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    watchWindow();
}

SpecimenTextView::~SpecimenTextView()
{
    if (m_window && m_window != this)
        m_window->removeEventFilter(this);
}

// ---- Content and typography -------------------------------------------------

void SpecimenTextView::setText(const QString &text)
{
    m_preedit.clear();
    m_document.setText(text);
    m_anchor = m_caret = m_document.size();
    m_goalX.reset();
    m_undo.clear();
    invalidateLayout();
    update();
    updateMicroFocus();
}

void SpecimenTextView::apply(const Font &font)
{
    m_font = font;
    m_coverage = font.isValid() ? font.characterSet() : CharacterSet();
    invalidateLayout();
    recolor();
    update();
}

void SpecimenTextView::setAlignment(Qt::Alignment alignment)
{
    if (m_alignment == alignment)
        return;
    m_alignment = alignment;
    invalidateLayout();
    update();
}

void SpecimenTextView::setWraps(bool wraps)
{
    if (m_wraps == wraps)
        return;
    m_wraps = wraps;
    // A change of wrapping reports the height afresh even when it is the same.
    m_lastReportedExtra = -1;
    markNeedsLayout();
}

void SpecimenTextView::setKern(qreal kern)
{
    if (m_kern == kern)
        return;
    m_kern = kern;
    invalidateLayout();
    update();
}

void SpecimenTextView::setLineHeightMultiple(qreal multiple)
{
    if (m_lineHeightMultiple == multiple)
        return;
    m_lineHeightMultiple = multiple;
    invalidateLayout();
    update();
}

void SpecimenTextView::setInkOverride(const std::optional<QColor> &ink)
{
    if (m_inkOverride == ink)
        return;
    m_inkOverride = ink;
    // Colours are read when painting, so a new tint shows with the next paint.
    update();
}

void SpecimenTextView::setFirstLineBox(qreal box)
{
    if (m_firstLineBox == box)
        return;
    m_firstLineBox = box;
    markNeedsLayout();
}

void SpecimenTextView::setAnchorBaseline(const std::optional<qreal> &baseline)
{
    if (m_anchorBaseline == baseline)
        return;
    m_anchorBaseline = baseline;
    markNeedsLayout();
}

void SpecimenTextView::setFadesTrailingEdge(bool fades)
{
    if (m_fadeTrailing == fades)
        return;
    m_fadeTrailing = fades;
    update();
}

void SpecimenTextView::setFadesBottomEdge(bool fades)
{
    if (m_fadeBottom == fades)
        return;
    m_fadeBottom = fades;
    update();
}

void SpecimenTextView::setOpacity(qreal opacity)
{
    opacity = std::isfinite(opacity) ? std::clamp<qreal>(opacity, 0, 1) : 1;
    if (m_opacity == opacity)
        return;
    m_opacity = opacity;
    update();
}

void SpecimenTextView::recolor()
{
    // The layout marks uncovered clusters and the painter picks the colours
    // when it paints, so re-colouring is a repaint.
    update();
}

QColor SpecimenTextView::ink() const
{
    return m_inkOverride ? *m_inkOverride : palette().color(QPalette::Text);
}

// ---- Behaviour -----------------------------------------------------------------

void SpecimenTextView::setEditable(bool editable)
{
    m_editable = editable;
    setAttribute(Qt::WA_InputMethodEnabled, m_editable && m_selectable);
    if (!editable)
        m_preedit.clear();
    update();
}

void SpecimenTextView::setSelectable(bool selectable)
{
    m_selectable = selectable;
    setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents, !selectable);
    setAttribute(Qt::WA_InputMethodEnabled, m_editable && m_selectable);
    setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
    if (!selectable) {
        m_anchor = m_caret;
        if (hasFocus())
            clearFocus();
    }
    update();
}

// ---- Selection -----------------------------------------------------------------

QString SpecimenTextView::selectedText() const
{
    const int from = std::min(m_anchor, m_caret);
    return m_document.text().mid(from, std::abs(m_caret - m_anchor));
}

void SpecimenTextView::setSelection(int anchor, int caret)
{
    anchor = m_document.graphemeFloor(anchor);
    caret = m_document.graphemeFloor(caret);
    if (!m_selectable)
        anchor = caret;
    m_undo.breakMerge();
    restartBlink();
    if (anchor == m_anchor && caret == m_caret)
        return;
    m_anchor = anchor;
    m_caret = caret;
    update();
    updateMicroFocus();
}

void SpecimenTextView::selectAll()
{
    setSelection(0, m_document.size());
}

// ---- Editing -----------------------------------------------------------------

void SpecimenTextView::edit(int from, int to, const QString &text, Kind kind)
{
    if (!m_editable)
        return;
    from = std::clamp(from, 0, m_document.size());
    to = std::clamp(to, from, m_document.size());
    const QString inserted = fitting(text, PasteLimit - (m_document.size() - (to - from)));
    // Nothing to do, or none of the text fits (a selection it would replace
    // then stays).
    if (inserted.isEmpty() && (from == to || !text.isEmpty()))
        return;
    const SpecimenUndoStack::Selection before{m_anchor, m_caret};
    const QString removed = m_document.text().mid(from, to - from);
    const int end = m_document.replace(from, to, inserted);
    m_anchor = m_caret = end;
    m_goalX.reset();
    if (m_allowsUndo)
        m_undo.record(kind, {from, removed, inserted}, before, {end, end});
    didChangeText();
}

void SpecimenTextView::didChangeText()
{
    invalidateLayout();
    restartBlink();
    update();
    updateMicroFocus();
    if (m_delegate)
        m_delegate->textDidChange(*this);
    reportHeightIfWrapping();
}

void SpecimenTextView::insertTyped(const QString &text)
{
    edit(std::min(m_anchor, m_caret), std::max(m_anchor, m_caret), text, Kind::Typing);
}

void SpecimenTextView::deleteBackward(bool word)
{
    if (hasSelection()) {
        edit(std::min(m_anchor, m_caret), std::max(m_anchor, m_caret), {}, Kind::Other);
        return;
    }
    const int from = word ? m_document.previousWordStart(m_caret) : m_document.previousGrapheme(m_caret);
    edit(from, m_caret, {}, word ? Kind::Other : Kind::DeleteBackward);
}

void SpecimenTextView::deleteForward(bool word)
{
    if (hasSelection()) {
        edit(std::min(m_anchor, m_caret), std::max(m_anchor, m_caret), {}, Kind::Other);
        return;
    }
    const int to = word ? m_document.nextWordEnd(m_caret) : m_document.nextGrapheme(m_caret);
    const int at = m_caret;
    edit(at, to, {}, word ? Kind::Other : Kind::DeleteForward);
}

void SpecimenTextView::removeLineBreaks()
{
    const QString &text = m_document.text();
    // Every cluster that starts with a line break goes, "\r\n" as one. One
    // pass and one replacement of the span between the first and the last
    // break, so a long pasted text costs no more than its length.
    QString kept;
    kept.reserve(text.size());
    int first = -1, last = -1;
    int anchor = m_anchor, caret = m_caret;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (int p = 0; p < text.size();) {
        qsizetype next = finder.toNextBoundary();
        if (next <= p || next > text.size())
            next = text.size();
        if (SpecimenLayout::isLineSeparator(text[p])) {
            if (first < 0)
                first = p;
            last = int(next);
            const int length = int(next) - p;
            if (m_anchor >= next)
                anchor -= length;
            else if (m_anchor > p)
                anchor -= m_anchor - p;
            if (m_caret >= next)
                caret -= length;
            else if (m_caret > p)
                caret -= m_caret - p;
        } else {
            kept.append(QStringView(text).mid(p, next - p));
        }
        p = int(next);
    }
    if (first < 0)
        return;
    const int keptBefore = first; // everything before the first break is kept as it was
    const int keptAfter = int(text.size()) - last;
    const QString removed = text.mid(first, last - first);
    const QString inserted = kept.mid(keptBefore, kept.size() - keptBefore - keptAfter);
    m_document.replace(first, last, inserted);
    m_anchor = anchor;
    m_caret = caret;
    // An undo or redo that brought breaks back into a field that no longer
    // wraps leaves steps whose offsets count them: replaying those would cut
    // into the text, so the history goes, as after setText().
    if (m_allowsUndo && !m_undo.amend({first, removed, inserted}, {m_anchor, m_caret}))
        m_undo.clear();
    invalidateLayout();
    update();
    updateMicroFocus();
}

void SpecimenTextView::undo()
{
    replay(&SpecimenUndoStack::undo);
}

void SpecimenTextView::redo()
{
    replay(&SpecimenUndoStack::redo);
}

void SpecimenTextView::replay(bool (SpecimenUndoStack::*step)(SpecimenText &, SpecimenUndoStack::Selection *))
{
    SpecimenUndoStack::Selection selection;
    if (!m_editable || !(m_undo.*step)(m_document, &selection))
        return;
    m_preedit.clear();
    m_anchor = std::clamp(selection.anchor, 0, m_document.size());
    m_caret = std::clamp(selection.caret, 0, m_document.size());
    m_goalX.reset();
    didChangeText();
}

void SpecimenTextView::copy()
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void SpecimenTextView::cut()
{
    if (!hasSelection() || !m_editable)
        return;
    copy();
    edit(std::min(m_anchor, m_caret), std::max(m_anchor, m_caret), {}, Kind::Other);
}

void SpecimenTextView::paste()
{
    pasteClipboard(false);
}

void SpecimenTextView::pasteClipboard(bool repeat)
{
    if (!repeat)
        m_heldPaste.reset();
    if (!m_editable)
        return;
    const int from = std::min(m_anchor, m_caret);
    const int to = std::max(m_anchor, m_caret);
    // Another program's clipboard comes whole from the X server, however
    // little of it fits (half a second for 30 MB), and nothing can ask it
    // for less: with no room left it is not asked at all, and the repeats
    // of a held Ctrl+V paste again what the press took, only as much of it
    // as could ever go in (fitting() reads two units past the room).
    if (m_document.size() - (to - from) >= PasteLimit)
        return;
    if (!m_heldPaste) {
        const QString text = QGuiApplication::clipboard()->text();
        m_heldPaste = text.left(PasteLimit + 2);
    }
    if (m_heldPaste->isEmpty())
        return;
    // A paste is an edit of its own: it never merges with typing around it.
    m_undo.breakMerge();
    edit(from, to, *m_heldPaste, Kind::Other);
}

bool SpecimenTextView::command(SpecimenTextViewDelegate::Command command)
{
    if (m_delegate && m_delegate->doCommand(*this, command))
        return true;
    if (command != SpecimenTextViewDelegate::Command::InsertNewline || !m_wraps || !m_editable)
        return false;
    edit(std::min(m_anchor, m_caret), std::max(m_anchor, m_caret), QStringLiteral("\n"), Kind::Other);
    return true;
}

bool SpecimenTextView::paragraphIsRightToLeft(int position) const
{
    if (!m_font.isValid())
        return false;
    const SpecimenLayout &layout = currentLayout();
    if (layout.lines().isEmpty())
        return false;
    return layout.lines().at(layout.lineForPosition(documentToDisplay(position))).rightToLeft;
}

// ---- Geometry -----------------------------------------------------------------

void SpecimenTextView::invalidateLayout()
{
    m_layout.reset();
}

SpecimenLayoutOptions SpecimenTextView::layoutOptions() const
{
    SpecimenLayoutOptions options;
    options.letterSpacing = m_kern;
    options.lineHeightMultiple = m_lineHeightMultiple;
    options.wraps = m_wraps;
    options.width = std::max(0, width());
    options.alignment = m_alignment;
    options.firstLineBox = m_wraps && m_firstLineBox > 0 ? m_firstLineBox : 0;
    return options;
}

QString SpecimenTextView::shownText() const
{
    QString shown = m_document.text();
    if (!m_preedit.isEmpty())
        shown.insert(m_caret, m_preedit);
    return shown;
}

QRectF SpecimenTextView::shownArea() const
{
    // A long wrapped text makes a view many screens tall, of which a window
    // shows one; a long line without wrapping is cut at the view's edge.
    QRect visible = visibleRegion().boundingRect();
    if (visible.isEmpty())
        return QRectF();
    visible.adjust(0, -visible.height(), 0, visible.height());
    return QRectF(visible).translated(-textOrigin());
}

void SpecimenTextView::buildLayout(const QRectF &shown) const
{
    SpecimenLayoutOptions options = layoutOptions();
    options.shown = shown;
    m_layout = SpecimenLayout::layout(shownText(), m_font, options);
}

const SpecimenLayout &SpecimenTextView::currentLayout() const
{
    if (!m_layout) {
        if (!m_font.isValid()) {
            m_layout = SpecimenLayout();
            return *m_layout;
        }
        buildLayout(shownArea());
    }
    return *m_layout;
}

const SpecimenLayout &SpecimenTextView::layoutCovering(const QRectF &viewArea) const
{
    const SpecimenLayout &layout = currentLayout();
    if (!m_font.isValid())
        return layout;
    const QRectF area = viewArea.translated(-textOrigin());
    if (!layout.covers(area))
        buildLayout(shownArea() | area);
    return *m_layout;
}

const SpecimenLayout &SpecimenTextView::layoutWithLines(int first, int last) const
{
    const SpecimenLayout &layout = currentLayout();
    const QList<SpecimenLine> &lines = layout.lines();
    first = std::max(first, 0);
    last = std::min(last, int(lines.size()) - 1);
    bool built = true;
    for (int i = first; i <= last; ++i)
        built = built && lines[i].built;
    if (!built) {
        const QRectF box(0, layout.lineTop(first), std::max(1, width()),
                         layout.lineTop(last) + layout.lineBox() - layout.lineTop(first));
        buildLayout(shownArea() | box);
    }
    return *m_layout;
}

qreal SpecimenTextView::firstBaselineY() const
{
    if (m_anchorBaseline)
        return *m_anchorBaseline;
    const qreal centre = m_wraps && m_firstLineBox > 0 ? m_firstLineBox * 0.5 : height() * 0.5;
    return centre + SpecimenLayout::capHeightOf(m_font) * 0.5;
}

QPointF SpecimenTextView::textOrigin() const
{
    if (!m_font.isValid())
        return QPointF();
    return QPointF(0, firstBaselineY() - SpecimenLayout::firstBaselineOf(m_font, layoutOptions()));
}

int SpecimenTextView::documentToDisplay(int position) const
{
    return m_preedit.isEmpty() || position < m_caret ? position : position + int(m_preedit.size());
}

int SpecimenTextView::displayToDocument(int position) const
{
    if (m_preedit.isEmpty() || position <= m_caret)
        return position;
    return std::max(m_caret, position - int(m_preedit.size()));
}

int SpecimenTextView::hitTest(const QPointF &point) const
{
    if (currentLayout().lines().isEmpty())
        return 0;
    const QPointF at = point - textOrigin();
    const int line = currentLayout().lineAt(at.y());
    const int position = layoutWithLines(line, line).xToPosition(line, at.x());
    return m_document.graphemeFloor(displayToDocument(position));
}

QRect SpecimenTextView::caretRectangle() const
{
    if (!m_font.isValid())
        return QRect(0, 0, 1, height());
    const int shown = m_preedit.isEmpty() ? m_caret : m_caret + m_preeditCursor;
    const int line = currentLayout().lineForPosition(shown);
    const QRectF r = layoutWithLines(line, line).caretRect(shown).translated(textOrigin());
    const qreal width = std::max<qreal>(1, std::round(m_font.size() / 40));
    return QRectF(r.x() - width / 2, r.y(), width, r.height()).toAlignedRect();
}

void SpecimenTextView::markNeedsLayout()
{
    invalidateLayout();
    update();
    if (!m_layoutPosted) {
        m_layoutPosted = true;
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    }
}

void SpecimenTextView::reportHeightIfWrapping()
{
    if (!m_wraps || !m_font.isValid() || width() <= 0)
        return;
    qreal extra;
    const QString shown = shownText();
    if (m_firstLineBox > 0 && !m_anchorBaseline && !shown.isEmpty()) {
        // Laid out with the box, the view's answer is the wrapped-text
        // metrics' own: asked there, it is the answer the specimen predicted
        // a moment ago, and a long text is not broken into lines twice.
        extra = SpecimenMetrics::extraHeight(shown, m_font, m_kern, m_lineHeightMultiple, width(), m_firstLineBox);
    } else if (m_firstLineBox > 0 && m_anchorBaseline) {
        extra = std::ceil(currentLayout().bottom() + textOrigin().y() - m_firstLineBox - 1e-6);
    } else {
        extra = currentLayout().extraHeight(); // measured against one line box (or the box, for no text)
    }
    extra = std::max<qreal>(extra, 0);
    if (std::abs(extra - m_lastReportedExtra) > ReportThreshold) {
        m_lastReportedExtra = extra;
        onHeightChange(extra);
    }
}

// ---- Events ---------------------------------------------------------------------

bool SpecimenTextView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // While the user types here, window shortcuts on editing keys
        // (Ctrl+Delete, Ctrl+Z...) must not fire: claim them. Keys the view
        // has no use for (Ctrl+= for a bigger size) stay the window's.
        auto *key = static_cast<QKeyEvent *>(event);
        if (hasFocus() && isEditingKey(key)) {
            key->accept();
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        // Tab types a tab here, as in any text editor; the widget would take
        // it for moving the focus before keyPressEvent() sees it. Shift+Tab
        // and Ctrl+Tab still move the focus, so the keyboard can leave.
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Tab && mods == Qt::NoModifier && m_selectable && m_editable) {
            insertTyped(QStringLiteral("\t"));
            key->accept();
            return true;
        }
        break;
    }
    case QEvent::LayoutRequest:
        m_layoutPosted = false;
        reportHeightIfWrapping();
        return true;
    case QEvent::PaletteChange:
        recolor();
        break;
    case QEvent::ParentChange:
    case QEvent::Show:
        // Show as well: an ancestor may have moved into another window.
        watchWindow();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool SpecimenTextView::eventFilter(QObject *watched, QEvent *event)
{
    // A window hidden by the program (closed, not minimised) takes the
    // history with it, and ends the editing its deactivation had left open.
    if (watched == m_window && event->type() == QEvent::Hide && !event->spontaneous()) {
        forgetUndo();
        finishEditing();
    }
    return QWidget::eventFilter(watched, event);
}

void SpecimenTextView::watchWindow()
{
    QWidget *now = window();
    if (now == this)
        now = nullptr;
    if (now == m_window)
        return;
    if (m_window) {
        m_window->removeEventFilter(this);
        forgetUndo();
    }
    m_window = now;
    if (m_window)
        m_window->installEventFilter(this);
}

bool SpecimenTextView::isEditingKey(const QKeyEvent *event) const
{
    if (!m_selectable)
        return false;
    static const QKeySequence::StandardKey standard[] = {
        QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo,
        QKeySequence::Redo, QKeySequence::SelectAll,
    };
    for (QKeySequence::StandardKey key : standard)
        if (event->matches(key))
            return true;
    if (isRedoKey(event))
        return true;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_F5:
        return !(mods & Qt::MetaModifier);
    default:
        break;
    }
    // Alt+letter stays with the window (menu mnemonics); AltGr arrives without Alt.
    return m_editable && !(mods & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))
        && isPrintable(event->text());
}

void SpecimenTextView::keyPressEvent(QKeyEvent *event)
{
    if (!m_selectable) {
        event->ignore();
        return;
    }
    using Command = SpecimenTextViewDelegate::Command;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    const bool shift = mods & Qt::ShiftModifier;
    const bool control = mods & Qt::ControlModifier;
    const int from = std::min(m_anchor, m_caret);
    const int to = std::max(m_anchor, m_caret);

    if (event->matches(QKeySequence::Undo)) {
        undo();
    } else if (event->matches(QKeySequence::Redo) || isRedoKey(event)) {
        redo();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::Paste)) {
        pasteClipboard(event->isAutoRepeat());
    } else {
        switch (event->key()) {
        case Qt::Key_Backspace:
            deleteBackward(control);
            break;
        case Qt::Key_Delete:
            deleteForward(control);
            break;
        case Qt::Key_Left:
        case Qt::Key_Right: {
            m_goalX.reset();
            // The arrows move visually: in a right-to-left paragraph Left goes
            // on to the logically next character.
            const bool forward = (event->key() == Qt::Key_Right) != paragraphIsRightToLeft(m_caret);
            if (forward) {
                if (control)
                    moveCaret(m_document.nextWordEnd(m_caret), shift);
                else if (!shift && hasSelection())
                    moveCaret(to, false);
                else
                    moveCaret(m_document.nextGrapheme(m_caret), shift);
            } else if (control)
                moveCaret(m_document.previousWordStart(m_caret), shift);
            else if (!shift && hasSelection())
                moveCaret(from, false);
            else
                moveCaret(m_document.previousGrapheme(m_caret), shift);
            break;
        }
        case Qt::Key_Up:
        case Qt::Key_Down: {
            const int lines = event->key() == Qt::Key_Up ? -1 : 1;
            const int start = shift || !hasSelection() ? m_caret : lines < 0 ? from : to;
            const int target = verticalMove(start, lines);
            const std::optional<qreal> goal = m_goalX;
            moveCaret(target, shift);
            m_goalX = goal;
            break;
        }
        case Qt::Key_Home:
        case Qt::Key_End: {
            m_goalX.reset();
            const bool home = event->key() == Qt::Key_Home;
            if (control || !m_font.isValid()) {
                moveCaret(home ? 0 : m_document.size(), shift);
                break;
            }
            const int lineIndex = currentLayout().lineForPosition(documentToDisplay(m_caret));
            const SpecimenLayout &layout = layoutWithLines(lineIndex, lineIndex);
            const SpecimenLine &line = layout.lines().at(lineIndex);
            int target = home ? line.start : line.start + line.length;
            // A line that wrapped ends where the next begins: stop before its
            // last cluster (the space it broke at) to stay on this line.
            const bool wrapped = lineIndex + 1 < layout.lines().size()
                && layout.lines().at(lineIndex + 1).start == line.start + line.length;
            if (!home && wrapped && !line.clusters.isEmpty())
                target = line.clusters.last().start;
            moveCaret(displayToDocument(target), shift);
            break;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_F5: {
            const Command which = event->key() == Qt::Key_F5 || (event->key() == Qt::Key_Escape && (mods & Qt::AltModifier))
                ? Command::Complete
                : event->key() == Qt::Key_Escape ? Command::Cancel : Command::InsertNewline;
            if (!command(which)) {
                event->ignore(); // nobody took it: let the window have it (a dialog closes on Escape)
                return;
            }
            break;
        }
        default:
            if (m_editable && !(mods & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))
                && isPrintable(event->text())) {
                insertTyped(event->text());
                break;
            }
            event->ignore();
            return;
        }
    }
    event->accept();
}

void SpecimenTextView::moveCaret(int position, bool extend)
{
    if (extend)
        setSelection(m_anchor, position);
    else
        setSelection(position, position);
}

int SpecimenTextView::verticalMove(int position, int lines)
{
    if (!m_font.isValid())
        return lines < 0 ? 0 : m_document.size();
    const int shown = documentToDisplay(position);
    const int line = currentLayout().lineForPosition(shown);
    const int target = line + lines;
    if (target < 0)
        return 0;
    if (target >= currentLayout().lines().size())
        return m_document.size();
    const SpecimenLayout &layout = layoutWithLines(std::min(line, target), std::max(line, target));
    if (!m_goalX)
        m_goalX = layout.positionToX(shown);
    return displayToDocument(layout.xToPosition(target, *m_goalX));
}

void SpecimenTextView::keyReleaseEvent(QKeyEvent *event)
{
    // A held Ctrl+V ends when a key goes up. Kept, its text was pasted by
    // the repeats of a Ctrl+V held down later whose press another view took
    // before the focus came here, long after the clipboard had changed.
    if (!event->isAutoRepeat())
        m_heldPaste.reset();
    QWidget::keyReleaseEvent(event);
}

void SpecimenTextView::mousePressEvent(QMouseEvent *event)
{
    if (!m_selectable || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    if (!m_preedit.isEmpty())
        QGuiApplication::inputMethod()->commit();
    m_selectingWords = false;
    m_goalX.reset();
    const int position = hitTest(event->position());
    moveCaret(position, event->modifiers() & Qt::ShiftModifier);
    event->accept();
}

void SpecimenTextView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_selectable || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    const int position = hitTest(event->position());
    if (m_selectingWords) {
        const auto word = m_document.wordAt(position);
        if (position < m_wordAnchor.first)
            setSelection(m_wordAnchor.second, word.first);
        else
            setSelection(m_wordAnchor.first, std::max(word.second, m_wordAnchor.second));
    } else {
        setSelection(m_anchor, position);
    }
    event->accept();
}

void SpecimenTextView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_selectable) {
        event->ignore();
        return;
    }
    m_selectingWords = false;
    event->accept();
}

void SpecimenTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_selectable || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const auto word = m_document.wordAt(hitTest(event->position()));
    m_selectingWords = true;
    m_wordAnchor = word;
    setSelection(word.first, word.second);
    event->accept();
}

void SpecimenTextView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Only a program can focus a view that is not selectable; it still does not edit.
    if (!m_selectable)
        return;
    restartBlink();
    update();
    if (!m_editing) {
        m_editing = true;
        onFocusChange(true);
    }
}

void SpecimenTextView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // The keys go elsewhere now, their release too.
    m_heldPaste.reset();
    m_blink.stop();
    update();
    const bool passing = event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
    if (passing && window()->focusWidget() == this)
        return;
    finishEditing();
}

void SpecimenTextView::endEditing()
{
    // An inactive window still names the view as the one to get the focus
    // back: clearing that is all clearFocus() does then, without a focus-out.
    if (hasFocus() || window()->focusWidget() == this)
        clearFocus();
    finishEditing();
}

void SpecimenTextView::finishEditing()
{
    m_undo.breakMerge();
    if (!m_preedit.isEmpty()) {
        m_preedit.clear();
        invalidateLayout();
    }
    if (m_editing) {
        m_editing = false;
        onFocusChange(false);
    }
}

void SpecimenTextView::inputMethodEvent(QInputMethodEvent *event)
{
    if (!m_editable || !m_selectable) {
        event->ignore();
        return;
    }
    const QString commit = event->commitString();
    if (!commit.isEmpty() || event->replacementLength() > 0) {
        int from = std::min(m_anchor, m_caret);
        int to = std::max(m_anchor, m_caret);
        if (event->replacementLength() > 0 || event->replacementStart() != 0) {
            from = std::clamp(m_caret + event->replacementStart(), 0, m_document.size());
            to = std::clamp(from + event->replacementLength(), from, m_document.size());
        }
        m_preedit.clear();
        edit(from, to, commit, Kind::Typing);
    }
    const QString preedit = event->preeditString();
    if (!preedit.isEmpty() && hasSelection())
        edit(std::min(m_anchor, m_caret), std::max(m_anchor, m_caret), {}, Kind::Other);
    m_preedit = preedit;
    m_preeditCursor = int(preedit.size());
    for (const QInputMethodEvent::Attribute &attribute : event->attributes())
        if (attribute.type == QInputMethodEvent::Cursor)
            m_preeditCursor = std::clamp(attribute.start, 0, int(preedit.size()));
    markNeedsLayout();
    restartBlink();
    updateMicroFocus();
    event->accept();
}

QVariant SpecimenTextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return m_editable && m_selectable;
    case Qt::ImCursorRectangle:
        return QRectF(caretRectangle());
    case Qt::ImCursorPosition:
        return m_caret;
    case Qt::ImAnchorPosition:
        return m_anchor;
    case Qt::ImSurroundingText:
        return m_document.text();
    case Qt::ImCurrentSelection:
        return selectedText();
    case Qt::ImHints:
        return int(m_wraps ? Qt::ImhMultiLine : Qt::ImhNone);
    default:
        return QWidget::inputMethodQuery(query);
    }
}

void SpecimenTextView::restartBlink()
{
    m_caretVisible = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (m_editing && hasFocus() && flash > 0)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
    update();
}

void SpecimenTextView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_blink.timerId()) {
        m_caretVisible = !m_caretVisible;
        update(caretRectangle().adjusted(-1, -1, 1, 1));
        return;
    }
    QWidget::timerEvent(event);
}

void SpecimenTextView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only the width shapes the layout; the height moves the first baseline
    // of a one-line view, which is placed when painting.
    if (event->size().width() != event->oldSize().width())
        invalidateLayout();
    reportHeightIfWrapping();
}

void SpecimenTextView::paintEvent(QPaintEvent *event)
{
    if (!m_font.isValid() || m_opacity <= 0)
        return;
    // Lines come into sight as the view moves in its window.
    layoutCovering(QRectF(event->rect()));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity is the painter's, not the ink's: dimmed clusters take a
    // fixed alpha and would otherwise ignore it.
    painter.setOpacity(m_opacity);
    SpecimenFade::Edges edges;
    edges.trailing = m_fadeTrailing;
    edges.bottom = m_fadeBottom;
    edges.direction = layoutDirection();
    SpecimenFade::paint(painter, rect(), edges, [this](QPainter &p) { paintContent(p); }, event->rect());
}

void SpecimenTextView::paintContent(QPainter &painter)
{
    const SpecimenLayout &layout = currentLayout();
    const QPointF origin = textOrigin();
    const QColor ink = this->ink();

    if (hasSelection() && m_selectable) {
        QColor highlight = palette().color(m_editing ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
        highlight.setAlphaF(highlight.alphaF() * (m_editing ? 0.35 : 0.2));
        for (const QRectF &r : layout.selectionRects(documentToDisplay(m_anchor), documentToDisplay(m_caret)))
            painter.fillRect(r.translated(origin), highlight);
    }

    if (m_wraps || layout.lines().size() <= 1) {
        SpecimenPainter::paint(painter, layout, origin, ink);
    } else {
        // One clipped line when not wrapping.
        const SpecimenLine &line = layout.lines().first();
        SpecimenPainter::paintLine(painter, line, origin.x() + line.x, origin.y() + line.baseline, ink);
    }

    if (!m_preedit.isEmpty()) {
        // The text being composed is underlined, under the baseline of its line.
        const qreal thickness = std::max<qreal>(1, std::round(m_font.size() / 24));
        const qreal below = layout.lineBox() / 2 - layout.capHeight() / 2;
        for (const QRectF &r : layout.selectionRects(m_caret, m_caret + int(m_preedit.size()))) {
            const qreal baseline = r.top() + layout.capHeight() / 2 + layout.lineBox() / 2;
            const qreal y = baseline + std::min(below / 2, std::max<qreal>(2, m_font.size() * 0.08));
            painter.fillRect(QRectF(r.left(), y, r.width(), thickness).translated(origin), ink);
        }
    }

    // A caret on a line not built is out of what is painted.
    const int caretShown = m_preedit.isEmpty() ? m_caret : m_caret + m_preeditCursor;
    if (m_editing && hasFocus() && m_caretVisible && m_editable && !hasSelection() && !layout.lines().isEmpty()
        && layout.lines().at(layout.lineForPosition(caretShown)).built)
        painter.fillRect(caretRectangle(), ink);
}

// The undo history of one live specimen text view, kept apart from any
// window-wide history: one group per user edit, each made of primitive
// replacements, with the selection before and after it. Consecutive typing
// (and consecutive deletions of one kind) merge into one group until a safe
// point (a paste, a caret jump, an undo) ends the merge. Owned by its
// SpecimenTextView; main thread.
#pragma once

#include <QList>
#include <QString>

class SpecimenText;

class SpecimenUndoStack
{
public:
    // What made an edit; only edits of the same kind merge.
    enum class Kind { Typing, DeleteBackward, DeleteForward, Other };

    struct Selection {
        int anchor = 0;
        int caret = 0;
    };

    // One replacement: `removed` at `position` became `inserted`.
    struct Step {
        int position = 0;
        QString removed;
        QString inserted;
    };

    // Records an edit already applied to the text. Merges it into the last
    // group when that group is of the same kind, no safe point came between
    // and the edit continues where the last one left off. Drops the redo side.
    void record(Kind kind, const Step &step, const Selection &before, const Selection &after);
    // Adds a step to the last group (a correction made as part of the same
    // edit, such as removing pasted line breaks), and updates its selection
    // after. False, changing nothing, when the last group is not the one just
    // done (after an undo): the caller's history then no longer fits its text.
    bool amend(const Step &step, const Selection &after);
    // Ends merging: the next edit starts a group of its own.
    void breakMerge() { m_mergeOpen = false; }

    bool canUndo() const { return m_done > 0; }
    bool canRedo() const { return m_done < m_groups.size(); }
    // Applies the inverse of the last group to `text` and answers the
    // selection to restore; nothing when there is nothing to undo.
    bool undo(SpecimenText &text, Selection *selection);
    bool redo(SpecimenText &text, Selection *selection);
    void clear();
    int count() const { return int(m_groups.size()); }
    // The replacements an undo would take back; none when nothing is done.
    QList<Step> lastSteps() const { return m_done > 0 ? m_groups.at(m_done - 1).steps : QList<Step>(); }

private:
    struct Group {
        Kind kind = Kind::Other;
        QList<Step> steps;
        Selection before;
        Selection after;
    };
    QList<Group> m_groups;
    int m_done = 0;          // groups [0, m_done) are done; the rest can be redone
    bool m_mergeOpen = false; // the last group may still take more typing
};

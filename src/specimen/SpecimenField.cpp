#include "SpecimenField.h"

#include <QWidget>

#include <algorithm>

SpecimenField::TextBinding SpecimenField::TextBinding::constant(const QString &text)
{
    TextBinding binding;
    binding.get = [text] { return text; };
    return binding;
}

SpecimenTextView *SpecimenField::make(QWidget *parent) const
{
    auto *view = new SpecimenTextView(parent);
    auto *coordinator = new Coordinator(*this, view);
    view->setDelegate(coordinator);
    // The callbacks go through the coordinator so that they always reach the
    // latest description. Each is copied before the call: the owner may
    // rebuild the description (replacing the closure) while it runs.
    view->onFocusChange = [coordinator](bool focused) {
        const auto callback = coordinator->parent.onFocusChange;
        if (callback)
            callback(focused);
    };
    view->onHeightChange = [coordinator](qreal extra) {
        const auto callback = coordinator->parent.onHeightChange;
        if (callback)
            callback(extra);
    };
    view->setAllowsUndo(!isPassive);
    if (isPassive) {
        view->setEditable(false);
        view->setSelectable(false);
    }
    view->setInkOverride(tint);
    view->setAnchorBaseline(anchorBaseline);
    view->setWraps(wraps);
    view->setFirstLineBox(firstLineBox);
    view->setKern(kern);
    view->setLineHeightMultiple(lineHeightMultiple);
    view->setText(text.get ? text.get() : QString());
    view->setAlignment(alignment);
    view->apply(font);
    return view;
}

void SpecimenField::update(SpecimenTextView *view) const
{
    if (!view)
        return;
    if (Coordinator *coordinator = Coordinator::of(view))
        coordinator->parent = *this;

    if (wraps != view->wraps()) {
        view->setWraps(wraps);
        view->recolor();
    }
    view->setAnchorBaseline(anchorBaseline);
    view->setInkOverride(tint);
    view->setFirstLineBox(firstLineBox);
    if (!view->hasFont() || view->font().cacheKey() != font.cacheKey()
        || (font.isValid() && !view->font().isSameOpenedFont(font))) {
        view->apply(font);
        view->reportHeightIfWrapping();
    }
    const QString bound = text.get ? text.get() : QString();
    if (!view->isEditing() && view->text() != bound) {
        view->setText(bound);
        view->recolor();
        view->reportHeightIfWrapping();
    }
    if (view->alignment() != alignment) {
        view->setAlignment(alignment);
        view->recolor();
    }
    if (view->kern() != kern || view->lineHeightMultiple() != lineHeightMultiple) {
        view->setKern(kern);
        view->setLineHeightMultiple(lineHeightMultiple);
        view->apply(font);
        view->reportHeightIfWrapping();
    }
}

void SpecimenField::dismantle(SpecimenTextView *view)
{
    if (view)
        view->forgetUndo();
}

QSizeF SpecimenField::sizeThatFits(std::optional<qreal> width, std::optional<qreal> height)
{
    return QSizeF(width.value_or(10), height.value_or(10));
}

SpecimenField::Coordinator::Coordinator(const SpecimenField &parent, QObject *owner)
    : QObject(owner), parent(parent)
{
}

SpecimenField::Coordinator *SpecimenField::Coordinator::of(const SpecimenTextView *view)
{
    return view ? dynamic_cast<Coordinator *>(view->delegate()) : nullptr;
}

void SpecimenField::Coordinator::textDidChange(SpecimenTextView &view)
{
    if (!parent.wraps) {
        const QString text = view.text();
        const bool hasBreak = std::any_of(text.cbegin(), text.cend(), SpecimenLayout::isLineSeparator);
        if (hasBreak)
            view.removeLineBreaks();
    }
    view.recolor();
    const QString text = view.text();
    // Copies: the owner may rebuild the description while these run.
    const auto set = parent.text.set;
    const auto changed = parent.onTextChange;
    if (set)
        set(text);
    if (changed)
        changed(text);
}

bool SpecimenField::Coordinator::doCommand(SpecimenTextView &view, Command)
{
    // Every command the view hands over ends editing.
    if (QWidget *focus = view.window() ? view.window()->focusWidget() : nullptr)
        focus->clearFocus();
    else
        view.clearFocus();
    return true;
}

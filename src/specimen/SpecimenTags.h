// The tag chips a specimen's adjustment panel shows, decided by the family
// card and handed through the specimen row and the editable specimen
// unchanged: the style class, the face's substyle tags and, dimmed, tags
// related to them; each with what a click on it does. A plain value.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct SpecimenTags
{
    std::optional<QString> styleTag; // the style chip's label
    bool styleTagActive = false;
    std::function<void()> onStyleTagTap;
    QStringList tags;
    // Asked each time the panel is built; none: no related tags.
    std::function<QStringList()> relatedTagsProvider;
    std::optional<QString> activeTag; // the tag shown as on
    std::function<void(const QString &)> onTagTap;

    // The tag section has something to show.
    bool isEmpty() const { return !styleTag && tags.isEmpty(); }
};

// A saved specimen text: a plain value with equality over all fields.
// PreviewSettings keeps the list; any thread may copy or encode one.
#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class UserPreset
{
public:
    QUuid id;
    QString name;
    QString text;

    bool operator==(const UserPreset &other) const = default;

    // {"id": "<UUID>", "name": ..., "text": ...}; the id in upper-case
    // hyphenated form, as the other stored UUIDs of the app.
    QJsonValue toJson() const;
    // All three keys are required, with a UUID string and two strings.
    static std::optional<UserPreset> fromJson(const QJsonValue &value);

    static QJsonArray toJsonArray(const QList<UserPreset> &presets);
    // Decodes element by element: an entry that does not decode is left out
    // (and counted in *skipped), so one bad entry cannot hide the others.
    // An entry with an earlier entry's id gets an id of its own (counted in
    // *repeated), as a preset is deleted by its id. Anything but an array
    // gives nothing.
    static QList<UserPreset> fromJsonArray(const QJsonValue &value, int *skipped = nullptr, int *repeated = nullptr);
};

size_t qHash(const UserPreset &preset, size_t seed = 0);

#include "preferences/UserPreset.h"

#include "platform/UniqueIds.h"

#include <QHashFunctions>
#include <QJsonObject>

QJsonValue UserPreset::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper());
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("text"), text);
    return object;
}

std::optional<UserPreset> UserPreset::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue text = object.value(QStringLiteral("text"));
    if (!id.isString() || !name.isString() || !text.isString())
        return std::nullopt;
    // QUuid accepts braces and other spellings; a stored id is the bare
    // 36-character form only.
    const QString idText = id.toString();
    if (idText.size() != 36)
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(idText);
    if (uuid.isNull() && idText != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return UserPreset{uuid, name.toString(), text.toString()};
}

QJsonArray UserPreset::toJsonArray(const QList<UserPreset> &presets)
{
    QJsonArray array;
    for (const UserPreset &preset : presets)
        array.append(preset.toJson());
    return array;
}

QList<UserPreset> UserPreset::fromJsonArray(const QJsonValue &value, int *skipped, int *repeated)
{
    QList<UserPreset> presets;
    UniqueIds ids;
    int bad = 0;
    int repeats = 0;
    if (value.isArray()) {
        for (const QJsonValue &element : value.toArray()) {
            auto preset = fromJson(element);
            if (!preset) {
                ++bad;
                continue;
            }
            repeats += ids.renewRepeat(preset->id);
            presets.append(*preset);
        }
    }
    if (skipped)
        *skipped = bad;
    if (repeated)
        *repeated = repeats;
    return presets;
}

size_t qHash(const UserPreset &preset, size_t seed)
{
    return qHashMulti(seed, preset.id, preset.name, preset.text);
}

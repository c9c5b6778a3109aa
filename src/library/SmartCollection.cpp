#include "library/SmartCollection.h"

#include "library/FontSource.h"
#include "platform/UniqueIds.h"
#include "platform/text/TextCut.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonValue>
#include <QLocale>

#include <algorithm>

namespace {

bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

template <typename Enum>
std::optional<Enum> enumFromRaw(const QString &text)
{
    for (Enum e : Enum::allCases())
        if (e.rawValue() == text)
            return e;
    return std::nullopt;
}

std::optional<QUuid> uuidFrom(const QJsonValue &value)
{
    if (!value.isString() || value.toString().size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(value.toString());
    if (id.isNull() && value.toString() != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

} // namespace

// ---- Field / Comparison

QString SmartCollection::Rule::Field::rawValue() const
{
    switch (m_value) {
    case familyName: return QStringLiteral("familyName");
    case styleName: return QStringLiteral("styleName");
    case postScriptName: return QStringLiteral("postScriptName");
    case format: return QStringLiteral("format");
    case script: return QStringLiteral("script");
    case variable: return QStringLiteral("variable");
    }
    return QStringLiteral("familyName");
}

std::optional<SmartCollection::Rule::Field> SmartCollection::Rule::Field::fromRawValue(const QString &text)
{
    return enumFromRaw<Field>(text);
}

const QList<SmartCollection::Rule::Field> &SmartCollection::Rule::Field::allCases()
{
    static const QList<Field> cases{familyName, styleName, postScriptName, format, script, variable};
    return cases;
}

QString SmartCollection::Rule::Comparison::rawValue() const
{
    switch (m_value) {
    case contains: return QStringLiteral("contains");
    case doesNotContain: return QStringLiteral("doesNotContain");
    case beginsWith: return QStringLiteral("beginsWith");
    case endsWith: return QStringLiteral("endsWith");
    case is: return QStringLiteral("is");
    }
    return QStringLiteral("contains");
}

std::optional<SmartCollection::Rule::Comparison> SmartCollection::Rule::Comparison::fromRawValue(const QString &text)
{
    return enumFromRaw<Comparison>(text);
}

const QList<SmartCollection::Rule::Comparison> &SmartCollection::Rule::Comparison::allCases()
{
    static const QList<Comparison> cases{contains, doesNotContain, beginsWith, endsWith, is};
    return cases;
}

// ---- Rule

bool SmartCollection::Rule::isActive() const
{
    return !field.isText() || !trimmedOfSpacesAndTabs(text).isEmpty();
}

bool SmartCollection::Rule::compare(const QString &value) const
{
    const QString needle = trimmedOfSpacesAndTabs(text);
    switch (comparison.value()) {
    case Comparison::contains:
    case Comparison::doesNotContain: {
        const QLocale locale;
        const bool found = locale.toLower(value).contains(locale.toLower(needle), Qt::CaseInsensitive);
        return comparison == Comparison::contains ? found : !found;
    }
    case Comparison::beginsWith:
        return value.toLower().startsWith(needle.toLower());
    case Comparison::endsWith:
        return value.toLower().endsWith(needle.toLower());
    case Comparison::is:
        return QString::compare(value, needle, Qt::CaseInsensitive) == 0;
    }
    return false;
}

bool SmartCollection::Rule::matches(const FontFamily &family) const
{
    auto anyFace = [&](auto &&text) {
        return std::any_of(family.faces.cbegin(), family.faces.cend(), [&](const FontRecord &face) { return compare(text(face)); });
    };
    switch (field.value()) {
    case Field::familyName:
        return compare(family.name);
    case Field::styleName:
        return anyFace([](const FontRecord &f) { return f.styleName; });
    case Field::postScriptName:
        return anyFace([](const FontRecord &f) { return f.postScriptName; });
    case Field::format:
        return anyFace([](const FontRecord &f) { return QFileInfo(f.url).suffix().toUpper(); });
    case Field::script:
        return family.scripts().contains(script) == flag;
    case Field::variable:
        return family.isVariable() == flag;
    }
    return false;
}

QJsonObject SmartCollection::Rule::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), FontSource::uuidText(id)},
        {QStringLiteral("field"), field.rawValue()},
        {QStringLiteral("comparison"), comparison.rawValue()},
        {QStringLiteral("text"), text},
        {QStringLiteral("script"), script.rawValue()},
        {QStringLiteral("flag"), flag},
    };
}

std::optional<SmartCollection::Rule> SmartCollection::Rule::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const std::optional<QUuid> id = uuidFrom(o.value(QStringLiteral("id")));
    const QJsonValue field = o.value(QStringLiteral("field"));
    const QJsonValue comparison = o.value(QStringLiteral("comparison"));
    const QJsonValue text = o.value(QStringLiteral("text"));
    const QJsonValue script = o.value(QStringLiteral("script"));
    const QJsonValue flag = o.value(QStringLiteral("flag"));
    if (!id || !field.isString() || !comparison.isString() || !text.isString() || !script.isString() || !flag.isBool())
        return std::nullopt;
    const auto f = Field::fromRawValue(field.toString());
    const auto c = Comparison::fromRawValue(comparison.toString());
    const auto s = Script::fromRawValue(script.toString());
    if (!f || !c || !s)
        return std::nullopt;
    Rule rule;
    rule.id = *id;
    rule.field = *f;
    rule.comparison = *c;
    rule.text = text.toString();
    rule.script = *s;
    rule.flag = flag.toBool();
    return rule;
}

// ---- SmartCollection

bool SmartCollection::matches(const FontFamily &family) const
{
    QList<const Rule *> active;
    for (const Rule &rule : rules)
        if (rule.isActive())
            active.append(&rule);
    if (active.isEmpty())
        return true;
    if (matchesAll)
        return std::all_of(active.cbegin(), active.cend(), [&](const Rule *r) { return r->matches(family); });
    return std::any_of(active.cbegin(), active.cend(), [&](const Rule *r) { return r->matches(family); });
}

QJsonObject SmartCollection::toJson() const
{
    QJsonArray ruleArray;
    for (const Rule &rule : rules)
        ruleArray.append(rule.toJson());
    return QJsonObject{
        {QStringLiteral("id"), FontSource::uuidText(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("matchesAll"), matchesAll},
        {QStringLiteral("rules"), ruleArray},
    };
}

std::optional<SmartCollection> SmartCollection::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const std::optional<QUuid> id = uuidFrom(o.value(QStringLiteral("id")));
    const QJsonValue name = o.value(QStringLiteral("name"));
    const QJsonValue matchesAll = o.value(QStringLiteral("matchesAll"));
    const QJsonValue rules = o.value(QStringLiteral("rules"));
    if (!id || !name.isString() || !matchesAll.isBool() || !rules.isArray())
        return std::nullopt;
    SmartCollection collection;
    collection.id = *id;
    collection.name = name.toString();
    collection.matchesAll = matchesAll.toBool();
    collection.rules.clear();
    for (const QJsonValue &element : rules.toArray()) {
        std::optional<Rule> rule = Rule::fromJson(element);
        if (!rule)
            return std::nullopt;
        collection.rules.append(*rule);
    }
    return collection;
}

QString SmartCollection::trimmedOfSpacesAndTabs(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceOrTab(text.at(begin)))
        ++begin;
    while (end > begin && isSpaceOrTab(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

int SmartCollection::giveRulesIdsOfTheirOwn()
{
    UniqueIds ids;
    int given = 0;
    for (Rule &rule : rules)
        given += ids.renewRepeat(rule.id);
    return given;
}

int SmartCollection::cutTexts()
{
    int cut = 0;
    const auto cutOne = [&cut](QString &text) {
        if (text.size() > maxTextLength) {
            text = TextCut::left(text, maxTextLength);
            ++cut;
        }
    };
    cutOne(name);
    for (Rule &rule : rules)
        cutOne(rule.text);
    return cut;
}

size_t qHash(const SmartCollection::Rule &rule, size_t seed) noexcept
{
    return qHashMulti(seed, rule.id, int(rule.field.value()), int(rule.comparison.value()), rule.text, rule.script, rule.flag);
}

size_t qHash(const SmartCollection &collection, size_t seed) noexcept
{
    return qHashMulti(seed, collection.id, collection.name, collection.matchesAll, collection.rules);
}

// SmartCollection: a named set of rules that picks families by their names,
// file formats, writing systems or variability, matching all or any of its
// active rules. A plain value with value equality; the library keeps the
// list on the main thread, matching may run on any thread.
//
// Comparisons of a text rule (the rule's text trimmed of spaces and tabs;
// the family's texts as they are):
//   contains / doesNotContain: case-insensitive containment in the user's
//     locale (locale-aware lower-casing, diacritics count);
//   beginsWith / endsWith: plain lower-casing of both, then by characters;
//   is: non-localized case-insensitive equality.
#pragma once

#include "fontfiles/FontFamily.h"
#include "fontfiles/Script.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <compare>
#include <optional>

class QJsonValue;

struct SmartCollection
{
    struct Rule
    {
        // What of a family a rule tests; the first four are text fields.
        // Same shape as StyleClass (see styles/StyleClass.h).
        class Field
        {
        public:
            enum Value : quint8 { familyName, styleName, postScriptName, format, script, variable };
            constexpr Field() = default;
            constexpr Field(Value value) : m_value(value) {}
            constexpr Value value() const { return m_value; }
            QString rawValue() const;
            static std::optional<Field> fromRawValue(const QString &text);
            static const QList<Field> &allCases();
            bool isText() const { return m_value <= format; }
            friend constexpr bool operator==(Field, Field) = default;
            friend constexpr std::strong_ordering operator<=>(Field, Field) = default;

        private:
            Value m_value = familyName;
        };

        class Comparison
        {
        public:
            enum Value : quint8 { contains, doesNotContain, beginsWith, endsWith, is };
            constexpr Comparison() = default;
            constexpr Comparison(Value value) : m_value(value) {}
            constexpr Value value() const { return m_value; }
            QString rawValue() const;
            static std::optional<Comparison> fromRawValue(const QString &text);
            static const QList<Comparison> &allCases();
            friend constexpr bool operator==(Comparison, Comparison) = default;
            friend constexpr std::strong_ordering operator<=>(Comparison, Comparison) = default;

        private:
            Value m_value = contains;
        };

        QUuid id = QUuid::createUuid();
        Field field = Field::familyName;
        Comparison comparison = Comparison::contains;
        QString text;
        Script script = Script::cyrillic;
        // script: has (true) or lacks (false) the writing system;
        // variable: a variable (true) or a static (false) family.
        bool flag = true;

        bool operator==(const Rule &) const = default;

        // A rule takes part in matching when it tests a script or the
        // variability, or when its trimmed text is not empty.
        bool isActive() const;
        bool matches(const FontFamily &family) const;
        // The rule's comparison of one string with its (trimmed) text.
        bool compare(const QString &value) const;

        QJsonObject toJson() const;
        // std::nullopt when a key is missing or a value is of the wrong form
        // (an unknown field, comparison or script text among them).
        static std::optional<Rule> fromJson(const QJsonValue &value);
    };

    QUuid id = QUuid::createUuid();
    QString name;
    bool matchesAll = true;
    QList<Rule> rules{Rule()};

    bool operator==(const SmartCollection &) const = default;

    // Every family matches a collection without active rules.
    bool matches(const FontFamily &family) const;

    // Gives each rule whose id an earlier rule of the collection has an id
    // of its own (the editor removes a rule by its id); returns how many.
    int giveRulesIdsOfTheirOwn();
    // The longest name or rule text kept: what the editor's fields hold. A
    // longer one comes from a file edited by hand or damaged; a name of
    // megabytes held every start for seconds as the sidebar laid it out.
    static constexpr qsizetype maxTextLength = 32767;
    // Cuts the name and the rule texts to maxTextLength; returns how many.
    int cutTexts();

    QJsonObject toJson() const;
    static std::optional<SmartCollection> fromJson(const QJsonValue &value);

    // `text` without the spaces (Unicode space separators) and tabs at its
    // ends; a newline stays.
    static QString trimmedOfSpacesAndTabs(const QString &text);
};

size_t qHash(const SmartCollection::Rule &rule, size_t seed = 0) noexcept;
size_t qHash(const SmartCollection &collection, size_t seed = 0) noexcept;

// BuiltInLibrary: the three font locations Fontlark always knows: the
// system's fonts, the user's installed fonts and the curated collection.
// A plain value, usable from any thread; same shape as StyleClass (see
// styles/StyleClass.h). roots() reads the environment at each call, but
// the curated collection's root is "collection" in the data folder
// (AppFiles), which is settled at its first use.
#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <compare>
#include <optional>

class BuiltInLibrary
{
public:
    enum Value : quint8 { system, installed, quillbin };

    // The default is `system`.
    constexpr BuiltInLibrary() = default;
    constexpr BuiltInLibrary(Value value) : m_value(value) {}

    constexpr Value value() const { return m_value; }

    // The stored text, also the identity: "system", "installed", "quillbin".
    QString rawValue() const;
    QString id() const { return rawValue(); }

    static std::optional<BuiltInLibrary> fromRawValue(const QString &text);
    static const QList<BuiltInLibrary> &allCases();

    // Absolute folder paths, scanned in this order.
    QStringList roots() const;
    // The first root as texts name it to the user: the home folder as "~".
    QString shownRoot() const;
    // The system and installed locations always count as present; the
    // curated collection only when one of its roots exists.
    bool existsOnDisk() const;

    friend constexpr bool operator==(BuiltInLibrary, BuiltInLibrary) = default;
    friend constexpr std::strong_ordering operator<=>(BuiltInLibrary, BuiltInLibrary) = default;

private:
    Value m_value = system;
};

inline size_t qHash(BuiltInLibrary library, size_t seed = 0) noexcept
{
    return qHash(int(library.value()), seed);
}

Q_DECLARE_TYPEINFO(BuiltInLibrary, Q_PRIMITIVE_TYPE);

// License: the licence class of a face, stored by its text and shown by its
// label. The case order matters: a family takes the first licence of its
// faces in this order, and the licence facet lists them in it.
// A plain value, usable from any thread; same shape as StyleClass (see
// styles/StyleClass.h).
#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <compare>
#include <optional>

class License
{
public:
    enum Value : quint8 { openFontLicense, apache, ubuntu, trial, proprietary, unknown };

    // The default is `unknown`.
    constexpr License() = default;
    constexpr License(Value value) : m_value(value) {}

    constexpr Value value() const { return m_value; }

    // The stored text, e.g. "Open Font License".
    QString rawValue() const;
    // The display text, e.g. "SIL Open Font License".
    QString label() const;

    static std::optional<License> fromRawValue(const QString &text);
    static const QList<License> &allCases();

    // The class a face's licence description and copyright notice name
    // (OFL, Apache, Ubuntu, in that order), else trial when the family and
    // style names say "trial", "demo" or " test", else unknown when the texts
    // name a free licence of no class (GNU GPL or LGPL, Bitstream Vera, MIT,
    // the public domain), else proprietary when either text is present,
    // else unknown.
    static License detect(const QString &text, const QString &copyright, const QString &family,
                          const QString &style);

    friend constexpr bool operator==(License, License) = default;
    // Case order.
    friend constexpr std::strong_ordering operator<=>(License, License) = default;

private:
    Value m_value = unknown;
};

inline size_t qHash(License license, size_t seed = 0) noexcept
{
    return qHash(int(license.value()), seed);
}

Q_DECLARE_TYPEINFO(License, Q_PRIMITIVE_TYPE);

#include "fontfiles/License.h"

QString License::rawValue() const
{
    switch (m_value) {
    case openFontLicense: return QStringLiteral("Open Font License");
    case apache: return QStringLiteral("Apache");
    case ubuntu: return QStringLiteral("Ubuntu");
    case trial: return QStringLiteral("Trial / Demo");
    case proprietary: return QStringLiteral("Proprietary");
    case unknown: return QStringLiteral("Unknown");
    }
    return QStringLiteral("Unknown");
}

QString License::label() const
{
    switch (m_value) {
    case openFontLicense: return QStringLiteral("SIL Open Font License");
    case apache: return QStringLiteral("Apache License 2.0");
    case ubuntu: return QStringLiteral("Ubuntu Font License");
    case trial: return QStringLiteral("Trial / Demo");
    case proprietary: return QStringLiteral("Proprietary");
    case unknown: return QStringLiteral("Unknown license");
    }
    return QStringLiteral("Unknown license");
}

std::optional<License> License::fromRawValue(const QString &text)
{
    for (License l : allCases())
        if (l.rawValue() == text)
            return l;
    return std::nullopt;
}

const QList<License> &License::allCases()
{
    static const QList<License> cases{openFontLicense, apache, ubuntu, trial, proprietary, unknown};
    return cases;
}

namespace {

// `word` in `text` with no letter or digit on either side.
bool containsWord(const QString &text, QLatin1String word)
{
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
        const qsizetype end = at + word.size();
        if ((at == 0 || !text.at(at - 1).isLetterOrNumber()) && (end == text.size() || !text.at(end).isLetterOrNumber()))
            return true;
    }
    return false;
}

// The GNU licences (GPL, LGPL, AGPL, with or without a font exception), the
// Bitstream Vera and Arev licences, MIT and X11 (whose grant opens "Permission
// is hereby granted, free of charge", as Vera's does) and the public domain.
bool namesFreeLicence(const QString &legal)
{
    auto says = [&](const char *words) { return legal.contains(QLatin1String(words), Qt::CaseInsensitive); };
    // The abbreviations in capitals only: "GPL" stands in no word, "MIT"
    // in many ("LIMITED", "PERMITTED"), so it must stand alone.
    return says("general public licen") || legal.contains(QLatin1String("GPL")) || says("bitstream vera")
           || says("permission is hereby granted, free of charge") || containsWord(legal, QLatin1String("MIT"))
           || says("public domain");
}

} // namespace

License License::detect(const QString &text, const QString &copyright, const QString &family, const QString &style)
{
    // Case-insensitive tests on the joined texts: the words are ASCII, and
    // licence texts run to kilobytes that need no lower-cased copy.
    const QString legal = text + QLatin1Char(' ') + copyright;
    auto legalSays = [&](const char *word) { return legal.contains(QLatin1String(word), Qt::CaseInsensitive); };
    if (legalSays("open font license") || legalSays("ofl"))
        return openFontLicense;
    if (legalSays("apache"))
        return apache;
    if (legalSays("ubuntu font licen"))
        return ubuntu;
    const QString names = family + QLatin1Char(' ') + style;
    auto namesSay = [&](const char *word) { return names.contains(QLatin1String(word), Qt::CaseInsensitive); };
    // " test" keeps its space so that names beginning with Test ("Testament") stay out.
    if (namesSay("trial") || namesSay("demo") || namesSay(" test"))
        return trial;
    // A free licence that no class names is unknown, never paid: DejaVu (the
    // Bitstream Vera licence, the public domain) and GNU FreeFont (the GPL)
    // are on nearly every Linux system.
    if (namesFreeLicence(legal))
        return unknown;
    if (!text.isEmpty())
        return proprietary;
    return copyright.isEmpty() ? unknown : proprietary;
}

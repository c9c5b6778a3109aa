// The application's release notes, parsed from the Markdown file that ships
// among its resources. Only a fixed subset of Markdown is understood:
//
//   ## 1.2.0 — 2024-05-01      a release: version, then an optional date
//                              after an em dash
//   ### Fixed                  a section of the release
//   - An item                  a list item; plain lines below it continue it
//
// Anything else (emphasis, links, code marks, other list markers) stays in
// the text as written; lines that fit no rule are skipped.
//
// Plain values. bundled() parses the resource once per process; call it on
// the main thread (the What's New sheet's thread). The parser itself may run
// anywhere.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class Changelog
{
public:
    struct Section
    {
        // Empty for items listed before any section heading of the release.
        QString title;
        // Never empty: a section without items is dropped.
        QStringList items;

        bool operator==(const Section &other) const = default;
    };

    struct Release
    {
        // Never empty.
        QString version;
        // Empty when the heading gives none.
        QString date;
        QList<Section> sections;

        bool operator==(const Release &other) const = default;
    };

    // In file order; two releases may share a version.
    QList<Release> releases;

    Changelog() = default;
    // Never fails: text it does not understand is skipped.
    explicit Changelog(const QString &markdown);

    // Decodes `bytes` as strict UTF-8 and parses them; bytes that are not
    // valid UTF-8 give an empty changelog rather than a half-decoded one.
    static Changelog fromUtf8(const QByteArray &bytes);
    // The file at `path` (a resource path works too); a missing or
    // unreadable file gives an empty changelog.
    static Changelog fromFile(const QString &path);

    // ":/CHANGELOG.md", parsed on first use and kept for the process.
    static const Changelog &bundled();
    // The version this build carries (the application's version), against
    // which the sheet marks the current release; empty when none is set.
    static QString runningVersion();

    bool operator==(const Changelog &other) const = default;
};

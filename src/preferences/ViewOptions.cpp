#include "preferences/ViewOptions.h"

#include "platform/DesktopColorScheme.h"
#include "platform/UserDefaults.h"

#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>

const QString ViewOptions::showsFilterBarKey = QStringLiteral("showsFilterBar");
const QString ViewOptions::showsStatusBarKey = QStringLiteral("showsStatusBar");
const QString ViewOptions::styleSourceKey = QStringLiteral("styleSource");
const QString ViewOptions::includesSystemFontsKey = QStringLiteral("includesSystemFonts");
const QString ViewOptions::showsSystemFontsKey = QStringLiteral("showsSystemFonts");
const QString ViewOptions::showsInstalledKey = QStringLiteral("showsInstalled");
const QString ViewOptions::showsQuillbinLibraryKey = QStringLiteral("showsQuillbinLibrary");
const QString ViewOptions::showsStarredKey = QStringLiteral("showsStarred");
const QString ViewOptions::showsDuplicatesKey = QStringLiteral("showsDuplicates");
const QString ViewOptions::syncsQuillbinLibraryKey = QStringLiteral("syncsQuillbinLibrary");
const QString ViewOptions::appearanceKey = QStringLiteral("appAppearance");
const QString ViewOptions::resetsViewOnLaunchKey = QStringLiteral("resetsViewOnLaunch");
const QString ViewOptions::groupsStaticFormatsKey = QStringLiteral("groupsStaticFormats");
const QString ViewOptions::hiddenScriptsKey = QStringLiteral("hiddenScripts");
const QString ViewOptions::facetSortKey = QStringLiteral("facetSort");
const QString ViewOptions::mergesSplitFamiliesKey = QStringLiteral("mergesSplitFamilies");
const QString ViewOptions::showsRelatedTagsKey = QStringLiteral("showsRelatedTags");
const QString ViewOptions::showsSubfoldersKey = QStringLiteral("showsSubfolders");
const QString ViewOptions::sendsCrashReportsKey = QStringLiteral("sendsCrashReports");
const QString ViewOptions::betaUpdatesKey = QStringLiteral("betaUpdates");

ViewOptions::ViewOptions(QObject *parent)
    : ViewOptions(UserDefaults::standard(), parent)
{
}

ViewOptions::ViewOptions(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    read();
    applyAppearance(m_appearance);
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(&DesktopColorScheme::instance(), &DesktopColorScheme::darkChanged, this, [this] {
            if (m_appearance == Appearance::system)
                applyAppearance(Appearance::system);
        });
    }
}

QSet<QString> ViewOptions::defaultHiddenScripts(const QSet<Script> &typed)
{
    QSet<QString> hidden;
    for (const Script &script : Script::allCases()) {
        if (!typed.contains(script))
            hidden.insert(script.rawValue());
    }
    return hidden;
}

void ViewOptions::read()
{
    const UserDefaults &d = m_defaults;
    // Options that are on when absent count a stored value only when it is
    // really a Boolean: a string, even "NO", leaves them on. Options that are
    // off when absent take the store's looser Boolean reading.
    const auto onUnlessOff = [&](const QString &key) { return d.exactBoolValue(key).value_or(true); };
    const auto offUnlessOn = [&](const QString &key) { return d.boolValue(key).value_or(false); };

    m_showsFilterBar = onUnlessOff(showsFilterBarKey);
    m_showsStatusBar = onUnlessOff(showsStatusBarKey);
    // Only the exact text of "From File" picks the file's class; anything
    // else, absent included, means the measured one.
    const QJsonValue source = d.value(styleSourceKey);
    m_styleSource = source.isString() && source.toString() == StyleSource(StyleSource::fromFile).rawValue()
        ? StyleSource::fromFile
        : StyleSource::smart;
    m_includesSystemFonts = onUnlessOff(includesSystemFontsKey);
    m_showsSystemFonts = onUnlessOff(showsSystemFontsKey);
    m_showsInstalled = onUnlessOff(showsInstalledKey);
    m_showsQuillbinLibrary = onUnlessOff(showsQuillbinLibraryKey);
    m_showsStarred = onUnlessOff(showsStarredKey);
    m_showsDuplicates = onUnlessOff(showsDuplicatesKey);
    m_syncsQuillbinLibrary = onUnlessOff(syncsQuillbinLibraryKey);
    m_resetsViewOnLaunch = offUnlessOn(resetsViewOnLaunchKey);
    m_groupsStaticFormats = onUnlessOff(groupsStaticFormatsKey);

    if (const auto stored = d.stringListValue(hiddenScriptsKey))
        m_hiddenScripts = QSet<QString>(stored->begin(), stored->end());

    m_facetSort = LibraryFacetSort::fromRawValue(d.stringValue(facetSortKey).value_or(QString()))
                      .value_or(LibraryFacetSort::count);
    m_mergesSplitFamilies = onUnlessOff(mergesSplitFamiliesKey);
    m_showsRelatedTags = offUnlessOn(showsRelatedTagsKey);
    m_showsSubfolders = offUnlessOn(showsSubfoldersKey);
    m_sendsCrashReports = onUnlessOff(sendsCrashReportsKey);
    m_betaUpdates = offUnlessOn(betaUpdatesKey);

    m_appearance = RawValues::fromRawValue<Appearance>(d.stringValue(appearanceKey).value_or(QString()))
                       .value_or(Appearance::system);
}

void ViewOptions::assignBool(bool &member, bool value, const QString &key, void (ViewOptions::*changed)(bool))
{
    m_defaults.setBool(key, value);
    assign(member, value, changed);
}

void ViewOptions::setShowsFilterBar(bool on)
{
    assignBool(m_showsFilterBar, on, showsFilterBarKey, &ViewOptions::showsFilterBarChanged);
}

void ViewOptions::setShowsStatusBar(bool on)
{
    assignBool(m_showsStatusBar, on, showsStatusBarKey, &ViewOptions::showsStatusBarChanged);
}

void ViewOptions::setStyleSource(StyleSource source)
{
    m_defaults.setString(styleSourceKey, source.rawValue());
    assign(m_styleSource, source, &ViewOptions::styleSourceChanged);
}

void ViewOptions::setIncludesSystemFonts(bool on)
{
    assignBool(m_includesSystemFonts, on, includesSystemFontsKey, &ViewOptions::includesSystemFontsChanged);
}

void ViewOptions::setShowsSystemFonts(bool on)
{
    assignBool(m_showsSystemFonts, on, showsSystemFontsKey, &ViewOptions::showsSystemFontsChanged);
}

void ViewOptions::setShowsInstalled(bool on)
{
    assignBool(m_showsInstalled, on, showsInstalledKey, &ViewOptions::showsInstalledChanged);
}

void ViewOptions::setShowsQuillbinLibrary(bool on)
{
    assignBool(m_showsQuillbinLibrary, on, showsQuillbinLibraryKey, &ViewOptions::showsQuillbinLibraryChanged);
}

void ViewOptions::setShowsStarred(bool on)
{
    assignBool(m_showsStarred, on, showsStarredKey, &ViewOptions::showsStarredChanged);
}

void ViewOptions::setShowsDuplicates(bool on)
{
    assignBool(m_showsDuplicates, on, showsDuplicatesKey, &ViewOptions::showsDuplicatesChanged);
}

void ViewOptions::setSyncsQuillbinLibrary(bool on)
{
    assignBool(m_syncsQuillbinLibrary, on, syncsQuillbinLibraryKey, &ViewOptions::syncsQuillbinLibraryChanged);
}

void ViewOptions::setAppearance(Appearance appearance)
{
    m_defaults.setString(appearanceKey, RawValues::rawValue(appearance));
    const bool changed = m_appearance != appearance;
    m_appearance = appearance;
    applyAppearance(appearance);
    if (changed)
        emit appearanceChanged(appearance);
}

void ViewOptions::setResetsViewOnLaunch(bool on)
{
    assignBool(m_resetsViewOnLaunch, on, resetsViewOnLaunchKey, &ViewOptions::resetsViewOnLaunchChanged);
}

void ViewOptions::setGroupsStaticFormats(bool on)
{
    assignBool(m_groupsStaticFormats, on, groupsStaticFormatsKey, &ViewOptions::groupsStaticFormatsChanged);
}

QSet<QString> ViewOptions::hiddenScripts() const
{
    if (!m_hiddenScripts)
        m_hiddenScripts = defaultHiddenScripts(Script::inKeyboardLayouts());
    return *m_hiddenScripts;
}

void ViewOptions::setHiddenScripts(const QSet<QString> &scripts)
{
    m_defaults.setStringList(hiddenScriptsKey, QStringList(scripts.begin(), scripts.end()));
    const bool changed = hiddenScripts() != scripts;
    m_hiddenScripts = scripts;
    if (changed)
        emit hiddenScriptsChanged(scripts);
}

void ViewOptions::setFacetSort(LibraryFacetSort sort)
{
    m_defaults.setString(facetSortKey, sort.rawValue());
    assign(m_facetSort, sort, &ViewOptions::facetSortChanged);
}

void ViewOptions::setMergesSplitFamilies(bool on)
{
    assignBool(m_mergesSplitFamilies, on, mergesSplitFamiliesKey, &ViewOptions::mergesSplitFamiliesChanged);
}

void ViewOptions::setShowsRelatedTags(bool on)
{
    assignBool(m_showsRelatedTags, on, showsRelatedTagsKey, &ViewOptions::showsRelatedTagsChanged);
}

void ViewOptions::setShowsSubfolders(bool on)
{
    assignBool(m_showsSubfolders, on, showsSubfoldersKey, &ViewOptions::showsSubfoldersChanged);
}

void ViewOptions::setSendsCrashReports(bool on)
{
    assignBool(m_sendsCrashReports, on, sendsCrashReportsKey, &ViewOptions::sendsCrashReportsChanged);
}

void ViewOptions::setBetaUpdates(bool on)
{
    assignBool(m_betaUpdates, on, betaUpdatesKey, &ViewOptions::betaUpdatesChanged);
}

void ViewOptions::setKind(const Kind &kind)
{
    assign(m_kind, kind, &ViewOptions::kindChanged);
}

void ViewOptions::setAddFolderRequests(int value)
{
    assign(m_addFolderRequests, value, &ViewOptions::addFolderRequestsChanged);
}

void ViewOptions::setFeedbackRequests(int value)
{
    assign(m_feedbackRequests, value, &ViewOptions::feedbackRequestsChanged);
}

void ViewOptions::setChangelogRequests(int value)
{
    assign(m_changelogRequests, value, &ViewOptions::changelogRequestsChanged);
}

void ViewOptions::setLicencesRequests(int value)
{
    assign(m_licencesRequests, value, &ViewOptions::licencesRequestsChanged);
}

bool ViewOptions::shows(BuiltInLibrary library) const
{
    switch (library.value()) {
    case BuiltInLibrary::system:
        return m_showsSystemFonts && m_includesSystemFonts;
    case BuiltInLibrary::installed:
        return m_showsInstalled;
    case BuiltInLibrary::quillbin:
        // The folder test touches the disk, so it runs only when the row is wanted.
        return m_showsQuillbinLibrary && library.existsOnDisk();
    }
    return false;
}

void ViewOptions::clearFilters()
{
    setKind(Kind::all());
}

QPalette ViewOptions::lightPalette()
{
    QPalette p;
    const QColor window(0xEC, 0xEC, 0xEC);
    const QColor base(0xFF, 0xFF, 0xFF);
    const QColor text(0x1D, 0x1D, 0x1F);
    const QColor accent(0x0A, 0x64, 0xD8);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0xF5, 0xF5, 0xF5));
    p.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xF2));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x8E, 0x8E, 0x93));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0xF6, 0xF6, 0xF6));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, QColor(0xE3, 0xE3, 0xE3));
    p.setColor(QPalette::Mid, QColor(0xB8, 0xB8, 0xB8));
    p.setColor(QPalette::Dark, QColor(0x9F, 0x9F, 0x9F));
    p.setColor(QPalette::Shadow, QColor(0x76, 0x76, 0x76));
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, accent);
    p.setColor(QPalette::LinkVisited, QColor(0x6E, 0x3F, 0xC4));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0xA0, 0xA0, 0xA0));
    return p;
}

QPalette ViewOptions::darkPalette()
{
    QPalette p;
    const QColor window(0x2B, 0x2B, 0x2D);
    const QColor base(0x1E, 0x1E, 0x20);
    const QColor text(0xE8, 0xE8, 0xEA);
    const QColor accent(0x3B, 0x8E, 0xF0);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x28));
    p.setColor(QPalette::ToolTipBase, QColor(0x3A, 0x3A, 0x3C));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x8E, 0x8E, 0x93));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3C));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(0xFF, 0x6B, 0x6B));
    p.setColor(QPalette::Light, QColor(0x4A, 0x4A, 0x4C));
    p.setColor(QPalette::Midlight, QColor(0x3F, 0x3F, 0x41));
    p.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x32));
    p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x1A));
    p.setColor(QPalette::Shadow, QColor(0x0A, 0x0A, 0x0A));
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x6C, 0xAE, 0xFF));
    p.setColor(QPalette::LinkVisited, QColor(0xB4, 0x8E, 0xF5));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x70, 0x70, 0x74));
    return p;
}

void ViewOptions::applyAppearance(Appearance appearance)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    switch (appearance) {
    case Appearance::system:
        // Our own palettes even here: the palette a desktop hands to Qt is
        // light on most dark desktops.
        QGuiApplication::setPalette(DesktopColorScheme::instance().isDark() ? darkPalette() : lightPalette());
        break;
    case Appearance::light:
        QGuiApplication::setPalette(lightPalette());
        break;
    case Appearance::dark:
        QGuiApplication::setPalette(darkPalette());
        break;
    }
}

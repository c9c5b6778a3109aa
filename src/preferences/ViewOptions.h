// The application-wide view options (panels and sidebar rows shown, how the
// library builds and orders what it shows, the appearance, the scripts left
// out of the language lists) and values never stored: the browser's
// face-kind filter and the request counters through which menu commands ask
// the main window to open a picker or a sheet.
//
// One instance, made by the application entry before Library and
// PreviewSettings; it lives on the main thread for the life of the process.
// Each persisted option is read once at creation (nothing is written then)
// and written to the user defaults on every assignment, also an unchanged
// one; its notify signal fires only on a real change.
#pragma once

#include "fontfiles/BuiltInLibrary.h"
#include "fontfiles/Script.h"
#include "library/LibraryFacetSort.h"
#include "preferences/RawValues.h"
#include "styles/StyleClass.h"

#include <QHashFunctions>
#include <QObject>
#include <QPalette>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

class UserDefaults;

class ViewOptions : public QObject
{
    Q_OBJECT

public:
    enum class Appearance { system, light, dark };

    // The browser's face-kind filter: a plain value.
    class Kind
    {
    public:
        enum class Case { all, variable, staticFaces, format };

        Kind() = default;
        static Kind all() { return Kind(); }
        static Kind variable() { return Kind(Case::variable, {}); }
        static Kind staticFaces() { return Kind(Case::staticFaces, {}); }
        // `name` is the upper-case file extension ("OTF"), compared exactly.
        static Kind format(const QString &name) { return Kind(Case::format, name); }

        Case kase() const { return m_case; }
        // Empty unless kase() is `format`.
        QString formatName() const { return m_format; }

        bool operator==(const Kind &other) const = default;

    private:
        Kind(Case kase, const QString &format) : m_case(kase), m_format(format) {}
        Case m_case = Case::all;
        QString m_format;
    };

    // Reads every key from `defaults` (the process's standard store by
    // default), then applies the appearance.
    explicit ViewOptions(QObject *parent = nullptr);
    explicit ViewOptions(UserDefaults &defaults, QObject *parent = nullptr);

    // The user-defaults keys, one per persisted option.
    static const QString showsFilterBarKey, showsStatusBarKey, styleSourceKey,
        includesSystemFontsKey, showsSystemFontsKey, showsInstalledKey, showsQuillbinLibraryKey,
        showsStarredKey, showsDuplicatesKey, syncsQuillbinLibraryKey, appearanceKey,
        resetsViewOnLaunchKey, groupsStaticFormatsKey, hiddenScriptsKey, facetSortKey,
        mergesSplitFamiliesKey, showsRelatedTagsKey, showsSubfoldersKey, sendsCrashReportsKey,
        betaUpdatesKey;

    bool showsFilterBar() const { return m_showsFilterBar; }
    void setShowsFilterBar(bool on);
    bool showsStatusBar() const { return m_showsStatusBar; }
    void setShowsStatusBar(bool on);
    StyleSource styleSource() const { return m_styleSource; }
    void setStyleSource(StyleSource source);
    bool includesSystemFonts() const { return m_includesSystemFonts; }
    void setIncludesSystemFonts(bool on);
    bool showsSystemFonts() const { return m_showsSystemFonts; }
    void setShowsSystemFonts(bool on);
    bool showsInstalled() const { return m_showsInstalled; }
    void setShowsInstalled(bool on);
    bool showsQuillbinLibrary() const { return m_showsQuillbinLibrary; }
    void setShowsQuillbinLibrary(bool on);
    bool showsStarred() const { return m_showsStarred; }
    void setShowsStarred(bool on);
    bool showsDuplicates() const { return m_showsDuplicates; }
    void setShowsDuplicates(bool on);
    bool syncsQuillbinLibrary() const { return m_syncsQuillbinLibrary; }
    void setSyncsQuillbinLibrary(bool on);
    Appearance appearance() const { return m_appearance; }
    // Writes the key, then applies the appearance (also when unchanged).
    void setAppearance(Appearance appearance);
    bool resetsViewOnLaunch() const { return m_resetsViewOnLaunch; }
    void setResetsViewOnLaunch(bool on);
    bool groupsStaticFormats() const { return m_groupsStaticFormats; }
    void setGroupsStaticFormats(bool on);
    // Raw values of Script; stored texts that name no script are kept.
    // Without a stored set, the scripts the keyboard layouts do not cover,
    // worked out on the first call: reading the layouts may run a helper
    // program, which start-up should not wait for.
    QSet<QString> hiddenScripts() const;
    void setHiddenScripts(const QSet<QString> &scripts);
    LibraryFacetSort facetSort() const { return m_facetSort; }
    void setFacetSort(LibraryFacetSort sort);
    bool mergesSplitFamilies() const { return m_mergesSplitFamilies; }
    void setMergesSplitFamilies(bool on);
    bool showsRelatedTags() const { return m_showsRelatedTags; }
    void setShowsRelatedTags(bool on);
    bool showsSubfolders() const { return m_showsSubfolders; }
    void setShowsSubfolders(bool on);
    bool sendsCrashReports() const { return m_sendsCrashReports; }
    void setSendsCrashReports(bool on);
    bool betaUpdates() const { return m_betaUpdates; }
    void setBetaUpdates(bool on);

    // Not stored.
    Kind kind() const { return m_kind; }
    void setKind(const Kind &kind);
    // Request counters: a requester adds one; the main window reacts to the
    // change, never to the value.
    int addFolderRequests() const { return m_addFolderRequests; }
    void setAddFolderRequests(int value);
    int feedbackRequests() const { return m_feedbackRequests; }
    void setFeedbackRequests(int value);
    int changelogRequests() const { return m_changelogRequests; }
    void setChangelogRequests(int value);
    int licencesRequests() const { return m_licencesRequests; }
    void setLicencesRequests(int value);

    // Whether the sidebar offers the row of a built-in location.
    bool shows(BuiltInLibrary library) const;
    // Sets kind() back to `all`.
    void clearFilters();

    // The hidden scripts when none are stored: every script not typed on one
    // of the user's keyboards, in case order.
    static QSet<QString> defaultHiddenScripts(const QSet<Script> &typed);

    // Sets the application's palette for `appearance`: our light or dark
    // one, for system the one the desktop prefers (DesktopColorScheme; a
    // ViewOptions follows the desktop's changes while it says system). Does
    // nothing without a QGuiApplication, so it is safe headless. The Fusion
    // style, which draws both our palettes faithfully, is the app shell's
    // choice at start.
    static void applyAppearance(Appearance appearance);
    static QPalette lightPalette();
    static QPalette darkPalette();

signals:
    void showsFilterBarChanged(bool on);
    void showsStatusBarChanged(bool on);
    void styleSourceChanged(StyleSource source);
    void includesSystemFontsChanged(bool on);
    void showsSystemFontsChanged(bool on);
    void showsInstalledChanged(bool on);
    void showsQuillbinLibraryChanged(bool on);
    void showsStarredChanged(bool on);
    void showsDuplicatesChanged(bool on);
    void syncsQuillbinLibraryChanged(bool on);
    void appearanceChanged(ViewOptions::Appearance appearance);
    void resetsViewOnLaunchChanged(bool on);
    void groupsStaticFormatsChanged(bool on);
    void hiddenScriptsChanged(const QSet<QString> &scripts);
    void facetSortChanged(LibraryFacetSort sort);
    void mergesSplitFamiliesChanged(bool on);
    void showsRelatedTagsChanged(bool on);
    void showsSubfoldersChanged(bool on);
    void sendsCrashReportsChanged(bool on);
    void betaUpdatesChanged(bool on);
    void kindChanged(const ViewOptions::Kind &kind);
    void addFolderRequestsChanged(int value);
    void feedbackRequestsChanged(int value);
    void changelogRequestsChanged(int value);
    void licencesRequestsChanged(int value);

private:
    void read();
    // Stores `value` and notifies when it differs from `member`.
    template <typename T, typename Changed>
    void assign(T &member, const T &value, Changed changed)
    {
        if (member == value)
            return;
        member = value;
        emit(this->*changed)(value);
    }
    // Writes the Boolean key, then stores and notifies on a change.
    void assignBool(bool &member, bool value, const QString &key, void (ViewOptions::*changed)(bool));

    UserDefaults &m_defaults;

    bool m_showsFilterBar = true;
    bool m_showsStatusBar = true;
    StyleSource m_styleSource = StyleSource::smart;
    bool m_includesSystemFonts = true;
    bool m_showsSystemFonts = true;
    bool m_showsInstalled = true;
    bool m_showsQuillbinLibrary = true;
    bool m_showsStarred = true;
    bool m_showsDuplicates = true;
    bool m_syncsQuillbinLibrary = true;
    Appearance m_appearance = Appearance::system;
    bool m_resetsViewOnLaunch = false;
    bool m_groupsStaticFormats = true;
    mutable std::optional<QSet<QString>> m_hiddenScripts;
    LibraryFacetSort m_facetSort = LibraryFacetSort::count;
    bool m_mergesSplitFamilies = true;
    bool m_showsRelatedTags = false;
    bool m_showsSubfolders = false;
    bool m_sendsCrashReports = true;
    bool m_betaUpdates = false;

    Kind m_kind;
    int m_addFolderRequests = 0;
    int m_feedbackRequests = 0;
    int m_changelogRequests = 0;
    int m_licencesRequests = 0;
};

inline size_t qHash(const ViewOptions::Kind &kind, size_t seed = 0)
{
    return qHashMulti(seed, int(kind.kase()), kind.formatName());
}

template <>
struct RawValueTable<ViewOptions::Appearance>
{
    using A = ViewOptions::Appearance;
    static constexpr std::pair<A, const char *> entries[] = {
        {A::system, "system"}, {A::light, "light"}, {A::dark, "dark"},
    };
};

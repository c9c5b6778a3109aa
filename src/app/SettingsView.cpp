/*
 * Builds the Preferences window as a tab widget of three SettingsForm pages plus an About page.
 * Each control is bound to one ViewOptions or PreviewSettings property: user input calls the
 * setter, and the property's notify signal moves the control back, with signals blocked. The page
 * builders general(), sidebar() and filters() run once, from the constructor, and hand their forms
 * to the tab widget, which takes them over. The Services flags decide whether the update and
 * diagnostics toggles are bound or shown disabled. The data buttons go through the DataPorterUi
 * passed in, or through dialogs the view makes for itself.
 */
#include "app/SettingsView.h"

#include "app/AboutPage.h"
#include "app/Binding.h"
#include "app/BuildSettings.h"
#include "app/PresetList.h"
#include "app/SettingsForm.h"
#include "design/TextStyles.h"
#include "design/SegmentRow.h"
#include "design/Symbols.h"
#include "design/ToneLabel.h"
#include "fontfiles/BuiltInLibrary.h"
#include "fontfiles/Script.h"
#include "preferences/DataPorter.h"
#include "preferences/DataPorterDialogs.h"
#include "preferences/PreviewSettings.h"
#include "preferences/ViewOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

using Section = SettingsForm::Section;
using Appearance = ViewOptions::Appearance;

// A picker over an enumeration: `values` in the order of `labels`.
template <typename T, typename Object>
QComboBox *bindPicker(const QString &name, const QList<std::pair<T, QString>> &items, Object &object,
                      T (Object::*get)() const, void (Object::*set)(T), void (Object::*changed)(T))
{
    // The box knows only the labels; the values stay in `items`, matched by position, so index i
    // stands for items[i].first.
    auto *box = new QComboBox;
    box->setObjectName(name);
    for (const auto &[value, label] : items)
        box->addItem(label);
    // Maps a value back to its position, or -1 when it is not among the items, which leaves the
    // box with no current entry; with items {count, alphabetical}, alphabetical gives 1.
    auto indexOf = [items](T value) {
        for (int i = 0; i < items.size(); ++i) {
            if (items[i].first == value)
                return i;
        }
        return -1;
    };
    // Shows the stored value before any connection exists, so this first selection writes nothing
    // back.
    box->setCurrentIndex(indexOf((object.*get)()));
    // activated fires only on a user's choice, not on setCurrentIndex, so a programmatic change
    // never calls the setter. The lambdas copy `items` because callers pass a temporary brace list
    // that is gone once bindPicker returns; `object` is captured by reference and must outlive the
    // box.
    QObject::connect(box, &QComboBox::activated, &object,
                     [&object, set, items](int index) { (object.*set)(items.at(index).first); });
    // Follows changes made anywhere else; the blocker keeps the box silent while it moves, and the
    // box as context ends the connection when the box is deleted.
    QObject::connect(&object, changed, box, [box, indexOf](T value) {
        const QSignalBlocker blocker(box);
        box->setCurrentIndex(indexOf(value));
    });
    return box;
}

// Any source other than fromFile gets the second text, so a further StyleSource case would read as
// the Smart footer.
QString styleFooter(StyleSource source)
{
    return source == StyleSource::fromFile
        ? QStringLiteral("Trusts the file's own category. Most files declare none.")
        : QStringLiteral("Reads the letterforms when the file says nothing.");
}

} // namespace

// %1 is the folder BuiltInLibrary reports for the quillbin collection, so the footer names
// wherever that resolves on this machine.
QString SettingsView::collectionFooter()
{
    return QStringLiteral("Reads the curated collection from %1. Off hides it; nothing is deleted.")
        .arg(BuiltInLibrary(BuiltInLibrary::quillbin).shownRoot());
}

// hasFeed comes from Services::updateFeed; false gives the text that stands under the disabled
// toggle.
QString SettingsView::updatesFooter(bool hasFeed)
{
    return hasFeed ? QStringLiteral("Pre-release builds. May wobble.")
                   : QStringLiteral("This build has no update feed, so it never checks for updates.");
}

QString SettingsView::diagnosticsFooter(bool hasEndpoint)
{
    return hasEndpoint ? QStringLiteral("A stack trace when Fontlark crashes, and one line per launch so the number of "
                                        "people using it is known. Never your fonts, their names or where they live. "
                                        "Takes effect on the next launch.")
                       : QStringLiteral("This build has no address to send reports to, so it keeps and sends none.");
}

// A service counts as present when BuildSettings gives a non-empty URL or endpoint; an empty
// string is taken as its absence.
SettingsView::Services SettingsView::Services::ofThisBuild()
{
    return {!BuildSettings::updateFeedUrl().isEmpty(), !BuildSettings::crashEndpoint().isEmpty()};
}

// Uses the build's own services; the other constructor takes Services explicitly, so either toggle
// can be shown available or not whatever the build has.
SettingsView::SettingsView(ViewOptions &options, PreviewSettings &preview, DataPorterUi *porterUi, QWidget *parent)
    : SettingsView(options, preview, Services::ofThisBuild(), porterUi, parent)
{
}

SettingsView::SettingsView(ViewOptions &options, PreviewSettings &preview, Services services, DataPorterUi *porterUi,
                           QWidget *parent)
    : QWidget(parent, Qt::Window), m_options(options), m_preview(preview), m_services(services), m_porterUi(porterUi)
{
    // Without a given DataPorterUi the view makes and owns DataPorterDialogs over itself, and
    // m_porterUi points into m_ownPorterUi, so both live exactly as long as the view. The
    // destructor is defined out of line so unique_ptr deletes a complete DataPorterUi.
    if (!m_porterUi) {
        m_ownPorterUi = std::make_unique<DataPorterDialogs>(this);
        m_porterUi = m_ownPorterUi.get();
    }
    setObjectName(QStringLiteral("preferences"));
    setWindowTitle(QStringLiteral("Preferences"));
    // A fixed 500 by 480; a taller page scrolls inside its SettingsForm instead of growing the
    // window.
    setFixedSize(500, 480);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("tabs"));
    m_tabs->setDocumentMode(true);
    // Tabs are added in the order of the Tab enum, general 0 through about 3, because showTab and
    // currentTab convert between index and enum by plain casts; a new or moved tab must keep the
    // enum in step.
    m_tabs->addTab(general(), DS::Symbols::icon(QStringLiteral("gearshape")), QStringLiteral("General"));
    m_tabs->addTab(sidebar(), DS::Symbols::icon(QStringLiteral("sidebar.left")), QStringLiteral("Sidebar"));
    m_tabs->addTab(filters(), DS::Symbols::icon(QStringLiteral("line.3.horizontal.decrease.circle")),
                   QStringLiteral("Filters"));
    m_tabs->addTab(new AboutPage(options), DS::Symbols::icon(QStringLiteral("info.circle")), QStringLiteral("About"));
    layout->addWidget(m_tabs);

    // Each QShortcut is a child of this window, so both keys act while it is the active window and
    // are deleted with it.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, &QWidget::close);
}

SettingsView::~SettingsView() = default;

void SettingsView::showTab(Tab tab)
{
    m_tabs->setCurrentIndex(int(tab));
}

SettingsView::Tab SettingsView::currentTab() const
{
    return Tab(m_tabs->currentIndex());
}

QWidget *SettingsView::general()
{
    // Returned unparented; addTab in the constructor reparents it into the tab widget.
    auto *form = new SettingsForm;
    ViewOptions &o = m_options;

    Section *appearance = form->addSection(QStringLiteral("Appearance"), QStringLiteral("Independent of the system theme."));
    {
        auto *tiles = new SegmentRow;
        tiles->setObjectName(ViewOptions::appearanceKey);
        // One list yields the tile labels and, in parallel, `values`, so tile i stands for
        // values[i]: System 0, Light 1, Dark 2.
        const QList<std::pair<Appearance, QString>> items{{Appearance::system, QStringLiteral("System")},
                                                          {Appearance::light, QStringLiteral("Light")},
                                                          {Appearance::dark, QStringLiteral("Dark")}};
        QList<SegmentRow::Item> tileItems;
        QList<Appearance> values;
        for (const auto &[value, label] : items) {
            tileItems.append({label, {}, label});
            values.append(value);
        }
        tiles->setItems(tileItems);
        // Getter and setter are lambdas over `o` by reference, so ViewOptions must outlive the
        // tiles.
        bindSegmentRow<Appearance>(tiles, values, [&o] { return o.appearance(); },
                                   [&o](Appearance value) { o.setAppearance(value); });
        // refresh runs on every appearanceChanged, so a change made outside this window reaches
        // the tiles.
        connect(&o, &ViewOptions::appearanceChanged, tiles, &SegmentRow::refresh);
        appearance->addRow(tiles);
    }

    Section *library = form->addSection(
        QStringLiteral("Library"),
        QStringLiteral("Merging folds Clarendon Light, Clarendon Bold and the like into one family."));
    // bindChecked ties a toggle both ways to the property named by getter, setter and notify
    // signal; addToggle gives the box the settings key as its object name.
    bindChecked(library->addToggle(QStringLiteral("Merge split families"), ViewOptions::mergesSplitFamiliesKey), o,
                &ViewOptions::mergesSplitFamilies, &ViewOptions::setMergesSplitFamilies,
                &ViewOptions::mergesSplitFamiliesChanged);
    // The label speaks of hiding while the bound property is includesSystemFonts; this is the one
    // toggle here that passes a trailing true to bindChecked, and its object name is a literal
    // rather than a ViewOptions key.
    bindChecked(library->addToggle(QStringLiteral("Hide system fonts"), QStringLiteral("hidesSystemFonts")), o,
                &ViewOptions::includesSystemFonts, &ViewOptions::setIncludesSystemFonts,
                &ViewOptions::includesSystemFontsChanged, true);

    Section *collection = form->addSection(QStringLiteral("Quillbin Collection"), collectionFooter());
    bindChecked(collection->addToggle(QStringLiteral("Sync Quillbin collection"), ViewOptions::syncsQuillbinLibraryKey),
                o, &ViewOptions::syncsQuillbinLibrary, &ViewOptions::setSyncsQuillbinLibrary,
                &ViewOptions::syncsQuillbinLibraryChanged);

    // A service the build lacks: the toggle shows off and cannot be used,
    // and the stored choice stays for a build that has the service.
    const auto unavailable = [](QCheckBox *toggle) {
        // Unchecked, then disabled; no setter is connected to the box, so neither step reaches
        // ViewOptions.
        toggle->setChecked(false);
        toggle->setEnabled(false);
    };
    Section *updates = form->addSection(QStringLiteral("Updates"), updatesFooter(m_services.updateFeed));
    QCheckBox *beta = updates->addToggle(QStringLiteral("Beta updates"), ViewOptions::betaUpdatesKey);
    // Decided once: m_services is const, so the toggle is never bound later in the life of this
    // window.
    if (m_services.updateFeed)
        bindChecked(beta, o, &ViewOptions::betaUpdates, &ViewOptions::setBetaUpdates, &ViewOptions::betaUpdatesChanged);
    else
        unavailable(beta);

    Section *diagnostics =
        form->addSection(QStringLiteral("Diagnostics"), diagnosticsFooter(m_services.crashEndpoint));
    QCheckBox *reports = diagnostics->addToggle(QStringLiteral("Send crash reports and launch counts"),
                                                ViewOptions::sendsCrashReportsKey);
    if (m_services.crashEndpoint)
        bindChecked(reports, o, &ViewOptions::sendsCrashReports, &ViewOptions::setSendsCrashReports,
                    &ViewOptions::sendsCrashReportsChanged);
    else
        unavailable(reports);

    Section *view = form->addSection(QStringLiteral("View"));
    bindChecked(view->addToggle(QStringLiteral("Reset view on launch"), ViewOptions::resetsViewOnLaunchKey), o,
                &ViewOptions::resetsViewOnLaunch, &ViewOptions::setResetsViewOnLaunch,
                &ViewOptions::resetsViewOnLaunchChanged);
    {
        // Whole columns only; a stored 2.7 shows as 2 and stays stored until
        // the slider moves.
        auto *controls = new QWidget;
        auto *row = new QHBoxLayout(controls);
        row->setContentsMargins(0, 0, 0, 0);
        // Range 2 to 5 with steps of 1: each slider position is one whole column count, four in
        // all.
        auto *slider = new QSlider(Qt::Horizontal);
        slider->setObjectName(PreviewSettings::gridDensityKey);
        slider->setRange(2, 5);
        slider->setSingleStep(1);
        slider->setPageStep(1);
        slider->setTickPosition(QSlider::TicksBelow);
        // With tracking, valueChanged fires at each position while dragging, so every step is
        // stored, not only the release.
        slider->setTracking(true);
        slider->setMinimumWidth(180);
        // A fixed 20 px, right-aligned, so the slider keeps its width as the number changes.
        auto *readout = new ToneLabel(QString(), DS::Text::body(), ToneLabel::Tone::secondary);
        readout->setObjectName(QStringLiteral("gridDensityValue"));
        readout->setFixedWidth(20);
        readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(slider);
        row->addWidget(readout);
        // Sets both controls from a stored density. int() truncates, so 2.7 shows as 2 on both.
        // The blocker keeps setValue from emitting valueChanged, which would store the whole
        // number and lose the fraction. A value outside 2 to 5 is clamped by the slider while the
        // readout still shows its whole part.
        auto follow = [slider, readout](double density) {
            const QSignalBlocker blocker(slider);
            slider->setValue(int(density));
            readout->setText(QString::number(int(density)));
        };
        follow(m_preview.gridDensity());
        // A move is stored at once; the readout changes only when gridDensityChanged comes back,
        // e.g. dragging to 4 calls setGridDensity(4), whose signal runs follow and writes "4".
        connect(slider, &QSlider::valueChanged, &m_preview, [this](int value) { m_preview.setGridDensity(value); });
        connect(&m_preview, &PreviewSettings::gridDensityChanged, readout, follow);
        view->addRow(QStringLiteral("Grid density"), controls);
    }
    return form;
}

QWidget *SettingsView::sidebar()
{
    auto *form = new SettingsForm;
    ViewOptions &o = m_options;
    Section *sources = form->addSection(QStringLiteral("Sources"),
                                        QStringLiteral("Hides the row only. The fonts stay in All Fonts."));
    // Five independent toggles, one per source row, each bound to its own show property and named
    // by its key.
    bindChecked(sources->addToggle(QStringLiteral("System"), ViewOptions::showsSystemFontsKey), o,
                &ViewOptions::showsSystemFonts, &ViewOptions::setShowsSystemFonts, &ViewOptions::showsSystemFontsChanged);
    bindChecked(sources->addToggle(QStringLiteral("Installed"), ViewOptions::showsInstalledKey), o,
                &ViewOptions::showsInstalled, &ViewOptions::setShowsInstalled, &ViewOptions::showsInstalledChanged);
    bindChecked(sources->addToggle(QStringLiteral("Quillbin"), ViewOptions::showsQuillbinLibraryKey), o,
                &ViewOptions::showsQuillbinLibrary, &ViewOptions::setShowsQuillbinLibrary,
                &ViewOptions::showsQuillbinLibraryChanged);
    bindChecked(sources->addToggle(QStringLiteral("Starred"), ViewOptions::showsStarredKey), o,
                &ViewOptions::showsStarred, &ViewOptions::setShowsStarred, &ViewOptions::showsStarredChanged);
    bindChecked(sources->addToggle(QStringLiteral("Duplicates"), ViewOptions::showsDuplicatesKey), o,
                &ViewOptions::showsDuplicates, &ViewOptions::setShowsDuplicates, &ViewOptions::showsDuplicatesChanged);

    Section *folders = form->addSection(
        QStringLiteral("Added Folders"),
        QStringLiteral("A collection filed in folders keeps that filing here \u2014 open a folder and browse it a "
                       "level at a time."));
    bindChecked(folders->addToggle(QStringLiteral("Show subfolders"), ViewOptions::showsSubfoldersKey), o,
                &ViewOptions::showsSubfolders, &ViewOptions::setShowsSubfolders, &ViewOptions::showsSubfoldersChanged);
    return form;
}

QWidget *SettingsView::filters()
{
    auto *form = new SettingsForm;
    ViewOptions &o = m_options;

    // addSection returns the new Section, so its row is added in the same expression; the picker's
    // object name is the settings key.
    form->addSection(QStringLiteral("Lists"))
        ->addRow(QStringLiteral("Sort lists"),
                 bindPicker<LibraryFacetSort>(ViewOptions::facetSortKey,
                                              {{LibraryFacetSort::count, QStringLiteral("By count")},
                                               {LibraryFacetSort::alphabetical, QStringLiteral("A to Z")}},
                                              o, &ViewOptions::facetSort, &ViewOptions::setFacetSort,
                                              &ViewOptions::facetSortChanged));

    bindChecked(form->addSection(QStringLiteral("Types"),
                                 QStringLiteral("One \u201cStatic\u201d chip instead of TTF, OTF and the rest."))
                    ->addToggle(QStringLiteral("Group static formats"), ViewOptions::groupsStaticFormatsKey),
                o, &ViewOptions::groupsStaticFormats, &ViewOptions::setGroupsStaticFormats,
                &ViewOptions::groupsStaticFormatsChanged);

    // Each toggle writes the whole set; names it does not know stay in it.
    Section *languages = form->addSection(
        QStringLiteral("Languages"),
        QStringLiteral("Scripts your keyboard layouts write start visible; the rest wait here, switched off. A "
                       "hidden script leaves the list, its fonts stay."));
    // One toggle per Script case, named "script:" plus its raw value; checked means shown, so a
    // box starts on unless hiddenScripts holds that raw value.
    for (const Script script : Script::allCases()) {
        QCheckBox *box = languages->addToggle(script.label(), u"script:"_qs + script.rawValue());
        const QString raw = script.rawValue();
        box->setChecked(!o.hiddenScripts().contains(raw));
        // Reads the current set at click time, not a captured copy, then adds or removes only this
        // script: with hidden {a, x}, unchecking b stores {a, x, b}, keeping x even if no toggle
        // knows it.
        connect(box, &QCheckBox::toggled, &o, [&o, raw](bool on) {
            QSet<QString> hidden = o.hiddenScripts();
            if (on)
                hidden.remove(raw);
            else
                hidden.insert(raw);
            o.setHiddenScripts(hidden);
        });
        // Every box listens to the one signal and re-reads its own membership; the blocker stops
        // toggled, which would otherwise write the set again from each box in turn.
        connect(&o, &ViewOptions::hiddenScriptsChanged, box, [box, raw](const QSet<QString> &hidden) {
            const QSignalBlocker blocker(box);
            box->setChecked(!hidden.contains(raw));
        });
    }

    form->addSection(QStringLiteral("Your text presets"))->addRow(new PresetList(m_preview));

    {
        Section *data = form->addSection(
            QStringLiteral("Data"),
            QStringLiteral("Settings, presets, stars, folders and collections in one file. Import relaunches the app."));
        auto *buttons = new QWidget;
        auto *row = new QHBoxLayout(buttons);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(8);
        auto *exporting = new QPushButton(QStringLiteral("Export…"));
        exporting->setObjectName(QStringLiteral("export"));
        auto *importing = new QPushButton(QStringLiteral("Import…"));
        importing->setObjectName(QStringLiteral("import"));
        // Both go through m_porterUi, the given UI or the view's own dialogs; `this` is captured
        // and is also the context, so the connections end with the view.
        connect(exporting, &QPushButton::clicked, this, [this] { DataPorter::exportToFile(*m_porterUi); });
        connect(importing, &QPushButton::clicked, this, [this] { DataPorter::importFromFile(*m_porterUi); });
        row->addWidget(exporting);
        row->addWidget(importing);
        // The stretch takes the spare width, keeping both buttons together at the leading side.
        row->addStretch(1);
        data->addRow(buttons);
    }

    // The footer starts from the current source and is replaced on each styleSourceChanged below;
    // `styles` as context ends that connection with the section.
    Section *styles = form->addSection(QStringLiteral("Styles"), styleFooter(o.styleSource()));
    styles->addRow(QStringLiteral("Style detection"),
                   bindPicker<StyleSource>(ViewOptions::styleSourceKey,
                                           {{StyleSource::fromFile, QStringLiteral("From File")},
                                            {StyleSource::smart, QStringLiteral("Smart")}},
                                           o, &ViewOptions::styleSource, &ViewOptions::setStyleSource,
                                           &ViewOptions::styleSourceChanged));
    connect(&o, &ViewOptions::styleSourceChanged, styles,
            [styles](StyleSource source) { styles->setFooter(styleFooter(source)); });

    bindChecked(form->addSection(QStringLiteral("Tags"),
                                 QStringLiteral("Cards also suggest tags that often go together with the family's own."))
                    ->addToggle(QStringLiteral("Show related tags"), ViewOptions::showsRelatedTagsKey),
                o, &ViewOptions::showsRelatedTags, &ViewOptions::setShowsRelatedTags,
                &ViewOptions::showsRelatedTagsChanged);
    return form;
}

// FamilyDetailPage: the page a family opens into: a header row of tab chips
// (Styles, Waterfall, Glyphs, Alternates, About) with, on every tab but Styles
// and for families of two faces or more, a "Style" picker of the face the
// tabs show; below it the chosen tab. Only the shown tab exists: it is made
// when chosen and deleted, with whatever it was loading, when left.
//
// The face: the one chosen in the picker or on the Styles tab, else the
// family's representative (also when the chosen id is no longer one of the
// family's faces). Another family resets the choice and keeps the tab; the
// same family again after a rescan keeps both and refreshes the picker.
//
// Title: the family's name; subtitle: its number of styles. Main thread only.
#pragma once

#include "mainwindow/FamilyPageView.h"

#include <QList>
#include <QString>

#include <optional>

class DSChip;
class PreviewSettings;
class QComboBox;
class QVBoxLayout;

class FamilyDetailPage : public FamilyPageView
{
    Q_OBJECT

public:
    enum class Tab { styles, waterfall, glyphs, alternates, about };
    static const QList<Tab> &allTabs();
    // The raw value, also the chip's label ("Styles").
    static QString rawValue(Tab tab);
    // Exactly one of the five labels; none for anything else.
    static std::optional<Tab> tabFromRawValue(const QString &text);

    FamilyDetailPage(const FontFamily &family, PreviewSettings &preview, QWidget *parent = nullptr);
    ~FamilyDetailPage() override;

    void setFamily(const FontFamily &family) override;
    const FontFamily &family() const { return m_family; }
    QString title() const override;
    QString subtitle() const override;

    Tab tab() const { return m_tab; }
    void setTab(Tab tab);
    const std::optional<QString> &faceID() const { return m_faceID; }
    void setFaceID(const std::optional<QString> &id);
    // The face the tabs show.
    FontRecord face() const;

    // The parts (tests, screenshots).
    QComboBox *picker() const { return m_picker; }
    DSChip *chip(Tab tab) const;
    QWidget *tabWidget() const { return m_tabWidget; }

signals:
    void tabChanged();
    void faceChanged();

private:
    void rebuildPicker();
    void updatePicker();
    void showTab();
    void faceMayHaveChanged(const FontRecord &before);

    FontFamily m_family;
    PreviewSettings &m_preview;
    Tab m_tab = Tab::styles;
    std::optional<QString> m_faceID;
    QList<DSChip *> m_chips;
    QComboBox *m_picker = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_tabWidget = nullptr;
};

// One face's row inside a family card: the face's editable specimen at the
// preview size and, beneath it, a label line with the style name and, in the
// duplicates view, the folder of the file ("~/Fonts" for a folder in the home
// folder). The row shows a rounded highlight under the pointer and tells its
// owner when inline editing starts and ends; the label line gives way while
// the specimen is being edited. Everything the specimen shows besides the
// face (tags, overlay font, actions) comes from the card and is handed
// through unchanged. Presses the specimen does not use go on to the card.
//
// Main thread only.
#pragma once

#include "fontfiles/FontRecord.h"
#include "platform/text/Font.h"
#include "specimen/SpecimenTags.h"

#include <QWidget>

#include <functional>
#include <optional>

class EditableSpecimen;
class PreviewSettings;
class SpecimenRowLabel;

class SpecimenRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int HighlightRadius = 12;

    explicit SpecimenRow(PreviewSettings &preview, QWidget *parent = nullptr);
    ~SpecimenRow() override;

    void setFace(const FontRecord &face);
    const FontRecord &face() const { return m_face; }
    void setFamilyName(const QString &name);
    // The label line may appear (rows of an expanded card).
    void setShowLabel(bool show);
    void setShowsAdjustments(bool shows);
    void setFixedWrapHeight(bool fixed);
    // The label line names the file's folder too (the duplicates view).
    void setShowsFilePath(bool shows);
    void setOverlayFont(const std::optional<Font> &font);
    void setTags(const SpecimenTags &tags);
    // Told true when inline editing of the face starts and false when it
    // ends, after the row has updated itself.
    std::function<void(bool)> onEditingChanged;

    bool isHovering() const { return m_hovering; }
    // Lit exactly when `atPointer` (the widget under the pointer now, null
    // for none) is the row or inside it: rows moved under a still pointer
    // get no hover events from Qt until it moves.
    void refreshHover(const QWidget *atPointer);
    bool isEditing() const { return m_editing; }
    EditableSpecimen *specimen() const { return m_specimen; }
    // The label line's texts; empty while it is not shown.
    QString styleLabel() const;
    QString folderLabel() const;

    // The folder a file lies in, as the row shows it: the home folder is "~"
    // and a folder inside it "~/…"; other folders, and any folder when the
    // home folder is "/" or unknown, in full.
    static QString folderText(const QString &filePath, const QString &homePath);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void updateLabel();

    PreviewSettings &m_preview;
    FontRecord m_face;
    bool m_showLabel = false;
    bool m_showsFilePath = false;
    bool m_hovering = false;
    bool m_editing = false;
    EditableSpecimen *m_specimen = nullptr;
    QWidget *m_labelLine = nullptr;
    SpecimenRowLabel *m_style = nullptr;
    SpecimenRowLabel *m_folder = nullptr;
};

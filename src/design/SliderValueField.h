// SliderValueField: a small frameless field that shows a number the caller
// owns and takes a typed one; it sits beside a TrackSlider.
//
//   auto *f = new SliderValueField(parent);
//   f->setBinding(get, set);           // shows get(); commits through set
//   f->setRange(100, 900);             // typed numbers are clamped into it
//   f->setEmptyValue(0);               // an empty commit writes it, unclamped
//   f->setSentinelLabel("Auto");       // placeholder; emptyValue shows empty
//   f->setDisplayDecimals(2);          // shown text rounded; none by default
//   f->setFixedWidth(28); f->setAlignment(Qt::AlignCenter);
//   f->setOnCommit(...); f->setOnEditingChanged([](bool focused) {...});
//   connect(&model, &Model::valueChanged, f, &SliderValueField::refresh);
//
// Return commits; losing focus commits and then reports false to
// onEditingChanged (a focus-out to another window or to a popup, such as the
// field's own context menu, is not a loss). A commit of an empty text writes
// emptyValue; of a number (a comma counts as the decimal point) writes it
// clamped; of anything else, or a text left as the field showed it, writes
// nothing. Every commit then shows the value again and runs onCommit. While
// focused, outside changes of the value leave the typed text alone.
// Numbers show in the shortest general form with six significant digits
// ("48", "0.3", "1.23457e+06"), independent of the desktop's locale.
// Main thread only.
#pragma once

#include <QLineEdit>

#include <functional>
#include <limits>
#include <optional>

class SliderValueField : public QLineEdit
{
    Q_OBJECT

public:
    explicit SliderValueField(QWidget *parent = nullptr);

    void setBinding(std::function<double()> get, std::function<void(double)> set);
    void setRange(double lower, double upper);
    void setEmptyValue(double value);
    // No label: an empty placeholder and emptyValue shown as a number.
    void setSentinelLabel(const std::optional<QString> &label);
    void setDisplayDecimals(std::optional<int> decimals);
    void setOnCommit(std::function<void()> onCommit) { m_onCommit = std::move(onCommit); }
    void setOnEditingChanged(std::function<void(bool)> onEditingChanged)
    {
        m_onEditingChanged = std::move(onEditingChanged);
    }

    // Shows the value again unless the user is editing; connect the caller's
    // notify signal here.
    void refresh();
    void commit();
    // Whether the user is editing (focus, kept while another window or a
    // popup holds it for a moment).
    bool isEditing() const { return m_editing; }

    static QString formatted(double value, std::optional<int> decimals);
    // A typed number: commas read as points, C locale, the whole text, finite.
    static std::optional<double> parse(const QString &text);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void sync();
    void applyColors();

    std::function<double()> m_get;
    std::function<void(double)> m_set;
    std::function<void()> m_onCommit;
    std::function<void(bool)> m_onEditingChanged;
    double m_lower = -std::numeric_limits<double>::infinity();
    double m_upper = std::numeric_limits<double>::infinity();
    double m_emptyValue = 0;
    std::optional<QString> m_sentinelLabel;
    std::optional<int> m_displayDecimals;
    QString m_syncedText; // what sync() last showed
    bool m_editing = false;
    bool m_applyingColors = false;
};

#include "design/SliderValueField.h"

#include "design/Colors.h"
#include "design/TextStyles.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>

#include <cmath>

SliderValueField::SliderValueField(QWidget *parent)
    : QLineEdit(parent)
{
    setFrame(false);
    setFont(DS::Text::body());
    applyColors();
}

void SliderValueField::setBinding(std::function<double()> get, std::function<void(double)> set)
{
    m_get = std::move(get);
    m_set = std::move(set);
    refresh();
}

void SliderValueField::setRange(double lower, double upper)
{
    m_lower = lower;
    m_upper = upper;
}

void SliderValueField::setEmptyValue(double value)
{
    m_emptyValue = value;
    refresh();
}

void SliderValueField::setSentinelLabel(const std::optional<QString> &label)
{
    m_sentinelLabel = label;
    setPlaceholderText(label.value_or(QString()));
    refresh();
}

void SliderValueField::setDisplayDecimals(std::optional<int> decimals)
{
    m_displayDecimals = decimals;
    refresh();
}

QString SliderValueField::formatted(double value, std::optional<int> decimals)
{
    if (decimals) {
        const double scale = std::pow(10.0, *decimals);
        value = std::round(value * scale) / scale; // halves away from zero
    }
    // Never printf: Qt sets the C library's locale, and "%g" would then write "0,3".
    return QString::number(value, 'g', 6);
}

std::optional<double> SliderValueField::parse(const QString &text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(t, &ok);
    // The C locale reads "nan" and "inf"; neither is a number to store.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

void SliderValueField::sync()
{
    const double value = m_get ? m_get() : m_emptyValue;
    m_syncedText = (m_sentinelLabel && value == m_emptyValue) ? QString() : formatted(value, m_displayDecimals);
    setText(m_syncedText);
}

void SliderValueField::refresh()
{
    if (!m_editing)
        sync();
}

void SliderValueField::commit()
{
    const QString t = text().trimmed();
    // A text left as shown keeps the value: "437" shown for 437.28 must not
    // round the value just because the field was visited.
    if (t != m_syncedText.trimmed() && m_set) {
        if (t.isEmpty())
            m_set(m_emptyValue);
        else if (const std::optional<double> value = parse(t))
            m_set(std::min(std::max(*value, m_lower), m_upper));
    }
    sync();
    if (m_onCommit)
        m_onCommit();
}

void SliderValueField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (m_editing)
        return;
    m_editing = true;
    setTextMargins(0, 2, 0, 0); // one pixel down while editing
    if (m_onEditingChanged)
        m_onEditingChanged(true);
}

void SliderValueField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    const bool passing = event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
    if ((passing && window()->focusWidget() == this) || !m_editing)
        return;
    m_editing = false;
    setTextMargins(0, 0, 0, 0);
    commit();
    if (m_onEditingChanged)
        m_onEditingChanged(false);
}

void SliderValueField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        commit();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SliderValueField::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyColors();
}

// Secondary text on no background of its own. Only the two roles are set,
// so the rest keeps following the parent and the application.
void SliderValueField::applyColors()
{
    if (m_applyingColors)
        return;
    m_applyingColors = true;
    const QPalette inherited = parentWidget() ? parentWidget()->palette() : QGuiApplication::palette();
    QPalette own;
    own.setColor(QPalette::Base, Qt::transparent);
    own.setColor(QPalette::Text, DS::Colors::from(inherited).secondary);
    setPalette(own);
    m_applyingColors = false;
}

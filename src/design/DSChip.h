// DSChip: the toggle chip, a short text in a capsule that shows whether an
// option is on and emits clicked() when clicked. It does not toggle itself:
// the caller acts on clicked() and calls setOn().
//
//   auto *chip = new DSChip(tr("Tabular"), parent);
//   chip->setOn(isOn);
//   connect(chip, &DSChip::clicked, ...);
//
// Body text, accent on an accent capsule (0.15) when on, else secondary
// on the primary colour at 0.06 (0.09 under the pointer); 10 px of padding
// left and right, 4 above and below. setOpacity() fades the whole chip;
// a context menu is the caller's (setContextMenuPolicy and the signal).
// setSymbol() gives the chip a symbol face instead of text: the symbol in
// the primary colour at 11 px semibold size, the chip exactly as large as
// one labelled "+", never lit. It takes focus by Tab, not by click (a
// click must not end an edit elsewhere), and rings itself only while focus
// came from the keyboard: a window handing its first focus to the chip
// would otherwise make it look chosen. Main thread only.
#pragma once

#include "design/Colors.h"

#include <QAbstractButton>

class DSChip : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int PaddingX = 10;
    static constexpr int PaddingY = 4;

    explicit DSChip(const QString &label = QString(), QWidget *parent = nullptr);

    bool isOn() const { return m_on; }
    void setOn(bool on);
    QString label() const { return text(); }
    void setLabel(const QString &label);
    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);
    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);

    // The size of a chip showing `label`.
    static QSize sizeFor(const QString &label);
    // Paints a text chip in `rect`.
    static void paint(QPainter &painter, const QRectF &rect, const DS::Colors &colors, const QString &label,
                      bool on, bool hovered);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Focused by Tab, Backtab or a shortcut: the focus ring shows.
    bool showsFocusRing() const { return hasFocus() && m_keyboardFocus; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    bool m_keyboardFocus = false;
    bool m_on = false;
    qreal m_opacity = 1.0;
    QString m_symbol;
};

// PlaceholderCard: a plain family card that stands in until the real one
// exists: the family's name, its number of styles and one line of its
// specimen as an image from the shared renderer. A click selects the card
// (FontSelection::click with the browser's order), a double click opens the
// family. Made by MainWindowParts::standard(); main thread only.
#pragma once

#include "mainwindow/FamilyCardView.h"

#include <QImage>

class PlaceholderCard : public FamilyCardView
{
    Q_OBJECT

public:
    explicit PlaceholderCard(const FamilyCardContext &context, QWidget *parent = nullptr);

    void setFamily(const FontFamily &family, const QList<FontFamily> &families) override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // The specimen image shown now; null while it is being rendered.
    const QImage &specimen() const { return m_specimen; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void requestSpecimen();
    int specimenHeight() const;

    FamilyCardContext m_context;
    FontFamily m_family;
    QList<FontFamily> m_families;
    QImage m_specimen;
    // m_specimen in m_tintColor; null until painted.
    QImage m_tinted;
    QColor m_tintColor;
    // Counts requests, so an image for an earlier family or text is dropped.
    quint64 m_request = 0;
    // The press was ours: the release selects, unless it became a double click.
    bool m_pressed = false;
};

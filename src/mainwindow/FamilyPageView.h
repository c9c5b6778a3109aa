// FamilyPageView: what the main window needs of a family's detail page. The
// window makes one through MainWindowParts::detailPage when a family is
// opened, hands it the family again whenever the library rebuilt it (same
// id, new faces), and shows title() and subtitle() in its toolbar while the
// page is on top. Main thread only.
#pragma once

#include "fontfiles/FontFamily.h"

#include <QString>
#include <QWidget>

class FamilyPageView : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual void setFamily(const FontFamily &family) = 0;
    virtual QString title() const = 0;
    virtual QString subtitle() const { return QString(); }

signals:
    // title() or subtitle() changed.
    void titleChanged();
};

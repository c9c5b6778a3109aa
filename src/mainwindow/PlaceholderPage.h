// PlaceholderPage: a family's page that stands in until the real detail page
// exists: the family's name and its styles. Made by
// MainWindowParts::standard(); main thread only.
#pragma once

#include "mainwindow/FamilyPageView.h"

class QLabel;

class PlaceholderPage : public FamilyPageView
{
    Q_OBJECT

public:
    explicit PlaceholderPage(const FontFamily &family, QWidget *parent = nullptr);

    void setFamily(const FontFamily &family) override;
    QString title() const override { return m_family.name; }

private:
    FontFamily m_family;
    QLabel *m_name;
    QLabel *m_styles;
};

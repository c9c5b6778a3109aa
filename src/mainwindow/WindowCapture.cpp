/*
 * Picks a top-level window, grabs it into an image and writes that image as PNG through QSaveFile,
 * so the target is only replaced once it is complete. captureAppWindow() returns the image even
 * when writing fails or there is no temporary folder; only the url is then left empty.
 */
#include "mainwindow/WindowCapture.h"

#include "platform/DataPaths.h"

#include <QApplication>
#include <QMainWindow>
#include <QPixmap>
#include <QSaveFile>
#include <QWidget>

namespace WindowCapture {

QWidget *chooseWindow()
{
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget *top : tops)
        if (qobject_cast<QMainWindow *>(top) && top->isVisible())
            return top;
    // Used when no main window is visible.
    if (QWidget *active = QApplication::activeWindow())
        return active;
    // As a last resort, the first visible window wider than 400 px.
    for (QWidget *top : tops)
        if (top->isVisible() && top->width() > 400)
            return top;
    return nullptr;
}

std::optional<QString> savePng(const QImage &image, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::nullopt;
    // Without commit() QSaveFile discards what it wrote, leaving an earlier file in place.
    if (!image.save(&file, "PNG") || !file.commit())
        return std::nullopt;
    return path;
}

std::optional<Capture> captureAppWindow()
{
    QWidget *window = chooseWindow();
    if (!window)
        return std::nullopt;
    const QImage image = window->grab().toImage();
    // An image less than 2 px wide counts as no capture.
    if (image.isNull() || image.width() < 2)
        return std::nullopt;
    Capture capture;
    capture.image = image;
    const QString folder = DataPaths::temporary();
    // Without a temporary folder the capture keeps its image and has no url.
    if (!folder.isEmpty())
        capture.url = savePng(image, folder + QStringLiteral("/Quillbin-Feedback.png"));
    return capture;
}

} // namespace WindowCapture

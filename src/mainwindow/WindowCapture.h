// WindowCapture: the one capture of the application's window, for the
// feedback form and the diagnostic shot. Main thread only.
#pragma once

#include <QImage>
#include <QString>

#include <optional>

class QWidget;

namespace WindowCapture {

struct Capture
{
    // "Quillbin-Feedback.png" in the per-user temporary folder; none when it
    // could not be written.
    std::optional<QString> url;
    // At the screen's resolution; deviceIndependentSize() is the window's size.
    QImage image;
};

// The window to capture: the main window (a visible QMainWindow), else the
// active window, else the first visible window wider than 400 px; null when
// there is none.
QWidget *chooseWindow();

// Draws the chosen window into an image and writes it, as PNG, atomically to
// "Quillbin-Feedback.png" in DataPaths::temporary(), replacing an earlier
// one. None when there is no window or it gives no image.
std::optional<Capture> captureAppWindow();

// Writes `image` as PNG to `path` atomically; the path, or none on failure.
std::optional<QString> savePng(const QImage &image, const QString &path);

} // namespace WindowCapture

// Shared helpers of the desktop module's tests: the QApplication (Qt's
// offscreen platform, set by the test's environment), pixel probes on
// grabbed images, and the folder pictures are kept in.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <string>

#include "desktop/QtServices.h"

namespace desktest {

inline void EnsureApp() {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    desk::EnsureApplication();
}

inline QImage Grab(QWidget& w) {
    w.show();
    QApplication::processEvents();
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// How many pixels of the image have exactly this colour.
inline int CountColor(const QImage& image, QColor color) {
    int n = 0;
    QRgb want = color.rgb();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == want) ++n;
    return n;
}

// Keeps a picture for docs/screens/ when XMIV_SCREENS_DIR names a folder.
inline void KeepScreen(QWidget& w, const char* name) {
    const char* dir = std::getenv("XMIV_SCREENS_DIR");
    if (!dir || !*dir) return;
    w.show();
    QApplication::processEvents();
    w.grab().save(QString::fromUtf8(dir) + QLatin1Char('/') + QString::fromLatin1(name), "PNG");
}

}  // namespace desktest

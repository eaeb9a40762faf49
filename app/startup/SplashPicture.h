#pragma once

#include <QPixmap>

// The picture behind the splash window's name: a night landscape in a picture frame.
QPixmap SplashPicture(int width, int height);

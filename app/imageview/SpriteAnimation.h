#pragma once

#include "AnimatedPicture.h"

#include <QTimer>
#include <QWidget>
#include <memory>

// Plays an animated picture over the image view, each frame fitted into its area exactly as the view
// fits its still picture. It lies above the view and is shown only while it plays.
class TBGRASpriteAnimation : public QWidget {
    Q_OBJECT
public:
    explicit TBGRASpriteAnimation(QWidget *parent);

    // Takes the animation over and shows it from its current frame on. A frame that cannot be drawn (no
    // memory for it, a damaged file) stops the animation, leaving the still picture, and is reported
    // naming `fileName`.
    void Play(std::unique_ptr<TAnimatedPicture> animation, const QString &fileName = {});
    // Hides the control and lets the animation go.
    void Stop();
    const TAnimatedPicture *Animation() const { return animation_.get(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Stops and tells the user, once control is back in the event loop: no box opens inside a paint.
    void StopAfterFailure(const QString &reason);

    std::unique_ptr<TAnimatedPicture> animation_;
    QString fileName_;
    QTimer nextFrame_;
};

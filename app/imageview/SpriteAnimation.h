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

    // Takes the animation over and shows it from its current frame on.
    void Play(std::unique_ptr<TAnimatedPicture> animation);
    // Hides the control and lets the animation go.
    void Stop();
    const TAnimatedPicture *Animation() const { return animation_.get(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<TAnimatedPicture> animation_;
    QTimer nextFrame_;
};

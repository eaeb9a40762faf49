#pragma once

#include "Streams.h"

#include <functional>
#include <string>

class QPainter;
class QRect;

// A picture the GUI draws into a rectangle and reads from or writes to files, whatever its
// kind. Changes are announced to the owner through OnChange so it can repaint.
class TGraphic {
public:
    TGraphic() = default;
    virtual ~TGraphic() = default;
    TGraphic(const TGraphic &) = delete;
    TGraphic &operator=(const TGraphic &) = delete;

    // Called after every change with the graphic that changed.
    std::function<void(TGraphic &)> OnChange;
    bool Modified() const { return modified_; }
    void SetModified(bool value) { modified_ = value; }

    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual void SetWidth(int value) = 0;
    virtual void SetHeight(int value) = 0;
    virtual bool IsEmpty() const = 0;
    virtual bool GetTransparent() const = 0;
    virtual void SetTransparent(bool value) = 0;
    // The extensions this kind of picture is saved with, separated by ";" and without dots.
    virtual std::string GetFileExtensions() const = 0;

    virtual void LoadFromFile(const std::string &fileName);
    virtual void LoadFromStream(TStream &stream) = 0;
    // Writes beside the file and renames, so a failing write never destroys an existing file.
    virtual void SaveToFile(const std::string &fileName);
    virtual void SaveToStream(TStream &stream) = 0;

    // Takes over another graphic's picture; this base refuses every source.
    virtual void Assign(const TGraphic &source);

    virtual void DrawInRect(QPainter &canvas, const QRect &rect) = 0;

protected:
    // Marks the graphic modified and tells the owner.
    virtual void NotifyChanged();

private:
    bool modified_ = false;
};

// Draws a graphic stretched into a rectangle of a canvas, as the GUI does for pictures.
void StretchDraw(QPainter &canvas, const QRect &rect, TGraphic &graphic);

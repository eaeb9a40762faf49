#pragma once

#include "Streams.h"
#include "SvgElement.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TSVGPictureBudget;

enum class TSVGImageRendering { sirAuto, sirSmooth, sirHighQuality, sirCrispEdges, sirPixelated };
// Includes the older keywords "optimizeSpeed" (pixelated) and "optimizeQuality" (smooth); other text is auto.
TSVGImageRendering TextToImageRendering(std::string_view text);
std::string ImageRenderingToText(TSVGImageRendering rendering);

// "image": a picture embedded as a base64 data URL, decoded by content through the format
// registry, so that any registered format can be embedded. Nothing else is ever loaded: no file
// and no network address. The decoded picture is kept until the URL changes.
class TSVGImage : public TSVGElement {
public:
    using TSVGElement::TSVGElement;
    ~TSVGImage() override;
    static std::string_view ElementTagName() { return "image"; }

    void ConvertLengthsToUnit(TCSSUnit unit) override;
    void DrawContent(Canvas2D &canvas, TCSSUnit unit) override;

    TFloatWithCSSUnit GetX() const { return GetAttributeWithUnit("x"); }
    TFloatWithCSSUnit GetY() const { return GetAttributeWithUnit("y"); }
    TFloatWithCSSUnit GetWidth() const { return GetAttributeWithUnit("width"); }
    TFloatWithCSSUnit GetHeight() const { return GetAttributeWithUnit("height"); }
    void SetX(TFloatWithCSSUnit value) { WriteAttributeWithUnit("x", value); }
    void SetY(TFloatWithCSSUnit value) { WriteAttributeWithUnit("y", value); }
    void SetWidth(TFloatWithCSSUnit value) { WriteAttributeWithUnit("width", value); }
    void SetHeight(TFloatWithCSSUnit value) { WriteAttributeWithUnit("height", value); }
    TSVGPreserveAspectRatio GetPreserveAspectRatio() const;
    void SetPreserveAspectRatio(const TSVGPreserveAspectRatio &value);
    TSVGImageRendering GetImageRendering();
    void SetImageRendering(TSVGImageRendering rendering);
    bool GetExternalResourcesRequired() const;
    void SetExternalResourcesRequired(bool required);
    std::string GetImageHref() const { return GetAttribute("xlink:href"); }
    // Drops the decoded picture only when the text changes.
    void SetImageHref(std::string_view url);

    // The decoded picture: 0 x 0 when the data names no picture a reader takes or when it does
    // not fit in the drawing's picture budget; empty for any URL other than base64 data.
    const TBGRABitmap &ImageBitmap();
    // The picture is stored in the URL as PNG and decoded again from there when next needed.
    void SetImageBitmap(const TBGRABitmap &bitmap);
    // Takes the bitmap over; none removes the URL.
    void SetImageBitmap(std::unique_ptr<TBGRABitmap> bitmap);
    // A base64 data URL of the type holding every byte of the stream from its start.
    void SetImageFromStream(TStream &stream, std::string_view mimeType);

private:
    void DecodePicture();
    void KeepPicture(std::unique_ptr<TBGRABitmap> picture, uint64_t budgetPixels);
    void ReleasePicture();

    std::unique_ptr<TBGRABitmap> picture_;
    bool pictureVisible_ = false;
    // What the picture took from the budget, given back when it goes.
    std::shared_ptr<TSVGPictureBudget> budget_;
    uint64_t budgetPixels_ = 0;
};

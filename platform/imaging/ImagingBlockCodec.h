#pragma once

#include "ImagingTypes.h"

// The block-compressed pixel formats of the kit: 4 x 4 blocks of S3TC (DXT1, DXT3, DXT5, the BC1
// to BC3 of Direct3D) and of 3Dc (ATI1N and ATI2N, BC4 and BC5).
namespace Imaging {

// Decodes a picture in a block format into its nearest ordinary format: A8R8G8B8, or Gray8 for
// ATI1N. Blocks at the right and bottom edges are clipped to the picture.
TImageData DecodeBlocks(const TImageData &blocks);

// Encodes a picture in the block format's nearest ordinary format. Colour end points come from
// the principal axis of each block's colours, refined once by least squares; alpha and the 3Dc
// channels take the block's extremes in the interpolation mode that fits better. A block of one
// colour that RGB565 holds exactly comes back exactly.
TImageData EncodeBlocks(const TImageData &pixels, TImageFormat blockFormat);

} // namespace Imaging

#pragma once

// Bytes per value of the field types of TIFF directory entries (1 BYTE to 13 IFD), shared by the
// image reader and the metadata reader; 0 for a type no value array may have.
constexpr unsigned TiffFieldTypeSize(unsigned type)
{
    constexpr unsigned sizes[14] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return type < 14 ? sizes[type] : 0;
}

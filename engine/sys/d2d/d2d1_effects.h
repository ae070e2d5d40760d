// Direct2D effects as the engine uses them: an effect is made by a device context from a class id,
// takes images as inputs and properties as raw bytes, and its output is an image that DrawImage
// computes when it is drawn. The built-in effects here are Gaussian blur, colour matrix, hue
// rotation, saturation, shadow, 2D affine transform and composite, over premultiplied BGRA
// pixels with our own blur and matrix code. Class ids, property indices and value layouts are the
// documented ones.
#pragma once

#include "sys/d2d/d2d1.h"

enum D2D1_PROPERTY_TYPE : UINT32 {
  D2D1_PROPERTY_TYPE_UNKNOWN = 0,
  D2D1_PROPERTY_TYPE_STRING = 1,
  D2D1_PROPERTY_TYPE_BOOL = 2,
  D2D1_PROPERTY_TYPE_UINT32 = 3,
  D2D1_PROPERTY_TYPE_INT32 = 4,
  D2D1_PROPERTY_TYPE_FLOAT = 5,
  D2D1_PROPERTY_TYPE_VECTOR2 = 6,
  D2D1_PROPERTY_TYPE_VECTOR3 = 7,
  D2D1_PROPERTY_TYPE_VECTOR4 = 8,
  D2D1_PROPERTY_TYPE_BLOB = 9,
  D2D1_PROPERTY_TYPE_IUNKNOWN = 10,
  D2D1_PROPERTY_TYPE_ENUM = 11,
  D2D1_PROPERTY_TYPE_ARRAY = 12,
  D2D1_PROPERTY_TYPE_CLSID = 13,
  D2D1_PROPERTY_TYPE_MATRIX_3X2 = 14,
  D2D1_PROPERTY_TYPE_MATRIX_4X3 = 15,
  D2D1_PROPERTY_TYPE_MATRIX_4X4 = 16,
  D2D1_PROPERTY_TYPE_MATRIX_5X4 = 17,
  D2D1_PROPERTY_TYPE_COLOR_CONTEXT = 18
};

struct D2D1_VECTOR_4F {
  FLOAT x, y, z, w;
};
// Rows: the inputs R, G, B, A and the constant 1; columns: the outputs R, G, B, A.
struct D2D1_MATRIX_5X4_F {
  FLOAT m[5][4];
};

enum D2D1_BORDER_MODE : UINT32 { D2D1_BORDER_MODE_SOFT = 0, D2D1_BORDER_MODE_HARD = 1 };

enum D2D1_GAUSSIANBLUR_PROP : UINT32 {
  D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION = 0,
  D2D1_GAUSSIANBLUR_PROP_OPTIMIZATION = 1,
  D2D1_GAUSSIANBLUR_PROP_BORDER_MODE = 2
};
enum D2D1_COLORMATRIX_PROP : UINT32 {
  D2D1_COLORMATRIX_PROP_COLOR_MATRIX = 0,
  D2D1_COLORMATRIX_PROP_ALPHA_MODE = 1,
  D2D1_COLORMATRIX_PROP_CLAMP_OUTPUT = 2
};
enum D2D1_HUEROTATION_PROP : UINT32 { D2D1_HUEROTATION_PROP_ANGLE = 0 };  // degrees
enum D2D1_SATURATION_PROP : UINT32 { D2D1_SATURATION_PROP_SATURATION = 0 };
enum D2D1_SHADOW_PROP : UINT32 {
  D2D1_SHADOW_PROP_BLUR_STANDARD_DEVIATION = 0,
  D2D1_SHADOW_PROP_COLOR = 1,
  D2D1_SHADOW_PROP_OPTIMIZATION = 2
};
enum D2D1_2DAFFINETRANSFORM_PROP : UINT32 {
  D2D1_2DAFFINETRANSFORM_PROP_INTERPOLATION_MODE = 0,
  D2D1_2DAFFINETRANSFORM_PROP_BORDER_MODE = 1,
  D2D1_2DAFFINETRANSFORM_PROP_TRANSFORM_MATRIX = 2,
  D2D1_2DAFFINETRANSFORM_PROP_SHARPNESS = 3
};
enum D2D1_COMPOSITE_PROP : UINT32 { D2D1_COMPOSITE_PROP_MODE = 0 };

// The properties of an effect, by index. Values are raw bytes of the documented layout; a size or
// a value out of the property's range answers E_INVALIDARG and leaves the property as it was.
struct ID2D1Properties : IUnknown {
  virtual UINT32 WINAPI GetPropertyCount() = 0;
  virtual HRESULT WINAPI SetValue(UINT32 index, D2D1_PROPERTY_TYPE type, const BYTE* data, UINT32 dataSize) = 0;
  virtual HRESULT WINAPI GetValue(UINT32 index, D2D1_PROPERTY_TYPE type, BYTE* data, UINT32 dataSize) = 0;

 protected:
  ~ID2D1Properties() = default;
};

struct ID2D1Effect : ID2D1Properties {
  virtual void WINAPI SetInput(UINT32 index, ID2D1Image* input, BOOL invalidate) = 0;
  virtual HRESULT WINAPI SetInputCount(UINT32 inputCount) = 0;
  virtual void WINAPI GetInput(UINT32 index, ID2D1Image** input) = 0;
  virtual UINT32 WINAPI GetInputCount() = 0;
  // The effect's output image: it holds the effect (and so its inputs) while it lives.
  virtual void WINAPI GetOutput(ID2D1Image** outputImage) = 0;

 protected:
  ~ID2D1Effect() = default;
};

inline constexpr IID IID_ID2D1Properties = {
    0x483473d7, 0xcd46, 0x4f9d, {0x9d, 0x3a, 0x31, 0x12, 0xaa, 0x80, 0x15, 0x9d}};
inline constexpr IID IID_ID2D1Effect = {
    0x28211a43, 0x7d89, 0x476f, {0x81, 0x81, 0x2d, 0x61, 0x59, 0xb2, 0x20, 0xad}};

inline constexpr CLSID CLSID_D2D1GaussianBlur = {
    0x1feb6d69, 0x2fe6, 0x4ac9, {0x8c, 0x58, 0x1d, 0x7f, 0x93, 0xe7, 0xa6, 0xa5}};
inline constexpr CLSID CLSID_D2D1ColorMatrix = {
    0x921f03d6, 0x641c, 0x47df, {0x85, 0x2d, 0xb4, 0xbb, 0x61, 0x53, 0xae, 0x11}};
inline constexpr CLSID CLSID_D2D1HueRotation = {
    0x0f4458ec, 0x4b32, 0x491b, {0x9e, 0x85, 0xbd, 0x73, 0xf4, 0x4d, 0x3e, 0xb6}};
inline constexpr CLSID CLSID_D2D1Saturation = {
    0x5cb2d9cf, 0x327d, 0x459f, {0xa0, 0xce, 0x40, 0xc0, 0xb2, 0x08, 0x6b, 0xf7}};
inline constexpr CLSID CLSID_D2D1Shadow = {
    0xc67ea361, 0x1863, 0x4e69, {0x89, 0xdb, 0x69, 0x5d, 0x3e, 0x9a, 0x5b, 0x6b}};
inline constexpr CLSID CLSID_D2D12DAffineTransform = {
    0x6aa97485, 0x6354, 0x4cfc, {0x90, 0x8c, 0xe4, 0xa7, 0x4f, 0x62, 0xc9, 0x6c}};
inline constexpr CLSID CLSID_D2D1Composite = {
    0x48fc9f51, 0xf6ac, 0x48f1, {0x8b, 0x58, 0x3b, 0x28, 0xac, 0x46, 0xf7, 0x6d}};

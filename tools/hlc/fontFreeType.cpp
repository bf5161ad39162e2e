/*
 * Defines the six FreeType functions that font.cpp calls as forwarders sharing one library object,
 * with kMissing as their common failure value.
 */
#include "fontFreeType.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/PlatformLibrary.h"

namespace {

platformLibrary freetypeLibrary{kFreeTypeLibrary};

// Any nonzero FreeType result is a failure.
constexpr FT_Error kMissing = 1;

}  // namespace

// Fixes the library, failure value and return type, so each line below gives only a name, its
// parameters and the arguments in the same order.
#define HL_FT(name, params, args) HL_LIBRARY_VALUE(freetypeLibrary, kMissing, FT_Error, name, params, args)

// clang-format off
HL_FT(FT_Init_FreeType, (FT_Library * library), (library))
HL_FT(FT_Done_FreeType, (FT_Library library), (library))
HL_FT(FT_New_Face, (FT_Library library, const char* path, FT_Long index, FT_Face* face), (library, path, index, face))
HL_FT(FT_Done_Face, (FT_Face face), (face))
HL_FT(FT_Set_Pixel_Sizes, (FT_Face face, FT_UInt width, FT_UInt height), (face, width, height))
HL_FT(FT_Load_Char, (FT_Face face, FT_ULong code, FT_Int32 flags), (face, code, flags))
// clang-format on

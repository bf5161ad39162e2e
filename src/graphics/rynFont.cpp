#include "graphics/rynFont.h"

#include "graphics/rynFontFile.h"
#include "framework/rynLog.h"

void FontStart() { LogVersion("rynFont - Version 1.0"); }

void FontStop() {}

fontId FontOpen(int32_t, const std::string& fileName) {
  if (!FontFileRead(fileName)) return 0;
  LogError("FontOpen - Bitmap fonts are not supported by this build; \"" + fileName + "\" not loaded.");
  return 0;
}

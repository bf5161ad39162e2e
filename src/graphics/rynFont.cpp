#include "graphics/rynFont.h"

#include "framework/rynDataFile.h"
#include "framework/rynLog.h"

void FontStart() { LogVersion("rynFont - Version 1.0"); }

void FontStop() {}

fontId FontOpen(int32_t, const std::string& fileName) {
  int32_t file = DataFileOpen(fileName);
  if (file == 0) {
    LogError("FontOpen - Unable to load font \"" + fileName + "\".");
    return 0;
  }
  DataFileClose(file);
  LogError("FontOpen - Bitmap fonts are not supported by this build; \"" + fileName + "\" not loaded.");
  return 0;
}

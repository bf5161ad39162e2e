// Ogg binding: the Ogg Vorbis libraries (libogg, libvorbis, libvorbisfile)
// as the audio module sees them.
//
// The program does not link libvorbisfile: the binding defines the decoder
// functions the audio module calls and forwards them to "libvorbisfile.so.3",
// loaded with libvorbis and libogg on first use (see
// platform/PlatformLibrary.h). The start step loads it, and the audio module
// enables Ogg playback only when it could. The binding also
// owns the fixed texts that decoder error codes are logged with.
#pragma once

#include <string>

void OggBindingStart();
void OggBindingStop();

// True when libvorbisfile (with libvorbis and libogg) could be loaded at start.
bool OggBindingLoaded();

// The log text for a libvorbisfile error code (OV_EREAD and the like).
std::string OggErrorText(int code);

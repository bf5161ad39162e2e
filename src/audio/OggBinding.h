// Ogg binding: the Ogg Vorbis libraries (libogg, libvorbis, libvorbisfile)
// as the audio module sees them.
//
// The program links libvorbisfile directly; the start step still tests that
// the three shared libraries are present on the library search path, and
// the audio module enables Ogg playback only when they are. The binding also
// owns the fixed texts that decoder error codes are logged with.
#pragma once

#include <string>

void OggBindingStart();
void OggBindingStop();

// True when libogg, libvorbis and libvorbisfile were all found at start.
bool OggBindingLoaded();

// The log text for a libvorbisfile error code (OV_EREAD and the like).
std::string OggErrorText(int code);
